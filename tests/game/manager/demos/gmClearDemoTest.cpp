// The act-clear result screen over the real file loader, texture lists,
// layout player, screen capture and fades: its file table, the heading and
// special-stage rows, the tally and the time-attack result, the sequence
// chains as state logs, release requests from every waiting state, a lost
// session, and the one-time notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/kyPad.h"
#include "game/manager/demos/gmClearDemo.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmResultChoice.h"
#include "game/manager/screens/gmResultPanel.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"
#include "platform/plInput.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/writers/stages/resultArchiveWriter.h"
#include "tests/support/worlds/resultPanelFake.h"
#include "tests/support/worlds/resultScreenSupport.h"
#include "tests/support/harness/uiRecordingAudio.h"
#include "ui/dmFade.h"
#include "ui/dmLayout.h"
#include "ui/dmScreenCapture.h"

using gm::clear_demo::CClearDemo;
using uitest::resultPanelAnswers;

namespace {

// Both sides of the faked game hooks: the numbers are answers a test sets beforehand, and log
// collects the calls the screen makes, in order. cleared is a bit mask, so 0x3 means special
// stages 0 and 1.
struct World {
  int goal = 0;
  uint8_t cleared = 0;  // special stages counted as cleared
  int allSpecial = 0;
  int flag14 = 0;
  uint32_t score = 0;
  std::vector<std::string> log;
};
World gWorld;

using State = void (CClearDemo::*)();
// The sequence's states by number; the frame's load states are 1 to 3.
int stateNo(CClearDemo* d) {
  using C = CClearDemo;
  // A state without a row reads as 0 in the chains below, so a state added to the sequence needs a
  // row here and a place in the expected lists. The number 10 is not used.
  static const std::pair<int, State> kStates[] = {
      {4, &C::StSettle},        {5, &C::StCapture},       {6, &C::StPause},         {7, &C::StSnapshot},
      {8, &C::StSnapshotWait},  {9, &C::StStart},         {11, &C::StHeading},      {12, &C::StTally},
      {13, &C::StFade},         {14, &C::StFadeWait},     {15, &C::StMode1Fade},    {16, &C::StRetry},
      {17, &C::StRetryWait},    {18, &C::StRetryFade},    {19, &C::StFinish},       {20, &C::StReleasePanels},
      {21, &C::StReleaseMedia}, {22, &C::StReleaseFiles}, {23, &C::StEnd},          {24, &C::StNotice},
      {25, &C::StNoticeWait},   {26, &C::StNoticeFade},
  };
  if (d->InState(&gm::CDemoScreen::StWaitFiles)) return 1;
  if (d->InState(&gm::CDemoScreen::StTexLists)) return 2;
  if (d->InState(&gm::CDemoScreen::StLayouts)) return 3;
  for (const auto& [no, fn] : kStates) {
    // InState takes a member pointer of the base screen, so the derived screen's states are cast
    // to that type to be compared.
    if (d->InState(static_cast<gm::CDemoScreen::State>(fn))) return no;
  }
  return 0;
}

class ClearDemoTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    plDebugCaptureBegin();
    uitest::recordingAudioStart();
    dmLayoutPoolsCreate(1024, 2048, 512, 32);
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    gmMainState = GM_MAIN_STATE{};
    gWorld = World{};
    // Each hook is a lambda without captures, so it answers from or logs to gWorld. Special stage
    // k counts as cleared when bit k of gWorld.cleared is set, and flag 14 is the one flag that
    // can be on.
    GM_GAME_HOOKS h{};
    h.specialGoalReached = [] { return gWorld.goal; };
    h.netSpecialClearBoth = [](int32_t k) { return (gWorld.cleared >> k) & 1 ? 1 : 0; };
    h.netAllSpecialClear = [] { return gWorld.allSpecial; };
    h.netFlagBoth = [](int32_t n) { return n == 14 ? gWorld.flag14 : 0; };
    h.plyScore = [](GM_OBJ_WORK*) { return gWorld.score; };
    h.plyAddLife = [] { gWorld.log.push_back("life"); };
    h.ssSoundPlayClear = [] { gWorld.log.push_back("ssClear"); };
    h.ssSoundPlay1Up = [] { gWorld.log.push_back("ss1Up"); };
    h.ssSoundStopMusic = [](int32_t f) { gWorld.log.push_back("ssStop " + std::to_string(f)); };
    h.ssSoundPlayNewRecord = [] { gWorld.log.push_back("ssNewRecord"); };
    h.ssPlayFlagClear = [] { gWorld.log.push_back("ssPlayFlag"); };
    gmGameHooksSet(h);
    // Replaces the prompt, vote and retry panels with fakes. They log their calls and take their
    // answers from resultPanelAnswers, so the sequence can be tested without input.
    uitest::resultPanelFakesInstall();
    gsUserResetAll();
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
    gmStageNo = 4;
    gmActNo = -1;
    gmPlayMode = 0;
    gmOnlinePlay = 0;
    gmGameFlags = 0;
    gsLanguage = 1;
    // 36000 frames are ten minutes, too slow for a time bonus, so with no rings the tally total
    // equals the score.
    gmActResultTime = 36000;
    gmActResultRings = 0;
    gmActResultScore = 0;
    gmObjSys.pauseDepth = 0;
    // Archives for language 1, the default set above; a test that uses another language writes its
    // own.
    writeArchives(1);
  }
  void TearDown() override {
    // The screen is shut down first, while its hooks, fake panels and layout pools still exist,
    // since shutting it down takes frames that can use them.
    EXPECT_TRUE(uitest::resultScreenShutDown([](auto done, int limit) { framesUntil(done, limit); }, fullFrame));
    uitest::resultPanelRealInstall();
    gmGameHooksSet({});
    gmMainState = GM_MAIN_STATE{};
    gmStageNo = 4;
    gmPlayMode = 0;
    gmOnlinePlay = 0;
    gmGameFlags = 0;
    gsLanguage = 1;
    gmObjSys.pauseDepth = 0;
    kyPads[0].pressed = 0;
    dmLayoutPoolsFree();
    uitest::recordingAudioStop();
    plDebugCaptureEnd();
    ResourceHarness::TearDown();
  }

  void writeArchives(int language, const ResultArchiveDesc& desc = {.length = 10}) {
    for (const std::string& p : resultArchivePaths(language)) write(p, resultArchiveFile(p, desc));
  }

  // Starts the screen through the holder, as the stage flow does.
  CClearDemo* start(int mode = 0) {
    // Mode 1 is the screen that asks about a retry without showing a result.
    if (mode == 1)
      gmClearDemoStartMode1();
    else
      gmClearDemoStart();
    return static_cast<CClearDemo*>(gmClearDemoNormalGet());
  }
  // Frames until the screen reaches state n (at most limit).
  int untilState(CClearDemo* d, int n, int limit = 200) {
    return framesUntil([&] { return stateNo(d) == n; }, limit);
  }
  // The screen's states until it ends (consecutive repeats once).
  std::vector<int> chain(CClearDemo* d, int limit = 2000) {
    // The states are sampled once a frame, starting with the current one, so a chain taken after
    // untilState begins in the middle. It stops at kGmStResultDone; a test that runs the screen
    // twice must clear gmMainStatus in between, or the second chain ends at once.
    std::vector<int> states{stateNo(d)};
    for (int i = 0; i < limit && !(gmMainStatus & kGmStResultDone); ++i) {
      fullFrame();
      if (stateNo(d) != states.back()) states.push_back(stateNo(d));
    }
    return states;
  }
  void press(uint16_t bits) {
    // Set for one frame and then cleared, so the next frame does not see the same press again.
    kyPads[gsMainPadIndex].pressed = bits;
    fullFrame();
    kyPads[gsMainPadIndex].pressed = 0;
  }
};

// --- the screen's data -----------------------------------------------------------------

TEST_F(ClearDemoTest, TheFileTableNamesSeventeenRows) {
  CClearDemo* d = start();
  ASSERT_GT(untilState(d, 4), 0);
  for (int i = 0; i <= 16; ++i) EXPECT_EQ(d->Files().Entry(i) != nullptr, i != 11 && i != 12) << i;  // the retry archives are empty
  EXPECT_EQ(d->Files().Entry(17), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(d->TexList(i).IsReady()) << i;
}

TEST_F(ClearDemoTest, HeadingRowsFollowStageAndLanguage) {
  // The cases use languages 3 and 4 besides the default, and the screen loads the archives of the
  // language in force when it starts.
  for (int lang : {3, 4}) writeArchives(lang);
  struct Case {
    int stage, language;
    int clips[6];  // -1: empty
  };
  // The middle clips follow the language: 2, 3, 4 in language 1 and 4, 5, 7 in 3 and 4. Stages 3,
  // 15 and 17 change the fifth clip and leave the sixth empty; elsewhere the sixth follows the
  // stage, as with 8 for stage 4 and 9 for stage 5.
  const Case cases[] = {
      {4, 1, {0, 0, 2, 3, 4, 8}},    {5, 1, {0, 0, 2, 3, 4, 9}},    {14, 1, {0, 0, 2, 3, 4, 10}},
      {16, 3, {0, 0, 4, 5, 7, 11}},  {6, 4, {0, 0, 4, 5, 7, 13}},   {3, 1, {0, 0, 2, 3, 5, -1}},
      {15, 4, {0, 0, 4, 5, 5, -1}},  {17, 1, {0, 0, 2, 3, 6, -1}},  {26, 1, {0, 0, 2, 3, 4, 8}},
  };
  for (const Case& c : cases) {
    gmStageNo = int16_t(c.stage);
    gsLanguage = c.language;
    CClearDemo* d = start();
    // State 4 is the first after the loads, so the layouts have been built by then.
    ASSERT_GT(untilState(d, 4), 0) << c.stage;
    for (int i = 0; i < 6; ++i) {
      const er::script::CLayoutObject& l = d->Title().PanelLayout(i);
      EXPECT_EQ(l.IsReady() ? l.ClipInfo().clip : -1, c.clips[i]) << "stage " << c.stage << " layout " << i;
    }
    d->Cancel();
    ASSERT_GT(framesUntil([&] { return d->IsReleased(); }, 200), 0);
    // The cancelled screen has set its end bit, which must not carry over into the next case.
    gmMainStatus = 0;
  }
}

TEST_F(ClearDemoTest, SpecialStageRowsShowWinsLossesAndClearedStages) {
  struct Case {
    const char* name;
    int stage, goal;
    uint8_t cleared;
    std::vector<std::pair<int, int>> clips;  // layout, clip (-1 empty)
  };
  // Stage 18 is bit 0 and stage 20 bit 2. A first win on 20 with 0x3 lights layouts 7, 8 and 9 and
  // gives clip 186 in layout 16 (18 has 184 in layout 14). With 0x7 the bit was already set, so
  // the heading and layout 16 stay empty; a loss shows 172 in layout 9 instead of 57.
  const Case cases[] = {
      {"first win", 20, 1, 0x3, {{0, 6}, {1, 6}, {2, 7}, {3, 47}, {5, 8}, {7, 55}, {8, 56}, {9, 57}, {10, -1}, {16, 186}, {15, -1}}},
      {"loss", 20, 0, 0x3, {{0, -1}, {2, 36}, {4, 36}, {9, 172}, {16, -1}}},
      {"cleared before", 20, 1, 0x7, {{0, -1}, {9, 57}, {16, -1}}},
      {"another first", 18, 1, 0x0, {{0, 6}, {7, 55}, {14, 184}, {8, -1}}},
  };
  for (const Case& c : cases) {
    gmStageNo = int16_t(c.stage);
    gWorld.goal = c.goal;
    gWorld.cleared = c.cleared;
    CClearDemo* d = start();
    ASSERT_GT(untilState(d, 4), 0) << c.name;
    // On a special stage the main panel is this one and not the ordinary title.
    EXPECT_EQ(d->MainPanel(), &d->SpecialTitle());
    for (const auto& [i, clip] : c.clips) {
      const er::script::CLayoutObject& l = d->SpecialTitle().PanelLayout(i);
      EXPECT_EQ(l.IsReady() ? l.ClipInfo().clip : -1, clip) << c.name << " layout " << i;
    }
    // The outcome clip leaves node 51's subtree out.
    const DM_LAYOUT_NODE* n = dmLayoutFindNode(d->SpecialTitle().PanelLayout(2).Tree(), 51);
    ASSERT_NE(n, nullptr) << c.name;
    EXPECT_TRUE(n->flags & kDmNodeSkipped);
    d->Cancel();
    ASSERT_GT(framesUntil([&] { return d->IsReleased(); }, 200), 0);
  }
}

TEST_F(ClearDemoTest, WhenThePromptIsShown) {
  struct Case {
    int stage, playMode, online;
    uint32_t status;
    int16_t act;
    bool shown;
  };
  // Play mode 1 and the special ring each hide the prompt on stage 4, which otherwise has it.
  // Stages 17 and 20 show it online; offline, 20 needs an act number to go back to, here 4. Stage
  // 28 has none.
  const Case cases[] = {
      {4, 0, 0, 0, -1, true},         {4, 1, 0, 0, -1, false},   {4, 0, 0, kGmStSpecialRing, -1, false},
      {17, 0, 0, 0, -1, false},       {17, 0, 1, 0, -1, true},   {20, 0, 0, 0, -1, false},
      {20, 0, 0, 0, 4, true},         {20, 0, 1, 0, -1, true},   {28, 0, 0, 0, -1, false},
  };
  for (const Case& c : cases) {
    gmStageNo = int16_t(c.stage);
    gmPlayMode = c.playMode;
    gmOnlinePlay = c.online;
    gmGameFlags = c.online ? 0x800 : 0;
    gmMainStatus = c.status;
    gmActNo = c.act;
    EXPECT_EQ(gmClearDemoPanelShown(), c.shown) << c.stage << " " << c.playMode << " " << c.online;
  }
}

// --- the sequence ---------------------------------------------------------------------

TEST_F(ClearDemoTest, ModeZeroRunsItsChainAndEndsWithTheNextStage) {
  resultPanelAnswers().confirmed = true;
  CClearDemo* d = start();
  const std::vector<int> states = chain(d);
  // The full course without a retry: 1 to 3 load, 5 to 8 take the picture behind the panels, 11
  // and 12 show heading and tally, 13 and 14 fade, and 19 to 23 release everything. States 15 to
  // 18 belong to the retry and 24 to 26 to the notice.
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 19, 20, 21, 22, 23}));
  EXPECT_EQ(gmMainStatus & (kGmStResultDone | kGmStNextStage | kGmStRestart), kGmStResultDone | kGmStNextStage);
  EXPECT_TRUE(d->IsReleased());
  EXPECT_EQ(d->MainPanel(), nullptr);
  EXPECT_EQ(gmObjSys.pauseDepth, 1);  // pushed at 6, popped only on the retry path
  EXPECT_EQ(resultPanelAnswers().log,
            (std::vector<std::string>{"prompt start", "prompt end wait", "prompt release"}));
  EXPECT_TRUE(d->Tally().IsReleased());
  EXPECT_EQ(gmActNo, -1);
  const std::vector<std::string> cues = uitest::cuesStarted();
  EXPECT_NE(std::find(cues.begin(), cues.end(), "Result2"), cues.end());
}

TEST_F(ClearDemoTest, ModeOneGoesStraightToTheRetryMenu) {
  resultPanelAnswers().retry = true;
  CClearDemo* d = start(1);
  EXPECT_EQ(d->Flags() & CClearDemo::kMode1, CClearDemo::kMode1);
  const std::vector<int> states = chain(d);
  // Jumps from 4 to 15, past the picture, heading and tally. State 6 is not passed, so the pause
  // depth stays at 0.
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 15, 16, 17, 18, 19, 20, 21, 22, 23}));
  EXPECT_EQ(gmMainStatus & (kGmStResultDone | kGmStRestart | kGmStNextStage), kGmStResultDone | kGmStRestart);
  EXPECT_EQ(gmObjSys.pauseDepth, 0);
  EXPECT_EQ(resultPanelAnswers().log, (std::vector<std::string>{"retry start", "retry release"}));
}

TEST_F(ClearDemoTest, PlayModeOneShowsTheTimeAndJoinsTheRetryMenu) {
  gmPlayMode = 1;
  gmActResultTime = 3000;
  CClearDemo* d = start();
  const std::vector<int> states = chain(d);
  // Like the ordinary course up to the fade at 14, then into the retry menu at 16. State 15 is the
  // fade of mode 1, and this screen has already faded.
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23}));
  // The fake answers "no" unless told otherwise, so the screen ends without a restart.
  EXPECT_EQ(gmMainStatus & (kGmStResultDone | kGmStRestart), kGmStResultDone);
  EXPECT_EQ(gmObjSys.pauseDepth, 0);  // the retry path pops it
  EXPECT_EQ(gsSysRecord.save.player[0].stage[0][4].result[0].time & kGsTimeMask, 3000u);
}

TEST_F(ClearDemoTest, OnlineCoopRetryOnTheSameStageKeepsTheResults) {
  gmOnlinePlay = 1;
  gmGameFlags = 0x800;
  // The same number as the current stage, so "retry" means the same stage again: the restart bit
  // is set and bit 0x10 of status2 with it.
  gmNextStageWord = 4;
  resultPanelAnswers().retry = true;
  CClearDemo* d = start(1);
  chain(d);
  EXPECT_EQ(gmMainStatus & (kGmStRestart | kGmStNextStage), kGmStRestart);
  EXPECT_EQ(gmMainState.status2 & 0x10, 0x10u);
  EXPECT_EQ(resultPanelAnswers().log.at(0), "netRetry start");
  // Another stage chosen: go on to it instead.
  gmMainStatus = 0;
  // The answer is still "retry", but 7 is not the current stage 4, so the screen reports the next
  // stage instead of a restart.
  gmNextStageWord = 7;
  d = start(1);
  chain(d);
  EXPECT_EQ(gmMainStatus & (kGmStRestart | kGmStNextStage), kGmStNextStage);
}

TEST_F(ClearDemoTest, AReleaseRequestFromEachWaitingStateEndsTheScreen) {
  struct Case {
    int state, mode, playMode;
    bool hold;
  };
  // Each row names a state to cancel in and the mode that leads there: 15, 17 and 18 need mode 1.
  // State 17 also needs hold, because the fake menu would otherwise be done before the cancel.
  const Case cases[] = {{1, 0, 0, false},  {2, 0, 0, false},  {4, 0, 0, false},  {6, 0, 0, false},  {8, 0, 0, false},  {11, 0, 0, false},
                        {12, 0, 0, false}, {14, 0, 0, false}, {15, 1, 0, false}, {17, 1, 0, true},
                        {18, 1, 0, false}, {14, 0, 1, false}};
  for (const Case& c : cases) {
    gmPlayMode = c.playMode;
    resultPanelAnswers().holdDone = c.hold;
    gmMainStatus = 0;
    CClearDemo* d = start(c.mode);
    ASSERT_GT(untilState(d, c.state, 800), 0) << c.state;
    d->Cancel();
    ASSERT_GT(framesUntil([&] { return d->IsReleased(); }, 200), 0) << c.state;
    // A cancelled screen still sets its end bit, so whatever waits for that bit goes on.
    EXPECT_EQ(gmMainStatus & kGmStResultDone, kGmStResultDone) << c.state;
    // Panels that had not started when the cancel came must report released as well, together with
    // the shared screen capture and the files.
    EXPECT_TRUE(d->Title().IsReleased() && d->Tally().IsReleased() && d->TimeAttack().IsReleased()) << c.state;
    EXPECT_TRUE(dmScreenCaptureGet()->IsReleased()) << c.state;
    EXPECT_FALSE(d->Files().IsLoaded()) << c.state;
    gmObjSys.pauseDepth = 0;
    resultPanelAnswers().log.clear();
  }
}

TEST_F(ClearDemoTest, ALostSessionEndsTheScreenAtOnce) {
  gmOnlinePlay = 1;
  gmGameFlags = 0x800;
  CClearDemo* d = start();
  ASSERT_GT(untilState(d, 12, 400), 0);
  resultPanelAnswers().sessionLost = true;
  fullFrame();
  // One frame is enough to go from the tally to the finish at 19, past the fade states. The fade
  // begun there lasts a single frame.
  EXPECT_EQ(stateNo(d), 19);
  ASSERT_NE(dmFadeRecord(), nullptr);
  EXPECT_EQ(dmFadeRecord()->length, 1.0f);
  chain(d);
  EXPECT_EQ(gmMainStatus & (kGmStResultDone | kGmStNextStage), kGmStResultDone);
  EXPECT_TRUE(d->Tally().IsReleased());
  // Online play puts a vote in the prompt's place.
  EXPECT_EQ(resultPanelAnswers().log.front(), "vote start");
}

TEST_F(ClearDemoTest, ASpecialEntryFadesToWhiteAndKeepsTheAct) {
  gmMainStatus = kGmStSpecialRing;
  CClearDemo* d = start();
  ASSERT_GT(untilState(d, 14, 1000), 0);
  ASSERT_NE(dmFadeRecord(), nullptr);
  EXPECT_EQ(dmFadeRecord()->end[0], 255.0f);  // white
  chain(d);
  // An entry into a special stage keeps the stage number 4 as the act to return to, where an
  // ordinary result leaves -1.
  EXPECT_EQ(gmActNo, 4);
  EXPECT_EQ(std::count(resultPanelAnswers().log.begin(), resultPanelAnswers().log.end(), "prompt start"), 0);
}

TEST_F(ClearDemoTest, TheSpecialStageTakesItsOwnJingleAndPlayFlag) {
  // Bit 0x80 of the game flags goes with the special stage here; the two log entries show that its
  // own clear sound and play flag were used.
  gmStageNo = 19;
  gmGameFlags = 0x80;
  CClearDemo* d = start();
  chain(d);
  EXPECT_NE(std::find(gWorld.log.begin(), gWorld.log.end(), "ssClear"), gWorld.log.end());
  EXPECT_NE(std::find(gWorld.log.begin(), gWorld.log.end(), "ssPlayFlag"), gWorld.log.end());
}

// --- the tally -------------------------------------------------------------------------

TEST_F(ClearDemoTest, TheTallyCountsOnOddFramesAndAPressAddsTheRest) {
  gmActResultTime = 0;     // time bonus 30000
  gmActResultRings = 20;   // ring bonus 2000
  gmActResultScore = 42;
  CClearDemo* d = start();
  ASSERT_GT(untilState(d, 11, 200), 0);
  gm::clear_demo::CTallyPanel& t = d->Tally();
  ASSERT_GT(framesUntil([&] { return t.InPanelState(gm::clear_demo::PanelState(
                                      &gm::clear_demo::CTallyPanel::StWait)); }, 400), 0);
  // A state change sets the counter to -1; the state's first run reads 0.
  EXPECT_EQ(t.PanelFrame(), -1);
  fullFrame();
  EXPECT_EQ(t.PanelFrame(), 0);
  ASSERT_GT(framesUntil([&] { return t.InPanelState(gm::clear_demo::PanelState(
                                      &gm::clear_demo::CTallyPanel::StCount)); }, 400), 0);
  EXPECT_EQ(t.TimeBonus(), 30000);
  EXPECT_EQ(t.RingBonus(), 2000);
  // The step moves from both bonuses at once. At 200 a step, 30000 are gone after 150 steps, or
  // 300 frames.
  EXPECT_EQ(t.Step(), 200u);  // 30000 / 180 = 166, raised
  // The total shows 42: two digits, the rest hidden.
  EXPECT_EQ(t.PanelLayout(20).Tree()->time, 2.0f);
  EXPECT_EQ(t.PanelLayout(21).Tree()->time, 4.0f);
  EXPECT_TRUE(t.PanelLayout(22).flags & er::script::kLayoutHidden);
  // Ending and restarting the recording drops the cues of the opening, so the lists compared below
  // hold just those of the count.
  plAudioRecordEnd();  // the cues from here on
  plAudioRecordBegin();
  fullFrame();  // frame 0: nothing moves
  EXPECT_EQ(t.ShownTotal(), 42u);
  fullFrame();  // frame 1
  // One step from each bonus: 30000 - 200, 2000 - 200, and 42 + 400 = 442.
  EXPECT_EQ(t.ShownTime(), 29800u);
  EXPECT_EQ(t.ShownRing(), 1800u);
  EXPECT_EQ(t.ShownTotal(), 442u);
  EXPECT_EQ(uitest::cuesStarted(), std::vector<std::string>{"Result1"});
  plAudioRecordEnd();  // the cues from here on
  plAudioRecordBegin();
  press(gsButtonDecide);
  // A press adds what is left of both bonuses: 442 + 29800 + 1800 = 32042. The closing cue comes
  // in the same frame, without another "Result1".
  EXPECT_EQ(t.ShownTotal(), 32042u);
  EXPECT_EQ(t.ShownTime() + t.ShownRing(), 0u);
  EXPECT_EQ(uitest::cuesStarted(), std::vector<std::string>{"Result2"});
  // 32042 shows its five digits.
  EXPECT_FALSE(t.PanelLayout(24).flags & er::script::kLayoutHidden);
  EXPECT_TRUE(t.PanelLayout(25).flags & er::script::kLayoutHidden);
}

TEST_F(ClearDemoTest, TheTotalShowsAtMostSixDigitsWithoutLeadingZeros) {
  // No bonuses: the total is the score. Layouts 20 to 25 are its digits,
  // ones first; each shown digit's layout time is the digit.
  struct Case {
    uint32_t score;
    std::vector<int> digits;  // the shown digits, ones first
  };
  // Zero still shows one digit, and zeros inside a number stay. Of 1234567 the lowest six are
  // kept, so the screen reads 234567.
  const Case cases[] = {{0, {0}}, {7, {7}}, {100200, {0, 0, 2, 0, 0, 1}}, {1234567, {7, 6, 5, 4, 3, 2}}};
  for (const Case& c : cases) {
    gmMainStatus = 0;
    gmActResultScore = c.score;
    CClearDemo* d = start();
    ASSERT_GT(untilState(d, 12, 400), 0) << c.score;
    gm::clear_demo::CTallyPanel& t = d->Tally();
    ASSERT_GT(framesUntil([&] { return t.InPanelState(gm::clear_demo::PanelState(
                                        &gm::clear_demo::CTallyPanel::StWait)); }, 400), 0);
    std::vector<int> shown;
    for (int i = 20; i < 26; ++i) {
      const er::script::CLayoutObject& l = t.PanelLayout(i);
      // Hidden layouts are skipped, so the length of shown is the number of digits on the screen.
      if (!(l.flags & er::script::kLayoutHidden)) shown.push_back(static_cast<int>(l.Tree()->time));
    }
    EXPECT_EQ(shown, c.digits) << c.score;
    d->Cancel();
    ASSERT_GT(framesUntil([&] { return d->IsReleased(); }, 200), 0);
    gmObjSys.pauseDepth = 0;
  }
}

TEST_F(ClearDemoTest, ALifeAtTenThousandNotBelow) {
  gmMainState.players[0] = reinterpret_cast<GM_OBJ_WORK*>(&gWorld);  // only tested for null
  // No bonus is added, so the total is the score itself, just below and exactly at the limit.
  for (uint32_t score : {9999u, 10000u}) {
    gWorld.log.clear();
    gmMainStatus = 0;
    gmActResultScore = score;
    CClearDemo* d = start();
    chain(d);
    EXPECT_EQ(std::count(gWorld.log.begin(), gWorld.log.end(), "life"), score >= 10000 ? 1 : 0) << score;
  }
  // On the special stage: its jingle and the stage-start life count.
  gmStageNo = 18;
  gmGameFlags = 0x80;
  // The answer of the plyScore hook, set to the same limit.
  gWorld.score = 10000;
  gmMainStatus = 0;
  gWorld.log.clear();
  const int32_t lives = gmStartLives;
  chain(start());
  EXPECT_EQ(std::count(gWorld.log.begin(), gWorld.log.end(), "ss1Up"), 1);
  // Compared with the value before the run, because the count is a global that keeps whatever
  // earlier play left in it.
  EXPECT_EQ(gmStartLives, lives + 1);
  gmMainState.players[0] = nullptr;
}

TEST_F(ClearDemoTest, AMissingBonusTableGivesNoBonuses) {
  // Time 0 and 20 rings would earn 30000 and 2000 with the usual table; with an empty one both are
  // 0 and the tally still runs.
  writeArchives(1, {.length = 10, .bonus = {}});
  gmActResultTime = 0;
  gmActResultRings = 20;
  CClearDemo* d = start();
  ASSERT_GT(untilState(d, 12, 400), 0);
  EXPECT_EQ(d->Tally().TimeBonus(), 0);
  EXPECT_EQ(d->Tally().RingBonus(), 0);
}

// --- the time-attack result --------------------------------------------------------------

TEST_F(ClearDemoTest, TheTimeAttackNewRecordOnTheSpecialStage) {
  gmPlayMode = 1;
  gmStageNo = 21;
  gmGameFlags = 0x80 | 0x8;  // no time counts: 0
  gWorld.goal = 1;
  gmMainState.players[0] = reinterpret_cast<GM_OBJ_WORK*>(&gWorld);
  // Already at the highest count, so the life for the record must not push it to 1000.
  gmMainState.lives = 999;
  CClearDemo* d = start();
  ASSERT_GT(untilState(d, 12, 400), 0);
  gm::clear_demo::CTimeAttackPanel& t = d->TimeAttack();
  EXPECT_EQ(t.Time(), 0);
  EXPECT_EQ(t.PanelFlags() & gm::clear_demo::CTimeAttackPanel::kNewRecord, gm::clear_demo::CTimeAttackPanel::kNewRecord);
  ASSERT_GT(framesUntil([&] { return t.InPanelState(gm::clear_demo::PanelState(
                                      &gm::clear_demo::CTimeAttackPanel::StRecord)); }, 400), 0);
  EXPECT_EQ(gmMainState.lives, 999);  // kept within 999
  // Entering the record state does not play the sound yet. The log may still be empty here, and
  // back() must not be called on an empty vector.
  EXPECT_TRUE(gWorld.log.empty() || gWorld.log.back() != "ssNewRecord");
  // The state's first run is frame 0, so 91 frames take it through frame 90. By then the music has
  // been stopped and the record sound started, in that order.
  for (int i = 0; i < 91; ++i) fullFrame();
  EXPECT_EQ(std::vector<std::string>(gWorld.log.end() - 2, gWorld.log.end()),
            (std::vector<std::string>{"ssStop 0", "ssNewRecord"}));
  gmMainState.players[0] = nullptr;
}

// --- the notice --------------------------------------------------------------------------

TEST_F(ClearDemoTest, TheNoticeShowsOncePerRunOverABlackFrame) {
  // Makes the all-cleared hook answer yes, which is what brings the notice up.
  gWorld.allSpecial = 1;
  CClearDemo* d = start();
  ASSERT_GT(untilState(d, 24, 1000), 0);
  fullFrame();  // the first run: the step counter waits at -1
  EXPECT_EQ(gmResultNoticeStep.load(), -1);
  fullFrame();  // the black frame is queued, and drawn
  EXPECT_EQ(gmResultNoticeStep.load(), 0);
  ASSERT_GT(untilState(d, 25, 20), 0);
  ASSERT_NE(d->Notice().Box(), nullptr);
  ASSERT_GT(framesUntil([&] { return d->Notice().Box()->MessageKind() == 22; }, 60), 0);
  // Showing the notice also marks it in the saved record, so flag 14 is set before the player has
  // closed the box.
  EXPECT_TRUE(gsUserTestFlag(&gsSysRecord.save.player[0], 14));
  EXPECT_EQ(gmResultNoticeDue(), 2);
  // The box takes no answer while it is opening, so the press waits until it is in its waiting
  // state.
  framesUntil([&] { return d->Notice().InState(&gm::clear_demo::CNetCheckBox::StWait); }, 120);
  press(gsButtonDecide);
  const std::vector<int> states = chain(d, 400);
  EXPECT_EQ(states.front(), 25);
  EXPECT_EQ(states.back(), 23);
  EXPECT_TRUE(d->Notice().IsReleased());
  // The next showing in this run: no notice, even with the flag unset in the peer's record.
  gsSysRecord.save.player[0].eventFlags = 0;
  gmMainStatus = 0;
  const std::vector<int> again = chain(start());
  EXPECT_EQ(std::count(again.begin(), again.end(), 24), 0);
}

// --- the screen with its real choice panels ------------------------------------------------

// The screen as the game runs it: the choice panels are the real ones, over
// the screen's own archives.
class ClearDemoRealPanelsTest : public ClearDemoTest {
 protected:
  void SetUp() override {
    // The base installs the fakes, so the real panels have to be installed after it.
    ClearDemoTest::SetUp();
    uitest::resultPanelRealInstall();
  }
  void TearDown() override {
    // The player is a local of the test and is gone by now. The pointers are cleared before the
    // base shuts the screen down, because that runs more frames.
    gmPlayerObjects[0] = gmPlayerObjects[1] = nullptr;
    gmObjSys.sysFlags &= ~kGmSysCulling;
    ClearDemoTest::TearDown();
  }
};

TEST_F(ClearDemoRealPanelsTest, ThePromptAnsweredWithYBeforeTheTallyEndsGoesOnToTheNextStage) {
  for (bool answer : {true, false}) {
    gmMainStatus = 0;
    CClearDemo* d = start();
    ASSERT_GT(untilState(d, 12, 400), 0) << answer;
    // The cast gives null unless the real panel is in place, which the check below turns into a
    // failure.
    auto* prompt = dynamic_cast<gm::clear_demo::CPromptPanel*>(d->PromptPanel());
    ASSERT_NE(prompt, nullptr);
    // The prompt has to reach its waiting state before it takes an answer; the tally runs on
    // beside it.
    ASSERT_GT(framesUntil([&] { return prompt->InPanelState(gm::clear_demo::PanelState(
                                           &gm::clear_demo::CPromptPanel::StWait)); }, 200), 0);
    // The prompt's two rows are built from the screen's archives and shown.
    for (int i = 0; i < 2; ++i) {
      const er::script::CLayoutObject& l = prompt->PanelLayout(i);
      ASSERT_TRUE(l.IsReady()) << i;
      EXPECT_EQ(l.ClipInfo().clip, 12) << i;
      EXPECT_FALSE(l.flags & er::script::kLayoutHidden) << i;
    }
    if (answer) {
      // The answer is kept at once but acted on later: the sequence stays in state 12 until the
      // count is over and then ends with the next-stage bit.
      press(kPlPadY);
      EXPECT_TRUE(prompt->Confirmed());
    }
    EXPECT_EQ(stateNo(d), 12) << "the tally is still counting";
    const std::vector<int> states = chain(d);
    EXPECT_EQ(states.back(), 23) << answer;
    EXPECT_EQ(gmMainStatus & (kGmStResultDone | kGmStNextStage | kGmStRestart),
              kGmStResultDone | (answer ? kGmStNextStage : 0u))
        << answer;
    EXPECT_TRUE(prompt->IsReleased()) << answer;
    gmObjSys.pauseDepth = 0;
  }
}

TEST_F(ClearDemoRealPanelsTest, TheRetryMenuRestartsTheActOnceThePlayersHaveWalkedOut) {
  // One player in view while culling is on; the menu's "yes" sends it off
  // (state 28) and the screen waits until it is out of view.
  GM_OBJ_WORK player{};
  gmObjSys.sysFlags |= kGmSysCulling;
  gmObjSys.viewW = 640;
  gmObjSys.viewH = 480;
  gmPlayerObjects[0] = &player;
  // Static, because the hook is a lambda without captures and can reach no ordinary local. It is
  // cleared before use, as it would keep its entries if the test ran again.
  static std::vector<int32_t> switches;
  switches.clear();
  // Starts from the hooks the fixture set and changes this one, so the others keep answering.
  GM_GAME_HOOKS h = gmGameHooks();
  h.plySwitchState = [](GM_OBJ_WORK*, int32_t s) { switches.push_back(s); };
  gmGameHooksSet(h);
  struct Case {
    uint16_t button;
    uint32_t want;
  };
  for (const Case& c : {Case{kPlPadA, kGmStRestart}, Case{kPlPadB, 0u}}) {
    gmMainStatus = 0;
    switches.clear();
    // The first case ends with the player moved far away; without this it would start the second
    // one out of view.
    player.pos = {};
    ASSERT_EQ(gmObjOutOfView(&player), 0);
    CClearDemo* d = start(1);
    ASSERT_GT(untilState(d, 17, 400), 0) << c.button;
    auto* retry = dynamic_cast<gm::clear_demo::CRetryPanel*>(d->RetryPanel());
    ASSERT_NE(retry, nullptr);
    ASSERT_GT(framesUntil([&] { return retry->InPanelState(gm::clear_demo::PanelState(
                                          &gm::clear_demo::CRetryPanel::StInput)); }, 200), 0);
    EXPECT_EQ(retry->Choice(), 1);  // the menu opens on "yes"
    press(c.button);
    if (c.want) {
      EXPECT_EQ(switches, std::vector<int32_t>{28});
      for (int i = 0; i < 30; ++i) fullFrame();
      // The hook records the switch but moves nothing, so the screen has to stay in the retry
      // wait. Moving the player to 100000, far outside the 640 wide view, lets it go on.
      EXPECT_EQ(stateNo(d), 17) << "the player is still in view";
      player.pos.x = 100000.0f;
    } else {
      // "No" sends nobody off, so the screen ends while the player is still in view.
      EXPECT_TRUE(switches.empty());
    }
    chain(d);
    EXPECT_EQ(gmMainStatus & (kGmStResultDone | kGmStRestart | kGmStNextStage), kGmStResultDone | c.want) << c.button;
    EXPECT_TRUE(retry->IsReleased());
    gmObjSys.pauseDepth = 0;
  }
}

}  // namespace
