// Scripted pad input: a small text form that says which buttons and stick
// each pad holds on which frame, played under the pad layer (the headless
// input backend, platform/plInput.h), so every scene reads it as it reads a
// real pad. Tests drive the program with it; `--input=FILE` plays a file.
//
// The text, one statement a line ("#" starts a comment, blank lines are
// skipped, words are separated by spaces or tabs):
//
//   scene N     the rows below count frames from the next entry into scene N
//               (a sequence entry, 1 to 19), after the block above started
//   stage       the rows below count frames from the next stage start
//   on TEXT     the rows below count frames from the next traced event whose
//               text begins with TEXT ("on pause menu open"; the events
//               kyTrace keeps, framework/kyTrace.h, whether or not --trace
//               prints them)
//   F PAD BUTTONS [X Y] [pulse]      on frame F of the block
//   F-G PAD BUTTONS [X Y] [pulse]    on frames F to G
//   F+ PAD BUTTONS [X Y] [pulse]     from frame F until the next block starts
//   F quit      closes the program on frame F of the block (as closing the
//               window does)
//   F tap KEY   presses and lets go of a key between frame F and the next,
//               quicker than a frame (KEY: backspace, escape, return, space)
//
// Rows before the first "scene" or "stage" count from the first frame. PAD
// is 0 to 3; BUTTONS is "-" (none) or names joined with "+": up, down, left,
// right, start, back, a, b, x, y, lb, rb, ls, rs (the sticks pressed). X and
// Y are the left stick (-32768 to 32767, Y upward). "pulse" holds the
// buttons on the row's even frames and releases them on its odd ones, so
// each even frame is a fresh press. Rows of one pad and frame add their
// buttons; the later row's stick wins. Every pad a row names is plugged in
// from the start and idle where no row holds it; the others stay unplugged.
//
// Blocks start in order: a block waits for its anchor only once the block
// above it has started, so a script walks through the scenes one by one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/plInput.h"

// The longest script read, in bytes.
constexpr size_t kGsInputScriptMaxBytes = 1u << 20;

enum class GsInputAnchor : uint8_t { Start, Scene, Stage, Event };

struct GS_INPUT_BLOCK {
  GsInputAnchor anchor = GsInputAnchor::Start;
  int32_t scene = 0;  // for GsInputAnchor::Scene
  uint32_t quit = UINT32_MAX;  // the block's frame that closes the program (UINT32_MAX: none)
  std::vector<std::pair<uint32_t, uint16_t>> taps{};  // (frame, scancode) of the block's key taps
  std::string event{};  // for GsInputAnchor::Event: the text the event begins with
};

struct GS_INPUT_ROW {
  uint32_t block = 0;
  uint32_t from = 0, to = 0;  // frames of the block, both included
  uint8_t pad = 0;
  bool pulse = false;
  bool stick = false;  // the row sets the left stick
  uint16_t buttons = 0;  // platform/plInput.h bits
  int16_t x = 0, y = 0;
};

struct GS_INPUT_SCRIPT {
  std::vector<GS_INPUT_BLOCK> blocks;  // block 0 starts at once
  std::vector<GS_INPUT_ROW> rows;
  uint8_t padsUsed = 0;  // bit per pad a row names
};

// Reads the text form. False with *error set to one line that names the
// line number and what was wrong ("line 3: unknown button \"jump\"").
bool gsInputScriptParse(std::string_view text, GS_INPUT_SCRIPT* script, std::string* error);

// Reads and parses a script file (at most kGsInputScriptMaxBytes). False
// with *error set to one line that names the file.
bool gsInputScriptLoad(const std::string& path, GS_INPUT_SCRIPT* script, std::string* error);

// The pads on frame `frame` of block `block`: pads[i] for every pad of
// padsUsed (the others are left as they were).
void gsInputScriptPads(const GS_INPUT_SCRIPT& script, uint32_t block, uint64_t frame, PlPadState pads[kPlPadCount]);

// Plays a script from now on: plugs its pads into the headless input and
// creates the task "GS_INPUT_SCRIPT" (default task pool, run every frame),
// which follows the scenes and stage starts and sets the pads each frame;
// what it sets is read at the next frame's input update. False when the
// task pool is full. A script that was playing is replaced.
bool gsInputScriptPlay(const GS_INPUT_SCRIPT& script);
// Ends the task (if it still runs) and forgets the script.
void gsInputScriptStop();
