// The input script's text form: what each row holds on which frame of its
// block, and the one line a bad script is refused with. Playing a script
// through the scenes is tested on the program (gsGameRunTest.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/kyFrame.h"
#include "framework/kyTask.h"
#include "platform/plInput.h"
#include "platform/plWindow.h"
#include "shell/gsInputScript.h"
#include "tests/support/writers/system/userConfigWriter.h"

namespace {

PlPadState scriptPad(const GS_INPUT_SCRIPT& s, uint32_t block, uint64_t frame, int pad) {
  PlPadState pads[kPlPadCount] = {};
  gsInputScriptPads(s, block, frame, pads);
  return pads[pad];
}

TEST(InputScript, RowsHoldTheirButtonsAndStickOnTheirFramesOfTheirBlock) {
  GS_INPUT_SCRIPT s;
  std::string error;
  ASSERT_TRUE(gsInputScriptParse("# title\n"
                                 "10-13 0 start pulse\n"
                                 "scene 4\r\n"
                                 "\t5 1 a+down   # the menu's start row\n"
                                 "5 1 b 100 -200\n"
                                 "stage\n"
                                 "0+ 0 right 32767 0\n"
                                 "20-21 0 a\n"
                                 "25 quit\n"
                                 "on  pause\tmenu open \n",
                                 &s, &error))
      << error;
  ASSERT_EQ(s.blocks.size(), 4u);
  EXPECT_EQ(s.blocks[3].anchor, GsInputAnchor::Event);
  EXPECT_EQ(s.blocks[3].event, "pause menu open");
  EXPECT_EQ(s.blocks[1].anchor, GsInputAnchor::Scene);
  EXPECT_EQ(s.blocks[1].scene, 4);
  EXPECT_EQ(s.blocks[2].anchor, GsInputAnchor::Stage);
  EXPECT_EQ(s.padsUsed, 0x3);
  EXPECT_EQ(s.blocks[2].quit, 25u);
  EXPECT_EQ(s.blocks[0].quit, UINT32_MAX);

  const struct {
    uint32_t block;
    uint64_t frame;
    int pad;
    uint16_t buttons;
    int16_t x, y;
  } cases[] = {
      {0, 9, 0, 0, 0, 0},                                    // before the row
      {0, 10, 0, kPlPadStart, 0, 0},                         // a pulse: down on its even frames
      {0, 11, 0, 0, 0, 0},                                   // up on its odd ones
      {0, 12, 0, kPlPadStart, 0, 0},
      {0, 14, 0, 0, 0, 0},                                   // past the range
      {1, 10, 0, 0, 0, 0},                                   // another block's frames
      {1, 5, 1, kPlPadA | kPlPadDown | kPlPadB, 100, -200},  // rows of one frame add up
      {2, 0, 0, kPlPadRight, 32767, 0},
      {2, 21, 0, kPlPadRight | kPlPadA, 32767, 0},
      {2, 4000000000ull, 0, kPlPadRight, 32767, 0},          // "F+" lasts until the block ends
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "block " << c.block << " frame " << c.frame);
    const PlPadState p = scriptPad(s, c.block, c.frame, c.pad);
    EXPECT_EQ(p.buttons, c.buttons);
    EXPECT_EQ(p.leftX, c.x);
    EXPECT_EQ(p.leftY, c.y);
  }
}

// A tap, played: the key goes down and up again within its frame, so the
// next read of the keyboard sees it down and the one after up.
TEST(InputScript, ATapPlayedIsDownForOneReadOfTheKeyboard) {
  GS_INPUT_SCRIPT s;
  std::string error;
  ASSERT_TRUE(gsInputScriptParse("0 tap space\n", &s, &error)) << error;
  ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Headless));
  plInputHeadlessReset();
  ASSERT_TRUE(plKeyboardOpen());
  ASSERT_EQ(kyDefaultTaskManager, nullptr);
  ASSERT_NE(kyTaskManagerCreate(16, 64), nullptr);
  kyFrameCountReset();
  ASSERT_TRUE(gsInputScriptPlay(s));
  kyTaskManagerRun(kyDefaultTaskManager);  // frame 0 of the block: the tap
  constexpr int kSpaceKey = 44;  // its USB usage number
  uint8_t keys[kPlScancodeCount];
  EXPECT_TRUE(plKeyboardRead(keys));
  EXPECT_EQ(keys[kSpaceKey], 1);
  EXPECT_TRUE(plKeyboardRead(keys));
  EXPECT_EQ(keys[kSpaceKey], 0) << "the tap was held";
  gsInputScriptStop();
  kyTaskManagerDestroy(kyDefaultTaskManager);
  plInputHeadlessReset();
  plInputSystemTerm();
  plWindowSystemTerm();
}

TEST(InputScript, RefusesABadLineNamingIt) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"0 0 jump", "line 1: unknown button \"jump\""},
      {"0 tap f1", "line 1: unknown key \"f1\""},
      {"\n0 4 a", "line 2: the pad is 0 to 3, not \"4\""},
      {"0 0 a+", "line 1: unknown button \"\""},
      {"5-4 0 a", "line 1: bad frames \"5-4\""},
      {"-1 0 a", "line 1: bad frames \"-1\""},
      {"4294967296 0 a", "line 1: bad frames \"4294967296\""},
      {"99999999999999999999 0 a", "line 1: bad frames \"99999999999999999999\""},
      {"0 0 a 32768 0", "line 1: the stick takes two numbers from -32768 to 32767"},
      {"0 0 a 1", "line 1: a row is FRAMES PAD BUTTONS [X Y] [pulse]"},
      {"0 0", "line 1: a row is FRAMES PAD BUTTONS [X Y] [pulse]"},
      {"scene 20", "line 1: \"scene\" needs a scene number from 1 to 19"},
      {"scene", "line 1: \"scene\" needs a scene number from 1 to 19"},
      {"stage 3", "line 1: \"stage\" takes nothing after it"},
      {"on", "line 1: \"on\" needs the text an event begins with"},
      {"1-2 quit", "line 1: bad frame \"1-2\""},
  };
  for (const auto& c : cases) {
    GS_INPUT_SCRIPT s;
    std::string error;
    EXPECT_FALSE(gsInputScriptParse(c.text, &s, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(InputScript, LoadNamesTheFileItRefuses) {
  ScopedTempCwd cwd;
  GS_INPUT_SCRIPT s;
  std::string error;
  // Nothing that is not a regular file is read, and none is waited on (a
  // named pipe without a writer would hold a plain open for ever).
  std::filesystem::create_directory(cwd.path() + "/folder");
  ASSERT_EQ(mkfifo((cwd.path() + "/pipe").c_str(), 0600), 0);
  for (const auto& [name, why] : {std::pair{"none.txt", "no such file"}, std::pair{"folder", "not a regular file"},
                                  std::pair{"pipe", "not a regular file"}}) {
    EXPECT_FALSE(gsInputScriptLoad(cwd.path() + "/" + name, &s, &error));
    EXPECT_EQ(error, cwd.path() + "/" + name + ": the input script cannot be read (" + why + ")");
  }
  std::ofstream(cwd.path() + "/bad.txt") << "0 0 a\nscene x\n";
  EXPECT_FALSE(gsInputScriptLoad(cwd.path() + "/bad.txt", &s, &error));
  EXPECT_EQ(error, cwd.path() + "/bad.txt: line 2: \"scene\" needs a scene number from 1 to 19");
  std::ofstream(cwd.path() + "/long.txt") << std::string(kGsInputScriptMaxBytes + 1, '#');
  EXPECT_FALSE(gsInputScriptLoad(cwd.path() + "/long.txt", &s, &error));
  EXPECT_NE(error.find("long.txt: the input script is longer than"), std::string::npos) << error;
}

}  // namespace
