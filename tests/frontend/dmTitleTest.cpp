// The title screen on fixture archives and a fake backdrop, with the manual
// clock: the preload set, the fade-in, the music and the logo intro's
// timing, Start on a pad, the user set-up, the exit animation, the time-out
// that releases everything, the way back from the main menu, the random
// clips, the invitation's way out, the volumes, and the title sound holder.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/kySound.h"
#include "game/objects/gmRand.h"
#include "shell/gsFocus.h"
#include "shell/gsUser.h"
#include "tests/frontend/dmFrontTestSupport.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmSoundBank.h"

namespace fetest {
namespace {

constexpr uint16_t kStart = 0x0010;

// Kinds 15 and 7 of set 0, faked to see what the preloader did with them.
std::vector<std::string> gKindCalls;
bool gLogoHeld = true, gMenuLoaded = false;
void describeLogo(DM_PRELOAD_KIND* k) {
  *k = DM_PRELOAD_KIND{nullptr, nullptr,
                       [] {
                         gKindCalls.push_back("release 15");
                         gLogoHeld = false;
                       },
                       [] { return gLogoHeld ? 0 : 1; }};
}
void describeMenu(DM_PRELOAD_KIND* k) {
  *k = DM_PRELOAD_KIND{[] {
                         gKindCalls.push_back("load 7");
                         gMenuLoaded = true;
                       },
                       [] { return gMenuLoaded ? 1 : 0; }, nullptr, nullptr};
}

class Title : public FrontFrame {
 protected:
  void SetUp() override {
    FrontFrame::SetUp();
    gKindCalls.clear();
    gLogoHeld = true;
    gMenuLoaded = false;
  }
  // Enters the title as the sequencer does.
  void enter() {
    dmTitle(nullptr);
    ASSERT_NE(dmTitleChain(), nullptr);
  }
  void pressFrame(std::initializer_list<int> pads) {
    for (int p : pads) press(p, kStart);
    frame();
    releaseAll();
  }
  // Frames until the chain has ended.
  bool untilEnded(int limit = 400) {
    return frameUntil([] { return dmTitleChain() == nullptr; }, limit);
  }
  // Runs a user set-up until it is gone (its storage works on a thread).
  bool untilSetupGone() {
    for (int i = 0; i < 2000; ++i) {
      if (!gsUserSetupObject[0] && aoStorage::Operation() == kAoStorageIdle) return true;
      frame();
    }
    return false;
  }
};

TEST_F(Title, RunsTheIntroWithItsTimesAndReachesPressStart) {
  writeAll();
  dmPreloadSetDescribe(15, describeLogo);
  dmPreloadSetDescribe(7, describeMenu);
  enter();
  // The set: kind 15 released first, then 1, 2, 3 and 6 loaded, 7 after them.
  ASSERT_TRUE(frameUntil([] { return dmFadeRecord() && dmFadeTask(); }, 300));
  ASSERT_FALSE(gKindCalls.empty());
  EXPECT_EQ(gKindCalls.front(), "release 15");
  EXPECT_EQ(dmMenuKitIsReady(), 1);
  EXPECT_NE(dmPreloadClipList(), nullptr);
  EXPECT_EQ(dmTitleSoundLoaded(), 1);
  ASSERT_NE(dmTitleScreenGet(), nullptr);
  EXPECT_EQ(dmTitleScreenGet()->IsReady(), 1);
  // Fade in from white over 60 frames; the backdrop resumed and shown.
  EXPECT_FLOAT_EQ(dmFadeRecord()->length, 60.0f);
  EXPECT_FLOAT_EQ(dmFadeRecord()->start[0], 255.0f);
  EXPECT_FLOAT_EQ(dmFadeRecord()->start[3], 255.0f);
  EXPECT_GE(gFake->stops, 1);
  EXPECT_GE(gFake->shows, 1);
  EXPECT_EQ(dmTitleScreenGet()->visible, 1u);
  EXPECT_EQ(started(kDmTitleMusicCue), 0);

  const int fadeStart = frames;
  ASSERT_TRUE(frameUntil([] { return started(kDmTitleMusicCue) == 1; }));
  const int music = frames;
  EXPECT_NEAR(music - fadeStart, 60, 2);
  EXPECT_EQ(dmTitleMusicFlag, 1u);
  dmTitleScreen* s = dmTitleScreenGet();
  ASSERT_TRUE(frameUntil([&] { return s->common.Enable(1) == 1; }));
  EXPECT_EQ(frames - music, 15);
  for (int slot : {1, 3, 5, 7, 6, 8, 9}) EXPECT_EQ(s->common.Enable(slot), 1) << slot;
  for (int slot : {0, 2, 4, 10, 11}) EXPECT_EQ(s->common.Enable(slot), 0) << slot;
  EXPECT_NE(s->common.Clip(1)->instance, nullptr);
  const int logo = frames;
  ASSERT_TRUE(reachPressStart());
  EXPECT_EQ(frames - logo, 30 + 30 + 160);
  EXPECT_EQ(s->language.Enable(1), 0);
  EXPECT_NE(std::find(gKindCalls.begin(), gKindCalls.end(), "load 7"), gKindCalls.end());
}

TEST_F(Title, StartOnAPadMakesItPlayerOnesAndEndsWithTheMainMenu) {
  writeAll();
  enter();
  ASSERT_TRUE(reachPressStart());
  // Pads 1 and 3 in the same frame: the lower index.
  pressFrame({3, 1});
  EXPECT_EQ(started("Ok"), 1);
  EXPECT_EQ(gsSeqState.lastExit, 0);
  EXPECT_EQ(gsSeqState.pendingNo, 4);
  EXPECT_EQ(dmTitlePadWatch()->pad, 1);
  dmTitleScreen* s = dmTitleScreenGet();
  EXPECT_EQ(s->language.Enable(0), 0);
  EXPECT_EQ(s->language.Enable(1), 1);
  // Ten frames later the user set-up of player 1 runs on pad 1.
  const int pressed = frames;
  ASSERT_TRUE(frameUntil([] { return gsUserSetupObject[0] != nullptr; }, 20));
  EXPECT_EQ(frames - pressed, 10);
  EXPECT_EQ(gsUserSetupObject[0]->Pad(), 1);
  ASSERT_TRUE(untilSetupGone());
  EXPECT_EQ(gsMainPadIndex, 1);
  // The backdrop's exit animation, then the chain's end arms the switch.
  ASSERT_TRUE(untilEnded());
  EXPECT_EQ(gFake->starts, 1);
  EXPECT_EQ(s->exiting, 1u);
  EXPECT_EQ(dmTitleExitDone(), 1);
  EXPECT_EQ(gsSeqState.armed, 1);
  EXPECT_EQ(gsSeqState.pendingNo, 4);
  EXPECT_EQ(dmTitlePadWatch(), nullptr);
  EXPECT_EQ(dmTitleInviteWatching(), 0);
  EXPECT_EQ(dmTitleMusicFlag, 0u);
  // The screen stays loaded for the main menu.
  EXPECT_EQ(dmTitleScreenGet(), s);
}

TEST_F(Title, StartOnPadTwoAloneIsPadTwo) {
  writeAll();
  enter();
  ASSERT_TRUE(reachPressStart());
  pressFrame({2});
  ASSERT_TRUE(frameUntil([] { return gsUserSetupObject[0] != nullptr; }, 20));
  EXPECT_EQ(gsUserSetupObject[0]->Pad(), 2);
  ASSERT_TRUE(untilSetupGone());
  EXPECT_EQ(gsMainPadIndex, 2);
}

TEST_F(Title, BothPlayersAreResetOnPressStartAndUserSetup) {
  writeAll();
  enter();
  ASSERT_TRUE(frameUntil([] { return dmTitleScreenGet() && dmTitleScreenGet()->common.Enable(1) == 1; }, 400));
  gsMainPadIndex = 2;
  gsSubPadIndex = 3;
  plCallLogBegin();
  ASSERT_TRUE(reachPressStart());
  EXPECT_EQ(gsMainPadIndex, -1);
  EXPECT_EQ(gsSubPadIndex, -1);
  pressFrame({0});
  ASSERT_TRUE(frameUntil([] { return gsUserSetupObject[0] != nullptr; }, 20));
  const std::vector<std::string> log = plCallLogEnd();
  // PressStart's reset, UserSetup's, and the set-up's own.
  EXPECT_GE(std::count(log.begin(), log.end(), "gsUserResetAll"), 2);
}

TEST_F(Title, AUserSetupWithoutAPadGoesBackToAFreshPressStart) {
  writeAll();
  enter();
  ASSERT_TRUE(reachPressStart());
  pressFrame({0});
  // The watch forgets the pad and nobody presses: the set-up gets none.
  dmTitlePadWatch()->pad = -1;
  ASSERT_TRUE(frameUntil([] { return gsUserSetupObject[0] != nullptr; }, 20));
  EXPECT_EQ(gsUserSetupObject[0]->Pad(), -1);
  dmTitleScreen* s = dmTitleScreenGet();
  ASSERT_TRUE(frameUntil([&] { return s->language.Enable(0) == 1; }, 100));
  EXPECT_EQ(gsMainPadIndex, -1);
  // A fresh time-out of 3600 frames.
  const int back = frames;
  gsSeqState.pendingNo = -1;
  ASSERT_TRUE(frameUntil([] { return gsSeqState.pendingNo == kGsSceneMakerLogo; }, 3700));
  EXPECT_EQ(frames - back, 3600);
}

TEST_F(Title, NoInputForThreeThousandSixHundredFramesReleasesEverythingAndGoesToTheMakerLogo) {
  writeAll();
  enter();
  ASSERT_TRUE(reachPressStart());
  const int press = frames;
  ASSERT_TRUE(frameUntil([] { return gsSeqState.pendingNo == kGsSceneMakerLogo; }, 3700));
  EXPECT_EQ(frames - press, 3600);
  EXPECT_EQ(gsSeqState.lastExit, 1);
  // Fade out to white over 60 frames.
  ASSERT_NE(dmFadeRecord(), nullptr);
  EXPECT_FLOAT_EQ(dmFadeRecord()->length, 60.0f);
  EXPECT_FLOAT_EQ(dmFadeRecord()->end[0], 255.0f);
  EXPECT_FLOAT_EQ(dmFadeRecord()->end[3], 255.0f);
  // Every kind and the preloader are gone before the switch is armed.
  bool releasedFirst = true;
  ASSERT_TRUE(frameUntil(
      [&] {
        if (gsSeqState.armed && (dmPreloaderFind() || !dmTitleScreenGone() || !dmTitleSoundGone() ||
                                 !dmMenuKitIsReleased() || dmPreloadClipList()))
          releasedFirst = false;
        return gsSeqState.armed == 1;
      },
      400));
  EXPECT_TRUE(releasedFirst);
  EXPECT_EQ(dmTitleChain(), nullptr);
  EXPECT_EQ(dmTitleMusicFlag, 0u);
}

TEST_F(Title, FromTheMainMenuPressStartComesAtOnceWithTheLogoAtRestAndTheMusicKept) {
  writeAll();
  enter();
  ASSERT_TRUE(reachPressStart());
  pressFrame({0});
  ASSERT_TRUE(untilEnded(3000));
  // The main menu keeps the title loaded and the music on.
  dmTitleMusicPlay();
  frame();
  const int musicStarts = started(kDmTitleMusicCue);
  const int stops = gFake->stops;
  gsSeqState.previousNo = 4;
  gsSeqState.armed = 0;
  enter();
  dmTitleScreen* s = dmTitleScreenGet();
  EXPECT_EQ(gFake->stops, stops + 1);
  EXPECT_EQ(s->exiting, 0u);
  EXPECT_EQ(s->language.Enable(0), 1);
  for (int slot : {1, 3, 5, 7, 6, 8, 9}) {
    EXPECT_EQ(s->common.Enable(slot), 1) << slot;
    EXPECT_FLOAT_EQ(s->common.Clip(slot)->time, 235.0f) << slot;
  }
  frame();
  EXPECT_EQ(started(kDmTitleMusicCue), musicStarts);
}

TEST_F(Title, TwinklesPlayWhenTheDrawIsBelowOnePercentAndRetireWhenDone) {
  writeAll();
  enter();
  ASSERT_TRUE(reachPressStart());
  dmTitleScreen* s = dmTitleScreenGet();
  // A seed whose next draw passes and one whose next draw fails.
  uint32_t pass = 0, fail = 0;
  for (uint32_t seed = 1;; ++seed) {
    uint32_t t = seed;
    const float draw = static_cast<float>(gmRandStep(t)) / 65535.0f;
    if (draw < 0.01f && !pass) pass = seed;
    if (draw >= 0.01f && !fail) fail = seed;
    if (pass && fail) break;
  }
  int32_t pause[2] = {0, 5};
  gmRandSeed = fail;
  dmTitleTwinkle(pause);
  EXPECT_EQ(s->common.Enable(10), 0);
  EXPECT_EQ(pause[0], 0);
  EXPECT_EQ(pause[1], 4);
  gmRandSeed = pass;
  dmTitleTwinkle(pause);
  EXPECT_EQ(s->common.Enable(10), 1);
  EXPECT_NE(s->common.Clip(10)->instance, nullptr);
  EXPECT_EQ(pause[0], 120);
  // The picture's advance retires it once its clip has finished.
  for (uint32_t i = 0; i <= kTitleClipLength + 1 && s->common.Enable(10); ++i) s->common.Advance();
  EXPECT_EQ(s->common.Enable(10), 0);
  EXPECT_EQ(s->common.Clip(10)->instance, nullptr);
  EXPECT_FLOAT_EQ(s->common.Clip(10)->time, 0.0f);
}

TEST_F(Title, AnInvitationDuringTheLogoIntroFadesToBlackAndMakesSceneEighteenPending) {
  writeAll();
  enter();
  ASSERT_TRUE(frameUntil([] { return dmTitleScreenGet() && dmTitleScreenGet()->common.Enable(1) == 1; }, 400));
  dmFadeEnd();
  gInvite = 1;
  frame();
  ASSERT_NE(dmFadeRecord(), nullptr);
  EXPECT_FLOAT_EQ(dmFadeRecord()->length, 30.0f);
  EXPECT_FLOAT_EQ(dmFadeRecord()->end[0], 0.0f);
  EXPECT_FLOAT_EQ(dmFadeRecord()->end[3], 255.0f);
  EXPECT_EQ(dmFadeTask()->pauseLevel, 0xffff);
  ASSERT_TRUE(frameUntil([] { return gsSeqState.armed == 1; }, 400));
  EXPECT_EQ(gsSeqState.pendingNo, 18);
  EXPECT_EQ(dmTitleChain(), nullptr);
  EXPECT_EQ(dmTitleInviteWatching(), 0);
  EXPECT_EQ(dmPreloaderFind(), nullptr);
  EXPECT_EQ(dmTitleScreenGone(), 1);
  EXPECT_EQ(dmTitleSoundGone(), 1);
}

TEST_F(Title, TheMuteByteGivesSilentCategories) {
  for (uint8_t mute : {uint8_t{0}, uint8_t{1}}) {
    gsSndMute = mute;
    gsSndMusicVolume = gsSndEffectsVolume = 0.5f;
    enter();
    const float want = mute ? 0.0f : 1.0f;
    EXPECT_FLOAT_EQ(gsSndMusicVolume, want) << int(mute);
    EXPECT_FLOAT_EQ(gsSndEffectsVolume, want) << int(mute);
    releaseEverything();
  }
}

TEST_F(Title, WithoutItsOwnArchivesTheScreenStillReachesPressStart) {
  writeKit();
  writeSounds();
  enter();
  ASSERT_TRUE(reachPressStart());
  EXPECT_EQ(dmTitleScreenGet()->common.Failed(), 1);
  EXPECT_EQ(dmTitleScreenGet()->language.Failed(), 1);
  // Nor does a missing menu kit or missing sound hold it up.
}

TEST_F(Title, WithoutTheBackdropsFilesStartStillEndsTheSceneWithoutAnExitAnimation) {
  writeAll();
  FakeBackdrop::nextFails = true;
  enter();
  ASSERT_TRUE(reachPressStart());
  pressFrame({0});
  ASSERT_TRUE(untilEnded(3000));
  EXPECT_EQ(gsSeqState.pendingNo, 4);
  // A backdrop that never prepared is neither started, shown nor updated.
  EXPECT_EQ(gFake->starts, 0);
  EXPECT_EQ(gFake->shows, 0);
  EXPECT_EQ(gFake->updates, 0);
}

TEST_F(Title, WithoutTheMenuKitAndSoundsTheScreenStillReachesPressStart) {
  writeTitleArchives();
  enter();
  ASSERT_TRUE(reachPressStart());
  EXPECT_EQ(dmTitleSoundLoaded(), 0);
  EXPECT_EQ(started(kDmTitleMusicCue), 0);
}

TEST_F(Title, StartExitAndExitDoneFollowTheBackdrop) {
  EXPECT_EQ(dmTitleExitDone(), 0);
  dmTitleStartExit();  // nothing loaded: nothing happens
  writeAll();
  ASSERT_TRUE(frameUntil([] {
    dmTitleScreenLoad();
    return dmTitleScreenReady() == 1;
  }));
  EXPECT_EQ(dmTitleScreenGet()->visible, 1u);
  dmTitleStartExit();
  EXPECT_EQ(gFake->starts, 1);
  EXPECT_EQ(dmTitleExitDone(), 0);
  for (int i = 0; i < gFake->exitFrames; ++i) gFake->Update();
  EXPECT_EQ(dmTitleExitDone(), 1);
  dmTitleStartExit();  // finished: not started again
  EXPECT_EQ(gFake->starts, 1);
}

TEST_F(Title, TheSoundHolderPlaysCuesOnlyWithEffectsOnAndLoaded) {
  writeSounds();
  dmTitleSoundPlay("Ok");  // no holder
  EXPECT_EQ(dmTitleSoundReady(), 0);
  ASSERT_TRUE(frameUntil([] {
    dmTitleSoundLoad();
    return dmTitleSoundReady() == 1;
  }));
  struct Case {
    uint32_t effects;
    int plays;
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case& c : cases) {
    dmSoundEffectsOn = c.effects;
    const int before = started("Cursol");
    dmTitleSoundPlay("Cursol");
    frame();
    EXPECT_EQ(started("Cursol") - before, c.plays) << c.effects;
  }
  // Kind 3's release deletes the holder once it is released.
  ASSERT_TRUE(frameUntil([] {
    dmTitleSoundRelease();
    return dmTitleSoundGone() == 1;
  }));
  EXPECT_EQ(dmTitleSoundHolder(), nullptr);
}

TEST_F(Title, TheTitleMusicPausesForTheFocusOnlyWhileItIsMarkedAndLoaded) {
  GS_MUSIC_PAUSE_HOOKS hooks{};
  dmTitleMusicPauseHooksFill(&hooks);
  EXPECT_EQ(hooks.titlePausable(), 0);  // no holder
  hooks.titlePause();                   // nothing to pause
  writeSounds();
  ASSERT_TRUE(frameUntil([] {
    dmTitleSoundLoad();
    return dmTitleSoundLoaded() == 1;
  }));
  EXPECT_EQ(hooks.titlePausable(), 0);  // not marked as playing
  dmTitleMusicPlay();
  EXPECT_EQ(hooks.titlePausable(), 1);
  hooks.titlePause();
  EXPECT_EQ(dmTitleSoundHolder()->bank->hold, INT32_MAX);
  hooks.titleResume();
  EXPECT_EQ(dmTitleSoundHolder()->bank->hold, 0);
  dmTitleMusicStop(0);
  EXPECT_EQ(hooks.titlePausable(), 0);
}

TEST_F(Title, AMissingCueSheetLeavesTheHolderReadyAndSilent) {
  ASSERT_TRUE(frameUntil([] {
    dmTitleSoundLoad();
    return dmTitleSoundReady() == 1;
  }));
  EXPECT_EQ(dmTitleSoundLoaded(), 0);
  dmTitleSoundPlay("Ok");
  frame();
  EXPECT_EQ(started("Ok"), 0);
  ASSERT_TRUE(frameUntil([] {
    dmTitleSoundRelease();
    return dmTitleSoundGone() == 1;
  }));
}

// Every load of the holder's that ends without its file ends the wait on
// it: the music's sheet or package missing, or a slot emptied by another
// load of it while the holder waits. The wait is bounded by wall time.
TEST_F(Title, TheHolderIsReadyWhicheverOfItsSoundsFailed) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    int emptiedSlot;  // -1: none
  } cases[] = {
      {"music missing", {kDmTitleEffectSheet}, -1},
      {"package missing", {kDmTitleEffectSheet, kDmTitleMusicSheet}, -1},
      {"music slot emptied", {kDmTitleEffectSheet, kDmTitleMusicSheet, kDmTitleMusicPackage}, kKySoundMusicSlot},
      {"effect slot emptied", {kDmTitleEffectSheet, kDmTitleMusicSheet, kDmTitleMusicPackage}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : c.files) {
      writeFile(f, std::string(f) == kDmTitleMusicPackage ? cpkWrite({}) : csbWrite({}));
    }
    dmTitleSoundLoad();
    if (c.emptiedSlot >= 0) kySoundCueSheetRelease(c.emptiedSlot);
    testwait::stepUntil([] { return dmTitleSoundReady() != 0; }, [&] {
      frame();
      dmTitleSoundLoad();
    });
    EXPECT_EQ(dmTitleSoundReady(), 1);
    ASSERT_TRUE(frameUntil([] {
      dmTitleSoundRelease();
      return dmTitleSoundGone() == 1;
    }));
    std::filesystem::remove_all(std::filesystem::path(cwd.path()) / "SOUND");
  }
}

}  // namespace
}  // namespace fetest
