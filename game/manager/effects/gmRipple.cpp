/*
 * Keeps the single water ripple target of a stage: its render targets and shaders, a wetness
 * counter for each 16-level row, and the draw commands that feed the render thread. A task reads
 * the water level every frame and passes it to gmRippleFrame, which updates the counters and
 * pushes the passes once all pending requests are done. Other code asks gmRippleColumnMarked
 * whether a row is still wet and takes matrices and textures from gmRippleDrawData. The order is
 * create, start, frames, then gmRippleRelease repeated until it returns 1, and destroy last. A
 * strip reset is a handshake: resetRequest stays up until the render thread sets resetDone.
 */
#include "game/manager/effects/gmRipple.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <new>

#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyShaderRequest.h"
#include "game/manager/effects/gmHeapObject.h"
#include "game/manager/effects/gmRippleShader.h"
#include "game/manager/effects/gmRippleView.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"
#include "game/objects/gmStageHooks.h"
#include "graphics/qxMath.h"

// Light direction, which need not have unit length. This default gives zero angles in
// gmRippleLightMatrix; gmRippleTaskCreate replaces it for stages below 28.
float gmRippleDirection[3] = {0.0f, 0.0f, -1.0f};

namespace {

GM_RIPPLE_TARGET* gRipple = nullptr;
GS_TASK_HEAD* gRippleTask = nullptr;
// Whether the stage before enabled ripples (a newly enabled stage resets
// the strip and the counters).
bool gRipplePrevEnabled = false;

int rippleViewColumnMarked(int32_t y) {
  return gmRippleColumnMarked(float(y));
}

// What the block map's water pieces reach the target through.
const GM_RIPPLE_VIEW kRippleTargetView = {rippleViewColumnMarked, gmRippleDrawData};

// The ripple camera: orthographic -32..32, depth 1 to 1000; the view moved
// back 500 and turned a quarter turn (less one unit) about x to look down.
void rippleCamera(GM_RIPPLE_TARGET& r) {
  qxMatrixOrtho(&r.rippleProjection, -32.0f, 32.0f, -32.0f, 32.0f, 1.0f, 1000.0f);
  qxMatrixTranslation(&r.rippleView, 0.0f, 0.0f, -500.0f);
  qxMatrixRotateX(&r.rippleView, &r.rippleView, 0x3FFF);
}

// The level at which row 0 starts. Levels grow downward, so row i covers base + 16 i up to base +
// 16 i + 15.
int32_t rippleBase(const GM_RIPPLE_TARGET& r) {
  return int32_t(r.bottom) - kGmRippleLevels;
}

// A level clamped to the bottom, lowered to base - 1 when not above base.
int32_t rippleClamp(const GM_RIPPLE_TARGET& r, uint16_t level) {
  // The result lies between base - 1 and the bottom. Base - 1 still gives row 0, because -1 / 16
  // truncates to 0.
  const int32_t base = rippleBase(r);
  const int32_t v = std::min<int32_t>(level, r.bottom);
  return v <= base ? base - 1 : v;
}

// Rows outside the table are skipped, so callers may pass a range that overruns it. The counter is
// set, not added to, so marking a row again just restarts its count.
void rippleSetRows(GM_RIPPLE_TARGET& r, int32_t first, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t row = first + i;
    if (row >= 0 && row < kGmRippleRows) r.counters[row] = kGmRippleWet;
  }
}

}  // namespace

GM_RIPPLE_TARGET* gmRippleCreate() {
  if (gRipple) return gRipple;
  if (!gmHeapObjectMake(gRipple)) return nullptr;
  gmRippleReset(gRipple);
  rippleCamera(*gRipple);
  gmRippleLightMatrix(&gRipple->lightMatrix, gmRippleDirection);
  // A view that is already installed is left alone; gmRippleDestroy likewise removes only this
  // one.
  if (!gmRippleView) gmRippleView = &kRippleTargetView;
  return gRipple;
}

GM_RIPPLE_TARGET* gmRipple() {
  return gRipple;
}

// The task goes first, since gmRippleTaskEnd still writes to the object. Render targets and
// shaders are not released here; gmRippleRelease has to finish before this.
void gmRippleDestroy() {
  gmRippleTaskEnd();
  if (gmRippleView == &kRippleTargetView) gmRippleView = nullptr;
  gmHeapObjectDelete(gRipple);
}

void gmRippleReset(GM_RIPPLE_TARGET* r) {
  // Refused while active: clearing the built flags of live targets would keep gmRippleRelease from
  // releasing them.
  if (!r || r->active) return;
  std::fill(std::begin(r->built), std::end(r->built), uint8_t{0});
  std::fill(std::begin(r->enabled), std::end(r->enabled), uint8_t{0});
  r->resetRequest = 0;
  r->resetDone.store(0);
  r->bottom = kGmRippleBottom;
  r->current = kGmRippleNoLevel;
  r->stripLevel.store(kGmRippleNoLevel);
  r->markLevel = kGmRippleNoLevel;
  std::fill(std::begin(r->counters), std::end(r->counters), uint16_t{0});
  r->paused = 0;
}

bool gmRippleStageHasWater(int32_t stage, int32_t zoneKind) {
  // Zone kind 8 counts only below stage 28; the stages listed next have water whatever their zone
  // kind.
  if (zoneKind == 8 && stage < 28) return true;
  return stage == 0 || stage == 1 || stage == 2 || stage == 6;
}

void gmRippleCountersUpdate(GM_RIPPLE_TARGET* r) {
  if (!r) return;
  // While a reset is pending the counters are held at zero and no row is marked.
  if (r->resetRequest) {
    std::fill(std::begin(r->counters), std::end(r->counters), uint16_t{0});
  } else {
    // For example, with the mark at base + 8 and the water now at base + 40, the first range is
    // rows 0 and 1 (32 / 16 = 2 rows from row 0), and the rows under water start at row 2 (40 /
    // 16).
    const int32_t base = rippleBase(*r);
    const int32_t cur = rippleClamp(*r, r->current);
    const int32_t mark = rippleClamp(*r, r->markLevel);
    // Rows the water went down past since the mark: just out of the water.
    if (cur - mark >= 16) rippleSetRows(*r, (mark - base) / 16, (cur - mark) / 16);
    // Rows under the water.
    if (cur < int32_t(r->bottom)) rippleSetRows(*r, (cur - base) / 16, (int32_t(r->bottom) - cur) / 16);
  }
  // Runs after the marking, so a row under water reads kGmRippleWet - 1 after an unpaused update,
  // and one that has left the water counts down to 0 from there. A pause stops the countdown but
  // not the marking.
  if (!r->paused)
    for (uint16_t& c : r->counters)
      if (c) --c;
  // The mark follows only after a move of 16 levels or more, so slow movement adds up to a whole
  // row instead of being lost. It then snaps to a multiple of 16: mark 980 and current 1000 differ
  // by -20, so the mark becomes 16 * 62 = 992.
  const int32_t diff = int32_t(r->markLevel) - int32_t(r->current);
  if (diff >= 16 || diff <= -16) r->markLevel = uint16_t(16 * (r->current / 16));
}

int gmRippleColumnMarked(float y) {
  if (!gRipple) return 0;
  const uint16_t level = uint16_t(int32_t(y));
  const uint16_t base = uint16_t(rippleBase(*gRipple));
  // Truncated toward zero: levels up to 15 above the base still give row 0.
  const uint16_t row = uint16_t((int32_t(level) - int32_t(base)) / 16);
  // Levels further above the base wrap to a large unsigned row and end here too: 20 above gives
  // -20 / 16 = -1, stored as 0xFFFF.
  if (row >= kGmRippleRows) return 0;
  return gRipple->counters[row] != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Passes.

namespace {

void rippleTicket(GM_RIPPLE_TARGET& r, KY_REQUEST_TICKET t) {
  if (r.ticketCount < int32_t(std::size(r.tickets))) r.tickets[r.ticketCount++] = t;
}

void rippleTarget(GM_RIPPLE_TARGET& r, KY_RENDER_TARGET* t, int32_t w, int32_t h) {
  const PlFormat formats[1] = {PL_FMT_A8R8G8B8};
  rippleTicket(r, kyRenderTargetCreate(t, w, h, 1, formats, kKyNoDepth, 1));
}

void rippleShader(GM_RIPPLE_TARGET& r, int which) {
  const GM_PFX_SHADER_CODE c = gmRippleShaderCode(which);
  rippleTicket(r, kyShaderRequest9(c.vertexCode, c.vertexSize, c.pixelCode, c.pixelSize, &r.vs[which],
                                   &r.ps[which], nullptr, nullptr));
}

}  // namespace

int gmRipplePoll(GM_RIPPLE_TARGET* r) {
  if (!r) return 1;
  for (int32_t i = 0; i < r->ticketCount; ++i)
    if (!kyRenderRequestDone(r->tickets[i])) return 0;
  // Emptied only when every request has finished; a 0 leaves the list whole for the next call.
  r->ticketCount = 0;
  return 1;
}

GM_RIPPLE_SETTINGS gmRippleStageSettings() {
  // Key i and handler i belong together: 0 and 1 for the first two passes, 2 and 3 both for the
  // pattern pass.
  return GM_RIPPLE_SETTINGS{{27, 29, 31, 33}, {15, 16, 18, 19}};
}

void gmRippleStart(const GM_RIPPLE_SETTINGS& settings) {
  GM_RIPPLE_TARGET* r = gRipple;
  if (!r || r->active) return;
  r->active = 1;
  r->settings = settings;
  rippleTarget(*r, &r->height, 256, 256);
  rippleTarget(*r, &r->normal, 256, 256);
  rippleShader(*r, kGmRippleShNormal);
  // Set as soon as the requests are queued, not when they finish; gmRippleFrame polls the tickets
  // before it relies on these flags.
  r->built[0] = 1;
  rippleTarget(*r, &r->strip, kGmRippleLevels / 2, 1);
  rippleTarget(*r, &r->stripCopy, kGmRippleLevels / 2, 1);
  rippleShader(*r, kGmRippleShColour);
  rippleShader(*r, kGmRippleShDecay);
  rippleShader(*r, kGmRippleShCopy);
  r->built[1] = 1;
  rippleTarget(*r, &r->pattern, 256, 256);
  r->built[2] = 1;
}

// Call this repeatedly until it returns 1. The first call past the poll queues the releases and
// returns 0; a later one, once those tickets are done, finds nothing left to release and resets
// the object.
int gmRippleRelease() {
  GM_RIPPLE_TARGET* r = gRipple;
  if (!r || !r->active) return 1;
  if (!gmRipplePoll(r)) return 0;
  KY_RENDER_TARGET* targets[3][2] = {{&r->height, &r->normal}, {&r->strip, &r->stripCopy}, {&r->pattern, nullptr}};
  bool any = false;
  for (int p = 0; p < 3; ++p) {
    if (!r->built[p]) continue;
    for (KY_RENDER_TARGET* t : targets[p])
      if (t) rippleTicket(*r, kyRenderTargetRelease(t));
    // Cleared at once so that the next call does not release the same targets twice.
    r->built[p] = 0;
    any = true;
  }
  for (int i = 0; i < kGmRippleShaderCount; ++i) {
    if (!r->vs[i] && !r->ps[i]) continue;
    rippleTicket(*r, kyShaderRequest10(r->vs[i], r->ps[i]));
    r->vs[i] = nullptr;
    r->ps[i] = nullptr;
    any = true;
  }
  if (any) return 0;
  // Has to come before the reset, which does nothing on an active object.
  r->active = 0;
  gmRippleReset(r);
  return 1;
}

void gmRippleLightMatrix(KY_MATRIX* out, const float direction[3]) {
  QX_VECTOR d{direction[0], direction[1], direction[2]};
  qxVecNormalize(&d, &d);
  // Angles are turned into 65536ths of a full turn. Direction (1, 0, 0) has elevation 0 and
  // azimuth pi / 2, which is about 16384, a quarter turn.
  const float elevation = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
  const float azimuth = std::atan2(d.x, -d.z);
  constexpr float kToAngle = 65536.0f / 6.2831853f;
  const QX_ANGLE e = qxTruncInt(elevation * kToAngle), a = qxTruncInt(azimuth * kToAngle);
  // Turned about y by the azimuth, then about x by minus the elevation, the
  // direction becomes the view axis -z (in this library's sense of the y
  // rotation; "minus the azimuth" in a left-handed one).
  QX_MATRIX rotation, projection;
  qxMatrixRotationX(&rotation, -e);
  qxMatrixRotateY(&rotation, &rotation, a);
  // The third and fourth bounds are swapped compared with rippleCamera, which flips the picture
  // vertically.
  qxMatrixOrtho(&projection, -160.0f, 160.0f, 160.0f, -160.0f, 1.0f, 1000.0f);
  qxMatrixMultiply(out, &projection, &rotation);
}

void gmRippleFrame(uint16_t level, int paused) {
  GM_RIPPLE_TARGET* r = gRipple;
  // Nothing is updated or drawn until every queued creation has finished.
  if (!r || !r->active || !gmRipplePoll(r)) return;
  r->current = level;
  r->paused = paused ? 1 : 0;
  // The render thread has carried the reset out: the request is done.
  if (r->resetRequest && r->resetDone.load()) r->resetRequest = 0;
  const bool run0 = r->built[0] && r->enabled[0], run1 = r->built[1] && r->enabled[1];
  const bool run2 = r->built[2] && r->enabled[2];
  if (run1) gmRippleCountersUpdate(r);
  const GM_RIPPLE_SETTINGS& s = r->settings;
  // Both commands are pushed when either pass is on; the flags inside tell the handlers which part
  // to run.
  if (run0 || run1) {
    if (auto* d0 = static_cast<GM_RIPPLE_PASS0*>(kyDrawAlloc(sizeof(GM_RIPPLE_PASS0)))) {
      *d0 = GM_RIPPLE_PASS0{uint8_t(run0), &r->height, {}, {}};
      if (const GM_CAMERA* c = gmCameraGet(0)) {
        d0->projection = c->projection;
        d0->view = c->view;
      } else {
        qxMatrixIdentity(&d0->projection);
        qxMatrixIdentity(&d0->view);
      }
      kyDrawPush(uint32_t(s.key[0]), s.handler[0], d0);
    }
    if (auto* d1 = static_cast<GM_RIPPLE_PASS1*>(kyDrawAlloc(sizeof(GM_RIPPLE_PASS1)))) {
      // The render thread gets the addresses of resetDone and stripLevel, so it can report back
      // through them.
      new (d1) GM_RIPPLE_PASS1{uint8_t(run0), uint8_t(run1), r->resetRequest, r->paused, r,
                               &r->resetDone, &r->stripLevel, r->bottom, r->current};
      kyDrawPush(uint32_t(s.key[1]), s.handler[1], d1);
    }
  }
  if (!run2) return;
  if (auto* d2 = static_cast<GM_RIPPLE_PASS2*>(kyDrawAlloc(sizeof(GM_RIPPLE_PASS2)))) {
    *d2 = GM_RIPPLE_PASS2{r->rippleProjection, r->rippleView, &r->pattern};
    kyDrawPush(uint32_t(s.key[2]), s.handler[2], d2);
    // The two pattern commands share one data block, so neither handler may change it for the
    // other.
    kyDrawPush(uint32_t(s.key[3]), s.handler[3], d2);
  }
  // Brings a changed gmRippleDirection into what gmRippleDrawData hands out; while the pattern
  // pass is off the old matrix stays.
  gmRippleLightMatrix(&r->lightMatrix, gmRippleDirection);
}

GM_RIPPLE_DRAW_DATA* gmRippleDrawData() {
  GM_RIPPLE_TARGET* r = gRipple;
  // Callers must expect null, both without a ripple object and when the draw allocation fails.
  if (!r) return nullptr;
  auto* d = static_cast<GM_RIPPLE_DRAW_DATA*>(kyDrawAlloc(sizeof(GM_RIPPLE_DRAW_DATA)));
  if (!d) return nullptr;
  *d = GM_RIPPLE_DRAW_DATA{r->lightMatrix, &r->strip, &r->pattern, kGmRippleLevels, r->bottom};
  return d;
}

// ---------------------------------------------------------------------------
// The stage's task.

namespace {

void rippleTaskMain(GS_TASK_HEAD*) {
  const int32_t level = gmStageWaterLevel;
  // Levels that do not fit 16 bits, such as -1, become kGmRippleNoLevel instead of wrapping to a
  // real level.
  const uint16_t current = level < 0 || level > 0xFFFF ? kGmRippleNoLevel : uint16_t(level);
  gmRippleFrame(current, (gmObjSys.sysFlags & kGmSysPaused) ? 1 : 0);
}

void rippleTaskDestroy(GS_TASK_HEAD*) {
  gRippleTask = nullptr;
}

}  // namespace

void gmRippleTaskCreate() {
  if (gRippleTask) return;
  // Group 5 (mask 0x20), pause level 0, priority 0x3600.
  gRippleTask = gsTaskCreate("GM_WATERRIPPLE_UPDATE", 5, rippleTaskMain, rippleTaskDestroy, 0, 0, 0x3600, 0);
  const bool water = gmRippleStageHasWater(gmStageNo, gmStageZone(gmStageNo));
  if (GM_RIPPLE_TARGET* r = gRipple) {
    std::fill(std::begin(r->enabled), std::end(r->enabled), uint8_t(water ? 1 : 0));
    // Only a change from a stage without water to one with it asks for a reset; between two water
    // stages in a row the strip and counters carry over.
    if (water && !gRipplePrevEnabled) r->resetRequest = 1;
  }
  gRipplePrevEnabled = water;
  if (gmStageNo < 28) {
    uint32_t v[3];
    gmEnvGetRipple(v);
    // The environment record hands the direction over as raw 32-bit patterns, so the bits are
    // reinterpreted, not converted from integers.
    for (int i = 0; i < 3; ++i) gmRippleDirection[i] = std::bit_cast<float>(v[i]);
  }
}

void gmRippleTaskEnd() {
  if (!gRippleTask) return;
  if (GM_RIPPLE_TARGET* r = gRipple) {
    // With the passes disabled gmRippleFrame pushes nothing more, though targets and shaders stay
    // until gmRippleRelease. The task pointer is cleared by rippleTaskDestroy.
    std::fill(std::begin(r->enabled), std::end(r->enabled), uint8_t{0});
    r->resetRequest = 0;
  }
  kyTaskEnd(gRippleTask->task);
}
