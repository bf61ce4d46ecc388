// The player's full reset of the object system's restart state, and the
// double move's target lookup the state machine calls.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct GM_PLY_WORK;
struct QX_OBJECT;

// The object system's push on moved objects (its wind) back to nothing, and
// its restart flag (kGmSysPlayerRestart) cleared.
void gmPlyObjRestartValues();
// The position of the stage's double-move target object (the co-op point)
// of that id into point; 0 (point untouched) when there is none of that id.
int gmPlyDoubleTargetFind(int32_t id, float point[2]);
