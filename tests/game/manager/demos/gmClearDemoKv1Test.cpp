// The earlier campaign's result screen: its bonus table and record stage,
// the tally's count, the act time, both players' records, the prompt and the
// retry question, over the real file loader and layout player.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/kyPad.h"
#include "framework/kyRender.h"
#include "game/manager/demos/gmClearDemoKv1.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"
#include "platform/plCallLog.h"
#include "platform/plThread.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"
#include "ui/dmFade.h"
#include "ui/dmLayout.h"

using gm::clear_demo::CClearDemoKv1;
using gm::clear_demo::CKv1PromptPanel;
using gm::clear_demo::CKv1RetryPanel;
using gm::clear_demo::CKv1TallyPanel;
using gm::clear_demo::CPanelMedia;
using gm::clear_demo::PanelState;

namespace {

// What the game hooks leave behind: lives counts the lives granted, and log keeps the other events
// as text in call order. It is global because the hooks are lambdas without captures.
struct Kv1World {
  int lives = 0;
  std::vector<std::string> log;
};
Kv1World gKv1;

class ClearDemoKv1Test : public uitest::ResourceHarness {
 protected:
  // Puts every global the screen reads at a known value before each test. Tests change just what
  // they need, so a new global read by the screen has to be reset here too, or one test's value
  // reaches the next.
  void SetUp() override {
    ResourceHarness::SetUp();
    plDebugCaptureBegin();
    uitest::recordingAudioStart();
    dmLayoutPoolsCreate(512, 768, 256, 32);
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    gKv1 = Kv1World{};
    gmMainState = GM_MAIN_STATE{};
    gmStageNo = 29;
    gmPlayMode = 0;
    gmOnlinePlay = 0;
    gmGameFlags = 0;
    gsLanguage = kGsLangEnglish;
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
    kyPadInit(kyPads, kKyPadCount);
    gsUserResetAll();
    // 3000 frames at 60 a second are 50 seconds, and 12 rings are worth 1200; the holder test at
    // the end adds these up.
    gmActResultTime = 3000;
    gmActResultRings = 12;
    gmActResultScore = 5000;
    // The retry question keeps the button masks from its first use, so without this reset they
    // would carry over from one test to the next.
    gmClearDemoKv1MasksReset();
    GM_GAME_HOOKS h{};
    h.plyAddLife = [] { ++gKv1.lives; };
    h.plySwitchState = [](GM_OBJ_WORK*, int32_t s) { gKv1.log.push_back("state " + std::to_string(s)); };
    h.trophyEvent = [](int32_t e) { gKv1.log.push_back("trophy " + std::to_string(e)); };
    h.netProgressSetClear = [](int32_t s) { gKv1.log.push_back("clear " + std::to_string(s)); };
    gmGameHooksSet(h);
  }
  void TearDown() override {
    // This also runs after tests that drive single panels and leave the screen alone, so
    // cancelling must leave an unstarted screen released too. Release takes several frames, hence
    // the wait before the screen is destroyed.
    CClearDemoKv1* d = gmClearDemoKv1Screen();
    d->Cancel();
    framesUntil([d] { return d->IsReleased(); }, 400);
    EXPECT_TRUE(d->IsReleased());
    gmClearDemoKv1Destroy();
    // A fade may outlive the screen that began it. Its task is ended and one more frame run while
    // hooks and pools are still in place; those are taken down afterwards.
    if (GS_TASK_HEAD* fade = dmFadeTask()) kyTaskEnd(fade->task);
    dmFadeEnd();
    fullFrame();
    gmGameHooksSet({});
    gmMainState = GM_MAIN_STATE{};
    gmStageNo = 0;
    gmPlayMode = 0;
    dmLayoutPoolsFree();
    uitest::recordingAudioStop();
    plDebugCaptureEnd();
    ResourceHarness::TearDown();
  }
  // clipFrames is the length of the result clips. The short default keeps tests quick; one that
  // needs the prompt to accept an answer passes 300, because the prompt waits for frame 290.
  void writeArchives(uint32_t clipFrames = 20) {
    for (int f = 0; f < 2; ++f) {
      const char* path = gmClearDemoKv1Path(f);
      write(path, stageFixtureFile(path, {.resultClipFrames = clipFrames}));
    }
  }
  // A frame with these buttons pressed on the main pad.
  void press(uint16_t buttons) {
    // A press lasts one frame: it is set, seen by that frame and cleared, so the next frame does
    // not take it for a second press. The low four bits are the directions, which the pad also
    // keeps in a field of their own.
    kyPads[0].pressed = buttons;
    kyPads[0].dirPressed = buttons & 0xF;
    fullFrame();
    kyPads[0].pressed = kyPads[0].dirPressed = 0;
  }
  // Drives one panel by itself, without the screen or the task system. The buttons count as
  // pressed on each of the frames, so a single press is passed with frames = 1.
  template <class P>
  static void run(P& panel, int frames, uint16_t buttons = 0) {
    for (int i = 0; i < frames; ++i) {
      kyPads[0].pressed = buttons;
      kyPads[0].dirPressed = buttons & 0xF;
      panel.Update();
    }
    kyPads[0].pressed = kyPads[0].dirPressed = 0;
  }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
  }
  // The main player's record for the current stage, filed under its record stage: with stage 29
  // that is 59 - 29 = 30. Set 0 holds offline results and set 1 online ones.
  static GS_SAVE_STAGE& mainEntry(int set = 0) {
    return gsSysRecord.save.player[0].stage[set][gsUserRecordSlotFast(gmClearDemoKv1RecordStage(gmStageNo))];
  }
};

// --- tables ---------------------------------------------------------------------------

TEST_F(ClearDemoKv1Test, TimeBonusTable) {
  // Times are in frames at 60 a second, and a limit belongs to the slower side: on stage 28, 3599
  // frames earn 80000 and 3600 earn 50000. A negative time or a stage outside 28 to 31 earns
  // nothing.
  const struct {
    int32_t frames, stage, bonus;
  } cases[] = {
      {59 * 60 + 59, 28, 80000},       // 59.99 s
      {60 * 60, 28, 50000},            // 1:00.00
      {260 * 60 - 1, 28, 500},         // 4:19.99
      {260 * 60, 28, 0},               // 4:20.00
      {89 * 60, 29, 50000},            // 1:29 on stage 29: below 1:30.00
      {99 * 60, 29, 10000},            // 1:39: below 1:40.00
      {125 * 60, 30, 5000},            // 2:05: below 2:20.00 on stage 30
      {125 * 60, 31, 5000},            // stage 31 as stage 30
      {-1, 28, 0},
      {100, 27, 0},
      {100, 32, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gmClearDemoKv1TimeBonus(c.frames, c.stage), c.bonus) << c.frames << " on " << c.stage;
  }
}

TEST_F(ClearDemoKv1Test, RecordStageAndPromptRule) {
  // The record stages run backwards: 28, 29, 30, 31 become 31, 30, 29, 28.
  for (int32_t s : {28, 29, 30, 31}) EXPECT_EQ(gmClearDemoKv1RecordStage(s), 59 - s);
  const struct {
    int32_t stage, playMode;
    uint32_t status;
    bool shown;
  } cases[] = {{28, 0, 0, false}, {29, 0, 0, true}, {31, 0, 0, true}, {30, 1, 0, false}, {30, 0, kGmStSpecialRing, false}};
  for (const auto& c : cases) {
    gmStageNo = static_cast<int16_t>(c.stage);
    gmPlayMode = c.playMode;
    gmMainStatus = c.status;
    EXPECT_EQ(gmClearDemoPromptShown(), c.shown) << c.stage << " " << c.playMode;
  }
}

// --- tally ----------------------------------------------------------------------------

TEST_F(ClearDemoKv1Test, TallyCountsDownByHundredsOnOddFrames) {
  gmActResultTime = 89 * 60;  // 50000 on stage 29
  gmActResultRings = 3;       // 300
  gmActResultScore = 1234;
  CKv1TallyPanel tally;
  tally.Start(CPanelMedia{});
  // Two frames are enough for the panel to show its starting amounts; the 122 after them take it
  // through its opening to the count.
  run(tally, 2);
  EXPECT_EQ(tally.ShownTime(), 50000);
  EXPECT_EQ(tally.ShownRings(), 300);
  run(tally, 122);
  ASSERT_TRUE(tally.InPanelState(PanelState(&CKv1TallyPanel::StCount)));
  plAudioRecordBegin();
  run(tally, 6);  // frames 0 to 5: three takes
  // Frames 1, 3 and 5 each move 100 from both bonuses to the total: 50000 - 300 = 49700, 300 - 300
  // = 0, and 1234 + 600 = 1834.
  EXPECT_EQ(tally.ShownTime(), 49700);
  EXPECT_EQ(tally.ShownRings(), 0);
  EXPECT_EQ(tally.ShownTotal(), 1234 + 300 + 300);
  EXPECT_EQ(count(uitest::cuesStarted(), "Result1"), 3);
  run(tally, 1, kKyPadA);  // a press adds the rest at once
  EXPECT_EQ(tally.ShownTime(), 0);
  // The press moves the remaining 49700 in one go, giving 51534. From here the cue is "Result2",
  // once, and the count of "Result1" stays at 3.
  EXPECT_EQ(tally.ShownTotal(), 1234 + 50000 + 300);
  run(tally, 2);
  EXPECT_EQ(count(uitest::cuesStarted(), "Result1"), 3);
  EXPECT_EQ(count(uitest::cuesStarted(), "Result2"), 1);
  run(tally, 130);
  // The total is far above 10000, so the missing player object is what holds the life back.
  EXPECT_EQ(gKv1.lives, 0);  // no player 1
}

TEST_F(ClearDemoKv1Test, TheLifeComesAtTenThousandNotBelow) {
  GM_OBJ_WORK player{};
  gmPlayerObjects[0] = &player;
  gmActResultTime = 40000;  // no time: no bonus
  gmActResultRings = 0;
  // With both bonuses at 0 the total equals the score, which puts the two runs on either side of
  // the limit for a life.
  for (uint32_t score : {9999u, 10000u}) {
    SCOPED_TRACE(score);
    gKv1.lives = 0;
    gmActResultScore = score;
    CKv1TallyPanel tally;
    tally.Start(CPanelMedia{});
    plAudioRecordBegin();
    // Long enough for the panel to go from its start to done, including the wait after the count.
    run(tally, 580);
    // Bonuses of 0 and 0 end the count at once, without "Result1".
    EXPECT_EQ(count(uitest::cuesStarted(), "Result1"), 0);
    EXPECT_EQ(count(uitest::cuesStarted(), "Result2"), 1);
    EXPECT_EQ(gKv1.lives, score >= 10000 ? 1 : 0);
    EXPECT_TRUE(tally.IsDone());
  }
  // The player is a local object, so the global pointer to it is dropped before the test returns.
  gmPlayerObjects[0] = nullptr;
}

TEST_F(ClearDemoKv1Test, RecordsGoUnderTheRecordStageOfBothPlayers) {
  // A second pad index makes this a game of two, so the result must reach both players' records.
  gsSubPadIndex = 1;
  gmMainStatus = kGmStKv1Half | kGmStKv1Mark;
  gmClearDemoKv1StoreScore(70000);
  EXPECT_EQ(gmGameFlags & kGmGfFirstClear, kGmGfFirstClear);
  for (int p = 0; p < 2; ++p) {
    GS_SAVE_STAGE& e = gsSysRecord.save.player[p].stage[0][gsUserRecordSlotFast(30)];
    // With these status bits the score lands in result[1]; the holder test below runs without them
    // and reads result[0].
    EXPECT_EQ(e.result[1].score, 70000u) << p;
    EXPECT_EQ(e.flags & 0x20u, 0x20u) << p;
  }
  // Two records are written but each event is reported once, and it names the record stage 30, not
  // the played stage 29.
  EXPECT_EQ(gKv1.log, (std::vector<std::string>{"clear 30", "trophy 0"}));
  // A time is kept only when it is better.
  gmClearDemoKv1StoreTime(3000);
  // Better means strictly less: 3000 against a stored 3000 is no record, 2999 is. Storing 4000
  // afterwards leaves the 3000 in place.
  EXPECT_FALSE(gmClearDemoKv1IsNewTime(3000));
  EXPECT_TRUE(gmClearDemoKv1IsNewTime(2999));
  gmClearDemoKv1StoreTime(4000);
  EXPECT_EQ(mainEntry().result[1].time & 0xFFFFu, 3000u);
  // Online play keeps its results in the second set.
  gmOnlinePlay = 1;
  gmClearDemoKv1StoreScore(100);
  gmOnlinePlay = 0;
  EXPECT_EQ(mainEntry(1).result[1].score, 100u);
}

// --- the screen -----------------------------------------------------------------------

TEST_F(ClearDemoKv1Test, PlayModeOneShowsTheTimeAndAsksToRetry) {
  writeArchives();
  gmPlayMode = 1;
  gmActResultTime = 40000;  // above 35999: no time, shown capped
  CClearDemoKv1* d = gmClearDemoKv1Screen();
  d->StartMode(0);
  ASSERT_GT(framesUntil([&] { return d->TimePanel().InPanelState(PanelState(&gm::clear_demo::CKv1TimePanel::StReveal)); },
                        60),
            0);
  framesUntil([&] { return !(d->TimePanel().PanelLayout(1).flags & er::script::kLayoutHidden); }, 60);
  EXPECT_EQ(d->TimePanel().Time(), -1);
  // Least digit first: 9 and 9 for the hundredths, 9 and 5 for the seconds, then 9 for the
  // minutes. A digit is shown by setting its clip's time to that number.
  const float shown[5] = {9, 9, 9, 5, 9};  // 59:59.99, minutes' units
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(d->TimePanel().PanelLayout(1 + i).IsReady());
    EXPECT_EQ(d->TimePanel().PanelLayout(1 + i).Tree()->time, shown[i]) << i;
  }
  ASSERT_GT(framesUntil([&] { return d->Retry().InPanelState(PanelState(&CKv1RetryPanel::StInput)); }, 500), 0);
  EXPECT_EQ(d->Retry().Selection(), 1);
  EXPECT_EQ(gmMainStatus & 0x2000u, 0x2000u);  // the stage is frozen
  press(kKyPadA);
  ASSERT_GT(framesUntil([&] { return d->IsReleased(); }, 200), 0);
  EXPECT_EQ(gmMainStatus & (kGmStResultDone | kGmStRestart), kGmStResultDone | kGmStRestart);
  EXPECT_EQ(gmActIndex, 0xFFFF);
}

TEST_F(ClearDemoKv1Test, ModeOneAsksOnlyTheRetryQuestion) {
  writeArchives();
  gmPlayMode = 1;
  CClearDemoKv1* d = gmClearDemoKv1Screen();
  d->StartMode(1);
  ASSERT_GT(framesUntil([&] { return d->Retry().InPanelState(PanelState(&CKv1RetryPanel::StInput)); }, 200), 0);
  // Mode 1 leaves out the title and the time, so these panels must not have been started at all.
  EXPECT_FALSE(d->Title().IsStarted());
  EXPECT_FALSE(d->TimePanel().IsStarted());
  press(kKyPadB);  // cancel: no retry
  ASSERT_GT(framesUntil([&] { return d->IsReleased(); }, 200), 0);
  EXPECT_EQ(gmMainStatus & (kGmStResultDone | kGmStRestart), kGmStResultDone);
}

TEST_F(ClearDemoKv1Test, ThePromptTakenBeforeTheFadeGoesToTheNextStage) {
  writeArchives(300);  // the prompt waits for frame 290 of its clip
  // Stage 28 has no prompt, so the same press there must not ask for the next stage; it shows that
  // the bit comes from the prompt and not from the button.
  for (int32_t stage : {29, 28}) {
    SCOPED_TRACE(stage);
    gmStageNo = static_cast<int16_t>(stage);
    gmMainStatus = 0;
    gmActResultTime = 40000;  // no time bonus and no rings: the count ends at once
    gmActResultRings = 0;
    CClearDemoKv1* d = gmClearDemoKv1Screen();
    d->StartMode(0);
    if (stage == 28) {
      // With no prompt to wait for, the start of the tally marks the point where the screen runs.
      ASSERT_GT(framesUntil([&] { return d->Tally().IsStarted(); }, 60), 0);
      EXPECT_FALSE(d->Prompt().IsStarted());
    } else {
      ASSERT_GT(framesUntil([&] { return d->Prompt().InPanelState(PanelState(&CKv1PromptPanel::StWait)); }, 400), 0);
    }
    press(kKyPadY);
    ASSERT_GT(framesUntil([&] { return d->IsReleased(); }, 900), 0);
    EXPECT_EQ(gmMainStatus & kGmStResultDone, kGmStResultDone);
    EXPECT_EQ((gmMainStatus & kGmStKv1NextStage) != 0, stage != 28);
  }
}

// --- the two questions ----------------------------------------------------------------

TEST_F(ClearDemoKv1Test, RetryQuestionInputKeepsItsFirstMasks) {
  const struct {
    const char* name;
    std::vector<uint16_t> presses;
    int selection;
    std::vector<std::string> cues;
  } cases[] = {
      {"confirm", {kKyPadA}, 1, {"Ok"}},
      {"up while yes is shown, then down", {kKyPadUp, kKyPadDown}, 0, {"Cursol"}},
      {"cancel", {kKyPadB}, 0, {"Cancel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKv1RetryPanel retry;
    retry.Start(CPanelMedia{});
    // The first update takes the question into its input state, with "yes" (1) selected.
    run(retry, 1);
    ASSERT_TRUE(retry.InPanelState(PanelState(&CKv1RetryPanel::StInput)));
    EXPECT_EQ(retry.Selection(), 1);
    plAudioRecordBegin();
    // Each press gets a frame of its own. In the second case "up" changes nothing because "yes" is
    // already selected, so just the "down" gives a cue.
    for (uint16_t b : c.presses) run(retry, 1, b);
    std::vector<std::string> cues;
    for (const std::string& s : uitest::cuesStarted()) {
      if (s == "Ok" || s == "Cancel" || s == "Cursol") cues.push_back(s);
    }
    EXPECT_EQ(cues, c.cues);
    EXPECT_EQ(retry.Selection(), c.selection);
    // Starts from a fully clear colour, so the opaque black read back below must come from Draw.
    kyRenderClearColorSet(KY_COLOR_BYTES{0, 0, 0, 0});
    kyRenderThreadIdSet(plCurrentThreadId());  // the colour changes at once
    retry.Draw();
    kyRenderThreadIdSet(0);
    EXPECT_EQ(kyRenderPackColor(kyRenderClearColor()), 0xFF000000u);
    retry.Release();
    run(retry, 3);
    EXPECT_TRUE(retry.IsReleased());
  }
  // The masks were taken on first use: a later change of the buttons does
  // not reach the question.
  const uint16_t decide = gsButtonDecide;
  // The loop above has already fixed the masks with A as the decide button, so X is ignored and A
  // still answers.
  gsButtonDecide = kKyPadX;
  CKv1RetryPanel retry;
  retry.Start(CPanelMedia{});
  run(retry, 1);
  run(retry, 1, kKyPadX);
  EXPECT_FALSE(retry.IsDone());
  run(retry, 1, kKyPadA);
  EXPECT_TRUE(retry.IsDone());  // no player 1: a yes ends at once
  gsButtonDecide = decide;
}

TEST_F(ClearDemoKv1Test, RetryWithPlayerOneWaitsUntilItLeavesTheView) {
  GM_OBJ_WORK player{};
  gmPlayerObjects[0] = &player;
  // The view settings are changed for this test, so the whole system record is copied here and put
  // back at the end.
  const GM_OBJ_SYS saved = gmObjSys;
  gmObjSys.sysFlags |= kGmSysCulling;
  gmObjSys.viewW = 960;
  gmObjSys.viewH = 720;
  gmObjSys.viewScale[0] = gmObjSys.viewScale[1] = 1.0f;
  player.pos = GM_VEC3{100.0f, 100.0f, 0.0f};
  CKv1RetryPanel retry;
  retry.Start(CPanelMedia{});
  run(retry, 1);
  gKv1.log.clear();
  run(retry, 1, kKyPadA);
  // "Yes" sends the player off by switching it to state 28. The hook here only logs that and moves
  // nothing, so the test moves the player itself.
  EXPECT_EQ(gKv1.log, (std::vector<std::string>{"state 28"}));
  run(retry, 2);
  ASSERT_FALSE(gmObjOutOfView(&player));
  EXPECT_FALSE(retry.IsDone());
  // Far outside the 960 by 720 view: the question ends on the next update.
  player.pos.x = 1.0e6f;
  run(retry, 1);
  EXPECT_TRUE(retry.IsDone());
  gmPlayerObjects[0] = nullptr;
  gmObjSys = saved;
}

TEST_F(ClearDemoKv1Test, PromptFinishLetsItPlayOutWithoutTheButton) {
  CKv1PromptPanel prompt;
  prompt.Start(CPanelMedia{});
  run(prompt, 3);
  // Without layouts the prompt never reaches frame 290 of its clip: it
  // waits there until the screen releases it.
  EXPECT_TRUE(prompt.InPanelState(PanelState(&CKv1PromptPanel::StIntro)));
  // Called while the prompt is still in its intro. Together with the release it ends the panel
  // within three updates, and as no button was pressed the choice stays false.
  prompt.FinishWait();
  prompt.Release();
  run(prompt, 3);
  EXPECT_TRUE(prompt.IsReleased());
  EXPECT_FALSE(prompt.Choice());
}

// --- through the result-screen holder ---------------------------------------------------

// As the stage flow runs it: the holder picks this screen above stage 27,
// the screen runs to its end bits, and the holder's release builds the
// screens afresh for the next act.
TEST_F(ClearDemoKv1Test, EveryActOfTheCampaignRunsThroughTheResultHolder) {
  writeArchives();
  for (int32_t stage = 28; stage <= 31; ++stage) {
    SCOPED_TRACE(stage);
    gmStageNo = static_cast<int16_t>(stage);
    gmMainStatus = 0;
    // Fresh records for each act, so that the score read below can only be the one this act
    // stored.
    gsUserResetAll();
    gmClearDemoStart();
    ASSERT_NE(gmClearDemoHolderFind(), nullptr);
    EXPECT_EQ(gmClearDemoHolderFind()->Held(), gmClearDemoKv1Get());
    // The limit has to cover a full count: on stage 28 the 80000 go by hundreds on every second
    // frame, which is 800 steps or 1600 frames.
    ASSERT_GT(framesUntil([] { return (gmMainStatus & kGmStResultDone) != 0; }, 4000), 0);
    // No answer to the prompt: the act ends without going on.
    EXPECT_EQ(gmMainStatus & (kGmStKv1NextStage | kGmStRestart), 0u);
    const uint32_t score = gsSysRecord.save.player[0].stage[0][gsUserRecordSlotFast(59 - stage)].result[0].score;
    // Score, 12 rings at 100 and the time bonus: on stage 28, 5000 + 1200 + 80000 = 86200.
    EXPECT_EQ(score, 5000u + 1200u + static_cast<uint32_t>(gmClearDemoKv1TimeBonus(3000, stage)));
    gmClearDemoRelease();
    ASSERT_GT(framesUntil([] { return gmClearDemoIsReleased() != 0; }, 400), 0);
    EXPECT_EQ(gmClearDemoHolderFind(), nullptr);
  }
  // Play mode 1 after a miss: the retry question alone, "yes" restarts the act.
  gmStageNo = 30;
  gmPlayMode = 1;
  gmMainStatus = 0;
  gmClearDemoStartMode1();
  // The screen is fetched again after the start, because the releases above have replaced the
  // earlier one.
  auto* d = static_cast<CClearDemoKv1*>(gmClearDemoKv1Get());
  ASSERT_GT(framesUntil([&] { return d->Retry().InPanelState(PanelState(&CKv1RetryPanel::StInput)); }, 300), 0);
  press(kKyPadA);
  ASSERT_GT(framesUntil([] { return (gmMainStatus & kGmStResultDone) != 0; }, 400), 0);
  EXPECT_EQ(gmMainStatus & (kGmStResultDone | kGmStRestart), kGmStResultDone | kGmStRestart);
  gmClearDemoRelease();
  ASSERT_GT(framesUntil([] { return gmClearDemoIsReleased() != 0; }, 400), 0);
}

}  // namespace
