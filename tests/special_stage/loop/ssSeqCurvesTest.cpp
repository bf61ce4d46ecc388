// The checkpoint and emerald curves: their flags and events at the frames
// they change, the fail curves' shared shape, the emerald clear's camera
// turn and the queries that answer without a curve.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "special_stage/loop/ssSeqCurves.h"

namespace {

// Steps the checkpoint and emerald curves by hand, one update call to a frame, and reads their
// flags and offsets through the global curve pointers. The loops count from 1, so a frame number
// here is the number of updates done so far. The curves live in globals, so the teardown deletes
// whatever a test left and the next test starts with none.
class SsSeqCurves : public ::testing::Test {
 protected:
  void TearDown() override { ssCurvesDeleteAll(); }
};

TEST_F(SsSeqCurves, CheckpointPassShowsTheNumberOnceAndEndsItself) {
  ssCheckpointPassCurveCreate();
  uint32_t c = 0, numberFrames = 0, numberAt = 0;
  // The update itself removes the curve at its end, so the pointer is tested again before each
  // read. The limit of 1000 keeps a curve that never ends from hanging the test, and the count of
  // 485 includes the update that removed it.
  while (ssCheckpointPassCurve && c < 1000) {
    ssCheckpointPassCurveUpdate();
    ++c;
    if (!ssCheckpointPassCurve) break;
    const ss::CCheckpointPassCurve& k = *ssCheckpointPassCurve;
    if (k.numberFlag) ++numberFrames, numberAt = c;
    // Only player 2 still animates in frames 300 to 309.
    if (c >= 300 && c < 310) {
      EXPECT_EQ(k.anim[0], 0) << c;
      EXPECT_EQ(k.anim[1], 1) << c;
    }
    // The sum leaves open which of the two players starts first; by frame 250 both animate.
    if (c == 225) { EXPECT_EQ(k.anim[0] + k.anim[1], 1); }
    if (c == 250) {
      EXPECT_EQ(k.anim[0] + k.anim[1], 2);
      EXPECT_EQ(k.fast[0], 0);
    }
    if (c == 310) { EXPECT_EQ(k.fast[0] + k.fast[1], 2); }
    EXPECT_EQ(k.eyeOffset.z, k.targetOffset.z) << c;
    EXPECT_FLOAT_EQ(k.steeringTarget[1], 33678.0f);
  }
  EXPECT_EQ(numberFrames, 1u);
  EXPECT_EQ(numberAt, 405u);
  EXPECT_EQ(c, 485u);
  EXPECT_EQ(ssCheckpointPassCurve, nullptr);
}

TEST_F(SsSeqCurves, CheckpointSwingMeetsAtAQuarterTurnAndEndsAtTheHold) {
  float ty, ey, pb;
  int32_t yaw;
  // Yaw counts 65536 to a full turn, so 16383 is a quarter, and 16383 / 29120 (about 0.563) is
  // where a yaw growing evenly to 29120 gets there. The height of -4.5 and the pull-back of -20
  // are half their values at the hold, -9 and -40.
  ssCheckpointSwing(16383.0f / 29120.0f, &ty, &ey, &pb, &yaw);
  EXPECT_NEAR(ey, 30.0f, 1e-3f);
  EXPECT_NEAR(ty, -4.5f, 1e-3f);
  EXPECT_NEAR(pb, -20.0f, 1e-3f);
  ssCheckpointSwing(1.0f, &ty, &ey, &pb, &yaw);
  EXPECT_FLOAT_EQ(ey, 10.0f);
  EXPECT_FLOAT_EQ(ty, -9.0f);
  EXPECT_FLOAT_EQ(pb, -40.0f);
  EXPECT_EQ(yaw, 29120);
}

TEST_F(SsSeqCurves, FailCurvesAgreeButForTheirEndFrame) {
  ssCheckpointFailCurveCreate();
  ssEmeraldFailCurveCreate();
  uint32_t end1 = 0, end2 = 0, animFrom = 0;
  for (uint32_t c = 1; c <= 600; ++c) {
    ssCheckpointFailCurveUpdate();
    ssEmeraldFailCurveUpdate();
    const ss::CFailCurve& a = *ssCheckpointFailCurve;
    const ss::CFailCurve& b = *ssEmeraldFailCurve;
    for (int i = 0; i < 2; ++i) {
      // ASSERT rather than EXPECT stops at the first frame where the two differ, instead of
      // reporting every later one.
      ASSERT_EQ(a.scale[i], b.scale[i]) << c;
      ASSERT_EQ(a.anim[i], b.anim[i]) << c;
      ASSERT_EQ(a.steeringTarget[i], b.steeringTarget[i]);
    }
    ASSERT_EQ(a.targetOffset.y, b.targetOffset.y);
    ASSERT_EQ(a.eyeOffset.y, b.eyeOffset.y);
    ASSERT_EQ(a.pullBack, b.pullBack);
    // Only the first frame with the flag is kept, since the curve lives on after its end.
    if (a.endFlag && !end1) end1 = c;
    if (b.endFlag && !end2) end2 = c;
    if (a.anim[0] && !animFrom) animFrom = c;
    if (c == 159) { EXPECT_GT(a.scale[0], 0.0f); }
    if (c == 160) {
      EXPECT_EQ(a.scale[0], 0.0f);
      EXPECT_EQ(a.scale[1], 0.0f);
      EXPECT_FLOAT_EQ(a.pullBack, -20.0f);
    }
  }
  EXPECT_EQ(end1, 460u);
  EXPECT_EQ(end2, 520u);
  EXPECT_EQ(animFrom, 124u);
  // They stay after their end.
  EXPECT_NE(ssCheckpointFailCurve, nullptr);
  EXPECT_NE(ssEmeraldFailCurve, nullptr);
}

TEST_F(SsSeqCurves, EmeraldClearEventsFlagsAndTurn) {
  ssEmeraldClearCurveCreate();
  struct Seen {
    uint32_t effect1 = 0, effect2 = 0, music = 0, jingle = 0, end = 0, slow = 0, held = 0, glow = 0;
    int count1 = 0, count2 = 0, countMusic = 0, countJingle = 0;
  } s;
  int32_t yaw569 = 0, yaw570 = 0;
  for (uint32_t c = 1; c <= 1000; ++c) {
    ssEmeraldClearCurveUpdate();
    const ss::CEmeraldClearCurve& k = *ssEmeraldClearCurve;
    if (k.effect1Start) ++s.count1, s.effect1 = c;
    if (k.effect2Start) ++s.count2, s.effect2 = c;
    if (k.musicStop) ++s.countMusic, s.music = c;
    if (k.jingle) ++s.countJingle, s.jingle = c;
    if (k.endFlag && !s.end) s.end = c;
    if (k.slow[0] && !s.slow) s.slow = c;
    if (k.held[0] && !s.held) s.held = c;
    if (k.glowOn && !s.glow) s.glow = c;
    if (c == 569) yaw569 = k.yaw;
    if (c == 570) yaw570 = k.yaw;
    if (c == 359) { EXPECT_NEAR(k.emeraldOffset.z, 0.0f, 1e-3f); }
    if (c == 120) { EXPECT_LT(k.emeraldOffset.z, -500.0f); }
    if (c == 540) { EXPECT_FLOAT_EQ(k.glow, 1.0f); }
    if (c == 420) { EXPECT_EQ(k.effect1Follow, 1); }
    if (c == 610) { EXPECT_EQ(k.effect1Follow, 0); }
  }
  EXPECT_EQ(s.effect1, 120u);
  EXPECT_EQ(s.effect2, 610u);
  EXPECT_EQ(s.music, 420u);
  EXPECT_EQ(s.jingle, 630u);
  // Each of the four frames checked above is past 0, so each event came at least once; a sum of 4
  // then means exactly once each.
  EXPECT_EQ(s.count1 + s.count2 + s.countMusic + s.countJingle, 4);
  EXPECT_EQ(s.end, 930u);
  EXPECT_EQ(s.slow, 313u);
  EXPECT_EQ(s.held, 630u);
  EXPECT_EQ(s.glow, 300u);
  EXPECT_GE(yaw569, 32760);
  // This is the 16-bit wrap at half a turn: -32767 is the same angle as 32769, so the turn runs on
  // smoothly from frame 569.
  EXPECT_EQ(yaw570, -32767);
  EXPECT_NE(ssEmeraldClearCurve, nullptr);
}

TEST_F(SsSeqCurves, QueriesWithoutACurve) {
  ASSERT_EQ(ssEmeraldClearCurve, nullptr);
  EXPECT_EQ(ssClearCurveSpeedOn(), 0);
  EXPECT_FLOAT_EQ(ssClearCurveSpeed(), 1.0f);
  EXPECT_EQ(ssClearCurveEmeraldShown(), 0);
  EXPECT_EQ(ssClearCurveGlowOn(), 0);
  ssEmeraldClearCurveCreate();
  // The glow comes on at frame 300, so 299 updates would be one too few for the last query.
  for (int c = 0; c < 300; ++c) ssEmeraldClearCurveUpdate();
  EXPECT_EQ(ssClearCurveSpeedOn(), 1);
  EXPECT_EQ(ssClearCurveEmeraldShown(), 1);
  EXPECT_EQ(ssClearCurveGlowOn(), 1);
  ssCurvesDeleteAll();
  EXPECT_EQ(ssEmeraldClearCurve, nullptr);
  EXPECT_EQ(ssCurvesAnyAlive(), 0);
}

}  // namespace
