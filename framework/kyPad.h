// The four pad records that game code reads directly, refreshed once per
// frame by kyInputUpdate (framework/kyInput.h). Records 0 and 1 belong to
// players 1 and 2 and are fed by a game pad or by the keyboard, as
// Keyboard.cfg assigns them; records 2 and 3 stay idle. The window procedure
// writes the mouse fields of record 0.
//
// Everything here runs on the game thread.
#pragma once
#include <cstdint>

constexpr int kKyPadCount = 4;

// Button bits (held, pressed, released and repeat use the same bits): the
// pad's button word with the two triggers added.
enum : uint16_t {
  kKyPadUp = 0x0001,
  kKyPadDown = 0x0002,
  kKyPadLeft = 0x0004,
  kKyPadRight = 0x0008,
  kKyPadStart = 0x0010,
  kKyPadBack = 0x0020,
  kKyPadLeftStick = 0x0040,   // left stick pressed
  kKyPadRightStick = 0x0080,  // right stick pressed
  kKyPadLeftShoulder = 0x0100,
  kKyPadRightShoulder = 0x0200,
  kKyPadLeftTrigger = 0x0400,   // left trigger above 128
  kKyPadRightTrigger = 0x0800,  // right trigger above 128
  kKyPadA = 0x1000,
  kKyPadB = 0x2000,
  kKyPadX = 0x4000,
  kKyPadY = 0x8000,
};

// Direction bits: the sticks past the threshold (a value of exactly
// +-0x4000 sets nothing). Stick Y grows upward.
enum : uint16_t {
  kKyDirLeftUp = 0x0001,
  kKyDirLeftDown = 0x0002,
  kKyDirLeftLeft = 0x0004,
  kKyDirLeftRight = 0x0008,
  kKyDirRightDown = 0x1000,
  kKyDirRightRight = 0x2000,
  kKyDirRightLeft = 0x4000,
  kKyDirRightUp = 0x8000,
};
constexpr int32_t kKyStickThreshold = 0x4000;
constexpr uint16_t kKyTriggerThreshold = 128;

// Flag bits.
enum : uint32_t {
  kKyPadConnected = 0x1,
  kKyPadMuted = 0x2,  // set by the game: buttons, sticks and triggers read as 0
};

constexpr int16_t kKyPadRepeatDelay = 30;    // frames from the press to the first repeat
constexpr int16_t kKyPadRepeatInterval = 5;  // frames between later repeats

struct KY_PAD {
  uint32_t flags;
  uint16_t mouseButtons;  // record 0: bits from buttonTable (kKyMouseLeft, kKyMouseRight)
  uint16_t spare;
  const uint16_t* buttonTable;  // kyPadButtonTable
  uint16_t held;      // buttons down now
  uint16_t pressed;   // down now and not in the previous frame
  uint16_t released;  // down in the previous frame and not now
  uint16_t repeat;    // auto-repeat buttons of this frame
  int16_t repeatDelay;
  int16_t repeatInterval;
  int32_t buttonCounters[16];  // repeat counters, one per button bit
  int16_t leftX, leftY, rightX, rightY;
  uint16_t leftTrigger, rightTrigger;  // 0 to 255
  uint16_t dirHeld, dirPressed, dirReleased, dirRepeat;
  int32_t dirCounters[16];
  // Kept at 0 here; stage code uses them.
  uint16_t extra16[3];
  int32_t extra32[3];
  int16_t mouseX, mouseY;  // record 0: the mouse in the virtual 1280 x 720 frame
  int16_t mouseInside;     // record 0: 1 while the mouse is in the visible rectangle
  int32_t vibrationOn;
  uint16_t leftMotor, rightMotor;  // sent to the pad every frame
};

extern KY_PAD kyPads[kKyPadCount];

// The fixed table of button bits each record points at; the window takes the
// mouse buttons' bits from its first two entries.
extern const uint16_t kyPadButtonTable[16];
constexpr int kKyMouseLeft = 0;  // index into kyPadButtonTable
constexpr int kKyMouseRight = 1;

// Record (0 to 3) that steers the main and the sub player; -1: none.
extern int32_t gsMainPadIndex;
extern int32_t gsSubPadIndex;

// Clears each record; repeat delay 30, interval 5, vibration on, the table.
void kyPadInit(KY_PAD* pads, int count);
// One frame of the pad step on each record (the pad or keyboard of its
// player, edges, directions, repeats).
void kyPadUpdate(KY_PAD* pads, int count);
// Sets the motors of record (0 to 3) or of all four (-1); records whose
// vibration is off keep theirs.
void kyPadVibration(int record, uint16_t left, uint16_t right);
// Vibration of record (0 to 3) or of all four (-1) on or off; off first
// stops the motors.
void kyPadEnableVibration(int record, int on);

// The steps the pad records and the online play-input records share.
// Edges: pressed = now & ~held, released = held & ~now, then held = now.
void kyPadEdges(uint16_t now, uint16_t* held, uint16_t* pressed, uint16_t* released);
// The direction bits of four stick values.
uint16_t kyPadStickDirections(int16_t leftX, int16_t leftY, int16_t rightX, int16_t rightY);
// The repeat set of one frame for 16 bits: a bit pressed this frame repeats
// and its counter becomes delay; a bit held longer counts down and repeats
// when its counter reaches 0, which restarts it at interval. Counters of
// bits that are not held stay as they are.
uint16_t kyPadRepeat(uint16_t held, uint16_t pressed, int32_t counters[16], int16_t delay, int16_t interval);
