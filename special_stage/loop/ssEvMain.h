// The special stage as scene 15 of the sequence: the entry object "EvSsMain"
// makes the game loop, waits until the loop has gone, runs the release list,
// and ends the scene with the exit its table chooses (successors of entry 15:
// 18, 14, 5, 16).
//
// The build list has run before: the fixed loading screen (entry 7) starts it
// and waits for it (ssReady.h).
#pragma once
#include <cstdint>

// The two lobby-return flags the session-start scene (entry 16) reads and
// clears: go back into the online session's lobby; the local player chose to
// leave.
extern int32_t ssLobbyReturn;
extern int32_t ssLobbyLeftByChoice;

// The create function of sequence entry 15 (ssMainScene): makes EvSsMain.
void ssEvMainCreate(void* args);
// 1 while the entry object exists.
int ssEvMainExists();

// Exit codes of entry 15.
enum : int32_t {
  kSsExitSessionEnd = 0,  // entry 18, the forced end of the online session
  kSsExitNextStage = 1,   // entry 14
  kSsExitSave = 2,        // entry 5, then the world map
  kSsExitSession = 3,     // entry 16, the session-start scene
};
// Chooses the exit from the join request, the result and the online state,
// and sets the lobby-return flags as the chosen row says. Returns the code.
int32_t ssSeqExitChoose();

// One step of the program's close (GM_GAME_HOOKS ssCloseStep): a running
// loop is asked to end, the entry object then runs the release list as at a
// scene's end (the sequencer, closed, starts no scene after it); a build
// list with no entry object (the loading screen's) is followed by the
// release list. 1 once no loop, entry object or list is left and nothing
// is built.
int ssCloseStep();

// Installs the create function of entry 15.
void ssScenesInstall();
