// A stage's life inside the scene sequence: the game start (sequence entry
// 6), the teardown of everything a running stage owns, the game flag resets,
// the per-player defeat chain, the boss model sets loaded and released
// during a stage, the draw-key order of the two stage kinds, and the pick of
// the special stage (sequence entry 7).
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"

struct GS_TASK_HEAD;

// Sequence entry 6's create function.
void gmGameStart(void* args = nullptr);
// Ends the stage's tasks and singletons.
void gmGameTeardown();
// The teardown, the resource table kept over, every object killed and
// "GM_UNLOAD_OBJ_WAIT" created (a retry).
void gmGameAbortStage();

// New game: clears flags 0x0007151e, sets 0x40 (and 0x20000 on a wide
// display), zeroes the act results and the online end flags.
void gmGameFlagsReset();
// Before a retry: clears flags 0x150e, the life count becomes the stage-start
// life count, the act results are zeroed.
void gmGameFlagsRetryReset();

// Player 0 or 1 scored a defeat: its chain = max(own, other's) + 1, at most
// 9999. Other values do nothing.
void gmDefeatChainStep(int player);
inline void gmChainCountUp(int player) {
  gmDefeatChainStep(player);
}

// Loads boss model-set row 0..4 during a stage; a row outside is ignored
// (placement records hand their flag word over as the row).
void gmLoadBbm(int32_t row);
// Releases boss model-set row 0..4; a row outside is ignored. The release
// task is kept idle once done, until a load, the next release or the
// stage's end ends it.
void gmReleaseBbm(int32_t row);
// A row loaded during a stage goes with the stage: outside the final zone no
// boss gives its row back. Called each frame by the stage's unload: lets a
// running load or release finish, releases a loaded row, and is true once no
// row is loaded, loading or being released (the idle release task ended).
bool gmReleaseBbmWithStage();
// The two boss tasks, null when none runs.
GS_TASK_HEAD* gmLoadBbmTask();
GS_TASK_HEAD* gmReleaseBbmTask();
// Ends both, or forgets one still waiting for room (the game's close).
void gmBbmTasksStop();

// Sequence entry 7's create function: picks the special stage, then the
// fixed loading screen.
void gmSpecialStagePick(void* args = nullptr);
// The choice alone: from the main menu, the save scene or the next-stage
// scene (entries 4, 5, 14) a stage number of 18 to 24 is kept, else 18; from
// anywhere else the first special stage missing from a progress record.
void gmSpecialStageChoose();
inline void gmSpecialStageEnter(void* args = nullptr) {
  gmSpecialStagePick(args);
}

// The special-stage results: one record per special stage (stages 18 to
// 24); bit 0x100 of its first word: that stage's emerald is held.
inline constexpr int32_t kGmSsResults = 7;
inline constexpr uint32_t kGmSsEmeraldHeld = 0x100;
struct GM_SS_RESULT {
  uint32_t flags;
};
extern GM_SS_RESULT gmSsResultTable[kGmSsResults];

// The stage sounds that play once per stage: per sound, the object playing
// it (none when none) and how many of its placement records have come into
// range. The stage start clears entry 0.
inline constexpr int32_t kGmStageSounds = 1;
struct GM_STAGE_SOUND_SLOT {
  GM_OBJ_HANDLE obj;
  int32_t count;
};
extern GM_STAGE_SOUND_SLOT gmStageSoundSlots[kGmStageSounds];

// The script speed factor: 1.0 at load and at the start of stages 12 to 15,
// set by a script call (at most 5.0); it scales the clouds' drift.
extern float gmScriptSpeedFactor;

// True when the partner control has nothing pending.
bool gmPartnerCtrlIsIdle();

// The draw-key order of a stage kind as {key, flush} pairs; the game start
// writes it into the object drawing's table.
struct GM_DRAW_KEY_ROW {
  int32_t key;
  int32_t flush;
};
int gmDrawKeyRows(bool campaign, const GM_DRAW_KEY_ROW** rows);

// The view width and height the object system is made with.
void gmGameViewSize(bool campaign, bool wide, int16_t* w, int16_t* h);

// Installs sequence entries 6 (gmGameStart) and 7 (gmSpecialStageEnter).
void gmScenesInstall();

// The effect server task the game start made, null when none.
GS_TASK_HEAD* gmEffServerTask();
