/*
 * Maps gimmick type ids to the routines that create their objects and hands the mapping to the
 * object system as one block. Control runs from gmGmkTypesRegister through gmGmkTypeRows, which
 * supplies the table's address and length, to gmObjTypeRegister, which receives both under the
 * gimmick family. The table is constant data, so nothing here changes at run time and the rows can
 * be read without registering them. Several ids may share one create routine: 676 to 699 are 24
 * rows that lead to gmGmkGravityAreaCreate. Every row leaves the view size at 0, so the table's
 * default applies.
 */
#include "game/gimmicks/gmGmkTypes.h"

#include "game/gimmicks/gmGmkCameraLimitObj.h"
#include "game/gimmicks/gmGmkCheckpoint.h"
#include "game/gimmicks/gmGmkEnv.h"
#include "game/gimmicks/gmGmkEscort.h"
#include "game/gimmicks/gmGmkGoalPanel.h"
#include "game/gimmicks/gmGmkGravity.h"
#include "game/gimmicks/gmGmkItemBox.h"
#include "game/gimmicks/gmGmkLand.h"
#include "game/gimmicks/gmGmkRedStarRing.h"
#include "game/gimmicks/gmGmkRingObj.h"
#include "game/gimmicks/gmGmkRiseSpike.h"
#include "game/gimmicks/gmGmkSpike.h"
#include "game/gimmicks/gmGmkTorch.h"
#include "game/gimmicks/gmGmkWarning.h"
#include "game/objects/gmObjTypeTable.h"

namespace {

// id, create, view size (0: the table's default). One row per type, grouped
// by kind.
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
    // The item boxes and the checkpoint markers.
    {63, gmGmkItemBoxCreate, 0},
    {64, gmGmkItemBoxCreate, 0},
    {65, gmGmkItemBoxCreate, 0},
    {66, gmGmkItemBoxCreate, 0},
    {67, gmGmkItemBoxCreate, 0},
    {99, gmGmkMarkerCreate, 0},
    {453, gmGmkItemBoxCreate, 0},
    {454, gmGmkItemBoxCreate, 0},
    {455, gmGmkItemBoxCreate, 0},
    {456, gmGmkItemBoxCreate, 0},
    {457, gmGmkItemBoxCreate, 0},
    {458, gmGmkItemBoxCreate, 0},
    {459, gmGmkItemBoxCreate, 0},
    {460, gmGmkItemBoxCreate, 0},
    {461, gmGmkItemBoxCreate, 0},
    {462, gmGmkItemBoxCreate, 0},
    {464, gmGmkMarkerCreate, 0},
    {566, gmGmkItemBoxCreate, 0},
    {567, gmGmkItemBoxCreate, 0},
    // Moving platforms, their route and the pieces of the LAND set.
    {81, gmGmkLandCreate, 0},
    {82, gmGmkLandCreate, 0},
    {83, gmGmkLandCreate, 0},
    {98, gmGmkLandCreate, 0},
    {kGmGmkLandSpinType, gmGmkLandSpinCreate, 0},
    {kGmGmkLandDecoType, gmGmkLandDecoCreate, 0},
    {kGmGmkLandDecoTurnedType, gmGmkLandDecoCreate, 0},
    {534, gmGmkLandCreate, 0},
    {535, gmGmkLandCreate, 0},
    {536, gmGmkLandCreate, 0},
    {537, gmGmkLandCreate, 0},
    {538, gmGmkLandCreate, 0},
    {539, gmGmkLandCreate, 0},
    {540, gmGmkLandCreate, 0},
    {kGmGmkLandRoutePointType, gmGmkLandRoutePointCreate, 0},
    {kGmGmkLandRouteType, gmGmkLandRouteCreate, 0},
    // Spikes, their parts and the rising spike rows.
    {84, gmGmkSpikeCreate, 0},
    {85, gmGmkSpikeCreate, 0},
    {86, gmGmkSpikeCreate, 0},
    {87, gmGmkSpikeCreate, 0},
    {88, gmGmkSpikeRetractCreate, 0},
    {89, gmGmkSpikeRetractCreate, 0},
    {kGmGmkRiseSpikeBaseType, gmGmkRiseSpikeBaseCreate, 0},
    {kGmGmkSpikeClassicLayerType, gmGmkSpikeLayerCreate, 0},
    {kGmGmkSpikeClassicBaseType, gmGmkSpikeBaseCreate, 0},
    {kGmGmkRiseSpikeType, gmGmkRiseSpikeCreate, 0},
    {445, gmGmkSpikeCreate, 0},
    {446, gmGmkSpikeCreate, 0},
    {447, gmGmkSpikeCreate, 0},
    {448, gmGmkSpikeCreate, 0},
    {449, gmGmkSpikeRetractCreate, 0},
    {450, gmGmkSpikeRetractCreate, 0},
    {kGmGmkSpikeZoneBaseType, gmGmkSpikeBaseCreate, 0},
    // The gravity areas and their controller.
    {676, gmGmkGravityAreaCreate, 0},
    {677, gmGmkGravityAreaCreate, 0},
    {678, gmGmkGravityAreaCreate, 0},
    {679, gmGmkGravityAreaCreate, 0},
    {680, gmGmkGravityAreaCreate, 0},
    {681, gmGmkGravityAreaCreate, 0},
    {682, gmGmkGravityAreaCreate, 0},
    {683, gmGmkGravityAreaCreate, 0},
    {684, gmGmkGravityAreaCreate, 0},
    {685, gmGmkGravityAreaCreate, 0},
    {686, gmGmkGravityAreaCreate, 0},
    {687, gmGmkGravityAreaCreate, 0},
    {688, gmGmkGravityAreaCreate, 0},
    {689, gmGmkGravityAreaCreate, 0},
    {690, gmGmkGravityAreaCreate, 0},
    {691, gmGmkGravityAreaCreate, 0},
    {692, gmGmkGravityAreaCreate, 0},
    {693, gmGmkGravityAreaCreate, 0},
    {694, gmGmkGravityAreaCreate, 0},
    {695, gmGmkGravityAreaCreate, 0},
    {696, gmGmkGravityAreaCreate, 0},
    {697, gmGmkGravityAreaCreate, 0},
    {698, gmGmkGravityAreaCreate, 0},
    {699, gmGmkGravityAreaCreate, 0},
    {kGmGmkGravityType, gmGmkGravityCreate, 0},
    // The stage environment object and its light areas.
    {kGmGmkEnvType, gmGmkEnvCreate, 0},
    {476, gmGmkEnvAreaCreate, 0},
    {477, gmGmkEnvAreaCreate, 0},
    {478, gmGmkEnvAreaCreate, 0},
    {543, gmGmkEnvAreaCreate, 0},
    {544, gmGmkEnvAreaCreate, 0},
    {545, gmGmkEnvAreaCreate, 0},
    {546, gmGmkEnvAreaCreate, 0},
    {547, gmGmkEnvAreaCreate, 0},
    {548, gmGmkEnvAreaCreate, 0},
    {549, gmGmkEnvAreaCreate, 0},
    {550, gmGmkEnvAreaCreate, 0},
    {551, gmGmkEnvAreaCreate, 0},
    {552, gmGmkEnvAreaCreate, 0},
    {553, gmGmkEnvAreaCreate, 0},
    {554, gmGmkEnvAreaCreate, 0},
    // Sconces, torches and the grip point.
    {kGmGmkGripType, gmGmkGripCreate, 0},
    {560, gmGmkSconceCreate, 0},
    {561, gmGmkSconceCreate, 0},
    {562, gmGmkSconceCreate, 0},
    {563, gmGmkSconceCreate, 0},
    {564, gmGmkSconceCreate, 0},
    {565, gmGmkSconceCreate, 0},
    {kGmGmkSwingTorchType, gmGmkTorchCreate, 0},
    {kGmGmkFixedTorchType, gmGmkTorchCreate, 0},
};

}  // namespace

// The count is the table's size in bytes divided by the size of its first row, so it follows the
// array when a row is added or removed and no separate number has to be kept in step. Rows are
// counted, not distinct routines: ids 99 and 464 add two to the count although both name
// gmGmkMarkerCreate. The count is written without a test, so the caller must pass a valid address;
// null is not allowed here.
const GM_OBJ_TYPE_REG* gmGmkTypeRows(int32_t* count) {
  *count = int32_t(sizeof(kGmkTypeRows) / sizeof(kGmkTypeRows[0]));
  // The array has static storage, so the pointer stays valid for the whole run and the caller must
  // not free it. Rows lie in order of kind, not of id: 566 and 567 come before 81, so code that
  // walks them can't stop early at a larger id or use a binary search.
  return kGmkTypeRows;
}

// To make another gimmick type known through this path, add its row and include the header that
// declares its create routine; this function needs no change, since it takes the length from
// gmGmkTypeRows. It keeps no record of having run, so a second call hands the same rows over
// again.
void gmGmkTypesRegister() {
  int32_t n = 0;
  const GM_OBJ_TYPE_REG* rows = gmGmkTypeRows(&n);
  // The rows are passed by address. Because they are static they outlive this call, whether the
  // receiver copies them or keeps the pointer.
  gmObjTypeRegister(kGmObjFamilyGimmick, rows, n);
}
