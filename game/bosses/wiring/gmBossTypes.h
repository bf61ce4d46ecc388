// The bosses' rows of the object type table: one call installs every boss
// object's create function and view size. Each boss adds its rows to the one
// list in gmBossTypes.cpp.
#pragma once
#include <cstdint>

struct GM_OBJ_TYPE_REG;

// The rows, in type order.
const GM_OBJ_TYPE_REG* gmBossTypeRows(int32_t* count);
// Installs them into gmObjTypeTable (family boss).
void gmBossTypesRegister();
