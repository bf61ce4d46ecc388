// The metal unit's attacks: bombs from its four bays, the shot a player can
// knock back into it, the robot units it launches, the four escorts it
// keeps around itself and sends across the view, and its hits and defeat.
// The machine (gmGmkMetal.h) runs the commands from its triggers.
#pragma once
#include <cstdint>

#include "game/gimmicks/sky/gmGmkMetal.h"

struct GM_HIT_BOX;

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

// ---- the attacks' steps ----
// A bomb from node matrix `bay` (9 to 12) toward x: the bay's warning for
// 30 frames (its main is gmGmkMetalBombDelay), then the launch.
void gmGmkMetalBombDrop(GM_GMK_METAL* w, int32_t bay, float targetX);
void gmGmkMetalBombDelay(GM_OBJ_WORK* warn);
// The bomb leaves the bay: over 60 frames to x, half the view's height up
// and to the front plane (its first general word), with a smoke trail.
// Returns the bomb, null when none was made.
GM_OBJ_WORK* gmGmkMetalBombLaunch(GM_GMK_METAL* w, int32_t bay, float targetX);
// The bomb's move: at the front plane it falls (cap 8) and takes part in
// hits; its scale grows from 0.5 at the machine's plane to 1 at the front.
void gmGmkMetalBombFall(GM_OBJ_WORK* bomb);
void gmGmkMetalBombTrail(GM_OBJ_WORK* bomb);
// The shot from the shot port, flying as a bomb does (straight up and
// forward); a player's attack on its box 0 sends it back to the machine.
GM_OBJ_WORK* gmGmkMetalShotLaunch(GM_GMK_METAL* w);
void gmGmkMetalShotFall(GM_OBJ_WORK* shot);
void gmGmkMetalShotHit(GM_HIT_BOX* self, GM_HIT_BOX* other);
// The returning shot's move: once it passes 94 in front of the machine it
// ends and the machine takes a hit.
void gmGmkMetalShotReturn(GM_OBJ_WORK* shot);
// The beaten machine's state: a blast every 21 frames while it sinks; 64
// below the bottom camera bound the act ends.
void gmGmkMetalExplode(GM_GMK_METAL* w);
// The escorts' waiting offsets from the machine (x, y, z).
extern const float gmGmkMetalEscortOffset[kGmMetalEscorts][3];
