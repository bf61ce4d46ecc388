// The sequences of a run over the kit with a straight course: the path
// switch's landing, the checkpoint's leader, the online merge of the result
// values, the result states' waits and their retry, and the camera blend
// of the sequences.
#include <gtest/gtest.h>

#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/base/gmMain.h"
#include "graphics/qxMotion.h"
#include "graphics/qxMotionLink.h"
#include "platform/plAudio.h"
#include "special_stage/draw/ssChar.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/online/ssNet.h"
#include "special_stage/base/ssResult.h"
#include "special_stage/loop/ssSeqCurves.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"
#include "ui/dmFade.h"

namespace {

// Drives the special-stage loop frame by frame through its sequences. A test builds a kit first,
// then play() makes the loop and puts it straight into Play; the test writes flags into the run
// record, and the next frame() makes the loop pick the sequence they call for. The results are
// read back from the loop, the run record, the result record and the stage status bits. All of
// these are globals, so the teardown has to put them back.
class SsSeq : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    kyEffectParticleKindsInstall();
    DM_KIT_HOOKS kit{};
    kit.netFlagBoth = [](int) { return 1; };
    dmKitSetHooks(kit);
    gmStageStatus = 0;
    ssNetScript = SS_NET_SCRIPT{};
    // Pads in place, or the loop pauses at once.
    gsMainPadIndex = 0;
    gsSubPadIndex = 1;
    for (KY_PAD& p : kyPads) p.flags |= kKyPadConnected;
    for (const char* sheet : {kSsSoundEffectSheet, kSsSoundSongSheet}) plAudioScriptLoad(sheet, {kPlLoadComplete});
    plAudioScriptBind(kSsSoundSongArchive, {kPlLoadComplete});
    for (const char* cue : {"vi2_sng_special", "vi2_jin_emerald"}) plAudioScriptCue(cue, {kPlPlayerPlaying});
  }
  void TearDown() override {
    releaseAll();
    // Deleting a null pointer does nothing, so tests that made no loop pass through here too.
    delete ssMainInst;
    if (dmFadeTask()) dmFadeRetire();
    // Retiring the fade only asks for its end: frames have to run until its task is gone, and that
    // must happen before SsFrame's teardown. The clear demo's release below is waited for in the
    // same way.
    frameUntil([] { return dmFadeTask() == nullptr; });
    gmClearDemoRelease();
    frameUntil([] { return gmClearDemoIsReleased() != 0; });
    gmStageStatus = 0;
    ssNetScript = SS_NET_SCRIPT{};
    for (KY_PAD& p : kyPads) p.flags &= ~kKyPadConnected;
    gsSubPadIndex = -1;
    SsFrame::TearDown();
    kyEffectReset();
  }
  bool buildCourse(int32_t playMode = 0, int32_t coop = 0) {
    SsKitOptions options;
    // Two straight paths of twelve entries each: path 1 is a valid target for a switch, and any
    // number from 2 up is not.
    options.raw[kSsFileCourse] = ssCourseFile(ssCourseWrite(
        ssCourseFromKinds({std::vector<uint32_t>(12, 0), std::vector<uint32_t>(12, 0)})));
    options.members[kSsFileEffect] = ssEffectFileMembers();
    ssKitWrite(cwd.path(), 0, 1, options);
    return build(0, playMode, coop);
  }
  static SsMain& loop() { return *ssMainInst; }
  static SS_RUN_RECORD& run() { return *ssRunInst; }
  template <class S>
  static bool in(S state) {
    // The loop can delete itself during a frame, so a wait on a state answers false once it is
    // gone instead of reading through null.
    return ssMainInst && ssMainInst->IsRecord(state);
  }
  // The ASSERT macros need a void function and leave only that function, so callers wrap play() in
  // ASSERT_NO_FATAL_FAILURE to stop as well. The first frame lets the new loop begin; the second
  // carries out the jump to Play, past the start sequence.
  void play() {
    ASSERT_NE(ssMainCreate(), nullptr);
    frame();
    loop().SetState(0, &SsMain::Play);
    frame();
    ASSERT_TRUE(in(&SsMain::Play));
  }
};


// The emerald held in the lead's hand sits at node 79 as the lead's motion
// poses it (the pose the game thread's motion step left), turned half a turn
// about y; without a motion the node's rest pose holds it.
TEST_F(SsSeq, TheHeldEmeraldFollowsTheHandAsTheMotionPosesIt) {
  ASSERT_EQ(ssEmeraldClearCurve, nullptr);
  qxMotionHooksInstall();
  RecordObjectDesc desc;
  desc.nodes.resize(80);
  desc.nodes[79].parent = 0;
  desc.nodes[79].t[0] = 1, desc.nodes[79].t[1] = 2, desc.nodes[79].t[2] = 3;
  ModelRecordBlock model(desc);
  ss::CChar lead(0);
  // Both slots point to the same character, so the choice of lead cannot change the result.
  ss::CChar* chars[2] = {&lead, &lead};
  ssChars = chars;
  lead.parts[0].record = const_cast<QX_OBJECT*>(model.object());
  QX_MATRIX frame, em;
  qxMatrixIdentity(&frame);
  ssEmeraldMatrix(&em, &frame);
  // Half a turn about y negates x and z: the rest position (1, 2, 3) comes out as (-1, 2, -3).
  EXPECT_FLOAT_EQ(em.m[12], -1.0f);
  EXPECT_FLOAT_EQ(em.m[13], 2.0f);
  EXPECT_FLOAT_EQ(em.m[14], -3.0f);
  KY_MOTION* motion = kyMotionCreateDefault(model.object(), 0);
  ASSERT_NE(motion, nullptr);
  lead.parts[0].player = motion;
  // The final pose is written by hand in place of a motion step. The node's rest position is still
  // (1, 2, 3), so a result of (-4, 5, -6) can only come from the pose.
  motion->finalPose[79].translation = QX_VECTOR{4.0f, 5.0f, 6.0f};
  ssEmeraldMatrix(&em, &frame);
  EXPECT_FLOAT_EQ(em.m[12], -4.0f);
  EXPECT_FLOAT_EQ(em.m[13], 5.0f);
  EXPECT_FLOAT_EQ(em.m[14], -6.0f);
  // The character must not keep pointers to a motion about to be destroyed or to a model it does
  // not own. ssChars is cleared for the same reason: it points to a local array that is gone
  // before the teardown runs.
  lead.parts[0].player = nullptr;
  lead.parts[0].record = nullptr;
  kyMotionDestroy(motion);
  ssChars = nullptr;
}

TEST_F(SsSeq, PathSwitchLandsOnTheNewPathByItsEntryDistance) {
  struct Case {
    int32_t path, entry;
    int32_t pathAfter;
    float d1, d2;
  };
  // The expected landings fit the entry distance less 500, but not below 0, for the player behind,
  // with the lead of 10 kept: 800 gives 300 and 310, while 300 gives 0 and 10. A negative d1 marks
  // the case without a landing.
  const Case cases[] = {
      {1, 300, 1, 10.0f, 0.0f},
      {1, 800, 1, 310.0f, 300.0f},
      {7, 800, 0, -1.0f, -1.0f},  // no such path: the players stay where they are
  };
  ASSERT_TRUE(buildCourse());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_NO_FATAL_FAILURE(play());
    loop().distance[0] = 1200.0f, loop().distance[1] = 1190.0f;
    run().switchFlag = 1;
    run().switchPlayer = 0;
    run().switchPath = c.path;
    run().switchDistance = c.entry;
    frame();
    ASSERT_TRUE(in(&SsMain::PathSwitch));
    const int32_t time = run().runFrames;
    // The cleared switch flag marks the frame of the landing; the sequence itself goes on for a
    // while before Play returns.
    ASSERT_TRUE(frameUntil([] { return run().switchFlag == 0; }, 400));
    EXPECT_EQ(ssMapStateInst->currentPath, c.pathAfter);
    if (c.d1 >= 0.0f) {
      // Landed, then moved on by this frame's step.
      EXPECT_GE(loop().distance[0], c.d1);
      EXPECT_LT(loop().distance[0], c.d1 + 25.0f);
      EXPECT_GE(loop().distance[1], c.d2);
      EXPECT_LT(loop().distance[1], c.d2 + 25.0f);
    } else {
      EXPECT_GT(loop().distance[1], 1000.0f);
    }
    EXPECT_EQ(run().switchDistance, 0);
    EXPECT_GT(run().runFrames, time);
    ASSERT_TRUE(frameUntil([] { return in(&SsMain::Play); }, 400));
    // The loop is ended so that the next case can make a new one over the same build.
    ssMainRequestEnd();
    frame();
  }
}

TEST_F(SsSeq, CheckpointLeaderByRingsThenTieBreak) {
  struct Case {
    uint32_t r1, r2;
    int32_t tieBreak, leader;
  };
  // More rings win whatever the tie-break says, as in {5, 3, 1, 0}; only equal rings let
  // checkpointPlayer decide.
  const Case cases[] = {{3, 3, 1, 1}, {3, 3, 0, 0}, {5, 3, 1, 0}, {2, 4, 0, 1}};
  ASSERT_TRUE(buildCourse(0, kSsCoopLocal));
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(play());
    run().player[0].rings = c.r1;
    run().player[1].rings = c.r2;
    run().checkpointReached = run().checkpointPassed = 1;
    run().checkpointPlayer = c.tieBreak;
    run().checkpointNumber = 2;
    frame();
    ASSERT_TRUE(in(&SsMain::CheckpointPass));
    // The frame before only entered the state; the leader is read after the state has run a frame.
    frame();
    EXPECT_EQ(loop().leader, c.leader) << c.r1 << " " << c.r2 << " " << c.tieBreak;
    ssMainRequestEnd();
    frame();
  }
}

TEST_F(SsSeq, CheckpointPassRunsItsCurveAndGoesBackToPlay) {
  ASSERT_TRUE(buildCourse());
  ASSERT_NO_FATAL_FAILURE(play());
  run().checkpointReached = run().checkpointPassed = 1;
  run().checkpointNumber = 3;
  frame();
  ASSERT_TRUE(in(&SsMain::CheckpointPass));
  const int32_t time = run().runFrames;
  ASSERT_TRUE(frameUntil([] { return !in(&SsMain::CheckpointPass); }, 600));
  EXPECT_TRUE(in(&SsMain::Play));
  EXPECT_EQ(run().checkpointReached, 0);
  EXPECT_EQ(run().checkpointNumber, 0);
  // The run's time goes on counting through the sequence. The curve ends at its 485th update, so
  // 480 leaves a little room.
  EXPECT_GE(run().runFrames, time + 480);
  EXPECT_EQ(ssCheckpointPassCurve, nullptr);
}

TEST_F(SsSeq, OnlineMergeSplitsTheRingsAndKeepsEqualValues) {
  ssCoopMode = kSsCoopOnline;
  ssNetGetInstance();  // the loop's (scripted)
  ssResultRecord(2, 2, 500, 1);
  ssNetScript.valuesAgreed = 0;
  EXPECT_EQ(ssSeqMergeResult(), 0);  // waits for the peers
  ssNetScript.valuesAgreed = 1;
  ssNetScript.useMerged = 1;
  // The merged ring total of 7 is odd, so player 1 gets the extra ring: 4 and 3.
  const int32_t merged[3] = {1, 7, 480};
  for (int k = 0; k < 3; ++k) ssNetScript.merged[k] = merged[k];
  EXPECT_EQ(ssSeqMergeResult(), 1);
  EXPECT_EQ(ssResult.rings[0], 4);
  EXPECT_EQ(ssResult.rings[1], 3);
  EXPECT_EQ(ssResult.time, 480);
  // Equal values: nothing is written (a marker word shows it).
  ssResult.bonus = 77;
  EXPECT_EQ(ssSeqMergeResult(), 1);
  EXPECT_EQ(ssResult.bonus, 77);
  // Outside online co-op there is nothing to merge.
  ssCoopMode = 0;
  // A total of 9 would split into 5 and 4, so the 4 still held by player 1 shows that the merge
  // was skipped.
  ssNetScript.merged[1] = 9;
  EXPECT_EQ(ssSeqMergeResult(), 1);
  EXPECT_EQ(ssResult.rings[0], 4);
}

TEST_F(SsSeq, FailWithPlayMode1FadesThenStartsTheMode1ScreenAndRetries) {
  ASSERT_TRUE(buildCourse(1));
  ASSERT_NO_FATAL_FAILURE(play());
  // Reached without passed leads to the fail sequence; both set lead to the clear.
  run().emeraldReached = 1;
  run().emeraldPassed = 0;
  frame();
  ASSERT_TRUE(in(&SsMain::EmeraldFail));
  ASSERT_TRUE(frameUntil([] { return in(&SsMain::ResultEmeraldFail); }, 600));
  EXPECT_EQ(run().pauseAllowed, 0);
  int frames = 0;
  while (!(gmStageStatus & kGmStResultStarted) && frames < 200) frame(), ++frames;
  EXPECT_GE(frames, 59);
  EXPECT_LE(frames, 64);
  EXPECT_EQ(loop().drawEnabled, 0);
  EXPECT_EQ(loop().displayFlag, 0);
  // The screen is up: the state waits.
  for (int k = 0; k < 5; ++k) frame();
  EXPECT_TRUE(in(&SsMain::ResultEmeraldFail));
  // Retry chosen.
  gmStageStatus |= kGmStResultDone | kGmStRestart;
  frame();
  EXPECT_EQ(gmStageStatus & (kGmStResultDone | kGmStRestart | kGmStResultStarted), 0u);
  ASSERT_TRUE(ssMainExists());
  EXPECT_EQ(ssEmeraldFailCurve, nullptr);
  EXPECT_EQ(loop().drawEnabled, 1);
}

TEST_F(SsSeq, ClearWaits59FramesWithTheFadeThenEndsWithoutRetryInPlayMode0) {
  ASSERT_TRUE(buildCourse(0));
  ASSERT_NO_FATAL_FAILURE(play());
  ssResultRecord(5, 0, 100, 1);
  run().emeraldReached = run().emeraldPassed = 1;
  frame();
  ASSERT_TRUE(in(&SsMain::EmeraldClear));
  ASSERT_TRUE(frameUntil([] { return in(&SsMain::ResultClear); }, 1200));
  EXPECT_NE(ssEmeraldClearCurve, nullptr);
  frame();
  EXPECT_EQ(ssResultFadeFactor, 0.0f);
  frame();
  // The fade is 0 on the state's first frame and grows by 1/59 on each one after, so it is full on
  // the 60th, one frame before the screen starts. The count below begins at 2 for the two frames
  // already run.
  EXPECT_NEAR(ssResultFadeFactor, 1.0f / 59.0f, 1e-5f);
  int frames = 2;
  while (!(gmStageStatus & kGmStResultStarted) && frames < 200) frame(), ++frames;
  // The screen starts once more than 59 frames have passed in the state.
  EXPECT_EQ(frames, 61);
  EXPECT_FLOAT_EQ(ssResultFadeFactor, 1.0f);
  EXPECT_EQ(loop().drawEnabled, 1);
  // A retry bit is ignored outside play mode 1: the loop ends.
  gmStageStatus |= kGmStResultDone | kGmStRestart;
  frame();
  frame();
  EXPECT_FALSE(ssMainExists());
  EXPECT_EQ(ssResult.cleared, 1);
}

TEST_F(SsSeq, SequencesSlideTheCoopBlendBackToPlayer1) {
  ASSERT_TRUE(buildCourse(0, kSsCoopLocal));
  ASSERT_NO_FATAL_FAILURE(play());
  loop().coopBlend = 0.5f;
  run().checkpointReached = run().checkpointPassed = 1;
  frame();
  ASSERT_TRUE(in(&SsMain::CheckpointPass));
  const float b = loop().coopBlend;
  frame();
  EXPECT_NEAR(b - loop().coopBlend, 0.01f, 1e-5f);
  // At 0.01 a frame, a blend of 0.5 needs 50 frames; 60 also show that it stops at exactly 0 and
  // does not go below.
  for (int k = 0; k < 60; ++k) frame();
  EXPECT_EQ(loop().coopBlend, 0.0f);
}

}  // namespace
