// Keyboard and game pads, read once per frame by the framework's input layer.
//
// Two backends, chosen with the window system's (platform/plWindow.h): SDL2
// while the window system runs on SDL (keyboard state by key, game
// controllers with rumble), headless otherwise. The headless backend has no
// devices at all: tests script the keys that are down and the state of each
// pad, frame by frame, and read back the rumble the game asked for. The
// choice is made at the first call after the window system started or
// stopped.
//
// Keys are named by SDL scancode numbers (USB usage numbers: the position of
// a key, not its label). The configuration's key indices 0 to 112 are turned
// into scancodes by plKeyIndexScancode.
//
// Everything here runs on the thread that runs the window system (the game
// thread).
#pragma once
#include <cstdint>

constexpr int kPlPadCount = 4;          // pad slots 0 to 3, in the order pads were plugged in
constexpr int kPlScancodeCount = 512;   // scancodes 0 to 511; 0 names no key
constexpr int kPlKeyIndexCount = 113;   // configuration key indices 0 to 112

// Pad buttons. Bits 0x0400 and 0x0800 are never set here (the game gives
// them to the triggers).
enum : uint16_t {
  kPlPadUp = 0x0001,
  kPlPadDown = 0x0002,
  kPlPadLeft = 0x0004,
  kPlPadRight = 0x0008,
  kPlPadStart = 0x0010,
  kPlPadBack = 0x0020,
  kPlPadLeftStick = 0x0040,   // left stick pressed
  kPlPadRightStick = 0x0080,  // right stick pressed
  kPlPadLeftShoulder = 0x0100,
  kPlPadRightShoulder = 0x0200,
  kPlPadA = 0x1000,
  kPlPadB = 0x2000,
  kPlPadX = 0x4000,
  kPlPadY = 0x8000,
};

struct PlPadState {
  uint16_t buttons = 0;
  uint8_t leftTrigger = 0;   // 0 (released) to 255 (fully pulled)
  uint8_t rightTrigger = 0;
  // Sticks from -32768 to 32767; X grows to the right, Y grows upward.
  int16_t leftX = 0, leftY = 0;
  int16_t rightX = 0, rightY = 0;
};

// The state of the pad in slot pad (0 to 3). False, with *out cleared, when
// no pad is plugged into that slot or the slot does not exist.
bool plPadRead(int pad, PlPadState* out);
// Sets the pad's two motors (0 to 65535): low is the heavy, slow motor in
// the left grip, high the light, fast one in the right grip. The speeds last
// a little longer than a frame, so the game sends them every frame while it
// wants them; a pad that stops hearing from the game falls still. Nothing
// happens for an empty slot.
void plPadRumble(int pad, uint16_t low, uint16_t high);

// Opens the keyboard device. False when there is none (no window system, or
// the backend has no keyboard); keys then read as up.
bool plKeyboardOpen();
void plKeyboardClose();
// Fills down[scancode] with 1 for keys that are down, or went down since
// the last read (a tap between two frames is one frame's press), 0 for the
// others. False, with every entry 0, when the keyboard is not open.
bool plKeyboardRead(uint8_t down[kPlScancodeCount]);
// A key-down event of the window system (repeats excluded): the next read
// shows the key down even when it was let go before.
void plKeyNotePressed(int scancode);

// The scancode of a configuration key index, 0 for an index outside 0 to 112.
int plKeyIndexScancode(int index);

// Closes the pads and the keyboard and forgets the backend (the window
// system's shut-down calls it before the backend stops).
void plInputSystemTerm();

// --- headless scripting (tests) ---

// Every key up, every pad slot empty, the rumble records cleared.
void plInputHeadlessReset();
// A key down or up from now on (scancode 1 to 511; others are ignored).
void plInputHeadlessSetKey(int scancode, bool down);
// The pad in a slot from now on; null: unplugged.
void plInputHeadlessSetPad(int pad, const PlPadState* state);
// Whether the headless keyboard can be opened (true after a reset).
void plInputHeadlessSetKeyboardPresent(bool present);
// While on, the pads are the scripted ones (plInputHeadlessSetPad) whatever
// the window system, so a pad script plays in a window as it does headless;
// the keyboard stays the window system's. Off after plInputSystemTerm.
void plInputPadsScripted(bool on);

// What the game last sent to a headless pad's motors, and how many times it
// sent since the reset.
struct PlPadRumbleRecord {
  uint16_t low = 0, high = 0;
  int sends = 0;
};
PlPadRumbleRecord plInputHeadlessRumble(int pad);
