// The reactions that fling the player: springs and launchers, the depth-lane
// spring and the dash panels.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// State 101 (54 in co-op): launch by (vx, vy); clearSpeeds zeroes the
// velocities first; springTime > 0 flies with the spring flag that long.
// On the cart, cartHeading (-1 none) turns the cart the short way and
// cartFlag marks the launch for the cart's own fall.
void gmPlySpringLaunch(GM_PLY_WORK* ply, float vx, float vy, int clearSpeeds, float springTime, int32_t cartHeading,
                       int cartFlag);
// State 157: a hop that also moves the player to the other depth lane
// (laneFlag: toward the back, turning the body) at 3.2 units a frame.
void gmPlyLaneSpring(GM_PLY_WORK* ply, uint8_t laneFlag, float vx);
// The lane spring's frame routine.
void gmPlyLaneSpringMain(GM_PLY_WORK* ply);
// A dash panel of direction 0 to 7 (13.5 along one of the eight panel
// directions): state 106 for 60 frames or until stopped; in co-op only the
// speed, no state.
void gmPlyDashPanel(GM_PLY_WORK* ply, int32_t direction);
// The dash panel's frame routine.
void gmPlyDashPanelMain(GM_PLY_WORK* ply);

// State 140: the spring on the cart track; the cart's fall takes over.
void gmPlyLorrySpring(GM_PLY_WORK* ply, float vx, float vy, float springTime);
// State 130 (switched only when not already in it): a steam jet's launch.
void gmPlySteamLaunch(GM_PLY_WORK* ply, float vx, float vy, float springTime);
// State 17 without its entry: the rotary switch's hop, rolled up.
void gmPlyRotarySwitchJump(GM_PLY_WORK* ply, float vy);
// State 113: the player sinks into the cannon until level with it; the
// cannon then holds it (no frame callback) until it fires.
void gmPlyCannonEnter(GM_PLY_WORK* ply, GM_OBJ_WORK* cannon);
void gmPlyCannonMain(GM_PLY_WORK* ply);
// State 114: the shot.
void gmPlyCannonFire(GM_PLY_WORK* ply, float vx, float vy);
// State 129: inside a pipe, the spin speeding up from 1 to 3 over 60 frames.
void gmPlyPipeEnter(GM_PLY_WORK* ply);
void gmPlyPipeMain(GM_PLY_WORK* ply);
// The common launch's speed: air speed (vx, vy), facing the way vx points
// (kept when vx is 0).
void gmPlySetLaunchSpeed(GM_PLY_WORK* ply, float vx, float vy);
// Out of the pipe with vx (the state stays 129 until the fall lands).
void gmPlyPipeExit(GM_PLY_WORK* ply, float vx);
// State 116: seated on a seesaw, which moves the player itself.
void gmPlySeesawHold(GM_PLY_WORK* ply, GM_OBJ_WORK* seesaw);
// State 16 with its entry: thrown off the seesaw.
void gmPlySeesawThrow(GM_PLY_WORK* ply, float vx, float vy);
// State 131: pinned at (x, y); unless noStatus, stage status bit 0x4000.
void gmPlyPlaceAt(GM_PLY_WORK* ply, int noStatus, float x, float y);
// The co-op double move's bonus for the count so far (the other player's
// added in online play below stage 28); a cue when it changed. Returns it.
int32_t gmPlyDoubleBonus(GM_PLY_WORK* ply, int32_t previous);
