// The special stage's game loop over the kit with a straight course: the
// reset of a run, the start sequence to play, the play state's rules, the
// pause by pad and its results, the online checks, and the run without a
// usable course.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyWindow.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/screens/gmPauseMenuObj.h"
#include "platform/plAudio.h"
#include "platform/plCallLog.h"
#include "special_stage/base/ssInput.h"
#include "special_stage/draw/ssStageParam.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"
#include "ui/dmFade.h"
#include "ui/dmMsgBox.h"

namespace {

// The hooks set in SetUp are lambdas without captures, so each test steers them and reads them
// back through these globals. This one defaults to 1, which keeps the explanation box out of tests
// that are not about it.
int gSeenByBoth = 1;
int gPopupInMessage = 0;
int gPopupExists = 0;
int gLeaveChosen = 0;
int gCloseRequests = 0;
int gLobbyLeaves = 0;
// -1 marks "hook not called", because 0 could be a real mode. gPopupMessage uses the same marker.
int32_t gModeSet = -1;
int32_t gPopupMessage = -1;

// Fixture for the loop tests: two connected pads, scripted audio, and hooks that answer from the
// globals above. A test normally calls buildCourse(), then start() or play(), and then sets run
// record or pad values by hand and steps single frames to see how the loop reacts.
class SsLoop : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    kyEffectParticleKindsInstall();
    // The globals outlive a test, so each is put back here, or a counter or answer from the test
    // before would leak in.
    gSeenByBoth = 1;
    gPopupInMessage = gPopupExists = gLeaveChosen = gCloseRequests = gLobbyLeaves = 0;
    gModeSet = gPopupMessage = -1;
    DM_KIT_HOOKS kit{};
    // Only flag 18 can read as set. A query for another flag gets 0, so a wrong flag number in the
    // loop would show up as a failing test.
    kit.netFlagBoth = [](int n) { return n == 18 ? gSeenByBoth : 0; };
    dmKitSetHooks(kit);
    SS_HOOKS hooks{};
    hooks.popupInMessage = [] { return gPopupInMessage; };
    hooks.popupCloseRequestSet = [] { ++gCloseRequests; };
    hooks.popupLeaveChosen = [] { return gLeaveChosen; };
    hooks.onlineModeSet = [](int32_t mode) { gModeSet = mode; };
    ssHooksSet(ssHooksScripted(hooks));
    GM_GAME_HOOKS game{};
    game.netPopupExists = [] { return gPopupExists; };
    game.netPopupOpenMsg = [](int32_t message) { gPopupMessage = message; };
    game.netLobbyLeave = [] { ++gLobbyLeaves; };
    gmGameHooksSet(game);
    gsMainPadIndex = 0;
    gsSubPadIndex = 1;
    // Start from no connected pad and then plug exactly 0 and 1, the two indices set above. A pad
    // left connected or missing by an earlier test would change the pause tests.
    for (KY_PAD& p : kyPads) p.flags &= ~kKyPadConnected;
    plug(0);
    plug(1);
    for (const char* sheet : {kSsSoundEffectSheet, kSsSoundSongSheet}) plAudioScriptLoad(sheet, {kPlLoadComplete});
    plAudioScriptBind(kSsSoundSongArchive, {kPlLoadComplete});
    // These two cues report a playing player. The pause test starts by asserting that the music is
    // playing.
    for (const char* cue : {"vi2_sng_special", "SpStage02"}) plAudioScriptCue(cue, {kPlPlayerPlaying});
  }
  void TearDown() override {
    releaseAll();
    for (KY_PAD& p : kyPads) p.flags &= ~kKyPadConnected;
    gsSubPadIndex = -1;
    SsFrame::TearDown();
    kyEffectReset();
  }
  static void plug(int pad) { kyPads[pad].flags |= kKyPadConnected; }
  static void unplug(int pad) { kyPads[pad].flags &= ~kKyPadConnected; }
  // Sets the held word only, replacing what was held before, and leaves the pressed word alone.
  // Tests that need a fresh press write pressed themselves or use press().
  static void hold(int pad, uint16_t buttons) {
    plug(pad);
    kyPads[pad].held = buttons;
  }

  // The kit with a straight course of `entries` plain sections and the
  // effect file, built for one of the co-op modes.
  bool buildCourse(int32_t coop = 0, int32_t entries = 12) {
    SsKitOptions options;
    // The course has one path, made of `entries` sections of kind 0. A path needs at least three
    // of them to be runnable, which the test of the unusable course uses by asking for 2.
    options.raw[kSsFileCourse] =
        ssCourseFile(ssCourseWrite(ssCourseFromKinds({std::vector<uint32_t>(size_t(entries), 0)})));
    options.members[kSsFileEffect] = ssEffectFileMembers();
    ssKitWrite(cwd.path(), 0, 1, options);
    if (coop == kSsCoopLocal) gmStartValue[1] = 1;
    return build(0, 0, coop);
  }
  // Dereferences without a check, so it must not be used after the loop has ended. Tests that
  // expect the end ask ssMainExists() instead.
  static SsMain& loop() { return *ssMainInst; }
  static SS_RUN_RECORD& run() { return *ssRunInst; }
  template <class S>
  static bool in(S state) {
    // The instance is tested first, so the answer is simply false once the loop has deleted
    // itself. That lets in() serve as a condition in loops that may outlive it.
    return ssMainInst && ssMainInst->IsRecord(state);
  }
  // The loop made and its first frame run (Init).
  void start() {
    // A failed ASSERT returns from this helper only, not from the test. Callers therefore wrap
    // start() and play() in ASSERT_NO_FATAL_FAILURE, or they would go on with a missing loop.
    ASSERT_NE(ssMainCreate(), nullptr);
    frame();
    ASSERT_TRUE(in(&SsMain::StartSequence));
  }
  // Straight into play after Init (the start sequence has its own test).
  void play() {
    ASSERT_NO_FATAL_FAILURE(start());
    // The state is replaced before the start sequence has run a frame, and the frame that follows
    // runs Play once. Tests thus begin one frame into play, not at frame zero.
    loop().SetState(0, &SsMain::Play);
    frame();
    ASSERT_TRUE(in(&SsMain::Play));
  }
  // Other effects may be live as well, so the tests compare this count before and after a frame
  // and do not expect absolute numbers.
  static int32_t liveEffects() { return ssEffectPoolInst ? ssEffectPoolInst->live : 0; }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
  }
};

// --- rules ----------------------------------------------------------------------

TEST_F(SsLoop, CatchUpAndSpeedFactors) {
  // No course is built and no frame is run: the two functions under test work from the co-op mode
  // and the loop's leader and distance fields, which each row sets.
  ASSERT_NE(ssMainCreate(), nullptr);
  struct Case {
    int32_t coop, leader, wide;
    float d1, d2;
    float catchUp, f1, f2;
  };
  // The rows fit 1 + error / 200, limited to 0.1 to 20. In the third row the partner is 40 behind
  // and should be 20 behind, so it is 20 short and gets 1 + 20 / 200 = 1.1. In the last row player
  // 2 leads by 30 instead of 20; in co-op the leader keeps 1.0 and player 1 gets 1.05.
  const Case cases[] = {
      {0, 0, 0, 100.0f, 90.0f, 1.0f, 1.0f, 0.95f},        // narrow: 10 behind is at rest; wide wants 20
      {0, 0, 1, 100.0f, 80.0f, 1.0f, 1.0f, 1.0f},         // the partner settles 20 behind
      {0, 0, 1, 100.0f, 60.0f, 1.1f, 1.0f, 1.1f},         // behind: faster
      {0, 1, 0, 100.0f, 110.0f, 1.0f, 1.0f, 1.05f},       // the partner leads: wants 20 ahead
      {0, 0, 0, 100.0f, -10000.0f, 20.0f, 1.0f, 20.0f},   // clamped
      {0, 0, 0, 100.0f, 10000.0f, 0.1f, 1.0f, 0.1f},
      {1, 0, 1, 100.0f, 70.0f, 1.05f, 1.0f, 1.05f},       // co-op, player 2 behind
      {1, 1, 1, 100.0f, 130.0f, 0.95f, 1.05f, 1.0f},      // co-op, player 1 behind the leader
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.coop << " " << c.leader << " " << c.d1 << " " << c.d2);
    ssCoopMode = c.coop;
    loop().leader = c.leader;
    loop().distance[0] = c.d1;
    loop().distance[1] = c.d2;
    EXPECT_NEAR(ssCatchUp(c.wide), c.catchUp, 1e-5f);
    float f1, f2;
    // The speed factors take no width argument and aim for the wide distance of 20. That is why
    // the first row has a catch-up of 1.0 but a partner factor of 0.95: 10 behind is 10 too close.
    ssPlaySpeedFactors(&f1, &f2);
    EXPECT_NEAR(f1, c.f1, 1e-5f);
    EXPECT_NEAR(f2, c.f2, 1e-5f);
  }
}

// A full turn is 65536 and the bottom is 32767. The steer is the signed distance to the bottom
// divided by 16384, limited to -1 and 1: at 24575 it is -8192 / 16384 = -0.5. Negative angles
// wrap, so -24575 stands for 40961 and gives about 0.5.
TEST_F(SsLoop, SteeringTowardTheBottom) {
  const struct {
    float angle, steer;
  } cases[] = {
      {0.0f, -1.0f},     {8000.0f, -1.0f}, {16384.0f, -1.0f}, {24575.0f, -0.5f}, {32766.0f, 0.0f},
      {-8000.0f, 1.0f},  {49151.0f, 1.0f}, {-24575.0f, 0.5f}, {40959.0f, 0.5f},
  };
  for (const auto& c : cases) EXPECT_NEAR(ssSteerToBottom(c.angle), c.steer, 1e-3f) << c.angle;
}

// --- the run without a usable course -----------------------------------------

// A course whose path 0 has fewer than three entries cannot be run: the
// loop records a failed run and ends, and the scene goes on to exit 2.
TEST_F(SsLoop, ACourseWithoutAUsablePathFailsTheRunAndTheSceneGoesOn) {
  ASSERT_TRUE(buildCourse(0, 2));
  // The record starts with values that differ from a failed run, so the comparison below proves
  // that the words were rewritten and not just left as they were.
  ssResult = SS_RESULT{0, 1, 77, {5, 5}, 0, 0, 0, 0};
  // The sequencer is placed on entry 15 with nothing pending, because the scene's exit picks the
  // successor from that entry's table. Exit 2 leads to 5 there.
  gsSeqState.current = &gsSeqTable[15];
  gsSeqState.currentNo = 15;
  gsSeqState.pendingNo = -1;
  ssEvMainCreate(nullptr);
  ASSERT_TRUE(frameUntil([] { return !ssEvMainExists(); }));
  const SS_RESULT failed{1, 0, 0, {0, 0}, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&ssResult, &failed, sizeof failed), 0);
  EXPECT_EQ(gsSeqState.pendingNo, 5);
}

// --- start ----------------------------------------------------------------------

TEST_F(SsLoop, InitThenTheStartSequenceHandsOverToPlay) {
  ASSERT_TRUE(buildCourse(0, 60));
  // A running fade, a recorded result and a knock timer are planted before the start. Init must
  // clear them, so a retry or a second run does not inherit them.
  dmFadeStart(1, 0, 30.0f);
  ASSERT_NE(dmFadeTask(), nullptr);
  ssResult.recorded = 1;
  run().player[0].knockTimer = 9;
  plAudioRecordBegin();
  ASSERT_NO_FATAL_FAILURE(start());
  SsMain& m = loop();
  EXPECT_EQ(dmFadeTask(), nullptr);
  EXPECT_EQ(ssResult.recorded, 0);
  EXPECT_EQ(run().player[0].knockTimer, 0);
  EXPECT_EQ(m.path, 0);
  EXPECT_FLOAT_EQ(m.distance[0], 10.0f);
  EXPECT_FLOAT_EQ(m.distance[1], 0.0f);
  EXPECT_FLOAT_EQ(m.cameraDistance, 10.0f);
  EXPECT_FLOAT_EQ(m.separation, 100.0f);
  EXPECT_FLOAT_EQ(ssStartLightFactor, 1.0f);
  // Init does not make the curve yet. It first updates in the first frame of the start sequence,
  // which is what lets the loop below use its frame count as the curve's update number.
  EXPECT_EQ(ssStartCurve, nullptr);

  // Update n of the curve runs in the n-th frame of the start sequence.
  int32_t updates = 0;
  // -1 stands for "not seen yet". Each value is compared with the exact update in which the curve
  // raises its one-shot event: 30, 55, 230 and 345.
  int32_t effectsAt30 = -1, cueAt = -1, message4At = -1, numberAt = -1;
  const auto message = [] { return ssFixInst->Record(3); };
  // The limit of 1000 turns a sequence that hangs into a failed check instead of an endless test.
  while (in(&SsMain::StartSequence) && updates < 1000) {
    const int32_t before = liveEffects();
    const auto messageBefore = message();
    frame();
    ++updates;
    if (updates == 1) { EXPECT_EQ(run().pauseAllowed, 0); }
    if (updates == 30) effectsAt30 = liveEffects() - before;
    if (cueAt < 0 && count(cuesPlayed(), "SpStage01") == 1) cueAt = updates;
    // The state must have changed in this very frame, so the frame of entry is recorded and not a
    // later one in which the message is still up.
    if (message() != messageBefore && message() == aoMethodStateTable::State(&ss::CFixDisplay::MessageStart))
      message4At = updates;
    if (message() != messageBefore && message() == aoMethodStateTable::State(&ss::CFixDisplay::NumberMessage))
      numberAt = updates;
  }
  EXPECT_EQ(effectsAt30, 3);  // kind 8 on both players, kind 9 on the course
  EXPECT_EQ(cueAt, 55);
  EXPECT_EQ(message4At, 230);
  EXPECT_EQ(numberAt, 345);
  EXPECT_EQ(ssFixInst->number, ssStageParamRow()[kSsParamRingGoal]);
  // The same 445 updates after which the start curve deletes itself: the sequence ends together
  // with its curve.
  EXPECT_EQ(updates, 445);
  ASSERT_TRUE(in(&SsMain::Play));
  EXPECT_EQ(ssStartCurve, nullptr);
  EXPECT_NE(ssFixInst->Record(1), aoMethodStateTable::Method{});
  EXPECT_NE(ssFixInst->Record(2), aoMethodStateTable::Method{});
  // The players ran off the start: player 1 ahead, the partner behind.
  EXPECT_GT(m.distance[0], 10.0f);
  EXPECT_LT(m.distance[1], m.distance[0]);
  frame();
  EXPECT_EQ(run().pauseAllowed, 1);
  // The run time counts frames of play. The 445 frames of the start sequence are not in it, so the
  // first frame of play reads 1.
  EXPECT_EQ(run().runFrames, 1);
  // With no input the partner settles about 20 behind the lead.
  for (int f = 0; f < 300; ++f) frame();
  // 20 is the wide distance at which the partner's speed factor becomes 1.0, so the gap comes to
  // rest there. The tolerance leaves room for the last of the approach.
  EXPECT_NEAR(m.distance[0] - m.distance[1], 20.0f, 2.0f);
}

// The explanation comes at frame 220 of the start sequence, once per loop,
// never online and not once both players have seen it; the sequence waits
// while the box is open.
TEST_F(SsLoop, TheExplanationIsShownOnceAtFrame220) {
  struct Case {
    const char* what;
    int32_t coop;
    int seen;
    bool shown;
  };
  for (const Case& c : {Case{"one player", 0, 0, true}, Case{"seen by both", 0, 1, false},
                        Case{"online", kSsCoopOnline, 0, false}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(buildCourse(c.coop));
    gSeenByBoth = c.seen;
    ASSERT_NE(ssMainCreate(), nullptr);
    // start() is not used here, since it expects the start sequence after a single frame and an
    // online loop may need more.
    ASSERT_TRUE(frameUntil([] { return in(&SsMain::StartSequence); }));
    int32_t frames = 0;
    while (in(&SsMain::StartSequence) && frames < 1000) {
      frame();
      ++frames;
    }
    if (c.shown) {
      // Frame 220 counted from 0 is the 221st frame run here, and in that frame the state changes
      // to StartMessage.
      EXPECT_EQ(frames, 221);
      ASSERT_TRUE(in(&SsMain::StartMessage));
      EXPECT_EQ(loop().messageShown, 1);
      const uint32_t curveAt = ssStartCurve->frame;
      dmMsgBox* box = ssMsgBoxGet();
      ASSERT_NE(box, nullptr);
      // The box can exist without a task. Then there is nothing to hold open or close, and the
      // test goes straight on to the states that follow.
      if (box->BoxTask()) {
        for (int f = 0; f < 10; ++f) frame();
        EXPECT_TRUE(in(&SsMain::StartMessage));
        // The curve must stand still while the box is open. If it ran on, its later events at 230
        // and 345 would be spent behind the box.
        EXPECT_EQ(ssStartCurve->frame, curveAt);
        box->Close();
      }
      ASSERT_TRUE(frameUntil([] { return in(&SsMain::StartWait); }, 600));
      ASSERT_TRUE(frameUntil([] { return in(&SsMain::Play); }, 600));
      // A retry in the same loop does not show it again.
      ssMainRestart();
      // Either state ends the wait, so a box shown a second time fails at the next line with a
      // clear cause and not by running out of frames.
      ASSERT_TRUE(frameUntil([] { return in(&SsMain::Play) || in(&SsMain::StartMessage); }, 1000));
      EXPECT_TRUE(in(&SsMain::Play));
    } else {
      EXPECT_EQ(frames, 445);
      EXPECT_TRUE(in(&SsMain::Play));
    }
    // Each row builds its own kit, so the loop is deleted first and the release is then run to its
    // end before the next buildCourse().
    delete ssMainInst;
    ssReadyRelease();
    ASSERT_TRUE(frameUntil([] { return ssReadyReleaseInst == nullptr; }));
  }
}

// --- play -----------------------------------------------------------------------

TEST_F(SsLoop, APlayerLeftBehindIsKnockedForwardWithControl) {
  ASSERT_TRUE(buildCourse());
  ASSERT_NO_FATAL_FAILURE(play());
  for (int f = 0; f < 30; ++f) frame();
  SsMain& m = loop();
  // Slowed to 1 so that the rise to at least 5 can come only from the knock, and placed 200 behind
  // the camera to count as left behind.
  m.motion[1].speed = 1.0f;
  m.motion[1].momentum = 1.0f;
  m.distance[1] = m.cameraDistance - 200.0f;
  frame();
  const SS_RUN_PLAYER& b = run().player[1];
  // 179 fits a timer set to 180 and counted down once within the same frame.
  EXPECT_EQ(b.knockTimer, 179);
  EXPECT_EQ(b.keepControl, 1);
  EXPECT_GE(m.motion[1].speed, 5.0f);
  EXPECT_EQ(m.motion[1].speedMode, 0);  // not slowed: it keeps control
  EXPECT_EQ(run().player[0].knockTimer, 0);
}

TEST_F(SsLoop, RunTimeStopsAt35999) {
  ASSERT_TRUE(buildCourse());
  ASSERT_NO_FATAL_FAILURE(play());
  // Set just below the limit: the three frames give 35998, 35999 and 35999 again, so the last one
  // shows that the counter holds and does not run past the maximum.
  run().runFrames = 35997;
  frame();
  EXPECT_EQ(run().runFrames, 35998);
  frame();
  frame();
  EXPECT_EQ(run().runFrames, kSsRunTimeMax);
}

TEST_F(SsLoop, DamageEffectVibrationAndOneHoldCueWithinSixtyFrames) {
  ASSERT_TRUE(buildCourse());
  ASSERT_NO_FATAL_FAILURE(play());
  plAudioRecordBegin();
  // The damage flag is a request that the loop clears once it has served it, as checked below. The
  // knock timer must be set as well, because the effect lives only while the timer is high enough.
  run().player[0].damage = 1;
  run().player[0].knockTimer = 150;
  int32_t before = liveEffects();
  frame();
  EXPECT_EQ(liveEffects(), before + 1);
  EXPECT_EQ(ssVibrationInst->requests[0].kind, kSsVibrationPulse);
  EXPECT_GT(ssVibrationInst->requests[0].frames, 55);
  EXPECT_EQ(run().player[0].damage, 0);
  for (int f = 0; f < 20; ++f) frame();
  // Emptied so that the check after the second hit sees a new request and not what is left of the
  // first.
  ssVibrationInst->requests[0] = {};
  run().player[0].damage = 1;
  run().player[0].knockTimer = 150;
  before = liveEffects();
  frame();
  EXPECT_EQ(liveEffects(), before + 1);
  EXPECT_EQ(ssVibrationInst->requests[0].kind, kSsVibrationPulse);
  // The second hit comes 21 frames after the first, inside the sixty. It gets its own effect and
  // vibration, but the hold cue is not started again.
  EXPECT_EQ(count(cuesPlayed(), "SpStage02"), 1);
  // The effect follows the knock and ends once it is below 120.
  ASSERT_TRUE(frameUntil([] { return run().player[0].knockTimer < 119; }));
  frame();
  // Not an exact count: `before` was taken at the second hit and may still include the effect of
  // the first, which can be gone by now.
  EXPECT_LE(liveEffects(), before);
}

TEST_F(SsLoop, TheTriggerStartsAnEffectOnEachPlayerAndTheRibbonIsTested) {
  ASSERT_TRUE(buildCourse());
  ASSERT_NO_FATAL_FAILURE(play());
  const uint32_t ribbonBefore = ssTrailRibbonInst->Updates();
  const int32_t before = liveEffects();
  // The course objects set the pair in the frame's object pass; here it is
  // set as that pass leaves it, before the frame's countdown.
  run().triggerFirst = 30;
  // One more than triggerFirst, so the frame's countdown brings both to 30. That equality marks
  // the frame in which the trigger begins and the two effects are due.
  run().triggerCountdown = 31;
  frame();
  EXPECT_EQ(liveEffects(), before + 2);
  EXPECT_EQ(ssTrailRibbonInst->Updates(), ribbonBefore + 1);
  // With the countdown at 0 the trigger is over. Both effects must go and triggerFirst must return
  // to 0, which makes the pair ready for the next trigger.
  run().triggerCountdown = 0;
  frame();
  frame();
  EXPECT_EQ(liveEffects(), before);
  EXPECT_EQ(run().triggerFirst, 0);
}

TEST_F(SsLoop, AKnockWithScatterThrowsTheRings) {
  ASSERT_TRUE(buildCourse());
  ASSERT_NO_FATAL_FAILURE(play());
  ASSERT_NE(ssRingBlastInst, nullptr);
  if (!ssRingBlastInst->built) GTEST_SKIP() << "the ring model did not load";
  SS_RUN_PLAYER& b = run().player[0];
  // A knock as an obstacle would leave it: the timer at its full 180, slowing requested, and four
  // rings to throw. The loop takes the requests in the next frame, so knockSlow reads 0
  // afterwards.
  b.knockTimer = 180;
  b.knockSlow = 1;
  b.scatter = 1;
  b.scatterCount = 4;
  frame();
  int live = 0;
  for (const SS_BLAST_RING& r : ssRingBlastInst->rings[0]) live += r.life > 0 ? 1 : 0;
  EXPECT_EQ(live, 4);
  EXPECT_EQ(b.knockSlow, 0);
}

TEST_F(SsLoop, TheBranchOrderOfTheRunRecordsRequests) {
  struct Case {
    const char* what;
    int32_t sw, cpReached, cpPassed, emReached, emPassed;
    void (SsMain::*state)();
  };
  // Each row also raises the requests of lower rank, so a row passes only if the order of the
  // tests in the play state is right. The first row sets all five flags, and the path switch still
  // has to win.
  const Case cases[] = {
      {"path switch first", 1, 1, 1, 1, 1, &SsMain::PathSwitch},
      {"checkpoint passed", 0, 1, 1, 1, 1, &SsMain::CheckpointPass},
      {"checkpoint failed", 0, 1, 0, 1, 1, &SsMain::CheckpointFail},
      {"emerald with the rings", 0, 0, 0, 1, 1, &SsMain::EmeraldClear},
      {"emerald without", 0, 0, 0, 1, 0, &SsMain::EmeraldFail},
  };
  ASSERT_TRUE(buildCourse());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(play());
    run().switchFlag = c.sw;
    run().checkpointReached = c.cpReached;
    run().checkpointPassed = c.cpPassed;
    run().emeraldReached = c.emReached;
    run().emeraldPassed = c.emPassed;
    frame();
    EXPECT_TRUE(in(c.state));
    // Ends this row's loop so that play() can make a new one on the same kit. With no pause open,
    // one frame is enough.
    ssMainRequestEnd();
    frame();
    EXPECT_FALSE(ssMainExists());
  }
}

// Two players on one machine: either action button speeds both; the leader
// follows the presses, holds and knocks.
TEST_F(SsLoop, CoopActionSpeedsBothAndTheLeaderRules) {
  ASSERT_TRUE(buildCourse(kSsCoopLocal));
  ASSERT_NO_FATAL_FAILURE(play());
  const uint16_t kX = kKyPadX;
  // Only the second pad holds the button, yet both players must speed up. This would fail if each
  // player listened to his own pad alone.
  hold(1, kX);
  frame();
  EXPECT_EQ(loop().motion[0].speedMode, 1);
  EXPECT_EQ(loop().motion[1].speedMode, 1);
  releaseAll();
  frame();
  EXPECT_EQ(loop().motion[0].speedMode, 0);

  struct Case {
    const char* what;
    int32_t before;
    uint16_t pressed0, held0, pressed1, held1;
    int32_t slow0, slow1, knock0, keep0;
    int32_t leader;
  };
  // A slowed player gives the lead to the other. A press takes the lead unless that player is
  // knocked without keeping control; a button held alone takes it too. When both hold or nothing
  // happens, the leader stays. `before` is chosen so that a change is visible where one is
  // expected.
  const Case cases[] = {
      {"player 1 slowed", 0, 0, 0, 0, 0, 1, 0, 0, 0, 1},
      {"player 2 slowed", 1, 0, 0, 0, 0, 0, 1, 0, 0, 0},
      {"slot 0 presses", 1, kX, kX, 0, 0, 0, 0, 0, 0, 0},
      {"slot 0 presses while knocked", 1, kX, kX, 0, 0, 0, 0, 10, 0, 1},
      {"slot 0 presses knocked with control", 1, kX, kX, 0, 0, 0, 0, 10, 1, 0},
      {"slot 1 presses", 0, 0, 0, kX, kX, 0, 0, 0, 0, 1},
      {"slot 0 holds alone", 1, 0, kX, 0, 0, 0, 0, 0, 0, 0},
      {"both hold", 1, 0, kX, 0, kX, 0, 0, 0, 0, 1},
      {"nothing", 1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loop().leader = c.before;
    run().player[0].knockSlow = c.slow0;
    run().player[1].knockSlow = c.slow1;
    run().player[0].knockTimer = c.knock0;
    run().player[0].keepControl = c.keep0;
    // Written directly, not through hold(), because the rows need pressed and held apart: a button
    // that is held but not newly pressed follows a different rule.
    kyPads[0].pressed = c.pressed0;
    kyPads[0].held = c.held0;
    kyPads[1].pressed = c.pressed1;
    kyPads[1].held = c.held1;
    // The jump at the start of a fall also picks the leader: none here.
    loop().motion[0].falling = loop().motion[1].falling = 1;
    frame();
    EXPECT_EQ(loop().leader, c.leader);
    releaseAll();
    // The frame leaves knocks and timers behind in the records, so both are replaced before the
    // next row. markFloat is set to 32767 separately.
    run().player[0] = run().player[1] = SS_RUN_PLAYER{};
    run().player[0].markFloat = run().player[1].markFloat = 32767.0f;
  }
}

// --- pause ----------------------------------------------------------------------

// The pause menu closed as if the item had been chosen.
void menuChoose(int32_t choice) {
  // The choice is stored before the close is requested, so it is in place when the pause reads the
  // closed menu. The menu object must exist, so call this only with a pause open.
  gmPauseMenuObjChoice = choice;
  gmPauseMenuObjGet()->RequestClose();
}

TEST_F(SsLoop, APulledPadPausesOnlyWhilePausingIsAllowed) {
  ASSERT_TRUE(buildCourse(kSsCoopLocal));
  ASSERT_NO_FATAL_FAILURE(start());
  unplug(0);
  for (int f = 0; f < 5; ++f) frame();
  EXPECT_EQ(ssPauseInst, nullptr);  // the start sequence does not pause
  plug(0);
  loop().SetState(0, &SsMain::Play);
  frame();
  for (int pad : {0, 1}) {
    SCOPED_TRACE(pad);
    unplug(pad);
    frame();
    EXPECT_EQ(run().paused, 1);
    ASSERT_NE(ssPauseInst, nullptr);
    const float d = loop().distance[0];
    frame();
    EXPECT_FLOAT_EQ(loop().distance[0], d);  // the run stands still
    // The pad is back before the pause closes, so the run can resume with both pads connected.
    plug(pad);
    ssPauseRequestClose();
    ASSERT_TRUE(frameUntil([] { return ssPauseInst == nullptr; }));
    frame();
    EXPECT_EQ(run().paused, 0);  // result 0: the run goes on
  }
  // A window that lost the focus pauses too.
  kyWindowOnEvent(kKyEventFocusLost, nullptr);
  frame();
  // The focus is given back after the one frame under test, so the lost state does not reach the
  // next test.
  kyWindowOnEvent(kKyEventFocusGained, nullptr);
  EXPECT_NE(ssPauseInst, nullptr);
  EXPECT_EQ(run().paused, 1);
}

TEST_F(SsLoop, QuitFromThePauseRecordsAFailedRunAndEndsAtOnce) {
  ASSERT_TRUE(buildCourse());
  ASSERT_NO_FATAL_FAILURE(play());
  // A run time other than zero, so the record below shows that a quit run stores time 0 and not
  // the frames played.
  run().runFrames = 500;
  kyPads[0].pressed = kKyPadStart;
  frame();
  releaseAll();
  ASSERT_NE(ssPauseInst, nullptr);
  menuChoose(kGmPauseEndA);
  ASSERT_TRUE(frameUntil([] { return ssPauseInst == nullptr; }));
  EXPECT_EQ(ssPauseResult, kSsPauseQuit);
  // The loop runs after the pause in the frame: it ends in the frame the
  // pause went.
  EXPECT_FALSE(ssMainExists());
  // The quit word stays 0 here. Quitting from the pause counts as a failed run, unlike the lost
  // online session, which sets that word.
  const SS_RESULT failed{1, 0, 0, {0, 0}, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&ssResult, &failed, sizeof failed), 0);
}

TEST_F(SsLoop, RetryFromThePauseKeepsTheLoopAndStartsAgain) {
  ASSERT_TRUE(buildCourse());
  ASSERT_NO_FATAL_FAILURE(play());
  for (int f = 0; f < 20; ++f) frame();
  // Kept to prove that a retry reuses the same loop and the same task. Code that holds either
  // pointer stays valid across a retry.
  SsMain* before = ssMainInst;
  KY_TCB* task = before->Task(0);
  kyPads[0].pressed = kKyPadStart;
  frame();
  releaseAll();
  menuChoose(kGmPauseRetry);
  // Stops when Init is set but has not run yet. The next frame runs it, and only then are the
  // distances and the run time back at their start values.
  ASSERT_TRUE(frameUntil([] { return in(&SsMain::Init); }));
  EXPECT_EQ(ssMainInst, before);
  EXPECT_EQ(before->Task(0), task);
  EXPECT_EQ(run().paused, 0);
  frame();
  EXPECT_TRUE(in(&SsMain::StartSequence));
  EXPECT_FLOAT_EQ(loop().distance[0], 10.0f);
  EXPECT_EQ(run().runFrames, 0);
}

TEST_F(SsLoop, AnEndRequestWithThePauseOpenClosesItFirst) {
  ASSERT_TRUE(buildCourse());
  ASSERT_NO_FATAL_FAILURE(play());
  kyPads[0].pressed = kKyPadStart;
  frame();
  releaseAll();
  ASSERT_NE(ssPauseInst, nullptr);
  ssMainRequestEnd();
  frame();
  ASSERT_NE(ssPauseInst, nullptr);
  // The end request does not delete the loop under an open pause. It first asks the pause to
  // close, and the loop ends in a later frame, after the pause has gone.
  EXPECT_EQ(ssPauseInst->closeRequest, 1);
  EXPECT_TRUE(ssMainExists());
  ASSERT_TRUE(frameUntil([] { return !ssMainExists(); }));
  // The forced close counts as a resume, so the end comes from the request itself and not from a
  // menu choice.
  EXPECT_EQ(ssPauseResult, kSsPauseResume);
  EXPECT_EQ(ssResult.recorded, 1);
}

TEST_F(SsLoop, ThePauseButtonFreezesThePictureUntilTheMenuIsLeft) {
  ASSERT_TRUE(buildCourse());
  ASSERT_NO_FATAL_FAILURE(play());
  press(0, kKyPadStart);
  frame();
  releaseAll();
  ASSERT_NE(ssPauseInst, nullptr);
  EXPECT_EQ(run().paused, 1);
  EXPECT_TRUE(gmPauseMenuObjGet()->IsOpen());
  // The stage stops drawing once the captured image is shown.
  ASSERT_TRUE(frameUntil([] { return loop().drawEnabled == 0; }));
  EXPECT_NE(dmScreenCaptureGet()->flags & kDmCaptureActive, 0u);
  // The menu takes the pause button as its way back to the game.
  ASSERT_TRUE(frameUntil([] {
    press(0, kKyPadStart);
    return !gmPauseMenuObjGet()->IsOpen();
  }));
  releaseAll();
  EXPECT_EQ(gmPauseMenuObjChoice, kGmPauseContinue);
  EXPECT_EQ(loop().drawEnabled, 0);  // frozen until the pause's closing step
  ASSERT_TRUE(frameUntil([] { return loop().drawEnabled == 1; }, 5));
  // Drawing comes back before the pause object is gone, so the picture is live again during its
  // last steps.
  EXPECT_NE(ssPauseInst, nullptr);
  ASSERT_TRUE(frameUntil([] { return ssPauseInst == nullptr; }));
  EXPECT_EQ(ssPauseResult, kSsPauseResume);
  frame();
  EXPECT_EQ(run().paused, 0);
  const float d = loop().distance[0];
  frame();
  EXPECT_GT(loop().distance[0], d);  // the run goes on
}

TEST_F(SsLoop, ThePauseHoldsTheCuesAndTheVibration) {
  ASSERT_TRUE(buildCourse());
  ASSERT_NO_FATAL_FAILURE(play());
  ss::CSound* sound = ssSoundFind();
  ASSERT_TRUE(sound->MusicPlaying());
  // Asks for 100 frames, far more than the test runs, so the 0 after the pause means the request
  // was cancelled and did not run out.
  ssVibrationRequest(0, kSsVibrationStrong, 100);
  ssMainPauseOn();
  EXPECT_EQ(run().paused, 1);
  EXPECT_EQ(sound->paused, 1);
  EXPECT_TRUE(sound->MusicHeldPaused());
  EXPECT_EQ(ssVibrationInst->requests[0].frames, 0);
  // Recording starts after the pause, so a call found in the log belongs to ssMainPauseOff().
  plAudioRecordBegin();
  ssMainPauseOff();
  EXPECT_EQ(run().paused, 0);
  EXPECT_EQ(sound->paused, 0);
  EXPECT_FALSE(sound->MusicHeldPaused());
  EXPECT_FALSE(plAudioRecordEnd().empty());  // the bank resumed
  // Music the pause did not pause stays as it is.
  ssSoundStopMusic(0);
  ASSERT_TRUE(frameUntil([&] { return !sound->MusicPlaying(); }, 10));
  // The music has already ended, so the pause must not mark it as held. Otherwise leaving the
  // pause would resume music that the game had stopped.
  ssMainPauseOn();
  EXPECT_FALSE(sound->MusicHeldPaused());
  ssMainPauseOff();
}

// --- online ---------------------------------------------------------------------

class SsLoopOnline : public SsLoop {
 protected:
  void playOnline() {
    ASSERT_TRUE(buildCourse(kSsCoopOnline));
    ASSERT_NE(ssMainCreate(), nullptr);
    // The online loop has an extra start phase before the start sequence. startMode is 1 until
    // that is done and 0 afterwards, with the round-trip measurement and the input restart each
    // run once.
    EXPECT_EQ(loop().startMode, 1);
    ASSERT_TRUE(frameUntil([] { return in(&SsMain::StartSequence); }));
    EXPECT_EQ(ssNetScript.rttStarts, 1);
    EXPECT_EQ(ssNetScript.inputRestarts, 1);
    EXPECT_EQ(loop().startMode, 0);
    loop().SetState(0, &SsMain::Play);
    frame();
    ASSERT_TRUE(in(&SsMain::Play));
  }
};

TEST_F(SsLoopOnline, TheLocalPlayerLeavesThroughThePopup) {
  ASSERT_NO_FATAL_FAILURE(playOnline());
  gPopupExists = 1;
  gLeaveChosen = 1;
  frame();
  // Choosing to leave does not end the loop. It announces the end to the session first and stops
  // the main state, and the loop goes when the lockstep reports the end.
  EXPECT_EQ(ssNetScript.endPhases, 1);
  EXPECT_EQ(loop().leftByChoice, 1);
  // Ending: the main state no longer runs.
  const int32_t runFrames = run().runFrames;
  frame();
  EXPECT_EQ(run().runFrames, runFrames);
  // The lockstep sees the end: the peer-left result, left by choice.
  ssNetScript.sawEnd = 1;
  frame();
  EXPECT_FALSE(ssMainExists());
  EXPECT_EQ(ssResult.sessionEnded, 1);
  EXPECT_EQ(ssResult.leftByChoice, 1);
}

TEST_F(SsLoopOnline, ThePeerGoneClosesThePopupFirstThenEnds) {
  ASSERT_NO_FATAL_FAILURE(playOnline());
  gPopupInMessage = 1;
  ssNetScript.sawEnd = 1;
  frame();
  // At least one request, not exactly one: the loop may ask again in each frame while the popup
  // still shows its message. It lives on until that message is gone.
  EXPECT_GE(gCloseRequests, 1);
  EXPECT_TRUE(ssMainExists());
  gPopupInMessage = 0;
  frame();
  frame();
  EXPECT_FALSE(ssMainExists());
  EXPECT_EQ(ssResult.sessionEnded, 1);
  // leftByChoice is what tells the peer's leaving from the local player's. sessionEnded is 1 in
  // both.
  EXPECT_EQ(ssResult.leftByChoice, 0);
}

TEST_F(SsLoopOnline, ALostSessionQuitsOnlyBeforeTheValuesAreAgreed) {
  ASSERT_NO_FATAL_FAILURE(playOnline());
  ssNetScript.lost = 1;
  // Once the values are agreed, a lost session no longer ends the run. Clearing the flag with the
  // session still lost makes the same loop quit.
  ssNetScript.valuesAgreed = 1;
  frame();
  EXPECT_TRUE(ssMainExists());
  ssNetScript.valuesAgreed = 0;
  frame();
  frame();
  EXPECT_FALSE(ssMainExists());
  EXPECT_EQ(ssResult.quit, 1);
}

TEST_F(SsLoopOnline, InputCarriesTheCheckByteAndNothingWhileThePopupShowsItsMessage) {
  ASSERT_NO_FATAL_FAILURE(playOnline());
  hold(0, kKyPadX | kKyPadA);
  kyPads[0].leftX = 30000;
  ssNetScript.peer.check = 0;
  frame();
  EXPECT_EQ(ssNetScript.lastPut.check, 0);
  EXPECT_NE(ssNetScript.lastPut.buttons, 0);
  EXPECT_EQ(ssNetScript.lastPut.stickX, 30000);
  gPopupInMessage = 1;
  frame();
  // An input is still put while the popup is up, but an empty one. The held buttons and the stick
  // must not steer the game behind the message.
  EXPECT_EQ(ssNetScript.lastPut.buttons, 0);
  EXPECT_EQ(ssNetScript.lastPut.stickX, 0);
  // No confirmed input: the main state waits.
  gPopupInMessage = 0;
  ssNetScript.inputWait = 1;
  const int32_t puts = ssNetScript.inputsPut, runFrames = run().runFrames;
  frame();
  // While the lockstep waits, no new input is put and the run time stands still, so the local side
  // cannot run ahead of the confirmed frames.
  EXPECT_EQ(ssNetScript.inputsPut, puts);
  EXPECT_EQ(run().runFrames, runFrames);
  kyPads[0].leftX = 0;
}

TEST_F(SsLoopOnline, CheckBytesDifferingFor31FramesGiveUpTheSession) {
  ASSERT_NO_FATAL_FAILURE(playOnline());
  ssNetScript.peer.check = 7;
  // 30 differing frames are still tolerated and the 31st gives up: the lobby is left, the mode is
  // set to 1, and the counter reads 31.
  for (int f = 0; f < 30; ++f) frame();
  EXPECT_EQ(gLobbyLeaves, 0);
  frame();
  EXPECT_EQ(gLobbyLeaves, 1);
  EXPECT_EQ(gModeSet, 1);
  EXPECT_EQ(loop().desync, 31);
}

TEST_F(SsLoopOnline, APauseRequestOpensThePopupMessageAndTheGameGoesOn) {
  ASSERT_NO_FATAL_FAILURE(playOnline());
  hold(0, kKyPadLeftShoulder | kKyPadRightShoulder);
  frame();
  EXPECT_EQ(gPopupMessage, 34);
  // An online run cannot stop for one side, so the request opens popup message 34 while no pause
  // object is made and the paused flag stays 0.
  EXPECT_EQ(run().paused, 0);
  EXPECT_EQ(ssPauseInst, nullptr);
}

}  // namespace
