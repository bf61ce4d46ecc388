// The game-side sound service over the headless audio engine: songs on the
// stage music player that outlive their handles, cue players let go by the
// state of their voice, the volumes against the settings, the engine
// commands it reuses and its name.
#include <gtest/gtest.h>

#include "framework/gsSnd.h"
#include "game/manager/play/gmSound.h"
#include "script/engine/erServiceNames.h"
#include "script/engine/erServiceSound.h"
#include "script/game/gmScriptServiceSound.h"
#include "tests/script/erGameServiceFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace {

using namespace svctest;
using GameSound = gm::script::CServiceSound;
// Every CallGame below uses the engine's constant, and the entries still appear in the game-side
// service, so both answer to one number.
constexpr uint32_t kSnd = er::script::kServiceSoundNumber;

class GameSoundTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    uitest::recordingAudioStart();
    ayk::Asm a;
    song = a.str("vi2_sng_test");
    cue = a.str("Jump");
    a.L("main").END();
    // Play holds assertions of its own. A failed one leaves only that helper, so the wrapper is
    // what stops SetUp before it registers services on a player that never started.
    ASSERT_NO_FATAL_FAILURE(Play(a));
    // The engine service has to go in first: the lookup by name in the last test expects the
    // earlier registration to win.
    ASSERT_TRUE(engine.Register(player.get()));
    ASSERT_TRUE(sound.Register(player.get()));
    gmMusicStagePlayer = gsSndBankAlloc();
    ASSERT_NE(gmMusicStagePlayer, nullptr);
  }
  void TearDown() override {
    // Both services let go before the bank they play on is freed. The globals are then put back,
    // as the volume cases end with a setting of 0.5 and the mute on.
    sound.Release();
    engine.Release();
    gsSndBankFree(gmMusicStagePlayer);
    gmMusicStagePlayer = nullptr;
    gsSndMusicSetting = gsSndEffectsSetting = 1.0f;
    gsSndMute = 0;
    uitest::recordingAudioStop();
    ServiceTest::TearDown();
  }

  er::script::CServiceSound engine;
  GameSound sound;
  uint32_t song = 0, cue = 0;
};

TEST_F(GameSoundTest, StoppingASongHandleLeavesTheSongPlaying) {
  // Word 0 goes in as 0 and comes back as the new handle, which the stop call then takes as its
  // only word.
  std::vector<uint32_t> w{0, song, 30};
  EXPECT_EQ(CallGame(kSnd, 0, w), ER_VM_CONTINUE);
  ASSERT_NE(sound.FindSong(w[0]), nullptr);
  EXPECT_NE(gmMusicStagePlayer->flags & gm::script::kGameSoundScriptSong, 0u);
  EXPECT_EQ(gmMusicStagePlayer->fade.mode, kGsSndFadeIn);
  std::vector<uint32_t> stop{w[0]};
  EXPECT_EQ(CallGame(kSnd, 2, stop), ER_VM_CONTINUE);
  EXPECT_EQ(sound.FindSong(w[0]), nullptr);
  EXPECT_EQ(gmMusicStagePlayer->fade.mode, kGsSndFadeIn);  // no fade-out, no stop
}

TEST_F(GameSoundTest, VolumesAreScaledByTheSettingAndMutedToZero) {
  // The stored volume is the script's value times the setting, 0.8 * 0.5 = 0.4, yet the script
  // reads back its own 0.8. With a setting of 0 or the mute on, both are 0.
  struct Case {
    float setting;
    bool mute;
    float volume, stored, read;
  } cases[] = {
      {0.5f, false, 0.8f, 0.4f, 0.8f},
      {0.0f, false, 0.8f, 0.0f, 0.0f},
      {2.0f, false, 0.8f, 0.8f, 0.8f},  // a setting outside 0..1 is not applied
      {0.5f, true, 0.8f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    gsSndMusicSetting = gsSndEffectsSetting = c.setting;
    gsSndMute = c.mute ? 1 : 0;
    std::vector<uint32_t> set{W(c.volume)}, get{0};
    CallGame(kSnd, 0x0D, set);
    CallGame(kSnd, 0x0C, get);
    EXPECT_FLOAT_EQ(gsSndMusicVolume, c.stored) << c.setting << " " << c.mute;
    EXPECT_FLOAT_EQ(F(get[0]), c.read) << c.setting << " " << c.mute;
    CallGame(kSnd, 0x0F, set);
    EXPECT_FLOAT_EQ(gsSndEffectsVolume, c.stored);
  }
}

TEST_F(GameSoundTest, ACueEntryFreesOrMarksItsPlayer) {
  struct Case {
    uint32_t flags;
    bool freed;
  } cases[] = {
      {kGsSndCueActive | kGsSndCuePlayed, false},  // playing: marked to go when its voice ends
      {kGsSndCueActive | kGsSndCueStopped, true},   // stopping
      {kGsSndCueActive | kGsSndCuePaused, true},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> w{0, cue, 0};
    CallGame(kSnd, 1, w);
    // The player is fetched while the handle still finds its entry; after the stop only this
    // pointer leads to it.
    GS_SND_CUE* player = sound.FindCueEntry(w[0])->cue;
    ASSERT_NE(player, nullptr);
    // Writing the flags directly picks the voice's state without running the audio engine.
    player->flags = c.flags;
    std::vector<uint32_t> stop{w[0]};
    CallGame(kSnd, 2, stop);
    EXPECT_EQ(sound.FindCueEntry(w[0]), nullptr);
    if (c.freed) {
      EXPECT_EQ(player->flags & kGsSndCueActive, 0u) << c.flags;
    } else {
      EXPECT_NE(player->flags & kGsSndCueAutoFree, 0u) << c.flags;
      // No voice ends during this test, so the marked player is given back by hand before the next
      // case.
      gsSndCueFree(player);
    }
  }
}

TEST_F(GameSoundTest, FindServiceFindsTheEngineServiceRegisteredFirst) {
  EXPECT_EQ(player->FindService(er::script::kServiceSoundName), &engine);
  // The engine commands it reuses answer under its own ids.
  std::vector<uint32_t> bad{0, 9};
  EXPECT_EQ(CallGame(kSnd, 6, bad), 0);  // no slot 9
  // Once release has begun, a create call still answers CONTINUE, so a script is not left
  // retrying, but makes no entry and leaves the handle word 0.
  sound.StartRelease();
  std::vector<uint32_t> w{0, song, 0};
  EXPECT_EQ(CallGame(kSnd, 0, w), ER_VM_CONTINUE);
  EXPECT_EQ(sound.EntryCount(), 0u);
  EXPECT_EQ(w[0], 0u);
}

}  // namespace
