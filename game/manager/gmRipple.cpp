/*
 * Manages the single water-ripple target: its memory, the wetness counters, and the requests that
 * build and release its render targets and shaders. After gmRippleCreate, the enabled flags choose
 * what gmRippleStart builds; gmRippleFrame then does nothing until the queued tickets are done.
 * From there each frame updates the counters and pushes a draw command that hands the target to
 * the render thread. gmRippleRelease is called repeatedly until it returns 1, and only then is the
 * target inactive and reset.
 */
#include "game/manager/gmRipple.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyShaderRequest.h"
#include "game/manager/gmRippleShader.h"

namespace {

GM_RIPPLE_TARGET* gRipple = nullptr;

int32_t rippleBase(const GM_RIPPLE_TARGET& r) {
  return int32_t(r.bottom) - kGmRippleLevels;
}

// A level clamped to the bottom, lowered to base - 1 when not above base.
int32_t rippleClamp(const GM_RIPPLE_TARGET& r, uint16_t level) {
  const int32_t base = rippleBase(r);
  // The clamp turns kGmRippleNoLevel (0xFFFF) into the bottom, 4224, which means no row is under
  // water.
  const int32_t v = std::min<int32_t>(level, r.bottom);
  return v <= base ? base - 1 : v;
}

void rippleSetRows(GM_RIPPLE_TARGET& r, int32_t first, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t row = first + i;
    // Rows outside the table are skipped, so callers need not clip their ranges.
    if (row >= 0 && row < kGmRippleRows) r.counters[row] = kGmRippleWet;
  }
}

}  // namespace

GM_RIPPLE_TARGET* gmRippleCreate() {
  if (gRipple) return gRipple;
  void* mem = kyHeapAlloc(sizeof(GM_RIPPLE_TARGET), 0);
  if (!mem) return nullptr;
  // Value-initialisation leaves active at 0; gmRippleReset returns early on an active target.
  gRipple = new (mem) GM_RIPPLE_TARGET{};
  gmRippleReset(gRipple);
  return gRipple;
}

GM_RIPPLE_TARGET* gmRipple() {
  return gRipple;
}

void gmRippleDestroy() {
  if (!gRipple) return;
  gRipple->~GM_RIPPLE_TARGET();
  kyHeapFree(gRipple);
  gRipple = nullptr;
}

void gmRippleReset(GM_RIPPLE_TARGET* r) {
  if (!r || r->active) return;
  std::fill(std::begin(r->built), std::end(r->built), uint8_t{0});
  // The choice of passes is cleared too, so it has to be made again after a reset and before
  // gmRippleStart.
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
  if (zoneKind == 8 && stage < 28) return true;
  return stage == 0 || stage == 1 || stage == 2 || stage == 6;
}

void gmRippleCountersUpdate(GM_RIPPLE_TARGET* r) {
  if (!r) return;
  if (r->resetRequest) {
    std::fill(std::begin(r->counters), std::end(r->counters), uint16_t{0});
  } else {
    const int32_t base = rippleBase(*r);
    // With bottom 4224 and base 128, a mark of 960 and a current level of 1024 set rows 52 to 55
    // as just left by the water and rows 56 to 255 as under it.
    const int32_t cur = rippleClamp(*r, r->current);
    const int32_t mark = rippleClamp(*r, r->markLevel);
    // Rows the water went down past since the mark: just out of the water.
    if (cur - mark >= 16) rippleSetRows(*r, (mark - base) / 16, (cur - mark) / 16);
    // Rows under the water.
    if (cur < int32_t(r->bottom)) rippleSetRows(*r, (cur - base) / 16, (int32_t(r->bottom) - cur) / 16);
  }
  // A row set to 1024 above already drops to 1023 in the same update. Once the water is gone it
  // takes 1023 more unpaused updates to reach 0.
  if (!r->paused)
    for (uint16_t& c : r->counters)
      if (c) --c;
  // The mark moves only after a full row of change, and to a multiple of 16: from 992 it stays put
  // at level 1007 and becomes 1008 at level 1008.
  const int32_t diff = int32_t(r->markLevel) - int32_t(r->current);
  if (diff >= 16 || diff <= -16) r->markLevel = uint16_t(16 * (r->current / 16));
}

int gmRippleColumnMarked(float y) {
  if (!gRipple) return 0;
  const uint16_t level = uint16_t(int32_t(y));
  const uint16_t base = uint16_t(rippleBase(*gRipple));
  // Truncated toward zero: levels up to 15 above the base still give row 0.
  const uint16_t row = uint16_t((int32_t(level) - int32_t(base)) / 16);
  // A negative row wraps to a large unsigned value, so this one test covers both ends: level 100
  // with base 128 gives -1, stored as 65535.
  if (row >= kGmRippleRows) return 0;
  return gRipple->counters[row] != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Passes.

namespace {

void rippleTicket(GM_RIPPLE_TARGET& r, KY_REQUEST_TICKET t) {
  // With all three passes enabled gmRippleStart queues 5 targets and 4 shaders, 9 tickets of the
  // 16 that fit.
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
  // The tickets are kept until every one is done, so a pending request makes each call test the
  // list again from the start.
  for (int32_t i = 0; i < r->ticketCount; ++i)
    if (!kyRenderRequestDone(r->tickets[i])) return 0;
  r->ticketCount = 0;
  return 1;
}

void gmRippleStart() {
  GM_RIPPLE_TARGET* r = gRipple;
  if (!r || r->active) return;
  r->active = 1;
  if (r->enabled[0]) {
    rippleTarget(*r, &r->height, 256, 256);
    rippleTarget(*r, &r->normal, 256, 256);
    rippleShader(*r, kGmRippleShNormal);
    r->built[0] = 1;
  }
  if (r->enabled[1]) {
    rippleTarget(*r, &r->strip, kGmRippleLevels / 2, 1);
    rippleTarget(*r, &r->stripCopy, kGmRippleLevels / 2, 1);
    rippleShader(*r, kGmRippleShColour);
    rippleShader(*r, kGmRippleShDecay);
    rippleShader(*r, kGmRippleShCopy);
    r->built[1] = 1;
  }
  if (r->enabled[2]) {
    rippleTarget(*r, &r->pattern, 256, 256);
    r->built[2] = 1;
  }
}

int gmRippleRelease() {
  GM_RIPPLE_TARGET* r = gRipple;
  if (!r || !r->active) return 1;
  // Builds still under way must finish before their targets and shaders are released.
  if (!gmRipplePoll(r)) return 0;
  KY_RENDER_TARGET* targets[3][2] = {{&r->height, &r->normal}, {&r->strip, &r->stripCopy}, {&r->pattern, nullptr}};
  bool any = false;
  for (int p = 0; p < 3; ++p) {
    if (!r->built[p]) continue;
    for (KY_RENDER_TARGET* t : targets[p])
      if (t) rippleTicket(*r, kyRenderTargetRelease(t));
    // Clearing the mark keeps the next call from releasing the same targets twice; the shader
    // pointers below are cleared for the same reason.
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
  // The releases just queued are still pending, so a later call has to find them done and nothing
  // left to release.
  if (any) return 0;
  // Must come before the reset, which ignores an active target.
  r->active = 0;
  gmRippleReset(r);
  return 1;
}

void gmRippleFrame(uint16_t level, int paused) {
  GM_RIPPLE_TARGET* r = gRipple;
  if (!r || !r->active || !gmRipplePoll(r)) return;
  r->current = level;
  r->paused = paused ? 1 : 0;
  // The render thread has carried the reset out: the request is done.
  if (r->resetRequest && r->resetDone.load()) r->resetRequest = 0;
  if (r->built[1] && r->enabled[1]) gmRippleCountersUpdate(r);
  if (!(r->built[0] && r->enabled[0]) && !(r->built[1] && r->enabled[1])) return;
  auto* d = static_cast<GM_RIPPLE_PASS1*>(kyDrawAlloc(sizeof(GM_RIPPLE_PASS1)));
  // Without room for the draw data only the command is lost; the counters have already advanced
  // for this frame.
  if (!d) return;
  // The level, bottom and flags are copied, so the command keeps this frame's values, while
  // resetDone and stripLevel go as pointers for the render thread to write back.
  new (d) GM_RIPPLE_PASS1{uint8_t(r->built[0] && r->enabled[0]), uint8_t(r->built[1] && r->enabled[1]),
                          r->resetRequest, r->paused, r, &r->resetDone, &r->stripLevel, r->bottom, r->current};
  kyDrawPush(29, 16, d);
}
