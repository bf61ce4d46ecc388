// The gimmicks' rows of the object type table: one call installs every
// gimmick kind's create function and view size.
#pragma once
#include <cstdint>

struct GM_OBJ_TYPE_REG;

// The rows, in type order (for the table test and the sweep over every
// gimmick type).
const GM_OBJ_TYPE_REG* gmGmkTypeRows(int32_t* count);
// Installs them into gmObjTypeTable (family gimmick).
void gmGmkTypesRegister();
