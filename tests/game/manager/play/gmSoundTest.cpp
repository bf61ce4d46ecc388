// Stage music over the recording sound front end: the stage's sheets and
// their readiness, set-up and release, crossfades, overlay songs against the
// state bits, the extra-life jingle, the countdown pause, the fade list,
// pause and resume of everything, the return to the zone song, the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyFile.h"
#include "framework/kySound.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsFocus.h"
#include "platform/plClock.h"
#include "platform/plFile.h"
#include "tests/support/writers/media/adxWriter.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"
#include "tests/support/harness/uiFrameEnv.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace {

// The same music sheet is expected whatever the stage; the effect sheet is the one that changes
// with gmStageNo.
constexpr const char* kMusicSheet = "SOUND/VIVAZIV_SNG01.CSB";
constexpr const char* kMusicPackage = "SOUND/VIVAZIV_SNG01.CPK";

// Runs the stage music against scripted audio: a cue, sheet or package is given a list of statuses
// that it reports in turn, so a test decides when a load completes or a jingle ends. Nothing
// advances unless frame() is called, which is why the tests can count fades in exact frames.
// stageUp() brings the sheets and players up, and stageSong() goes on until the stage song is
// playing.
class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(1u << 20, 64));
    // With the manual clock, time moves only when a test calls plClockAdvance.
    plClockSetManual(true);
    kyFileSysInit(0, 32, 32, 4);
    gsPauseLevel = -1;
    uitest::recordingAudioStart();
    // Stage 4 is the default, so the stage song is vi2_sng_z2a1 unless a test picks another stage.
    gmStageNo = 4;
    gmMusicState = 0;
    // Every song plays until stopped; the jingles end after a few steps.
    for (const char* cue : {"vi2_sng_z2a1", "vi2_sng_z2a1_speedup", "snd_sng_boss2", "vi2_sng_boss5", "snd_sng_final",
                            "vi2_jin_invincible", "vi2_jin_timer", "vi2_jin_superzepho", "vi2_sng_z1a1",
                            "kv1_sng_z4a1", "vi2_sng_boss2", "vi2_sng_boss3", "vi2_sng_boss6"})
      plAudioScriptCue(cue, {kPlPlayerPlaying});
    // Three playing statuses and then the end let the jingle's task run for a few frames and
    // finish by itself.
    plAudioScriptCue("vi2_jin_1up", {kPlPlayerPlaying, kPlPlayerPlaying, kPlPlayerPlaying, kPlPlayerEnded});
  }
  void TearDown() override {
    // Players and their tasks go first, then the sheets they play from, and the heap and task
    // manager last. Some tests have already released, or never got as far as gmSoundInit, so both
    // release calls must bear being made again or without a set-up.
    gmSoundRelease();
    gmSoundStageRelease();
    uitest::recordingAudioStop();
    kyFileSysTerm();
    plClockSetManual(false);
    gsPauseLevel = -1;
    gmStageNo = 0;
    uitest::heapAndTasksStop();
  }
  // File loading is stepped before the tasks, so tasks see the load progress of the same frame.
  static void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      kyFileUpdate();
      kyTaskManagerRun(kyDefaultTaskManager);
    }
  }
  // The sheets loaded (scripted complete) and the music set up.
  static void stageUp() {
    // The longest script below has four statuses, so ten frames are ample. A failed ASSERT here
    // returns from this helper only, hence the ASSERT_NO_FATAL_FAILURE around its calls.
    scriptSheets(kPlLoadComplete, kPlLoadComplete, kPlLoadComplete);
    gmSoundLoadStageSheets();
    for (int i = 0; i < 10 && !gmSoundStageSheetsReady(); ++i) frame();
    ASSERT_EQ(gmSoundStageSheetsReady(), 1);
    gmSoundInit();
    ASSERT_NE(kySoundSystem()->players[0], nullptr);
  }
  // Sets the final status of each kind of load after a different number of loading ones: one for
  // the effect sheets, two for the music sheet and three for the package. The package therefore
  // settles last. All the effect sheets are scripted because the stage number decides which one is
  // loaded.
  static void scriptSheets(int32_t effects, int32_t music, int32_t package) {
    for (const char* fx : {"SOUND/VI2_SND_FX_Z1.CSB", "SOUND/VI2_SND_FX_Z2.CSB", "SOUND/VI2_SND_FX_Z3.CSB",
                           "SOUND/VI2_SND_FX_Z4.CSB", "SOUND/VI2_SND_FX_ZF.CSB", "SOUND/KV1_SND_FX.CSB"})
      plAudioScriptLoad(fx, {kPlLoadLoading, effects});
    plAudioScriptLoad(kMusicSheet, {kPlLoadLoading, kPlLoadLoading, music});
    plAudioScriptBind(kMusicPackage, {kPlLoadLoading, kPlLoadLoading, kPlLoadLoading, package});
  }
  // A null, unallocated or stopped bank counts as not playing. The flags follow the player's
  // status only once a frame has run, so a test must step before asking.
  static bool playing(const GS_SND_BANK* b) {
    return b && (b->flags & kGsSndBankAllocated) && !(b->flags & kGsSndBankStopped);
  }
  // Goes from the bank through its playerIndex to the front end's own player, so it tells what was
  // really started there and not what the bank believes. The bank must not be null.
  static std::string cueOf(const GS_SND_BANK* b) {
    return plPlayerInfo(kySoundSystem()->players[b->playerIndex]).cue;
  }
  static bool paused(const GS_SND_BANK* b) { return plPlayerInfo(kySoundSystem()->players[b->playerIndex]).paused; }
  // The stage song playing, published by one frame.
  static void stageSong() {
    ASSERT_NO_FATAL_FAILURE(stageUp());
    gmSoundPlayStageSong(0);
    frame();
    ASSERT_TRUE(playing(gmMusicStagePlayer));
  }
  // Frames until the player's base volume reaches 1 (-1: not within limit).
  static int framesToFull(GS_SND_BANK** b, int limit = 400) {
    // The caller passes the address of the player variable because a crossfade swaps which bank it
    // points to. The frame that reaches 1 is counted, so a 30-frame fade that has not yet stepped
    // gives 30.
    for (int i = 1; i <= limit; ++i) {
      frame();
      if ((*b)->fade.baseVolume == 1.0f) return i;
    }
    return -1;
  }
};

TEST_F(MusicTest, EffectSheetByStage) {
  const struct {
    int stage;
    // Special stage 20 shares the sheet of stage 0, and 28 and 35 both belong to the earlier
    // campaign's single sheet.
    const char* sheet;
  } cases[] = {{0, "SOUND/VI2_SND_FX_Z1.CSB"}, {7, "SOUND/VI2_SND_FX_Z2.CSB"},  {26, "SOUND/VI2_SND_FX_Z4.CSB"},
               {17, "SOUND/VI2_SND_FX_ZF.CSB"}, {20, "SOUND/VI2_SND_FX_Z1.CSB"}, {28, "SOUND/KV1_SND_FX.CSB"},
               {35, "SOUND/KV1_SND_FX.CSB"}};
  for (const auto& c : cases) {
    gmStageNo = int16_t(c.stage);
    plAudioRecordBegin();
    gmSoundLoadStageSheets();
    std::vector<std::string> loads;
    for (const std::string& l : plAudioRecordEnd()) {
      // A recorded load line ends with the path, so the text after the last space is the sheet.
      // Comparing the whole list also checks the order, effects before music, and that nothing
      // else is loaded.
      if (l.rfind("cueSheetLoad ", 0) == 0) loads.push_back(l.substr(l.rfind(' ') + 1));
    }
    EXPECT_EQ(loads, (std::vector<std::string>{c.sheet, kMusicSheet})) << c.stage;
    // Each stage lets go of its sheets before the next one loads, so every recording starts from
    // the same state.
    gmSoundStageRelease();
  }
}

TEST_F(MusicTest, SheetsSettleWhenLoadedOrFailed) {
  const struct {
    int32_t effects, music, package;
  } cases[] = {{kPlLoadComplete, kPlLoadComplete, kPlLoadComplete},
               {kPlLoadError, kPlLoadComplete, kPlLoadComplete},
               {kPlLoadComplete, kPlLoadError, kPlLoadComplete},
               {kPlLoadComplete, kPlLoadComplete, kPlLoadError}};
  for (const auto& c : cases) {
    scriptSheets(c.effects, c.music, c.package);
    gmSoundLoadStageSheets();
    int frames = 0;
    // Errors have to count as settled, or a stage with a broken sheet would wait for good. The cap
    // turns such a wait into a failed check instead of a hang.
    while (!gmSoundStageSheetsReady() && frames < 20) {
      frame();
      ++frames;
    }
    // Loaded sheets wait for the package's fourth status; a failure settles
    // as soon as it is reported.
    if (c.music == kPlLoadComplete && c.package == kPlLoadComplete) {
      EXPECT_GE(frames, 3);
    }
    EXPECT_LT(frames, 20) << "a failed sheet holds the load wait";
    EXPECT_EQ(gmSoundStageSheetsReady(), 1);
    gmSoundStageRelease();
  }
}

TEST_F(MusicTest, InitTakesFiveBanksInOrderAndReleaseGivesThemBack) {
  ASSERT_NO_FATAL_FAILURE(stageUp());
  GS_SND_BANK* banks = gsSndBanks();
  EXPECT_EQ(gmMusicStagePlayer, &banks[0]);
  EXPECT_EQ(gmMusicSparePlayer, &banks[1]);
  EXPECT_EQ(gmMusicJinglePlayer, &banks[2]);
  EXPECT_EQ(gmMusicOverPlayer0, &banks[3]);
  EXPECT_EQ(gmMusicOverPlayer1, &banks[4]);
  ASSERT_NE(gsSndTask(), nullptr);
  EXPECT_EQ(gsSndTask()->pauseLevel, 4);
  EXPECT_EQ(gmSoundIsActive(), 1);
  // The song, the extra-life task and the return task are all started so that the release has each
  // of them to end. The checks follow at once, so the tasks must be gone without another frame.
  gmSoundPlayStageSong(0);
  gmSoundPlayOneUp();
  gmSoundReturnToStageMusic();
  gmSoundRelease();
  EXPECT_EQ(gmSoundIsActive(), 0);
  EXPECT_EQ(gsSndTask(), nullptr);
  EXPECT_EQ(gmSoundOneUpTask(), nullptr);
  EXPECT_EQ(gmSoundReturnTask(), nullptr);
  // An empty bitmap means that all five banks are free for the next set-up.
  EXPECT_EQ(gsSndBankBitmap(), 0u);
  EXPECT_EQ(gmMusicStagePlayer, nullptr);
  EXPECT_EQ(gmMusicOverPlayer1, nullptr);
  gmSoundPauseAll();  // after the release: nothing
  EXPECT_EQ(gmMusicState & kGmMusicPausedAll, 0u);
}

TEST_F(MusicTest, CrossfadeExchangesThePlayers) {
  ASSERT_NO_FATAL_FAILURE(stageSong());
  // The bank itself has to be remembered: the crossfade exchanges the stage and spare variables,
  // so the old song goes on fading out as the spare while the new one fades in as the stage
  // player.
  GS_SND_BANK* old = gmMusicStagePlayer;
  gmSoundPlayBossMusic();
  EXPECT_EQ(gmMusicSparePlayer, old);
  EXPECT_EQ(old->fade.mode, kGsSndFadeOutStop);
  EXPECT_EQ(old->fade.length, 15);
  EXPECT_EQ(cueOf(gmMusicStagePlayer), "snd_sng_boss2");
  EXPECT_EQ(gmMusicStagePlayer->fade.mode, kGsSndFadeIn);
  EXPECT_EQ(gmMusicStagePlayer->fade.length, 15);
  // The speed-up song of the stage, the rival's and the final boss's.
  gmSoundPlayStageSongAlt();
  // No frame runs between these crossfades, so each must cope with a spare player whose fade-out
  // is still under way.
  EXPECT_EQ(cueOf(gmMusicStagePlayer), "vi2_sng_z2a1_speedup");
  gmSoundPlayBoss5Music();
  EXPECT_EQ(cueOf(gmMusicStagePlayer), "vi2_sng_boss5");
  gmSoundPlayFinalMusic();
  EXPECT_EQ(cueOf(gmMusicStagePlayer), "snd_sng_final");
}

TEST_F(MusicTest, CrossfadeWhilePausedStartsHeldAndResumes) {
  ASSERT_NO_FATAL_FAILURE(stageSong());
  gmSoundPauseAll();
  frame();
  GS_SND_BANK* old = gmMusicStagePlayer;
  gmSoundPlayBossMusic();
  // A fade could not advance while everything is held, so the old song is cut and the new one
  // starts paused with the largest hold. Resuming clears both the hold and the pause.
  EXPECT_EQ(old->fade.mode, kGsSndFadeNone);  // stopped at once
  EXPECT_EQ(cueOf(gmMusicStagePlayer), "snd_sng_boss2");
  EXPECT_EQ(gmMusicStagePlayer->hold, INT32_MAX);
  EXPECT_TRUE(paused(gmMusicStagePlayer));
  gmSoundResumeAll();
  EXPECT_EQ(gmMusicStagePlayer->hold, 0);
  EXPECT_FALSE(paused(gmMusicStagePlayer));
  EXPECT_EQ(gmMusicState, 0u);
}

TEST_F(MusicTest, CrossfadeUnderTheInvincibilitySongStaysSilentUntilItEnds) {
  ASSERT_NO_FATAL_FAILURE(stageSong());
  gmSoundStartInvincible();
  EXPECT_EQ(gmMusicStagePlayer->fade.baseVolume, 0.0f);
  // Two facts are kept apart: overlay 0 plays the invincibility song, and the stage song is silent
  // because of overlay 0. The second is what keeps a song started later at volume 0.
  EXPECT_EQ(gmMusicState, kGmMusicOver0Invincible | kGmMusicStageByOver0);
  frame();
  gmSoundPlayBossMusic();
  frame();
  // The boss song has started on the other bank, yet its fade-in must not be heard while the
  // overlay owns the silence.
  EXPECT_EQ(gmMusicStagePlayer->fade.baseVolume, 0.0f);
  // A start of the lead's countdown while the invincibility song plays does nothing.
  gmSoundStartTimer0();
  EXPECT_EQ(cueOf(gmMusicOverPlayer0), "vi2_jin_invincible");
  EXPECT_EQ(gmMusicState & kGmMusicOver0Timer, 0u);
  gmSoundStopInvincible();
  EXPECT_EQ(gmMusicOverPlayer0->fade.mode, kGsSndFadeOutStop);
  EXPECT_EQ(gmMusicOverPlayer0->fade.length, 30);
  // The overlay's fade-out and the stage song's return both take 30 frames, and the state bits are
  // all clear by the end.
  EXPECT_EQ(framesToFull(&gmMusicStagePlayer), 30);
  EXPECT_EQ(gmMusicState, 0u);
}

TEST_F(MusicTest, PartnerCountdownUnderTheLeadsStartsSilentAndTakesOver) {
  ASSERT_NO_FATAL_FAILURE(stageSong());
  gmSoundStartTimer0();
  frame();
  gmSoundStartTimer1();
  // Both overlays record that they silence the stage song, and the extra silent bit says that the
  // partner's countdown is itself muted by the lead's.
  EXPECT_EQ(gmMusicState, kGmMusicOver0Timer | kGmMusicOver1Timer | kGmMusicStageByOver0 | kGmMusicStageByOver1 |
                              kGmMusicOver1Silent);
  EXPECT_EQ(gmMusicOverPlayer1->fade.baseVolume, 0.0f);
  frame();
  gmSoundStopOverMusic0();
  EXPECT_EQ(gmMusicOverPlayer0->fade.mode, kGsSndFadeOutStop);
  // Stopping the lead's countdown drops its own bits and the silent bit. The partner's claim on
  // the stage song remains, so the partner's song rises over 15 frames while the stage song stays
  // at 0.
  EXPECT_EQ(gmMusicState, kGmMusicOver1Timer | kGmMusicStageByOver1);
  EXPECT_EQ(framesToFull(&gmMusicOverPlayer1), 15);
  EXPECT_EQ(gmMusicStagePlayer->fade.baseVolume, 0.0f);
  // Its end brings the stage song back.
  gmSoundStopOverMusic1();
  EXPECT_EQ(framesToFull(&gmMusicStagePlayer), 15);
  EXPECT_EQ(gmMusicState, 0u);
}

TEST_F(MusicTest, SuperFormAndItsEnd) {
  ASSERT_NO_FATAL_FAILURE(stageSong());
  gmSoundStartSuper();
  EXPECT_EQ(cueOf(gmMusicOverPlayer0), "vi2_jin_superzepho");
  EXPECT_EQ(gmMusicState, kGmMusicOver0Super | kGmMusicStageByOver0);
  gmSoundStartSuper();  // once only
  frame();
  gmSoundStopSuper();
  // The super song ends with the 30-frame fade of the invincibility song, not the 15 frames of the
  // countdowns.
  EXPECT_EQ(gmMusicOverPlayer0->fade.length, 30);
  EXPECT_EQ(framesToFull(&gmMusicStagePlayer), 30);
  EXPECT_EQ(gmMusicState, 0u);
}

TEST_F(MusicTest, ExtraLifeJingleSilencesAndFadesBackAfterTheLastOne) {
  ASSERT_NO_FATAL_FAILURE(stageSong());
  gmSoundPlayOneUp();
  EXPECT_EQ(cueOf(gmMusicJinglePlayer), "vi2_jin_1up");
  EXPECT_EQ(gmMusicStagePlayer->fade.baseVolume, 0.0f);
  EXPECT_EQ(gmMusicState, kGmMusicStageByOneUp | kGmMusicOneUp);
  GS_TASK_HEAD* task = gmSoundOneUpTask();
  ASSERT_NE(task, nullptr);
  frame(2);
  // Two frames have already used up part of the jingle's script. The restart begins it again,
  // which is why at least three more frames must pass below.
  gmSoundPlayOneUp();  // the same task, the jingle from the start
  EXPECT_EQ(gmSoundOneUpTask(), task);
  int frames = 0;
  while (gmSoundOneUpTask() && frames < 20) {
    frame();
    ++frames;
  }
  EXPECT_GE(frames, 3);
  EXPECT_EQ(gmSoundOneUpTask(), nullptr);
  EXPECT_EQ(gmMusicState, 0u);
  // The fade's first step runs in the frame the jingle task ends.
  EXPECT_EQ(framesToFull(&gmMusicStagePlayer), 119);
}

TEST_F(MusicTest, ExtraLifeDuringAnOverlaySongFadesTheOverlayBack) {
  ASSERT_NO_FATAL_FAILURE(stageSong());
  gmSoundStartTimer0();
  frame();
  gmSoundPlayOneUp();
  // The jingle mutes the overlay as well as the stage song, under a bit of its own, so that its
  // end knows which song to bring back.
  EXPECT_EQ(gmMusicOverPlayer0->fade.baseVolume, 0.0f);
  EXPECT_NE(gmMusicState & kGmMusicOverByOneUp, 0u);
  while (gmSoundOneUpTask()) frame();
  EXPECT_EQ(gmMusicState & (kGmMusicOverByOneUp | kGmMusicOneUp | kGmMusicStageByOneUp), 0u);
  EXPECT_EQ(framesToFull(&gmMusicOverPlayer0), 119);
  // Only the overlay returns. The stage song is still silenced by the countdown and must not fade
  // in beneath it.
  EXPECT_EQ(gmMusicStagePlayer->fade.baseVolume, 0.0f);
}

TEST_F(MusicTest, CountdownPauseAndResume) {
  ASSERT_NO_FATAL_FAILURE(stageSong());
  gmSoundStartTimer0();
  gmSoundStartTimer1();
  frame();
  gmSoundPauseCountdowns();
  // Each overlay has its own paused bit, separate from the pause of everything, so one kind of
  // resume cannot undo the other.
  EXPECT_EQ(gmMusicState & (kGmMusicOver0Paused | kGmMusicOver1Paused), kGmMusicOver0Paused | kGmMusicOver1Paused);
  EXPECT_EQ(gmMusicOverPlayer0->hold, INT32_MAX);
  EXPECT_TRUE(paused(gmMusicOverPlayer1));
  // A pause of everything leaves the countdowns held on resume.
  frame();
  gmSoundPauseAll();
  gmSoundResumeAll();
  EXPECT_TRUE(paused(gmMusicOverPlayer0));
  // This is the call that lets the countdowns go, clearing bits, holds and player pauses together.
  gmSoundResumeMusic();
  EXPECT_EQ(gmMusicState & (kGmMusicOver0Paused | kGmMusicOver1Paused), 0u);
  EXPECT_FALSE(paused(gmMusicOverPlayer0));
  EXPECT_FALSE(paused(gmMusicOverPlayer1));
  EXPECT_EQ(gmMusicOverPlayer0->hold, 0);
}

TEST_F(MusicTest, FadeList) {
  ASSERT_NO_FATAL_FAILURE(stageUp());
  // Until a frame has run, the banks do not yet show that their players are stopped, and the check
  // below depends on that.
  frame();  // publishes the stopped players
  // Not playing: no fade at all.
  gmSoundFadeStart(&gmMusicStagePlayer, 0.0f, 1.0f, 10);
  EXPECT_EQ(gmSoundFadeTask(), nullptr);
  gmSoundPlayStageSong(0);
  gmSoundPlayOverMusic(kGmMusicRowInvincible, 0);
  frame();
  // Zero frames count as one; both fades share one task; a new fade of a
  // player replaces its old one.
  gmSoundFadeStart(&gmMusicStagePlayer, 0.0f, 0.5f, 0);
  gmSoundFadeStart(&gmMusicOverPlayer0, 1.0f, 0.0f, 4);
  gmSoundFadeStart(&gmMusicOverPlayer0, 1.0f, 0.0f, 2);
  GS_TASK_HEAD* task = gmSoundFadeTask();
  ASSERT_NE(task, nullptr);
  // Three starts leave two entries, because the list keeps one fade per player.
  EXPECT_EQ(gmSoundFadeCount(), 2);
  frame();
  EXPECT_EQ(gmMusicStagePlayer->fade.baseVolume, 0.5f);
  // Half volume after one frame proves that the 2-frame fade won: the 4-frame one would be at
  // 0.75.
  EXPECT_EQ(gmMusicOverPlayer0->fade.baseVolume, 0.5f);
  // The zero-length fade has reached its target in this single frame, so its entry is gone and the
  // overlay's remains.
  EXPECT_EQ(gmSoundFadeCount(), 1);
  frame();
  EXPECT_EQ(gmMusicOverPlayer0->fade.baseVolume, 0.0f);
  EXPECT_EQ(gmSoundFadeTask(), nullptr);  // ends itself when empty
  // Cancel: the entry goes and the empty list ends the task.
  gmSoundFadeStart(&gmMusicOverPlayer0, 0.0f, 1.0f, 50);
  // The cancel takes the bank, while the start takes the address of the player variable. No frame
  // is needed for the task to end.
  gmSoundFadeCancel(gmMusicOverPlayer0);
  EXPECT_EQ(gmSoundFadeTask(), nullptr);
  // Held by the pause: no fade.
  gmSoundPauseAll();
  frame();
  gmSoundFadeStart(&gmMusicOverPlayer0, 0.0f, 1.0f, 5);
  EXPECT_EQ(gmSoundFadeTask(), nullptr);
}

TEST_F(MusicTest, PauseAllHoldsAndResumesEverything) {
  gmSoundPauseAll();  // before the set-up: nothing
  EXPECT_EQ(gmMusicState, 0u);
  ASSERT_NO_FATAL_FAILURE(stageSong());
  // This cue has no script from SetUp, so the jingle is started again once it has one that keeps
  // it playing.
  gmSoundPlayJingle(kGmMusicRowEmerald);
  plAudioScriptCue("vi2_jin_emerald", {kPlPlayerPlaying});
  gmSoundPlayJingle(kGmMusicRowEmerald);
  gmSoundStartInvincible();
  // A plain effect cue has its own player outside the music banks, and the pause must reach it
  // too.
  GS_SND_CUE* cue = gsSndCueAlloc();
  plAudioScriptCue("SE", {kPlPlayerPlaying});
  gsSndPlayCue(cue, "SE", 0);
  EXPECT_EQ(gmSoundCueIsPlaying(cue), 1);
  frame();
  gmSoundPauseAll();
  // The mask keeps the pause bits in the top byte and drops the overlay's bits, which stay set
  // throughout the pause.
  EXPECT_EQ(gmMusicState & 0xFF000000u, kGmMusicHeldMusic | kGmMusicHeldJingle | kGmMusicPausedAll);
  for (GS_SND_BANK* b : {gmMusicStagePlayer, gmMusicJinglePlayer, gmMusicOverPlayer0}) EXPECT_TRUE(paused(b));
  EXPECT_TRUE(plPlayerInfo(cue->player).paused);
  gmSoundResumeAll();
  EXPECT_EQ(gmMusicState & 0xFF000000u, 0u);
  for (GS_SND_BANK* b : {gmMusicStagePlayer, gmMusicJinglePlayer, gmMusicOverPlayer0}) EXPECT_FALSE(paused(b));
  EXPECT_FALSE(plPlayerInfo(cue->player).paused);
  gsSndStopCue(cue, 0);
  EXPECT_EQ(gmSoundCueIsPlaying(cue), 0);
  gsSndCueFree(cue);
}

// A window move or size loop pauses the stage's music through the shell's
// focus hooks, and its end resumes it.
TEST_F(MusicTest, WindowMoveLoopPausesTheStageMusic) {
  // The sound module fills in the hooks and the shell calls them on focus changes, so the pause is
  // tested along the path the program takes.
  GS_MUSIC_PAUSE_HOOKS hooks{};
  gmSoundMusicPauseHooksFill(&hooks);
  gsMusicPauseHooksSet(hooks);
  gsFocusReset();
  gsOnFocusLost(2);  // before the stage sound is up: nothing
  gsOnFocusRegained(2);
  EXPECT_EQ(gmMusicState, 0u);
  ASSERT_NO_FATAL_FAILURE(stageSong());
  frame();
  gsOnFocusLost(2);
  EXPECT_TRUE(gmMusicState & kGmMusicPausedAll);
  EXPECT_TRUE(paused(gmMusicStagePlayer));
  gsOnFocusRegained(2);
  EXPECT_FALSE(gmMusicState & kGmMusicPausedAll);
  EXPECT_FALSE(paused(gmMusicStagePlayer));
  // The hooks and the focus state outlive the fixture, whose TearDown does not touch them, so they
  // are cleared here for later tests.
  gsMusicPauseHooksSet({});
  gsFocusReset();
}

TEST_F(MusicTest, EndOfActJinglesFadeTheSongsOut) {
  ASSERT_NO_FATAL_FAILURE(stageSong());
  gmSoundStartTimer1();
  gmSoundPlayOneUp();
  plAudioScriptCue("vi2_jin_gameover", {kPlPlayerPlaying});
  // Taken after the countdown and the extra-life jingle have started, so it holds the bits of
  // both. The game-over jingle ends the extra-life task but leaves these bits as they are.
  const uint32_t state = gmMusicState;
  gmSoundPlayGameOverJingle();
  EXPECT_EQ(gmMusicStagePlayer->fade.mode, kGsSndFadeOutStop);
  EXPECT_EQ(gmMusicStagePlayer->fade.length, 15);
  EXPECT_EQ(gmSoundOneUpTask(), nullptr);
  EXPECT_EQ(cueOf(gmMusicJinglePlayer), "vi2_jin_gameover");
  EXPECT_EQ(gmMusicOverPlayer1->fade.mode, kGsSndFadeNone);  // the partner's countdown is left
  EXPECT_EQ(gmMusicState, state);
  gmSoundPlayClearJingle2();
  // Both end-of-act jingles use the one jingle player, so the later one replaces the earlier.
  EXPECT_EQ(cueOf(gmMusicJinglePlayer), "vi2_jin_clear");
}

// The stage's sound files as the game loads them, from writer-made sheets
// and package: the stage song streams from the package into the mix.
TEST_F(MusicTest, TheStageSongStreamsFromTheSoundFiles) {
  // SetUp's scripts would otherwise answer for the files; without them the statuses come from real
  // loading.
  plAudioScriptClear();
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/gmSoundFilesXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path root = tmpl;
  // Writes one file below the temporary root, creating its directories first.
  auto put = [&](const std::string& rel, const std::vector<uint8_t>& b) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  };
  for (const char* fx : {"SOUND/VI2_SND_FX_Z1.CSB", "SOUND/VI2_SND_FX_Z2.CSB", "SOUND/VI2_SND_FX_Z3.CSB",
                         "SOUND/VI2_SND_FX_Z4.CSB", "SOUND/VI2_SND_FX_ZF.CSB", "SOUND/KV1_SND_FX.CSB"})
    put(fx, csbToneSheet({"se_ring"}, false));
  CsbFixture music;
  // The streamed element carries no sound in the sheet. Its name, bgm/vi2_sng_z2a1, has to match
  // the directory and name of the package entry below for the song to be found.
  music.elements.push_back({.name = "bgm/vi2_sng_z2a1", .streamed = true});
  csbAddCue(music, "vi2_sng_z2a1", 4, "bgm/vi2_sng_z2a1");
  put(kMusicSheet, csbWrite(music));
  const std::vector<uint8_t> song = adxWrite({.channels = 2, .rate = 44100, .frames = adxRandomFrames(400, 2, 8)});
  put(kMusicPackage, cpkWrite({.files = {{.dir = "bgm", .name = "vi2_sng_z2a1", .bytes = csbWaveTable(0, {{song, true}})}}}));
  // The root has to be set before the sheets are requested, since their paths are relative to it.
  plDataRootSet(root.c_str());

  gmStageNo = 4;
  gmSoundLoadStageSheets();
  for (int i = 0; i < 10 && !gmSoundStageSheetsReady(); ++i) frame();
  EXPECT_EQ(kySoundMusicStatus(), kPlLoadComplete);
  gmSoundInit();
  gmSoundPlayStageSong(0);
  // Sixty steps of a sixtieth of a second make one second of sound. Because the clock is manual,
  // frames alone would not move time on.
  for (int i = 0; i < 60; ++i) {
    plClockAdvance(plClockFrequency() / 60);
    frame();
  }
  EXPECT_TRUE(playing(gmMusicStagePlayer));
  EXPECT_EQ(plPlayerStatus(kySoundSystem()->players[gmMusicStagePlayer->playerIndex]), kPlPlayerPlaying);
  const std::vector<float> mixed = plAudioRendererLastMixed(kySoundSystem()->renderer, 4800);
  // The samples only have to be non-zero somewhere: that shows decoded data reached the mix
  // without tying the test to exact values.
  EXPECT_TRUE(std::any_of(mixed.begin(), mixed.end(), [](float v) { return v != 0.0f; }));
  // The data root points into the directory that is about to be removed, so it is reset first.
  plDataRootSet(nullptr);
  fs::remove_all(root);
}

TEST_F(MusicTest, ReturnToTheZoneSong) {
  // Stage 7 has a boss song of its own and returns to the first song of its zone after 180 frames.
  // Stage 31 returns after one, and stages 16 and 17 get no return task.
  const struct {
    int stage;
    int frames;  // -1: no return
    const char* song;
  } cases[] = {{7, 180, "vi2_sng_z2a1"}, {31, 1, "kv1_sng_z4a1"}, {16, -1, ""}, {17, -1, ""}};
  for (const auto& c : cases) {
    gmStageNo = int16_t(c.stage);
    ASSERT_NO_FATAL_FAILURE(stageSong());
    gmSoundReturnToStageMusic();
    gmSoundReturnToStageMusic();  // not twice
    if (c.frames < 0) {
      EXPECT_EQ(gmSoundReturnTask(), nullptr) << c.stage;
    } else {
      ASSERT_NE(gmSoundReturnTask(), nullptr);
      // Held while the music is paused and while any pause level is set.
      gmSoundPauseAll();
      // Each 300-frame hold is longer than the 180-frame wait, so a counter that ran on while held
      // would have ended the task. The loop below must still count the full wait.
      frame(300);
      gmSoundResumeAll();
      gsPauseLevel = 0;
      frame(300);
      gsPauseLevel = -1;
      EXPECT_NE(gmSoundReturnTask(), nullptr);
      int frames = 0;
      while (gmSoundReturnTask() && frames < 400) {
        frame();
        ++frames;
      }
      EXPECT_EQ(frames, c.frames) << c.stage;
      EXPECT_EQ(cueOf(gmMusicStagePlayer), c.song);
      EXPECT_EQ(gmMusicStagePlayer->fade.length, 30);
    }
    gmSoundRelease();
    gmSoundStageRelease();
  }
}

TEST_F(MusicTest, TablesRowByRow) {
  const std::vector<std::string> names = {
      "vi2_jin_1up",        "vi2_jin_clear",      "vi2_jin_clear",        "vi2_jin_emerald",      "vi2_jin_invincible",
      "vi2_jin_new_record", "vi2_jin_timer",      "vi2_jin_gameover",     "vi2_jin_superzepho",   "vi2_sng_z1a1",
      "vi2_sng_z2a1",       "vi2_sng_z3a1",       "vi2_sng_z4a1",         "vi2_sng_boss2",        "vi2_sng_special",
      "kv1_sng_z1a1",       "kv1_sng_z2a1",       "kv1_sng_z3a1",         "kv1_sng_z4a1"};
  // The expected side is a std::string, so this compares text. With two plain C strings it would
  // compare pointers, which is why EXPECT_STREQ is used further down.
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(GM_MUSIC_TABLE[i].name, names[i]) << i;
  for (int i = 19; i <= 27; ++i) EXPECT_EQ(GM_MUSIC_TABLE[i].frames, 180) << i;
  EXPECT_EQ(GM_MUSIC_TABLE[28].frames, 0);
  // Row 28 is blank, with no name and no frames, and separates the songs from the effect sheets
  // that begin at row 29.
  EXPECT_EQ(GM_MUSIC_TABLE[28].name, nullptr);
  const char* sheets[] = {"SOUND/VI2_SND_FX_Z1.CSB", "SOUND/VI2_SND_FX_Z2.CSB", "SOUND/VI2_SND_FX_Z3.CSB",
                          "SOUND/VI2_SND_FX_Z4.CSB", "SOUND/VI2_SND_FX_ZF.CSB"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(GM_MUSIC_TABLE[29 + i].name, sheets[i]);

  const char* stage[36] = {
      "vi2_sng_z1a1",    "vi2_sng_z1a2",    "vi2_sng_z1a3",        "vi2_sng_boss1",     "vi2_sng_z2a1",
      "vi2_sng_z2a2",    "vi2_sng_z2a3",    "vi2_sng_boss3",       "vi2_sng_z3a1",      "vi2_sng_z3a2",
      "vi2_sng_z3a3",    "vi2_sng_boss1",   "vi2_sng_z4a1",        "vi2_sng_z4a2",      "vi2_sng_z4a3",
      "vi2_sng_boss3",   "vi2_sng_boss2",   "vi2_sng_boss6",       "vi2_sng_z1a1",      "vi2_sng_z1a1",
      "vi2_sng_z1a1",    "vi2_sng_z1a1",    "vi2_sng_z1a1",        "vi2_sng_z1a1",      "vi2_sng_z1a1",
      "vi2_jin_clear_final", "vi2_cutscene_03", "vi2_cutscene_09_2", "kv1_sng_z1a1",      "kv1_sng_z2a1",
      "kv1_sng_z3a1",    "kv1_sng_z4a1",    "vi2_cutscene_04",     "vi2_cutscene_05",   "vi2_cutscene_05",
      "vi2_cutscene_07"};
  for (int i = 0; i < 36; ++i) {
    EXPECT_STREQ(GM_STAGE_TUNE_TABLE[i], stage[i]) << i;
    // The speed-up song: the stage song's "_speedup" on the acts, the
    // special stages and the earlier campaign's acts; the same song
    // elsewhere, but stage 16's.
    const std::string s = stage[i];
    const bool acts = s.find("_z") != std::string::npos && i != 16 && i < 32;
    // Stage 4 expects vi2_sng_z2a1_speedup, and stage 7 keeps vi2_sng_boss3 because that name has
    // no zone part. Stage 16 has a boss song as its normal tune but a zone song when sped up, so
    // it is given by hand.
    const std::string want = i == 16 ? "vi2_sng_zfa1_speedup" : acts ? s + "_speedup" : s;
    EXPECT_EQ(GM_SPEED_TUNE_TABLE[i], want) << i;
  }
}

TEST_F(MusicTest, CutsceneSongAndStageSongByStage) {
  ASSERT_NO_FATAL_FAILURE(stageUp());
  const struct {
    int stage;
    const char* song;
  } cases[] = {{0, "vi2_cutscene_01"}, {12, "vi2_cutscene_02"}, {4, "vi2_sng_z2a1"}};
  // Stages 0 and 12 have cutscene songs; stage 4 has none and falls back to its stage song. The
  // argument becomes the length of the fade-in, here 5 frames.
  for (const auto& c : cases) {
    gmStageNo = int16_t(c.stage);
    gmSoundPlayCutsceneSong(5);
    EXPECT_EQ(cueOf(gmMusicStagePlayer), c.song);
    EXPECT_EQ(gmMusicStagePlayer->fade.length, 5);
  }
  gmSoundHoldStageSong();
  EXPECT_EQ(gmMusicStagePlayer->hold, INT32_MAX);
}

}  // namespace
