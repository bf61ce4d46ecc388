// The metal unit's attacks: bombs from its four bays, the shot a player can
// knock back into it, the robot units it launches, the four escorts it
// keeps around itself and sends across the view, and its hits and defeat.
// The machine (gmGmkMetal.h) runs the commands from its triggers.
#pragma once
#include <cstdint>

#include "game/gimmicks/gmGmkMetal.h"

// The attack commands (machine, trigger) of trigger types 618 to 621; each
// ignores the phases it does not run in.
void gmGmkMetalCmdBomb(GM_GMK_METAL* w, GM_OBJ_WORK* trig);
void gmGmkMetalCmdShot(GM_GMK_METAL* w, GM_OBJ_WORK* trig);
void gmGmkMetalCmdUnits(GM_GMK_METAL* w, GM_OBJ_WORK* trig);
void gmGmkMetalCmdEscort(GM_GMK_METAL* w, GM_OBJ_WORK* trig);
// The four escorts, spawned by the enter command (machine, entry frames);
// nothing while escort 0 lives.
void gmGmkMetalEscortSpawn(GM_GMK_METAL* w, int32_t frames);
// One hit from a returned shot.
void gmGmkMetalHit(GM_GMK_METAL* w);
// The machine beaten: it explodes and sinks, then ends the act.
void gmGmkMetalDefeat(GM_GMK_METAL* w);
