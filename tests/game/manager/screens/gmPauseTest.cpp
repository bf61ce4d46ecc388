// The pause menus and the pause task in the message box frame (pads from the
// headless input, recorded cues, the real file loader): the layout menu's
// states, steps and placement, missing files, the menu object's rows, input,
// confirmation and release, the cursor wrap, and GM_PAUSE's gate, freeze and
// choices.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmPause.h"
#include "game/manager/screens/gmPauseMenu.h"
#include "game/manager/screens/gmPauseMenuObj.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "platform/plAudio.h"
#include "tests/support/writers/stages/clipArchiveWriter.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "tests/ui/dmMsgBoxTestSupport.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmScreenCapture.h"

namespace {

using CPauseMenuAlias = gm::start_demo::CPauseMenu;
constexpr uint16_t kA = kPlPadA, kB = kPlPadB, kUp = kPlPadUp, kDown = kPlPadDown, kLeft = kPlPadLeft;

// The menus, the pause task and the hooks under test live in globals, so this fixture sets them to
// a known start before each test and takes them down in full afterwards. Whatever a test leaves
// open, such as a failed assertion halfway through a menu, is closed by TearDown.
class PauseTest : public uitest::MsgBoxFrame {
 protected:
  void SetUp() override {
    MsgBoxFrame::SetUp();
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    // The message files the confirmation questions show. They are stored for each test, so a test
    // that wants a question to fail has to delete its file itself.
    for (const char* kind : {"PAUSE002", "PAUSE003", "PAUSE004", "PAUSE005"})
      msgFixtureStore(data.root.string(), {msgFilePath(kind, kGsLangEnglish), msgFileWrite({.width = 300, .height = 40})});
    gmMainState = GM_MAIN_STATE{};
    // Stage 28 is the default because the layout menu does not build below it. Tests of the menu
    // object set stage 4 before they open anything.
    gmStageNo = 28;
    gmCampaignValue[1] = -1;
    gmOnlinePlay = 0;
    gmPauseMenuObjChoice = kGmPauseContinue;
  }
  // The order matters. The pause task goes first so that it can no longer drive a menu, then both
  // menus are closed and stepped until they have finished, and their memory is freed last. Freeing
  // the layout menu while it is still building would be ignored, hence the wait for idle before
  // it.
  void TearDown() override {
    gmPauseKill();
    gmPauseMenuClose();
    if (gmPauseMenuObjGet()->flags) gmPauseMenuObjGet()->RequestClose();
    stepUntil([] { return !gmPauseMenuObjGet()->flags; });
    gmPauseMenu::Flush();
    stepUntil([] { return gmPauseMenuIsIdle() != 0; });
    gmPauseMenuFree();
    gmPauseMenuObjDestroy();  // its box's tasks belong to this test's task pool
    // A capture exists just in tests that put up the backdrop. Its release takes frames to
    // complete, so it is stepped to the end before the object is destroyed.
    if (dmScreenCapture* c = dmScreenCaptureGet()) {
      c->Release();
      stepUntil([c] { return c->IsReleased(); });
      dmScreenCaptureDestroy();
    }
    dmFadeEnd();
    // The hooks installed by tests point at lambdas over that test's own static variables. Empty
    // sets keep the next test from being steered by them.
    gmGameHooksSet({});
    dmKitSetHooks({});
    gmStageNo = 0;
    MsgBoxFrame::TearDown();
  }

  // Writes the files of both menus, leaving out the one whose path equals skip. It never deletes,
  // so a file written by an earlier call stays on disk even when it is skipped now.
  void writeMenuFiles(const std::string& skip = "") {
    for (int i = 0; i < kGmPauseMenuFiles; ++i) {
      const std::string p = gmPauseMenuPath(i);
      if (p != skip) data.write(p, stageFixtureFile(p, {}));
    }
    for (int i = 0; i < 2; ++i) {
      const std::string p = gmPauseMenuObjPath(i);
      if (p != skip) data.write(p, stageFixtureFile(p, {}));
    }
  }
  // Brings the layout menu from empty to built, waiting for each stage because Build does nothing
  // on an empty menu. A failed ASSERT returns from this helper alone, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void buildLayoutMenu() {
    gmPauseMenu::Load();
    ASSERT_TRUE(stepUntil([] { return gmPauseMenuState() == kGmPauseMenuLoaded; }));
    gmPauseMenu::Build();
    ASSERT_TRUE(stepUntil([] { return gmPauseMenuState() == kGmPauseMenuBuilt; }));
  }
  // Steps until the open menu reaches a step; the frames it took.
  int stepsUntilMenuStep(int32_t s) {
    // At least one frame is stepped before the first check, so the smallest result is 1. The wait
    // also ends when the view is gone, which means the menu has closed, and gives -1 after 200
    // frames.
    for (int i = 1; i <= 200; ++i) {
      step();
      const GM_PAUSE_MENU_VIEW* v = gmPauseMenuView();
      if (!v || v->step == s) return i;
    }
    return -1;
  }
  // Returns the cue names recorded since the previous call and moves seen past them. Tests
  // therefore also call it with the result unused, to drop earlier cues before the action they
  // check.
  std::vector<std::string> cues() {
    std::vector<std::string> out;
    const std::vector<std::string> lines = plAudioRecordSnapshot();
    for (size_t i = seen; i < lines.size(); ++i) {
      const std::string op = "playerSetCueName ";
      // The line holds the call, one argument and then the name. The search for a space starts
      // after the 17 characters of op, so it finds the one behind the argument: "playerSetCueName
      // 3 Pause" has it at 18, and the text from 19 on is "Pause".
      if (lines[i].rfind(op, 0) == 0) out.push_back(lines[i].substr(lines[i].find(' ', op.size()) + 1));
    }
    seen = lines.size();
    return out;
  }
  size_t seen = 0;
};

// --- the layout menu -----------------------------------------------------------

TEST_F(PauseTest, LayoutMenuStatesAndCallsInTheWrongState) {
  // Walks the state machine once round and makes calls that do not fit the current state, which
  // must leave it unchanged. The numbers in the comments below are state values: 6 is empty, 0
  // loading and 2 building.
  writeMenuFiles();
  EXPECT_EQ(gmPauseMenuState(), kGmPauseMenuEmpty);
  gmPauseMenu::Build();  // ignored in 6
  gmPauseMenu::Flush();
  gmPauseMenu::Execute(0x7100);
  EXPECT_EQ(gmPauseMenuState(), kGmPauseMenuEmpty);
  gmPauseMenu::Load();
  EXPECT_EQ(gmPauseMenuState(), kGmPauseMenuLoading);
  gmPauseMenu::Load();  // ignored in 0
  ASSERT_TRUE(stepUntil([] { return gmPauseMenuState() == kGmPauseMenuLoaded; }));
  EXPECT_NE(gmPauseMenuFile(8), nullptr);
  gmPauseMenu::Build();
  EXPECT_EQ(gmPauseMenuState(), kGmPauseMenuBuilding);
  EXPECT_EQ(gmPauseMenuIsIdle(), 0);
  gmPauseMenuFree();  // ignored in 2
  ASSERT_TRUE(stepUntil([] { return gmPauseMenuState() == kGmPauseMenuBuilt; }));
  EXPECT_EQ(gmPauseMenuIsBuilt(), 1);
  gmPauseMenu::Execute(0x7100);
  EXPECT_EQ(gmPauseMenuState(), kGmPauseMenuOpen);
  step();
  // Flushing an open menu needs no frame to settle the outcome: the result is already continue and
  // the state already flushing when the call returns. Its data stays loaded afterwards, until the
  // free.
  gmPauseMenu::Flush();  // closes first
  EXPECT_EQ(gmPauseMenuResult(), kGmPauseContinue);
  EXPECT_EQ(gmPauseMenuState(), kGmPauseMenuFlushing);
  ASSERT_TRUE(stepUntil([] { return gmPauseMenuState() == kGmPauseMenuLoaded; }));
  gmPauseMenuFree();
  EXPECT_EQ(gmPauseMenuState(), kGmPauseMenuEmpty);
  // The menu is empty at this point, yet both queries answer 1. Code that waits for the layout
  // menu therefore does not hang on stages that never build it.
  gmStageNo = 4;  // below 28 the layout menu does not build, and reports built and idle
  EXPECT_EQ(gmPauseMenuIsBuilt(), 1);
  EXPECT_EQ(gmPauseMenuIsIdle(), 1);
}

TEST_F(PauseTest, MissingLayoutMenuFilesLeaveSlotsEmptyAndTheMenuStillRuns) {
  for (const char* skip : {"G_COM/MENU/G_KV1_PAUSE_WIN.KYB", "G_COM/MENU/G_KV1_PAUSE.KYA"}) {
    writeMenuFiles(skip);
    ASSERT_NO_FATAL_FAILURE(buildLayoutMenu());
    gmPauseMenu::Execute(0x7100);
    EXPECT_GT(stepsUntilMenuStep(kGmPmStepChoice), 0);
    step(kB);
    ASSERT_TRUE(stepUntil([] { return gmPauseMenuState() == kGmPauseMenuBuilt; }));
    EXPECT_EQ(gmPauseMenuResult(), kGmPauseContinue);
    gmPauseMenu::Flush();
    ASSERT_TRUE(stepUntil([] { return gmPauseMenuState() == kGmPauseMenuLoaded; }));
    gmPauseMenuFree();
    // Without this the second round would still find the layout archive written in the first,
    // since writeMenuFiles skips a file but does not remove it.
    std::filesystem::remove_all(data.root / "G_COM");
  }
}

TEST_F(PauseTest, LayoutMenuStepsChoicesAndConfirmation) {
  writeMenuFiles();
  ASSERT_NO_FATAL_FAILURE(buildLayoutMenu());
  cues();
  gmPauseMenu::Execute(0x7100);
  // The cue comes from Execute itself, as no frame has been stepped yet.
  EXPECT_EQ(cues(), (std::vector<std::string>{"Pause"}));
  EXPECT_EQ(stepsUntilMenuStep(kGmPmStepOpening), 1);
  EXPECT_EQ(stepsUntilMenuStep(kGmPmStepChoice), 24);
  EXPECT_TRUE(gmPauseMenuView()->secondEnding);  // no partner, stage 1 not open
  EXPECT_EQ(gmPauseMenuClipOf(33), 12);
  // Up at the top wraps only on a fresh press; held repeats stop there.
  step(kUp);
  // There are five items, so going up from 0 lands on 4. The 80 frames that follow keep the same
  // button down without a release, so they count as repeats: they walk from 4 to 0 and do not wrap
  // again.
  EXPECT_EQ(gmPauseMenuView()->cursor, 4);
  for (int i = 0; i < 80; ++i) step(kUp);
  EXPECT_EQ(gmPauseMenuView()->cursor, 0);
  // A frame without buttons releases the pad, so the next press counts as fresh.
  step();
  step(kDown);
  EXPECT_EQ(gmPauseMenuView()->cursor, 1);
  cues();
  step(kA);  // retry
  EXPECT_EQ(cues(), (std::vector<std::string>{"Ok"}));
  EXPECT_EQ(gmPauseMenuView()->step, kGmPmStepFlash);
  // The frame counts pin the animation lengths: 12 for the flash, 24 for closing, the same as
  // opening, and 8 for the question to appear.
  EXPECT_EQ(stepsUntilMenuStep(kGmPmStepClosing), 12);
  EXPECT_EQ(stepsUntilMenuStep(kGmPmStepConfirmOpen), 24);
  EXPECT_EQ(gmPauseMenuView()->confirm, 20);
  EXPECT_EQ(gmPauseMenuView()->selection, 1);  // starts on no
  EXPECT_EQ(stepsUntilMenuStep(kGmPmStepConfirm), 8);
  step(kA);  // no
  // Answering no leaves the menu without a result, so it does not close: it runs the question's
  // closing and then its own opening again.
  EXPECT_EQ(gmPauseMenuView()->result, kGmPauseNoResult);
  EXPECT_EQ(stepsUntilMenuStep(kGmPmStepConfirmClose), 12);
  EXPECT_EQ(stepsUntilMenuStep(kGmPmStepOpening), 8);  // the menu opens again
  EXPECT_EQ(stepsUntilMenuStep(kGmPmStepChoice), 24);
  // One press down reaches retry again, which shows that the reopened menu starts on its first
  // item and does not keep the old cursor.
  step(kDown);
  step();
  step(kA);
  stepsUntilMenuStep(kGmPmStepConfirm);
  step(kLeft);  // yes
  EXPECT_EQ(gmPauseMenuView()->selection, 0);
  step();
  step(kA);
  ASSERT_TRUE(stepUntil([] { return gmPauseMenuState() == kGmPauseMenuBuilt; }));
  EXPECT_EQ(gmPauseMenuResult(), kGmPauseRetry);
  // Back or the pause button: continue with "Cancel".
  for (uint16_t back : {kB, uint16_t(0x10)}) {
    // A built menu can be opened again without another load or build.
    gmPauseMenu::Execute(0x7100);
    stepsUntilMenuStep(kGmPmStepChoice);
    cues();
    step(back);
    EXPECT_EQ(cues(), (std::vector<std::string>{"Cancel"}));
    ASSERT_TRUE(stepUntil([] { return gmPauseMenuState() == kGmPauseMenuBuilt; }));
    EXPECT_EQ(gmPauseMenuResult(), kGmPauseContinue);
  }
}

TEST_F(PauseTest, LayoutMenuPlacement) {
  EXPECT_EQ(gmPauseMenuPanelPlace(0.5f).alpha, 0.0f);
  // Halfway from 0.5 to 1.0 the alpha is half of 255.
  EXPECT_FLOAT_EQ(gmPauseMenuPanelPlace(0.75f).alpha, 127.5f);
  EXPECT_FLOAT_EQ(gmPauseMenuPanelPlace(1.0f).x, 480.0f);
  EXPECT_FLOAT_EQ(gmPauseMenuPanelPlace(1.0f).y, 392.0f);
  for (int i = 0; i < 5; ++i) {
    const GM_PAUSE_PLACE settled = gmPauseMenuItemPlace(i, 1.0f);
    // Settled rows are 51 apart: 264, 315, 366, 417 and 468.
    EXPECT_FLOAT_EQ(settled.y, 264.0f + 51.0f * i);
    EXPECT_FLOAT_EQ(settled.x, 480.0f);
  }
  EXPECT_FALSE(gmPauseMenuItemPlace(3, 0.29f).shown);
  // Item 1 at progress 0.35: t = 0.5, ease 0.75, a quarter of 720 left.
  EXPECT_FLOAT_EQ(gmPauseMenuItemPlace(1, 0.35f).y, 315.0f + 180.0f);
  float w = 0, h = 0;
  gmPauseMenuWindowSize(0.5f, &w, &h);
  EXPECT_FLOAT_EQ(w, 215.0f);
  EXPECT_FLOAT_EQ(h, 98.0f);
  EXPECT_FLOAT_EQ(gmPauseMenuHintX(1), 621.0f);
  EXPECT_FLOAT_EQ(gmPauseMenuHintX(3), 597.0f);
}

// --- the menu object ---------------------------------------------------------------

TEST_F(PauseTest, CursorWrap) {
  struct Case {
    int32_t lower, upper, value, want;
  };
  // The upper bound is exclusive. In the range 2 to 5 the length is 3, so 1 goes to 4 and 5 goes
  // back to 2. The last case is several lengths too high, 3 in a range of one, and must still end
  // on 0.
  for (const Case& c : {Case{0, 5, 7, 2}, Case{0, 5, -1, 4}, Case{2, 5, 1, 4}, Case{2, 5, 5, 2}, Case{0, 1, 3, 0}}) {
    GM_CURSOR_RANGE r{c.lower, c.upper, 0, 0};
    gmCursorWrap(c.value, &r);
    EXPECT_EQ(r.current, c.want) << c.value;
  }
}

TEST_F(PauseTest, MenuObjectLoadsWithAMissingArchiveAndReleasesEverythingOnClose) {
  gmStageNo = 4;
  writeMenuFiles(gmPauseMenuObjPath(1));
  CPauseMenuAlias* menu = gmPauseMenuObjGet();
  // Loading ahead is optional: other tests call Open directly, and the menu then loads by itself.
  gmPauseMenuLoadStart();
  ASSERT_TRUE(stepUntil([] { return gmPauseMenuLoaded() != 0; }));
  EXPECT_EQ(menu->Task(), nullptr);  // loaded, waiting for the open without a task
  menu->Open();
  ASSERT_TRUE(stepUntil([menu] { return menu->state.Is(&CPauseMenuAlias::StInput); }));
  EXPECT_EQ(menu->itemCount, 5);  // continue, 0, 1, 2 and the second ending
  EXPECT_TRUE(menu->parts[0].IsReady());
  EXPECT_TRUE(menu->parts[1].IsReleased());  // its archive is missing
  cues();
  step(kB);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Cancel"}));
  EXPECT_EQ(gmPauseMenuObjChoice, kGmPauseContinue);
  // Flags reaching 0 marks the end of the close. From then on the archives, the task and the box
  // must all be gone, so the next open starts from nothing.
  ASSERT_TRUE(stepUntil([menu] { return menu->flags == 0; }));
  EXPECT_FALSE(menu->IsLoaded());
  EXPECT_EQ(menu->Task(), nullptr);
  EXPECT_TRUE(menu->box.IsReleased());
}

// Both archives give their parts the textures of their entry 1; archives
// that keep the bundle beside the layout give their own.
TEST_F(PauseTest, MenuObjectTakesEachArchivesTexturesFromEntryOneOrItself) {
  gmStageNo = 4;
  for (const bool atTop : {false, true}) {
    SCOPED_TRACE(atTop ? "bundle in the layout archive" : "bundle in entry 1");
    writeMenuFiles();
    // Replaces the two plain archives that writeMenuFiles has just stored, so this has to come
    // after it and before Open reads them.
    for (int i = 0; i < 2; ++i)
      data.write(gmPauseMenuObjPath(i), clipArchiveWrite({.objects = 52, .length = 30, .bundleAtTop = atTop}));
    CPauseMenuAlias* menu = gmPauseMenuObjGet();
    menu->Open();
    ASSERT_TRUE(stepUntil([menu] { return menu->state.Is(&CPauseMenuAlias::StInput); }));
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(menu->lists[i].IsReady());
      EXPECT_NE(menu->views[i].list.texList, nullptr);
    }
    EXPECT_EQ(menu->parts[0].holder, &menu->views[0]);  // the window: main textures
    EXPECT_EQ(menu->parts[1].holder, &menu->views[1]);  // the title: language textures
    step(kB);
    // The same menu object is used in both rounds. It has to be fully closed before the archives
    // are rewritten, or the second round would not load the new layout.
    ASSERT_TRUE(stepUntil([menu] { return menu->flags == 0; }));
  }
}

TEST_F(PauseTest, MenuObjectRowsInputAndConfirmation) {
  gmStageNo = 4;
  writeMenuFiles();
  CPauseMenuAlias* menu = gmPauseMenuObjGet();
  // The ranking row is left out while the lead pad holds 0x200.
  menu->Open();
  // The rows are chosen in the frame after this state, so the test stops here and supplies that
  // one frame with 0x200 held. With ranking left out there are four rows, and the second ending
  // moves up from index 4 to 3.
  ASSERT_TRUE(stepUntil([menu] { return menu->state.Is(&CPauseMenuAlias::StBuildWait); }));
  frame(0x0200);
  pass();
  ASSERT_TRUE(stepUntil([menu] { return menu->state.Is(&CPauseMenuAlias::StInput); }));
  EXPECT_EQ(menu->itemCount, 4);
  EXPECT_EQ(menu->items[3], kGmPauseEndB);
  cues();
  step(kDown);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Cursol"}));
  step(kA);  // retry: confirmation kind 4
  ASSERT_TRUE(stepUntil([menu] { return menu->state.Is(&CPauseMenuAlias::StConfirm); }));
  EXPECT_EQ(menu->box.MessageKind(), 4);
  ASSERT_TRUE(stepUntil([menu] { return menu->box.IsShowing(); }));
  step(kA);  // the selection starts on no
  ASSERT_TRUE(stepUntil([menu] { return menu->state.Is(&CPauseMenuAlias::StInput); }));
  EXPECT_EQ(gmPauseMenuObjChoice, kGmPauseContinue);
  // The cursor is still on retry after the no, unlike in the layout menu, so no press down is
  // needed here.
  step(kA);  // retry again; yes this time
  ASSERT_TRUE(stepUntil([menu] { return menu->box.IsShowing(); }));
  // Up moves to yes in this box, where the layout menu's question uses left.
  step(kUp);
  step(kA);
  ASSERT_TRUE(stepUntil([menu] { return menu->flags == 0; }));
  EXPECT_EQ(gmPauseMenuObjChoice, kGmPauseRetry);
}

// Without its message file the retry question cannot be shown: it takes its
// default, "no" (a press that never came cannot say yes), and the menu takes
// input again with "continue".
TEST_F(PauseTest, AQuestionThatCannotShowAnswersNo) {
  gmStageNo = 4;
  writeMenuFiles();
  std::filesystem::remove(data.root / msgFilePath("PAUSE005", kGsLangEnglish));
  CPauseMenuAlias* menu = gmPauseMenuObjGet();
  menu->Open();
  ASSERT_TRUE(stepUntil([menu] { return menu->state.Is(&CPauseMenuAlias::StInput); }));
  step(kDown);
  step(kA);  // retry: confirmation kind 4, PAUSE005, whose file is missing
  ASSERT_TRUE(stepUntil([menu] { return menu->state.Is(&CPauseMenuAlias::StConfirm); }));
  // The state is first seen entering the question and then leaving it. Waiting for input straight
  // away could match the moment before the question opened.
  ASSERT_TRUE(stepUntil([menu] { return !menu->state.Is(&CPauseMenuAlias::StConfirm); }));
  EXPECT_TRUE(menu->box.OpenFailed());
  EXPECT_TRUE(menu->state.Is(&CPauseMenuAlias::StInput)) << "the unshown question did not go back to the menu";
  EXPECT_EQ(gmPauseMenuObjChoice, kGmPauseContinue) << "a question that could not be shown was answered yes";
}

// --- GM_PAUSE -----------------------------------------------------------------------

TEST_F(PauseTest, PauseAllowedByStatusAndLivingPlayers) {
  GM_OBJ_WORK a{}, b{};
  // Static, so the hook below can read it without a capture. Bit 0 stands for the lead and bit 1
  // for the partner, and a set bit makes the hook report 0x400 for that player.
  static uint32_t deadMask;
  GM_GAME_HOOKS h{};
  h.plyState = [](GM_OBJ_WORK* p) { return (deadMask & (p == gmMainState.players[0] ? 1u : 2u)) ? 0x400u : 0u; };
  gmGameHooksSet(h);
  struct Case {
    uint32_t status, status2;
    bool lead, partner;
    uint32_t dead;
    int stage;
    int want;
  };
  // One living player is enough on stage 4, so a dead lead with a living partner may pause, but
  // the same pair on stage 28 may not. Two dead players or no lead at all also refuse. Status
  // 0x100 is the bit that does not block.
  const Case cases[] = {
      {0, 0, true, false, 0, 4, 1},          {0x8, 0, true, false, 0, 4, 0},   {0x10000000, 0, true, false, 0, 4, 0},
      {0, 0x2, true, false, 0, 4, 0},        {0, 0x4, true, false, 0, 4, 0},   {0x100, 0, true, false, 0, 4, 1},
      {0, 0, true, false, 1, 4, 0},          {0, 0, true, true, 1, 4, 1},      {0, 0, true, true, 1, 28, 0},
      {0, 0, false, false, 0, 4, 0},         {0, 0, true, true, 3, 4, 0},
  };
  for (const Case& c : cases) {
    gmMainStatus = c.status;
    gmMainState.status2 = c.status2;
    gmMainState.players[0] = c.lead ? &a : nullptr;
    gmMainState.players[1] = c.partner ? &b : nullptr;
    deadMask = c.dead;
    gmStageNo = static_cast<int16_t>(c.stage);
    EXPECT_EQ(gmPauseAllowed(), c.want) << std::hex << c.status << " " << c.status2 << " dead " << c.dead;
  }
  // The players point at objects local to this test, so they are cleared before those go out of
  // scope and TearDown runs.
  gmMainState = GM_MAIN_STATE{};
}

// Adds what the pause gate and task need: a lead player, an empty pause stack and a running game
// status. The player is a member so that it outlives the test body and is still valid while
// TearDown kills the task.
class PauseTaskTest : public PauseTest {
 protected:
  void SetUp() override {
    PauseTest::SetUp();
    gmObjSys.pauseDepth = 0;
    gmMainState.players[0] = &lead;
    gmMainStatus = kGmStActTimer | kGmStPlayFrames;
  }
  void TearDown() override {
    // The base goes first because it ends the pause task, which works on the depth reset below.
    PauseTest::TearDown();
    gmObjSys.pauseDepth = 0;
    gmObjSys.sysFlags = 0;
  }
  GM_OBJ_WORK lead{};
};

TEST_F(PauseTaskTest, ContinueFreezesUntilTheEndThenRestores) {
  gmStageNo = 4;
  writeMenuFiles();
  gmPauseCreate();
  // Creating the task takes effect at once, before any frame: a second pause is refused, the two
  // running flags are off, and level 3 is on top of the pause stack.
  EXPECT_EQ(gmPauseAllowed(), 0);
  EXPECT_EQ(gmMainStatus & (kGmStPaused | kGmStActTimer | kGmStPlayFrames), kGmStPaused);
  EXPECT_EQ(gmObjSys.pauseLevels[gmObjSys.pauseDepth - 1], 3);
  ASSERT_TRUE(stepUntil([] { return gmPauseMenuObjGet()->state.Is(&CPauseMenuAlias::StInput); }));
  EXPECT_EQ(gsPauseLevelRequest, 3);  // the backdrop is up
  step(kB);
  ASSERT_TRUE(stepUntil([] { return gmPauseTask() == nullptr; }));
  EXPECT_EQ(gmMainStatus & (kGmStPaused | kGmStActTimer | kGmStPlayFrames), kGmStActTimer | kGmStPlayFrames);
  EXPECT_EQ(gmObjSys.pauseDepth, 0);
  EXPECT_EQ(gsPauseLevelRequest, -1);
}

TEST_F(PauseTaskTest, EndingChoicesFadeOutAndSetTheExitBit) {
  gmStageNo = 28;
  writeMenuFiles();
  // On this stage the layout menu has to be built before the pause is created, whereas the menu
  // object used on stage 4 loads its files when it opens.
  ASSERT_NO_FATAL_FAILURE(buildLayoutMenu());
  gmPauseCreate();
  ASSERT_TRUE(stepUntil([] { return gmPauseMenuView() && gmPauseMenuView()->step == kGmPmStepChoice; }));
  step(kUp);  // the fifth item: the second ending choice
  step();
  step(kA);
  stepsUntilMenuStep(kGmPmStepConfirm);
  step(kLeft);
  step();
  step(kA);
  ASSERT_TRUE(stepUntil([] { return gmPauseStep() == kGmPauseStepLeave; }));
  int frames = 0;
  // The limit of 40 ends the loop if the exit bit never comes. The bit must not come before the
  // fade has run, hence the lower bound of 19 frames.
  while (!(gmMainStatus & kGmStPauseExit) && frames < 40) {
    step();
    ++frames;
  }
  EXPECT_GE(frames, 19);
  EXPECT_EQ(gmPauseMenuChoice(), kGmPauseEndB);
  ASSERT_TRUE(stepUntil([] { return gmPauseTask() == nullptr; }));
}

TEST_F(PauseTaskTest, AnInvitationClosesTheMenuAndResumes) {
  gmStageNo = 28;
  writeMenuFiles();
  ASSERT_NO_FATAL_FAILURE(buildLayoutMenu());
  static int invite = 0;
  DM_KIT_HOOKS k{};
  k.invitePending = [] { return invite; };
  dmKitSetHooks(k);
  gmPauseCreate();
  ASSERT_TRUE(stepUntil([] { return gmPauseMenuState() == kGmPauseMenuOpen; }));
  // Set once the menu is open, so the task has to close it by itself. The result is then continue
  // and the exit bit stays clear, which means the game goes on.
  invite = 1;
  ASSERT_TRUE(stepUntil([] { return gmPauseTask() == nullptr; }));
  EXPECT_EQ(gmPauseMenuResult(), kGmPauseContinue);
  EXPECT_EQ(gmMainStatus & kGmStPauseExit, 0u);
  invite = 0;
}

TEST_F(PauseTaskTest, HelpAndRankingReopenTheMenu) {
  gmStageNo = 28;
  writeMenuFiles();
  ASSERT_NO_FATAL_FAILURE(buildLayoutMenu());
  // Stand for the two screens: the hooks set a flag when a screen is opened, and the test clears
  // it to act as the player closing that screen.
  static int helpOpen = 0, rankBusy = 0;
  GM_GAME_HOOKS h{};
  h.helpOptOpen = [] { helpOpen = 1; };
  h.helpOptIsOpen = [] { return helpOpen; };
  h.rankMenuStart = [](int32_t) { rankBusy = 1; };
  h.rankMenuIsBusy = [] { return rankBusy; };
  gmGameHooksSet(h);
  gmPauseCreate();
  for (int item : {2, 3}) {
    ASSERT_TRUE(stepUntil([] { return gmPauseMenuView() && gmPauseMenuView()->step == kGmPmStepChoice; }));
    // The item's index equals the number of presses from the first row. This works in the second
    // round too because the reopened menu starts at the top. The empty step after each press makes
    // the next one fresh.
    for (int i = 0; i < item; ++i) {
      step(kDown);
      step();
    }
    step(kA);
    const int32_t want = item == 2 ? kGmPauseStepHelp : kGmPauseStepRanking;
    ASSERT_TRUE(stepUntil([want] { return gmPauseStep() == want; }));
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(gmPauseStep(), want);  // until the screen has closed
    helpOpen = rankBusy = 0;
    // Reopening is the pause task's doing, as the test presses nothing after closing the screen.
    ASSERT_TRUE(stepUntil([] { return gmPauseMenuState() == kGmPauseMenuOpen; }));  // opened again
  }
  ASSERT_TRUE(stepUntil([] { return gmPauseMenuView() && gmPauseMenuView()->step == kGmPmStepChoice; }));
  step(kB);
  ASSERT_TRUE(stepUntil([] { return gmPauseTask() == nullptr; }));
}

}  // namespace
