// The ring gate, a timed goal the course's gate posts set: collect a number
// of rings before its time runs out. Its words are the run record's
// (ssRun.h); the fixed display is told of a pass or a failure. Every call
// does nothing without a run record. Game thread only.
#pragma once
#include <cstdint>

// A start (frames, rings needed) plays "RingGate"; each frame's step counts
// the time down and fails a gate whose time ran out short of rings; reaching
// it with enough rings passes it, shares r rings between the players (player
// 1 gets r / 2) and plays "SpStage05", else fails it.
void ssGateStart(int32_t frames, int32_t needed);
void ssGateStep();
void ssGateReach(uint32_t rings);
