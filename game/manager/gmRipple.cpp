#include "game/manager/gmRipple.h"

#include <algorithm>
#include <new>

#include "framework/kyMalloc.h"

namespace {

GM_RIPPLE_TARGET* gRipple = nullptr;

int32_t rippleBase(const GM_RIPPLE_TARGET& r) {
  return int32_t(r.bottom) - kGmRippleLevels;
}

// A level clamped to the bottom, lowered to base - 1 when not above base.
int32_t rippleClamp(const GM_RIPPLE_TARGET& r, uint16_t level) {
  const int32_t base = rippleBase(r);
  const int32_t v = std::min<int32_t>(level, r.bottom);
  return v <= base ? base - 1 : v;
}

void rippleSetRows(GM_RIPPLE_TARGET& r, int32_t first, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t row = first + i;
    if (row >= 0 && row < kGmRippleRows) r.counters[row] = kGmRippleWet;
  }
}

}  // namespace

GM_RIPPLE_TARGET* gmRippleCreate() {
  if (gRipple) return gRipple;
  void* mem = kyHeapAlloc(sizeof(GM_RIPPLE_TARGET), 0);
  if (!mem) return nullptr;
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
    const int32_t cur = rippleClamp(*r, r->current);
    const int32_t mark = rippleClamp(*r, r->markLevel);
    // Rows the water went down past since the mark: just out of the water.
    if (cur - mark >= 16) rippleSetRows(*r, (mark - base) / 16, (cur - mark) / 16);
    // Rows under the water.
    if (cur < int32_t(r->bottom)) rippleSetRows(*r, (cur - base) / 16, (int32_t(r->bottom) - cur) / 16);
  }
  if (!r->paused)
    for (uint16_t& c : r->counters)
      if (c) --c;
  const int32_t diff = int32_t(r->markLevel) - int32_t(r->current);
  if (diff >= 16 || diff <= -16) r->markLevel = uint16_t(16 * (r->current / 16));
}

int gmRippleColumnMarked(float y) {
  if (!gRipple) return 0;
  const uint16_t level = uint16_t(int32_t(y));
  const uint16_t base = uint16_t(rippleBase(*gRipple));
  // Truncated toward zero: levels up to 15 above the base still give row 0.
  const uint16_t row = uint16_t((int32_t(level) - int32_t(base)) / 16);
  if (row >= kGmRippleRows) return 0;
  return gRipple->counters[row] != 0 ? 1 : 0;
}
