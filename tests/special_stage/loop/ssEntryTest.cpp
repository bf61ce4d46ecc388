// The special stage's entry and exit: the exit chosen from the join request,
// the result and the online state; the result writers; the entry object's
// run: the loop, then the release list, the life count, the exit.
#include <gtest/gtest.h>

#include "platform/plOnline.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/special_stage/ssTestFixture.h"

namespace {

// The record word by word.
SS_RESULT result(int32_t recorded, int32_t cleared, int32_t time, int32_t rings1, int32_t rings2, int32_t quit,
                 int32_t ended, int32_t left, int32_t bonus) {
  return SS_RESULT{recorded, cleared, time, {rings1, rings2}, quit, ended, left, bonus};
}

int gInvite = 0;
int32_t gMode = 3;
int gSession = 0;

class SsEntry : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    gInvite = 0, gMode = 3, gSession = 0;
    DM_KIT_HOOKS kit{};
    kit.invitePending = [] { return gInvite; };
    dmKitSetHooks(kit);
    SS_HOOKS hooks{};
    hooks.onlineMode = [] { return gMode; };
    hooks.sessionActive = [] { return gSession; };
    ssHooksSet(ssHooksScripted(hooks));
    // The sequencer sits in the special stage.
    gsSeqState.current = &gsSeqTable[15];
    gsSeqState.currentNo = 15;
    gsSeqState.pending = nullptr;
    gsSeqState.pendingNo = -1;
    gsSeqState.armed = 0;
  }
  void TearDown() override {
    if (plOnlineIsUp()) plOnlineShutdown();
    SsFrame::TearDown();
  }
};

TEST_F(SsEntry, TheExitIsTheFirstRowThatHolds) {
  struct Case {
    const char* what;
    int invite;
    SS_RESULT result;
    int session;
    bool loggedOn;
    int32_t mode;
    uint32_t status;
    int32_t exit;
    int32_t lobbyReturn, leftByChoice;  // 7: unchanged
  };
  const SS_RESULT none{};
  const SS_RESULT quit = result(1, 0, 0, 0, 0, 1, 0, 0, 0);
  const SS_RESULT left = result(1, 0, 0, 0, 0, 0, 1, 1, 0);
  const SS_RESULT peer = result(1, 0, 0, 0, 0, 0, 1, 0, 0);
  const Case cases[] = {
      {"join request", 1, quit, 1, false, 0, kGmStNextStage, 0, 7, 7},
      {"quit", 0, quit, 0, true, 3, kGmStNextStage, 3, 0, 0},
      {"logged off", 0, left, 1, false, 3, 0, 3, 0, 0},
      {"logged on", 0, none, 1, true, 3, 0, 2, 7, 7},
      {"session given up", 0, left, 0, true, 1, 0, 3, 0, 0},
      {"session broken", 0, none, 0, true, 0, 0, 3, 0, 0},
      {"left by choice", 0, left, 0, true, 3, kGmStNextStage, 3, 1, 1},
      {"the other side left", 0, peer, 0, true, 2, 0, 3, 1, 0},
      {"next stage", 0, none, 0, true, 3, kGmStNextStage, 1, 7, 7},
      {"otherwise", 0, none, 0, true, 3, kGmStCleared, 2, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gInvite = c.invite, gSession = c.session, gMode = c.mode;
    ssResult = c.result;
    gmStageStatus = c.status;
    if (c.loggedOn && !plOnlineIsUp()) {
      ASSERT_TRUE(plOnlineInit());
    } else if (!c.loggedOn && plOnlineIsUp()) {
      plOnlineShutdown();
    }
    ssLobbyReturn = ssLobbyLeftByChoice = 7;
    EXPECT_EQ(ssSeqExitChoose(), c.exit);
    EXPECT_EQ(ssLobbyReturn, c.lobbyReturn);
    EXPECT_EQ(ssLobbyLeftByChoice, c.leftByChoice);
  }
  // The codes lead to the forced session end, the next stage, the save
  // event and the session start.
  const int16_t successors[] = {18, 14, 5, 16};
  for (int code = 0; code < 4; ++code) EXPECT_EQ(gsSeqTable[15].next[code], successors[code]);
}

TEST_F(SsEntry, ResultWriters) {
  struct Case {
    const char* what;
    int32_t stageIndex;
    void (*write)();
    SS_RESULT result;
    int16_t rings;
    int32_t time;
  };
  const Case cases[] = {
      {"cleared with the bonus", 0, [] { ssResultRecord(200, 114, 4000, 1); },
       {1, 1, 4000, {200, 114}, 0, 0, 0, 1}, 314, 4000},
      {"one ring short of the bonus", 0, [] { ssResultRecord(200, 113, 4000, 1); },
       {1, 1, 4000, {200, 113}, 0, 0, 0, 0}, 313, 4000},
      {"no bonus past stage 0", 3, [] { ssResultRecord(400, 0, 4000, 1); },
       {1, 1, 4000, {400, 0}, 0, 0, 0, 0}, 400, 4000},
      {"not cleared", 0, [] { ssResultRecord(320, 0, 4000, 0); },
       {1, 0, 4000, {320, 0}, 0, 0, 0, 1}, 320, 35999},
      {"quit", 0, ssResultRecordQuit, {1, 0, 35999, {0, 0}, 1, 0, 0, 0}, 0, 35999},
      {"peer left", 0, [] { ssResultRecordPeerLeft(0); }, {1, 0, 35999, {0, 0}, 0, 1, 0, 0}, 0, 35999},
      {"left by choice", 0, [] { ssResultRecordPeerLeft(1); }, {1, 0, 35999, {0, 0}, 0, 1, 1, 0}, 0, 35999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ssStageIndex = c.stageIndex;
    ssResult = result(0, 0, 0, 0, 0, 9, 0, 0, 9);
    gmRingCount = 77;
    gmActTime = 77;
    c.write();
    EXPECT_EQ(std::memcmp(&ssResult, &c.result, sizeof ssResult), 0);
    EXPECT_EQ(gmRingCount, c.rings);
    EXPECT_EQ(gmActTime, c.time);
  }
}

TEST_F(SsEntry, TheEndRequestWritesTheEmptyResultOnlyWhenNoneIsRecorded) {
  ssResult = SS_RESULT{};
  gmRingCount = 5;
  ssMainRequestEnd();
  const SS_RESULT empty = result(1, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(std::memcmp(&ssResult, &empty, sizeof ssResult), 0);
  EXPECT_EQ(gmRingCount, 0);
  EXPECT_EQ(gmActTime, kSsTimeNone);
  ssResultRecord(10, 20, 300, 1);
  ssMainRequestEnd();
  EXPECT_EQ(ssResult.cleared, 1);
  EXPECT_EQ(ssResult.rings[1], 20);
  EXPECT_EQ(gmActTime, 300);
}

// The loop, without a course to run, records a failed run and ends; the
// release list starts on the first run after it
// has gone; the exit is chosen once both lists are gone and the flag clear.
TEST_F(SsEntry, TheEntryObjectWaitsForTheLoopThenReleasesThenExits) {
  struct Case {
    int32_t coop;
    int32_t lives;
    uint32_t lifeWord;  // the first save word after the run
  };
  for (const Case& c : {Case{0, 1234, 0xABC00000u | 999u}, Case{0, 7, 0xABC00000u | 7u}, Case{2, 7, 0xABC003FFu}}) {
    SCOPED_TRACE(c.coop);
    ssCoopMode = c.coop;
    gmStartLives = c.lives;
    gsSysRecord.save.player[0].state = 0xABC003FFu;
    gsSeqState.armed = 0;
    gsSeqState.pendingNo = -1;
    ssEvMainCreate(nullptr);
    EXPECT_EQ(ssLobbyReturn, 0);
    ASSERT_TRUE(ssMainExists());
    KY_TCB* task = uitest::findTask("EvSsMain");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->priority, 0);
    int loopGoneAt = -1, releaseAt = -1;
    for (int f = 0; f < 100 && ssEvMainExists(); ++f) {
      frame();
      if (loopGoneAt < 0 && !ssMainExists()) loopGoneAt = f;
      if (releaseAt < 0 && ssReadyReleaseInst) releaseAt = f;
      if (ssMainExists()) {
        EXPECT_EQ(ssReadyReleaseInst, nullptr);
      }
    }
    ASSERT_FALSE(ssEvMainExists());
    // The loop (after the entry object in the frame) has gone at the end of
    // a frame; the next frame the entry object sees it and moves on, and the
    // first run of its next step starts the release list.
    EXPECT_EQ(releaseAt, loopGoneAt + 2);
    EXPECT_EQ(gsSysRecord.save.player[0].state, c.lifeWord);
    EXPECT_EQ(gsSeqState.armed, 1);
    EXPECT_EQ(gsSeqState.pendingNo, 5);  // exit 2: the save event
    EXPECT_EQ(ssResult.recorded, 1);
    frame();
    EXPECT_EQ(uitest::findTask("EvSsMain"), nullptr);
  }
}

TEST_F(SsEntry, AJoinRequestEndsTheLoopAndLeadsToTheSessionEnd) {
  SsKitOptions options;
  options.raw[kSsFileCourse] = ssCourseFile(ssCourseWrite(ssCourseFromKinds({std::vector<uint32_t>(12, 0)})));
  ssKitWrite(cwd.path(), 0, 1, options);
  ASSERT_TRUE(build());
  ssEvMainCreate(nullptr);
  for (int f = 0; f < 5; ++f) frame();
  ASSERT_TRUE(ssMainExists());
  gInvite = 1;
  ASSERT_TRUE(frameUntil([] { return !ssEvMainExists(); }));
  const SS_RESULT empty = result(1, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(std::memcmp(&ssResult, &empty, sizeof ssResult), 0);
  EXPECT_EQ(gsSeqState.pendingNo, 18);
}

TEST_F(SsEntry, WithoutALoopTheExitIsChosenFromAFailedResultNotTheLastRunsWords) {
  ssResult = result(1, 0, 35999, 0, 0, 0, 1, 1, 0);
  ssMainCreateRefused = 1;
  ssEvMainCreate(nullptr);
  ASSERT_TRUE(frameUntil([] { return !ssEvMainExists(); }));
  const SS_RESULT failed = result(1, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(std::memcmp(&ssResult, &failed, sizeof ssResult), 0);
  EXPECT_EQ(gmActTime, kSsTimeNone);
  EXPECT_EQ(gsSeqState.pendingNo, 5);
  EXPECT_EQ(ssLobbyReturn, 0);
}

}  // namespace
