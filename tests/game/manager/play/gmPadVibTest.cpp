/*
 * Steps the pad vibration task one pass at a time and compares the first pad's left motor with
 * hand-worked strengths. The fixture creates the task with the vibration flag set, and the tests
 * hand requests to gmPadVibStart, whose result tells whether the request was taken. The records in
 * gmPadVibWork are the shared state: starting fills one, passes advance its elapsed time, and
 * stopping or running out frees its priority again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/gsTask.h"
#include "framework/kyPad.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "shell/gsSysRecord.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

class PadVibTest : public uitest::TaskPoolTest {
 protected:
  void SetUp() override {
    TaskPoolTest::SetUp();
    kyPadInit(kyPads, kKyPadCount);
    gmGameFlags = kGmGfVibration;
    gmMainStatus = 0;
    gsSysHold = 0;
    gmObjSys = GM_OBJ_SYS{};
    gmObjSys.timeStep = 1.0f;
    // Index 7 is the entry meant to be refused: its record must hold pad -1, and a start on it
    // must return 0.
    const int32_t pads[2] = {0, 7};
    ASSERT_NE(gmPadVibCreate(2, pads), nullptr);
  }
  void TearDown() override {
    // A test may have ended the task itself. The work pointer must be null right after the end,
    // with no pass in between.
    if (gmPadVibTask()) kyTaskEnd(gmPadVibTask()->task);
    EXPECT_EQ(gmPadVibWork, nullptr);
    gmGameFlags = 0;
    TaskPoolTest::TearDown();
  }
  static uint16_t motor() { return kyPads[0].leftMotor; }
  // Both motors get the same strength, and the default duration of -1 means the request has no
  // end.
  static GM_PAD_VIB_REQUEST constant(uint16_t s, float duration = -1.0f, int32_t level = 0) {
    return {kGmPadVibConstant, duration, 0, 0, 0, s, s, level};
  }
};

TEST_F(PadVibTest, CreationTakesValidPadsOnly) {
  EXPECT_EQ(gmPadVibWork->rec[0].pad, 0);
  EXPECT_EQ(gmPadVibWork->rec[1].pad, -1);
  EXPECT_EQ(gmPadVibWork->rec[0].duration, -1.0f);
  EXPECT_EQ(gmPadVibTask()->task->priority, 0x1080);
  EXPECT_EQ(gmPadVibTask()->pauseLevel, 4);
  EXPECT_EQ(gmPadVibStart(1, constant(0x2000)), 0);
}

TEST_F(PadVibTest, AWeakerRequestDoesNotReplaceAStrongerOne) {
  ASSERT_EQ(gmPadVibStart(0, constant(0x2000)), 1);
  EXPECT_EQ(motor(), 0x2000);
  EXPECT_EQ(gmPadVibStart(0, constant(0x1000)), 0);
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 0x2000);
  // Equal strength is enough to replace: 0x2000 against a held priority of 0x2000 is taken, while
  // 0x1000 was refused.
  EXPECT_EQ(gmPadVibStart(0, constant(0x2000, 5.0f)), 1);
  EXPECT_EQ(gmPadVibStart(0, constant(0x3000)), 1);
  pass();
  EXPECT_EQ(motor(), 0x3000);
}

TEST_F(PadVibTest, FadeOutRunsFullThenFallsLinearly) {
  // A length of 60 with a fade of 20 leaves 40 passes at full strength. Pass 50 then gives 1000 *
  // 10 / 20 + 0.5, truncated to 500.
  ASSERT_EQ(gmPadVibStart(0, {kGmPadVibFadeOut, 60, 20, 0, 0, 1000, 1000, 0}), 1);
  for (int f = 1; f <= 40; ++f) {
    pass();
    ASSERT_EQ(motor(), 1000) << f;
  }
  for (int f = 41; f <= 60; ++f) {
    pass();
    // 1000 * (60 - f) / 20 + 0.5, truncated.
    ASSERT_EQ(motor(), static_cast<uint16_t>(1000.0f * ((60.0f - f) / 20.0f) + 0.5f)) << f;
  }
  EXPECT_EQ(motor(), 0);
  EXPECT_EQ(gmPadVibWork->rec[0].kind, kGmPadVibOff);
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 0);
}

TEST_F(PadVibTest, FadeInRoundsByAddingAHalf) {
  ASSERT_EQ(gmPadVibStart(0, {kGmPadVibFadeIn, 100, 3, 0, 0, 1000, 1000, 0}), 1);
  // Thirds of 1000 with a half added: 333.8, 667.2 and 1000.5 truncate to these values, and full
  // strength then holds.
  const uint16_t want[] = {333, 667, 1000, 1000};
  for (uint16_t w : want) {
    pass();
    EXPECT_EQ(motor(), w);
  }
  // Without an end the elapsed time never moves, so the fade stays at 0.
  gmPadVibStop(0);
  ASSERT_EQ(gmPadVibStart(0, {kGmPadVibFadeIn, -1, 3, 0, 0, 1000, 1000, 0}), 1);
  pass();
  EXPECT_EQ(motor(), 0);
}

TEST_F(PadVibTest, PulsesAlternateOnAndOff) {
  ASSERT_EQ(gmPadVibStart(0, {kGmPadVibPulse, -1, 0, 2, 3, 500, 500, 0}), 1);
  std::vector<uint16_t> seen;
  for (int f = 0; f < 10; ++f) {
    pass();
    seen.push_back(motor());
  }
  // Two on and three off make a period of five. Counting passes from 1, the motor runs when the
  // count modulo 5 is below 2, so pass 1 is on, 2 to 4 are off, and 5 and 6 are on.
  EXPECT_EQ(seen, (std::vector<uint16_t>{500, 0, 0, 0, 500, 500, 0, 0, 0, 500}));
}

TEST_F(PadVibTest, HeldRecordsKeepTheirElapsedTime) {
  ASSERT_EQ(gmPadVibStart(0, constant(0x2000, 10.0f, 2)), 1);
  pass();
  EXPECT_EQ(gmPadVibWork->rec[0].elapsed, 1.0f);
  struct Case {
    int pauseCur;
    int hold;
    uint32_t status;
    uint32_t bit;
  };
  // The record was started with level 2, so a pause at level 2 already holds it. A pauseCur of -1
  // stands for no pause in this table.
  const Case cases[] = {{2, 0, 0, kGmPadVibHeldPause}, {-1, 1, 0, kGmPadVibHeldHold},
                        {-1, 0, kGmStMissBlocked, kGmPadVibHeldStatus}};
  for (const Case& c : cases) {
    gmObjSys.sysFlags = c.pauseCur >= 0 ? kGmSysPaused : 0;
    gmObjSys.pauseCur = c.pauseCur;
    gsSysHold = c.hold;
    gmMainStatus = c.status;
    pass();
    EXPECT_EQ(motor(), 0);
    EXPECT_NE(gmPadVibWork->rec[0].flags & c.bit, 0u);
    EXPECT_EQ(gmPadVibWork->rec[0].elapsed, 1.0f);
  }
  // A pause below the record's level does not hold it.
  gmObjSys.sysFlags = kGmSysPaused;
  gmObjSys.pauseCur = 1;
  gsSysHold = 0;
  gmMainStatus = 0;
  pass();
  EXPECT_EQ(motor(), 0x2000);
  EXPECT_EQ(gmPadVibWork->rec[0].flags, 0u);
  // The three held passes added nothing: the count goes on from 1 to 2.
  EXPECT_EQ(gmPadVibWork->rec[0].elapsed, 2.0f);
}

TEST_F(PadVibTest, WithoutTheVibrationFlagNothingVibrates) {
  // The fixture's task was created with the flag set, so it has to go before one can be created
  // without it.
  kyTaskEnd(gmPadVibTask()->task);
  EXPECT_EQ(kyPads[0].vibrationOn, 0);
  gmGameFlags = 0;
  const int32_t pads[1] = {0};
  ASSERT_NE(gmPadVibCreate(1, pads), nullptr);
  EXPECT_EQ(gmPadVibStart(0, constant(0x4000)), 0);
  // gmPadVibStart refuses here, so filling the record by hand is the way to show that the pass
  // itself keeps the motor at 0.
  gmPadVibWork->rec[0].kind = kGmPadVibConstant;  // written directly, as objects do
  gmPadVibWork->rec[0].strength[0] = 0x4000;
  pass();
  EXPECT_EQ(motor(), 0);
}

TEST_F(PadVibTest, StopSilencesAtOnce) {
  ASSERT_EQ(gmPadVibStart(0, constant(0x2000)), 1);
  gmPadVibStop(0);
  EXPECT_EQ(motor(), 0);
  EXPECT_EQ(gmPadVibWork->rec[0].priority, 0);
  // Had the old priority of 0x2000 survived the stop, this much weaker request would be refused.
  EXPECT_EQ(gmPadVibStart(0, constant(0x100)), 1);
}

}  // namespace
