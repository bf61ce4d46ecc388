// The tasks that carry a stage across its slow transitions, each a chain of
// steps switched by storing the next step as the task's main:
// "GM_LOAD_WAIT" loads and builds a stage and starts it, "GM_REBUILD_WAIT"
// restarts a stage whose files are still loaded, "GM_UNLOAD_WAIT" releases
// everything and switches the scene, "GM_UNLOAD_OBJ_WAIT" waits for the
// objects to go and switches the scene (a retry). All run at priority 0x1000,
// group mask 1, never paused.
#pragma once
#include <cstdint>

#include "framework/kyThread.h"

struct GS_TASK_HEAD;

// Each wait finds room even when the task pool was full at the call: it is
// asked for again once a block is free (kyTaskAskAgain, one debug line).
void gmLoadWaitCreate();
void gmRebuildWaitCreate();
// The two unloads follow the teardown. "GM_UNLOAD_OBJ_WAIT" kills every
// object once its task exists.
void gmUnloadWaitCreate();
void gmUnloadObjWaitCreate();
// Ends the load or rebuild wait, or forgets one still waiting for room (a
// close).
void gmLoadWaitStop();

// The load-wait task (load or rebuild) and the unload-wait task (unload or
// unload-objects), null when none runs.
extern GS_TASK_HEAD* gmLoadWaitTask;
extern GS_TASK_HEAD* gmUnloadWaitTask;

// The online start word: stage (byte 0), play mode (1), the character of
// slot 0 or, when slot 0's start value is 0xFFFF, of slot 1 (2), flags (3:
// bit 0 game flag 0x20, bit 1 wide display, bit 2 the user setting off).
uint32_t gmLoadStartWord();
// Whether a start word (from the online peer) holds values this side can
// use: a stage of 0 to 24 or 28 to 31, a play mode of 0 to 3, a campaign
// value of 0 to 2 or none (0xFF), and no option bit above bit 2.
bool gmLoadStartWordValid(uint32_t word);
// The life count the unload leaves for the next stage start: the count, or
// after a game over 4 on a co-op stage below 28 and 2 otherwise.
int32_t gmUnloadNextLives(int32_t lives, int32_t stage, bool coop);

// The load critical section: exists while a stage is loaded.
KY_CS* gmLoadCs();

// Reloads what a rebuilt stage needs afresh: the placement layers, the
// block map's set-up information, the gimmicks' tables, the players' tables,
// last the card boards' patterns (gmkCardReset).
void gmStageRebuildReset();
