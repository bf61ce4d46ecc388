// Pad records, the keyboard and Keyboard.cfg, fed by the headless input
// backend.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/kyConfigXml.h"
#include "framework/kyInput.h"
#include "framework/kyInputConfig.h"
#include "framework/kyKeyboard.h"
#include "framework/kyPad.h"
#include "platform/plCallLog.h"
#include "platform/plDebug.h"
#include "platform/plInput.h"
#include "tests/support/writers/system/configXmlWriter.h"
#include "tests/support/writers/system/keyboardConfigWriter.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

// Player 1's rows are on the keys of index 84 + row (F1 to F12, numeric
// pad 0 to 3), player 2's on index 0 + row (A to P).
void setConfig(int pad1, int pad2, int vibrate1 = 1, int vibrate2 = 1) {
  KY_INPUT_CONFIG cfg;
  KY_KEY_ROW rows[kKyKeyRowCount];
  kyInputConfigDefaults(&cfg, rows);
  cfg = KY_INPUT_CONFIG{{pad1, pad2}, {vibrate1, vibrate2}, {0, 0}};
  for (int i = 0; i < kKyKeyRowsPerPlayer; ++i) {
    rows[i].key = 84 + i;
    rows[kKyKeyRowsPerPlayer + i].key = i;
  }
  kyInputConfigSet(cfg, rows);
}

void setKey(int keyIndex, bool down) {
  plInputHeadlessSetKey(plKeyIndexScancode(keyIndex), down);
}

void setPad(int pad, PlPadState s) {
  plInputHeadlessSetPad(pad, &s);
}

// One frame as the frame step runs it: the pads, then the keyboard.
void frame() {
  kyInputUpdate();
  kyKeyboardUpdate();
}

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    plInputHeadlessReset();
    kyInputSetEnabled(1);
    kyKeyboardRelease();
    setConfig(0, 1);
    kyPadInit(kyPads, kKyPadCount);
  }
  void TearDown() override {
    plInputHeadlessReset();
    kyInputSetEnabled(1);
    kyKeyboardRelease();
    KY_INPUT_CONFIG cfg;
    KY_KEY_ROW rows[kKyKeyRowCount];
    kyInputConfigDefaults(&cfg, rows);
    kyInputConfigSet(cfg, rows);
  }
};

TEST_F(Input, SticksSetDirectionsOnlyPastTheThreshold) {
  struct Case {
    int16_t lx, ly, rx, ry;
    uint16_t dirs;
  } cases[] = {
      {0x4000, 0x4000, 0x4000, 0x4000, 0},
      {-0x4000, -0x4000, -0x4000, -0x4000, 0},
      {0x4001, 0, 0, 0, kKyDirLeftRight},
      {-0x4001, 0, 0, 0, kKyDirLeftLeft},
      {0, 0x4001, 0, 0, kKyDirLeftUp},  // stick Y grows upward
      {0, -0x4001, 0, 0, kKyDirLeftDown},
      {0, 0, 0x4001, 0, kKyDirRightRight},
      {0, 0, -0x4001, 0, kKyDirRightLeft},
      {0, 0, 0, 0x4001, kKyDirRightUp},
      {0, 0, 0, -0x4001, kKyDirRightDown},
      {32767, -32768, -32768, 32767, kKyDirLeftRight | kKyDirLeftDown | kKyDirRightLeft | kKyDirRightUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lx) + "," + std::to_string(c.ly) + "," + std::to_string(c.rx) + "," +
                 std::to_string(c.ry));
    kyPadInit(kyPads, kKyPadCount);
    setPad(0, PlPadState{.leftX = c.lx, .leftY = c.ly, .rightX = c.rx, .rightY = c.ry});
    frame();
    EXPECT_EQ(kyPads[0].dirHeld, c.dirs);
    EXPECT_EQ(kyPads[0].dirPressed, c.dirs);
    EXPECT_EQ(kyPads[0].leftX, c.lx);
    EXPECT_EQ(kyPads[0].rightY, c.ry);
    EXPECT_EQ(kyPads[0].held, 0);
  }
}

TEST_F(Input, TriggersBecomeButtonsAbove128) {
  struct Case {
    uint8_t left, right;
    uint16_t padButtons;  // what the pad reports, trigger bits included
    uint16_t held;
  } cases[] = {
      {128, 128, 0, 0},
      {129, 128, 0, kKyPadLeftTrigger},
      {0, 129, 0, kKyPadRightTrigger},
      {255, 255, kKyPadA, kKyPadA | kKyPadLeftTrigger | kKyPadRightTrigger},
      // Bits 0x0400 and 0x0800 of the pad's own word do not count.
      {0, 0, kKyPadLeftTrigger | kKyPadRightTrigger | kKyPadB, kKyPadB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.right));
    setPad(0, PlPadState{.buttons = c.padButtons, .leftTrigger = c.left, .rightTrigger = c.right});
    frame();
    EXPECT_EQ(kyPads[0].held, c.held);
    EXPECT_EQ(kyPads[0].leftTrigger, c.left);
    EXPECT_EQ(kyPads[0].rightTrigger, c.right);
  }
}

TEST_F(Input, HeldButtonRepeatsOnThePressThen30FramesLaterThenEvery5) {
  std::vector<int> repeats, dirRepeats;
  setPad(0, PlPadState{.buttons = kKyPadA, .leftX = 0x7000});
  for (int f = 0; f < 46; ++f) {
    frame();
    if (kyPads[0].repeat & kKyPadA) repeats.push_back(f);
    if (kyPads[0].dirRepeat & kKyDirLeftRight) dirRepeats.push_back(f);
  }
  EXPECT_EQ(repeats, (std::vector<int>{0, 30, 35, 40, 45}));
  EXPECT_EQ(dirRepeats, repeats);

  // Released: no more repeats, and the release edge once.
  setPad(0, PlPadState{});
  frame();
  EXPECT_EQ(kyPads[0].released, kKyPadA);
  EXPECT_EQ(kyPads[0].dirReleased, kKyDirLeftRight);
  EXPECT_EQ(kyPads[0].repeat, 0);
  for (int f = 0; f < 40; ++f) {
    frame();
    EXPECT_EQ(kyPads[0].repeat | kyPads[0].released, 0);
  }
  // A new press repeats at once and counts from the full delay again.
  setPad(0, PlPadState{.buttons = kKyPadA});
  frame();
  EXPECT_EQ(kyPads[0].pressed, kKyPadA);
  EXPECT_EQ(kyPads[0].repeat, kKyPadA);
  EXPECT_EQ(kyPads[0].buttonCounters[12], 30);  // A is bit 12
}

TEST_F(Input, KeyboardPlayerLeftAndRightTogetherGiveRight) {
  setConfig(-1, 0);
  const int left = 84 + 2, right = 84 + 3, a = 84 + 5, start = 84 + 15;
  setKey(left, true);
  setKey(a, true);
  frame();  // the keys are read after the pads: the record sees them next frame
  EXPECT_EQ(kyPads[0].held, 0);
  EXPECT_EQ(kyPads[0].flags & kKyPadConnected, kKyPadConnected);
  frame();
  EXPECT_EQ(kyPads[0].held, kKyPadLeft | kKyPadA);
  setKey(right, true);
  setKey(start, true);
  frame();
  frame();
  EXPECT_EQ(kyPads[0].held, kKyPadRight | kKyPadA | kKyPadStart);
  EXPECT_EQ(kyPads[0].released, kKyPadLeft);
}

TEST_F(Input, FocusLossWhileHeldGivesAReleaseEdge) {
  setConfig(0, -1);
  setPad(0, PlPadState{.buttons = kKyPadB, .leftTrigger = 200, .leftY = 0x7000});
  setKey(1, true);  // player 2's down row
  frame();
  frame();
  ASSERT_EQ(kyPads[0].held, kKyPadB | kKyPadLeftTrigger);
  ASSERT_EQ(kyPads[1].held, kKyPadDown);

  kyInputSetEnabled(0);
  plCallLogBegin();
  frame();
  EXPECT_EQ(plCallLogEnd(), std::vector<std::string>{});  // nothing is read
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(kyPads[r].held, 0);
    EXPECT_EQ(kyPads[r].flags & kKyPadConnected, kKyPadConnected);  // kept
  }
  EXPECT_EQ(kyPads[0].released, kKyPadB | kKyPadLeftTrigger);
  EXPECT_EQ(kyPads[0].dirReleased, kKyDirLeftUp);
  EXPECT_EQ(kyPads[0].leftTrigger + kyPads[0].leftY, 0);
  EXPECT_EQ(kyPads[1].released, kKyPadDown);
  EXPECT_EQ(kyKeyboardKeyDown(1), 0);

  kyInputSetEnabled(1);
  frame();
  frame();
  EXPECT_EQ(kyPads[0].held, kKyPadB | kKyPadLeftTrigger);
  EXPECT_EQ(kyPads[1].held, kKyPadDown);
}

TEST_F(Input, PlayersOnPadsOrOneOnTheKeyboard) {
  setPad(0, PlPadState{.buttons = kKyPadA});
  setPad(1, PlPadState{.buttons = kKyPadB});
  setPad(2, PlPadState{.buttons = kKyPadX});  // records 2 and 3 stay idle
  setKey(84 + 4, true);                       // player 1's Y row

  // Both on pads: record 0 reads pad 0, record 1 pad 1.
  frame();
  frame();
  EXPECT_EQ(kyPads[0].held, kKyPadA);
  EXPECT_EQ(kyPads[1].held, kKyPadB);
  EXPECT_EQ(kyPads[2].held | kyPads[3].held, 0);
  EXPECT_EQ((kyPads[2].flags | kyPads[3].flags) & kKyPadConnected, 0u);

  // Player 1 on the keyboard, player 2 on pad 0.
  setConfig(-1, 0);
  frame();
  EXPECT_EQ(kyPads[0].held, kKyPadY);
  EXPECT_EQ(kyPads[1].held, kKyPadA);
  EXPECT_EQ(kyInputIsKeyboard(), 1);

  // A pad pulled out: disconnected, all 0.
  plInputHeadlessSetPad(0, nullptr);
  frame();
  EXPECT_EQ(kyPads[1].flags & kKyPadConnected, 0u);
  EXPECT_EQ(kyPads[1].held, 0);
  EXPECT_EQ(kyPads[1].released, kKyPadA);

  // The game's mute bit: connected, but nothing comes through.
  setPad(0, PlPadState{.buttons = kKyPadA, .leftX = 0x7000});
  kyPads[1].flags |= kKyPadMuted;
  frame();
  EXPECT_EQ(kyPads[1].flags & kKyPadConnected, kKyPadConnected);
  EXPECT_EQ(kyPads[1].held | kyPads[1].dirHeld | kyPads[1].leftX, 0);
}

TEST_F(Input, VibrationIsSentEachFrameWhileConnectedAndWanted) {
  setConfig(0, 1, /*vibrate1=*/1, /*vibrate2=*/0);
  setPad(0, PlPadState{});
  setPad(1, PlPadState{});
  kyPadVibration(-1, 1000, 2000);
  frame();
  frame();
  EXPECT_EQ(plInputHeadlessRumble(0).low, 1000);
  EXPECT_EQ(plInputHeadlessRumble(0).high, 2000);
  EXPECT_EQ(plInputHeadlessRumble(0).sends, 2);
  // Player 2 does not want vibration: the motors are sent as 0.
  EXPECT_EQ(plInputHeadlessRumble(1).low + plInputHeadlessRumble(1).high, 0);
  EXPECT_EQ(plInputHeadlessRumble(1).sends, 2);
  EXPECT_EQ(plInputHeadlessRumble(2).sends, 0);

  // Switched off: the motors stop and later settings do not take.
  kyPadEnableVibration(0, 0);
  kyPadVibration(-1, 3000, 3000);
  EXPECT_EQ(kyPads[0].leftMotor, 0);
  EXPECT_EQ(kyPads[1].leftMotor, 3000);
  frame();
  EXPECT_EQ(plInputHeadlessRumble(0).low + plInputHeadlessRumble(0).high, 0);
  kyPadEnableVibration(0, 1);
  kyPadVibration(0, 500, 600);
  frame();
  EXPECT_EQ(plInputHeadlessRumble(0).high, 600);

  // Nothing goes to a pad that is not there.
  plInputHeadlessSetPad(0, nullptr);
  const int sends = plInputHeadlessRumble(0).sends;
  frame();
  EXPECT_EQ(plInputHeadlessRumble(0).sends, sends);
}

// --- Keyboard.cfg ---

struct Parsed {
  bool ok;
  KY_INPUT_CONFIG cfg;
  KY_KEY_ROW rows[kKyKeyRowCount];
};

Parsed parse(const KeyboardConfigFixture& f) {
  Parsed p{};
  const std::string xml = keyboardConfigXml(f);
  p.ok = kyInputConfigParse(xml.data(), xml.size(), &p.cfg, p.rows);
  return p;
}

void expectDefaults(const Parsed& p) {
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.cfg.padIndex[0], 0);
  EXPECT_EQ(p.cfg.padIndex[1], 1);
  EXPECT_EQ(p.cfg.vibrate[0] + p.cfg.vibrate[1], 0);
  EXPECT_EQ(p.cfg.defaultKeys[0], 1);  // player 1 can also play on the keyboard
  EXPECT_EQ(p.cfg.defaultKeys[1], 0);
  for (const KY_KEY_ROW& r : p.rows) EXPECT_EQ(r.key, kKyNoKey);
}

// What follows the reason in the line of a refused or missing file.
std::string defaultsLine() {
  return std::string("; player 1 plays on pad 0 or the keyboard (") + kyKeyDefaultMapText() +
         "), player 2 on pad 1.\n";
}

TEST(KeyboardConfig, ExactlyThirtyTwoRowsOrTheDefaults) {
  const Parsed good = parse(keyboardConfigRows(32));
  ASSERT_TRUE(good.ok);
  for (int i = 0; i < kKyKeyRowCount; ++i) {
    EXPECT_EQ(good.rows[i].key, i);
    EXPECT_EQ(good.rows[i].bits, kyKeyRowBits[i % 16]);
  }
  EXPECT_EQ(good.rows[20].bits, kKyPadY);  // player 2's fifth row
  EXPECT_EQ(good.rows[31].bits, kKyPadStart);

  plDebugCaptureBegin();
  for (int n : {0, 31, 33, 500}) {
    SCOPED_TRACE(n);
    KeyboardConfigFixture f = keyboardConfigRows(n);
    f.players[0].inputWay = "0";
    f.players[0].vibrate = "1";
    expectDefaults(parse(f));
  }
  // The rows of the first two players count; a third player's do not.
  KeyboardConfigFixture three = keyboardConfigRows(32);
  three.players.push_back(KeyboardPlayerFixture{.keys = {"5"}});
  EXPECT_TRUE(parse(three).ok);
  KeyboardConfigFixture one = keyboardConfigRows(32);
  one.players[0].keys.insert(one.players[0].keys.end(), one.players[1].keys.begin(), one.players[1].keys.end());
  one.players.pop_back();
  EXPECT_TRUE(parse(one).ok);  // 32 rows in one element still are both players' rows
  expectDefaults([] {
    Parsed p{};
    const char bad[] = "<Keyboard><Player>";
    p.ok = kyInputConfigParse(bad, sizeof bad - 1, &p.cfg, p.rows);
    return p;
  }());
  const std::string text = plDebugCaptureEnd();
  EXPECT_NE(text.find("Keyboard.cfg: 33 key rows where 32 belong" + defaultsLine()), std::string::npos)
      << text;
}

// Damaged or hostile files give the defaults and one message that says why;
// the parse reads an exact-size buffer, so reading past the end would show.
TEST(KeyboardConfig, DamagedFilesGiveTheDefaultsAndSayWhy) {
  KeyboardConfigFixture keys = keyboardConfigRows(32);
  keys.players[0].inputWay = "0";
  const std::string good = keyboardConfigXml(keys);
  const struct {
    std::string text;
    const char* why;
  } cases[] = {
      {configXmlNested(5000), "elements nested too deeply"},
      {configXmlNested(60000), "too large for a configuration file"},  // a few hundred kilobytes
      {configXmlPaddedTo(good, kKyConfigMaxBytes + 1), "too large for a configuration file"},
      {configXmlCutInsideCharacter(good), "not a well-formed document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<char> bytes(c.text.begin(), c.text.end());
    Parsed p{};
    plDebugCaptureBegin();
    p.ok = kyInputConfigParse(bytes.data(), bytes.size(), &p.cfg, p.rows);
    EXPECT_EQ(plDebugCaptureEnd(), std::string("Keyboard.cfg: ") + c.why + defaultsLine());
    expectDefaults(p);
  }
  // The cap itself is generous: a well-formed file of exactly that size is read.
  const std::string padded = configXmlPaddedTo(good, kKyConfigMaxBytes);
  Parsed p{};
  p.ok = kyInputConfigParse(padded.data(), padded.size(), &p.cfg, p.rows);
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.cfg.padIndex[0], -1);
}

TEST(KeyboardConfig, InputWayChoosesPadsAndVibrateIsInherited) {
  struct Case {
    std::optional<std::string> way1, way2, vib1, vib2;
    int pad1, pad2, v1, v2;
  } cases[] = {
      {"1", "1", "1", "0", 0, 1, 1, 0},          // both on pads: player 2 on pad 1
      {"2", "7", {}, {}, 0, 1, 0, 0},            // any other value is a pad; no Vibrate: 0
      {"0", "1", "1", {}, -1, 0, 1, 1},          // player 1 on the keyboard: player 2 on pad 0
      {"1", "0", {}, "1", 0, -1, 0, 1},
      {"0", "0", "0", "5", -1, -1, 0, 1},        // both on the keyboard
      {{}, {}, {}, {}, 0, 1, 0, 0},              // no InputWay: a pad
      {"x", "0", "y", {}, 0, -1, 0, 0},          // not numbers: as if missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way1.value_or("-") + "," + c.way2.value_or("-"));
    KeyboardConfigFixture f = keyboardConfigRows(32);
    f.players[0].inputWay = c.way1;
    f.players[1].inputWay = c.way2;
    f.players[0].vibrate = c.vib1;
    f.players[1].vibrate = c.vib2;
    const Parsed p = parse(f);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.cfg.padIndex[0], c.pad1);
    EXPECT_EQ(p.cfg.padIndex[1], c.pad2);
    EXPECT_EQ(p.cfg.vibrate[0], c.v1);
    EXPECT_EQ(p.cfg.vibrate[1], c.v2);
  }
}

TEST_F(Input, KeyIndexOutsideTheTableNamesNoKey) {
  KeyboardConfigFixture f = keyboardConfigRows(32);
  f.players[0].inputWay = "0";
  f.players[0].keys = {"113", "-1", "4294967296", "100000", "abc", {}, "112", "0",
                       "1",   "2",  "3",          "4",      "5",   "6", "7",  "8"};
  const Parsed p = parse(f);
  ASSERT_TRUE(p.ok);
  kyInputConfigSet(p.cfg, p.rows);
  for (int sc = 1; sc < kPlScancodeCount; ++sc) plInputHeadlessSetKey(sc, true);  // every key down
  frame();
  frame();
  // Only the rows with indices 0 to 112 light up: rows 6 on (X and later).
  EXPECT_EQ(kyPads[0].held, kKyPadX | kKyPadB | kKyPadLeftShoulder | kKyPadLeftTrigger | kKyPadLeftStick |
                                kKyPadRightShoulder | kKyPadRightTrigger | kKyPadRightStick | kKyPadBack |
                                kKyPadStart);
  for (int k : {-1, 113, 1000000}) EXPECT_EQ(kyKeyboardKeyDown(k), 0);
  EXPECT_EQ(kyKeyboardKeyDown(112), 1);
}

// A file the reader refuses (too large: the reader stops at the cap instead
// of reading it all; a named pipe, a folder or a device in its place, never
// opened as a file, so never waited on) is said in one line naming it by its
// path, not taken for a missing one.
TEST_F(Input, RefusedFileFromTheConfigFolderIsNamedByItsPath) {
  ScopedTempCwd cwd;
  const std::string file = cwd.path() + "/Config/Keyboard.cfg";
  const struct {
    const char* what;
    void (*make)(const std::string&);
    const char* why;
  } cases[] = {
      {"too large",
       [](const std::string&) {
         writeKeyboardConfigText(
             configXmlPaddedTo(keyboardConfigXml(keyboardConfigRows(32)), 4 * kKyConfigMaxBytes));
       },
       "too large for a configuration file"},
      {"named pipe", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
      {"folder", [](const std::string& f) { std::filesystem::create_directory(f); }, "not a regular file"},
      {"device", [](const std::string& f) { std::filesystem::create_symlink("/dev/zero", f); }, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(cwd.path() + "/Config");
    c.make(file);
    KY_INPUT_CONFIG cfg;
    KY_KEY_ROW rows[kKyKeyRowCount];
    plDebugCaptureBegin();
    EXPECT_EQ(kyInputConfigLoad(&cfg, rows), 0);
    const std::string log = plDebugCaptureEnd();
    EXPECT_NE(log.find(file + ": " + c.why + defaultsLine()), std::string::npos) << log;
    EXPECT_EQ(cfg.padIndex[1], 1);
    std::filesystem::remove_all(file);
  }
}

TEST_F(Input, InitReadsTheFileFromTheConfigFolder) {
  ScopedTempCwd cwd;
  plDebugCaptureBegin();
  kyInputInit();  // no file: the defaults, player 1 also on the keyboard
  const std::string missing = plDebugCaptureEnd();
  EXPECT_NE(missing.find("Keyboard.cfg: missing or unreadable" + defaultsLine()), std::string::npos) << missing;
  EXPECT_NE(missing.find("arrows or W A S D move, Space or J = A, K = B, L = X, I = Y, Q = left shoulder, "
                         "E = right shoulder, Z = left trigger, C = right trigger, Backspace or Escape = Back, "
                         "Return or keypad Enter = Start"),
            std::string::npos)
      << missing;
  EXPECT_EQ(kyInputPadIndex(0), 0);
  EXPECT_EQ(kyInputPadIndex(1), 1);
  EXPECT_EQ(kyInputDefaultKeys(0), 1);
  EXPECT_EQ(kyInputDefaultKeys(1), 0);

  KeyboardConfigFixture f = keyboardConfigRows(32);
  f.players[0].inputWay = "0";
  f.players[0].vibrate = "1";
  writeKeyboardConfig(f);
  kyPads[0].held = 7;
  plDebugCaptureBegin();
  kyInputInit();
  plDebugCaptureEnd();
  EXPECT_EQ(kyInputPadIndex(0), -1);
  EXPECT_EQ(kyInputPadIndex(1), 0);
  EXPECT_EQ(kyInputDefaultKeys(0), 0);
  EXPECT_EQ(kyInputVibrateSetting(1), 1);
  EXPECT_EQ(kyInputIsKeyboard(), 1);
  EXPECT_EQ(kyInputKeyRows(1)[0].key, 16);
  EXPECT_EQ(kyPads[0].held, 0);  // the records start over
  EXPECT_EQ(kyPads[3].repeatInterval, 5);
}

// Without Keyboard.cfg player 1 plays on the default keys with no pad at
// all, and on pad 0 and the keys together once one is plugged in; player 2
// stays on pad 1 only.
TEST_F(Input, WithoutAFileTheDefaultKeysDrivePlayerOne) {
  ScopedTempCwd cwd;
  plDebugCaptureBegin();
  kyInputInit();
  plDebugCaptureEnd();
  struct Case {
    std::vector<int> keys;  // key indices held
    uint16_t held;
  } cases[] = {
      {{67}, kKyPadStart},                   // Return
      {{106}, kKyPadStart},                  // keypad Enter
      {{22, 0}, kKyPadUp | kKyPadLeft},      // W, A
      {{83, 73, 79}, kKyPadUp | kKyPadRight},  // up, left and right arrows: right wins
      {{50, 10, 61}, kKyPadA | kKyPadB | kKyPadBack},
      {{16, 4, 25, 2}, kKyPadLeftShoulder | kKyPadRightShoulder | kKyPadLeftTrigger | kKyPadRightTrigger},
  };
  for (const Case& c : cases) {
    for (int k : c.keys) setKey(k, true);
    frame();
    frame();
    EXPECT_EQ(kyPads[0].held, c.held) << c.keys[0];
    EXPECT_EQ(kyPads[0].flags & kKyPadConnected, kKyPadConnected);
    EXPECT_EQ(kyPads[1].held, 0);
    for (int k : c.keys) setKey(k, false);
  }
  setPad(0, PlPadState{.buttons = kKyPadX});
  setKey(9, true);  // J
  frame();
  frame();
  EXPECT_EQ(kyPads[0].held, kKyPadX | kKyPadA);
}

// Player 1 on pad 0 with the default keys: the prompts follow the device he
// used last, and the keys while no pad answers. A frame where both or
// neither give input keeps the choice.
TEST_F(Input, PromptsFollowTheDeviceUsedLast) {
  ScopedTempCwd cwd;
  plDebugCaptureBegin();
  kyInputInit();
  plDebugCaptureEnd();
  EXPECT_EQ(kyInputIsKeyboard(), 0);  // before any read a pad is taken to be there
  frame();
  EXPECT_EQ(kyInputIsKeyboard(), 1);  // no pad answers
  const PlPadState idle{};
  struct Step {
    const char* what;
    PlPadState pad;
    int key;  // key index held, -1 none
    int keyboard;
  } steps[] = {
      {"a pad plugged in, idle", idle, -1, 0},
      {"a key", idle, 9, 1},
      {"nothing held", idle, -1, 1},
      {"the stick past its threshold", PlPadState{.leftX = 0x5000}, -1, 0},
      {"a key again", idle, 67, 1},
      {"a stick inside the threshold", PlPadState{.leftX = 0x3000}, -1, 1},
      {"both at once", PlPadState{.buttons = kKyPadA}, 9, 1},
      {"a trigger", PlPadState{.rightTrigger = 200}, -1, 0},
      {"a button with a key", PlPadState{.buttons = kKyPadB}, 67, 0},
  };
  for (const Step& st : steps) {
    // The keys are read before the pad step, so both arrive in one frame.
    setPad(0, st.pad);
    if (st.key >= 0) setKey(st.key, true);
    kyKeyboardUpdate();
    frame();
    EXPECT_EQ(kyInputIsKeyboard(), st.keyboard) << st.what;
    if (st.key >= 0) setKey(st.key, false);
    kyKeyboardUpdate();
  }
  plInputHeadlessSetPad(0, nullptr);
  frame();
  EXPECT_EQ(kyInputIsKeyboard(), 1) << "the pad pulled out";
  // Without the default keys the pad's player never gets key prompts.
  setConfig(0, 1);
  frame();
  EXPECT_EQ(kyInputIsKeyboard(), 0);
}

}  // namespace
