// The player's table-driven state machine: switching and entering states,
// the clean-ups when ranges of states are left, the three resets, the body
// turns and the pose smoothing switch (the per-frame state control is
// gmPlyStateControl.h's).
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// Two-lane mode: bit of the stage flag word.
inline constexpr uint32_t kGmPlyTwoLaneStage = 0x20000000;
// The lead's kind flags (the object's first free word): the barrier it wears
// was taken over from the partner for a co-op move, and goes when the co-op
// hold ends.
inline constexpr uint32_t kGmPlyKfBorrowedBarrier = 0x4;
// The map-contact bit that sends a player off its lane: z runs toward 32
// units in front of the lane's depth, 8 a frame.
inline constexpr uint32_t kGmPlyMapOffLane = 0x4;

// The rival's slot and the fight states its own table holds (they place
// its depth themselves).
inline constexpr int kGmPlyRivalSlot = 2;
inline constexpr int32_t kGmPlyRivalStateFirst = 163;
inline constexpr int32_t kGmPlyRivalStateLast = 199;

// A state outside 0..201 is refused by both (no change, a debug message):
// the switch returns 0 then, and 1 when it switched.
int gmPlySwitchState(GM_PLY_WORK* ply, int32_t state);
// Switches, then runs the state's entry function: 1 when there is one.
int gmPlyChangeState(GM_PLY_WORK* ply, int32_t state);
void gmPlyToStateZero(GM_PLY_WORK* ply);
void gmPlyStateReset(GM_PLY_WORK* ply);
void gmPlyStateExit(GM_PLY_WORK* ply);
void gmPlyFullReset(GM_PLY_WORK* ply);
void gmPlyTurnAround(GM_PLY_WORK* ply, uint16_t step);
void gmPlyTurnStart(GM_PLY_WORK* ply);
void gmPlySkidTurn(GM_PLY_WORK* ply);
void gmPlySmoothPose(GM_PLY_WORK* ply, int on);
// Around the model draw while the pose smoothing runs (mode flags 0x30): the
// drawn angles step toward the real ones and are shown in their place; after
// the draw the real angles come back. `saved` keeps the real angles between.
void gmPlyPoseBeforeDraw(GM_PLY_WORK* ply, uint16_t saved[3]);
void gmPlyPoseAfterDraw(const uint16_t saved[3], GM_PLY_WORK* ply);

// The depth of a lane: lane bit (object flag 1) set = front.
float gmPlyLaneDepth(int front);
// The other player: slot 0's is slot 1 (none from stage 28 on), slot 1's is
// slot 0; the rival has none.
GM_PLY_WORK* gmPlyOtherPlayer(const GM_PLY_WORK* ply);
// The player of a slot (0, 1; 2 the rival), null when none.
GM_PLY_WORK* gmPlyOfSlot(int slot);
// The rival's object (slot 2), null when none.
GM_OBJ_WORK* gmRivalPlayer();
void gmPlySlotSet(int slot, GM_PLY_WORK* ply);
