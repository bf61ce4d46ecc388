// Stage music and jingles: the stage's effect and music cue sheets, the five
// music players taken from the sound front end's bank slots, and which song
// is audible when the stage song, boss songs, the overlay songs
// (invincibility, super form, the two countdowns) and jingles overlap.
//
// The players are plain variables other stage code reads and plays on with
// the bank calls of framework/gsSnd.h. The three music tasks are pausable at
// level 0, so any pause level freezes jingle fade-backs, fades and the return
// to the zone song. The entry points the stage flow calls (sheets, set-up,
// release, the stage song, the game-over jingle) write their names to the
// call log. Game thread only.
#pragma once
#include <cstdint>

struct GS_MUSIC_PAUSE_HOOKS;
struct GS_SND_BANK;
struct GS_SND_CUE;
struct GS_TASK_HEAD;

// The music players (null outside gmSoundInit .. gmSoundRelease).
extern GS_SND_BANK* gmMusicStagePlayer;  // stage, boss or cut-scene song
extern GS_SND_BANK* gmMusicSparePlayer;  // the previous song while it fades out
extern GS_SND_BANK* gmMusicJinglePlayer;
extern GS_SND_BANK* gmMusicOverPlayer0;  // invincibility, super form, lead's countdown
extern GS_SND_BANK* gmMusicOverPlayer1;  // partner's countdown

// gmMusicState bits.
inline constexpr uint32_t kGmMusicOver0Timer = 0x1;
inline constexpr uint32_t kGmMusicOver0Super = 0x2;
inline constexpr uint32_t kGmMusicOver0Invincible = 0x4;
inline constexpr uint32_t kGmMusicOver1Timer = 0x8;
inline constexpr uint32_t kGmMusicStageByOneUp = 0x10;
inline constexpr uint32_t kGmMusicOneUp = 0x20;
inline constexpr uint32_t kGmMusicStageByOver0 = 0x40;
inline constexpr uint32_t kGmMusicStageByOver1 = 0x80;
inline constexpr uint32_t kGmMusicOver1Silent = 0x100;
inline constexpr uint32_t kGmMusicOver0Paused = 0x200;
inline constexpr uint32_t kGmMusicOver1Paused = 0x400;
inline constexpr uint32_t kGmMusicOverByOneUp = 0x800;
inline constexpr uint32_t kGmMusicHeldMusic = 0x1000000;
inline constexpr uint32_t kGmMusicHeldJingle = 0x4000000;
inline constexpr uint32_t kGmMusicPausedAll = 0x8000000;
extern uint32_t gmMusicState;

// The effect sheet's cue-sheet slot, which the unload releases.
inline constexpr int32_t kGmSoundEffectSheetSlot = 1;

// GM_MUSIC_TABLE: jingles and overlay songs 0..8, zone songs 9 + zone, the
// waits before the return to the zone song 19 + zone, effect sheets 29 +
// zone (zones 0..4). A row holds a name or a frame count.
inline constexpr int kGmMusicTableRows = 34;
struct GM_MUSIC_ROW {
  const char* name;  // null on a frame-count row
  int32_t frames;
};
extern const GM_MUSIC_ROW GM_MUSIC_TABLE[kGmMusicTableRows];
inline constexpr int32_t kGmMusicRowOneUp = 0;
inline constexpr int32_t kGmMusicRowClear1 = 1;
inline constexpr int32_t kGmMusicRowClear2 = 2;
inline constexpr int32_t kGmMusicRowEmerald = 3;
inline constexpr int32_t kGmMusicRowInvincible = 4;
inline constexpr int32_t kGmMusicRowNewRecord = 5;
inline constexpr int32_t kGmMusicRowTimer = 6;
inline constexpr int32_t kGmMusicRowGameOver = 7;
inline constexpr int32_t kGmMusicRowSuper = 8;
inline constexpr int32_t kGmMusicRowZoneSong = 9;
inline constexpr int32_t kGmMusicRowZoneWait = 19;
inline constexpr int32_t kGmMusicRowEffectSheet = 29;

// The stage song and the speed-up song by stage (36 rows).
extern const char* const GM_STAGE_TUNE_TABLE[36];
extern const char* const GM_SPEED_TUNE_TABLE[36];

// --- set-up and teardown ---
// Starts the effect sheet's load (slot 1), the music sheet's (slot 2) and its
// package's, and marks the music sheet pending.
void gmSoundLoadStageSheets();
// 1 once the sheets have settled: loaded, or failed (the stage then runs
// without those sounds). Without a sound system there is nothing to wait for.
int gmSoundStageSheetsReady();
void gmSoundInit();
void gmSoundRelease();
// The unload's part: the front end reset, cue-sheet slots 2 and 1 released,
// the sheets' records cleared.
void gmSoundStageRelease();
// 1 between gmSoundInit and gmSoundRelease.
int gmSoundIsActive();

// --- songs on the stage player ---
void gmSoundPlayStageSong(int32_t fade);
// The stage song on the stage player at full volume (rebuild and the special
// stages' start).
void gmSoundStageCuePlay();
void gmSoundPlayCutsceneSong(int32_t fade);
void gmSoundHoldStageSong();
void gmSoundPlayStageSongAlt();
void gmSoundPlayBossMusic();
void gmSoundPlayBoss5Music();
void gmSoundPlayFinalMusic();
void gmSoundReturnToStageMusic();

// --- jingles and overlay songs ---
void gmSoundPlayJingle(int32_t n);
void gmSoundPlayOverMusic(int32_t n, int32_t which);
void gmSoundPlayGameOverJingle();
void gmSoundPlayClearJingle1();
void gmSoundPlayClearJingle2();
void gmSoundPlayOneUp();
void gmSoundStartTimer0();
void gmSoundStopOverMusic0();
void gmSoundStartTimer1();
void gmSoundStopOverMusic1();
void gmSoundStartInvincible();
void gmSoundStopInvincible();
void gmSoundStartSuper();
void gmSoundStopSuper();
void gmSoundPauseCountdowns();
void gmSoundResumeMusic();
void gmSoundPauseAll();
void gmSoundResumeAll();
// The stage's slots of the window's music pause (a move or size loop):
// gmSoundPauseAll and gmSoundResumeAll, which do nothing while the stage
// sound is not up.
void gmSoundMusicPauseHooksFill(GS_MUSIC_PAUSE_HOOKS* hooks);

// --- the fade list ---
// Fades the player that *player names (read again at every step) from `from`
// to `to` over frames (at least 1), replacing its running fade. Nothing
// unless the stage player is playing and not held by the pause.
void gmSoundFadeStart(GS_SND_BANK** player, float from, float to, int32_t frames);
void gmSoundFadeCancel(const GS_SND_BANK* player);
// Entries in the fade list (0 without the fade task).
int32_t gmSoundFadeCount();

// 1 while a cue record's voice is preparing or playing.
int gmSoundCueIsPlaying(const GS_SND_CUE* cue);

// The music tasks while they exist ("GM_SOUND_1SH", "GM_SOUND_BFADE",
// "GM_SOUND_WB"), else null.
GS_TASK_HEAD* gmSoundOneUpTask();
GS_TASK_HEAD* gmSoundFadeTask();
GS_TASK_HEAD* gmSoundReturnTask();
