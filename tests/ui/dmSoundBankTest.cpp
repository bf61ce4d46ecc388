// The sound-bank object on the headless audio kit: running the sound front
// end itself or borrowing it, its cue player and bank slot.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "tests/framework/kySoundTestSupport.h"
#include "ui/dmSoundBank.h"

namespace {

constexpr const char* kSe = "SOUND/TITLE_SE.CSB";
constexpr const char* kBgm = "SOUND/TITLE_BGM.CSB";
constexpr const char* kPkg = "SOUND/TITLE_BGM.CPK";

class SoundBank : public SoundTest {
 protected:
  // The base SetUp runs before the sheets are written and the two cues are scripted, and every
  // test in this file relies on those files and cues.
  void SetUp() override {
    SoundTest::SetUp();
    write(kSe);
    write(kBgm);
    write(kPkg);
    plAudioScriptCue("BGM_TITLE", {kPlPlayerPlaying});
    plAudioScriptCue("SE_OK", {kPlPlayerPlaying});
  }
  // Load steps, a frame after each, until loaded; the steps taken (-1: never).
  static int load(dmSoundBank* b, const char* se, const char* bgm, const char* pkg, int limit = 30) {
    // The loaded check comes before the frame, so a result of 1 means the very first call was
    // enough and no frame ran. The tests use this to tell a borrowed front end (exactly 1) from
    // one that has to load its sheets (more than 1).
    for (int i = 1; i <= limit; ++i) {
      b->Load(se, bgm, pkg);
      if (b->IsLoaded()) return i;
      frame();
    }
    return -1;
  }
  // Counts the same way as load: 1 means released by the first call, -1 means still not released
  // after the last permitted step.
  static int release(dmSoundBank* b, int limit = 30) {
    for (int i = 1; i <= limit; ++i) {
      b->Release();
      if (b->IsReleased()) return i;
      frame();
    }
    return -1;
  }
};

TEST_F(SoundBank, RunsTheSoundFrontEndItselfWhenItIsNotRunning) {
  std::unique_ptr<dmSoundBank> b(dmSoundBankNew());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->IsReleased(), 1);
  EXPECT_EQ(b->PlayOnBank("BGM_TITLE", 0), 0);  // not loaded: nothing plays
  EXPECT_EQ(b->bank, nullptr);
  ASSERT_EQ(findTask("GS_SND_MAIN"), nullptr);

  EXPECT_GT(load(b.get(), kSe, kBgm, kPkg), 1);
  EXPECT_EQ(b->borrowed, 0);
  KY_TCB* task = findTask("GS_SND_MAIN");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->priority, 0x7fff);
  EXPECT_EQ(task->userA, 1u);  // group 0
  EXPECT_EQ(gsTaskHead(task)->pauseLevel, 4);
  // Sheet slot 1 belongs to the effects and slot 2 to the music.
  EXPECT_NE(kySoundSystem()->cueSheets[1], nullptr);
  EXPECT_NE(kySoundSystem()->cueSheets[2], nullptr);
  ASSERT_NE(b->cue, nullptr);

  b->PlayCue("SE_OK");
  EXPECT_EQ(plPlayerInfo(b->cue->player).cue, "SE_OK");
  EXPECT_EQ(b->PlayOnBank("BGM_TITLE", 10), 1);
  ASSERT_NE(b->bank, nullptr);
  EXPECT_NE(b->bank->flags & 0x80000000u, 0u);
  frame();
  EXPECT_EQ(b->IsPlaying(), 1);
  b->Pause();
  // A pause is a hold of INT32_MAX on the bank slot, and resuming puts the hold back to 0.
  EXPECT_EQ(b->bank->hold, INT32_MAX);
  b->Resume();
  EXPECT_EQ(b->bank->hold, 0);
  b->Stop(0);
  frame();
  EXPECT_EQ(b->IsPlaying(), 0);

  // Released: the cue player, the bank slot, both sheets and the front end's task go.
  EXPECT_GT(release(b.get()), 0);
  EXPECT_EQ(b->cue, nullptr);
  EXPECT_EQ(b->bank, nullptr);
  EXPECT_EQ(gsSndBankBitmap(), 0u);
  EXPECT_EQ(kySoundSystem()->cueSheets[1], nullptr);
  EXPECT_EQ(kySoundSystem()->cueSheets[2], nullptr);
  // The task is looked up only after one more frame, so the test requires it to be gone by then,
  // not at the moment the bank reports itself released.
  frame();
  EXPECT_EQ(findTask("GS_SND_MAIN"), nullptr);
}

TEST_F(SoundBank, BorrowsARunningFrontEndLoadingNothingAndLeavesItRunning) {
  // These arguments match what the previous test finds on a task the bank starts itself: group 0,
  // pause level 4, priority 0x7fff. Starting it before the bank's first Load is what makes the
  // bank borrow.
  gsSndTaskCreate(0, 4, 0x7fff);
  GS_TASK_HEAD* running = gsSndTask();
  ASSERT_NE(running, nullptr);
  std::unique_ptr<dmSoundBank> b(dmSoundBankNew());
  EXPECT_EQ(load(b.get(), kSe, kBgm, kPkg), 1);  // one call
  EXPECT_EQ(b->borrowed, 1);
  EXPECT_EQ(kySoundSystem()->cueSheets[1], nullptr);
  EXPECT_EQ(kySoundSystem()->cueSheets[2], nullptr);
  EXPECT_EQ(b->PlayOnBank("BGM_TITLE", 0), 1);
  EXPECT_EQ(release(b.get()), 1);
  // Comparing the head pointer shows that the same task survived, not that a new one took its
  // place.
  EXPECT_EQ(gsSndTask(), running);
  frame();
  EXPECT_NE(findTask("GS_SND_MAIN"), nullptr);
}

TEST_F(SoundBank, AMusicLoaderWithoutNamesIsLoadedAtOnce) {
  // The music sheet of someone else stays where it is.
  loadMusic(kBgm, kPkg);
  // Gives the music time to load, so that slot 2 is filled before the bank exists.
  frame(3);
  PlCueSheet* music = kySoundSystem()->cueSheets[2];
  ASSERT_NE(music, nullptr);
  std::unique_ptr<dmSoundBank> b(dmSoundBankNew());
  // A single step settles the music half, while the effect sheet may still need the further steps
  // taken below.
  b->Load(kSe, nullptr, nullptr);
  EXPECT_EQ(b->musicLoader.IsLoaded(), 1);
  EXPECT_GT(load(b.get(), kSe, nullptr, nullptr), 0);
  EXPECT_EQ(kySoundSystem()->cueSheets[2], music);
  EXPECT_GT(release(b.get()), 0);
  EXPECT_EQ(kySoundSystem()->cueSheets[2], music);
}

TEST_F(SoundBank, AnEffectSheetThatNeverLoadsKeepsItUnloaded) {
  std::unique_ptr<dmSoundBank> b(dmSoundBankNew());
  // SetUp never writes this file, so all ten steps pass without success. The bank must still be
  // releasable from this half-loaded state.
  EXPECT_EQ(load(b.get(), "SOUND/MISSING.CSB", nullptr, nullptr, 10), -1);
  EXPECT_EQ(b->cue, nullptr);
  EXPECT_GT(release(b.get()), 0);
}

TEST_F(SoundBank, PauseOnADisabledSlotOnlyMarksItsHold) {
  std::unique_ptr<dmSoundBank> b(dmSoundBankNew());
  ASSERT_GT(load(b.get(), kSe, kBgm, kPkg), 0);
  ASSERT_EQ(b->PlayOnBank("BGM_TITLE", 0), 1);
  frame();
  PlPlayer* player = kySoundSystem()->players[b->bank->playerIndex];
  // The binding is changed by hand while the player is still playing. Pause then writes the hold
  // but leaves the player alone.
  b->bank->binding = kGsSndBindDisabled;
  b->Pause();
  EXPECT_EQ(b->bank->hold, INT32_MAX);
  EXPECT_FALSE(plPlayerInfo(player).paused);
  b->Resume();
  EXPECT_EQ(b->bank->hold, 0);

  // With the binding restored, the same hold does reach the player, checked after a frame has run.
  b->bank->binding = kGsSndBindPlayer;
  b->Pause();
  frame();
  EXPECT_TRUE(plPlayerInfo(player).paused);
  b->Resume();
  frame();
  EXPECT_FALSE(plPlayerInfo(player).paused);
  EXPECT_GT(release(b.get()), 0);
}

}  // namespace
