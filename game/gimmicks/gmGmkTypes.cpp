#include "game/gimmicks/gmGmkTypes.h"

#include "game/gimmicks/gmGmkCameraLimitObj.h"
#include "game/gimmicks/gmGmkEscort.h"
#include "game/gimmicks/gmGmkGoalPanel.h"
#include "game/gimmicks/gmGmkRedStarRing.h"
#include "game/gimmicks/gmGmkRingObj.h"
#include "game/gimmicks/gmGmkWarning.h"
#include "game/objects/gmObjTypeTable.h"

namespace {

// id, create, view size (0: the table's default). One row per type, in
// type order.
constexpr GM_OBJ_TYPE_REG kGmkTypeRows[] = {
    {kGmGmkWarningType, gmGmkWarningCreate, 0},
    {kGmGmkRingObj2Type, gmGmkRingObj2Create, 0},
    {kGmGmkRingObjType, gmGmkRingObjCreate, 0},
    {kGmGmkEscortType, gmGmkAiTrackerCreate, 0},
    {kGmGmkEscortProbeType, gmGmkAiProbeCreate, 0},
    // Camera-limit objects, the goal panel and the red star ring.
    {kGmGmkGoalPanelType, gmGmkGoalPanelCreate, 0},
    {kGmGmkCloseWaitType, gmGmkCameraCloseCreate, 0},
    {kGmGmkOpenWaitType, gmGmkCameraOpenCreate, 0},
    {kGmGmkCloseTypeCampaign, gmGmkCameraCloseCreate, 0},
    {kGmGmkOpenTypeCampaign, gmGmkCameraOpenCreate, 0},
    {kGmGmkCloseWaitType2, gmGmkCameraCloseCreate, 0},
    {kGmGmkOpenWaitType2, gmGmkCameraOpenCreate, 0},
    {kGmGmkGoalPanelType2, gmGmkGoalPanelCreate, 0},
    {kGmGmkRedStarType, gmGmkRedStarCreate, 0},
    {kGmGmkCloseType, gmGmkCameraCloseCreate, 0},
    {kGmGmkOpenType, gmGmkCameraOpenCreate, 0},
    {kGmGmkCloseSlideType, gmGmkCameraCloseCreate, 0},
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
