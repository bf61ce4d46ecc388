// The sound front end: fades reaching their values on their steps, pausing
// and resuming, bank slots (binding 1 too), the pool and its reserve, the
// ended-cue step and published bits, combined volumes, and "GS_SND_MAIN".
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/kySoundTestSupport.h"

namespace {

class SndFrontEnd : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // A cue that plays until stopped, and music with its eight players.
    plAudioScriptCue("SE_LOOP", {kPlPlayerPlaying});
    plAudioScriptCue("BGM", {kPlPlayerPlaying});
    write("SOUND/SNG01.CSB");
    write("SOUND/SNG01.CPK");
    loadMusic();
    frame();
    ASSERT_NE(kySoundSystem()->players[0], nullptr);
  }

  static PlPlayer* bankPlayer(const GS_SND_BANK* b) { return kySoundSystem()->players[b->playerIndex]; }
};

// Whether a record line names the object (a whole token: "#5" is not "#51").
bool mentions(const std::string& line, const std::string& name) {
  std::istringstream words(line);
  std::string w;
  while (words >> w) {
    if (w == name) return true;
  }
  return false;
}

// Fade volumes seen after each main step.
std::vector<float> fadeSteps(const GS_SND_FADE& f, int steps) {
  std::vector<float> out;
  for (int i = 0; i < steps; ++i) {
    gsSndMain();
    out.push_back(f.fadeVolume);
  }
  return out;
}

TEST_F(SndFrontEnd, FadeInReachesItsValuesOnItsSteps) {
  GS_SND_CUE* c = gsSndCueAlloc();
  EXPECT_GT(gsSndPlayCue(c, "SE_LOOP", 30), 0);
  EXPECT_EQ(c->fade.mode, kGsSndFadeIn);
  EXPECT_EQ(c->fade.fadeVolume, 0.0f);
  const std::vector<float> seen = fadeSteps(c->fade, 31);
  for (int step = 1; step <= 30; ++step) {
    EXPECT_EQ(seen[step - 1], static_cast<float>(step - 1) / 30.0f) << "step " << step;
  }
  EXPECT_EQ(seen[29], 29.0f / 30.0f);
  EXPECT_EQ(seen[30], 1.0f);
  EXPECT_EQ(c->fade.mode, kGsSndFadeNone);
  EXPECT_EQ(c->fade.length, 0);
  EXPECT_EQ(plPlayerInfo(c->player).volume, 1.0f);

  // Without a fade the volume is full at once.
  gsSndPlayCue(c, "SE_LOOP", 0);
  EXPECT_EQ(c->fade.mode, kGsSndFadeNone);
  EXPECT_EQ(c->fade.fadeVolume, 1.0f);
  EXPECT_EQ(plPlayerInfo(c->player).volume, 1.0f);

  // A fade only runs while the cue is playing: preparing holds it at 0
  // without counting, a pause holds it where it is.
  plAudioScriptCue("SE_SLOW", {kPlPlayerPreparing, kPlPlayerPreparing, kPlPlayerPlaying});
  gsSndPlayCue(c, "SE_SLOW", 4);
  kyFileUpdate();
  gsSndMain();
  EXPECT_EQ(c->fade.counter, 0);
  kyFileUpdate();
  EXPECT_EQ(fadeSteps(c->fade, 2), (std::vector<float>{0.0f, 0.25f}));
  plPlayerPause(c->player);
  EXPECT_EQ(fadeSteps(c->fade, 2), (std::vector<float>{0.25f, 0.25f}));
  plPlayerResume(c->player);
  EXPECT_EQ(fadeSteps(c->fade, 3), (std::vector<float>{0.5f, 0.75f, 1.0f}));
}

TEST_F(SndFrontEnd, FadeOutsEndStoppedOrPaused) {
  GS_SND_CUE* c = gsSndCueAlloc();
  gsSndPlayCue(c, "SE_LOOP", 0);
  gsSndStopCue(c, 4);
  EXPECT_EQ(fadeSteps(c->fade, 5), (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f, 0.0f}));
  EXPECT_EQ(plPlayerStatus(c->player), kPlPlayerStopped);
  // A played cue that stopped is finished: inactive, its pool bit kept.
  EXPECT_EQ(c->flags & kGsSndCueActive, 0u);
  EXPECT_NE(gsSndCueBitmap() & 2u, 0u);

  GS_SND_BANK* b = gsSndBankAlloc();
  ASSERT_NE(b, nullptr);
  gsSndBankPlay(b, "BGM", 0);
  gsSndBankPause(b, 2);
  EXPECT_EQ(fadeSteps(b->fade, 3), (std::vector<float>{1.0f, 0.5f, 0.0f}));
  EXPECT_TRUE(plPlayerIsPaused(bankPlayer(b)));
  EXPECT_EQ(plPlayerStatus(bankPlayer(b)), kPlPlayerPlaying);
  EXPECT_EQ(b->flags & (kGsSndBankPaused | kGsSndBankStopped), kGsSndBankPaused);
  // Resumed with a fade-in; stopped at once.
  gsSndBankResume(b, 2);
  EXPECT_FALSE(plPlayerIsPaused(bankPlayer(b)));
  EXPECT_EQ(fadeSteps(b->fade, 3), (std::vector<float>{0.0f, 0.5f, 1.0f}));
  gsSndBankStop(b, 0);
  EXPECT_EQ(b->fade.fadeVolume, 0.0f);
  gsSndMain();
  EXPECT_EQ(b->flags & (kGsSndBankPaused | kGsSndBankStopped), kGsSndBankStopped);

  // Pausing a slot that is fading out keeps it going out from where it is.
  gsSndBankPlay(b, "BGM", 0);
  gsSndBankStop(b, 4);
  fadeSteps(b->fade, 3);  // fade volume 0.5
  gsSndBankPause(b, 2);
  EXPECT_EQ(b->fade.mode, kGsSndFadeOutStop);
  EXPECT_EQ(b->fade.volume, 0.5f);
  fadeSteps(b->fade, 3);
  EXPECT_EQ(plPlayerStatus(bankPlayer(b)), kPlPlayerStopped);
  EXPECT_FALSE(plPlayerIsPaused(bankPlayer(b)));
}

TEST_F(SndFrontEnd, PausingAndResumingCues) {
  GS_SND_CUE* fading = gsSndCueAlloc();
  GS_SND_CUE* playing = gsSndCueAlloc();
  GS_SND_CUE* other = gsSndCueAlloc();
  for (GS_SND_CUE* c : {fading, playing, other}) gsSndPlayCue(c, "SE_LOOP", 0);
  gsSndStopCue(fading, 10);
  fadeSteps(fading->fade, 4);  // fade volume 0.7
  ASSERT_FLOAT_EQ(fading->fade.fadeVolume, 0.7f);
  other->pauseLevel = 200;  // paused by someone else before

  gsSndPauseCues();
  // The record fading out stops where it is instead of pausing.
  EXPECT_EQ(plPlayerStatus(fading->player), kPlPlayerStopped);
  EXPECT_FALSE(plPlayerIsPaused(fading->player));
  EXPECT_FLOAT_EQ(fading->fade.volume, 0.7f);
  EXPECT_EQ(fading->fade.mode, kGsSndFadeNone);
  EXPECT_TRUE(plPlayerIsPaused(playing->player));
  EXPECT_EQ(playing->fade.fadeVolume, 0.0f);
  EXPECT_EQ(playing->pauseLevel, kGsSndPauseLevel);
  EXPECT_EQ(other->pauseLevel, 200);
  gsSndMain();
  EXPECT_NE(playing->flags & kGsSndCuePaused, 0u);

  gsSndResumeCues();
  EXPECT_FALSE(plPlayerIsPaused(playing->player));
  EXPECT_EQ(playing->fade.fadeVolume, 1.0f);
  EXPECT_EQ(playing->pauseLevel, 0);
  // Above 128 the record stays paused for whoever paused it.
  EXPECT_TRUE(plPlayerIsPaused(other->player));
  EXPECT_EQ(other->pauseLevel, 200);
  gsSndMain();
  EXPECT_EQ(playing->flags & kGsSndCuePaused, 0u);
  EXPECT_NE(other->flags & kGsSndCuePaused, 0u);
}

TEST_F(SndFrontEnd, ADisabledBankIgnoresEveryCallAndCountsAsStopped) {
  GS_SND_BANK* b = gsSndBankAlloc();
  b->binding = kGsSndBindDisabled;
  PlPlayer* p = bankPlayer(b);
  plAudioRecordBegin();
  gsSndBankPlay(b, "BGM", 10);
  gsSndBankStop(b, 0);
  gsSndBankPause(b, 0);
  gsSndBankResume(b, 0);
  gsSndBankHold(b, 5);
  EXPECT_EQ(b->hold, INT32_MAX);
  gsSndBankUnhold(b, 5);
  gsSndMain();
  const std::string name = plAudioName(p);
  for (const std::string& line : plAudioRecordEnd()) EXPECT_FALSE(mentions(line, name)) << line;
  EXPECT_EQ(b->flags & (kGsSndBankStopped | kGsSndBankPaused), kGsSndBankStopped);
  EXPECT_EQ(b->hold, 0);
}

TEST_F(SndFrontEnd, TheThirtyThirdCueIsTheReserve) {
  // The default record holds the first.
  EXPECT_EQ(gsSndDefaultCue(), &gsSndCuePool()[0]);
  std::vector<GS_SND_CUE*> got;
  for (int i = 1; i < kGsSndCuePool; ++i) got.push_back(gsSndCueAlloc());
  EXPECT_EQ(got.back(), &gsSndCuePool()[31]);
  EXPECT_EQ(gsSndCueBitmap(), 0xFFFFFFFFu);
  GS_SND_CUE* reserve = gsSndCueAlloc();
  EXPECT_EQ(reserve, gsSndReserveCue());
  EXPECT_EQ(reserve->flags, kGsSndCueActive);
  EXPECT_EQ(gsSndCueAlloc(), reserve);  // shared by everyone who finds the pool full
  gsSndCueFree(got[4]);
  EXPECT_EQ(gsSndCueAlloc(), got[4]);
  // Banks: eight, then none.
  for (int i = 0; i < kGsSndBanks; ++i) EXPECT_EQ(gsSndBankAlloc(), &gsSndBanks()[i]);
  EXPECT_EQ(gsSndBankAlloc(), nullptr);
}

TEST_F(SndFrontEnd, PlayingACueMakesTheseCalls) {
  GS_SND_CUE* c = gsSndCueAlloc();
  const std::string P = plAudioName(c->player);
  struct Case {
    uint32_t flags;
    std::vector<std::string> want;
  } cases[] = {
      {0, {"playerResetParams " + P, "playerResetCue " + P, "playerSetCueName " + P + " SE_LOOP",
           "playerSetVolume " + P + " 0", "playerStart " + P + " SE_LOOP"}},
      // A persistent record keeps its parameters.
      {kGsSndCuePersistent, {"playerResetCue " + P, "playerSetCueName " + P + " SE_LOOP",
                             "playerSetVolume " + P + " 0", "playerStart " + P + " SE_LOOP"}},
  };
  for (const Case& k : cases) {
    c->flags |= k.flags;
    plAudioRecordBegin();
    gsSndPlayCue(c, "SE_LOOP", 8);
    EXPECT_EQ(plAudioRecordEnd(), k.want);
    EXPECT_EQ(c->flags, kGsSndCueActive | kGsSndCuePlayed | k.flags);
  }
  // A paused player is stopped before it plays again.
  plPlayerPause(c->player);
  plAudioRecordBegin();
  gsSndPlayCueId(42);
  gsSndPlayCue(c, "SE_LOOP", 0);
  const std::vector<std::string> log = plAudioRecordEnd();
  auto stop = std::find(log.begin(), log.end(), "playerStop " + P);
  auto start = std::find(log.begin(), log.end(), "playerStart " + P + " SE_LOOP");
  EXPECT_LT(stop - log.begin(), start - log.begin());
  EXPECT_NE(start, log.end());
  EXPECT_FALSE(plPlayerIsPaused(c->player));
  EXPECT_EQ(plPlayerInfo(gsSndDefaultCue()->player).cue, "#42");
}

TEST_F(SndFrontEnd, EndedCuesAreFinishedAndPublished) {
  plAudioScriptCue("SE_ONCE", {kPlPlayerPlaying, kPlPlayerEnded});
  plAudioScriptCue("SE_BAD", {kPlPlayerPreparing, kPlPlayerError});
  GS_SND_CUE* autoFree = gsSndCueAlloc();
  GS_SND_CUE* kept = gsSndCueAlloc();
  GS_SND_CUE* persistent = gsSndCueAlloc();
  GS_SND_CUE* broken = gsSndCueAlloc();
  GS_SND_CUE* idle = gsSndCueAlloc();  // allocated, never played
  gsSndPlayCue(autoFree, "SE_ONCE", 0);
  autoFree->flags |= kGsSndCueAutoFree;
  gsSndPlayCue(kept, "SE_ONCE", 0);
  persistent->flags |= kGsSndCuePersistent;
  gsSndPlayCue(persistent, "SE_ONCE", 0);
  gsSndPlayCue(broken, "SE_BAD", 0);

  plAudioRecordBegin();
  gsSndMain();  // still sounding: update calls only
  EXPECT_EQ(broken->flags & kGsSndCueStopped, 0u);
  const std::vector<std::string> log = plAudioRecordEnd();
  for (GS_SND_CUE* c : {autoFree, kept, persistent, broken}) {
    EXPECT_NE(std::find(log.begin(), log.end(), "playerUpdate " + plAudioName(c->player)), log.end());
  }
  kyFileUpdate();
  plAudioRecordBegin();
  gsSndMain();
  const std::vector<std::string> after = plAudioRecordEnd();
  EXPECT_NE(std::find(after.begin(), after.end(), "playerStopNow " + plAudioName(broken->player)), after.end());

  const uint32_t bits = gsSndCueBitmap();
  EXPECT_EQ(bits & (1u << (autoFree - gsSndCuePool())), 0u);  // freed
  EXPECT_EQ(autoFree->flags, 0u);
  EXPECT_NE(bits & (1u << (kept - gsSndCuePool())), 0u);      // inactive, still its owner's
  EXPECT_EQ(kept->flags, 0u);
  EXPECT_EQ(broken->flags, 0u);
  EXPECT_EQ(persistent->flags, kGsSndCueActive | kGsSndCuePlayed | kGsSndCuePersistent | kGsSndCueStopped);
  EXPECT_EQ(idle->flags, kGsSndCueActive | kGsSndCueStopped);
}

TEST_F(SndFrontEnd, VoicesGetTheCombinedVolume) {
  gsSndMusicVolume = 0.5f;
  gsSndEffectsVolume = 0.25f;
  gsSndDuckFlags = kGsSndDuckOn;
  gsSndDuckLevel = 0.5f;
  GS_SND_BANK* b = gsSndBankAlloc();
  gsSndBankPlay(b, "BGM", 0);
  b->fade.baseVolume = 0.75f;
  GS_SND_CUE* c = gsSndCueAlloc();
  c->fade.baseVolume = 0.5f;
  gsSndPlayCue(c, "SE_LOOP", 0);
  EXPECT_EQ(plPlayerInfo(c->player).volume, 0.5f * 0.25f * 0.5f);  // applied by the play itself
  gsSndMain();
  EXPECT_EQ(plPlayerInfo(bankPlayer(b)).volume, 0.75f * 0.5f * 0.5f);
  EXPECT_EQ(plPlayerInfo(c->player).volume, 0.5f * 0.25f * 0.5f);
  gsSndDuckFlags = 0;
  EXPECT_EQ(gsSndDuckFactor(), 1.0f);
  gsSndMain();
  EXPECT_EQ(plPlayerInfo(bankPlayer(b)).volume, 0.75f * 0.5f);

  // Stopping every bank stops every voice of the audio object.
  plAudioRecordBegin();
  gsSndStopAllBanks();
  const std::vector<std::string> log = plAudioRecordEnd();
  EXPECT_EQ(log.back(), "audioStopAllVoices " + plAudioName(kySoundSystem()->audio));
  EXPECT_EQ(plPlayerStatus(c->player), kPlPlayerStopped);
}

TEST_F(SndFrontEnd, TheMainTaskRunsBelowItsPauseLevel) {
  gsSndMusicSetting = 0.5f;
  gsSndTaskCreate(20, 5, 0x3000);
  gsSndTaskCreate(20, 5, 0x3000);  // the first one gives way
  frame();
  KY_TCB* task = findTask("GS_SND_MAIN");
  ASSERT_NE(task, nullptr);
  int count = 0;
  for (KY_TCB* t = kyDefaultTaskManager->head.next; t != &kyDefaultTaskManager->tail; t = t->next) {
    if (std::string(t->name) == "GS_SND_MAIN") ++count;
  }
  EXPECT_EQ(count, 1);
  EXPECT_EQ(task->userA, 1u << 14);
  EXPECT_EQ(task->userB, 2u);
  EXPECT_EQ(task->priority, 0x3000);
  EXPECT_EQ(gsSndMusicVolume, 0.5f);
  EXPECT_EQ(gsSndEffectsVolume, 1.0f);

  GS_SND_CUE* c = gsSndCueAlloc();
  gsSndPlayCue(c, "SE_LOOP", 10);
  gsPauseLevel = 5;
  frame(3);
  EXPECT_EQ(c->fade.counter, 0);
  gsPauseLevel = -1;
  frame(3);
  EXPECT_EQ(c->fade.counter, 3);

  // Muted, the volumes in force stay 0.
  gsSndMute = 1;
  gsSndTaskCreate(0, 5, 0x3000);
  EXPECT_EQ(gsSndMusicVolume, 0.0f);
  gsSndReset();
  EXPECT_EQ(gsSndEffectsVolume, 0.0f);
  gsSndMute = 0;
  gsSndReset();
  EXPECT_EQ(gsSndMusicVolume, 1.0f);
}

}  // namespace
