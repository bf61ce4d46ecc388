#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/kyRenderState.h"
#include "game/manager/screens/gmPauseMenuObj.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/demos/gmClearDemo.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModel.h"
#include "shell/gsPlayInput.h"
#include "shell/gsSysHooks.h"
#include "tests/game/manager/flow/gmFlowTestFixture.h"
#include "tests/support/worlds/resultScreenSupport.h"

namespace gmtest {
namespace {

using LogLines = std::vector<std::string>;

// The stage started straight away (no files: the stand-in sequence is done
// at once), objects standing in for the players.
class MainTasksTest : public FlowTest {
 protected:
  // The ASSERT in here returns from this helper alone, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop their own test as well. The second campaign value has to be in
  // place before gmGameStart runs.
  void startStage(bool twoPlayers = false) {
    writeStageFiles();
    if (twoPlayers) gmCampaignValue[1] = 1;
    gmGameStart();
    ASSERT_TRUE(runUntilStarted());
  }
};

// The status words begin with their bits set, so a bit that reads clear afterwards was cleared by
// the start itself.
TEST_F(MainTasksTest, StageStartSetsTheObjectSystemAndStatus) {
  gmMainStatus = 0xFFFFFFFFu;
  gmMainState.status2 = 0xFF;
  gmMainState.actTimer = 77;
  gmGameFlags |= kGmGfContinue;  // keeps the state made here
  // The kept timer (12) differs from the running one (77), so reading 12 after the start proves
  // that the kept value was carried over.
  gmMainState.keptActTimer = 12;
  gmMainState.keptPlayFrames = 34;
  gmMainState.continuePoint = 5;
  gmMainState.checkpointPoint = 5;
  writeStageFiles();
  gmGameStart();
  ASSERT_TRUE(runUntilStarted());
  // Starting from all ones, the start leaves the bits of 0x5997DC00, less the act timer and
  // checkpoint bits, and with the continue point and play frames bits set.
  EXPECT_EQ(gmMainStatus, (0x5997DC00u & ~kGmStActTimer & ~kGmStCheckpoint) | kGmStContinuePoint | kGmStPlayFrames);
  // The low five bits are cleared and the upper three survive: 0xFF becomes 0xE0.
  EXPECT_EQ(gmMainState.status2, 0xE0u);
  EXPECT_EQ(gmGameFlags & kGmGfTimerReset, kGmGfTimerReset);  // 0x200 was set on entry
  EXPECT_EQ(gmMainState.actTimer, 12);
  // The kept 34 is restored, and one frame has already been counted when the run stops.
  EXPECT_EQ(gmMainState.playFrames, 34 + 1);
  EXPECT_EQ(gmObjSys.sysFlags, 0x400068u);
  EXPECT_EQ(gmObjSys.axisScale[2], 3.2f);
  EXPECT_NE(gmObjSys.hookDrawOrder, nullptr);
  EXPECT_EQ(gmMainState.nextLifeRings, 100);
  EXPECT_EQ(gmMainState.bbmRow, -1);
  EXPECT_EQ(gFlow.plyState[0] & 0x400000u, 0x400000u);
  EXPECT_EQ(uitest::findTask("GM_MAIN_PRE")->priority, 0x1000);
  EXPECT_EQ(gmMainState.mainPost->pauseLevel, 2);
}

// After the stage start of course stage 0, a model's world matrix keeps its
// size: the object's scale times the axis scale (3.2) times the view scale
// (1) for an object, and a map piece (placed by its own matrix, no given or
// axis scale) exactly its piece matrix.
TEST_F(MainTasksTest, StageZeroPlacesModelsAtTheirScale) {
  // Length of one axis vector of the matrix, which is the scale along that axis whatever the
  // rotation. Elements 12 and 13, read further down, hold the position.
  auto column = [](const KY_MATRIX& m, int c) {
    return std::sqrt(m.m[4 * c] * m.m[4 * c] + m.m[4 * c + 1] * m.m[4 * c + 1] + m.m[4 * c + 2] * m.m[4 * c + 2]);
  };
  gmStageNo = 0;
  ASSERT_NO_FATAL_FAILURE(startStage());
  GM_MODEL model{};
  const GM_VEC3 pos{100.0f, 50.0f, -8.0f};
  const GM_VEC3 scale{2.0f, 0.5f, 1.0f};
  // A turn that is not zero spreads the scale over several elements, so it has to be read as a
  // column length and not off the diagonal.
  const uint16_t angles[3] = {0, 0x2000, 0};
  KY_MATRIX m;
  gmModelPlacement(&m, &pos, &model, angles, &scale, 0);
  // Given scale times axis scale: 2.0 * 3.2 = 6.4, 0.5 * 3.2 = 1.6 and 1.0 * 3.2 = 3.2.
  EXPECT_NEAR(column(m, 0), 6.4f, 1e-4f);
  EXPECT_NEAR(column(m, 1), 1.6f, 1e-4f);
  EXPECT_NEAR(column(m, 2), 3.2f, 1e-4f);
  EXPECT_FLOAT_EQ(m.m[12], 100.0f);
  // The height changes sign on the way into the matrix: 50 becomes -50.
  EXPECT_FLOAT_EQ(m.m[13], -50.0f);
  // A map piece: its matrix places and scales it (3.2, x mirrored).
  qxMatrixIdentity(&model.localMatrix);
  // Translating before scaling keeps the position in plain units; the other way round the 96 would
  // be multiplied by the scale too.
  qxMatrixTranslate(&model.localMatrix, &model.localMatrix, 96.0f, -160.0f, -16.0f);
  qxMatrixScale(&model.localMatrix, &model.localMatrix, -3.2f, 3.2f, 3.2f);
  const GM_VEC3 origin{};
  const uint16_t none[3] = {};
  // The uneven scale (2, 0.5, 1) is still passed in, so three equal columns of 3.2 show that this
  // flag word makes the placement ignore it.
  gmModelPlacement(&m, &origin, &model, none, &scale, 0x00D13100u);
  // A length has no sign, so the mirrored x column also reads 3.2.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(column(m, c), 3.2f, 1e-4f) << "column " << c;
  EXPECT_FLOAT_EQ(m.m[12], 96.0f);
}

TEST_F(MainTasksTest, MissInProgressByStageAndPlayers) {
  ASSERT_NO_FATAL_FAILURE(startStage(true));
  // Makes sure that slot 1 holds an object, borrowing the first player's where the start made
  // none.
  gmMainState.players[1] = gmMainState.players[1] ? gmMainState.players[1] : gmMainState.players[0];
  struct Case {
    int stage;
    int coop;
    int mode;
    uint32_t s1, s2;
    int32_t lives;
    float timer;
    uint32_t status;
    int want;
  };
  // In s1 and s2, 0x400 marks a player as missing. Alone, the first player's bit counts, but not
  // while the timer runs (120) or the blocked bit is set. In co-op on stage 4 one player's miss
  // counts when no lives are left, otherwise both must miss; in mode 1 the second player's bit is
  // enough, even with the timer at 500. On stages 12 and 15 one player's miss is enough with lives
  // left, while on stage 28 the second player's bit gives 0 even with none.
  const Case cases[] = {
      {4, 0, 0, 0x400, 0, 3, 0, 0, 1},      {4, 0, 0, 0, 0x400, 3, 0, 0, 0},
      {4, 0, 0, 0x400, 0, 3, 120, 0, 0},   {4, 0, 0, 0x400, 0, 3, 0, kGmStMissBlocked, 0},
      {4, 1, 0, 0, 0, 3, 0, 0, 0},          {4, 1, 1, 0, 0x400, 3, 500, 0, 1},
      {4, 1, 0, 0x400, 0, 3, 0, 0, 0},      {4, 1, 0, 0x400, 0, 0, 0, 0, 1},
      {4, 1, 0, 0x400, 0x400, 3, 0, 0, 1},  {12, 1, 0, 0, 0x400, 3, 0, 0, 1},
      {15, 1, 0, 0x400, 0, 3, 0, 0, 1},     {28, 1, 0, 0, 0x400, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    gmStageNo = static_cast<int16_t>(c.stage);
    gmOnlinePlay = c.coop;
    gmPlayMode = c.mode;
    gFlow.plyState[0] = c.s1;
    gFlow.plyState[1] = c.s2;
    gmMainState.lives = c.lives;
    gmMainState.missTimer = c.timer;
    gmMainStatus = c.status;
    EXPECT_EQ(gmMissInProgress(), c.want) << c.stage << " coop " << c.coop << " " << c.s1 << "/" << c.s2;
  }
  // The loop leaves the last row's values behind, so the globals go back to a solo game on stage 4
  // with no miss.
  gFlow.plyState[0] = gFlow.plyState[1] = 0;
  gmMainState.missTimer = 0;
  gmStageNo = 4;
  gmOnlinePlay = 0;
  gmPlayMode = 0;
}

// In mode 1 a miss costs no life: the count is still 3 once the result screen is up.
TEST_F(MainTasksTest, AMissInPlayModeOneStartsTheResultScreenInstead) {
  gmPlayMode = 1;
  ASSERT_NO_FATAL_FAILURE(startStage());
  gFlow.plyState[0] |= 0x400;
  plCallLogBegin();
  frames(125);
  const LogLines log = plCallLogEnd();
  (void)log;
  // The result screen in mode 1.
  gm::CDemoScreen* held = gmClearDemoHolderGet()->Held();
  // Fatal on purpose, because the next check reads through the held pointer.
  ASSERT_EQ(held, gmClearDemoNormalGet());
  EXPECT_EQ(held->Flags() & gm::clear_demo::CClearDemo::kMode1, gm::clear_demo::CClearDemo::kMode1);
  EXPECT_EQ(gmMainState.lives, 3);
  // In mode 1 this bit ends the stage by itself, so a single frame is enough for the post step to
  // choose exit 4.
  gmMainStatus |= kGmStResultDone;
  flowFrame();
  EXPECT_EQ(gsSeqState.lastExit, 4);
  // The result screen goes with the test: later suites start their own.
  EXPECT_TRUE(uitest::resultScreenShutDown(
      [](auto done, int limit) {
        // Steps until the screen reports that it is done, with the limit keeping a screen that
        // does not finish from hanging the run.
        for (int i = 0; i < limit && !done(); ++i) flowFrame();
      },
      flowFrame));
}

// Calls the post step directly and takes an emptied mainPost as the sign that the stage ended. A
// row that ends the stage starts a new one, so that the next row has a post task to work with.
TEST_F(MainTasksTest, EveryEndCondition) {
  ASSERT_NO_FATAL_FAILURE(startStage());
  struct Case {
    int mode;
    uint32_t status;
    uint32_t status2;
    bool ends;
  };
  // The mode decides which bit ends the stage: mode 0 answers the end request and mode 1 the
  // finished result screen. In mode 0 the finished screen counts once the cleared and started bits
  // are set as well, and kGmStRestartAct holds a restart back.
  const Case cases[] = {
      {0, kGmStEndRequest, 0, true},
      {0, kGmStResultDone, 0, false},
      {1, kGmStResultDone, 0, true},
      {1, kGmStEndRequest, 0, false},
      {0, kGmStRestart, 0, true},  // no fade runs
      {0, kGmStRestart | kGmStRestartAct, 0, false},
      {0, kGmStCleared | kGmStResultDone | kGmStResultStarted, 0, true},
      {0, 0, kGmSt2EndNow, true},
      {0, 0, 0, false},
  };
  for (const Case& c : cases) {
    gmPlayMode = c.mode;
    gmMainStatus = c.status;
    gmMainState.status2 = c.status2;
    gsSeqState.lastExit = -1;
    // Fetched anew for each row, because a restart in the row before has replaced the task.
    GS_TASK_HEAD* post = gmMainState.mainPost;
    gmMainPost(post);
    const bool ended = gmMainState.mainPost == nullptr;
    EXPECT_EQ(ended, c.ends) << c.mode << " " << c.status << " " << c.status2;
    if (ended) {
      // The scene the exit chose comes back to the game: a rebuild after a
      // retry, a fresh load after a full unload.
      for (int i = 0; i < 400 && gmUnloadWaitTask; ++i) flowFrame();
      // Drops what the ended stage left in the sequence and the status before starting again;
      // otherwise the row's end bits would still be set.
      gsSeqState.armed = 0;
      gmMainStatus = 0;
      gmGameStart();
      ASSERT_TRUE(runUntilStarted());
    }
  }
  gmPlayMode = 0;
}

// The choice is both returned and stored in lastExit, so each row checks the two against the same
// number.
TEST_F(MainTasksTest, ExitChoice) {
  struct Case {
    int stage;
    int mode;
    bool online;
    uint32_t status;
    uint32_t status2;
    uint32_t flags;
    int pause;
    int want;
  };
  constexpr uint32_t C = kGmStCleared;
  // A pause exit goes by the menu choice: 4 gives 0, 5 gives 4, and 0 and 3 give 1. In mode 1 a
  // plain end gives 4 offline and 0 online. For a cleared act the special ring, the next stage bit
  // or the cutscene flag select 3, 7 and 7, some stages have an exit of their own (17 gives 6, 27
  // gives 4), and stage 4 falls to 0. A restart that keeps the results gives 4 offline but 1
  // online.
  const Case cases[] = {
      {4, 0, false, kGmStPauseExit, 0, 0, 0, 1},
      {4, 0, false, kGmStPauseExit, 0, 0, 4, 0},
      {4, 0, false, kGmStPauseExit, 0, 0, 5, 4},
      {4, 0, false, kGmStPauseExit, 0, 0, 3, 1},
      {4, 1, false, kGmStRestart, 0, 0, 0, 1},
      {4, 1, false, 0, 0, 0, 0, 4},
      {4, 1, true, kGmStNextStage, 0, 0, 0, 7},
      {4, 1, true, 0, 0, 0, 0, 0},
      {4, 0, false, C | kGmStSpecialRing, 0, 0, 0, 3},
      {17, 0, false, C, 0, 0, 0, 6},
      {32, 0, false, C, 0, 0, 0, 0},
      {33, 0, false, C, 0, 0, 0, 7},
      {4, 0, false, C, 0, kGmGfNextAfterCutscene, 0, 7},
      {4, 0, false, C | kGmStNextStage, 0, 0, 0, 7},
      {27, 0, false, C, 0, 0, 0, 4},
      {4, 0, false, C, 0, 0, 0, 0},
      {4, 0, false, kGmStRestart, 0, 0, 0, 1},
      {4, 0, false, kGmStRestart, kGmSt2KeepResults, 0, 0, 4},
      {4, 0, true, kGmStRestart, kGmSt2KeepResults, 0, 0, 1},
      {4, 0, true, kGmStNextStage, 0, 0, 0, 7},
      {4, 0, true, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    gmStageNo = static_cast<int16_t>(c.stage);
    gmPlayMode = c.mode;
    gFlow.online = c.online;
    // Being online is held in two places, gFlow.online and a game flag, and a row sets both alike.
    gmGameFlags = (c.online ? kGmGfOnline : 0) | c.flags;
    gmMainStatus = c.status;
    gmMainState.status2 = c.status2;
    gmPauseMenuObjChoice = c.pause;
    EXPECT_EQ(gmGameExitChoose(), c.want) << c.stage << " mode " << c.mode << " status " << c.status;
    EXPECT_EQ(gsSeqState.lastExit, c.want);
    // The flag is good for one exit: choosing uses it up, so the following exit is not sent to 7
    // as well.
    if (c.flags & kGmGfNextAfterCutscene) {
      EXPECT_EQ(gmGameFlags & kGmGfNextAfterCutscene, 0u);
    }
  }
  // An online failure before the results goes to the session set-up.
  gFlow.online = true;
  gFlow.link.sessionFailed = 1;
  gmGameFlags = kGmGfOnline;
  gmMainStatus = C;
  EXPECT_EQ(gmGameExitChoose(), 2);
  // A fresh world also clears the failed session, which would otherwise colour later exit choices.
  gFlow = FlowWorld{};
  gmGameFlags = 0;
  gmStageNo = 4;
  gmPlayMode = 0;
}

// The exit puts the colour change into the draw list, so it shows after the list has been taken
// and executed.
TEST_F(MainTasksTest, ExitSevenQueuesTheClearColour) {
  kyClearColor = 0xFF000000u;
  // A cleared stage 33 leads to exit 7, as in the exit table.
  gmStageNo = 33;
  gmGameFlags = kGmGfSpecial;
  gmMainStatus = kGmStCleared;
  ASSERT_EQ(gmGameExitChoose(), 7);
  renderThreadStop();  // the test takes the frame's list and draws it by hand
  kyRenderExecutorsInstall();
  uitest::gameFrame();
  kyDrawListAcquire();
  uitest::renderPassReset();
  EXPECT_EQ(kyDrawHasKey(6), 1);
  // Carries out the entry found under key 6, which turns the clear colour from opaque black to
  // opaque white.
  kyDrawExecute(6, 0, 0);
  EXPECT_EQ(kyClearColor.load(), 0xFFFFFFFFu);
  kyClearColor = 0xFF000000u;
  gmGameFlags = 0;
  gmStageNo = 4;
}

TEST_F(MainTasksTest, ActResultsAreRecordedOnceWithinRange) {
  struct Case {
    int32_t timer;
    uint32_t flags;
    int16_t rings;
    int32_t wantTime;
  };
  // An ordinary time stops at 35999, so 40000 is cut to that. A time over is recorded as 36000,
  // one above the limit, which keeps the two apart.
  const Case cases[] = {{100, 0, 5, 100}, {40000, 0, 999, 35999}, {100, kGmGfTimeOver, 0, 36000}};
  for (const Case& c : cases) {
    // Emptying the status words for each row lets it record afresh despite the once per act rule.
    gmMainState.status2 = 0;
    gmMainStatus = kGmStCleared;
    gmMainState.actTimer = c.timer;
    gmMainState.rings = c.rings;
    gmGameFlags = c.flags;
    gmActResultsRecord();
    EXPECT_EQ(gmActResultTime, c.wantTime);
    EXPECT_EQ(gmActResultRings, c.rings);
    // A second recording would now show up as a time of 5.
    gmMainState.actTimer = 5;
    gmActResultsRecord();  // once per act
    EXPECT_EQ(gmActResultTime, c.wantTime);
  }
  gmGameFlags = 0;
}

TEST_F(MainTasksTest, ResultsExchangeSendsTheBlockAndClampsWhatComesBack) {
  gFlow.online = true;
  gmGameFlags = kGmGfOnline;
  gmMainStatus = kGmStCleared;
  gmMainState.lives = 3;
  gmActResultTime = 0x1234;
  gmActResultRings = 12;
  gmActResultScore = 5000;
  // Returns 0 while the exchange is still open; this first call has already put the block on the
  // link.
  EXPECT_EQ(gmActResultsSync(), 0);
  // Four little-endian words: lives, time, rings, score. The time 0x1234 goes out as 34 12, and
  // the score 5000 is 0x1388 and goes out as 88 13. Byte 2 is the flag, 0 for a cleared act.
  const uint8_t sent[16] = {3, 0, 0, 0, 0x34, 0x12, 0, 0, 12, 0, 0, 0, 0x88, 0x13, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(gFlow.link.sent, gFlow.link.sent + 16), std::vector<uint8_t>(sent, sent + 16));
  EXPECT_EQ(gmActResultsSync(), 0);  // no merged values yet
  // The largest values each field can carry, with the flag left at 0, to drive every clamp at
  // once.
  const uint8_t merged[16] = {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(gFlow.link.merged, merged, 16);
  gFlow.link.valuesPresent = 1;
  EXPECT_EQ(gmActResultsSync(), 1);
  EXPECT_EQ(gmActResultTime, 36000);
  EXPECT_EQ(gmActResultRings, 999);
  EXPECT_EQ(gmActResultScore, 1000000000u);
  // The two life bytes FF FF end at the upper limit; read as a signed -1 they would not.
  EXPECT_EQ(gmMainState.lives, 999);
  // Once the merged values are in, asking again keeps answering 1.
  EXPECT_EQ(gmActResultsSync(), 1);
  // Not cleared: the flag word 1, the kept timer, no rings or score.
  gmMainStatus = 0;
  gmMainState.keptActTimer = 77;
  uint8_t block[16];
  gmActResultsBlock(block);
  EXPECT_EQ(block[2], 1);
  EXPECT_EQ(block[4], 77);
  EXPECT_EQ(block[8], 0);
  gmGameFlags = 0;
}

// While the link is not running the pre step freezes the game and pushes a pause. When it runs
// again the same step lifts both, sends the local pad and then puts the delivered input in its
// place.
TEST_F(MainTasksTest, OnlineStallFreezesAndInputIsPacked) {
  ASSERT_NO_FATAL_FAILURE(startStage());
  gFlow.online = true;
  gmGameFlags |= kGmGfOnline;
  gFlow.link.running = 0;
  gmMainPre(nullptr);
  EXPECT_EQ(gmGameFlags & kGmGfFrozen, kGmGfFrozen);
  EXPECT_EQ(gmObjSys.sysFlags & kGmSysStop, kGmSysStop);
  EXPECT_EQ(gmObjSys.pauseCur, 7);
  // The newest entry of the pause stack belongs to owner 1, the one that has to be taken off when
  // the link recovers.
  EXPECT_EQ(gmObjSys.pauseOwners[gmObjSys.pauseDepth - 1], 1);
  // A second stalled frame must not push again, or the single release later would leave the game
  // paused.
  gmMainPre(nullptr);  // once
  EXPECT_EQ(gmObjSys.pauseDepth, 1);
  gFlow.link.running = 1;
  gFlow.link.inButtons[0] = 0x1010;
  gFlow.link.inStick[1][0] = -3;
  gsMainPadIndex = 0;
  kyPads[0].held = 0x0040;
  kyPads[0].leftX = 0x7F00;
  kyPads[0].leftY = -0x4000;
  gmMainPre(nullptr);
  EXPECT_EQ(gmGameFlags & kGmGfFrozen, 0u);
  EXPECT_EQ(gmObjSys.sysFlags & kGmSysStop, 0u);
  EXPECT_EQ(gmObjSys.pauseDepth, 0);
  EXPECT_EQ(kyPads[0].held, 0x1010);
  // Stick values travel as signed bytes and are widened by 256: -3 arrives as -768.
  EXPECT_EQ(kyPads[1].leftX, -3 * 256);
  EXPECT_EQ(gFlow.link.outButtons, 0x0040);  // the local input, not the delivered one
  // The way out is the reverse: 0x7F00 / 256 = 0x7F and -0x4000 / 256 = -0x40.
  EXPECT_EQ(gFlow.link.outStick[0], 0x7F);
  EXPECT_EQ(gFlow.link.outStick[1], -0x40);
  // A lockstep that carries no pads (the result screen's vote): the local
  // pad stays and is still sent, and the game keeps running.
  gFlow.link.inputIdle = 1;
  kyPads[0].held = kyPads[0].pressed = 0x8000;
  gmMainPre(nullptr);
  EXPECT_EQ(kyPads[0].pressed, 0x8000);
  EXPECT_EQ(gFlow.link.outButtons, 0x8000);
  EXPECT_EQ(gmGameFlags & kGmGfFrozen, 0u);
  gFlow.link.inputIdle = 0;
  gFlow.online = false;
  gmGameFlags &= ~kGmGfOnline;
}

// The delivered inputs come in the players' order on both peers (the host's
// first); the players' records take this peer's as record 0, so the host's
// pad steers the main player on both sides, with edges frame by frame.
TEST_F(MainTasksTest, OnlineDeliveredInputsFillThePlayersRecordsByRole) {
  struct Query final : gs::CNetQuery {
    int host = 0;
    int IsHost() const override { return host; }
  };
  // Static, so the hook below can return its address without capturing anything.
  static Query query;
  const GS_SYS_HOOKS saved = gsSysHooks();
  GS_SYS_HOOKS hooks = saved;
  hooks.netEnsure = [] { return static_cast<gs::CNetQuery*>(&query); };
  hooks.gameFlags = [] { return uint32_t(gmGameFlags); };
  gsSysSetHooks(hooks);
  ASSERT_NO_FATAL_FAILURE(startStage());
  gFlow.online = true;
  gmGameFlags |= kGmGfOnline;
  gFlow.link.running = 1;
  // Plays the same delivered input through both roles; the host's pad must end up in record 0 for
  // the host and in record 1 for the guest.
  for (int host : {1, 0}) {
    SCOPED_TRACE(host ? "host" : "guest");
    query.host = host;
    // Forgets the buttons held in the round before, so that this round's first frame counts as a
    // new press.
    gsPlayInputReset();
    gFlow.link.inButtons[0] = 0x0008;  // the host's: right
    gFlow.link.inButtons[1] = 0x1000;  // the guest's: jump
    gFlow.link.inStick[0][0] = 100;
    gFlow.link.inStick[1][0] = -50;
    gmMainPre(nullptr);
    const GS_PLAY_INPUT& own = gsPlayInput[0];
    const GS_PLAY_INPUT& other = gsPlayInput[1];
    // Record 0 is this peer's own, so the host's input sits there only when this peer is the host.
    const GS_PLAY_INPUT& hostRec = host ? own : other;
    const GS_PLAY_INPUT& guestRec = host ? other : own;
    EXPECT_EQ(hostRec.held, 0x0008);
    EXPECT_EQ(hostRec.pressed, 0x0008);
    EXPECT_EQ(hostRec.leftX, 100 * 256);
    EXPECT_EQ(guestRec.held, 0x1000);
    EXPECT_EQ(guestRec.leftX, -50 * 256);
    EXPECT_EQ(gsPlayMainPressed(), 0x0008);  // the host's pad steers the main player
    EXPECT_EQ(gsPlaySubPressed(), 0x1000);
    gmMainPre(nullptr);  // held on: no new edge
    EXPECT_EQ(hostRec.held, 0x0008);
    EXPECT_EQ(hostRec.pressed, 0);
  }
  gFlow.online = false;
  gmGameFlags &= ~kGmGfOnline;
  gsSysSetHooks(saved);
}

TEST_F(MainTasksTest, LoadPathsAndTheStageSong) {
  struct Case {
    int stage;
    uint32_t flags;
    int mode;
    bool song;
    bool loadingScreen;
  };
  // Stage 4 plays the song in modes 0, 2 and 3; stages 20, 25, 26 and 33 do not. The special stage
  // and modes 2 and 3 use the loading screen, in which case no start demo is held.
  const Case cases[] = {{4, 0, 0, true, false},        {25, 0, 0, false, false}, {20, kGmGfSpecial, 0, false, true},
                        {26, 0, 0, false, false},      {33, 0, 0, false, false}, {4, 0, 2, true, true},
                        {4, 0, 3, true, true}};
  for (const Case& c : cases) {
    gmStageNo = static_cast<int16_t>(c.stage);
    // Takes off the special flag of an earlier row before adding this row's own.
    gmGameFlags = (gmGameFlags & ~kGmGfSpecial) | c.flags;
    gmPlayMode = c.mode;
    writeStageFiles();
    plCallLogBegin();
    gmGameStart();
    const bool started = runUntilStarted();
    const LogLines log = plCallLogEnd();
    EXPECT_TRUE(started) << c.stage;
    EXPECT_EQ(std::count(log.begin(), log.end(), "gmSoundPlayStageSong 0"), c.song ? 1 : 0) << c.stage;
    EXPECT_EQ(gmStartDemoHeld() != nullptr, !c.loadingScreen) << c.stage;
    // The sound sheets and sound set-up come before the effect targets, and the stage starts after
    // these.
    EXPECT_TRUE(inOrder(log, {"gmSoundLoadStageSheets", "gmSoundInit", "gmPfxTargetsLoadStart",
                              "gmStageStart " + std::to_string(c.stage)}));
    // Drops the stage so that the next row can load from the beginning.
    stageAbandon();
  }
  gmGameFlags &= ~kGmGfSpecial;
  gmPlayMode = 0;
  gmStageNo = 4;
}

TEST_F(MainTasksTest, OnlineStartWordAndSeed) {
  gmStageNo = 9;
  gmPlayMode = 1;
  gmCampaignValue[0] = 2;
  gmCampaignValue[1] = 5;
  gmStartValue[0] = -1;  // 0xFFFF: slot 1's character
  gmGameFlags |= 0x20;
  const uint32_t w = gmLoadStartWord();
  // From the low byte up: stage 9, mode 1, then character 5. Bit 24 is checked apart from these,
  // with game flag 0x20 set.
  EXPECT_EQ(w & 0xFFFFFFu, 0x050109u);
  EXPECT_EQ((w >> 24) & 1u, 1u);
  gmStartValue[0] = 0;
  // With a start value of 0 the character comes from slot 0, so the third byte turns from 5 to 2.
  EXPECT_EQ((gmLoadStartWord() >> 16) & 0xFFu, 2u);
  gmCampaignValue[1] = -1;
  gmGameFlags &= ~0x20u;
}

TEST_F(MainTasksTest, UnloadLifeCounts) {
  struct Case {
    int32_t lives;
    int stage;
    bool coop;
    int32_t want;
  };
  // A count of -1 is refilled: to 2 alone, to 4 in co-op, but to 2 in co-op on stage 28. Other
  // counts pass unchanged, and 1500 shows that no upper limit is applied here.
  const Case cases[] = {{3, 4, false, 3}, {-1, 4, false, 2}, {-1, 4, true, 4}, {-1, 28, true, 2}, {1500, 4, false, 1500}};
  for (const Case& c : cases) EXPECT_EQ(gmUnloadNextLives(c.lives, c.stage, c.coop), c.want);
}

TEST_F(MainTasksTest, TheUnloadKeepsAtMost999LivesInTheSaveRecordButNoneInCoop) {
  ASSERT_NO_FATAL_FAILURE(startStage());
  // The pattern in the upper bits must survive, since the life count shares this word with other
  // data.
  gsSysRecord.save.player[0].state = 0xABCDE000u | 5;
  gmMainState.lives = 1500;
  gmMainStatus |= kGmStEndRequest;
  ASSERT_TRUE(runUntilSwitched());
  EXPECT_EQ(gsSysRecord.save.player[0].state, 0xABCDE000u | 999);
  // The 999 limit applies to the saved count; the next start still gets the full 1500.
  EXPECT_EQ(gmStartLives, 1500);
  gsSeqState.armed = 0;
  gmGameFlags &= ~kGmGfLoaded;
  gmOnlinePlay = 1;
  ASSERT_NO_FATAL_FAILURE(startStage());
  // Out of lives in co-op, which the unload refills to 4 for the next start.
  gmMainState.lives = -1;
  gmMainStatus |= kGmStEndRequest;
  ASSERT_TRUE(runUntilSwitched());
  EXPECT_EQ(gmStartLives, 4);
  // Still the count from the solo game, so the co-op unload did not write its 4 here.
  EXPECT_EQ(gsSysRecord.save.player[0].state, 0xABCDE000u | 999);
  gmOnlinePlay = 0;
}

}  // namespace
}  // namespace gmtest

namespace gmtest {
namespace {

// At namespace scope because the hooks below are lambdas without captures and can reach nothing
// local.
int gPopupExists = 0, gPopupAsking = 0, gPopupOpened = 0;

// Both shoulder buttons ask the question through the popup, which exists
// for the whole online stage: only while it does not ask already.
TEST_F(MainTasksTest, TheOnlinePopupIsAskedOnlyWhileItExistsAndIsNotAsking) {
  ASSERT_NO_FATAL_FAILURE(startStage());
  gFlow.online = true;
  gmGameFlags |= kGmGfOnline;
  GM_GAME_HOOKS h = flowGameHooks();
  h.netPopupExists = [] { return gPopupExists; };
  // A nonzero answer here means that a question is already up, which keeps the post step from
  // opening another.
  h.netPopupIdle = [] { return gPopupAsking; };
  h.netPopupOpenMsg = [](int32_t message) { gPopupOpened = message; };
  gmGameHooksSet(h);
  struct Case {
    int exists, asking, opened;
  };
  // Of the three rows, the last alone has a popup that exists and is not asking, so it alone opens
  // message 46.
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{1, 0, 46}}) {
    SCOPED_TRACE(testing::Message() << c.exists << c.asking);
    gPopupExists = c.exists;
    gPopupAsking = c.asking;
    gPopupOpened = 0;
    gmMainStatus &= ~0x91F710E9u;
    // The buttons are read from the input this peer sends, so the test sets outButtons and not the
    // pad.
    gFlow.link.outButtons = 0x300;
    gmMainPost(nullptr);
    EXPECT_EQ(gPopupOpened, c.opened);
  }
  gmGameHooksSet(flowGameHooks());
  gFlow.online = false;
  gmGameFlags &= ~kGmGfOnline;
}

}  // namespace
}  // namespace gmtest
