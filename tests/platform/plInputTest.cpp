#include <gtest/gtest.h>

#include <set>

#include "platform/plInput.h"
#include "platform/plWindow.h"

namespace {

constexpr int kA = 4;
constexpr int kSpace = 44;

TEST(KeyTable, IndicesNameTheKeysInTheirOrder) {
  // Scancodes are USB keyboard usage numbers.
  struct Case {
    int index;
    int scancode;
  } cases[] = {
      {0, 4},     // A
      {25, 29},   // Z
      {26, 39},   // 0
      {27, 30},   // 1
      {35, 38},   // 9
      {36, 52},   // apostrophe
      {50, 44},   // space
      {52, 226},  // left alt
      {61, 42},   // backspace
      {65, 81},   // down arrow
      {67, 40},   // return
      {68, 41},   // escape
      {73, 80},   // left arrow
      {79, 79},   // right arrow
      {83, 82},   // up arrow
      {84, 58},   // F1
      {95, 69},   // F12
      {96, 98},   // numeric pad 0
      {105, 97},  // numeric pad 9
      {106, 88},  // numeric pad enter
      {112, 85},  // numeric pad multiply
      {-1, 0},
      {113, 0},
      {1 << 30, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(plKeyIndexScancode(c.index), c.scancode) << c.index;
  // Every index names a key; only the three keys of Japanese layouts share
  // a scancode with the key at their place.
  std::set<int> distinct;
  for (int i = 0; i < kPlKeyIndexCount; ++i) {
    EXPECT_NE(plKeyIndexScancode(i), 0) << i;
    distinct.insert(plKeyIndexScancode(i));
  }
  EXPECT_EQ(distinct.size(), 110u);
}

TEST(HeadlessInput, ScriptedPadsAndKeysFollowTheWindowSystem) {
  ASSERT_TRUE(plWindowSystemInit(PlWindowBackend::Headless));
  plInputHeadlessReset();
  PlPadState s{.buttons = kPlPadA, .leftY = -5};
  plInputHeadlessSetPad(3, &s);
  PlPadState out;
  EXPECT_TRUE(plPadRead(3, &out));
  EXPECT_EQ(out.buttons, kPlPadA);
  EXPECT_EQ(out.leftY, -5);
  EXPECT_FALSE(plPadRead(0, &out));
  EXPECT_FALSE(plPadRead(4, &out));
  EXPECT_EQ(out.buttons, 0);

  uint8_t keys[kPlScancodeCount];
  plInputHeadlessSetKey(kSpace, true);
  ASSERT_TRUE(plKeyboardOpen());
  EXPECT_TRUE(plKeyboardRead(keys));
  EXPECT_EQ(keys[kSpace], 1);
  EXPECT_EQ(keys[kA], 0);
  // A key pressed and let go between two reads is down for the next read
  // only.
  plInputHeadlessSetKey(kA, true);
  plInputHeadlessSetKey(kA, false);
  EXPECT_TRUE(plKeyboardRead(keys));
  EXPECT_EQ(keys[kA], 1);
  EXPECT_TRUE(plKeyboardRead(keys));
  EXPECT_EQ(keys[kA], 0) << "a key pressed once reads as held";
  EXPECT_EQ(keys[kSpace], 1);

  // The window system's end closes the keyboard; the script stays.
  plWindowSystemTerm();
  EXPECT_FALSE(plKeyboardRead(keys));
  EXPECT_EQ(keys[kSpace], 0);
  ASSERT_TRUE(plKeyboardOpen());
  EXPECT_TRUE(plKeyboardRead(keys));
  EXPECT_EQ(keys[kSpace], 1);
  plKeyboardClose();

  plInputHeadlessSetKeyboardPresent(false);
  EXPECT_FALSE(plKeyboardOpen());
  plInputHeadlessReset();
  plInputSystemTerm();
}

}  // namespace
