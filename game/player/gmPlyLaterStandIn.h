// Stand-ins for the player's later parts that the state machine and the
// object callbacks already call. The restart values write one line to the
// call log (platform/plCallLog.h); tests read the log for call order. The
// parts built later replace this file.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct GM_PLY_WORK;
struct QX_OBJECT;

// The object system's restart flag cleared (kGmSysPlayerRestart).
void gmPlyObjRestartValues();
// The position of the stage's double-move target object (the co-op point)
// of that id into point; 0 (point untouched) when there is none of that id.
int gmPlyDoubleTargetFind(int32_t id, float point[2]);
