/*
 * Parses a text script into blocks and rows, then replays it as pad and key input from a task. The
 * parser keeps the rows in one flat list, each tagged with the index of its block. While a script
 * plays, a single player state holds a copy of it, the current block and the counters read when
 * that block started; the task compares fresh counters with those to see whether the next block
 * may start. It then works out the block's frame and derives quit, taps and pads from it.
 */
#include "shell/gsInputScript.h"

#include <cstdio>
#include <iterator>

#include "framework/kyFrame.h"
#include "framework/kyTask.h"
#include "framework/kyTrace.h"
#include "platform/plHostFile.h"
#include "shell/gsApp.h"
#include "shell/gsSeq.h"
#include "shell/gsSysHooks.h"

namespace {

struct InputButtonName {
  const char* name;
  uint16_t bit;
};

constexpr InputButtonName kInputButtonNames[] = {
    {"up", kPlPadUp},       {"down", kPlPadDown},        {"left", kPlPadLeft},
    {"right", kPlPadRight}, {"start", kPlPadStart},      {"back", kPlPadBack},
    {"a", kPlPadA},         {"b", kPlPadB},              {"x", kPlPadX},
    {"y", kPlPadY},         {"lb", kPlPadLeftShoulder},  {"rb", kPlPadRightShoulder},
    {"ls", kPlPadLeftStick}, {"rs", kPlPadRightStick},
};

// The words are views into line, so they are valid only as long as the script text they were cut
// from.
std::vector<std::string_view> inputWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A whole decimal number from lo to hi, with an optional leading minus.
bool inputNumber(std::string_view text, int64_t lo, int64_t hi, int64_t* out) {
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // Ten digits are enough for 4294967295 and keep v far from overflowing. Leading zeros count too,
  // so an eleven-digit "00000000001" is refused.
  if (text.empty() || text.size() > 10) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Takes one name per round up to the next "+", so "a+lb" sets two bits. An empty name matches
// nothing: "a+" fails on its second round with an empty *bad. On failure *out may already hold the
// bits of the names before.
bool inputButtons(std::string_view text, uint16_t* out, std::string* bad) {
  *out = 0;
  if (text == "-") return true;
  while (true) {
    const size_t plus = text.find('+');
    const std::string_view name = text.substr(0, plus);
    bool found = false;
    for (const InputButtonName& b : kInputButtonNames) {
      if (name == b.name) {
        *out |= b.bit;
        found = true;
      }
    }
    if (!found) {
      *bad = name;
      return false;
    }
    if (plus == std::string_view::npos) return true;
    text.remove_prefix(plus + 1);
  }
}

constexpr int64_t kInputFrameMax = UINT32_MAX;

// "F", "F-G" or "F+" (F+ until the block ends).
bool inputFrames(std::string_view text, uint32_t* from, uint32_t* to) {
  int64_t a = 0, b = 0;
  if (!text.empty() && text.back() == '+') {
    if (!inputNumber(text.substr(0, text.size() - 1), 0, kInputFrameMax, &a)) return false;
    *from = uint32_t(a);
    *to = UINT32_MAX;
    return true;
  }
  // The first dash splits the range, so a leading minus leaves an empty first number and "-5" is
  // refused. "3-3" is allowed and means one frame; "5-3" is not.
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (!inputNumber(text, 0, kInputFrameMax, &a)) return false;
    *from = *to = uint32_t(a);
    return true;
  }
  if (!inputNumber(text.substr(0, dash), 0, kInputFrameMax, &a) ||
      !inputNumber(text.substr(dash + 1), 0, kInputFrameMax, &b) || b < a) {
    return false;
  }
  *from = uint32_t(a);
  *to = uint32_t(b);
  return true;
}

// The script playing and where it is.
struct InputPlayer {
  GS_INPUT_SCRIPT script;
  KY_TCB* task = nullptr;
  uint32_t block = 0;
  uint64_t blockFrame = 0;    // the frame the block started
  uint32_t seqSwitches = 0;   // the sequencer's switches when it started
  uint32_t stageStarts = 0;   // the stage starts when it started
  uint32_t events = 0;        // the traced events seen
};
InputPlayer gInputPlayer;

// Without the hook the count reads 0 each time, so a stage block cannot start until a hook
// supplies a count that differs.
uint32_t inputStageStarts() {
  return gsSysHooks().stageStartCount ? gsSysHooks().stageStartCount() : 0;
}

// Retakes every baseline together. Switches, stage starts and events from before this moment then
// cannot satisfy the anchor of the block that follows.
void inputBlockStart(uint32_t block) {
  gInputPlayer.block = block;
  gInputPlayer.blockFrame = kyFrameCount();
  gInputPlayer.seqSwitches = gsSeqSwitchCount();
  gInputPlayer.stageStarts = inputStageStarts();
  gInputPlayer.events = kyTraceEventCount();
}

bool inputAnchorMet(const GS_INPUT_BLOCK& b) {
  InputPlayer& p = gInputPlayer;
  switch (b.anchor) {
    case GsInputAnchor::Scene:
      if (gsSeqSwitchCount() != p.seqSwitches && gsSeqState.currentNo == b.scene) return true;
      // Only a switch into the scene counts, not one seen before it.
      p.seqSwitches = gsSeqSwitchCount();
      return false;
    case GsInputAnchor::Event: {
      const uint32_t now = kyTraceEventCount();
      // Looks only at events traced since the last check, then moves the mark up, so an event is
      // tested once against the waiting block and does not match again later.
      const bool met = kyTraceEventSince(p.events, b.event.c_str());
      p.events = now;
      return met;
    }
    default:
      return inputStageStarts() != p.stageStarts;
  }
}

int inputTaskMain(KY_TCB*) {
  InputPlayer& p = gInputPlayer;
  const uint32_t next = p.block + 1;
  if (next < p.script.blocks.size()) {
    // At most one block starts per call. Its start frame is the current count, so the frame worked
    // out below is 0 and its frame 0 rows, taps and quit take effect in this same call.
    if (inputAnchorMet(p.script.blocks[next])) inputBlockStart(next);
  }
  const uint64_t frame = kyFrameCount() - p.blockFrame;
  // Compared for equality: a quit whose frame has not come when the next block starts is dropped
  // with its block.
  if (frame == p.script.blocks[p.block].quit) gsAppCloseRequest();
  // Down and up again before the next frame reads the keyboard.
  for (const auto& [at, scancode] : p.script.blocks[p.block].taps) {
    if (at != frame) continue;
    plInputHeadlessSetKey(scancode, true);
    plInputHeadlessSetKey(scancode, false);
  }
  PlPadState pads[kPlPadCount] = {};
  gsInputScriptPads(p.script, p.block, frame, pads);
  for (int i = 0; i < kPlPadCount; ++i) {
    if (p.script.padsUsed & (1u << i)) plInputHeadlessSetPad(i, &pads[i]);
  }
  return 0;
}

int inputTaskEnd(KY_TCB* task) {
  // The comparison keeps the end of an earlier task from clearing the pointer to a newer one.
  if (gInputPlayer.task == task) gInputPlayer.task = nullptr;
  return 0;
}

}  // namespace

bool gsInputScriptParse(std::string_view text, GS_INPUT_SCRIPT* script, std::string* error) {
  *script = GS_INPUT_SCRIPT{};
  // Block 0 has to exist even for an empty text: rows take the last block's index, and the playing
  // task indexes the current block without a check.
  script->blocks.push_back(GS_INPUT_BLOCK{});
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (!text.empty()) {
    ++lineNo;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The comment is cut before the words are split, so a "#" also ends the text of an "on"
    // statement.
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> w = inputWords(line);
    if (w.empty()) continue;
    if (w[0] == "scene") {
      int64_t scene = 0;
      if (w.size() != 2 || !inputNumber(w[1], 1, kGsSeqEntryCount - 1, &scene)) {
        return fail("\"scene\" needs a scene number from 1 to " + std::to_string(kGsSeqEntryCount - 1));
      }
      script->blocks.push_back(GS_INPUT_BLOCK{GsInputAnchor::Scene, int32_t(scene)});
      continue;
    }
    if (w[0] == "on") {
      if (w.size() < 2) return fail("\"on\" needs the text an event begins with");
      GS_INPUT_BLOCK b{GsInputAnchor::Event, 0};
      // The words are joined by single spaces, so tabs or double spaces in the script do not
      // matter, but an event text that itself holds a double space cannot be spelled out.
      for (size_t i = 1; i < w.size(); ++i) b.event += (i > 1 ? " " : "") + std::string(w[i]);
      script->blocks.push_back(b);
      continue;
    }
    if (w[0] == "stage") {
      if (w.size() != 1) return fail("\"stage\" takes nothing after it");
      script->blocks.push_back(GS_INPUT_BLOCK{GsInputAnchor::Stage, 0});
      continue;
    }
    GS_INPUT_ROW row;
    row.block = uint32_t(script->blocks.size() - 1);
    if (w.size() == 2 && w[1] == "quit") {
      int64_t frame = 0;
      // The highest frame is 4294967294, since UINT32_MAX in quit stands for none. A second quit
      // line in the same block replaces the first.
      if (!inputNumber(w[0], 0, kInputFrameMax - 1, &frame)) return fail("bad frame \"" + std::string(w[0]) + "\"");
      script->blocks.back().quit = uint32_t(frame);
      continue;
    }
    if (w.size() == 3 && w[1] == "tap") {
      int64_t frame = 0;
      if (!inputNumber(w[0], 0, kInputFrameMax - 1, &frame)) return fail("bad frame \"" + std::string(w[0]) + "\"");
      // USB usage numbers, as platform/plInput.h names keys.
      static constexpr std::pair<std::string_view, uint16_t> kKeys[] = {
          {"return", 40}, {"escape", 41}, {"backspace", 42}, {"space", 44}};
      uint16_t scancode = 0;
      for (const auto& [name, code] : kKeys) {
        if (w[2] == name) scancode = code;
      }
      if (!scancode) return fail("unknown key \"" + std::string(w[2]) + "\"");
      script->blocks.back().taps.emplace_back(uint32_t(frame), scancode);
      continue;
    }
    size_t count = w.size();
    // "0 0 a pulse" has 4 words and drops to 3; "0 0 a 5 5 pulse" has 6 and drops to 5. In a
    // three-word row the last word is always read as buttons.
    if (count > 3 && w[count - 1] == "pulse") {
      row.pulse = true;
      --count;
    }
    if (count != 3 && count != 5) return fail("a row is FRAMES PAD BUTTONS [X Y] [pulse]");
    if (!inputFrames(w[0], &row.from, &row.to)) return fail("bad frames \"" + std::string(w[0]) + "\"");
    int64_t pad = 0;
    if (!inputNumber(w[1], 0, kPlPadCount - 1, &pad)) return fail("the pad is 0 to 3, not \"" + std::string(w[1]) + "\"");
    row.pad = uint8_t(pad);
    std::string bad;
    if (!inputButtons(w[2], &row.buttons, &bad)) return fail("unknown button \"" + bad + "\"");
    if (count == 5) {
      int64_t x = 0, y = 0;
      if (!inputNumber(w[3], INT16_MIN, INT16_MAX, &x) || !inputNumber(w[4], INT16_MIN, INT16_MAX, &y)) {
        return fail("the stick takes two numbers from -32768 to 32767");
      }
      row.stick = true;
      row.x = int16_t(x);
      row.y = int16_t(y);
    }
    script->padsUsed |= uint8_t(1u << row.pad);
    script->rows.push_back(row);
  }
  return true;
}

bool gsInputScriptLoad(const std::string& path, GS_INPUT_SCRIPT* script, std::string* error) {
  std::string text, why;
  switch (plReadWholeFile(path, kGsInputScriptMaxBytes, &text, &why)) {
    case PlReadResult::kOk: break;
    case PlReadResult::kTooLarge:
      *error = path + ": the input script is longer than " + std::to_string(kGsInputScriptMaxBytes) + " bytes";
      return false;
    default:
      *error = path + ": the input script cannot be read (" + why + ")";
      return false;
  }
  if (!gsInputScriptParse(text, script, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

void gsInputScriptPads(const GS_INPUT_SCRIPT& script, uint32_t block, uint64_t frame, PlPadState pads[kPlPadCount]) {
  for (int i = 0; i < kPlPadCount; ++i) {
    if (script.padsUsed & (1u << i)) pads[i] = PlPadState{};
  }
  for (const GS_INPUT_ROW& r : script.rows) {
    if (r.block != block || frame < r.from || frame > r.to) continue;
    PlPadState& pad = pads[r.pad];
    // The pulse counts from the row's first frame, not the block's: a row "7-10 0 a pulse" holds a
    // on 7 and 9 and releases it on 8 and 10. The stick below is not pulsed and stays set on all
    // four frames.
    if (!r.pulse || ((frame - r.from) & 1) == 0) pad.buttons |= r.buttons;
    if (r.stick) {
      pad.leftX = r.x;
      pad.leftY = r.y;
    }
  }
}

bool gsInputScriptPlay(const GS_INPUT_SCRIPT& script) {
  gsInputScriptStop();
  gInputPlayer.script = script;
  inputBlockStart(0);
  // Created before the pads are switched to the script, so when no task can be had the function
  // returns with scripted pads still off from the stop above.
  KY_TCB* task = kyTaskCreate(kyDefaultTaskManager, inputTaskMain, inputTaskEnd, 1, 0, 0, "GS_INPUT_SCRIPT");
  if (!task) return false;
  gInputPlayer.task = task;
  // In a window as headless: the game reads the script's pads.
  plInputPadsScripted(true);
  PlPadState pads[kPlPadCount] = {};
  // Sets frame 0 here as well, so the script's pads are plugged in before the task has run for the
  // first time.
  gsInputScriptPads(script, 0, 0, pads);
  for (int i = 0; i < kPlPadCount; ++i) {
    if (script.padsUsed & (1u << i)) plInputHeadlessSetPad(i, &pads[i]);
  }
  return true;
}

void gsInputScriptStop() {
  plInputPadsScripted(false);
  // The task is ended while the player still holds its pointer; resetting the player first would
  // lose it. With no script playing, this only resets the state.
  if (gInputPlayer.task) kyTaskEnd(gInputPlayer.task);
  gInputPlayer = InputPlayer{};
}
