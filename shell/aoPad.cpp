/*
 * Reads the framework's pad records for two players and for searches over all pads. A player query
 * hands its index and a small reader to query, which answers 0 when the index names no record. The
 * find functions ignore the player indexes and scan the records directly. Nothing is stored here.
 */
#include "shell/aoPad.h"

#include "framework/kyPad.h"

namespace {

// The range check lets an index of -1 through without touching the array.
const KY_PAD* padOf(int32_t index) { return index >= 0 && index < kKyPadCount ? &kyPads[index] : nullptr; }

template <class Read>
uint32_t query(int32_t index, Read read) {
  const KY_PAD* p = padOf(index);
  return p ? read(*p) : 0u;
}

// Shared by the player queries and aoPadFindPressedAny, so both see the same bits.
uint32_t pressedAny(const KY_PAD& p) { return uint32_t(p.pressed) | p.dirPressed; }
uint32_t repeatAny(const KY_PAD& p) { return uint32_t(p.repeat) | p.dirRepeat; }
uint32_t connected(const KY_PAD& p) { return p.flags & kKyPadConnected; }

template <class Read>
int32_t findFirst(Read read) {
  // The lowest index wins: if pads 1 and 3 both match, the result is 1.
  for (int32_t i = 0; i < kKyPadCount; ++i)
    if (read(kyPads[i])) return i;
  return -1;
}

}  // namespace

uint32_t aoPadMainPressed() { return query(gsMainPadIndex, [](const KY_PAD& p) { return uint32_t(p.pressed); }); }
uint32_t aoPadSubPressed() { return query(gsSubPadIndex, [](const KY_PAD& p) { return uint32_t(p.pressed); }); }
uint32_t aoPadMainHeld() {
  return query(gsMainPadIndex, [](const KY_PAD& p) { return uint32_t(p.held) | p.dirHeld; });
}
uint32_t aoPadMainPressedAny() { return query(gsMainPadIndex, pressedAny); }
uint32_t aoPadSubPressedAny() { return query(gsSubPadIndex, pressedAny); }
uint32_t aoPadMainRepeat() { return query(gsMainPadIndex, repeatAny); }
uint32_t aoPadSubRepeat() { return query(gsSubPadIndex, repeatAny); }
uint32_t aoPadMainReleased() {
  return query(gsMainPadIndex, [](const KY_PAD& p) { return uint32_t(p.released) | p.dirReleased; });
}
uint32_t aoPadMainConnected() { return query(gsMainPadIndex, connected); }
uint32_t aoPadSubConnected() { return query(gsSubPadIndex, connected); }

// A mask of 0 matches no pad and gives -1.
int32_t aoPadFindPressed(uint32_t mask) {
  return findFirst([mask](const KY_PAD& p) { return (p.pressed & mask) != 0; });
}
int32_t aoPadFindPressedAny(uint32_t mask) {
  return findFirst([mask](const KY_PAD& p) { return (pressedAny(p) & mask) != 0; });
}
int32_t aoPadFindStartHeld() {
  return findFirst([](const KY_PAD& p) { return (p.held & kKyPadStart) != 0; });
}
