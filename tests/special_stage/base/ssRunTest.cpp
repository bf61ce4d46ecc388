// The run record and the input of the two player slots.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/kyPad.h"
#include "special_stage/base/ssInput.h"
#include "special_stage/base/ssRun.h"
#include "tests/special_stage/ssTestFixture.h"

namespace {

class SsRun : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    ssRunCreate();
    ASSERT_NE(ssRunInst, nullptr);
  }
  static void pad(int index, uint16_t held, uint16_t pressed = 0, int16_t x = 0) {
    kyPads[index].held = held;
    kyPads[index].pressed = pressed;
    kyPads[index].leftX = x;
  }
};

TEST_F(SsRun, TheResetClearsAllButTheKeptWords) {
  std::memset(ssRunInst, 0x5A, sizeof(SS_RUN_RECORD));
  ssRunInst->player[0].pushValue = 11;
  ssRunInst->player[1].pushValue = 12;
  ssRunInst->switchPlayer = 1;
  ssRunInst->switchVariant = 9;
  ssRunReset();
  SS_RUN_RECORD want{};
  want.player[0].pushValue = 11;
  want.player[1].pushValue = 12;
  want.player[0].markFloat = want.player[1].markFloat = 32767.0f;
  want.switchPlayer = 1;
  want.switchVariant = 9;
  want.gateFailFrames = -1;
  want.gateState = kSsGateNone;
  EXPECT_EQ(std::memcmp(ssRunInst, &want, sizeof want), 0);
  // Marks and pushes.
  ssRunSetMark(1, 5);
  EXPECT_EQ(ssRunInst->player[1].markValue, 5);
  EXPECT_EQ(ssRunInst->player[1].markFloat, 32767.0f);
  ssRunPush(0, 40000.0f, 30, 7);
  EXPECT_EQ(ssRunInst->player[0].pushFlag, 1);
  EXPECT_FLOAT_EQ(ssRunInst->player[0].pushAngle, 40000.0f + 32767.0f - 65535.0f);
}

TEST_F(SsRun, RingTotalsAndLosses) {
  const struct {
    uint32_t rings0, pending0, rings1, pending1, total;
  } cases[] = {
      {999, 0, 999, 0, 999}, {1200, 0, 0, 0, 999}, {10, 4, 5, 0, 11}, {3, 5, 7, 2, 5}, {0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ssRunInst->player[0].rings = c.rings0;
    ssRunInst->player[0].ringsPending = c.pending0;
    ssRunInst->player[1].rings = c.rings1;
    ssRunInst->player[1].ringsPending = c.pending1;
    EXPECT_EQ(ssRunRingTotal(), c.total) << c.rings0 << " " << c.rings1;
  }
  ssRunInst->player[1].rings = 10;
  ssRunLoseRings(5, 4);  // read as player 1
  EXPECT_EQ(ssRunInst->player[1].rings, 6u);
  ssRunLoseRings(1, 6);
  EXPECT_EQ(ssRunInst->player[1].rings, 0u);
}

// One player: queries come before the frame's record, so the partner's jump
// press arrives exactly 20 frames after the lead's; while the trigger
// countdown runs its stick is 30 frames old.
TEST_F(SsRun, OnePlayerThePartnerReplaysTheLeadsInput) {
  ssCoopMode = 0;
  gmStartValue[0] = 0;
  ssInputInit();
  ASSERT_NE(ssInput.history, nullptr);
  EXPECT_EQ(ssInput.pad[1], -1);
  int partnerJump = -1;
  float stickAt[80] = {};
  for (int f = 0; f < 80; ++f) {
    const int16_t x = static_cast<int16_t>(f == 20 ? 32767 : f == 30 ? -32767 : 0);
    pad(0, f == 5 ? kKyPadA : 0, f == 5 ? kKyPadA : 0, x);
    if (ssInputJumpPressed2() && partnerJump < 0) partnerJump = f;
    ssRunInst->triggerCountdown = f >= 50 ? 1 : 0;
    stickAt[f] = ssInputStick2();
    ssInputRecord();
  }
  EXPECT_EQ(partnerJump, 25);
  EXPECT_EQ(stickAt[40], -1.0f);  // slot 0's stick of frame 20, negated
  EXPECT_EQ(stickAt[50], -1.0f);  // the trigger: frame 20's, now 30 back
  EXPECT_EQ(stickAt[60], 1.0f);   // frame 30's
  EXPECT_EQ(ssInputAction(1), 0);
  ssInputRelease();
  ssCoopMode = 0;
  ssInputInit();
  ssInputRelease();
  EXPECT_EQ(ssInputJumpPressed2(), 0);  // without a history
}

TEST_F(SsRun, TwoPlayersReadTheirOwnPads) {
  ssCoopMode = kSsCoopLocal;
  gmStartValue[0] = 1;
  gmStartValue[1] = 0;
  gsMainPadIndex = 0;
  ssInputInit();
  EXPECT_EQ(ssInput.history, nullptr);
  EXPECT_EQ(ssInput.pad[0], 1);
  EXPECT_EQ(ssInput.pad[1], 0);
  EXPECT_EQ(ssInput.mainSlot, 1);
  pad(1, kKyPadX, 0, -15000);
  pad(0, kKyPadB, kKyPadY | kKyPadB);
  EXPECT_EQ(ssInputActionHeld(), 1);
  EXPECT_EQ(ssInputJumpHeld(), 0);
  EXPECT_FLOAT_EQ(ssInputStick(), 5000.0f / 12767.0f);
  EXPECT_EQ(ssInputActionHeld2(), 0);
  EXPECT_EQ(ssInputActionPressed2(), 1);
  EXPECT_EQ(ssInputJumpPressed2(), 1);
  EXPECT_EQ(ssInputJumpHeld2(), 1);
  // Start: 1 for the main slot's pad, 2 for the other's.
  pad(0, kKyPadStart, kKyPadStart);
  EXPECT_EQ(ssInputPausePressed(), 1);
  pad(0, 0);
  pad(1, kKyPadStart, kKyPadStart);
  EXPECT_EQ(ssInputPausePressed(), 2);
}

// Online: records cross the wire as 4 bytes; a stored record adds a pressed
// bit only on the edge of its held bit. Pause is both shoulders held.
TEST_F(SsRun, OnlineRecordsAddPressedBitsOnlyOnAHeldEdge) {
  ssCoopMode = kSsCoopOnline;
  gsMainPadIndex = 2;
  gmStartValue[0] = 3;
  ssInputInit();
  EXPECT_EQ(ssInput.pad[0], -1);
  EXPECT_EQ(ssInput.pad[1], 2);
  EXPECT_EQ(ssInput.mainSlot, 1);
  // The local record: held bits and the d-pad inside the dead zone.
  pad(2, kKyPadX | kKyPadA | kKyPadLeft, 0, 9000);
  SS_NET_INPUT local{};
  local.check = 0xC3;
  ssInputMakeRecord(&local);
  EXPECT_EQ(local.buttons, kSsNetActionHeld | kSsNetJumpHeld);
  EXPECT_EQ(local.stickX, -32767);
  EXPECT_EQ(ssInput.edges, 0xFu);
  uint8_t wire[kSsNetInputBytes];
  ssNetInputWrite(local, wire);
  EXPECT_EQ(std::vector<uint8_t>(wire, wire + 4), (std::vector<uint8_t>{0xC3, 0x0A, 0x01, 0x80}));
  const SS_NET_INPUT back = ssNetInputRead(wire);
  EXPECT_EQ(back.check, 0xC3);
  EXPECT_EQ(back.stickX, -32767);
  ssInputStoreRecord(back, 0);  // the main slot: slot 1
  EXPECT_EQ(ssInputActionPressed2(), 1);
  EXPECT_EQ(ssInputJumpPressed2(), 1);
  EXPECT_EQ(ssInputStick2(), 1.0f);
  ssInputStoreRecord(back, 0);
  EXPECT_EQ(ssInputJumpPressed2(), 0);
  EXPECT_EQ(ssInputJumpHeld2(), 1);
  // The peer's record goes to slot 0.
  SS_NET_INPUT peer{0, kSsNetJumpHeld, 20000};
  ssInputStoreRecord(peer, 1);
  EXPECT_EQ(ssInputJumpPressed(), 1);
  EXPECT_EQ(ssInputActionHeld(), 0);
  EXPECT_FLOAT_EQ(ssInputStick(), -10000.0f / 12767.0f);
  // Pause: both shoulders of the main pad.
  pad(2, kKyPadLeftShoulder, kKyPadStart);
  EXPECT_EQ(ssInputPausePressed(), 0);
  pad(2, kKyPadLeftShoulder | kKyPadRightShoulder);
  EXPECT_EQ(ssInputPausePressed(), 1);
}

TEST_F(SsRun, StickValuesAndTheDPad) {
  const struct {
    int32_t raw;
    float unit;
  } units[] = {{0, 0.0f},           {9999, 0.0f},    {10000, 0.0f},  {-10000, 0.0f},
               {22766, 12766.0f / 12767.0f},         {-22766, -12766.0f / 12767.0f},
               {22767, 1.0f},       {-32768, -1.0f}, {16000, 6000.0f / 12767.0f}};
  for (const auto& u : units) EXPECT_FLOAT_EQ(ssStickToUnit(u.raw), u.unit) << u.raw;
  const struct {
    int16_t x;
    uint16_t held;
    int32_t want;
  } pads[] = {{10000, kKyPadRight, 32767}, {-10000, kKyPadLeft, -32767}, {10001, kKyPadLeft, 10001},
              {500, 0, 0}, {-12000, kKyPadRight, -12000}};
  for (const auto& p : pads) {
    pad(1, p.held, 0, p.x);
    EXPECT_EQ(ssPadStickX(1), p.want) << p.x;
  }
  EXPECT_EQ(ssPadStickX(4), 0);
  EXPECT_EQ(ssPadStickX(-1), 0);
}

}  // namespace
