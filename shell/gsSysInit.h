// System initialisation: the first scene of the sequence. It loads the
// standard shader archive and hands it to the render thread, then runs the
// step task "gsInit", which sets the system defaults and the language,
// relocates the built-in archive, sets up the layout pools, two more
// relocation tags, the save records, the first fade, the fixed loading
// screen, the save service and the achievement client. When "gsInit" is gone
// the scene leaves with the exit code its region chooses (region 2: the maker
// logo), or, when the program was asked for a stage (--stage), sets up
// player 1 and goes straight into that stage.
//
// Also here: the system teardown of shut-down, and two small services of the
// game (marking a stage kind cleared, counting a player event).
//
// What this needs of the subsystems above the shell comes through the hook
// table of shell/gsSysHooks.h.
#pragma once
#include <cstdint>

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "shell/gsStepTask.h"

// The archive the shader load reads.
inline constexpr const char* kGsShaderArchivePath = "QXSTDSHADER/SHADER.KYB";

// Shader load states.
enum : int32_t {
  kGsShaderNotStarted = 0,
  kGsShaderLoading = 1,  // the file is being read
  kGsShaderWaiting = 2,  // the render thread has not taken the archive yet
  kGsShaderDone = 3,     // also when there was no usable archive
};
int32_t gsShaderLoadState();
// The relocated shader archive handed to the render thread; null while
// loading and when the boot went on without shaders.
KY_ARCHIVE* gsShaderArchiveBuffer();
// Shut-down: frees the shader archive (the render thread has stopped) and
// tells the request runner it is gone.
void gsShaderArchiveFree();

// The relocated built-in archive (window frame textures); null before the
// first init step.
KY_ARCHIVE* gsBuiltinArchive();
// True from the first init step until the teardown freed the layout pools.
bool gsLayoutPoolsMade();

// Create function of sequence entry 1 (argument block or null).
void gsSysInitScene(void* args);
// Main callback of "GS_SYS_INIT" once the shader load is done: waiting for "gsInit".
void gsSysInitWait(GS_TASK_HEAD* head);

// "gsInit" while it exists, else null.
KY_TCB* gsInitTask();

// Shut-down's system teardown: vibration off, online channels dropped, the
// application objects released, the save service ended, the layout pools
// freed.
void gsSysTerm();

// Called when a boss is beaten: while the lead player is in super form
// (object flag 0x4000), marks the current stage's kind cleared in the main
// player's stage marks (gsStageMarks[0]), and in the sub player's when a sub
// player exists.
void gsMarkStageKindCleared();
// The stage kind of stage numbers 0 to 17 (boss stages 3, 7, 11, 15 give
// 0 to 3, stages 16 and 17 give 4 and 5); 7, no mark, for any other stage.
int gsStageKind(int stageNo);
inline constexpr uint32_t kGsLeadSuperForm = 0x4000;

// Called by the game manager: when the stage's player value names the main
// (player 0) or sub (player 1) pad and that player's event mark is pending,
// adds one to the player's event counter (at most 50) and clears the mark.
void gsCountPlayerEvent();

// Back to the state before the first run (shader load not started, no
// archives, no tasks remembered); frees what it holds. Shut-down runs it in
// place of freeing the shader archive alone, while the heap still exists.
void gsSysInitReset();
