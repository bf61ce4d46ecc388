/*
 * Keeps two sets of ten ring slots, one for each player, in a single object that also owns the
 * ring's model. Build and release start a task step that polls until the model controller settles.
 * A spawn fills one player's slots, the frame step ages and moves them, and the draw places each
 * live ring in the course frame at its own distance. A slot is live while its life is above 0.
 */
#include "special_stage/course/ssRingBlast.h"

#include <new>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyMatrixStack.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/draw/ssModelCtrl.h"

ssRingBlast* ssRingBlastInst = nullptr;

namespace {

constexpr int32_t kFileRing = 14;
constexpr float kSpread = 16380.0f;  // a quarter turn for ten rings
constexpr float kLaunch = 4.0f;
constexpr float kFall = 0.2f;
constexpr int32_t kBlastSpin = 1092;

void* ringFileEntry(int32_t index, uint32_t* size) {
  const auto* file = static_cast<const KY_ARCHIVE*>(ssFileSlot[kFileRing]);
  KY_ARCHIVE_ENTRY* entry = nullptr;
  void* data = file ? kyArchiveEntry(file, uint32_t(index), &entry) : nullptr;
  if (size) *size = data && entry ? entry->size : 0;
  return data;
}

}  // namespace

ssRingBlast::ssRingBlast() {
  aoModelCtrlInit(&ctrl, nullptr, 0, nullptr, 0, 0);
  ssRingBlastInst = this;
}

ssRingBlast::~ssRingBlast() {
  aoModelCtrlRelease(&ctrl);
  if (ssRingBlastInst == this) ssRingBlastInst = nullptr;
}

void ssRingBlast::Load() {
  // The load is started on the first frame only; later frames come back here until the controller
  // settles, and clearing the step then stops the polling.
  if (FramesBefore() == 0) {
    static constexpr AO_OPTION_PAIR kExtra{kSsStateOpaque, 0};
    uint32_t size = 0;
    void* model = ringFileEntry(0, &size);
    aoModelCtrlRelease(&ctrl);
    aoModelCtrlInit(&ctrl, model, size, static_cast<const KY_ARCHIVE*>(ringFileEntry(1, nullptr)), kSsStateBlended,
                    0);
    aoModelCtrlLoad(&ctrl, &kExtra, 1);
  }
  if (!ssCtrlSettled(&ctrl)) return;
  SetStep(nullptr);
}

void ssRingBlast::Unload() {
  if (FramesBefore() == 0 && ctrl.record) aoModelCtrlUnload(&ctrl);
  if (!ssCtrlSettled(&ctrl)) return;
  aoModelCtrlRelease(&ctrl);
  SetStep(nullptr);
}

void ssRingBlastCreate() {
  if (!ssRingBlastInst && !new (std::nothrow) ssRingBlast()) kyDebugPrintf("ssRingBlast: no room for the ring blast\n");
}

void ssRingBlastDelete() {
  delete ssRingBlastInst;
}

void ssRingBlastBuild() {
  ssRingBlastCreate();
  ssRingBlast* b = ssRingBlastInst;
  if (!b) return;
  b->Run(&ssRingBlast::Load, "ss::ringblast::build");
  // Set as soon as the load is started, so it says little alone; the status call also waits for
  // the step to stop running.
  b->built = 1;
}

int ssRingBlastIsBuilt() {
  const ssRingBlast* b = ssRingBlastInst;
  return !b || (!b->Running() && b->built) ? 1 : 0;
}

void ssRingBlastRelease() {
  ssRingBlast* b = ssRingBlastInst;
  if (!b) return;
  b->Run(&ssRingBlast::Unload, "ss::ringblast::release");
  b->built = 0;
}

int ssRingBlastIsReleased() {
  const ssRingBlast* b = ssRingBlastInst;
  return !b || (!b->Running() && !b->built) ? 1 : 0;
}

void ssRingBlastSpawn(int32_t player, const QX_VECTOR* offset, float d, int32_t n) {
  ssRingBlast* b = ssRingBlastInst;
  if (!b || !offset) return;
  SS_BLAST_RING* rings = b->rings[player > 0 ? 1 : 0];
  if (n > kSsBlastRings) n = kSsBlastRings;
  // All ten slots are emptied first, so a smaller blast leaves none of the older rings flying.
  for (int32_t i = 0; i < kSsBlastRings; ++i) rings[i].life = 0;
  // The fan narrows with the count and is centred on angle 0, which points along +y. Ten rings run
  // from -8190 to 8190; five span 8190, so they start at -4095 and lie 2047.5 apart before
  // truncation.
  const float spread = float(n) / float(kSsBlastRings) * kSpread;
  const float first = -spread / 2.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float t = n > 1 ? float(i) / float(n - 1) : 0.0f;
    const QX_ANGLE a = QX_ANGLE(qxTruncInt(t * spread + first));
    rings[i] = SS_BLAST_RING{kSsBlastLife, d, kLaunch, *offset,
                             QX_VECTOR{-kLaunch * qxSinAngle(a), kLaunch * qxCosAngle(a), 0.0f}};
  }
}

void ssRingBlastClear() {
  if (ssRingBlast* b = ssRingBlastInst)
    for (auto& player : b->rings)
      for (SS_BLAST_RING& r : player) r.life = 0;
}

int ssRingBlastAnyLive() {
  if (const ssRingBlast* b = ssRingBlastInst)
    for (const auto& player : b->rings)
      for (const SS_BLAST_RING& r : player)
        if (r.life > 0) return 1;
  return 0;
}

void ssRingBlastStep() {
  ssRingBlast* b = ssRingBlastInst;
  if (!b) return;
  b->spin = (b->spin + kBlastSpin) & 0xFFFF;
  for (auto& player : b->rings)
    for (SS_BLAST_RING& r : player) {
      // Ageing comes before moving, so a ring of life 120 moves 119 times and then frees its slot.
      if (r.life > 0) --r.life;
      if (r.life <= 0) continue;
      r.distance += r.speed;
      qxVecAdd(&r.offset, &r.offset, &r.velocity);
      // Taken off after the move: a ring launched straight up rises 4, then 3.8, and tops out 42
      // above its start after 20 moves.
      r.velocity.y -= kFall;
    }
}

void ssRingBlastDraw() {
  ssRingBlast* b = ssRingBlastInst;
  if (!b || !b->ctrl.record) return;
  for (const auto& player : b->rings)
    for (const SS_BLAST_RING& r : player) {
      if (r.life <= 0) continue;
      QX_MATRIX frame, at;
      ssMapFrameAt(&frame, r.distance);
      qxMatrixTranslate(&frame, &frame, r.offset.x, r.offset.y, r.offset.z);
      qxMatrixMultiply(&at, kyMatrixCurrent(), &frame);
      kyMatrixPush(&at);
      QX_MATRIX* top = kyMatrixCurrent();
      // Turned after the translation, so the ring spins about its own centre and its position
      // stays put.
      qxMatrixRotateY(top, top, QX_ANGLE(b->spin));
      ssDrawPushPosed(kSsObjectDrawKey, b->ctrl.record, b->ctrl.texList, b->ctrl.wordA, b->ctrl.wordB, nullptr);
      kyMatrixPop();
    }
}
