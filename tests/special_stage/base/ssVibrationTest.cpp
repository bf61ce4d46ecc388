// The special stage's pad vibration: requests turned into motor values once
// a frame, a value sent only when it changes, and the game flag that
// switches the pads' vibration on.
#include <gtest/gtest.h>

#include "framework/kyPad.h"
#include "platform/plInput.h"
#include "special_stage/base/ssUtil.h"
#include "special_stage/base/ssVibration.h"
#include "tests/special_stage/ssTestFixture.h"

namespace {

// A motor value no request gives: a send overwrites it.
constexpr uint16_t kUnsent = 0x1234;

class SsVibration : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    gmGameFlags = 0x40;
    ssVibrationCreate();
    ASSERT_NE(ssVibrationInst, nullptr);
  }
  // One frame; the value sent to pad 0, or kUnsent.
  uint16_t sent() {
    kyPads[0].leftMotor = kyPads[0].rightMotor = kUnsent;
    frame();
    EXPECT_EQ(kyPads[0].leftMotor, kyPads[0].rightMotor);
    return kyPads[0].leftMotor;
  }
};

TEST_F(SsVibration, AWeakRequestVibratesOneFrameShortThenSendsZeroOnce) {
  ASSERT_NE(uitest::findTask("SsVibration"), nullptr);
  ssVibrationRequest(0, kSsVibrationWeak, 30);
  EXPECT_EQ(sent(), 8192);
  std::vector<uint16_t> values;
  for (int f = 1; f < 29; ++f) values.push_back(sent());
  EXPECT_EQ(values, std::vector<uint16_t>(28, kUnsent));  // an equal value is not resent
  ssVibrationRequest(0, kSsVibrationWeak, 20);            // rewritten, same kind
  EXPECT_EQ(sent(), kUnsent);
  for (int f = 0; f < 18; ++f) ASSERT_EQ(sent(), kUnsent);
  EXPECT_EQ(sent(), 0);
  EXPECT_EQ(sent(), kUnsent);
  EXPECT_EQ(ssVibrationInst->requests[0].kind, kSsVibrationNone);
}

// 29 frames of 8192 for a 30-frame request: the count-down comes first.
TEST_F(SsVibration, AThirtyFrameRequestLastsTwentyNineFrames) {
  ssVibrationRequest(0, kSsVibrationWeak, 30);
  int on = 0;
  for (int f = 0; f < 40; ++f) {
    frame();
    if (kyPads[0].leftMotor == 8192) ++on;
  }
  EXPECT_EQ(on, 29);
  EXPECT_EQ(kyPads[0].leftMotor, 0);
}

TEST_F(SsVibration, APulseRequestGivesFourBurstsAndEightSends) {
  ssVibrationRequest(0, kSsVibrationPulse, 60);
  std::vector<int> onAt;  // frames left while on
  int sends = 0;
  uint16_t value = 0;
  for (int left = 59; left >= -2; --left) {
    const uint16_t s = sent();
    if (s != kUnsent) {
      ++sends;
      value = s;
    }
    if (value == 8192) onAt.push_back(left);
  }
  const std::vector<int> want = {59, 58, 57, 56, 55, 54, 53, 44, 43, 42, 41, 40, 39, 38,
                                 29, 28, 27, 26, 25, 24, 23, 14, 13, 12, 11, 10, 9,  8};
  EXPECT_EQ(onAt, want);
  EXPECT_EQ(sends, 8);
}

TEST_F(SsVibration, StrongAndUnknownKindsAndOnlyPadsZeroToThree) {
  ssVibrationRequest(1, kSsVibrationStrong, 5);
  ssVibrationRequest(2, 9, 5);
  ssVibrationRequest(4, kSsVibrationStrong, 5);
  ssVibrationRequest(-1, kSsVibrationStrong, 5);
  frame();
  EXPECT_EQ(kyPads[1].leftMotor, 0x4000);
  EXPECT_EQ(kyPads[2].leftMotor, 0);
  EXPECT_EQ(ssVibrationInst->requests[2].frames, 0);
  // The stop clears the requests and the motors.
  ssPadStopAll();
  EXPECT_EQ(kyPads[1].leftMotor, 0);
  EXPECT_EQ(ssVibrationInst->requests[1].kind, kSsVibrationNone);
  frame();
  EXPECT_EQ(kyPads[1].leftMotor, 0);
}

// With game flag 0x40 clear the pads' vibration is off: the values sent do
// not reach the motors.
TEST_F(SsVibration, WithoutTheGameFlagThePadsVibrationIsOff) {
  ssVibrationDelete();
  gmGameFlags = 0;
  kyPads[0].leftMotor = 500;
  ssVibrationCreate();
  EXPECT_EQ(kyPads[0].vibrationOn, 0);
  EXPECT_EQ(kyPads[0].leftMotor, 0);
  ssVibrationRequest(0, kSsVibrationStrong, 10);
  frame();
  EXPECT_EQ(kyPads[0].leftMotor, 0);
  // What the pad step sends to the device.
  plInputHeadlessReset();
  PlPadState state{};
  plInputHeadlessSetPad(0, &state);
  kyPadUpdate(kyPads, kKyPadCount);
  EXPECT_EQ(plInputHeadlessRumble(0).sends, 1);
  EXPECT_EQ(plInputHeadlessRumble(0).low, 0);
  plInputHeadlessReset();
  ssVibrationDelete();
  EXPECT_EQ(ssVibrationInst, nullptr);
  frame();
  EXPECT_EQ(uitest::findTask("SsVibration"), nullptr);
}

}  // namespace
