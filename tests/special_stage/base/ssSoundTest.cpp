// The special stage's sound object over the recording audio engine: its
// load and release, the effect cues and their limits, the hold and loop
// players, the song and jingles on one bank slot and the pauses.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/kySound.h"
#include "platform/plAudio.h"
#include "shell/gsFocus.h"
#include "special_stage/base/ssSound.h"
#include "tests/special_stage/ssTestFixture.h"

namespace {

class SsSound : public sstest::SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    for (const char* cue : {"vi2_sng_special", "vi2_jin_clear", "SpStage02", "SpStage08"})
      plAudioScriptCue(cue, {kPlPlayerPlaying});
  }
  void TearDown() override {
    gsMusicPauseHooksSet(GS_MUSIC_PAUSE_HOOKS{});
    gsFocusReset();
    SsFrame::TearDown();
  }
  // Sheets and archive as scripted loads finishing after `steps` server steps.
  static void scriptLoads(int steps) {
    std::vector<int32_t> states(static_cast<size_t>(steps), kPlLoadLoading);
    states.push_back(kPlLoadComplete);
    plAudioScriptLoad(kSsSoundEffectSheet, states);
    plAudioScriptLoad(kSsSoundSongSheet, states);
    plAudioScriptBind(kSsSoundSongArchive, states);
  }
  void soundUp() {
    scriptLoads(1);
    ssSoundBuild();
    ASSERT_TRUE(frameUntil([] { return ssSoundIsBuilt() != 0; }));
    plAudioRecordBegin();  // what the load did is not looked at
  }
  static ss::CSound* sound() { return ssSoundFind(); }
  static PlPlayer* bankPlayer() { return kySoundSystem()->players[sound()->music->playerIndex]; }
  static int count(const std::vector<std::string>& cues, const std::string& cue) {
    return static_cast<int>(std::count(cues.begin(), cues.end(), cue));
  }
};

// The build waits for the effect sheet and the song request, then takes its
// players and bank slot; the release gives them and both sheets back. Calls
// before the load has taken them play nothing.
TEST_F(SsSound, TheBuildWaitsForTheSheetAndTheSongAndTheReleaseFreesAll) {
  scriptLoads(6);
  ssSoundPlayRing();
  ssSoundPlayMusic();
  ssSoundPlayEffect("SpStage01");
  ASSERT_NE(sound(), nullptr);  // made by the first call
  EXPECT_EQ(sound()->effect, nullptr);
  ssSoundBuild();
  ASSERT_NE(uitest::findTask("ss::CSound"), nullptr);
  int frames = 0;
  while (!ssSoundIsBuilt() && frames < 50) {
    frame();
    ++frames;
  }
  EXPECT_GE(frames, 6);
  ASSERT_EQ(ssSoundIsBuilt(), 1);
  EXPECT_EQ(kySoundSystem()->loadStates[1], kPlLoadComplete);
  EXPECT_EQ(kySoundMusicStatus(), kPlLoadComplete);
  EXPECT_TRUE(cuesPlayed().empty());
  EXPECT_NE(sound()->effect, nullptr);
  EXPECT_NE(sound()->hold, nullptr);
  EXPECT_NE(sound()->loop, nullptr);
  ASSERT_NE(sound()->music, nullptr);
  EXPECT_NE(gsSndBankBitmap(), 0u);
  EXPECT_NE(gsSndTask(), nullptr);
  ssSoundRelease();
  ASSERT_TRUE(frameUntil([] { return ssSoundIsReleased() != 0; }));
  frame();
  EXPECT_EQ(uitest::findTask("ss::CSound"), nullptr);
  EXPECT_EQ(sound()->music, nullptr);
  EXPECT_EQ(sound()->effect, nullptr);
  EXPECT_EQ(gsSndBankBitmap(), 0u);
  EXPECT_EQ(gsSndCueBitmap() & ~1u, 0u);  // the default record stays
  EXPECT_EQ(kySoundSystem()->cueSheets[1], nullptr);
  EXPECT_EQ(kySoundSystem()->cueSheets[2], nullptr);
  EXPECT_EQ(kySoundSystem()->binder, nullptr);
}

// A sheet that fails counts as settled: the stage goes on, silent.
TEST_F(SsSound, AFailedSheetDoesNotHoldTheBuild) {
  plAudioScriptLoad(kSsSoundEffectSheet, {kPlLoadLoading, kPlLoadError});
  plAudioScriptLoad(kSsSoundSongSheet, {kPlLoadLoading, kPlLoadError});
  plAudioScriptBind(kSsSoundSongArchive, {kPlLoadLoading, kPlLoadLoading});
  ssSoundBuild();
  ASSERT_TRUE(frameUntil([] { return ssSoundIsBuilt() != 0; }, 20));
  EXPECT_EQ(kySoundSystem()->loadStates[1], kPlLoadError);
}

TEST_F(SsSound, RingsAlternateAtMostTwoAFrameAndJumpsAreEightFramesApart) {
  ASSERT_NO_FATAL_FAILURE(soundUp());
  for (int i = 0; i < 3; ++i) ssSoundPlayRing();
  EXPECT_EQ(cuesPlayed(), (std::vector<std::string>{"Ring1R", "Ring1L"}));
  frame();
  ssSoundPlayRing();
  EXPECT_EQ(cuesPlayed().back(), "Ring1R");

  plAudioRecordBegin();
  for (int f = 0; f < 8; ++f) frame();
  ssSoundPlayJump();
  for (int f = 0; f < 7; ++f) {
    frame();
    ssSoundPlayJump();
  }
  EXPECT_EQ(count(cuesPlayed(), "Jump"), 1);
  frame();
  ssSoundPlayJump();
  EXPECT_EQ(count(cuesPlayed(), "Jump"), 2);
}

// "SpStage02" starts with the first damage and stops 60 frames after the
// last one.
TEST_F(SsSound, TheHoldSoundStopsSixtyFramesAfterTheLastDamage) {
  ASSERT_NO_FATAL_FAILURE(soundUp());
  ssSoundPlayDamage();
  for (int f = 0; f < 10; ++f) frame();
  ssSoundPlayDamage();
  PlPlayer* hold = sound()->hold->player;
  for (int f = 0; f < 59; ++f) frame();
  EXPECT_EQ(plPlayerStatus(hold), kPlPlayerPlaying);
  frame();
  EXPECT_EQ(plPlayerStatus(hold), kPlPlayerStopped);
  EXPECT_EQ(count(cuesPlayed(), "SpStage02"), 1);
}

// "SpStage08" starts with the loop and speed requests, keeps playing while
// the loop request alone comes each frame, and fades over 30 frames on the
// first frame without it.
TEST_F(SsSound, TheLoopSoundPlaysWhileRequestedAndFadesOnTheFirstFrameWithout) {
  ASSERT_NO_FATAL_FAILURE(soundUp());
  ssSoundRequestLoop();  // no speed yet: nothing
  frame();
  EXPECT_EQ(sound()->loopPlaying, 0);
  ssSoundRequestLoop();
  ssSoundRequestSpeed();
  frame();
  EXPECT_EQ(sound()->loopPlaying, 1);
  for (int f = 0; f < 20; ++f) {
    ssSoundRequestLoop();
    frame();
  }
  EXPECT_EQ(sound()->loopPlaying, 1);
  EXPECT_EQ(sound()->loop->fade.mode, kGsSndFadeNone);
  // Suppressed frames change nothing.
  ssSoundSuppress();
  frame();
  EXPECT_EQ(sound()->loopPlaying, 1);
  frame();
  EXPECT_EQ(sound()->loopPlaying, 0);
  EXPECT_EQ(sound()->loop->fade.mode, kGsSndFadeOutStop);
  EXPECT_EQ(sound()->loop->fade.length, 30);
  EXPECT_EQ(count(cuesPlayed(), "SpStage08"), 1);
}

TEST_F(SsSound, AJingleReplacesTheSongOnTheOneBankSlot) {
  ASSERT_NO_FATAL_FAILURE(soundUp());
  ssSoundPlayMusic();
  frame();
  EXPECT_EQ(plPlayerInfo(bankPlayer()).cue, "vi2_sng_special");
  EXPECT_TRUE(sound()->MusicPlaying());
  EXPECT_NE(sound()->music->flags & 0x80000000u, 0u);
  ssSoundPlayClear();
  frame();
  EXPECT_EQ(plPlayerInfo(bankPlayer()).cue, "vi2_jin_clear");
  EXPECT_EQ(__builtin_popcount(gsSndBankBitmap()), 1);
  ssSoundStopMusic(0);
  frame();
  EXPECT_FALSE(sound()->MusicPlaying());
}

// The menu's pause, then the shell's pause and resume (through the window's
// focus hooks): the music stays paused until the menu resumes it.
TEST_F(SsSound, AShellPauseOverTheMenuPauseLeavesTheMusicPaused) {
  GS_MUSIC_PAUSE_HOOKS hooks{};
  ssMusicPauseHooksFill(&hooks);
  gsMusicPauseHooksSet(hooks);
  ASSERT_NO_FATAL_FAILURE(soundUp());
  ssSoundPlayMusic();
  frame();
  ssSoundPauseMusicMenu();
  EXPECT_EQ(sound()->music->hold, kSsSoundHeld);
  EXPECT_EQ(sound()->music->fade.mode, kGsSndFadeOutPause);
  EXPECT_EQ(sound()->music->fade.length, 16);
  for (int f = 0; f < 20; ++f) frame();
  gsOnFocusLost(2);
  frame();
  gsOnFocusRegained(2);
  frame();
  EXPECT_TRUE(sound()->MusicHeldPaused());
  EXPECT_TRUE(plPlayerIsPaused(bankPlayer()));
  ssSoundResumeMusicMenu();
  frame();
  EXPECT_FALSE(plPlayerIsPaused(bankPlayer()));
  EXPECT_EQ(sound()->music->hold, 0);
  // The shell's pause alone is undone by its resume.
  gsOnFocusLost(2);
  frame();
  EXPECT_TRUE(plPlayerIsPaused(bankPlayer()));
  gsOnFocusRegained(2);
  frame();
  EXPECT_FALSE(plPlayerIsPaused(bankPlayer()));
}

// Without the object the window's pause slots do nothing (and make none).
TEST_F(SsSound, ThePauseSlotsDoNothingWithoutTheObject) {
  GS_MUSIC_PAUSE_HOOKS hooks{};
  ssMusicPauseHooksFill(&hooks);
  hooks.specialPause();
  hooks.specialResume();
  EXPECT_EQ(ssSoundFind(), nullptr);
}

}  // namespace
