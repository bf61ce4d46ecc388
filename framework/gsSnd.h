// The sound front end: game code plays sound effects on cue records
// (GS_SND_CUE, a pool of 32 and one reserve, each with its own kit player)
// and music and jingles on the eight bank slots (GS_SND_BANK, on the sound
// system's players, framework/kySound.h). Both carry a fade, a volume and a
// base volume; the pausable task "GS_SND_MAIN" steps the fades, applies the
// combined volumes, finishes ended cues and publishes the stopped and paused
// bits game code polls. Game thread only.
#pragma once
#include <cstdint>

#include "platform/plAudio.h"

struct GS_TASK_HEAD;

// GS_SND_CUE flags.
inline constexpr uint32_t kGsSndCueActive = 0x1;
inline constexpr uint32_t kGsSndCuePlayed = 0x2;      // started by a play
inline constexpr uint32_t kGsSndCueStopped = 0x4;     // published by the main step
inline constexpr uint32_t kGsSndCuePaused = 0x8;      // published by the main step
inline constexpr uint32_t kGsSndCueAutoFree = 0x10;   // freed by the main step when its cue has ended
inline constexpr uint32_t kGsSndCuePersistent = 0x80000000u;  // stays active after its cue ends

// GS_SND_BANK flags.
inline constexpr uint32_t kGsSndBankAllocated = 0x1;
inline constexpr uint32_t kGsSndBankStopped = 0x2;  // published by the main step
inline constexpr uint32_t kGsSndBankPaused = 0x4;   // published by the main step

// Fade modes.
inline constexpr int32_t kGsSndFadeNone = 0;
inline constexpr int32_t kGsSndFadeIn = 1;
inline constexpr int32_t kGsSndFadeOutStop = 2;
inline constexpr int32_t kGsSndFadeOutPause = 3;

// Bank bindings.
inline constexpr uint32_t kGsSndBindPlayer = 0;    // plays on the sound system's player of the slot
inline constexpr uint32_t kGsSndBindDisabled = 1;  // every call does nothing; always stopped

inline constexpr int kGsSndCuePool = 32;
inline constexpr int kGsSndBanks = 8;
// The pause level gsSndPauseCues gives; higher levels belong to other pausers.
inline constexpr int32_t kGsSndPauseLevel = 128;

// The fade and volumes both kinds of record carry, in their order.
struct GS_SND_FADE {
  int32_t mode;     // kGsSndFade...
  int32_t length;   // frames
  int32_t counter;  // frames done
  float fadeVolume;  // 0 to 1
  float volume;      // 1 after a play
  float baseVolume;  // 1 after allocation
};

struct GS_SND_CUE {
  uint32_t flags;     // kGsSndCue...
  PlPlayer* player;   // owned by the record, made at initialisation
  GS_SND_FADE fade;
  int32_t pauseLevel;  // kGsSndPauseLevel while paused by gsSndPauseCues
};

struct GS_SND_BANK {
  uint32_t flags;    // kGsSndBank...
  uint32_t binding;  // kGsSndBind...
  GS_SND_FADE fade;
  uint32_t playerIndex;  // the slot's own index, 0 to 7
  int32_t hold;          // INT32_MAX while held by gsSndBankHold
};

// A wait for the music: first word 0 is an empty request, second word not 0
// a request already marked.
struct GS_SND_REQUEST {
  uint32_t pending;
  uint32_t marked;
  uint32_t extra;
};
static_assert(sizeof(GS_SND_REQUEST) == 12);

// Ducking flag word: bit 0 ducking on, bit 1 paused.
inline constexpr uint32_t kGsSndDuckOn = 0x1;
inline constexpr uint32_t kGsSndDuckPaused = 0x2;
extern uint32_t gsSndDuckFlags;
extern float gsSndDuckLevel;

// Set while the sound is muted because the window lost the focus (or the
// device is lost); the volumes in force stay 0 while it is set.
extern uint8_t gsSndMute;
// The music and effects settings (options and stage start write them; 1 at start).
extern float gsSndMusicSetting;
extern float gsSndEffectsSetting;
// The music and effects volumes in force: the settings, or 0 while muted.
extern float gsSndMusicVolume;
extern float gsSndEffectsVolume;

// The records (for tests and the sound-bank objects).
GS_SND_CUE* gsSndCuePool();  // kGsSndCuePool records
GS_SND_CUE* gsSndReserveCue();
GS_SND_CUE* gsSndDefaultCue();
GS_SND_BANK* gsSndBanks();  // kGsSndBanks records
uint32_t gsSndCueBitmap();
uint32_t gsSndBankBitmap();

// Start-up: ducking cleared, banks reset, a kit player for every cue record
// and the reserve, the default record allocated, settings 1, volumes 1 (0 while muted).
void gsSndInit();
// Volumes back to 1 (0 while muted), cue players made anew, banks reset, the
// ducking pause bit cleared.
void gsSndReset();
// Volumes 0, every bank stopped, the task ended, cue players destroyed,
// banks reset, ducking cleared.
void gsSndShutdown();
// Volumes from the settings (0 while muted) and the pausable task
// "GS_SND_MAIN" (group `group`, clamped to 14). A task still running ends first.
void gsSndTaskCreate(int group, uint16_t pauseLevel, uint16_t priority);
// The task's main, once per frame.
void gsSndMain();
// The task's head while "GS_SND_MAIN" runs, else null.
GS_TASK_HEAD* gsSndTask();

// The first free pool record, or the reserve when all 32 are taken (every
// caller gets a record), reset and active with volumes 1.
GS_SND_CUE* gsSndCueAlloc();
// Resets the record and its player; a pool record becomes free.
void gsSndCueFree(GS_SND_CUE* cue);
// Plays a cue by name on the record (null: the default record), fading in
// over fadeInFrames when above 0. Returns the kit's start result.
int32_t gsSndPlayCue(GS_SND_CUE* cue, const char* name, int32_t fadeInFrames);
// The same on the default record by cue number, at full volume.
int32_t gsSndPlayCueId(int32_t cueNumber);
// Stops an active record at once (frames 0) or after a fade-out.
void gsSndStopCue(GS_SND_CUE* cue, int32_t frames);
void gsSndStopAllCues();
// Pauses every active pool record (a record fading out is stopped instead),
// raising its pause level to at least kGsSndPauseLevel.
void gsSndPauseCues();
// Resumes the records gsSndPauseCues paused (pause level kGsSndPauseLevel or less).
void gsSndResumeCues();
// Sets a named float control ("Speed") of the record's sound; nothing for null.
void gsSndSetControl(GS_SND_CUE* cue, const char* name, float value);
// Player volume = base × effects × fade × volume × ducking.
void gsSndApplyVolume(GS_SND_CUE* cue);

// A free bank slot (binding 0, on the player of its index), or null.
GS_SND_BANK* gsSndBankAlloc();
void gsSndBankFree(GS_SND_BANK* bank);
void gsSndBankPlay(GS_SND_BANK* bank, const char* name, int32_t fadeInFrames);
void gsSndBankStop(GS_SND_BANK* bank, int32_t frames);
void gsSndBankHold(GS_SND_BANK* bank, int32_t frames);
void gsSndBankUnhold(GS_SND_BANK* bank, int32_t frames);
void gsSndBankPause(GS_SND_BANK* bank, int32_t frames);
void gsSndBankResume(GS_SND_BANK* bank, int32_t frames);
// Every bank stopped at once, then every voice of the audio object.
void gsSndStopAllBanks();

// 1 when the request is empty or marked, or when the music cue sheet and its
// package are both loaded, or either failed to load (the request is then
// cleared and the waiter goes on, silently in the second case); else 0.
int gsSndRequestDone(GS_SND_REQUEST* request);
// The ducking factor while ducking is on, else 1.
float gsSndDuckFactor();
