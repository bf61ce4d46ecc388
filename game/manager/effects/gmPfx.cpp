/*
 * Owns the post-effect passes' render targets and shaders and records each frame's work for the
 * render thread. gmPfxStart activates the manager; gmPfxEnablePass and gmPfxDisablePass then queue
 * render requests whose tickets gmPfxPoll watches. gmPfxSetParams stores the values and switches,
 * and a pass is recorded only while it is both built and requested. gmPfxUpdate pushes the
 * capture, shaft and pass handlers, gmPfxDraw the composite handler, both with records in the
 * frame's draw memory. Teardown runs the other way: disable every pass until that succeeds, then
 * call gmPfxRelease until it answers 1.
 */
#include "game/manager/effects/gmPfx.h"

#include <cmath>
#include <cstring>
#include <new>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyScreen.h"
#include "framework/kyShaderRequest.h"
#include "game/manager/effects/gmHeapObject.h"
#include "game/manager/effects/gmPfxShader.h"
#include "game/manager/base/gmProject.h"
#include "game/manager/effects/gmSnap.h"
#include "game/objects/gmDraw.h"
#include "platform/plDevice.h"
#include "framework/kyDevice.h"

// Nonzero keeps gmPfxShrinkViewport from queueing its callbacks, whatever the shrink pass's own
// switches say.
int32_t gmPfxShrinkSwitch = 0;

namespace {

GM_PFX_MANAGER* gPfxManager = nullptr;

GM_PFX_VALUES pfxValuesOf(const gm::CPfxParam& p) {
  GM_PFX_VALUES v{};
  // The position in this list is the pass index used with built and requested, so the order must
  // match the kGmPfx pass constants and the list in pfxValuesTo.
  const uint8_t on[kGmPfxPasses] = {p.bloomOn, p.godrayOn, p.toneOn, p.sepiaOn, p.fakeBlurOn, p.shrinkOn};
  std::memcpy(v.on, on, sizeof on);
  v.captureOn = p.captureOn;
  v.shrinkClear = p.shrinkClear;
  v.bloomThreshold = p.bloomThreshold;
  v.bloomWeight = p.bloomWeight;
  v.godrayCentreX = p.godrayCentreX;
  v.godrayCentreY = p.godrayCentreY;
  v.godrayLength = p.godrayLength;
  v.godrayStrength = p.godrayStrength;
  v.toneKey = p.toneKey;
  v.toneWhite = p.toneWhite;
  v.sepiaCr = p.sepiaCr;
  v.sepiaCb = p.sepiaCb;
  v.fakeBlurX = p.fakeBlurX;
  v.fakeBlurY = p.fakeBlurY;
  v.fakeBlurBlend = p.fakeBlurBlend;
  v.fakeBlurZoom = p.fakeBlurZoom;
  v.fakeBlurCentreX = p.fakeBlurCentreX;
  v.fakeBlurCentreY = p.fakeBlurCentreY;
  v.scrollBaseX = p.scrollBaseX;
  v.scrollBaseY = p.scrollBaseY;
  v.scrollSpeedX = p.scrollSpeedX;
  v.scrollSpeedY = p.scrollSpeedY;
  v.distortIndex = p.distortIndex;
  v.distortWrapU = p.distortWrapU;
  v.distortWrapV = p.distortWrapV;
  return v;
}

void pfxValuesTo(const GM_PFX_VALUES& v, gm::CPfxParam* p) {
  uint8_t* on[kGmPfxPasses] = {&p->bloomOn, &p->godrayOn, &p->toneOn, &p->sepiaOn, &p->fakeBlurOn, &p->shrinkOn};
  for (int i = 0; i < kGmPfxPasses; ++i) *on[i] = v.on[i];
  p->captureOn = v.captureOn;
  p->shrinkClear = v.shrinkClear;
  p->bloomThreshold = v.bloomThreshold;
  p->bloomWeight = v.bloomWeight;
  p->godrayCentreX = v.godrayCentreX;
  p->godrayCentreY = v.godrayCentreY;
  p->godrayLength = v.godrayLength;
  p->godrayStrength = v.godrayStrength;
  p->toneKey = v.toneKey;
  p->toneWhite = v.toneWhite;
  p->sepiaCr = v.sepiaCr;
  p->sepiaCb = v.sepiaCb;
  p->fakeBlurX = v.fakeBlurX;
  p->fakeBlurY = v.fakeBlurY;
  p->fakeBlurBlend = v.fakeBlurBlend;
  p->fakeBlurZoom = v.fakeBlurZoom;
  p->fakeBlurCentreX = v.fakeBlurCentreX;
  p->fakeBlurCentreY = v.fakeBlurCentreY;
  p->scrollBaseX = v.scrollBaseX;
  p->scrollBaseY = v.scrollBaseY;
  p->scrollSpeedX = v.scrollSpeedX;
  p->scrollSpeedY = v.scrollSpeedY;
  p->distortIndex = v.distortIndex;
  p->distortWrapU = v.distortWrapU;
  p->distortWrapV = v.distortWrapV;
}

// --- request batches ---

void pfxTicket(GM_PFX_MANAGER* m, KY_REQUEST_TICKET t) {
  // A ticket beyond the array would be dropped and its request not waited for; the static_assert
  // in pfxTarget keeps the array large enough for a full batch.
  if (m->ticketCount < kGmPfxMaxTickets) m->tickets[m->ticketCount++] = t;
}

bool pfxBatchDone(GM_PFX_MANAGER* m) {
  for (int i = 0; i < m->ticketCount; ++i)
    if (!kyRenderRequestDone(m->tickets[i])) return false;
  // The list is emptied only when every request has finished; until then each poll checks it again
  // from the start.
  m->ticketCount = 0;
  return true;
}

void pfxTarget(GM_PFX_MANAGER* m, KY_RENDER_TARGET* rt, int32_t w, int32_t h, PlFormat format) {
  const PlFormat formats[1] = {format};
  pfxTicket(m, kyRenderTargetCreate(rt, w, h, 1, formats, kKyNoDepth, 1));
  // The terms are the shared copy, the shaders, the bloom pair, the shaft pair, tone with adapted,
  // the luminance chain, and the three blur targets. Builds and releases wait for each other, so
  // one batch holds each of these at most once. A new target needs its own term here.
  static_assert(1 + kGmPfxShaderCount + 2 + 2 + 2 + kGmPfxLumChain + 3 <= kGmPfxMaxTickets,
                "every request of a batch has a ticket slot");
}

void pfxTargetFree(GM_PFX_MANAGER* m, KY_RENDER_TARGET* rt) {
  pfxTicket(m, kyRenderTargetRelease(rt));
}

int32_t pfxScreenW() {
  return static_cast<int32_t>(kyScreen.renderWidth);
}
int32_t pfxScreenH() {
  return static_cast<int32_t>(kyScreen.renderHeight);
}

// Builds what the passes have in common, the screen-sized copy and all shader pairs, so it runs
// only for the first pass enabled.
void pfxSharedBuild(GM_PFX_MANAGER* m) {
  pfxTarget(m, &m->copy, pfxScreenW(), pfxScreenH(), PL_FMT_A8R8G8B8);
  for (int i = 0; i < kGmPfxShaderCount; ++i) {
    const GM_PFX_SHADER_CODE c = gmPfxShaderCode(i);
    GM_PFX_SHADER& s = m->shaders[i];
    // The request receives the addresses of the slot's fields, so the manager must stay where it
    // is until the ticket is done.
    pfxTicket(m, kyShaderRequest9(c.vertexCode, c.vertexSize, c.pixelCode, c.pixelSize, &s.vs, &s.ps, nullptr,
                                  &s.table));
  }
}

void pfxTableFree(void* table) {
  plConstantTableRelease(static_cast<PlConstantTable*>(table));
}

void pfxSharedRelease(GM_PFX_MANAGER* m) {
  pfxTargetFree(m, &m->copy);
  for (GM_PFX_SHADER& s : m->shaders) {
    if (s.vs || s.ps) pfxTicket(m, kyShaderRequest10(s.vs, s.ps));
    // A frame recorded earlier may still set constants through the table.
    if (s.table) kyDrawDeferFree(s.table, pfxTableFree);
    // An emptied slot makes a repeated release find nothing to free.
    s = GM_PFX_SHADER{};
  }
}

void pfxPassBuild(GM_PFX_MANAGER* m, int32_t pass) {
  switch (pass) {
    case kGmPfxBloom:
      for (KY_RENDER_TARGET& t : m->bloom) pfxTarget(m, &t, 256, 512, PL_FMT_A8R8G8B8);
      break;
    case kGmPfxGodray:
      pfxTarget(m, &m->shaft[0], pfxScreenW(), pfxScreenH(), PL_FMT_A8R8G8B8);
      pfxTarget(m, &m->shaft[1], 512, 256, PL_FMT_A8R8G8B8);
      break;
    case kGmPfxTone:
      pfxTarget(m, &m->tone, 512, 512, PL_FMT_A16B16G16R16F);
      pfxTarget(m, &m->adapted, 1, 1, PL_FMT_R32F);
      for (int i = 0; i < kGmPfxLumChain; ++i) pfxTarget(m, &m->lum[i], kGmPfxLumSize[i], kGmPfxLumSize[i], PL_FMT_R32F);
      break;
    case kGmPfxFakeBlur:
      pfxTarget(m, &m->blurA, pfxScreenW(), pfxScreenH(), PL_FMT_A8R8G8B8);
      pfxTarget(m, &m->blurB, pfxScreenW(), pfxScreenH(), PL_FMT_A8R8G8B8);
      pfxTarget(m, &m->white, 1, 1, PL_FMT_A8R8G8B8);
      break;
    // Sepia and shrink have no targets of their own, so enabling them adds only the shared parts,
    // and those only when no other pass is built.
    default:
      break;
  }
}

void pfxPassRelease(GM_PFX_MANAGER* m, int32_t pass) {
  switch (pass) {
    case kGmPfxBloom:
      for (KY_RENDER_TARGET& t : m->bloom) pfxTargetFree(m, &t);
      break;
    case kGmPfxGodray:
      for (KY_RENDER_TARGET& t : m->shaft) pfxTargetFree(m, &t);
      break;
    case kGmPfxTone:
      pfxTargetFree(m, &m->tone);
      pfxTargetFree(m, &m->adapted);
      for (KY_RENDER_TARGET& t : m->lum) pfxTargetFree(m, &t);
      break;
    case kGmPfxFakeBlur:
      pfxTargetFree(m, &m->blurA);
      pfxTargetFree(m, &m->blurB);
      pfxTargetFree(m, &m->white);
      break;
    default:
      break;
  }
}

// Starts a batch as pending build or release.
void pfxBatchOpen(GM_PFX_MANAGER* m, bool build) {
  const KY_REQUEST_TICKET last = m->ticketCount ? m->tickets[m->ticketCount - 1] : -1;
  if (build) {
    m->buildPending = m->ticketCount ? 1 : 0;
    m->buildTicket = last;
  } else {
    m->releasePending = m->ticketCount ? 1 : 0;
    m->releaseTicket = last;
  }
}

bool pfxAnyBuilt(const GM_PFX_MANAGER* m) {
  for (uint8_t b : m->built)
    if (b) return true;
  return false;
}

// Render thread: the shrink viewport callbacks.
void pfxShrinkOnCb(void*) {
  const KY_RENDER_TARGET* t = kyRenderGetTarget();
  // The size comes from the target bound when the callback runs; the screen size stands in when
  // none is bound.
  const int32_t w = t ? t->width : pfxScreenW(), h = t ? t->height : pfxScreenH();
  int32_t r[4];
  gmPfxShrinkRect(w, h, r);
  // The edges go in as bottom, left, top, right. A 1280 x 720 target gives the rectangle 160, 90,
  // 960, 540 and so the arguments 630, 160, 90, 1120.
  gmSetViewport(r[1] + r[3], r[0], r[1], r[0] + r[2]);
}

void pfxShrinkOffCb(void*) {
  gmSetViewport(0, 0, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Parameter record.

gm::CPfxParam::CPfxParam() {
  gmPfxParamInit(this);
}

gm::CPfxParam::~CPfxParam() = default;

// Every switch starts at 0, so the remaining values have no effect until a pass is turned on. The
// distortion index -1 selects no texture.
void gmPfxParamInit(gm::CPfxParam* p) {
  p->bloomOn = p->godrayOn = p->toneOn = p->sepiaOn = p->fakeBlurOn = p->shrinkOn = 0;
  p->captureOn = 0;
  p->bloomThreshold = 0.8f;
  p->bloomWeight = 0.25f;
  p->godrayCentreX = p->godrayCentreY = 0.5f;
  p->godrayLength = 4.0f;
  p->godrayStrength = 1.0f;
  p->toneKey = 0.38f;
  p->toneWhite = 0.88f;
  p->sepiaCr = 0.056f;
  p->sepiaCb = -0.091f;
  p->fakeBlurX = p->fakeBlurY = 0.0f;
  p->fakeBlurBlend = 0.5f;
  p->fakeBlurZoom = 1.0f;
  p->fakeBlurCentreX = p->fakeBlurCentreY = 0.5f;
  p->scrollBaseX = p->scrollBaseY = 0.0f;
  p->scrollSpeedX = 0.05f;
  p->scrollSpeedY = 0.0f;
  p->distortIndex = -1;
  p->distortWrapU = p->distortWrapV = 0;
  p->shrinkClear = 0;
}

void gmPfxParamFini(gm::CPfxParam* p) {
  // Ends the object in place without freeing its storage, which stays with the caller.
  p->~CPfxParam();
}

GM_PFX_SETTINGS gmPfxStageSettings() {
  return GM_PFX_SETTINGS{23, 12, 23, 11, 19, 8, 20, 9, 22, 10};
}

// ---------------------------------------------------------------------------
// Manager.

GM_PFX_MANAGER::GM_PFX_MANAGER()
    : active(0), built{}, requested{}, buildPending(0), releasePending(0), buildTicket(-1), releaseTicket(-1),
      settings{}, refCount(0), values{}, toneChanged(0), blurChanged(0), scrollX(0), scrollY(0),
      distortMap(nullptr), copy{}, bloom{}, shaft{}, tone{}, adapted{}, lum{}, blurA{}, blurB{}, white{},
      blurTrailInA(0), shaders{}, tickets{}, ticketCount(0) {
  // gmPfxReset returns early on an active manager, so the initialiser list must have set active to
  // 0 by now. It also replaces the zeroed values with the default parameters.
  gmPfxReset(this);
}

GM_PFX_MANAGER::~GM_PFX_MANAGER() {
  if (active) {
    gmPfxDisableAll(this);
    gmPfxRelease(this);
  }
}

GM_PFX_MANAGER* gmPfxManagerCreate() {
  return gmHeapObjectMake(gPfxManager);
}

GM_PFX_MANAGER* gmPfxManager() {
  return gPfxManager;
}

void gmPfxManagerDestroy() {
  gmHeapObjectDelete(gPfxManager);
}

// Only forgets state and frees nothing, hence the refusal while active: built passes would lose
// track of their targets.
void gmPfxReset(GM_PFX_MANAGER* m) {
  if (!m || m->active) return;
  std::memset(m->built, 0, sizeof m->built);
  std::memset(m->requested, 0, sizeof m->requested);
  m->buildPending = m->releasePending = 0;
  m->buildTicket = m->releaseTicket = -1;
  m->refCount = 0;
  m->toneChanged.store(0);
  m->blurChanged.store(0);
  m->distortMap = nullptr;
  m->settings = GM_PFX_SETTINGS{};
  m->ticketCount = 0;
  m->scrollX = m->scrollY = 0.0f;
  const gm::CPfxParam defaults;
  gmPfxSetParams(m, defaults);
  m->toneChanged.store(0);
  m->blurChanged.store(0);
}

// The reset has to come first: it clears the settings and does nothing once active is set.
void gmPfxStart(GM_PFX_MANAGER* m, const GM_PFX_SETTINGS& settings) {
  if (!m || m->active) return;
  gmPfxReset(m);
  m->settings = settings;
  m->active = 1;
}

int gmPfxPoll(GM_PFX_MANAGER* m) {
  if (!m) return 1;
  // Builds and releases share one ticket list, so when it is finished both pending flags drop
  // together.
  if ((m->buildPending || m->releasePending) && pfxBatchDone(m)) {
    m->buildPending = m->releasePending = 0;
    m->buildTicket = m->releaseTicket = -1;
  }
  return !m->buildPending && !m->releasePending;
}

// Answers 1 once the requests are queued, not when they are finished; recording waits for that
// through gmPfxPoll. An answer of 0 while a release is in flight means the caller should try again
// later.
int gmPfxEnablePass(GM_PFX_MANAGER* m, int32_t pass) {
  if (!m || !m->active || pass < 0 || pass >= kGmPfxPasses) return 0;
  if (m->built[pass]) return 1;
  if (m->releasePending && !gmPfxPoll(m)) return 0;
  // refCount counts built passes. Enabling bloom and then tone takes it from 0 to 1, which builds
  // the shared parts, and then to 2, which does not; disabling both brings it back to 0 and
  // releases them.
  if (m->refCount++ == 0) pfxSharedBuild(m);
  pfxPassBuild(m, pass);
  pfxBatchOpen(m, true);
  m->built[pass] = 1;
  return 1;
}

// A pass that is not built counts as success, so repeated calls are harmless. A build still in
// flight gives 0, because its targets must exist before they can be released.
int gmPfxDisablePass(GM_PFX_MANAGER* m, int32_t pass) {
  if (!m || pass < 0 || pass >= kGmPfxPasses) return 0;
  if (!m->built[pass]) return 1;
  if (m->buildPending && !gmPfxPoll(m)) return 0;
  pfxPassRelease(m, pass);
  m->built[pass] = 0;
  if (--m->refCount == 0) pfxSharedRelease(m);
  pfxBatchOpen(m, false);
  return 1;
}

int gmPfxDisableAll(GM_PFX_MANAGER* m) {
  if (!m) return 0;
  int all = 1;
  // Goes on after a refusal, so one call releases as much as it can; on 0 the caller repeats it.
  for (int p = 0; p < kGmPfxPasses; ++p)
    if (!gmPfxDisablePass(m, p)) all = 0;
  return all;
}

int gmPfxRelease(GM_PFX_MANAGER* m) {
  if (!m) return 1;
  if (!m->active) return 1;
  if (pfxAnyBuilt(m) || !gmPfxPoll(m)) return 0;
  // active must drop before the reset, which would otherwise return without doing anything.
  m->active = 0;
  gmPfxReset(m);
  return 1;
}

void gmPfxSetParams(GM_PFX_MANAGER* m, const gm::CPfxParam& p) {
  if (!m) return;
  // Must run before the values are replaced, since it compares the new switch with the old one.
  // Only a change from off to on raises a flag: on to on or on to off leaves it as it was.
  if (p.toneOn && p.toneOn != m->values.on[kGmPfxTone]) m->toneChanged.store(1);
  if (p.fakeBlurOn && p.fakeBlurOn != m->values.on[kGmPfxFakeBlur]) m->blurChanged.store(1);
  m->values = pfxValuesOf(p);
  std::memcpy(m->requested, m->values.on, sizeof m->requested);
}

void gmPfxGetParams(gm::CPfxParam* p, const GM_PFX_MANAGER* m) {
  if (!p || !m) return;
  pfxValuesTo(m->values, p);
}

void gmPfxSetDistortMap(GM_PFX_MANAGER* m, QX_TEXLIST* map) {
  if (m) m->distortMap = map;
}

float gmPfxSmooth(float value, float target, float base, uint8_t* active) {
  if (!active || !*active) return value;
  // Each step covers only a fraction of the remaining distance, so a tolerance is needed to end
  // the movement. Within 0.001 the active switch is cleared and base is returned, not target;
  // later calls return their value unchanged.
  if (std::fabs(target - value) <= 0.001f) {
    *active = 0;
    return base;
  }
  return value + kGmPfxSmoothRate * (target - value);
}

// Gives x, y, width and height of a centred rectangle three quarters of the size, with fractions
// cut off: 1366 x 768 gives 170, 96, 1024, 576.
void gmPfxShrinkRect(int32_t w, int32_t h, int32_t out[4]) {
  const float sw = 0.75f * float(w), sh = 0.75f * float(h);
  out[0] = int32_t((float(w) - sw) * 0.5f);
  out[1] = int32_t((float(h) - sh) * 0.5f);
  out[2] = int32_t(sw);
  out[3] = int32_t(sh);
}

// ---------------------------------------------------------------------------
// Recording.

namespace {

// A frame is recorded when a pass is on, and while a capture runs even with
// every pass off (once the shared copy and shaders are built): the plain
// composite then carries the picture into the capture's destination.
bool pfxRecordable(GM_PFX_MANAGER* m, uint8_t on[kGmPfxPasses]) {
  // This poll also moves a pending batch forward frame by frame. While one is in flight nothing is
  // recorded, not even passes already built.
  if (!m || !m->active || !gmPfxPoll(m)) return false;
  bool any = false;
  for (int p = 0; p < kGmPfxPasses; ++p) {
    on[p] = (m->built[p] && m->requested[p]) ? 1 : 0;
    any = any || on[p];
  }
  return any || (m->values.captureOn && m->refCount > 0);
}

}  // namespace

void gmPfxUpdate(GM_PFX_MANAGER* m) {
  uint8_t on[kGmPfxPasses];
  if (!pfxRecordable(m, on)) return;
  // One record serves all the handlers pushed below. It points at the manager and its targets
  // instead of copying them, so they must outlive the recorded frame.
  auto* rec = static_cast<GM_PFX_PASS_REC*>(kyDrawAlloc(sizeof(GM_PFX_PASS_REC)));
  if (!rec) return;
  rec->bloom[0] = &m->bloom[0];
  rec->bloom[1] = &m->bloom[1];
  rec->shaft[0] = &m->shaft[0];
  rec->shaft[1] = &m->shaft[1];
  rec->bloomThreshold = m->values.bloomThreshold;
  rec->godrayCentreX = m->values.godrayCentreX;
  rec->godrayCentreY = m->values.godrayCentreY;
  rec->godrayLength = m->values.godrayLength;
  std::memcpy(rec->on, on, sizeof on);
  rec->manager = m;
  const GM_PFX_SETTINGS& s = m->settings;
  kyDrawPush(uint32_t(s.captureKey), s.captureHandler, rec);
  if (on[kGmPfxGodray]) {
    kyDrawPush(uint32_t(s.shaftBeginKey), s.shaftBeginHandler, rec);
    kyDrawPush(uint32_t(s.shaftEndKey), s.shaftEndHandler, rec);
  }
  kyDrawPush(uint32_t(s.passKey), s.passHandler, rec);
}

void gmPfxDraw(GM_PFX_MANAGER* m, int skipScroll) {
  uint8_t on[kGmPfxPasses];
  if (!pfxRecordable(m, on)) return;
  const uint8_t toneChanged = m->toneChanged.load();
  const uint8_t blurChanged = m->blurChanged.load();
  if (!skipScroll) {
    m->scrollX += m->values.scrollSpeedX;
    m->scrollY += m->values.scrollSpeedY;
    // Taking off the floor wraps both directions into 0 to 1: 1.03 becomes 0.03, and -0.03 becomes
    // 0.97.
    m->scrollX -= std::floor(m->scrollX);
    m->scrollY -= std::floor(m->scrollY);
  }
  // Comes after the step, so the first blurred frame starts exactly at the scroll base.
  if (blurChanged) m->scrollX = m->scrollY = 0.0f;
  auto* rec = static_cast<GM_PFX_COMPOSITE_REC*>(kyDrawAlloc(sizeof(GM_PFX_COMPOSITE_REC)));
  if (!rec) return;
  // Draw memory is raw, so the record is constructed before its fields are filled.
  new (rec) GM_PFX_COMPOSITE_REC{};
  rec->manager = m;
  rec->values = m->values;
  rec->scrollU = m->values.scrollBaseX + m->scrollX;
  rec->scrollV = m->values.scrollBaseY + m->scrollY;
  rec->distortMap = m->distortMap;
  std::memcpy(rec->on, on, sizeof on);
  rec->toneChanged = toneChanged;
  rec->blurChanged = blurChanged;
  // The flags are only read here and their addresses travel with the record. A flag that is still
  // up goes into the next frame too, so a frame dropped for lack of draw memory does not lose the
  // change.
  rec->toneAck = &m->toneChanged;
  rec->blurAck = &m->blurChanged;
  rec->skip = skipScroll ? 1 : 0;
  rec->captureTarget = m->values.captureOn ? gmSnapDestination() : nullptr;
  rec->screenW = pfxScreenW();
  rec->screenH = pfxScreenH();
  kyDrawPush(uint32_t(m->settings.compositeKey), m->settings.compositeHandler, rec);
}

void gmPfxShrinkViewport(GM_PFX_MANAGER* m) {
  // No poll is needed: the shrink pass has no targets that could still be loading.
  if (!m || !m->built[kGmPfxShrink] || !m->requested[kGmPfxShrink] || gmPfxShrinkSwitch) return;
  gmDrawPushCallback(0, pfxShrinkOnCb, nullptr, 10);
  gmDrawPushCallback(0, pfxShrinkOffCb, nullptr, 12);
}
