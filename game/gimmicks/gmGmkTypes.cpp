#include "game/gimmicks/gmGmkTypes.h"

#include "game/gimmicks/gmGmkBumper.h"
#include "game/gimmicks/gmGmkBumperBlock.h"
#include "game/gimmicks/gmGmkCannon.h"
#include "game/gimmicks/gmGmkCatapult.h"
#include "game/gimmicks/gmGmkEscort.h"
#include "game/gimmicks/gmGmkFlipper.h"
#include "game/gimmicks/gmGmkRingObj.h"
#include "game/gimmicks/gmGmkSlot.h"
#include "game/gimmicks/gmGmkStopper.h"
#include "game/gimmicks/gmGmkWarning.h"
#include "game/objects/gmObjTypeTable.h"

namespace {

// id, create, view size (0: the table's default). One row per type, in
// type order.
constexpr GM_OBJ_TYPE_REG kGmkTypeRows[] = {
    // The casino and catch-and-fire gimmicks.
    {kGmGmkStopperType, gmGmkStopperCreate, 0},
    {kGmGmkStopperSlotType, gmGmkStopperSlotCreate, 0},
    {kGmGmkBumperBlockType, gmGmkBumperBlockCreate, 0},
    {kGmGmkBumperBlockType + 1, gmGmkBumperBlockCreate, 0},
    {kGmGmkBumperBlockType + 2, gmGmkBumperBlockCreate, 0},
    {kGmGmkBumperBlockType + 3, gmGmkBumperBlockCreate, 0},
    {kGmGmkBumperBlockType + 4, gmGmkBumperBlockCreate, 0},
    {kGmGmkBumperBlockType + 5, gmGmkBumperBlockCreate, 0},
    {kGmGmkBumperBlockType + 6, gmGmkBumperBlockCreate, 0},
    {kGmGmkBumperBlockType + 7, gmGmkBumperBlockCreate, 0},
    {kGmGmkBumperBlockType + 8, gmGmkBumperBlockCreate, 0},
    {kGmGmkBumperBlockType + 9, gmGmkBumperBlockCreate, 0},
    {kGmGmkCannonType, gmGmkCannonCreate, 0},
    {kGmGmkBumperType, gmGmkBumperCreate, 0},
    {kGmGmkBumperType + 1, gmGmkBumperCreate, 0},
    {kGmGmkBumperType + 2, gmGmkBumperCreate, 0},
    {kGmGmkBumperType + 3, gmGmkBumperCreate, 0},
    {kGmGmkFlipperType, gmGmkFlipperCreate, 0},
    {kGmGmkFlipperType + 1, gmGmkFlipperCreate, 0},
    {kGmGmkKickerType, gmGmkFlipperCreate, 0},
    {kGmGmkSlotType, gmGmkSlotCreate, 0},
    {kGmGmkCatapultType, gmGmkCatapultCreate, 0},
    {kGmGmkCatapultType + 1, gmGmkCatapultRightCreate, 0},
    {kGmGmkCatapultType + 2, gmGmkCatapultLeftCreate, 0},
    // The shared kinds.
    {kGmGmkWarningType, gmGmkWarningCreate, 0},
    {kGmGmkRingObj2Type, gmGmkRingObj2Create, 0},
    {kGmGmkRingObjType, gmGmkRingObjCreate, 0},
    {kGmGmkEscortType, gmGmkAiTrackerCreate, 0},
    {kGmGmkEscortProbeType, gmGmkAiProbeCreate, 0},
};

}  // namespace

const GM_OBJ_TYPE_REG* gmGmkTypeRows(int32_t* count) {
  *count = int32_t(sizeof(kGmkTypeRows) / sizeof(kGmkTypeRows[0]));
  return kGmkTypeRows;
}

void gmGmkTypesRegister() {
  int32_t n = 0;
  const GM_OBJ_TYPE_REG* rows = gmGmkTypeRows(&n);
  gmObjTypeRegister(kGmObjFamilyGimmick, rows, n);
}
