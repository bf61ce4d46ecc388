/*
 * Runs three effects whose particles are drawn with three models, all held by one object behind
 * ssRingEffectInst. Build and release start a task step that repeats until the models' render
 * requests are done, and built changes only once every controller has settled. The effect
 * instances live apart from the models: ssRingEffectStart creates them, ssRingEffectUpdate moves
 * and advances them, and ssRingEffectDraw pairs each with the controller of the same index.
 */
#include "special_stage/draw/ssRingEffect.h"

#include <new>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyEffect.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/draw/ssModelCtrl.h"

ssRingEffects* ssRingEffectInst = nullptr;

namespace {

constexpr QX_ANGLE kRingEffectYaw = QX_ANGLE(36407);

void* effectFileEntry(int32_t index, uint32_t* size) {
  const auto* file = static_cast<const KY_ARCHIVE*>(ssFileSlot[kSsFileEffect]);
  KY_ARCHIVE_ENTRY* entry = nullptr;
  void* data = file ? kyArchiveEntry(file, uint32_t(index), &entry) : nullptr;
  if (size) *size = data && entry ? entry->size : 0;
  return data;
}

void endInstances(ssRingEffects* r) {
  for (KY_EFFECT*& e : r->instances) {
    // A negative recordCount marks an instance that has already ended, so it is only forgotten.
    // Clearing the pointer makes a second call harmless.
    if (e && e->recordCount >= 0) kyEffectRelease(e);
    e = nullptr;
  }
}

}  // namespace

ssRingEffects::ssRingEffects() {
  for (AO_MODEL_CTRL& c : ctrl) aoModelCtrlInit(&c, nullptr, 0, nullptr, 0, 0);
  ssRingEffectInst = this;
}

ssRingEffects::~ssRingEffects() {
  endInstances(this);
  for (AO_MODEL_CTRL& c : ctrl) aoModelCtrlRelease(&c);
  if (ssRingEffectInst == this) ssRingEffectInst = nullptr;
}

void ssRingEffects::Load() {
  // The requests are issued on the step's first run only; later runs just poll them until
  // SetStep(nullptr) ends the step.
  if (FramesBefore() == 0) {
    static constexpr AO_OPTION_PAIR kExtra{0, 0};
    for (int32_t i = 0; i < kSsRingEffects; ++i) {
      uint32_t size = 0;
      void* model = effectFileEntry(kSsRingEffectModelEntry + i, &size);
      const auto* tex = static_cast<const KY_ARCHIVE*>(effectFileEntry(kSsRingEffectTexEntry + i, nullptr));
      // Drops whatever an earlier build left before the controller is set up again with the file's
      // data.
      aoModelCtrlRelease(&ctrl[i]);
      aoModelCtrlInit(&ctrl[i], model, size, tex, 0, 0);
      aoModelCtrlLoad(&ctrl[i], &kExtra, 1);
    }
  }
  bool pending = false;
  for (AO_MODEL_CTRL& c : ctrl)
    if (!ssCtrlSettled(&c)) pending = true;
  if (pending) return;
  built = 1;
  SetStep(nullptr);
}

void ssRingEffects::Unload() {
  if (FramesBefore() == 0)
    for (AO_MODEL_CTRL& c : ctrl)
      if (c.record) aoModelCtrlUnload(&c);
  bool pending = false;
  for (AO_MODEL_CTRL& c : ctrl)
    if (!ssCtrlSettled(&c)) pending = true;
  if (pending) return;
  // Waits for the unload requests to be carried out before the controllers let go of their models.
  for (AO_MODEL_CTRL& c : ctrl) aoModelCtrlRelease(&c);
  built = 0;
  SetStep(nullptr);
}

void ssRingEffectCreate() {
  // The constructor stores the instance pointer itself, so the result of new is needed only for
  // the null test.
  if (!ssRingEffectInst && !new (std::nothrow) ssRingEffects())
    kyDebugPrintf("ssRingEffect: no room for the ring effects\n");
}

void ssRingEffectDelete() {
  delete ssRingEffectInst;
}

void ssRingEffectBuild() {
  ssRingEffectCreate();
  if (ssRingEffects* r = ssRingEffectInst) r->Run(&ssRingEffects::Load, "SsRingEffectBuild");
}

int ssRingEffectIsBuilt() {
  const ssRingEffects* r = ssRingEffectInst;
  // Without a module both this and ssRingEffectIsReleased answer 1, so a caller waiting on either
  // is not held up.
  return !r || (!r->Running() && r->built) ? 1 : 0;
}

void ssRingEffectRelease() {
  ssRingEffects* r = ssRingEffectInst;
  if (!r) return;
  // Ended before the unload starts, so ssRingEffectDraw finds no instance that would use a model
  // on its way out.
  endInstances(r);
  r->Run(&ssRingEffects::Unload, "SsRingEffectRelease");
}

int ssRingEffectIsReleased() {
  const ssRingEffects* r = ssRingEffectInst;
  return !r || (!r->Running() && !r->built) ? 1 : 0;
}

void ssRingEffectStart() {
  ssRingEffects* r = ssRingEffectInst;
  if (!r) return;
  endInstances(r);
  for (int32_t i = 0; i < kSsRingEffects; ++i)
    r->instances[i] = kyEffectCreate(ssEffectFileEntry(kSsRingEffectDataEntry + i), 0, 0);
}

void ssRingEffectEnd() {
  if (ssRingEffects* r = ssRingEffectInst) endInstances(r);
}

void ssRingEffectUpdate(float x, float y, float z) {
  ssRingEffects* r = ssRingEffectInst;
  if (!r) return;
  for (KY_EFFECT*& e : r->instances) {
    if (!e) continue;
    kyEffectSetPosition(e, x, y, z, 1.0f);
    // At 65536 steps a turn, 36407 is about 200 degrees; as int16_t it is -29129, about -160
    // degrees, which is the same heading.
    kyEffectSetRotationXYZ(e, 0, int16_t(kRingEffectYaw), 0);
    kyEffectUpdate(e);
    if (e->recordCount < 0) e = nullptr;
  }
}

void ssRingEffectDraw() {
  ssRingEffects* r = ssRingEffectInst;
  if (!r) return;
  const QX_MATRIX* view = ssCameraView();
  QX_VECTOR eye{};
  // Without a camera object the eye stays at the origin.
  if (ssCameraInst) eye = ssCameraInst->camera.position;
  const float eye4[4] = {eye.x, eye.y, eye.z, 1.0f};
  kyEffectSetView(view);
  kyEffectSetEye(eye4);
  for (int32_t i = kSsRingEffects - 1; i >= 0; --i) {
    KY_EFFECT* e = r->instances[i];
    if (!e) continue;
    const uint32_t key = ssEffectKeyNext();
    kyEffectSetDraw(e, r->ctrl[i].record, key);
    kyEffectDraw(e, r->ctrl[i].texList, key);
  }
}

int ssRingEffectAnyLive() {
  const ssRingEffects* r = ssRingEffectInst;
  if (!r) return 0;
  for (const KY_EFFECT* e : r->instances)
    if (e) return 1;
  return 0;
}
