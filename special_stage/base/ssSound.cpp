/*
 * Runs the stage's audio as a chain of steps: loading requests the sheets and waits for them,
 * running times the held and looped cues, and releasing gives the players back and leaves no step,
 * which ends the task. The free functions reach the single object through one pointer; they either
 * act on its players at once or leave requests that the next running step reads. Effects have
 * their own players, while the song and the jingles share one bank slot.
 */
#include "special_stage/base/ssSound.h"

#include <new>

#include "framework/kySound.h"
#include "game/manager/base/gmGameHooks.h"
#include "shell/gsFocus.h"

namespace {

ss::CSound* gSound = nullptr;

constexpr int kEffectSlot = 1;
constexpr uint32_t kJumpGap = 8;
constexpr uint32_t kCountdownGap = 10;
constexpr int32_t kHoldFrames = 60;
constexpr int32_t kLoopFade = 30;
constexpr int32_t kMenuFade = 16;
constexpr uint32_t kRingsPerFrame = 2;
constexpr uint32_t kBankMusicMark = 0x80000000u;

// Stays at the maximum instead of wrapping to 0, which would close the jump and countdown gaps
// again.
void countUp(uint32_t& n) {
  if (n != UINT32_MAX) ++n;
}

// A jingle or the song on the bank slot, without fade-in.
void playOnBank(const char* cue) {
  ss::CSound* s = ssSoundGet();
  if (!s || !s->music) return;
  if (s->music->binding != kGsSndBindDisabled) s->music->fade.baseVolume = 1.0f;
  gsSndBankPlay(s->music, cue, 0);
  s->music->flags |= kBankMusicMark;
}

}  // namespace

namespace ss {

CSound::CSound() {
  gSound = this;
}

CSound::~CSound() {
  if (gSound == this) gSound = nullptr;
  // A sound object deleted without its release gives its players back.
  for (GS_SND_CUE* cue : {effect, hold, loop}) {
    if (cue) gsSndCueFree(cue);
  }
  if (music) gsSndBankFree(music);
  Unbind();
}

int CSound::Update(int) {
  StepUpdate();
  // Checked after the step has run, so the task unbinds in the same frame in which the release
  // step finishes.
  if (!CurrentStep()) Unbind();
  return 0;
}

bool CSound::IsRunning() const {
  return CurrentStep() == StepOf(&CSound::StepRun);
}

bool CSound::MusicPlaying() const {
  return music && (music->flags & kGsSndBankAllocated) && !(music->flags & kGsSndBankStopped);
}

bool CSound::MusicHeldPaused() const {
  // Both the hold level and the flag must match, so a pause at another level does not count as
  // this object's own.
  return music && music->hold == kSsSoundHeld && (music->flags & kGsSndBankPaused);
}

void CSound::StepLoad() {
  // Only the step's first frame issues the loads; later frames just poll, so nothing is requested
  // twice.
  if (FramesBefore() == 0) {
    effectRequest = {1, 0, kEffectSlot};
    kySoundCueSheetLoad(kSsSoundEffectSheet, kEffectSlot, 0);
    songRequest = {1, 0, kKySoundMusicSlot};
    kySoundCueSheetLoad(kSsSoundSongSheet, kKySoundMusicSlot, 0);
    kySoundCueSheetLoadBound(kSsSoundSongArchive, 0);
    return;
  }
  // A sheet that failed is settled too: the stage runs on, its cues silent.
  if (kySoundSystem()->loadStates[kEffectSlot] == kPlLoadLoading) return;
  if (!gsSndRequestDone(&songRequest)) return;
  gsSndReset();
  gsSndTaskCreate(0, 0, 0);
  // Until this point the player pointers are null, and the play calls test for that, so a sound
  // asked for during loading is dropped rather than queued.
  effect = gsSndCueAlloc();
  hold = gsSndCueAlloc();
  loop = gsSndCueAlloc();
  loopRequest = speedRequest = suppress = loopPlaying = 0;
  music = gsSndBankAlloc();
  SetStep(&CSound::StepRun);
}

void CSound::StepRun() {
  countUp(jumpFrames);
  countUp(countdownFrames);
  // Opens the allowance for the next two ring cues.
  ringsThisFrame = 0;
  // While paused the hold counter and the loop stand still, but the jump and countdown gaps above
  // go on counting.
  if (!paused) {
    if (holdCounter > 0) --holdCounter;
    if (holdCounter == 0) gsSndStopCue(hold, 0);
    if (!suppress) {
      // Starting the loop takes both requests; once it plays, the loop request alone keeps it
      // going. The requests are used up here, so they must be renewed before each step: without a
      // loop request a playing loop fades out over 30 frames.
      const bool play = loopRequest && (speedRequest || loopPlaying);
      loopRequest = speedRequest = 0;
      if (play && !loopPlaying) {
        gsSndStopCue(loop, 0);
        gsSndPlayCue(loop, "SpStage08", 0);
        loopPlaying = 1;
      } else if (!play && loopPlaying) {
        gsSndStopCue(loop, kLoopFade);
        loopPlaying = 0;
      }
    }
  }
  // Lasts for one step, paused or not. A suppressed step leaves the loop as it is and its requests
  // unread, so they count in a later step.
  suppress = 0;
}

void CSound::StepRelease() {
  // Players go before the sheets they play from: the music bank before the song's slot is
  // released, the three cue players before the effect slot.
  gsSndStopAllBanks();
  // Releasing the slots ends their pending load tasks at their next run.
  if (music) {
    if (music->binding == kGsSndBindPlayer) gsSndBankStop(music, 0);
    gsSndBankFree(music);
    music = nullptr;
  }
  kySoundCueSheetRelease(kKySoundMusicSlot);
  songRequest = {};
  for (GS_SND_CUE** cue : {&effect, &hold, &loop}) {
    if (*cue) gsSndCueFree(*cue);
    *cue = nullptr;
  }
  kySoundCueSheetRelease(kEffectSlot);
  effectRequest = {};
  loopRequest = loopPlaying = 0;
  gsSndReset();
  // Leaves no step, which lets Update unbind the task and makes ssSoundIsReleased answer 1.
  StepEnd();
}

}  // namespace ss

ss::CSound* ssSoundGet() {
  // The constructor stores the object in gSound, so the result of new is not needed; if memory
  // runs out, gSound stays null.
  if (!gSound) new (std::nothrow) ss::CSound();
  return gSound;
}

ss::CSound* ssSoundFind() {
  return gSound;
}

void ssSoundCreate() {
  ssSoundGet();
}

void ssSoundDelete() {
  delete gSound;
  gSound = nullptr;
}

void ssSoundBuild() {
  ss::CSound* s = ssSoundGet();
  if (!s) return;
  // The step has to be set before the task is bound, because Update unbinds when it finds none.
  s->SetStep(&ss::CSound::StepLoad);
  s->Bind("ss::CSound", 0);
}

int ssSoundIsBuilt() {
  // Without memory for the object the stage runs silent.
  return !gSound || gSound->IsRunning() ? 1 : 0;
}

void ssSoundRelease() {
  if (!gSound) return;
  gSound->SetStep(&ss::CSound::StepRelease);
  // A task ended by a release before would not come back by itself.
  if (!gSound->Task()) gSound->Bind("ss::CSound", 0);
}

int ssSoundIsReleased() {
  return !gSound || !gSound->CurrentStep() ? 1 : 0;
}

void ssSoundPlayEffect(const char* cue) {
  ss::CSound* s = ssSoundGet();
  if (s && s->effect) gsSndPlayCue(s->effect, cue, 0);
}

void ssSoundPlayRing() {
  ss::CSound* s = ssSoundGet();
  if (!s || !s->effect || s->ringsThisFrame >= kRingsPerFrame) return;
  // The counter runs on across frames, so the two cues alternate; a ring dropped by the limit does
  // not advance it.
  gsSndPlayCue(s->effect, (s->ringCounter & 1) ? "Ring1L" : "Ring1R", 0);
  ++s->ringCounter;
  ++s->ringsThisFrame;
}

void ssSoundPlayJump() {
  ss::CSound* s = ssSoundGet();
  // A call 7 frames after the last jump is dropped without resetting the count, so repeated calls
  // cannot lengthen the gap.
  if (!s || !s->effect || s->jumpFrames < kJumpGap) return;
  gsSndPlayCue(s->effect, "Jump", 0);
  s->jumpFrames = 0;
}

void ssSoundPlayDamage() {
  ss::CSound* s = ssSoundGet();
  if (!s || !s->hold) return;
  // A hit while the cue is held does not restart it but sets the counter back to 60: with 20
  // frames left it becomes 60, not 80.
  if (s->holdCounter == 0) gsSndPlayCue(s->hold, "SpStage02", 0);
  s->holdCounter = kHoldFrames;
}

void ssSoundPlayCountdown() {
  ss::CSound* s = ssSoundGet();
  if (!s || !s->effect || s->countdownFrames < kCountdownGap) return;
  gsSndPlayCue(s->effect, "Countdown2", 0);
  s->countdownFrames = 0;
}

void ssSoundPlayMusic() {
  playOnBank("vi2_sng_special");
}
void ssSoundPlayClear() {
  playOnBank("vi2_jin_clear");
}
void ssSoundPlay1Up() {
  playOnBank("vi2_jin_1up");
}
void ssSoundPlayNewRecord() {
  playOnBank("vi2_jin_new_record");
}
void ssSoundPlayEmerald() {
  playOnBank("vi2_jin_emerald");
}

void ssSoundStopMusic(int32_t frames) {
  ss::CSound* s = ssSoundGet();
  if (s && s->MusicPlaying()) gsSndBankStop(s->music, frames);
}

void ssSoundPauseMusicMenu() {
  ss::CSound* s = ssSoundGet();
  if (!s || !s->MusicPlaying() || s->MusicHeldPaused()) return;
  s->music->hold = kSsSoundHeld;
  if (s->music->binding != kGsSndBindDisabled) gsSndBankPause(s->music, kMenuFade);
  // Set even for a disabled slot, where the pause call is skipped, so that MusicHeldPaused still
  // reports the hold.
  s->music->flags |= kGsSndBankPaused;
}

void ssSoundResumeMusicMenu() {
  ss::CSound* s = ssSoundGet();
  if (!s || !s->MusicPlaying() || !s->MusicHeldPaused()) return;
  s->music->hold = 0;
  if (s->music->binding != kGsSndBindDisabled) gsSndBankResume(s->music, kMenuFade);
}

void ssSoundPauseMusic() {
  ss::CSound* s = ssSoundGet();
  if (!s || !s->MusicPlaying()) return;
  if (s->MusicHeldPaused()) {
    s->pausedBeforeShell = 1;
    return;
  }
  s->music->hold = kSsSoundHeld;
  if (s->music->binding != kGsSndBindDisabled) gsSndBankPause(s->music, 0);
  s->music->flags |= kGsSndBankPaused;
  // A mark left from an earlier window pause over the menu would make the coming resume do
  // nothing.
  s->pausedBeforeShell = 0;
}

void ssSoundResumeMusic() {
  ss::CSound* s = ssSoundGet();
  if (!s || !s->MusicPlaying() || !s->MusicHeldPaused() || s->pausedBeforeShell) return;
  s->music->hold = 0;
  if (s->music->binding != kGsSndBindDisabled) gsSndBankResume(s->music, 0);
}

void ssSoundResetLoops() {
  ss::CSound* s = ssSoundGet();
  if (!s) return;
  for (GS_SND_CUE** cue : {&s->hold, &s->loop}) {
    if (!*cue) continue;
    gsSndCueFree(*cue);
    *cue = gsSndCueAlloc();
  }
  s->holdCounter = 0;
  // The new loop player is silent, so loopPlaying must be 0 too; otherwise StepRun would take the
  // loop as running and not start it.
  s->loopRequest = s->speedRequest = s->suppress = s->loopPlaying = 0;
}

void ssSoundRequestLoop() {
  if (ss::CSound* s = ssSoundGet()) s->loopRequest = 1;
}
void ssSoundRequestSpeed() {
  if (ss::CSound* s = ssSoundGet()) s->speedRequest = 1;
}
void ssSoundSuppress() {
  if (ss::CSound* s = ssSoundGet()) s->suppress = 1;
}
void ssSoundSetPaused(int32_t on) {
  if (ss::CSound* s = ssSoundGet()) s->paused = on ? 1 : 0;
}

void ssMusicPauseHooksFill(GS_MUSIC_PAUSE_HOOKS* hooks) {
  // The window's pause reaches the special stage only while its sound exists.
  hooks->specialPause = [] {
    // Tests the pointer itself, since ssSoundPauseMusic goes through ssSoundGet and would make the
    // object.
    if (gSound) ssSoundPauseMusic();
  };
  hooks->specialResume = [] {
    if (gSound) ssSoundResumeMusic();
  };
}

void ssSoundGameHooksFill(GM_GAME_HOOKS* h) {
  // Made now, the object would have no players and play nothing; the
  // result screen's calls therefore make none outside the special stage.
  h->ssSoundPlayClear = [] {
    if (gSound) ssSoundPlayClear();
  };
  h->ssSoundPlay1Up = [] {
    if (gSound) ssSoundPlay1Up();
  };
  h->ssSoundPlayNewRecord = [] {
    if (gSound) ssSoundPlayNewRecord();
  };
  h->ssSoundStopMusic = [](int32_t frames) {
    if (gSound) ssSoundStopMusic(frames);
  };
}
