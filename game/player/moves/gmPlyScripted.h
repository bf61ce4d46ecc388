// The scripted control of a player: the goal run after the act is cleared,
// the event lock, walking both players to a meeting point, running to an x,
// the waiting and celebration poses (states 25, 26), the result pose (27)
// and the automatic start run (28). Status 0x400000 locks the pad; the
// per-frame steps write the held directions themselves.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

struct GM_GAME_HOOKS;

// The depth the scripted poses put the player at.
inline constexpr float kGmPlyDefaultDepth = 0.0f;
// gmStageStatus bit: an event pause blocks the goal run and the event lock.
inline constexpr uint32_t kGmPlyEventPause = 0x4000;
// Bit of the tornado's event word that the event lock sets.
inline constexpr uint32_t kGmPlyTornadoLocked = 0x4000;

void gmPlyGoalRun(GM_PLY_WORK* ply);
void gmPlyGoalRunStep(GM_PLY_WORK* ply);
void gmPlyEventLock(GM_PLY_WORK* ply);
// Walks the player to (x, y); with ownPosition the side is chosen from the
// player's own x rather than the other player's.
void gmPlyWalkToPoint(GM_PLY_WORK* ply, float x, float y, int ownPosition);
void gmPlyWalkToPointStep(GM_PLY_WORK* ply);
// Runs right to x, then stands locked (state 26); finished also ends the act.
void gmPlyRunToX(GM_PLY_WORK* ply, float x, int finished);
void gmPlyRunToXStep(GM_PLY_WORK* ply);
void gmPlyEnterResults(GM_PLY_WORK* ply);

void gmPlyEnterCelebrate(GM_PLY_WORK* ply);   // 25
void gmPlyEnterStandLocked(GM_PLY_WORK* ply); // 26
void gmPlyEnterResultPose(GM_PLY_WORK* ply);  // 27
void gmPlyEnterStartRun(GM_PLY_WORK* ply);    // 28

// The result staging's flags: third flag word bit 0x8000 cleared, first
// word bit 0x10000 set, the camera look offset and the two look-shift words
// cleared.
void gmPlyResultPose(GM_PLY_WORK* ply);
// Fills the result staging's slot of the game manager's hooks.
void gmPlyResultGameHooksFill(GM_GAME_HOOKS* hooks);
