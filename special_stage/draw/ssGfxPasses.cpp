/*
 * Implements the three passes behind the module's function table, along with the snapshot capture.
 * Each pass is a set of three task slots: a build or release starts its work and binds a waiting
 * task, and that task, once the work is done, unbinds itself. A finished build then binds the
 * per-frame step, which turns the pass's stored settings into parameters and draw records. The
 * setters only change those stored settings, so a change shows from the next step. A capture works
 * through the post-effect step, which passes the request on to its manager.
 */
#include "special_stage/draw/ssGfxPasses.h"

#include <new>

#include "framework/gsTask.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyScreen.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmSnap.h"
#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "shell/aoTexList.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/draw/ssStageParam.h"

ss::gr::CReflect* ssReflectInst = nullptr;

namespace {

// These numbers index both the task slots and the names_ array, so the two must stay in the same
// order.
enum : int { kSlotStep = 0, kSlotBuild = 1, kSlotRelease = 2 };

constexpr int32_t kPfxTextureFile = 30;
constexpr int32_t kPfxPassesUsed = 5;
constexpr int32_t kReflectBeginKey = 19, kReflectEndKey = 23;
constexpr int32_t kShadowMapKey = 16, kShadowPassKey = 18;
constexpr uint32_t kSnapKey = 31;
constexpr int32_t kSnapCopyHandler = kSsDrawSpriteOnce;
constexpr int32_t kSnapClearHandler = kSsDrawClearWord;
constexpr uint32_t kTargetFormat = 21;  // A8R8G8B8
constexpr uint32_t kSamplerClamp = 3, kSamplerLinear = 2;

// The pass objects' texture loader lives beside the manager.
AO_TEX_LIST gPfxTextures{};

// requested is raised by the start of a capture, and requestedBefore follows it in the next
// post-effect step. The capture task waits for the second flag, which shows that the step has seen
// the request.
struct SnapState {
  GS_TASK_HEAD* task = nullptr;
  uint8_t requested = 0;
  uint8_t requestedBefore = 0;
};
SnapState gSnap;

// A job that has finished is forgotten (-1); true while one runs.
bool passJobRunning(KY_REQUEST_TICKET& job) {
  if (job >= 0 && kyRenderRequestDone(job)) job = -1;
  return job >= 0;
}

template <class T>
T* passOf(int32_t n) {
  return dynamic_cast<T*>(ssGfxPass(n));
}

GM_PFX_SETTINGS pfxSettings() {
  const int32_t* w = kSsPfxSettingWords;
  GM_PFX_SETTINGS s{};
  s.passKey = w[0], s.passHandler = w[1];
  // Shares its key with the pass entry above and differs only in the handler.
  s.compositeKey = w[0], s.compositeHandler = w[2];
  s.captureKey = w[3], s.captureHandler = w[4];
  s.shaftBeginKey = w[5], s.shaftBeginHandler = w[6];
  s.shaftEndKey = w[7], s.shaftEndHandler = w[8];
  return s;
}

void snapStep(GS_TASK_HEAD* head) {
  GM_SNAP_TARGET* t = gmSnapTarget();
  if (!t) return;
  // A cleared request ends the task without a capture.
  if (!gSnap.requested) {
    kyTaskEnd(head->task);
    return;
  }
  // Polled each frame from the moment the post-effect step has switched its capture on; the task
  // ends when the capture call reports success.
  if (gSnap.requestedBefore && gmSnapTargetCapture(t)) kyTaskEnd(head->task);
}

// The task's end callback. Clearing the task pointer here is what lets the next capture start, and
// clearing the request makes the next post-effect step switch its capture off.
void snapEnd(GS_TASK_HEAD*) {
  gSnap.requested = 0;
  gSnap.task = nullptr;
  if (GM_SNAP_TARGET* t = gmSnapTarget()) {
    t->capturing = 0;
    t->captureKey = t->followKey = 0;
    t->followUpQueued = 0;
    t->destination = nullptr;
  }
}

KY_REQUEST_TICKET snapBuild(GM_SNAP_TARGET* t) {
  if (!t) return -1;
  // A target that is already active keeps its state and handlers.
  if (!t->active) {
    gmSnapTargetReset(t);
    t->captureHandler = kSnapCopyHandler;
    t->followHandler = kSnapClearHandler;
    t->active = 1;
  }
  // The capture draws the source into the current picture: nothing to load.
  t->bufferCreated = 1;
  // No job was started, so the module has no load to wait for.
  return -1;
}

// Only ends a capture still under way. The target itself is let go by the module's released query.
KY_REQUEST_TICKET snapRelease(GM_SNAP_TARGET*) {
  if (gSnap.task) kyTaskEnd(gSnap.task->task);
  return -1;
}

ss::gr::CPass* makePass(int32_t n) {
  switch (n) {
    case kSsGfxPostEffect: return new (std::nothrow) ss::gr::CPostEffect();
    case kSsGfxShadow: return new (std::nothrow) ss::gr::CShadow();
    case kSsGfxReflect: return new (std::nothrow) ss::gr::CReflect();
    default: return nullptr;
  }
}

}  // namespace

namespace ss::gr {

// --- the task shape ---

CPassTasks::CPassTasks(const char* update, const char* build, const char* release) : names_{update, build, release} {
  // One slot each for the step, the build wait and the release wait.
  aoTaskOwnerSet::Resize(3);
}

int CPassTasks::Update(int slot) {
  switch (slot) {
    case kSlotStep: Step(); break;
    case kSlotBuild: BuildWait(); break;
    case kSlotRelease: ReleaseWait(); break;
    default: break;
  }
  return 0;
}

// --- post effect ---

CPostEffect::CPostEffect()
    : CPassTasks("ss::gr::CPostEffect::Update", "ss::gr::CPostEffect::Build", "ss::gr::CPostEffect::Release") {
  manager = new (std::nothrow) GM_PFX_MANAGER();
  if (manager) gmPfxReset(manager);
  gPfxTextures = AO_TEX_LIST{};
  gPfxTextures.job = -1;
}

CPostEffect::~CPostEffect() {
  // The task slots go first, while the manager their functions use still exists.
  aoTaskOwnerSet::Resize(0);
  delete manager;
}

void CPostEffect::Build() {
  if (!manager) return;
  gmPfxStart(manager, pfxSettings());
  for (int32_t p = 0; p < kPfxPassesUsed; ++p) gmPfxEnablePass(manager, p);
  aoTexListInit(&gPfxTextures, static_cast<const KY_ARCHIVE*>(ssFileSlot[kPfxTextureFile]));
  aoTexListLoad(&gPfxTextures);
  releasing_ = 0;
  // From here the pass counts as busy, until the waiting task unbinds itself.
  Bind(kSlotBuild, names_[kSlotBuild], 0);
}

void CPostEffect::Release() {
  running = 0;
  Unbind(kSlotStep);
  // A build still waiting is abandoned: the release wait sees its requests out.
  Unbind(kSlotBuild);
  if (manager) {
    // The manager holds the texture list as its distortion map, so it must forget it before the
    // list is released below.
    gmPfxSetDistortMap(manager, nullptr);
    gmPfxDisableAll(manager);
  }
  if (gPfxTextures.texList || gPfxTextures.job >= 0) aoTexListRelease(&gPfxTextures);
  releasing_ = 1;
  Bind(kSlotRelease, names_[kSlotRelease], 0);
}

bool CPostEffect::IsBusy() const {
  return Task(kSlotBuild) || Task(kSlotRelease);
}

bool CPostEffect::IsReady() const {
  return running != 0;
}

void CPostEffect::Defaults() {
  effectA = {0, 0.38f, 0.88f};
  effectB = {0, 0.8f, 0.25f};
  blur = SS_ZOOM_BLUR{0, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, {0.0f, 0.0f}, -1};
  // The manager takes parameters only while it is active; the pass's own values above are reset
  // either way.
  if (manager && manager->active) {
    gm::CPfxParam p;
    gmPfxSetParams(manager, p);
  }
}

void CPostEffect::BuildWait() {
  // Runs each frame and starts again from the top, so the textures are waited for first and the
  // manager's passes second.
  if (!aoTexListIsSettled(&gPfxTextures)) return;
  if (manager && !gmPfxPoll(manager)) return;
  // The list can be null here, because a load also counts as settled when it was given up.
  if (manager) gmPfxSetDistortMap(manager, gPfxTextures.texList);
  Unbind(kSlotBuild);
  Defaults();
  // Drops a request left from earlier, so the first step does not switch the capture on.
  gSnap.requested = gSnap.requestedBefore = 0;
  running = 1;
  Bind(kSlotStep, names_[kSlotStep], kSsGfxStepPriority);
}

void CPostEffect::ReleaseWait() {
  if (!aoTexListIsReleased(&gPfxTextures)) return;
  // Passes still being built when the release came are let go once built.
  if (manager && !gmPfxDisableAll(manager)) return;
  // Each of these gates is tried again on the next frame, and the task stays bound, keeping the
  // pass busy, until the last one lets through.
  if (manager && !gmPfxPoll(manager)) return;
  if (manager && !gmPfxRelease(manager)) return;
  releasing_ = 0;
  Unbind(kSlotRelease);
}

void CPostEffect::Step() {
  if (!manager) return;
  gm::CPfxParam p;
  // Starts from the manager's current values, so parameters not named below keep theirs.
  gmPfxGetParams(&p, manager);
  p.toneOn = uint8_t(effectA.on != 0);
  p.toneKey = effectA.value1;
  p.toneWhite = effectA.value2;
  p.godrayOn = 0;
  p.bloomOn = uint8_t(effectB.on != 0);
  p.bloomThreshold = effectB.value1;
  p.bloomWeight = effectB.value2;
  p.sepiaOn = 0;
  p.fakeBlurOn = uint8_t(blur.on != 0);
  p.fakeBlurX = blur.offsetX;
  p.fakeBlurY = blur.offsetY;
  p.fakeBlurBlend = blur.weight;
  p.fakeBlurZoom = blur.scale;
  p.fakeBlurCentreX = blur.centreX;
  p.fakeBlurCentreY = blur.centreY;
  gmPfxSetParams(manager, p);
  // Copies the request and turns the capture on in the same step. A request made after this step
  // is therefore seen one step later.
  gSnap.requestedBefore = gSnap.requested;
  gmPfxGetParams(&p, manager);
  p.captureOn = gSnap.requestedBefore;
  gmPfxSetParams(manager, p);
  gmPfxUpdate(manager);
  gmPfxDraw(manager, paused);
}

// --- reflection ---

CReflect::CReflect() : CPassTasks("ss::gr::CReflect::Update", "ss::gr::CReflect::Build", "ss::gr::CReflect::Release") {
  ssReflectInst = this;
}

CReflect::~CReflect() {
  aoTaskOwnerSet::Resize(0);
  if (ssReflectInst == this) ssReflectInst = nullptr;
}

void CReflect::CreateTarget() {
  // Refuses while the pass is inactive, while an earlier target is still being released, or when a
  // target has already been made.
  if (!active || passJobRunning(releaseJob) || created) return;
  const PlFormat formats[1] = {PlFormat(kTargetFormat)};
  createJob = kyRenderTargetCreate(&target, int32_t(kyScreen.renderWidth), int32_t(kyScreen.renderHeight), 1, formats,
                                   PL_FMT_D24S8, 1);
  // Means that the creation has been started, not finished; anyone using the target also has to
  // test createJob.
  created = 1;
}

void CReflect::Build() {
  // The keys and handlers are set only on the first build after a full release, which clears
  // active again.
  if (!active) {
    created = 0;
    createJob = releaseJob = -1;
    beginKey = kReflectBeginKey, beginHandler = kSsDrawTargetBegin;
    endKey = kReflectEndKey, endHandler = kSsDrawTargetEnd;
    active = 1;
  }
  CreateTarget();
  Bind(kSlotBuild, names_[kSlotBuild], 0);
}

void CReflect::Release() {
  running = 0;
  Unbind(kSlotStep);
  Unbind(kSlotBuild);
  // A target whose creation is still running is left alone here, and the release wait takes it up
  // later.
  if (!passJobRunning(createJob) && created) {
    releaseJob = kyRenderTargetRelease(&target);
    created = 0;
  }
  Bind(kSlotRelease, names_[kSlotRelease], 0);
}

bool CReflect::IsBusy() const {
  return Task(kSlotBuild) || Task(kSlotRelease);
}

bool CReflect::IsReady() const {
  return running != 0;
}

void CReflect::BuildWait() {
  if (passJobRunning(createJob)) return;
  Unbind(kSlotBuild);
  running = 1;
  Bind(kSlotStep, names_[kSlotStep], kSsGfxStepPriority);
}

void CReflect::ReleaseWait() {
  // A release asked while the target was still being made goes out now.
  if (created && !passJobRunning(createJob)) {
    releaseJob = kyRenderTargetRelease(&target);
    created = 0;
  }
  // Both jobs must have ended before the target is cleared below, since they work on it.
  if (passJobRunning(releaseJob) || passJobRunning(createJob)) return;
  active = 0;
  beginKey = beginHandler = endKey = endHandler = 0;
  target = KY_RENDER_TARGET{};
  Unbind(kSlotRelease);
}

void CReflect::Step() {
  const SS_CAMERA* cam = ssCameraInst;
  // Nothing is recorded without a camera or before the target is finished.
  if (!cam || !active || !created || passJobRunning(createJob)) return;
  auto* begin = static_cast<SS_DRAW_TARGET*>(kyDrawAlloc(sizeof(SS_DRAW_TARGET)));
  auto* end = static_cast<int32_t*>(kyDrawAlloc(sizeof(int32_t)));
  // Both blocks are allocated before either record is pushed, so a begin record never goes out
  // without its end record.
  if (!begin || !end) return;
  const QX_CAMERA& c = cam->camera;
  // The projection and the view come from the stage camera, so the records follow it each frame.
  qxMatrixPerspective(&begin->projection, c.fov, c.aspect, c.nearZ, c.farZ);
  qxCameraViewUp(&begin->view, &c);
  begin->target = &target;
  *end = 0;
  kyDrawPush(uint32_t(beginKey), beginHandler, begin);
  kyDrawPush(uint32_t(endKey), endHandler, end);
}

// --- shadow ---

CShadow::CShadow() : CPassTasks("ss::gr::CShadow::Update", "ss::gr::CShadow::Build", "ss::gr::CShadow::Release") {
  gmShadowTargetReset(&target);
}

CShadow::~CShadow() {
  aoTaskOwnerSet::Resize(0);
}

void CShadow::Build() {
  // Each build returns to full strength, dropping a value set earlier.
  strength = 1.0f;
  // An inactive target is started from scratch. An active one only gets a new texture, and only if
  // it has none and none is being made; otherwise it is used as it is.
  if (!target.active) {
    gmShadowTargetReset(&target);
    gmShadowTargetStart(&target, kShadowMapKey, kSsDrawShadowMapBegin, kShadowPassKey, kSsDrawShadowPass,
                        ssShadowCasterDraw);
  } else if (!target.buildPending && !target.textureCreated) {
    gmShadowTargetCreateTexture(&target);
  }
  Bind(kSlotBuild, names_[kSlotBuild], 0);
}

void CShadow::Release() {
  running = 0;
  Unbind(kSlotStep);
  Unbind(kSlotBuild);
  // Freed at once only if nothing is pending on the target; otherwise the release wait frees it.
  if (gmShadowTargetPoll(&target)) gmShadowTargetFreeTexture(&target);
  Bind(kSlotRelease, names_[kSlotRelease], 0);
}

bool CShadow::IsBusy() const {
  return Task(kSlotBuild) || Task(kSlotRelease);
}

bool CShadow::IsReady() const {
  return running != 0;
}

void CShadow::BuildWait() {
  if (!gmShadowTargetPoll(&target)) return;
  Unbind(kSlotBuild);
  running = 1;
  Bind(kSlotStep, names_[kSlotStep], kSsGfxStepPriority);
}

void CShadow::ReleaseWait() {
  // A texture still being made when the release came is freed once made.
  if (gmShadowTargetPoll(&target) && target.textureCreated) gmShadowTargetFreeTexture(&target);
  // Tried every frame until it succeeds, with the task still bound so that the pass stays busy.
  if (!gmShadowTargetRelease(&target)) return;
  Unbind(kSlotRelease);
}

void CShadow::Step() {
  const int32_t* row = ssStageParamRow();
  GM_SHADOW_PARAM p;
  gmShadowTargetGetParams(&p, &target);
  p.enabled = 1;
  for (int32_t k = 0; k < 3; ++k) {
    // The stage row holds colours from 0 to 255; they are scaled to 0 to 1 before the strength is
    // applied.
    p.colour[k] = ssShadowColour(float(row[kSsParamShadowColour + k]) / 255.0f, strength);
  }
  p.direction[0] = direction.x, p.direction[1] = direction.y, p.direction[2] = direction.z;
  p.distance = float(row[kSsParamShadowDistance]);
  p.up[0] = up.x, p.up[1] = up.y, p.up[2] = up.z;
  // Four values in a row, in the order left, right, bottom, top.
  const int32_t* b = row + kSsParamShadowBounds;
  p.left = float(b[0]), p.right = float(b[1]), p.bottom = float(b[2]), p.top = float(b[3]);
  // The near and far values are stored in tenths of the size used here: a row value of 5 gives 50.
  p.nearZ = float(row[kSsParamShadowNear]) * 10.0f;
  p.farZ = float(row[kSsParamShadowFar]) * 10.0f;
  p.bias = 0.0f;
  gmShadowTargetSetParams(&p, &target);
  if (const SS_CAMERA* cam = ssCameraInst) gmShadowTargetSetup(&cam->camera.target, &target);
}

}  // namespace ss::gr

// Must run before the module is created, because the create function is called there; with an
// empty table the module would have no passes.
void ssGfxPassesFill() {
  SS_GFX_PASSES p{};
  p.create = makePass;
  p.snapLoad = snapBuild;
  p.snapRelease = snapRelease;
  p.zoomBlurSet = [](const SS_ZOOM_BLUR& blur) {
    if (auto* pe = passOf<ss::gr::CPostEffect>(kSsGfxPostEffect)) pe->blur = blur;
  };
  p.shadowLight = [](float* direction, float* up) {
    const auto* s = passOf<ss::gr::CShadow>(kSsGfxShadow);
    if (!s) return 0;
    direction[0] = s->direction.x, direction[1] = s->direction.y, direction[2] = s->direction.z;
    up[0] = s->up.x, up[1] = s->up.y, up[2] = s->up.z;
    return 1;
  };
  p.postEffectPaused = [](int32_t on) {
    if (auto* pe = passOf<ss::gr::CPostEffect>(kSsGfxPostEffect)) pe->paused = uint8_t(on != 0);
  };
  ssGfxPassesSet(p);
}

void ssReflectBindTexture(const KY_RENDER_TARGET* target) {
  // Done before the null test, so calling it without a target just clears the global textures.
  qxGlobalTexturesReset();
  if (!target) return;
  QX_MATRIX identity;
  qxMatrixIdentity(&identity);
  QX_SAMPLER_STATES s;
  qxSamplerStatesInit(&s);
  s.value[0] = s.value[1] = s.value[2] = kSamplerClamp;
  s.value[4] = s.value[5] = kSamplerLinear;
  s.value[6] = 0;
  // Only the first colour texture of the target is bound, as global texture 1 with an identity
  // matrix.
  qxSetGlobalTexture(1, kyRenderTargetTexture(target, 0), &identity, &s);
}

void ssPostEffectSetColour(int32_t onA, float a1, float a2, int32_t onB, float b1, float b2) {
  auto* pe = passOf<ss::gr::CPostEffect>(kSsGfxPostEffect);
  if (!pe) return;
  pe->effectA = {onA, a1, a2};
  pe->effectB = {onB, b1, b2};
}

void ssShadowSetLight(const QX_VECTOR& direction, const QX_VECTOR& up) {
  if (auto* s = passOf<ss::gr::CShadow>(kSsGfxShadow)) {
    s->direction = direction;
    s->up = up;
  }
}

// Lasts until the next build of the pass, which sets it back to 1.
void ssShadowSetStrength(float strength) {
  if (auto* s = passOf<ss::gr::CShadow>(kSsGfxShadow)) s->strength = strength;
}

float ssShadowColour(float c, float strength) {
  // Fades the colour towards white as the strength falls. With c 0.2 and strength 0.5 the result
  // is 0.2 + 0.8 * 0.5 = 0.6; strength 1 leaves 0.2 and strength 0 gives 1.
  return c + (1.0f - c) * (1.0f - strength);
}

// Handed to the shadow target as its caster callback; it records the stage camera on the key it is
// given, or nothing without a camera.
void ssShadowCasterDraw(uint32_t key) {
  if (const SS_CAMERA* cam = ssCameraInst) ssDrawPushCamera(&cam->camera, key);
}

int ssSnapCapStart(KY_RENDER_TARGET* source) {
  GM_SNAP_TARGET* t = gmSnapTarget();
  // One capture at a time: a second start is refused until the running task has ended.
  if (!t || !t->active || gSnap.task) return 0;
  t->captureKey = t->followKey = int32_t(kSnapKey);
  t->capturing = 1;
  t->destination = source;
  if (gmSnapTargetIsReady(t) < 0) return 0;
  gSnap.task = gsTaskCreate("SS_SNAP_CAP_UPDATE", 0, snapStep, snapEnd, 0, 0, kSsSnapCapPriority, 0);
  if (!gSnap.task) return 0;
  t->filled.store(0);
  t->followUpQueued = 0;
  // Raised only once the task exists, so a failed start leaves no request behind. It must be set
  // before the task first runs, since the task ends itself when it finds no request.
  gSnap.requested = 1;
  return 1;
}

int ssSnapCapBusy() {
  return gSnap.task ? 1 : 0;
}

int32_t ssSnapCapRequested() {
  return gSnap.requested;
}
