#include "game/gimmicks/gmGmkTypes.h"

#include "game/gimmicks/gmGmkBalance.h"
#include "game/gimmicks/gmGmkEscort.h"
#include "game/gimmicks/gmGmkFloatPillar.h"
#include "game/gimmicks/gmGmkJet.h"
#include "game/gimmicks/gmGmkJetWall.h"
#include "game/gimmicks/gmGmkPstand.h"
#include "game/gimmicks/gmGmkRail.h"
#include "game/gimmicks/gmGmkRingObj.h"
#include "game/gimmicks/gmGmkWarning.h"
#include "game/objects/gmObjTypeTable.h"

namespace {

// id, create, view size (0: the table's default). One row per type, in
// type order.
constexpr GM_OBJ_TYPE_REG kGmkTypeRows[] = {
    {kGmGmkWarningType, gmGmkWarningCreate, 0},
    // The first two zones' mechanisms: jet walls and their plugs and jets,
    // floating pillars, depth stands with their posts and triggers, the
    // balance land, rail blocks and the depth-plane switch.
    {466, gmGmkJetWallCreate, 0},
    {467, gmGmkJetWallCreate, 0},
    {468, gmGmkJetWallCreate, 0},
    {469, gmGmkJetWallCreate, 0},
    {470, gmGmkJetWallCreate, 0},
    {471, gmGmkJetWallCreate, 0},
    {472, gmGmkJetWallCreate, 0},
    {473, gmGmkJetWallCreate, 0},
    {500, gmGmkFloatPillarCreate, 0},
    {501, gmGmkFloatPillarCreate, 0},
    {502, gmGmkFloatPillarCreate, 0},
    {503, gmGmkFloatPillarCreate, 0},
    {504, gmGmkFloatPillarCreate, 0},
    {505, gmGmkFloatPillarCreate, 0},
    {506, gmGmkFloatPillarCreate, 0},
    {507, gmGmkFloatPillarCreate, 0},
    {508, gmGmkFloatPillarCreate, 0},
    {509, gmGmkFloatPillarCreate, 0},
    {510, gmGmkFloatPillarCreate, 0},
    {521, gmGmkPstandTriggerCreate, 0},
    {522, gmGmkPstandCreate, 0},
    {523, gmGmkPstandCreate, 0},
    {524, gmGmkPstandCreate, 0},
    {525, gmGmkPstandCreate, 0},
    {526, gmGmkPstandCreate, 0},
    {527, gmGmkPstandCreate, 0},
    {528, gmGmkPstandCreate, 0},
    {529, gmGmkPstandCreate, 0},
    {530, gmGmkPstandCreate, 0},
    {531, gmGmkPstandPostCreate, 0},
    {532, gmGmkPstandPostCreate, 0},
    {533, gmGmkPstandPostCreate, 0},
    {556, gmGmkFloatPillarCreate, 0},
    {557, gmGmkFloatPillarCreate, 0},
    {kGmGmkBalanceType, gmGmkBalanceCreate, 0},
    {592, gmGmkPlaneSwitchCreate, 0},
    {593, gmGmkRailCreate, 0},
    {594, gmGmkRailCreate, 0},
    {595, gmGmkRailCreate, 0},
    {596, gmGmkRailCreate, 0},
    {597, gmGmkRailCreate, 0},
    {598, gmGmkRailCreate, 0},
    {599, gmGmkRailCreate, 0},
    {600, gmGmkRailCreate, 0},
    {601, gmGmkRailCreate, 0},
    {602, gmGmkRailCreate, 0},
    {603, gmGmkRailCreate, 0},
    {611, gmGmkRailCreate, 0},
    {612, gmGmkRailCreate, 0},
    {kGmGmkJetPlugType, gmGmkJetPlugCreate, 0},
    {kGmGmkJetHolderType, gmGmkJetHolderCreate, 0},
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
