// The reactions that fling the player: springs and launchers, the depth-lane
// spring and the dash panels.
#pragma once
#include <cstdint>

#include "game/player/gmPlyWork.h"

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
