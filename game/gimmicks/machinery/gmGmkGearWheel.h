// The gear wheel (type 183): a large wheel on its rim that a player on its
// top runs like a treadmill, rolling it along a path between its home and a
// marker's limit; rolled against its big gear it meshes and the rider's
// running winds the gear (gmGmkGear.h).
#pragma once
#include <cstdint>

#include "game/gimmicks/machinery/gmGmkGear.h"

// The wheel's own set-up after the common gear part (extra non-zero: a
// finished wheel brought back by its marker).
void gmGmkGearWheelSetUp(GM_OBJ_WORK* wheel, int32_t extra);
// 1 for a gear wheel that has reached its limit on its axis.
int gmGmkGearWheelAtLimit(const GM_OBJ_WORK* obj);
// Meshed with a big gear: the rider's camera shifted by (dx, dy).
void gmGmkGearWheelMesh(GM_OBJ_WORK* wheel, float dx, float dy);
// The draw of the wheel and the big gear: the model, then its two parts.
void gmGmkGearWheelDraw(GM_OBJ_WORK* obj);
// One roll by s: the ground speed held between home and the limit, the
// turn by -32 s, a player on it carried by the turn.
void gmGmkGearWheelRoll(GM_OBJ_WORK* wheel, float s);
// The model's extra matrix: a turn about z.
void gmGmkGearSpin(GM_MODEL* model, uint16_t angle);
