// The special stage's sound object ("ss::CSound"): it loads the mode's
// effect cue sheet (slot 1) and the song's cue sheet with its stream archive
// (slot 2), owns three cue players (effect, hold, loop) and one bank slot for
// the song and the jingles, and offers the calls the rest of the mode plays
// its sounds with.
//
// A singleton made on first use (every call makes it when missing) or by the
// build list's shared step; built (Load, then Run) and released as a module;
// deleted by the take-down. Its task ends itself once the release step has
// run; the object stays until deleted. Before the Load step has taken the
// players and the bank slot every play, pause and resume does nothing.
// Game thread only.
#pragma once
#include <cstdint>

#include "framework/gsSnd.h"
#include "shell/gmStepTask.h"

struct GS_MUSIC_PAUSE_HOOKS;
struct GM_GAME_HOOKS;

inline constexpr const char* kSsSoundEffectSheet = "SOUND/VI2_SND_FX_Z1.CSB";
inline constexpr const char* kSsSoundSongSheet = "SOUND/VIVAZIV_SNG01.CSB";
inline constexpr const char* kSsSoundSongArchive = "SOUND/VIVAZIV_SNG01.CPK";
// The bank slot's pause level while this object holds it paused.
inline constexpr int32_t kSsSoundHeld = INT32_MAX;

namespace ss {

class CSound final : public gm::CStepTask, public aoTaskOwner {
 public:
  CSound();
  ~CSound() override;
  int Update(int index) override;

  void StepLoad();
  void StepRun();
  void StepRelease();

  bool IsRunning() const;
  // The bank slot plays: active and not stopped.
  bool MusicPlaying() const;
  bool MusicHeldPaused() const;

  GS_SND_REQUEST effectRequest{};
  GS_SND_CUE* effect = nullptr;
  GS_SND_CUE* hold = nullptr;
  GS_SND_CUE* loop = nullptr;
  uint32_t ringCounter = 0;
  uint32_t ringsThisFrame = 0;
  uint32_t jumpFrames = 0;  // since the last "Jump"
  int32_t holdCounter = 0;
  uint8_t loopRequest = 0;
  uint8_t speedRequest = 0;
  uint8_t suppress = 0;
  uint8_t loopPlaying = 0;
  uint8_t paused = 0;
  uint8_t pausedBeforeShell = 0;
  GS_SND_REQUEST songRequest{};
  GS_SND_BANK* music = nullptr;
  uint32_t countdownFrames = 0;  // since the last "Countdown2"
};

}  // namespace ss

// The object, made when missing (null only without memory).
ss::CSound* ssSoundGet();
// The object when it exists, else null (never makes it).
ss::CSound* ssSoundFind();
void ssSoundCreate();
void ssSoundDelete();

// Module operations: Load step and the task "ss::CSound" (priority 0);
// built once the Run step is reached; the Release step; released once the
// step is empty.
void ssSoundBuild();
int ssSoundIsBuilt();
void ssSoundRelease();
int ssSoundIsReleased();

// A cue on the effect player.
void ssSoundPlayEffect(const char* cue);
// "Ring1L" (odd counter) or "Ring1R"; at most two a frame.
void ssSoundPlayRing();
// "Jump", when 8 frames or more passed since the last one.
void ssSoundPlayJump();
// A damage: "SpStage02" on the hold player unless it is held already; held
// for 60 more frames.
void ssSoundPlayDamage();
// "Countdown2", unless fewer than 10 frames passed since the last one.
void ssSoundPlayCountdown();
// The song and the jingles, all on the one bank slot.
void ssSoundPlayMusic();
void ssSoundPlayClear();
void ssSoundPlay1Up();
void ssSoundPlayNewRecord();
void ssSoundPlayEmerald();
void ssSoundStopMusic(int32_t frames);
// The game's pause menu: a 16-frame fade to pause, and its resume.
void ssSoundPauseMusicMenu();
void ssSoundResumeMusicMenu();
// The shell's window pause and resume: a pause already held is remembered
// and left to its owner.
void ssSoundPauseMusic();
void ssSoundResumeMusic();
// A retry: hold and loop players taken anew, hold counter and the four
// flag bytes cleared.
void ssSoundResetLoops();
// The requests of the loop's states for one frame.
void ssSoundRequestLoop();
void ssSoundRequestSpeed();
void ssSoundSuppress();
void ssSoundSetPaused(int32_t on);

// The shell's window pause slots (each does nothing without the object).
void ssMusicPauseHooksFill(GS_MUSIC_PAUSE_HOOKS* hooks);
// The result screen's jingle and music-stop slots.
void ssSoundGameHooksFill(GM_GAME_HOOKS* hooks);
