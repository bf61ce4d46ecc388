// A stage's start and the two tasks that frame each of its frames:
// "GM_MAIN_PRE" before the objects (online input) and "GM_MAIN_POST" after
// everything else, which watches for the end of the act (a miss, a clear, a
// game over, an online failure, a pause-menu exit), records and exchanges
// the act results and chooses the exit code of the game scene.
#pragma once
#include <cstdint>

struct GS_TASK_HEAD;

// Called by the last load step.
void gmStageStart();
void gmSsStageStart();
inline void gmSpecialStageStart() {
  gmSsStageStart();
}
// Ends "GM_MAIN_PRE" and "GM_MAIN_POST", or forgets one still waiting for
// room (the teardown).
void gmMainTasksEnd();
// Told of each stage start (the program's trace); null: nothing.
extern void (*gmStageStartObserver)(int stage);
// The trace's end of the stage that started: "stage N end (exit code C)",
// or, when the program closes inside a started stage,
// "stage N end (the program closes)". Each start gets one end line.
void gmStageTraceEnd(int32_t exitCode);
void gmStageTraceEndOnClose();
// Stage starts since the program began.
extern uint32_t gmStageStartCount;

// 1 while a miss is being played out.
int gmMissInProgress();
// Chooses and sets the exit code of sequence entry 6 (gsSeqExit); returns it.
int gmGameExitChoose();
// Records the act's results once per cleared act.
void gmActResultsRecord();
// Offline 1; online exchanges the results with the peer, 1 when merged.
int gmActResultsSync();
// The cut-scene that follows the act; 1 when one was chosen.
int gmActCutsceneChoose();

// The exchange block of the act results (16 bytes, little-endian): life
// count, flag (0 cleared), time (or the kept act timer), rings, score.
void gmActResultsBlock(uint8_t out[16]);
// The merged values taken from the peer's block, each clamped to its range
// (time 36000, rings 999, score 1000000000, lives 0 to 999).
void gmActResultsTake(const uint8_t merged[16]);

// The main pre and post steps (the tasks' mains).
void gmMainPre(GS_TASK_HEAD* head);
void gmMainPost(GS_TASK_HEAD* head);

// The draw command that sets the render thread's clear colour: white on
// special stages, opaque black otherwise.
void gmClearColourCmdQueue();
