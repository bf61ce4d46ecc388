/*
 * Writes raw input into the shared globals (the pad records, the peers' inputs, the demo word),
 * lets gmPlyReadInput take it in, and checks what lands in the player's work. Each call stands for
 * one frame and is compared with the state the call before left, so the order and number of reads
 * in a test matter. The fixture puts the globals at rest before and after each test and gives the
 * player the hook and button map that the reads go through.
 */
#include "framework/kyPad.h"
#include "game/player/base/gmPlyInput.h"
#include "shell/gsPlayInput.h"
#include "shell/gsSysSettings.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

class PlyInputTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    for (KY_PAD& pad : kyPads) pad = KY_PAD{};
    gsPlayInput[0] = gsPlayInput[1] = GS_PLAY_INPUT{};
    gmPlyDemoInput = 0;
    gsMainPadIndex = 0;
    gsButtonLayout = 0;
    p->inputHook = gmPlyDefaultInputHook;
    gmPlyInitButtonRemap(p);
  }
  // The pad records at rest again: later tests of the program make players
  // that read pad 0.
  void TearDown() override {
    for (KY_PAD& pad : kyPads) pad = KY_PAD{};
    gsPlayInput[0] = gsPlayInput[1] = GS_PLAY_INPUT{};
    gmPlyDemoInput = 0;
    gsMainPadIndex = savedMainPad;
    gsButtonLayout = savedLayout;
    PlyTest::TearDown();
  }
  // Initialised when the fixture is built, before SetUp zeroes both globals, so TearDown can put
  // back the values from before the test.
  const int32_t savedMainPad = gsMainPadIndex;
  const int32_t savedLayout = gsButtonLayout;
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
};

TEST_F(PlyInputTest, RepeatAfterThirtyThenEveryFive) {
  kyPads[0].held = 0x1000;
  std::vector<int> pulses;
  // One read per frame with the button down throughout: pressed shows in frame 1 only, and the
  // first repeat comes at read 30, not at the press.
  for (int f = 1; f <= 45; ++f) {
    gmPlyReadInput(p);
    if (f == 1) {
      EXPECT_EQ(p->pressed, 0x1000);
    }
    if (f == 2) {
      EXPECT_EQ(p->pressed, 0);
    }
    if (p->repeated & 0x1000) pulses.push_back(f);
  }
  EXPECT_EQ(pulses, (std::vector<int>{30, 35, 40, 45}));
  kyPads[0].held = 0;
  gmPlyReadInput(p);
  EXPECT_EQ(p->released, 0x1000);
  EXPECT_EQ(p->held, 0);
}

TEST_F(PlyInputTest, StickTriggerAndStrength) {
  struct Case {
    int16_t stickX;
    uint16_t buttons;
    int32_t strength;
    int32_t scaled;
  };
  // A stick within 0x2000 counts as centred, and only then does a direction button give the full
  // 0x7fff: 0x4000 with button 8 stays 0x4000. The scaled value needs a direction button and is
  // twice the part beyond 0x4000: 0x7fff - 0x4000 = 0x3fff, doubled 0x7ffe.
  const Case cases[] = {
      {0x2000, 0, 0, 0},          {0x2001, 0, 0x2001, 0},         {-0x2001, 0, -0x2001, 0},
      {0x2000, 8, 0x7fff, 0x7ffe}, {0, 4, -0x7fff, -0x7ffe},       {0x4000, 8, 0x4000, 0},
      {0x7fff, 0, 0x7fff, 0},      {0x7fff, 8, 0x7fff, 0x7ffe},
  };
  for (const Case& c : cases) {
    kyPads[0].leftX = c.stickX;
    kyPads[0].held = c.buttons;
    gmPlyReadInput(p);
    EXPECT_EQ(p->stickStrength, c.strength) << c.stickX << " " << c.buttons;
    EXPECT_EQ(gmPlyStickStrength(p), c.scaled) << c.stickX << " " << c.buttons;
  }
  kyPads[0].rightTrigger = 255;
  gmPlyReadInput(p);
  EXPECT_EQ(p->triggerBalance, 32767);
  kyPads[0].rightTrigger = 7;
  kyPads[0].leftTrigger = 7;
  gmPlyReadInput(p);
  EXPECT_EQ(p->triggerBalance, 0);
  EXPECT_EQ(p->prevTriggerBalance, 32767);
  // On the cart the trigger balance steers.
  kyPads[0].held = 0;
  // The stick is still at 0x7fff from the last case, so the cart's answers below show that it goes
  // by the triggers, 200 left against 7 right.
  kyPads[0].leftTrigger = 200;
  gmPlyReadInput(p);
  EXPECT_EQ(gmPlyInputLeft(p), 0);
  p->status |= kGmPlyStCart;
  EXPECT_EQ(gmPlyInputLeft(p), 1);
  EXPECT_EQ(gmPlyInputRight(p), 0);
}

TEST_F(PlyInputTest, DirectionBitsRemapAndFreeze) {
  kyPads[0].held = 0x8 | 0x800 | 0x20;  // 0x20 is not read
  kyPads[0].dirHeld = 0x4;  // the stick's direction wins over the pad's
  gmPlyReadInput(p);
  EXPECT_EQ(p->held, 0x4 | 0x800);
  p->remap[4] = 0x2000;  // 0x1000 reads as 0x2000
  EXPECT_EQ(gmPlyRemapButtons(p, 0x1000), 0x2000);
  EXPECT_EQ(gmPlyRemapButtons(p, 0x8000), 0x8000);
  // The pad is emptied after the freeze, so the buttons seen below can only be those of the read
  // before.
  p->mode |= kGmPlyMdInputFrozen;
  kyPads[0].held = 0;
  kyPads[0].dirHeld = 0;
  gmPlyReadInput(p);
  EXPECT_EQ(p->held, 0x4 | 0x800);  // kept
}

TEST_F(PlyInputTest, LockTimerAndLockFlag) {
  kyPads[0].held = 0x1000;
  // Each read takes 1 off the timer, 2 to 1 to 0. The pad gets through again on the third read,
  // which finds the timer at 0.
  p->inputLockTimer = 2.0f;
  gmPlyReadInput(p);
  EXPECT_EQ(p->held, 0);
  EXPECT_EQ(p->inputLockTimer, 1.0f);
  gmPlyReadInput(p);
  EXPECT_EQ(p->inputLockTimer, 0.0f);
  gmPlyReadInput(p);
  EXPECT_EQ(p->held, 0x1000);
  // The button was held one read earlier, yet the lock reports no release either: all four words
  // go to 0.
  p->status |= kGmPlyStInputLocked;
  gmPlyReadInput(p);
  EXPECT_EQ(p->held | p->pressed | p->released | p->repeated, 0);
  EXPECT_EQ(p->inputLockTimer, 0.0f);
}

TEST_F(PlyInputTest, DemoMode) {
  gmPlayMode = 2;
  kyPads[0].held = 0x1000 | 0x20 | 0x1;
  gmPlyDemoInput = 0x4;
  gmPlyReadInput(p);
  EXPECT_EQ(p->held, 0x1000 | 0x4);
  EXPECT_EQ(p->stickStrength, -0x7fff);
  EXPECT_EQ(p->triggerBalance, -0x7fff);
  // The pad still holds 0x1000, but this demo word drops it. The new direction 0x8 does not count
  // as pressed.
  gmPlyDemoInput = 0x2 | 0x10;
  gmPlyReadInput(p);
  EXPECT_EQ(p->held, 0x8);
  EXPECT_EQ(p->pressed, 0);
  EXPECT_EQ(p->stickStrength, 0x7fff);
}

TEST_F(PlyInputTest, OnlineSourcesAndConfirm) {
  gmGameFlags = kGmGfOnline;
  gsMainPadIndex = 1;
  gsPlayInput[0].held = 0x1000;  // this peer's
  gsPlayInput[1].held = 0x2000;  // the other peer's
  p->padIndex = 1;
  EXPECT_EQ(gmPlyInputSource(p), 1);
  gmPlyReadInput(p);
  EXPECT_EQ(p->held, 0x1000);
  PlyRecord other;
  // SetUp prepares only p, so a second player needs its own hook and button map before it can
  // read.
  other.p->inputHook = gmPlyDefaultInputHook;
  gmPlyInitButtonRemap(other.p);
  other.p->padIndex = 255;
  EXPECT_EQ(gmPlyInputSource(other.p), 2);
  gmPlyReadInput(other.p);
  EXPECT_EQ(other.p->held, 0x2000);
  EXPECT_EQ(gmPlyConfirmPressed(other.p), 0);  // 0x1000 without flag 0x40000
  gmGameFlags |= kGmGfPeerExtra;
  EXPECT_EQ(gmPlyConfirmPressed(other.p), 1);
  gmGameFlags = 0;
  // Set by hand in place of a read: offline, the confirm button depends on the layout, and 0x2000
  // confirms in layout 0 but not in layout 1.
  p->pressed = 0x2000;
  EXPECT_EQ(gmPlyConfirmPressed(p), 1);
  gsButtonLayout = 1;
  EXPECT_EQ(gmPlyConfirmPressed(p), 0);
}

}  // namespace
