// The game manager's hooks into the object system, installed by the stage
// start: the draw order, the default map collision and the per-object
// collision registration; and the freeze of whole object kinds.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;

// Rebuilds the draw-order list: objects in creation order, each drawing
// object placed before the first listed one of strictly greater task
// priority, non-drawing ones at the tail; killed objects left out.
void gmHookDrawOrder();
// Clears the object's ride links and runs the stepped map move.
void gmHookMapCollide(GM_OBJ_WORK* obj);
// Registers the object's hit boxes and, inside the view, its solid.
void gmHookCollide(GM_OBJ_WORK* obj);
// Stops every object (not being killed) whose kind bit (0 to 30) is set.
void gmObjFreezeKinds(uint32_t kindMask);
