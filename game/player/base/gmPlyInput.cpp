/*
 * Turns raw pad data into the button edges, repeats and stick values that the player's moves read.
 * gmPlyReadInput runs the hook first, then either blanks the buttons under a lock or remaps them
 * and compares them with the last frame's held bits, and finally lets demo play override the
 * result. The query functions work on those stored results, so they belong after it in a frame. A
 * second read in the same frame would lose the press and release edges and hurry the repeats.
 */
#include "game/player/base/gmPlyInput.h"

#include <cmath>

#include "framework/kyPad.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "shell/gsPlayInput.h"
#include "shell/gsSysSettings.h"

uint32_t gmPlyDemoInput = 0;

namespace {

// Source bits in the order of the remap slots and repeat counters.
constexpr uint16_t kPlyInputBits[kGmPlyInputSlots] = {0x1, 0x2, 0x4, 0x8, 0x1000, 0x2000, 0x4000, 0x8000, 0x800};
// The counter drops before it is tested, so a button repeats on its 30th held frame, then on the
// 35th, the 40th and so on.
constexpr int32_t kPlyRepeatFirst = 30;
constexpr int32_t kPlyRepeatNext = 5;

// Scales a trigger reading to the stick's range: 255 gives 32767.
int32_t plyTriggerStep(int16_t v) {
  return static_cast<int32_t>(std::floor(static_cast<float>(v) / 0.007782f));
}

}  // namespace

int32_t gmPlyInputSource(const GM_PLY_WORK* p) {
  // For whole numbers 3 - gsMainPadIndex never equals gsMainPadIndex, so online the default hook
  // gives such a player record 1.
  return p->padIndex < 4 ? p->padIndex : 3 - gsMainPadIndex;
}

void gmPlyDefaultInputHook(GM_PLY_RAW_INPUT* raw, GM_PLY_WORK*, int32_t s) {
  *raw = GM_PLY_RAW_INPUT{};
  if (gmGameFlags & kGmGfOnline) {
    const GS_PLAY_INPUT& in = gsPlayInput[s == gsMainPadIndex ? 0 : 1];
    raw->buttons = in.held;
    raw->dirBits = in.dirHeld;
    raw->stickX = in.leftX;
    raw->stickY = in.leftY;
    return;
  }
  if (s < 0 || s >= kKyPadCount) return;
  const KY_PAD& pad = kyPads[s];
  raw->buttons = pad.held;
  raw->dirBits = pad.dirHeld;
  raw->stickX = pad.leftX;
  raw->stickY = pad.leftY;
  raw->triggerL = static_cast<int16_t>(pad.leftTrigger);
  raw->triggerR = static_cast<int16_t>(pad.rightTrigger);
  for (int i = 0; i < 3; ++i) {
    raw->extra32[i] = pad.extra32[i];
    raw->extra16[i] = static_cast<int16_t>(pad.extra16[i]);
  }
}

uint16_t gmPlyRemapButtons(const GM_PLY_WORK* p, uint16_t bits) {
  // The mask passes 0x8000 and 0x7f0 through unchanged. Directions, 0x800 and 0x1000 to 0x4000
  // survive only through their remap slots, so swapped buttons do not leave their old bits behind.
  uint16_t r = bits & 0x87f0;
  for (int i = 0; i < kGmPlyInputSlots; ++i)
    if (bits & kPlyInputBits[i]) r |= p->remap[i];
  return r;
}

void gmPlyInitButtonRemap(GM_PLY_WORK* p) {
  for (int i = 0; i < kGmPlyInputSlots; ++i) {
    p->remap[i] = kPlyInputBits[i];
    p->repeatCounter[i] = kPlyRepeatFirst;
  }
}

void gmPlyReadInput(GM_PLY_WORK* p) {
  if (p->inputHook) p->inputHook(&p->raw, p, gmPlyInputSource(p));
  // The frame on which the timer runs out is still blanked. Held is cleared as well, so a button
  // kept down through the lock counts as newly pressed afterwards.
  if (p->inputLockTimer != 0.0f || (p->status & kGmPlyStInputLocked)) {
    p->inputLockTimer -= gmObjSys.timeStep;
    if (p->inputLockTimer < 0.0f) p->inputLockTimer = 0.0f;
    p->held = p->pressed = p->repeated = p->released = 0;
    return;
  }
  if (!(p->mode & kGmPlyMdInputFrozen)) {
    const GM_PLY_RAW_INPUT& raw = p->raw;
    p->prevTriggerBalance = p->triggerBalance;
    p->triggerBalance =
        (raw.triggerL > 7 || raw.triggerR > 7) ? plyTriggerStep(raw.triggerR) - plyTriggerStep(raw.triggerL) : 0;
    const uint16_t dir = (raw.dirBits & 0xf) ? (raw.dirBits & 0xf) : (raw.buttons & 0xf);
    const uint16_t b = gmPlyRemapButtons(p, static_cast<uint16_t>((raw.buttons & 0xf800) | dir));
    // Must run before held is overwritten: held 0x4 followed by 0xc gives pressed 0x8 and released
    // 0.
    p->pressed = (p->held ^ b) & b;
    p->released = (p->held ^ b) & ~b;
    p->held = b;
    p->repeated = 0;
    for (int i = 0; i < kGmPlyInputSlots; ++i) {
      if (!(b & kPlyInputBits[i])) {
        p->repeatCounter[i] = kPlyRepeatFirst;
      } else if (--p->repeatCounter[i] <= 0) {
        p->repeated |= kPlyInputBits[i];
        p->repeatCounter[i] = kPlyRepeatNext;
      }
    }
    if (raw.stickX > 0x2000 || raw.stickX < -0x2000) p->stickStrength = raw.stickX;
    else if (b & 8) p->stickStrength = 0x7fff;
    else if (b & 4) p->stickStrength = -0x7fff;
    else p->stickStrength = 0;
  }
  if (gmPlayMode == 2) {
    if (!(gmPlyDemoInput & 0x2)) {
      // Keeps only the two bits gmPlyConfirmPressed can test. The demo's left or right goes into
      // held alone, so it makes no press edge.
      p->held &= 0x3000;
      p->pressed &= 0x3000;
      p->released &= 0x3000;
    } else {
      p->held = p->pressed = p->released = 0;
    }
    p->triggerBalance = p->stickStrength = 0;
    if (gmPlyDemoInput & 0x4) {
      p->held |= 4;
      p->triggerBalance = p->stickStrength = -0x7fff;
    } else if (gmPlyDemoInput & 0x10) {
      p->held |= 8;
      p->triggerBalance = p->stickStrength = 0x7fff;
    }
  }
}

int gmPlyInputLeft(const GM_PLY_WORK* p) {
  return (p->held & 4) || ((p->status & kGmPlyStCart) && p->triggerBalance < 0) ? 1 : 0;
}

int gmPlyInputRight(const GM_PLY_WORK* p) {
  return (p->held & 8) || ((p->status & kGmPlyStCart) && p->triggerBalance > 0) ? 1 : 0;
}

int32_t gmPlyStickStrength(const GM_PLY_WORK* p) {
  const int32_t a = p->stickStrength;
  const int32_t mag = a < 0 ? -a : a;
  // Deflection up to 0x4000 is a dead zone and the rest is stretched over the full range: 0x6000
  // gives 0x4000, 0x7fff gives 0x7ffe.
  if (mag <= 0x4000 || !(gmPlyInputLeft(p) || gmPlyInputRight(p))) return 0;
  const int32_t s = (mag - 0x4000) * 2;
  return a < 0 ? -s : s;
}

int gmPlyConfirmPressed(const GM_PLY_WORK* p) {
  uint16_t bit;
  if ((gmGameFlags & kGmGfOnline) && p->padIndex == 255) bit = (gmGameFlags & kGmGfPeerExtra) ? 0x2000 : 0x1000;
  else bit = gsButtonLayout ? 0x1000 : 0x2000;
  return (p->pressed & bit) ? 1 : 0;
}
