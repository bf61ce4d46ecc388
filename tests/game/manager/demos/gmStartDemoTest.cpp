// Start demos on the demo screen frame, over the real file loader, texture
// lists and layout player: the frame's life cycle (prepare, start before and
// after loading, cancel, counters), missing archives, the row rules of the
// variants, the loop and its finish, holds, the KV1 cue, fades, the end
// signals, the deferred draw, and the holders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/kyDraw.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/demos/gmStartDemo.h"
#include "game/manager/screens/gmStartMsg.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjWork.h"
#include "shell/gsSeq.h"
#include "shell/gsSysSettings.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "ui/dmFade.h"
#include "ui/dmLayout.h"

using gm::start_demo::CStartDemo;

namespace {

// Records what the demo does to the players through the game hooks: one word of state bits per
// player and a log of landings and state switches in call order. It is a file-level global because
// the hook lambdas capture nothing; SetUp clears it so no test sees another's calls.
struct Players {
  uint32_t state[2] = {};
  std::vector<std::string> log;
};
Players gPly;

// Runs the real demo objects frame by frame. Those demos are statics shared by all tests, so a
// test that leaves one busy would spoil the next; TearDown therefore waits for their release.
class StartDemoTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    plDebugCaptureBegin();  // missing files say so
    dmLayoutPoolsCreate(512, 768, 256, 32);
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    gmMainState = GM_MAIN_STATE{};
    gPly = Players{};
    GM_GAME_HOOKS h{};
    // The player is told apart by address: a pointer equal to players[1] goes to slot 1, anything
    // else to slot 0.
    h.plyStateClear = [](GM_OBJ_WORK* p, uint32_t bits) { gPly.state[p == gmMainState.players[1] ? 1 : 0] &= ~bits; };
    h.plyLand = [](GM_OBJ_WORK*) { gPly.log.push_back("land"); };
    h.plySwitchState = [](GM_OBJ_WORK*, int32_t s) { gPly.log.push_back("state " + std::to_string(s)); };
    gmGameHooksSet(h);
    gmMainState.players[0] = &player[0];
    gmMainState.players[1] = &player[1];
    // Both players begin locked, so a cleared bit later can only come from the plyStateClear hook.
    gPly.state[0] = gPly.state[1] = kGmPlyStartLock;
    gmStageNo = 4;
    gsLanguage = 1;
    gmGameFlags = 0;
    gsSeqState = GS_SEQ_STATE{};
    gmDemoDrawRuns = 0;
  }
  // Order matters: the demos are cancelled and given frames to let go of their layouts before the
  // fade, the hooks and the layout pools are taken away.
  void TearDown() override {
    // Every demo is static: leave them all released.
    for (CStartDemo* d : {gmStartDemoKv1Get(), gmStartDemoNormalGet(), gmStartDemoVersatileGet()}) d->Cancel();
    // Cancel only begins the release, which takes several frames, so frames are run until all
    // three demos report it, 40 at most.
    framesUntil(
        [] {
          return gmStartDemoKv1Get()->IsReleased() && gmStartDemoNormalGet()->IsReleased() &&
                 gmStartDemoVersatileGet()->IsReleased();
        },
        40);
    EXPECT_TRUE(gmStartDemoNormalGet()->IsReleased());
    gmStartDemoHolderGet()->Drop();
    if (GS_TASK_HEAD* fade = dmFadeTask()) kyTaskEnd(fade->task);
    dmFadeEnd();
    fullFrame();
    gmGameHooksSet({});
    gmMainState = GM_MAIN_STATE{};
    dmLayoutPoolsFree();
    plDebugCaptureEnd();
    ResourceHarness::TearDown();
  }

  // Writes the variant's archives for the current stage and language
  // (those named in `skip` left out).
  void writeArchives(GmStartDemoVariant v, std::vector<int> skip = {}) {
    // File 0 is the variant's main archive, 1 the language archive and 2 the thumbnails. A null
    // path means the variant, stage or language has none. Since paths depend on gmStageNo and
    // gsLanguage, set both before calling where they matter.
    for (int f = 0; f < 3; ++f) {
      const char* path = gmStartDemoPath(v, f);
      if (!path || std::find(skip.begin(), skip.end(), f) != skip.end()) continue;
      write(path, stageFixtureFile(path, {}));
    }
  }
  // InState compares against the base class's member pointer type, and a derived class's member
  // function converts to it only with an explicit cast.
  static gm::CDemoScreen::State st(void (CStartDemo::*fn)()) { return static_cast<gm::CDemoScreen::State>(fn); }

  GM_OBJ_WORK player[2]{};
};

// --- the frame ---------------------------------------------------------------------

TEST_F(StartDemoTest, PrepareOnABusyScreenChangesNothingAndStartWaitsForTheFiles) {
  writeArchives(GmStartDemoVariant::Normal);
  CStartDemo* d = gmStartDemoNormalGet();
  ASSERT_TRUE(d->Prepare());
  EXPECT_FALSE(d->Prepare());
  EXPECT_EQ(d->Flags(), kGmDemoBusy);
  EXPECT_EQ(d->LoopFrames(), -1);
  // An early Start is remembered rather than lost: the state stays at waiting for files, and the
  // demo goes on to its loop without a second call.
  d->Start();  // before the archives are in
  EXPECT_TRUE(d->InState(&gm::CDemoScreen::StWaitFiles));
  ASSERT_GT(framesUntil([&] { return d->InState(st(&CStartDemo::StLoop)); }, 60), 0);
  EXPECT_TRUE(d->IsReady());
  // Entering a state sets the counter to -1; the first run of that state then brings it to 0.
  EXPECT_EQ(d->Frame(), -1);
  fullFrame();
  EXPECT_EQ(d->Frame(), 0);  // the counter reads 0 on a state's first run
  EXPECT_EQ(gmMainStatus & kGmStStartDemo, kGmStStartDemo);
  for (int i = 0; i < 18; ++i) EXPECT_TRUE(d->LayoutSettled(i)) << i;
}

TEST_F(StartDemoTest, LoadedWithoutStartTheScreenHasNoTaskAndStartBuildsAtOnce) {
  writeArchives(GmStartDemoVariant::Normal);
  CStartDemo* d = gmStartDemoNormalGet();
  d->Prepare();
  ASSERT_GT(framesUntil([&] { return d->IsReady(); }), 0);
  // One more frame after the files are ready lets the waiting task go. From here no task is left
  // to notice a later Start.
  fullFrame();
  EXPECT_EQ(d->Task(), nullptr);
  // With no task running, Start itself has to create one and enter the texture list state within
  // the call.
  d->Start();
  EXPECT_TRUE(d->InState(&gm::CDemoScreen::StTexLists));  // this frame, not the next
  EXPECT_NE(d->Task(), nullptr);
  d->Start();  // while started: nothing
  EXPECT_TRUE(d->InState(&gm::CDemoScreen::StTexLists));
}

TEST_F(StartDemoTest, CancelWhileLoadingReleasesWithoutBuilding) {
  writeArchives(GmStartDemoVariant::Normal);
  CStartDemo* d = gmStartDemoNormalGet();
  d->Prepare();
  d->Start();
  // The demo is both started and still loading here, so the cancel has to win over the remembered
  // start.
  d->Cancel();
  ASSERT_GT(framesUntil([&] { return d->IsReleased(); }), 0);
  EXPECT_FALSE(d->IsReady());
  EXPECT_EQ(d->Task(), nullptr);
  for (int i = 0; i < 18; ++i) EXPECT_TRUE(d->Layout(i).IsReleased());
  EXPECT_EQ(gmMainStatus & kGmStStartDemo, 0u);  // never reached its texture lists
  EXPECT_EQ(d->LoopFrames(), -1);
}

TEST_F(StartDemoTest, ALoadedScreenWaitingForStartStillGivesItsFilesBackOnCancel) {
  writeArchives(GmStartDemoVariant::Normal);
  CStartDemo* d = gmStartDemoNormalGet();
  d->Prepare();
  ASSERT_GT(framesUntil([&] { return d->IsReady(); }), 0);
  fullFrame();
  ASSERT_EQ(d->Task(), nullptr);
  // No task exists to carry out the teardown at this point, yet the archives are loaded, so Cancel
  // must still lead to their release.
  d->Cancel();
  ASSERT_GT(framesUntil([&] { return d->IsReleased(); }), 0);
  EXPECT_FALSE(d->Files().IsLoaded());
  EXPECT_TRUE(d->Files().File(0).IsReleased());
}

TEST_F(StartDemoTest, AStartWhileTheLastShowingIsGivenBackStartsAfresh) {
  writeArchives(GmStartDemoVariant::Normal);
  CStartDemo* d = gmStartDemoNormalGet();
  d->Prepare();
  d->Start();
  ASSERT_GT(framesUntil([&] { return d->InState(st(&CStartDemo::StLoop)); }, 60), 0);
  d->Cancel();  // the teardown
  EXPECT_FALSE(d->Prepare());  // the next stage, at once: still busy
  // Although Prepare was refused, this Start is kept until the old showing is gone, then loads and
  // builds again. Reaching loop frame 0 proves a complete second run, hence the long limit.
  d->Start();
  ASSERT_GT(framesUntil([&] { return d->LoopFrames() == 0; }, 200), 0);  // it loops again
}

TEST_F(StartDemoTest, MissingArchivesLeaveRowsEmptyAndTheDemoStillLoops) {
  struct Case {
    std::vector<int> skip;
  };
  for (const Case& c : {Case{{0, 1, 2}}, Case{{1}}, Case{{2}}}) {
    // All archives are written anew for each case and the skipped ones removed after, so files
    // deleted by the previous case are back.
    writeArchives(GmStartDemoVariant::Normal, {});
    for (int f : c.skip) std::filesystem::remove(data.root / gmStartDemoPath(GmStartDemoVariant::Normal, f));
    CStartDemo* d = gmStartDemoNormalGet();
    d->Prepare();
    d->Start();
    ASSERT_GT(framesUntil([&] { return d->LoopFrames() == 0; }, 120), 0);
    // Rows on a missing file stay empty: row 7 uses the thumbnails, row 9 the language file.
    const bool all = c.skip.size() == 3;
    // With only file 1 missing, row 7 is ready and row 9 is not; with only file 2 missing it is
    // the other way round. The case without any file needs the separate flag, because its first
    // entry is 0 and would match neither test.
    EXPECT_EQ(d->Layout(7).IsReady(), !all && c.skip[0] != 2);
    EXPECT_EQ(d->Layout(9).IsReady(), !all && c.skip[0] != 1);
    d->Finish();
    ASSERT_GT(framesUntil([&] { return d->IsReleased(); }, 200), 0);
  }
}

TEST_F(StartDemoTest, TheDrawIsDeferredToTheRenderSideAndSkippedWithoutDrawData) {
  writeArchives(GmStartDemoVariant::Versatile);
  gmStageNo = 26;
  CStartDemo* d = gmStartDemoVersatileGet();
  d->Prepare();
  d->Start();
  ASSERT_GT(framesUntil([&] { return d->InState(st(&CStartDemo::StLoop)); }, 60), 0);
  // Draws are compared with this starting count, since frames before the loop may have drawn
  // already.
  const int32_t before = gmDemoDrawRuns;
  fullFrame();
  EXPECT_EQ(gmDemoDrawRuns, before + 1);
  // No draw data left this frame: nothing is queued, nothing breaks.
  kyFileUpdate();
  // Large blocks use up most of the draw memory quickly; the 16 byte loop then takes the remainder
  // that was too small for 4096.
  while (kyDrawAlloc(4096)) {
  }
  while (kyDrawAlloc(16)) {
  }
  uitest::gameFrame();
  uitest::renderPassWithRequests();
  EXPECT_EQ(gmDemoDrawRuns, before + 1);
  // Exactly one more draw: the skipped one is dropped, not made up for later.
  fullFrame();
  EXPECT_EQ(gmDemoDrawRuns, before + 2);
}

// --- variants and rows ------------------------------------------------------------

TEST_F(StartDemoTest, TheVariantFollowsTheStageAndTheArchivesTheLanguageAndZone) {
  for (int s = 0; s <= 40; ++s) {
    // Stages 0 to 25 are Normal; 26, 27 and 32 to 35 Versatile; that leaves 28 to 31 and 36 to 40
    // for Kv1.
    const GmStartDemoVariant want = s <= 25                  ? GmStartDemoVariant::Normal
                                    : (s <= 27 || (s >= 32 && s <= 35)) ? GmStartDemoVariant::Versatile
                                                                        : GmStartDemoVariant::Kv1;
    EXPECT_EQ(gmStartDemoVariantOf(s), want) << s;
  }
  gsLanguage = 4;
  gmStageNo = 9;
  EXPECT_STREQ(gmStartDemoPath(GmStartDemoVariant::Normal, 1), "G_COM/CPIT/CPIT_STARTDEMO_GE.KYB");
  EXPECT_STREQ(gmStartDemoPath(GmStartDemoVariant::Normal, 2), "G_COM/CPIT/CPIT_STARTDEMO_THUMB_ZONE3.KYB");
  EXPECT_STREQ(gmStartDemoPath(GmStartDemoVariant::Kv1, 1), "G_COM/CPIT/CPIT_KV1_STARTDEMO_GE.KYB");
  EXPECT_STREQ(gmStartDemoPath(GmStartDemoVariant::Versatile, 0), "G_COM/CPIT/CPIT_STARTDEMO_VERSATILE.KYB");
  EXPECT_EQ(gmStartDemoPath(GmStartDemoVariant::Kv1, 2), nullptr);
  gmStageNo = 20;  // special stages have no thumbnail
  EXPECT_EQ(gmStartDemoPath(GmStartDemoVariant::Normal, 2), nullptr);
  // A language without an archive of its own gives a null path, which writeArchives passes over.
  gsLanguage = 6;
  EXPECT_EQ(gmStartDemoPath(GmStartDemoVariant::Normal, 1), nullptr);
}

TEST_F(StartDemoTest, RowRulesChooseClipsOrLeaveLayoutsEmpty) {
  struct Case {
    GmStartDemoVariant v;
    int stage;
    std::vector<int> empty;
    std::vector<std::pair<int, int>> clips;  // layout, clip
  };
  // Stages 7 and 8 show the exclusive rows: 7 fills layouts 14 and 15 and leaves 12 and 13 empty,
  // 8 does the reverse. Stage 25 fills 12 but none of 13 to 16.
  const Case cases[] = {
      {GmStartDemoVariant::Normal, 7, {12, 13}, {{14, 14}, {15, 15}, {11, 9}, {16, 25}, {7, 7}, {8, 12}}},
      {GmStartDemoVariant::Normal, 8, {14, 15}, {{12, 13}, {13, 8}, {11, 10}, {16, 26}, {7, 8}}},
      {GmStartDemoVariant::Normal, 25, {13, 14, 15, 16}, {{11, 8}, {7, 6}}},
      {GmStartDemoVariant::Kv1, 29, {}, {{5, 0}, {6, 9}, {7, 10}, {4, 12}}},
      {GmStartDemoVariant::Kv1, 36, {5, 6, 7}, {{0, 2}, {1, 1}}},
  };
  for (const Case& c : cases) {
    // The stage must be set first, as both the thumbnail path and the row rules follow it.
    gmStageNo = static_cast<int16_t>(c.stage);
    writeArchives(c.v);
    // Only Normal and Kv1 cases are told apart here; a Versatile case in the table would need its
    // own choice.
    CStartDemo* d = c.v == GmStartDemoVariant::Kv1 ? gmStartDemoKv1Get() : gmStartDemoNormalGet();
    d->Prepare();
    d->Start();
    ASSERT_GT(framesUntil([&] { return d->InState(st(&CStartDemo::StPlay)); }, 80), 0) << c.stage;
    for (int i : c.empty) EXPECT_TRUE(d->Layout(i).IsReleased()) << c.stage << " layout " << i;
    for (auto [i, clip] : c.clips) {
      EXPECT_TRUE(d->Layout(i).IsReady()) << c.stage << " layout " << i;
      EXPECT_EQ(d->Layout(i).clip, clip) << c.stage << " layout " << i;
    }
    d->Cancel();
    // The next case may use the same static demo, whose Prepare is refused until it is released.
    ASSERT_GT(framesUntil([&] { return d->IsReleased(); }), 0);
  }
}

// --- loop, finish, holds, signals ---------------------------------------------------

TEST_F(StartDemoTest, FinishWaitsForFrameSixtyAndTheLastHoldThenSignals) {
  writeArchives(GmStartDemoVariant::Normal);
  CStartDemo* d = gmStartDemoNormalGet();
  d->Prepare();
  d->Start();
  // Holds are counted, not a flag: two calls with true need two with false before the demo is
  // unheld.
  d->Hold(true);
  d->Hold(true);
  EXPECT_FALSE(d->IsUnheld());
  ASSERT_GT(framesUntil([&] { return d->InState(st(&CStartDemo::StLoop)); }, 60), 0);
  EXPECT_EQ(d->LoopFrames(), -1);
  d->Finish();
  EXPECT_TRUE(d->IsFinishPending());
  // Seventy frames go past the frame 60 limit, so from here on the holds alone keep the finish
  // pending.
  for (int i = 0; i < 70; ++i) fullFrame();
  EXPECT_EQ(d->LoopFrames(), 0);  // counting from frame 60, still 0
  EXPECT_TRUE(d->IsFinishPending());
  d->Hold(false);
  fullFrame();
  EXPECT_TRUE(d->IsFinishPending());  // one hold left
  d->Hold(false);
  EXPECT_TRUE(d->IsUnheld());
  // This frame takes the finish and leaves the loop, which puts the loop counter back to -1. The
  // signals follow one frame later.
  fullFrame();
  EXPECT_FALSE(d->IsFinishPending());
  EXPECT_EQ(d->LoopFrames(), -1);
  fullFrame();  // the outro signals
  EXPECT_EQ(gmMainStatus & kGmStStartDemo, 0u);
  EXPECT_EQ(gmMainStatus & kGmStActTimer, kGmStActTimer);
  EXPECT_EQ(gPly.state[0] & kGmPlyStartLock, 0u);
  EXPECT_EQ(gPly.state[1] & kGmPlyStartLock, 0u);
  // Both players are unlocked, but the landing and the switch to state 0 happen once, in this
  // order.
  EXPECT_EQ(gPly.log, (std::vector<std::string>{"land", "state 0"}));
  ASSERT_GT(framesUntil([&] { return d->IsReleased(); }, 200), 0);
}

TEST_F(StartDemoTest, AFinishBeforeFrameSixtyIsTakenAtFrameSixty) {
  writeArchives(GmStartDemoVariant::Normal);
  CStartDemo* d = gmStartDemoNormalGet();
  d->Prepare();
  d->Start();
  ASSERT_GT(framesUntil([&] { return d->InState(st(&CStartDemo::StLoop)); }, 60), 0);
  d->Finish();
  int frames = 0;
  // The cap of 100 keeps a demo that never leaves its loop from hanging the test.
  while (d->InState(st(&CStartDemo::StLoop)) && frames < 100) {
    fullFrame();
    ++frames;
  }
  EXPECT_EQ(frames, 61);  // frames 0 to 60 of the loop
}

TEST_F(StartDemoTest, SignalsCanBeTurnedOff) {
  writeArchives(GmStartDemoVariant::Versatile);
  gmStageNo = 33;
  CStartDemo* d = gmStartDemoVersatileGet();
  d->SetSignalStart(false);  // released: ignored
  d->Prepare();
  d->Start();
  // The switches take effect only on a screen in use, so they are set after Prepare.
  d->SetSignalStart(false);
  d->SetReleasePlayers(false);
  EXPECT_FALSE(d->SignalsStart());
  EXPECT_FALSE(d->ReleasesPlayers());
  d->Finish();
  ASSERT_GT(framesUntil([&] { return d->InState(st(&CStartDemo::StOutro)); }, 150), 0);
  fullFrame();
  EXPECT_EQ(gmMainStatus & kGmStActTimer, 0u);
  EXPECT_EQ(gPly.state[0] & kGmPlyStartLock, kGmPlyStartLock);
  // Clearing this bit depends on neither switch; it happens even with both signals off.
  EXPECT_EQ(gmMainStatus & kGmStStartDemo, 0u);  // gmStartDemoDone ran
  ASSERT_GT(framesUntil([&] { return d->IsReleased(); }, 200), 0);
}

TEST_F(StartDemoTest, Kv1CueAndLoopCounter) {
  gmStageNo = 28;
  writeArchives(GmStartDemoVariant::Kv1);
  CStartDemo* d = gmStartDemoKv1Get();
  d->Prepare();
  d->Start();
  ASSERT_GT(framesUntil([&] { return d->InState(st(&CStartDemo::StCue)); }, 60), 0);
  ASSERT_GT(framesUntil([&] { return d->InState(st(&CStartDemo::StLoop)); }, 60), 0);
  // The cue frame: layout 1 at 35, layout 0 set to 36; both advanced once since.
  EXPECT_EQ(static_cast<int>(d->Layout(1).Tree()->time), 36);
  EXPECT_FLOAT_EQ(d->Layout(0).Tree()->time, 37.0f);
  EXPECT_EQ(d->Layout(0).flags & er::script::kLayoutPaused, 0u);
  // Layout 1 runs 35 to 75 and back; at 74 from frame 60 the counter starts.
  std::vector<int32_t> loop;
  // Layout 1 starts at 36 and first reaches 74 some 38 frames in, before frame 60, so the counter
  // must wait for a later pass. 160 frames leave room for it.
  for (int i = 0; i < 160; ++i) {
    fullFrame();
    loop.push_back(d->LoopFrames());
  }
  EXPECT_EQ(loop[0], -1);
  EXPECT_NE(std::find(loop.begin(), loop.end(), 0), loop.end());
  EXPECT_GT(*std::max_element(loop.begin(), loop.end()), 0);
  d->Finish();
  // With the counter already running, a finish is taken within a few frames instead of waiting for
  // another pass.
  ASSERT_GT(framesUntil([&] { return d->InState(st(&CStartDemo::StOutro)); }, 5), 0);
  EXPECT_EQ(d->LoopFrames(), -1);
  ASSERT_GT(framesUntil([&] { return d->IsReleased(); }, 200), 0);
  EXPECT_EQ(gmMainStatus & kGmStActTimer, kGmStActTimer);
}

TEST_F(StartDemoTest, AnActiveFadeTurnsWhiteOrBlackOverThirtyFrames) {
  struct Case {
    GmStartDemoVariant v;
    int stage;
    float colour;
  };
  for (const Case& c : {Case{GmStartDemoVariant::Normal, 4, 255.0f}, Case{GmStartDemoVariant::Versatile, 26, 0.0f}}) {
    gmStageNo = static_cast<int16_t>(c.stage);
    writeArchives(c.v);
    // A fade has to be active beforehand for the demo to replace it with its own.
    dmFadeSet(0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 1.0f);
    CStartDemo* d = c.v == GmStartDemoVariant::Normal ? gmStartDemoNormalGet() : gmStartDemoVersatileGet();
    d->Prepare();
    d->Start();
    ASSERT_GT(framesUntil([&] { return d->InState(&gm::CDemoScreen::StTexLists); }), 0);
    DM_FADE* f = dmFadeRecord();
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->length, 30.0f);
    // The first component tells the colours apart: 255 for Normal's white, 0 for Versatile's
    // black. Full alpha at the end covers the screen in both cases.
    EXPECT_FLOAT_EQ(f->end[0], c.colour);
    EXPECT_FLOAT_EQ(f->end[3], 255.0f);
    const int n = framesUntil([&] { return d->InState(st(&CStartDemo::StPlay)); }, 60);
    EXPECT_GE(n, 29);  // the layouts wait for the fade
    fullFrame();
    EXPECT_EQ(dmFadeRecord(), nullptr);  // the fade was retired
    d->Cancel();
    ASSERT_GT(framesUntil([&] { return d->IsReleased(); }), 0);
    fullFrame();
    fullFrame();
  }
}

// --- holders ------------------------------------------------------------------------

TEST_F(StartDemoTest, HoldersAnswerForTheirScreen) {
  gm::CDemoHolder* clear = gmClearDemoHolderGet();
  EXPECT_TRUE(clear->IsReleased());
  EXPECT_FALSE(clear->IsReady());
  gmClearDemoDestroy();
  // Find only looks and returns null after the destroy, whereas Get creates the holder again.
  EXPECT_EQ(gmClearDemoHolderFind(), nullptr);
  EXPECT_NE(gmClearDemoHolderGet(), nullptr);

  EXPECT_EQ(gmStartDemoLoopFrames(), -1);  // nothing held
  writeArchives(GmStartDemoVariant::Normal);
  gmStageNo = 30;
  // Both variants' archives are written up front, each under its own stage number, because the
  // held screen changes from Normal to Kv1 below.
  writeArchives(GmStartDemoVariant::Kv1);
  gmStageNo = 4;
  gmStartDemoPrepare();
  EXPECT_EQ(gmStartDemoHeld(), gmStartDemoNormalGet());
  gmStageNo = 30;
  gmStartDemoPrepare();  // the first is released
  EXPECT_EQ(gmStartDemoHeld(), gmStartDemoKv1Get());
  // Replacing the held screen only starts the old one's release, so the old teardown and the new
  // load run side by side over the next frames.
  ASSERT_GT(framesUntil([] { return gmStartDemoNormalGet()->IsReleased() && gmStartDemoKv1Get()->IsReady(); }), 0);
  gmStartDemoHolderGet()->Drop();
  // The variant is chosen again from gmStageNo, still 30, so the Kv1 demo comes back.
  gmStartDemoStart();  // an empty holder prepares and starts in one call
  EXPECT_EQ(gmStartDemoHeld(), gmStartDemoKv1Get());
  EXPECT_NE(gmStartDemoKv1Get()->Flags() & kGmDemoStarted, 0u);
  gmStartDemoCancel();
  // The holder is empty at once; the screen itself may need more frames, which TearDown gives it.
  EXPECT_EQ(gmStartDemoHeld(), nullptr);
}

}  // namespace
