/*
 * Turns the input of game pads and the keyboard into per-frame pad records. For each record
 * kyPadUpdate gathers one sample, from the player's pad, the keyboard or both, and derives button
 * edges, stick directions and auto-repeat from it. These steps compare the sample with the held
 * bits and counters kept from the previous call, so the update has to run once per frame. Motor
 * strengths are merely stored by the vibration functions and reach the pad when its state is next
 * read.
 */
#include "framework/kyPad.h"

#include <cstring>

#include "framework/kyInput.h"
#include "framework/kyKeyboard.h"
#include "platform/plInput.h"

KY_PAD kyPads[kKyPadCount];

const uint16_t kyPadButtonTable[16] = {
    0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
    0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000,
};

int32_t gsMainPadIndex = -1;
int32_t gsSubPadIndex = -1;

namespace {

// What the pad or the keyboard gives a record this frame.
struct Sample {
  // The zero defaults matter: a record without input still goes through the whole update, so
  // buttons held before are reported as released.
  uint16_t buttons = 0;
  int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
  uint16_t leftTrigger = 0, rightTrigger = 0;
};

// Reads the player's pad and sends it the record's vibration; the connected
// bit follows the read.
Sample readPad(KY_PAD& pad, int player, int padIndex) {
  Sample s;
  PlPadState state;
  // A failed read returns the zero sample, and no rumble is sent.
  if (!plPadRead(padIndex, &state)) {
    pad.flags &= ~kKyPadConnected;
    return s;
  }
  pad.flags |= kKyPadConnected;
  // Muting skips the input alone; the connected bit and the rumble below are still handled.
  if (!(pad.flags & kKyPadMuted)) {
    s.leftX = state.leftX;
    s.leftY = state.leftY;
    s.rightX = state.rightX;
    s.rightY = state.rightY;
    s.leftTrigger = state.leftTrigger;
    s.rightTrigger = state.rightTrigger;
    // The trigger bits are dropped from the pad's word and derived again from the analog values:
    // 128 leaves a bit clear, 129 sets it.
    s.buttons = state.buttons & ~(kKyPadLeftTrigger | kKyPadRightTrigger);
    if (s.leftTrigger > kKyTriggerThreshold) s.buttons |= kKyPadLeftTrigger;
    if (s.rightTrigger > kKyTriggerThreshold) s.buttons |= kKyPadRightTrigger;
  }
  // When either switch is off, zeros are sent rather than nothing, which stops a motor that is
  // already running.
  const bool vibrate = kyInputVibrateSetting(player) && pad.vibrationOn;
  plPadRumble(padIndex, vibrate ? pad.leftMotor : 0, vibrate ? pad.rightMotor : 0);
  return s;
}

}  // namespace

void kyPadInit(KY_PAD* pads, int count) {
  for (int i = 0; i < count; ++i) {
    KY_PAD& p = pads[i];
    std::memset(&p, 0, sizeof p);
    p.repeatDelay = kKyPadRepeatDelay;
    p.repeatInterval = kKyPadRepeatInterval;
    p.vibrationOn = 1;
    p.buttonTable = kyPadButtonTable;
  }
}

// With 0x0003 held and 0x0006 now, pressed is 0x0004 and released 0x0001. Held is overwritten last
// because both results need its old value.
void kyPadEdges(uint16_t now, uint16_t* held, uint16_t* pressed, uint16_t* released) {
  *pressed = now & ~*held;
  *released = *held & ~now;
  *held = now;
}

uint16_t kyPadStickDirections(int16_t leftX, int16_t leftY, int16_t rightX, int16_t rightY) {
  uint16_t d = 0;
  if (leftY > kKyStickThreshold) d |= kKyDirLeftUp;
  if (leftY < -kKyStickThreshold) d |= kKyDirLeftDown;
  if (leftX < -kKyStickThreshold) d |= kKyDirLeftLeft;
  if (leftX > kKyStickThreshold) d |= kKyDirLeftRight;
  if (rightX > kKyStickThreshold) d |= kKyDirRightRight;
  if (rightX < -kKyStickThreshold) d |= kKyDirRightLeft;
  if (rightY < -kKyStickThreshold) d |= kKyDirRightDown;
  if (rightY > kKyStickThreshold) d |= kKyDirRightUp;
  return d;
}

// With delay 30 and interval 5, a button pressed in frame 0 repeats in frames 0, 30, 35, 40 and so
// on while held. A delay or interval of 0 gives no further repeats until the next press.
uint16_t kyPadRepeat(uint16_t held, uint16_t pressed, int32_t counters[16], int16_t delay, int16_t interval) {
  uint16_t repeat = 0;
  for (int b = 0; b < 16; ++b) {
    const uint16_t bit = static_cast<uint16_t>(1u << b);
    // A counter left over from a released bit does no harm, since the next press reloads it.
    if (!(held & bit)) continue;
    if (pressed & bit) {
      repeat |= bit;
      counters[b] = delay;
    } else if (counters[b] > 0 && --counters[b] == 0) {
      repeat |= bit;
      counters[b] = interval;
    }
  }
  return repeat;
}

void kyPadUpdate(KY_PAD* pads, int count) {
  // While input is disabled every record gets the zero sample, so held buttons and directions are
  // released in the first such frame.
  const bool enabled = kyInputEnabled() != 0;
  for (int r = 0; r < count; ++r) {
    KY_PAD& p = pads[r];
    // Records 0 and 1 belong to players 1 and 2; the others stay idle.
    const int player = r < kKyInputPlayers ? r : -1;
    // For a player, a negative index means that no pad is assigned and the keyboard rows are read
    // instead.
    const int padIndex = player >= 0 ? kyInputPadIndex(player) : -1;
    Sample s;
    if (enabled && player >= 0) {
      if (padIndex >= 0) {
        s = readPad(p, player, padIndex);
        if (kyInputDefaultKeys(player)) {
          // The keyboard is always there: the player can play without a pad.
          // Which of the two he used last picks the prompts menus show.
          const bool attached = (p.flags & kKyPadConnected) != 0;
          const bool padUsed = s.buttons != 0 || s.leftTrigger > kKyTriggerThreshold ||
                               s.rightTrigger > kKyTriggerThreshold ||
                               kyPadStickDirections(s.leftX, s.leftY, s.rightX, s.rightY) != 0;
          const uint16_t keys = kyKeyboardDefaultButtons();
          kyInputNoteDevices(player, attached, padUsed, keys != 0);
          // The keys are merged after padUsed was worked out, so typing does not count as using
          // the pad.
          s.buttons |= keys;
          // This overrides the bit readPad may have cleared, which is why attached was taken
          // beforehand.
          p.flags |= kKyPadConnected;
        }
      } else {
        s.buttons = kyKeyboardButtons(kyInputKeyRows(player));
        p.flags |= kKyPadConnected;
      }
    }
    p.leftX = s.leftX;
    p.leftY = s.leftY;
    p.rightX = s.rightX;
    p.rightY = s.rightY;
    p.leftTrigger = s.leftTrigger;
    p.rightTrigger = s.rightTrigger;
    kyPadEdges(s.buttons, &p.held, &p.pressed, &p.released);
    kyPadEdges(kyPadStickDirections(s.leftX, s.leftY, s.rightX, s.rightY), &p.dirHeld, &p.dirPressed,
               &p.dirReleased);
    // The repeat step needs this frame's held and pressed bits, so it must follow the edge step.
    p.repeat = kyPadRepeat(p.held, p.pressed, p.buttonCounters, p.repeatDelay, p.repeatInterval);
    p.dirRepeat = kyPadRepeat(p.dirHeld, p.dirPressed, p.dirCounters, p.repeatDelay, p.repeatInterval);
  }
}

void kyPadVibration(int record, uint16_t left, uint16_t right) {
  for (int r = 0; r < kKyPadCount; ++r) {
    if (record != -1 && record != r) continue;
    if (!kyPads[r].vibrationOn) continue;
    kyPads[r].leftMotor = left;
    kyPads[r].rightMotor = right;
  }
}

void kyPadEnableVibration(int record, int on) {
  for (int r = 0; r < kKyPadCount; ++r) {
    if (record != -1 && record != r) continue;
    if (!on) {
      // Clearing the stored strengths means that switching vibration on again starts from rest,
      // not with the old values.
      kyPads[r].leftMotor = 0;
      kyPads[r].rightMotor = 0;
    }
    kyPads[r].vibrationOn = on;
  }
}
