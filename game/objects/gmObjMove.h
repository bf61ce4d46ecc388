// The standard movement step of game objects, the ride step that carries an
// object along with its carriers, and the stepped move through the map
// collision. Every per-frame amount is multiplied by gmObjSys.timeStep.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;

// The standard move callback.
void gmObjMove(GM_OBJ_WORK* obj);
// The standard move with the slope pull given (run with ground-speed
// movement before the ground speed is resolved along the surface angle);
// turnRide turns the extra displacement by the gravity angle first, as the
// player's own variants do.
void gmObjMoveWith(GM_OBJ_WORK* obj, void (*slopePull)(GM_OBJ_WORK* obj), bool turnRide);
// Adds the carriers' movement of this frame to rideDisp (run by gmObjMain
// before the main). Links to destroyed or killed carriers are dropped.
void gmObjRide(GM_OBJ_WORK* obj);
// Moves the object from prevPos to pos in steps of at most 4 units with the
// map collision after each step; returns the resulting move flags.
uint32_t gmObjMapMoveStepped(GM_OBJ_WORK* obj);
