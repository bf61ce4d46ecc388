/*
 * Plays sounds on two sets of records, cues and banks, and mixes their volume once a frame. Play,
 * stop and pause calls mostly just set up a record's fade and command its player; gsSndMain then
 * moves the fades, pushes the combined volumes, retires ended cues and refreshes the flags that
 * callers poll. Two bitmaps hold which records are handed out, apart from the flags in the records
 * themselves. gsSndInit has to run before the other calls, with the sound system already up,
 * because the records borrow or create their players from it.
 */
#include "framework/gsSnd.h"

#include <algorithm>
#include <climits>

#include "framework/gsTask.h"
#include "framework/kySound.h"

uint32_t gsSndDuckFlags = 0;
float gsSndDuckLevel = 0.0f;
uint8_t gsSndMute = 0;
float gsSndMusicSetting = 1.0f;
float gsSndEffectsSetting = 1.0f;
float gsSndMusicVolume = 0.0f;
float gsSndEffectsVolume = 0.0f;

namespace {

constexpr const char* kTaskName = "GS_SND_MAIN";
constexpr int kSndTopGroup = 14;

GS_SND_CUE gPool[kGsSndCuePool];
GS_SND_CUE gReserve;
GS_SND_BANK gBanks[kGsSndBanks];
// Bit i is set while gPool[i] is handed out. This is not the same as kGsSndCueActive: a cue that
// has ended loses the flag but keeps its bit until gsSndCueFree. The reserve has no bit.
uint32_t gCueBits = 0;
uint32_t gBankBits = 0;
// Stands in when a play names no record. gsSndInit allocates it from an empty bitmap, so it is
// pool record 0.
GS_SND_CUE* gDefault = nullptr;
GS_TASK_HEAD* gTask = nullptr;

static_assert(kGsSndCuePool <= 32 && kGsSndBanks <= 32, "one bit per record");

bool ended(int32_t status) {
  return status == kPlPlayerStopped || status == kPlPlayerEnded || status == kPlPlayerError;
}

// Volumes are applied only to voices that are still sounding.
bool sounding(int32_t status) {
  return status != kPlPlayerStopped && status != kPlPlayerEnded;
}

// The reserve gives -1, which is how gsSndCueFree knows to leave the bitmap alone.
int poolIndex(const GS_SND_CUE* c) {
  for (int i = 0; i < kGsSndCuePool; ++i) {
    if (c == &gPool[i]) return i;
  }
  return -1;
}

// Null and pointers from elsewhere give -1, so gsSndBankFree ignores them.
int bankIndex(const GS_SND_BANK* b) {
  for (int i = 0; i < kGsSndBanks; ++i) {
    if (b == &gBanks[i]) return i;
  }
  return -1;
}

PlPlayer* bankPlayer(const GS_SND_BANK* b) {
  return b->playerIndex < static_cast<uint32_t>(kKySoundPlayers) ? kySoundSystem()->players[b->playerIndex] : nullptr;
}

PlAudio* audioObject() {
  return kySoundSystem()->audio;
}

// The mute flag is sampled at the call. The main step reads just the two resulting volumes, not
// the flag.
void setVolumes(float music, float effects) {
  gsSndMusicVolume = gsSndMute ? 0.0f : music;
  gsSndEffectsVolume = gsSndMute ? 0.0f : effects;
}

// The player's two reset calls; a persistent record skips the first.
void resetPlayer(PlPlayer* p, bool keepParams = false) {
  if (!keepParams) plPlayerResetParams(p);
  plPlayerResetCue(p);
}

// The three volume factors are left as they are, so a caller that wants a certain level sets
// fadeVolume itself.
void clearFade(GS_SND_FADE& f) {
  f.mode = kGsSndFadeNone;
  f.length = 0;
  f.counter = 0;
}

// Flags, fade and pause level cleared. The player stays, and so do the
// volumes: a cue that faded out to its end still reads fade volume 0.
void resetRecord(GS_SND_CUE* c) {
  // This also drops the persistent and auto-free bits; playOn therefore saves the persistent bit
  // first.
  c->flags = 0;
  clearFade(c->fade);
  c->pauseLevel = 0;
}

// The fade of a play: a fade-in over `frames`, or full volume at once.
void startFade(GS_SND_FADE& f, int32_t frames) {
  f.counter = 0;
  if (frames > 0) {
    f.mode = kGsSndFadeIn;
    f.fadeVolume = 0.0f;
    f.length = frames;
  } else {
    f.mode = kGsSndFadeNone;
    f.length = 0;
    f.fadeVolume = 1.0f;
  }
  // A pause during a fade-out folds the fade level into this factor, so a new play has to put it
  // back to 1. baseVolume is not touched.
  f.volume = 1.0f;
}

// A fade-out over `frames` to a stop (kGsSndFadeOutStop) or a pause.
void startFadeOut(GS_SND_FADE& f, int32_t mode, int32_t frames) {
  f.mode = mode;
  f.length = frames;
  f.counter = 0;
  // The ramp starts from 1, so a caller continuing from a lower level must first multiply that
  // level into volume, as gsSndBankPause does.
  f.fadeVolume = 1.0f;
}

// Moves one fade by one frame. The level is taken before the counter goes up: a fade-in of length
// 4 gives 0, 0.25, 0.5 and 0.75, and the fifth step sets 1 and clears the fade. A fade-out mirrors
// this and stops or pauses the player on its fifth step. A length of 0 or less finishes on the
// first step.
void fadeStep(GS_SND_FADE& f, PlPlayer* p) {
  if (f.mode == kGsSndFadeNone) {
    f.fadeVolume = plPlayerIsPaused(p) ? 0.0f : 1.0f;
    return;
  }
  if (f.counter >= f.length) {
    if (f.mode == kGsSndFadeIn) {
      f.fadeVolume = 1.0f;
    } else {
      if (f.mode == kGsSndFadeOutStop) plPlayerStop(p);
      else plPlayerPause(p);
      f.fadeVolume = 0.0f;
    }
    clearFade(f);
    return;
  }
  const bool paused = plPlayerIsPaused(p);
  const int32_t status = plPlayerStatus(p);
  // Frames count only while the player runs. A paused player keeps its level and counter; one
  // still preparing is held at 0, so loading time does not eat up a fade-in.
  if ((status == kPlPlayerPlaying || status == kPlPlayerEnded) && !paused) {
    const float t = f.length ? static_cast<float>(f.counter) / static_cast<float>(f.length) : 1.0f;
    f.fadeVolume = f.mode == kGsSndFadeIn ? t : 1.0f - t;
    ++f.counter;
  } else if (!paused) {
    f.fadeVolume = 0.0f;
  }
}

// The factors simply multiply: base 1, category 0.5, fade 0.75, volume 1 and ducking 0.5 give
// 0.1875.
float combined(const GS_SND_FADE& f, float category) {
  return f.baseVolume * category * f.fadeVolume * f.volume * gsSndDuckFactor();
}

void resetBank(int i) {
  GS_SND_BANK& b = gBanks[i];
  // bankPlayer looks the player up through this index, so it must be right before the reset.
  // Clearing the record then leaves it 0 for every free slot, and a slot pointer must not be used
  // after the free.
  b.playerIndex = static_cast<uint32_t>(i);
  resetPlayer(bankPlayer(&b));
  b = GS_SND_BANK{};
  gBankBits &= ~(1u << i);
}

void resetBanks() {
  for (int i = 0; i < kGsSndBanks; ++i) resetBank(i);
}

// The callback may free the record it is given: freeing changes flags and a bit, not the array
// being walked.
template <typename F>
void forEachCue(bool withReserve, F f) {
  for (GS_SND_CUE& c : gPool) f(&c);
  if (withReserve) f(&gReserve);
}

void destroyCuePlayers() {
  forEachCue(true, [](GS_SND_CUE* c) {
    plPlayerDestroy(c->player);
    c->player = nullptr;
  });
}

void makeCuePlayers() {
  // Players are replaced inside the records, so pointers to the records held by callers stay good.
  forEachCue(true, [](GS_SND_CUE* c) {
    plPlayerDestroy(c->player);
    c->player = plPlayerCreate(audioObject());
  });
}

// Retires a cue whose player has ended. An auto-free record goes back to the pool, a persistent
// one stays active, and another played one is reset but still owned. A record allocated but not
// yet played also has an idle player; the missing kGsSndCuePlayed bit is what keeps it active.
void finishEnded(GS_SND_CUE* c) {
  if (!(c->flags & kGsSndCueActive)) {
    if (c->flags & kGsSndCueAutoFree) gsSndCueFree(c);
    return;
  }
  const int32_t status = plPlayerStatus(c->player);
  if (!ended(status)) {
    plPlayerUpdate(c->player);
    return;
  }
  if (status == kPlPlayerError) plPlayerStopNow(c->player);
  if (c->flags & kGsSndCueAutoFree) {
    gsSndCueFree(c);
  } else if ((c->flags & kGsSndCuePlayed) && !(c->flags & kGsSndCuePersistent)) {
    // Inactive now; the pool bit stays until its owner frees it.
    resetRecord(c);
  }
}

// A cue that finishEnded has just reset reads flags 0 here and gets no stopped bit, so code
// waiting for an end must also accept a missing active bit.
void publishCue(GS_SND_CUE* c) {
  if (!(c->flags & kGsSndCueActive)) return;
  const bool stopped = !c->player || ended(plPlayerStatus(c->player));
  const bool paused = c->player && (c->fade.mode == kGsSndFadeOutPause || plPlayerIsPaused(c->player));
  c->flags = (c->flags & ~(kGsSndCueStopped | kGsSndCuePaused)) | (stopped ? kGsSndCueStopped : 0) |
             (paused ? kGsSndCuePaused : 0);
}

void publishBank(GS_SND_BANK* b) {
  const bool disabled = b->binding == kGsSndBindDisabled;
  PlPlayer* p = bankPlayer(b);
  const bool stopped = disabled || ended(plPlayerStatus(p));
  // The paused bit appears as soon as a fade towards a pause begins, while the slot can still be
  // heard.
  const bool paused = !disabled && (b->fade.mode == kGsSndFadeOutPause || plPlayerIsPaused(p));
  b->flags = (b->flags & ~(kGsSndBankStopped | kGsSndBankPaused)) | (stopped ? kGsSndBankStopped : 0) |
             (paused ? kGsSndBankPaused : 0);
}

bool bankAllocated(int i) {
  return (gBankBits & (1u << i)) != 0;
}

// Shared by both play calls; a null name selects the cue number. The flags are rebuilt from
// scratch, so an auto-free bit set before the play is lost and has to be set after it.
int32_t playOn(GS_SND_CUE* c, const char* name, int32_t cueNumber, int32_t fadeInFrames) {
  if (!c) c = gDefault;
  if (!c) return -1;
  if (plPlayerIsPaused(c->player)) plPlayerStop(c->player);
  const uint32_t persistent = c->flags & kGsSndCuePersistent;
  resetPlayer(c->player, persistent != 0);
  resetRecord(c);
  c->flags = kGsSndCueActive | kGsSndCuePlayed | persistent;
  if (name) plPlayerSetCueName(c->player, name);
  else plPlayerSetCueId(c->player, cueNumber);
  startFade(c->fade, fadeInFrames);
  // Set before the start, so a fade-in begins at 0 and not at the player's previous volume.
  gsSndApplyVolume(c);
  return plPlayerStart(c->player);
}

void taskMain(GS_TASK_HEAD*) {
  gsSndMain();
}

void taskDestroy(GS_TASK_HEAD* head) {
  // When a new task has already replaced this one, gTask holds the new head and must survive the
  // old task's callback.
  if (gTask == head) gTask = nullptr;
}

}  // namespace

GS_SND_CUE* gsSndCuePool() {
  return gPool;
}
GS_SND_CUE* gsSndReserveCue() {
  return &gReserve;
}
GS_SND_CUE* gsSndDefaultCue() {
  return gDefault;
}
GS_SND_BANK* gsSndBanks() {
  return gBanks;
}
uint32_t gsSndCueBitmap() {
  return gCueBits;
}
uint32_t gsSndBankBitmap() {
  return gBankBits;
}

void gsSndInit() {
  gsSndDuckFlags = 0;
  gsSndDuckLevel = 0.0f;
  // A task of an earlier run went with its task pool.
  gTask = nullptr;
  resetBanks();
  forEachCue(true, [](GS_SND_CUE* c) { *c = GS_SND_CUE{}; });
  gCueBits = 0;
  makeCuePlayers();
  // Needs the players made just above, since allocation reads the record's player status.
  gDefault = gsSndCueAlloc();
  gsSndMusicSetting = 1.0f;
  gsSndEffectsSetting = 1.0f;
  setVolumes(1.0f, 1.0f);
}

// Cue records and their bitmap survive, so cue pointers stay valid, while every bank slot becomes
// free. The ducking switch and level also stay.
void gsSndReset() {
  setVolumes(1.0f, 1.0f);
  makeCuePlayers();
  resetBanks();
  gsSndDuckFlags &= ~kGsSndDuckPaused;
}

void gsSndShutdown() {
  gsSndMusicVolume = 0.0f;
  gsSndEffectsVolume = 0.0f;
  // Must come before resetBanks, because slots without their allocation bit are skipped.
  gsSndStopAllBanks();
  if (gTask) kyTaskEnd(gTask->task);
  gTask = nullptr;
  // The task is ended first, as its main step uses these players.
  destroyCuePlayers();
  resetBanks();
  gsSndDuckFlags = 0;
  gsSndDuckLevel = 0.0f;
}

void gsSndTaskCreate(int group, uint16_t pauseLevel, uint16_t priority) {
  setVolumes(gsSndMusicSetting, gsSndEffectsSetting);
  // Two tasks would step every fade twice a frame.
  if (gTask) kyTaskEnd(gTask->task);
  gTask = gsTaskCreate(kTaskName, std::clamp(group, 0, kSndTopGroup), taskMain, taskDestroy, 0, pauseLevel, priority, 0);
}

GS_TASK_HEAD* gsSndTask() {
  return gTask;
}

// The order matters: fades move first so that the volumes use this frame's level, ended cues are
// retired next, and the flags are published last so that they show the result.
void gsSndMain() {
  for (int i = 0; i < kGsSndBanks; ++i) {
    if (bankAllocated(i) && gBanks[i].binding != kGsSndBindDisabled) fadeStep(gBanks[i].fade, bankPlayer(&gBanks[i]));
  }
  forEachCue(false, [](GS_SND_CUE* c) {
    if (c->flags & kGsSndCueActive) fadeStep(c->fade, c->player);
  });

  for (int i = 0; i < kGsSndBanks; ++i) {
    GS_SND_BANK& b = gBanks[i];
    if (!bankAllocated(i) || b.binding != kGsSndBindPlayer) continue;
    PlPlayer* p = bankPlayer(&b);
    if (sounding(plPlayerStatus(p))) plPlayerSetVolume(p, combined(b.fade, gsSndMusicVolume));
  }
  forEachCue(true, [](GS_SND_CUE* c) {
    if ((c->flags & kGsSndCueActive) && sounding(plPlayerStatus(c->player))) {
      plPlayerSetVolume(c->player, combined(c->fade, gsSndEffectsVolume));
    }
  });

  forEachCue(true, finishEnded);

  for (int i = 0; i < kGsSndBanks; ++i) {
    if (bankAllocated(i)) publishBank(&gBanks[i]);
  }
  forEachCue(true, publishCue);
}

GS_SND_CUE* gsSndCueAlloc() {
  // With the pool full, every further caller shares this one record, and each allocation resets
  // whatever the previous holder was playing.
  GS_SND_CUE* c = &gReserve;
  for (int i = 0; i < kGsSndCuePool; ++i) {
    if (!(gCueBits & (1u << i))) {
      gCueBits |= 1u << i;
      c = &gPool[i];
      break;
    }
  }
  if (plPlayerStatus(c->player) == kPlPlayerPreparing) plPlayerUpdate(c->player);
  resetPlayer(c->player);
  resetRecord(c);
  c->flags = kGsSndCueActive;
  // resetRecord keeps the volumes, so a record that last faded out would otherwise start at 0.
  c->fade.fadeVolume = c->fade.volume = c->fade.baseVolume = 1.0f;
  return c;
}

void gsSndCueFree(GS_SND_CUE* c) {
  if (!c) return;
  resetPlayer(c->player);
  resetRecord(c);
  const int i = poolIndex(c);
  if (i >= 0) gCueBits &= ~(1u << i);
}

int32_t gsSndPlayCue(GS_SND_CUE* c, const char* name, int32_t fadeInFrames) {
  // playOn reads a null name as a play by number, so null is replaced to stay on the by-name path.
  return playOn(c, name ? name : "", 0, fadeInFrames);
}

int32_t gsSndPlayCueId(int32_t cueNumber) {
  return playOn(nullptr, nullptr, cueNumber, 0);
}

void gsSndStopCue(GS_SND_CUE* c, int32_t frames) {
  if (!c || !(c->flags & kGsSndCueActive) || !c->player) return;
  c->fade.counter = 0;
  c->fade.volume = 1.0f;
  if (frames == 0) {
    c->fade.mode = kGsSndFadeNone;
    c->fade.length = 0;
    c->fade.fadeVolume = 0.0f;
    plPlayerStopNow(c->player);
  } else {
    startFadeOut(c->fade, kGsSndFadeOutStop, frames);
  }
}

void gsSndStopAllCues() {
  forEachCue(false, [](GS_SND_CUE* c) {
    if (!(c->flags & kGsSndCueActive) || !c->player) return;
    c->fade.fadeVolume = 1.0f;
    clearFade(c->fade);
    plPlayerStopNow(c->player);
  });
}

void gsSndPauseCues() {
  forEachCue(false, [](GS_SND_CUE* c) {
    if (!(c->flags & kGsSndCueActive)) return;
    // A higher level from another pauser is kept: 200 stays 200 and gsSndResumeCues skips it,
    // while 0 becomes 128 and is resumed.
    c->pauseLevel = std::max(c->pauseLevel, kGsSndPauseLevel);
    // Once the fade is cleared, fadeStep returns fadeVolume to 1. Folding the level into volume
    // first, say 1 × 0.4, keeps the tail at 0.4.
    if (c->fade.mode == kGsSndFadeOutStop) {
      // Already on its way out: it stops where it is instead of coming back.
      c->fade.volume *= c->fade.fadeVolume;
      clearFade(c->fade);
      plPlayerStop(c->player);
    } else {
      clearFade(c->fade);
      c->fade.fadeVolume = 0.0f;
      plPlayerPause(c->player);
    }
  });
}

void gsSndResumeCues() {
  forEachCue(false, [](GS_SND_CUE* c) {
    if (!(c->flags & kGsSndCueActive) || c->pauseLevel > kGsSndPauseLevel) return;
    c->pauseLevel = 0;
    if (c->fade.mode == kGsSndFadeOutPause || plPlayerIsPaused(c->player)) plPlayerResume(c->player);
    c->fade.fadeVolume = 1.0f;
    clearFade(c->fade);
  });
}

void gsSndSetControl(GS_SND_CUE* c, const char* name, float value) {
  if (c) plPlayerSetControl(c->player, name, value);
}

void gsSndApplyVolume(GS_SND_CUE* c) {
  if (c) plPlayerSetVolume(c->player, combined(c->fade, gsSndEffectsVolume));
}

GS_SND_BANK* gsSndBankAlloc() {
  for (int i = 0; i < kGsSndBanks; ++i) {
    if (bankAllocated(i)) continue;
    gBankBits |= 1u << i;
    GS_SND_BANK& b = gBanks[i];
    b.playerIndex = static_cast<uint32_t>(i);
    resetPlayer(bankPlayer(&b));
    b = GS_SND_BANK{};
    b.flags = kGsSndBankAllocated;
    b.fade.fadeVolume = b.fade.volume = b.fade.baseVolume = 1.0f;
    // Written again because clearing the record has just zeroed it.
    b.playerIndex = static_cast<uint32_t>(i);
    b.binding = kGsSndBindPlayer;
    return &b;
  }
  return nullptr;
}

void gsSndBankFree(GS_SND_BANK* b) {
  const int i = bankIndex(b);
  if (i < 0) return;
  resetBank(i);
}

void gsSndBankPlay(GS_SND_BANK* b, const char* name, int32_t fadeInFrames) {
  if (!b) return;
  // A new play releases a hold, even on a disabled slot.
  b->hold = 0;
  if (b->binding != kGsSndBindPlayer) return;
  PlPlayer* p = bankPlayer(b);
  plPlayerStopNow(p);
  resetPlayer(p);
  kySoundPlay(static_cast<int>(b->playerIndex), name);
  startFade(b->fade, fadeInFrames);
}

void gsSndBankStop(GS_SND_BANK* b, int32_t frames) {
  if (!b || b->binding != kGsSndBindPlayer) return;
  b->fade.counter = 0;
  b->fade.volume = 1.0f;
  if (frames == 0) {
    b->fade.mode = kGsSndFadeNone;
    b->fade.length = 0;
    b->fade.fadeVolume = 0.0f;
    plPlayerStopNow(bankPlayer(b));
  } else {
    startFadeOut(b->fade, kGsSndFadeOutStop, frames);
  }
}

void gsSndBankHold(GS_SND_BANK* b, int32_t frames) {
  if (!b || !(b->flags & kGsSndBankAllocated)) return;
  // Only a mark: gsSndBankPause and gsSndBankResume do not read it.
  b->hold = INT32_MAX;
  if (b->binding != kGsSndBindDisabled) gsSndBankPause(b, frames);
}

void gsSndBankUnhold(GS_SND_BANK* b, int32_t frames) {
  if (!b || !(b->flags & kGsSndBankAllocated)) return;
  b->hold = 0;
  if (b->binding != kGsSndBindDisabled) gsSndBankResume(b, frames);
}

void gsSndBankPause(GS_SND_BANK* b, int32_t frames) {
  if (!b || b->binding != kGsSndBindPlayer) return;
  PlPlayer* p = bankPlayer(b);
  GS_SND_FADE& f = b->fade;
  // For example, at fade level 0.6 volume becomes 0.6 and the new ramp starts at 1, so the product
  // does not jump. The slot ends stopped, not paused, and gsSndBankResume will not bring it back.
  if (f.mode == kGsSndFadeOutStop) {
    // A slot already fading out to a stop keeps going out, from where it is.
    f.volume *= f.fadeVolume;
    f.counter = 0;
    if (frames == 0) {
      clearFade(f);
      f.fadeVolume = 0.0f;
      plPlayerStopNow(p);
    } else {
      startFadeOut(f, kGsSndFadeOutStop, frames);
    }
    return;
  }
  if (frames == 0) {
    clearFade(f);
    f.fadeVolume = 0.0f;
    plPlayerPause(p);
  } else {
    startFadeOut(f, kGsSndFadeOutPause, frames);
  }
}

void gsSndBankResume(GS_SND_BANK* b, int32_t frames) {
  if (!b || b->binding != kGsSndBindPlayer) return;
  PlPlayer* p = bankPlayer(b);
  // A slot still fading towards its pause counts as paused. Others are left alone, so a running
  // fade-in is not restarted.
  if (b->fade.mode != kGsSndFadeOutPause && !plPlayerIsPaused(p)) return;
  plPlayerResume(p);
  if (frames == 0) {
    clearFade(b->fade);
    b->fade.fadeVolume = 1.0f;
  } else {
    startFade(b->fade, frames);
  }
}

void gsSndStopAllBanks() {
  for (int i = 0; i < kGsSndBanks; ++i) {
    GS_SND_BANK& b = gBanks[i];
    if (!bankAllocated(i) || b.binding != kGsSndBindPlayer) continue;
    b.fade.fadeVolume = 1.0f;
    clearFade(b.fade);
    plPlayerStopNow(bankPlayer(&b));
  }
  // Cue players are created on this same audio object, so this reaches cue sounds as well as the
  // banks.
  plAudioStopAllVoices(audioObject());
}

int gsSndRequestDone(GS_SND_REQUEST* r) {
  if (!r || r->pending == 0 || r->marked != 0) return 1;
  const int32_t status = kySoundMusicStatus();
  // A failed load counts as finished, so a waiter cannot hang on it. The request is then zeroed,
  // and later polls return 1 from the first test.
  if (status != kPlLoadComplete && status != kPlLoadError) return 0;
  *r = GS_SND_REQUEST{};
  return 1;
}

float gsSndDuckFactor() {
  // Only the on bit counts here; the paused bit does not change the factor.
  return (gsSndDuckFlags & kGsSndDuckOn) ? gsSndDuckLevel : 1.0f;
}
