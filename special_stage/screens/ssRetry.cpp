/*
 * Runs a step machine that loads four models, animates and records them each frame, and draws them
 * in a queued task. Build and release set the Load and Unload steps and a shared state value; the
 * result screen's switches act only while that value is loaded. Shown plays the poses, Leave turns
 * them into the walk-off and ends in Finished, which keeps the backdrop alone. Record puts the
 * models under one draw key and queues ssRetrySceneDraw to execute it, so Idle, which records
 * nothing, shows nothing.
 */
#include "special_stage/screens/ssRetry.h"

#include "framework/kyArchive.h"
#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/manager/base/gmGameHooks.h"
#include "graphics/qxCamera.h"
#include "graphics/qxLight.h"
#include "graphics/qxMath.h"
#include "graphics/qxShaderSelect.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/base/ssFileSet.h"

ss::CRetry* ssRetryInst = nullptr;

namespace {

constexpr uint32_t kRetryCharWordA = 0x20000;
constexpr uint32_t kRetryCharWordB = 14;
constexpr QX_ANGLE kRetryQuarterTurn = 16383;
constexpr float kRetryCharY = -22.2f;
constexpr float kRetryLeadX = 4.7f, kRetryLeadZ = -7.0f;
constexpr float kRetryPartnerX = -4.7f, kRetryPartnerZ = -1.0f;
constexpr float kRetryBackY = -2.0f;
constexpr uint32_t kRetryLeaveTurn = 30;
constexpr uint32_t kRetryLeaveFade = 10;

// The pose motions: the lead's pose and its loop, the partner's; the walks.
constexpr int32_t kRetryLeadPose = 3, kRetryLeadPoseLoop = 4;
constexpr int32_t kRetryPartnerPose = 7, kRetryPartnerPoseLoop = 8;
constexpr int32_t kRetryLeadStand = 0, kRetryLeadWalk = 1;
constexpr int32_t kRetryPartnerStand = 4, kRetryPartnerWalk = 5;

const KY_ARCHIVE* retrySlot(int32_t slot) {
  return static_cast<const KY_ARCHIVE*>(ssFileSlot[slot]);
}

void* retryEntry(int32_t slot, uint32_t index, uint32_t* size) {
  KY_ARCHIVE_ENTRY* entry = nullptr;
  const KY_ARCHIVE* file = retrySlot(slot);
  void* data = file ? kyArchiveEntry(file, index, &entry) : nullptr;
  *size = data && entry ? entry->size : 0;
  return data;
}

// Plays a pose motion from frame 0, not looping.
void retryPose(AO_MODEL_CTRL* c, const KY_ARCHIVE* motions, int32_t motion) {
  aoModelCtrlSetMotion(c, motions);
  aoModelCtrlPlay(0, c, motion);
  c->current.loop = 0;
  aoModelCtrlSetFrame(c, 0.0f);
}

// One frame of a pose: at the frame whose next frame reaches the end of the
// pose, its loop takes over.
void retryPoseStep(AO_MODEL_CTRL* c, int32_t pose, int32_t loop) {
  // With a length of 40, the call that brings the frame to 39 already meets 39 + 1 >= 40 and goes
  // to frame 0 of the loop. Once the loop plays, its index differs from the pose and only the
  // advance is left.
  aoModelCtrlSetFrame(c, c->current.frame + 1.0f);
  if (c->current.index == pose && c->current.frame + 1.0f >= c->current.length) {
    aoModelCtrlPlay(0, c, loop);
    c->current.loop = 1;
    aoModelCtrlSetFrame(c, 0.0f);
  }
  aoModelCtrlStep(c);
}

// One frame of the walk-off: the stand until the turn frame (or whenever the
// motion is neither the stand nor the walk), then the walk, changed with a
// cross-fade at the step's frame f.
void retryWalkStep(AO_MODEL_CTRL* c, int32_t stand, int32_t walk, uint32_t f) {
  const int32_t current = c->current.index;
  if (current == walk) {
    aoModelCtrlSetFrame(c, c->current.frame + 1.0f);
  } else {
    // From a pose the stand comes first, even when f is past the turn: lead motion 3 gives 0, and
    // walk 1 follows on a later call with f at 30 or more. While the stand goes on, target equals
    // current and the cross-fade is not started again.
    const int32_t target = current != stand || f < kRetryLeaveTurn ? stand : walk;
    if (target != current) {
      aoModelCtrlPlay(kRetryLeaveFade, c, target);
      c->current.loop = 1;
      aoModelCtrlSetFrame(c, static_cast<float>(f));
    }
  }
  aoModelCtrlStep(c);
}

void retryRecordAt(AO_MODEL_CTRL* c, float x, float y, float z, bool turned) {
  // The push keeps this placement to one model; the pop gives the next one the matrix as it was.
  kyMatrixPush(nullptr);
  KY_MATRIX* m = kyMatrixCurrent();
  qxMatrixTranslate(m, m, x, y, z);
  if (turned) qxMatrixRotateY(m, m, kRetryQuarterTurn);
  ssDrawPushCtrl(kSsRetryDrawKey, c, c->wordA, c->wordB, nullptr);
  kyMatrixPop();
}

int retryDrawTask(KY_TCB*) {
  ssRetrySceneDraw();
  return 0;
}

}  // namespace

namespace ss {

CRetry::CRetry() {
  ssRetryInst = this;
  for (AO_MODEL_CTRL& c : models) aoModelCtrlInit(&c, nullptr, 0, nullptr, 0, 0);
  SetStep(&CRetry::Idle);
  Bind("SsRetry", 0);
}

CRetry::~CRetry() {
  for (AO_MODEL_CTRL& c : models) aoModelCtrlRelease(&c);
  if (ssRetryInst == this) ssRetryInst = nullptr;
}

void CRetry::InitModels() {
  struct Row {
    int32_t model, entry, textures;
    uint32_t wordA, wordB;
  };
  static constexpr Row kRows[kSsRetryModels] = {
      {0, 0, 1, kRetryCharWordA, kRetryCharWordB},
      {3, 0, 4, kRetryCharWordA, kRetryCharWordB},
      {35, 0, 36, 0, 0},
      {35, 1, 36, 0, 0},
  };
  for (int32_t i = 0; i < kSsRetryModels; ++i) {
    const Row& r = kRows[i];
    uint32_t size = 0;
    void* model = retryEntry(r.model, uint32_t(r.entry), &size);
    // The controller was already set up by the constructor or an earlier load, so it is released
    // before it is set up again.
    aoModelCtrlRelease(&models[i]);
    aoModelCtrlInit(&models[i], model, size, retrySlot(r.textures), r.wordA, r.wordB);
    aoModelCtrlLoad(&models[i], nullptr, 0);
  }
}

void CRetry::Load() {
  // The load is started once, on the step's first frame; later frames only poll, and one model
  // still loading holds the step here.
  if (FramesBefore() == 0) InitModels();
  for (const AO_MODEL_CTRL& c : models) {
    if (!aoModelCtrlIsLoaded(&c)) return;
  }
  state = kSsRetryLoaded;
  SetStep(&CRetry::Idle);
}

void CRetry::Unload() {
  if (FramesBefore() == 0) {
    for (AO_MODEL_CTRL& c : models) aoModelCtrlUnload(&c);
  }
  // A controller whose model did not load has nothing to wait for.
  for (const AO_MODEL_CTRL& c : models) {
    if (c.record && !aoModelCtrlIsUnloaded(&c)) return;
  }
  // Reached only when the loop above has passed for all four, so no controller is dropped while
  // its unload still runs.
  for (AO_MODEL_CTRL& c : models) aoModelCtrlRelease(&c);
  state = kSsRetryReleased;
  SetStep(&CRetry::Idle);
}

// Only the characters follow d: at 40 the lead stands at x 44.7 and the partner at 35.3, while the
// backdrop stays at x 0.
void CRetry::Record(bool characters, float d) {
  if (characters) {
    retryRecordAt(&models[kSsRetryLead], kRetryLeadX + d, kRetryCharY, kRetryLeadZ, true);
    retryRecordAt(&models[kSsRetryPartner], kRetryPartnerX + d, kRetryCharY, kRetryPartnerZ, true);
  }
  retryRecordAt(&models[kSsRetryBack1], 0.0f, kRetryBackY, 0.0f, false);
  retryRecordAt(&models[kSsRetryBack2], 0.0f, kRetryBackY, 0.0f, false);
  kyDrawTaskPush2(retryDrawTask, kSsRetryDrawPriority, nullptr);
}

void CRetry::Shown() {
  AO_MODEL_CTRL& lead = models[kSsRetryLead];
  AO_MODEL_CTRL& partner = models[kSsRetryPartner];
  if (FramesBefore() == 0) {
    // Clears the finish of an earlier leave, which would otherwise be reported for the next one
    // before it has run.
    started = finished = 0;
    slide = 0.0f;
    retryPose(&lead, retrySlot(2), kRetryLeadPose);
    retryPose(&partner, retrySlot(5), kRetryPartnerPose);
  }
  retryPoseStep(&lead, kRetryLeadPose, kRetryLeadPoseLoop);
  retryPoseStep(&partner, kRetryPartnerPose, kRetryPartnerPoseLoop);
  Record(true, 0.0f);
}

void CRetry::Leave() {
  const uint32_t f = FrameCounter();
  retryWalkStep(&models[kSsRetryLead], kRetryLeadStand, kRetryLeadWalk, f);
  retryWalkStep(&models[kSsRetryPartner], kRetryPartnerStand, kRetryPartnerWalk, f);
  // The test guards the unsigned subtraction, which would wrap below 90. Frame 90 gives 0, frame
  // 100 gives 10 / 20 * 80 = 40, and frame 110 gives the full 80, where the step ends after
  // recording the characters a last time.
  slide = f < kSsRetrySlideStart
              ? 0.0f
              : static_cast<float>(f - kSsRetrySlideStart) / static_cast<float>(kSsRetrySlideFrames) *
                    kSsRetrySlideDistance;
  Record(true, slide);
  if (f >= kSsRetrySlideStart + kSsRetrySlideFrames) {
    SetStep(&CRetry::Finished);
    finished = 1;
  }
}

void CRetry::Finished() {
  Record(false, 0.0f);
}

}  // namespace ss

void ssRetryCreate() {
  if (!ssRetryInst) new ss::CRetry();
}

void ssRetryDelete() {
  delete ssRetryInst;
}

void ssRetryBuild() {
  ss::CRetry* r = ssRetryInst;
  if (!r) return;
  r->SetStep(&ss::CRetry::Load);
  r->state = kSsRetryLoading;
}

int ssRetryIsBuilt() {
  return !ssRetryInst || ssRetryInst->state == kSsRetryLoaded ? 1 : 0;
}

void ssRetryRelease() {
  ss::CRetry* r = ssRetryInst;
  if (!r) return;
  r->SetStep(&ss::CRetry::Unload);
  // This state shuts out the result screen's switches, which could otherwise replace the Unload
  // step before it is done.
  r->state = kSsRetryUnloading;
}

int ssRetryIsReleased() {
  return !ssRetryInst || ssRetryInst->state == kSsRetryReleased ? 1 : 0;
}

// The result screen's switches leave a load or an unload alone.
namespace {
// The state stays loaded through Shown, Leave, Finished and Idle, so the switches can go from one
// to another.
bool retrySwitchable(const ss::CRetry* r) {
  return r && r->state == kSsRetryLoaded;
}
}  // namespace

void ssRetryShow() {
  if (retrySwitchable(ssRetryInst)) ssRetryInst->SetStep(&ss::CRetry::Shown);
}

void ssRetryLeave() {
  if (retrySwitchable(ssRetryInst)) ssRetryInst->SetStep(&ss::CRetry::Leave);
}

void ssRetryIdle() {
  if (retrySwitchable(ssRetryInst)) ssRetryInst->SetStep(&ss::CRetry::Idle);
}

int ssRetryFinished() {
  const ss::CRetry* r = ssRetryInst;
  // Also 1 while the scene is loading or unloading. After a completed leave the byte stays 1, even
  // in Idle, until Shown clears it.
  return !retrySwitchable(r) || r->finished ? 1 : 0;
}

void ssRetrySceneDraw() {
  KY_MATRIX identity;
  qxMatrixIdentity(&identity);
  kyMatrixPush(&identity);
  kyRenderStatePush();
  kyRenderStateReset();
  kyRenderClearColorSet(KY_COLOR_BYTES{0, 0, 0, 255});
  QX_MATRIX projection;
  qxMatrixPerspective(&projection, 3640, 16.0f / 9.0f, 1.0f, 1000.0f);
  kyRenderSetProjection(&projection, 0);
  QX_CAMERA camera{};
  camera.position = QX_VECTOR{0.0f, 0.0f, 185.0f};
  camera.target = QX_VECTOR{0.0f, 0.0f, 0.0f};
  camera.up = QX_VECTOR{0.0f, 1.0f, 0.0f};
  QX_MATRIX view;
  qxCameraViewUp(&view, &camera);
  kyViewMatrix = view;
  qxLightsReset();
  qxSetAmbientLight(0.2f, 0.2f, 0.2f);
  QX_LIGHT light{};
  const QX_RGBA white{1.0f, 1.0f, 1.0f, 1.0f};
  const QX_VECTOR direction{1.0f, -1.0f, -1.0f};
  qxLightParallelInit(&light, &white, 1.0f, &direction);
  qxLightSet(0, &light, QX_LIGHT_PARALLEL);
  qxLightEnable(0, 1);
  for (int slot = 1; slot < 8; ++slot) qxLightEnable(slot, 0);
  qxSetLightViewMatrix(&view);
  qxLightsUpdate();
  kyRenderSetFogEnable(0);
  static constexpr float kUniforms[7][4] = {
      {0.8f, 0.4f, 0.7f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
      {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f},
  };
  for (uint32_t n = 0; n < 7; ++n) qxSetUserUniform(n, kUniforms[n][0], kUniforms[n][1], kUniforms[n][2], kUniforms[n][3]);
  kyDrawExecute(kSsRetryDrawKey, 0, 0);
  // Sorted commands are flushed before the pops, while this scene's render state and matrix are
  // still in place.
  kyDrawSortedFlush();
  kyRenderStatePop();
  kyMatrixPop();
}

// The slots hold plain functions that look up ssRetryInst on each call, so they stay usable when
// the scene is deleted and made again.
void ssRetryGameHooksFill(GM_GAME_HOOKS* h) {
  h->ssCtrlResultPause = ssRetryShow;
  h->ssCtrlRetry = ssRetryLeave;
  h->ssCtrlNormal = ssRetryIdle;
  h->ssCtrlRetryDone = ssRetryFinished;
}
