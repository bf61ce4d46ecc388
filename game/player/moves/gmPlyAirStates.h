// The airborne states of a single player and the run on water: fall (16),
// jump (17), homing attack (19), rebound after a homing hit (20), air dash
// (21) and water run (29); the airborne frame callback; and the two rebound
// entry points that enemies, bosses and gimmicks call when the player hits
// them.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// The jump entry plays its cue only while the slot's switch is 1 (both start
// at 1); the rebounds switch it off around their jump. The rival has its own.
extern uint32_t gmPlyJumpCueOn[3];

void gmPlyEnterFall(GM_PLY_WORK* ply);
// State 17; cut-scene scripts call it directly as well.
void gmPlyEnterJump(GM_PLY_WORK* ply);
void gmPlyEnterHoming(GM_PLY_WORK* ply);
void gmPlyEnterRebound(GM_PLY_WORK* ply);
void gmPlyEnterAirDash(GM_PLY_WORK* ply);
void gmPlyEnterWaterRun(GM_PLY_WORK* ply);
// The common fall start: gravity on, airborne, launched from the ground speed
// along the ground unless mode 0x20000000 keeps the air velocity.
void gmPlyFallStart(GM_PLY_WORK* ply);
// The frame callback of falls and jumps in normal mode.
void gmPlyFallMain(GM_PLY_WORK* ply);
// The jump's launch from the ground speed and the surface angle, both turned
// by turn (the cart's gravity angle minus its heading; 0 elsewhere).
void gmPlyJumpLaunch(GM_PLY_WORK* ply, uint16_t turn);
// The airborne frame callback by mode: the co-op hold's, the cart's or the plain one.
GM_PLY_STATE_FUNC gmPlyFallCallback(const GM_PLY_WORK* ply);
// The co-op spin ball's frame in the air (54, 55), the co-op hold's fall:
// its states and outside routines that throw a ball-state player install it.
void gmPlyFallMainCoop(GM_PLY_WORK* ply);
// A hit on an enemy, boss or gimmick: from the homing attack the rebound
// state, else an airborne player bounces up at 4 units a frame keeping its
// horizontal speed. Nothing in states 34-39 and 58-64 or in the co-op hold.
void gmPlyRebound(GM_OBJ_WORK* player);
// The airborne bounce of gmPlyRebound without any test.
void gmPlyReboundForce(GM_PLY_WORK* ply);
