// The stage loader's data: the fixed lists (common files, localized cockpit
// overlays, character lists, input-device lists) and the six lists of every
// stage. A list the same as an earlier stage's points at that stage's array;
// a list that shares a run of rows with others joins the shared run with its
// own rows; a stage without a list of a kind has an empty one.
#include <iterator>

#include "game/objects/gmRowsJoin.h"
#include "game/objects/gmStageLoad.h"

namespace {

#define GM_LIST(a) GM_LOAD_LIST{std::data(a), static_cast<int32_t>(std::size(a))}

constexpr GM_LOAD_DESC kCommonMain[] = {
    {"G_COM/RING/RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnRing, kGmResSlotRing},
    {"G_COM/RING/RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnRing, kGmResSlotRingTex},
    {"G_COM/CPIT/CPIT_MAIN.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitMain, -1},
    {"G_COM/CPIT/CPIT_OVER.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 0},
    {"G_COM/SETTING/GM_SETTING_LIGHT.KYB", gmLoadReadMode0, nullptr, gmLoadOnLightSetting, -1},
    // stages below 18 only
    {"G_COM/CPIT/CPIT_MAINADD.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitAdd, -1},
};
constexpr GM_LOAD_DESC kCommonCampaign[] = {
    {"G_COM/RING/RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnRing, kGmResSlotRing},
    {"G_COM/RING/RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnRing, kGmResSlotRingTex},
    {"G_COM/CPIT/CPIT_MAIN.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitMain, -1},
    {"G_KV1COM/CPIT/CPIT_KV1_OVER.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 0},
    {"G_COM/SETTING/GM_SETTING_LIGHT.KYB", gmLoadReadMode0, nullptr, gmLoadOnLightSetting, -1},
};
constexpr int32_t kCommonCount = 5;

constexpr GM_LOAD_DESC kLocalizedMain[] = {
    {"G_COM/CPIT/CPIT_OVER_JP.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_COM/CPIT/CPIT_OVER_US.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_COM/CPIT/CPIT_OVER_FR.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_COM/CPIT/CPIT_OVER_IT.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_COM/CPIT/CPIT_OVER_GE.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_COM/CPIT/CPIT_OVER_SP.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
};
constexpr GM_LOAD_DESC kLocalizedCampaign[] = {
    {"G_KV1COM/CPIT/CPIT_KV1_OVER_JP.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_KV1COM/CPIT/CPIT_KV1_OVER_US.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_KV1COM/CPIT/CPIT_KV1_OVER_FR.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_KV1COM/CPIT/CPIT_KV1_OVER_IT.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_KV1COM/CPIT/CPIT_KV1_OVER_GE.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_KV1COM/CPIT/CPIT_KV1_OVER_SP.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
};

// The partner's list names its model and texture twice: each copy lands in
// its own row of the character archive table.
constexpr GM_LOAD_DESC kCharLead[] = {
    {"G_COM/PLY/ZEP_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/ZEP_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/SZEP_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/SZEP_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/ZEP_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
};
constexpr GM_LOAD_DESC kCharPartner[] = {
    {"G_COM/PLY/VNT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/VNT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/VNT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/VNT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/VNT_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
};
constexpr GM_LOAD_DESC kCharRival[] = {
    {"G_COM/PLY/RVX_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/RVX_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/RVX_T_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/RVX_T_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/RVX_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
};

constexpr GM_LOAD_DESC kInputHead[] = {
    {"G_COM/GMK/VI2_GMK_SPRING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1942},
    {"G_COM/GMK/VI2_GMK_SPRING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1943},
    {"G_COM/GMK/VI2_GMK_SPRING_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1944},
    {"G_COM/GMK/VI2_GMK_NEEDLE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1976},
    {"G_COM/GMK/VI2_GMK_NEEDLE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1977},
    {"G_COM/GMK/VI2_GMK_DASH_P_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1981},
    {"G_COM/GMK/VI2_GMK_DASH_P_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1982},
    {"G_COM/GMK/VI2_GMK_DASH_P_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1983},
    {"G_COM/GMK/VI2_GMK_DASH_P_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1984},
    {"G_COM/GMK/VI2_GMK_GOAL_PNL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1992},
    {"G_COM/GMK/VI2_GMK_GOAL_PNL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1993},
    {"G_COM/GMK/VI2_GMK_GOAL_PNL_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1994},
    {"G_COM/GMK/VI2_GMK_P_MARKER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1995},
    {"G_COM/GMK/VI2_GMK_P_MARKER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1996},
    {"G_COM/GMK/VI2_GMK_P_MARKER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1997},
    {"G_COM/GMK/VI2_GMK_P_MARKER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1998},
    {"G_COM/GMK/VI2_GMK_ITEM_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1940},
    {"G_COM/GMK/VI2_GMK_ITEM_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1941},
    {"G_COM/GMK/VI2_GMK_ANIMAL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2026},
    {"G_COM/GMK/VI2_GMK_ANIMAL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2027},
    {"G_COM/GMK/VI2_GMK_ANIMAL_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2028},
    {"G_COM/GMK/VI2_GMK_SS_RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2036},
    {"G_COM/GMK/VI2_GMK_SS_RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2037},
    {"G_COM/GMK/VI2_GMK_T_BOARD_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2269},
};
constexpr GM_LOAD_DESC kInputBoardTexPad[] = {
    {"G_COM/GMK/VI2_GMK_T_BOARD_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2270},
};
constexpr GM_LOAD_DESC kInputBoardTexKeyboard[] = {
    {"G_COM/GMK/VI2_GMK_T_BOARD_TEX2.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2270},
};
constexpr GM_LOAD_DESC kInputTail[] = {
    {"G_COM/GMK/VI2_GMK_T_BOARD_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2271},
    {"G_COM/GMK/VI2_GMK_RED_RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2274},
    {"G_COM/GMK/VI2_GMK_RED_RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2275},
    {"G_COM/GMK/VI2_GMK_FALL_SIGN_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2276},
    {"G_COM/GMK/VI2_GMK_FALL_SIGN_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2277},
    {"G_COM/GMK/VI2_GMK_FALL_SIGN_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2278},
    {"G_COM/GMK/VI2_GMK_FALL_SIGN_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2279},
    {"G_COM/GMK/VI2_GMK_SHADOW_BLOCK_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2280},
    {"G_COM/GMK/VI2_GMK_SHADOW_BLOCK_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2281},
};
constexpr auto kInputPad = gmRowsJoin(kInputHead, kInputBoardTexPad, kInputTail);
constexpr auto kInputKeyboard = gmRowsJoin(kInputHead, kInputBoardTexKeyboard, kInputTail);
constexpr GM_LOAD_DESC kInputCampaign[] = {
    {"G_KV1COM/GMK/KV1_GMK_SPRING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1942},
    {"G_KV1COM/GMK/KV1_GMK_SPRING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1943},
    {"G_KV1COM/GMK/KV1_GMK_SPRING_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1944},
    {"G_KV1COM/GMK/KV1_GMK_NEEDLE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1976},
    {"G_KV1COM/GMK/KV1_GMK_NEEDLE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1977},
    {"G_KV1COM/GMK/KV1_GMK_DASH_P_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1981},
    {"G_KV1COM/GMK/KV1_GMK_DASH_P_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1982},
    {"G_KV1COM/GMK/KV1_GMK_DASH_P_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1983},
    {"G_KV1COM/GMK/KV1_GMK_DASH_P_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1984},
    {"G_KV1COM/GMK/KV1_GMK_GOAL_PNL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1992},
    {"G_KV1COM/GMK/KV1_GMK_GOAL_PNL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1993},
    {"G_KV1COM/GMK/KV1_GMK_P_MARKER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1995},
    {"G_KV1COM/GMK/KV1_GMK_P_MARKER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1996},
    {"G_KV1COM/GMK/KV1_GMK_P_MARKER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1997},
    {"G_KV1COM/GMK/KV1_GMK_P_MARKER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1998},
    {"G_KV1COM/GMK/KV1_GMK_ITEM_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1940},
    {"G_KV1COM/GMK/KV1_GMK_ITEM_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1941},
    {"G_KV1COM/GMK/KV1_GMK_ANIMAL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2026},
    {"G_KV1COM/GMK/KV1_GMK_ANIMAL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2027},
    {"G_KV1COM/GMK/KV1_GMK_ANIMAL_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2028},
    {"G_KV1COM/GMK/KV1_GMK_SS_RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2036},
    {"G_KV1COM/GMK/KV1_GMK_SS_RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2037},
};

// Model sets that several lists load.
constexpr GM_LOAD_DESC kCapsule[] = {
    {"G_COM/GMK/VI2_GMK_CAPSULE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2016},
    {"G_COM/GMK/VI2_GMK_CAPSULE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2017},
    {"G_COM/GMK/VI2_GMK_CAPSULE_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2018},
};
constexpr GM_LOAD_DESC kZone1DWall[] = {
    {"G_ZONE1/GMK/VI2_GMK_D_WALL_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2172},
    {"G_ZONE1/GMK/VI2_GMK_D_WALL_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2173},
};
constexpr GM_LOAD_DESC kZone1Water[] = {
    {"G_ZONE1/GMK/VI2_GMK_WATER_RIPPLE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2174},
    {"G_ZONE1/GMK/VI2_GMK_WATER_RIPPLE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2175},
    {"G_ZONE1/GMK/VI2_GMK_WATER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2176},
    {"G_ZONE1/GMK/VI2_GMK_WATER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2177},
    {"G_ZONE1/GMK/VI2_GMK_WATER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2178},
};
constexpr GM_LOAD_DESC kZone1Caustics[] = {
    {"G_ZONE1/GMK/VI2_GMK_WATER_CAUSTICS_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2185},
    {"G_ZONE1/GMK/VI2_GMK_WATER_CAUSTICS_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2186},
    {"G_ZONE1/GMK/VI2_GMK_WATER_CAUSTICS_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2187},
};
constexpr GM_LOAD_DESC kZone1Sconce[] = {
    {"G_ZONE1/GMK/VI2_GMK_SCONCE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2194},
    {"G_ZONE1/GMK/VI2_GMK_SCONCE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2195},
};
// A map list: the act's map, the five files of its zone's map set, then the
// far scenery with its setting and the decorations where the stage has them.
constexpr GM_LOAD_DESC kMapZone1[] = {
    {"G_ZONE1/MAP/ZONE1_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_ZONE1/MAP/ZONE1_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_ZONE1/MAP/ZONE1_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_ZONE1/MAP/ZONE1_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_ZONE1/MAP/ZONE1_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage0MapAct[] = {
    {"G_ZONE1/MAP/ZONE11_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage0MapScenery[] = {
    {"G_ZONE1/MAPFAR/VI2_MAPFAR_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE1/DECO/VI2_DECO_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage0Map = gmRowsJoin(kStage0MapAct, kMapZone1, kStage0MapScenery);
constexpr GM_LOAD_DESC kStage0Eff[] = {
    {"G_COM/EFF/VI2_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E002.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 6},
    {"G_KV1COM/EFF/KV1_EFF_E004.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 7},
    {"G_COM/EFF/VI2_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_ZONE1/EFF/VI2_EFF_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"G_COM/EFF/VI2_EFF_SHUNE.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 15},
    {"G_COM/EFF/VI2_EFF_PIRA.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 17},
    {"G_COM/EFF/VI2_EFF_HOPPER.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 18},
    {"G_COM/EFF/VI2_EFF_URI.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 16},
    {"G_ZONE1/EFF/VI2_EFF_BOSS1.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 27},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
    {"CUTSCENE/SCENE01/VI2_EFF_CUT01.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 34},
};
constexpr GM_LOAD_DESC kEneCommon[] = {
    {"G_COM/ENE/VI2_ENE_HARI_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1726},
    {"G_COM/ENE/VI2_ENE_HARI_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1727},
    {"G_COM/ENE/VI2_ENE_HARI_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1728},
    {"G_COM/ENE/VI2_ENE_URI_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1780},
    {"G_COM/ENE/VI2_ENE_URI_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1781},
    {"G_COM/ENE/VI2_ENE_URI_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1782},
};
constexpr GM_LOAD_DESC kStage0EneOwn[] = {
    {"G_ZONE1/ENE/VI2_ENE_SHUNE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1770},
    {"G_ZONE1/ENE/VI2_ENE_SHUNE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1771},
    {"G_ZONE1/ENE/VI2_ENE_SHUNE_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1772},
    {"G_ZONE1/ENE/VI2_ENE_SHUNE_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1773},
    {"G_ZONE1/ENE/VI2_ENE_PIRA_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1774},
    {"G_ZONE1/ENE/VI2_ENE_PIRA_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1775},
    {"G_ZONE1/ENE/VI2_ENE_PIRA_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1776},
    {"G_ZONE1/ENE/VI2_ENE_HOPPER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1777},
    {"G_ZONE1/ENE/VI2_ENE_HOPPER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1778},
    {"G_ZONE1/ENE/VI2_ENE_HOPPER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1779},
};
constexpr auto kStage0Ene = gmRowsJoin(kEneCommon, kStage0EneOwn);
constexpr GM_LOAD_DESC kZone1Base[] = {
    {"G_ZONE1/GMK/VI2_GMK_LAND_01_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1954},
    {"G_ZONE1/GMK/VI2_GMK_LAND_01_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1955},
    {"G_ZONE1/GMK/VI2_GMK_B_OBJ_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1951},
    {"G_ZONE1/GMK/VI2_GMK_B_OBJ_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1952},
    {"G_ZONE1/GMK/VI2_GMK_B_WALL_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1948},
    {"G_ZONE1/GMK/VI2_GMK_B_WALL_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1949},
};
constexpr GM_LOAD_DESC kStage0GmkSwitches[] = {
    {"G_ZONE1/GMK/VI2_GMK_ROTARY_SW_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2166},
    {"G_ZONE1/GMK/VI2_GMK_ROTARY_SW_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2167},
    {"G_ZONE1/GMK/VI2_GMK_ROTARY_SW_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2168},
    {"G_ZONE1/GMK/VI2_GMK_PSTAND_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1978},
    {"G_ZONE1/GMK/VI2_GMK_PSTAND_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1979},
    {"G_ZONE1/GMK/VI2_GMK_PSTAND_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1980},
};
constexpr GM_LOAD_DESC kStage0GmkFall[] = {
    {"G_ZONE1/GMK/VI2_GMK_WATERFALL_SPLIT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2183},
    {"G_ZONE1/GMK/VI2_GMK_WATERFALL_SPLIT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2184},
};
constexpr auto kStage0Gmk = gmRowsJoin(kZone1Base, kStage0GmkSwitches, kZone1DWall, kZone1Water, kStage0GmkFall, kZone1Caustics, kZone1Sconce);
constexpr GM_LOAD_DESC kStage0Env[] = {
    {"G_ZONE1/STENV/STAGE_ENV_ZONE1.GPB", gmLoadReadMode0, nullptr, gmLoadOnStageEnv, -1},
};
constexpr GM_LOAD_DESC kStage1MapAct[] = {
    {"G_ZONE1/MAP/ZONE12_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage1Map = gmRowsJoin(kStage1MapAct, kMapZone1, kStage0MapScenery);
constexpr GM_LOAD_DESC kStage1GmkJetWall[] = {
    {"G_ZONE1/GMK/VI2_GMK_JETWALL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2162},
    {"G_ZONE1/GMK/VI2_GMK_JETWALL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2163},
    {"G_ZONE1/GMK/VI2_GMK_JETWALL_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2164},
    {"G_ZONE1/GMK/VI2_GMK_JETWALL_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2165},
};
constexpr GM_LOAD_DESC kStage1GmkBalance[] = {
    {"G_ZONE1/GMK/VI2_GMK_BALANCE_LAND_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2179},
    {"G_ZONE1/GMK/VI2_GMK_BALANCE_LAND_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2180},
    {"G_ZONE1/GMK/VI2_GMK_BALANCE_LAND_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2181},
    {"G_ZONE1/GMK/VI2_GMK_BALANCE_LAND_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2182},
};
constexpr auto kStage1Gmk = gmRowsJoin(kZone1Base, kStage1GmkJetWall, kZone1DWall, kZone1Water, kStage1GmkBalance, kZone1Caustics, kZone1Sconce);
constexpr GM_LOAD_DESC kStage2MapAct[] = {
    {"G_ZONE1/MAP/ZONE13_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage2MapScenery[] = {
    {"G_ZONE1/MAPFAR/VI2_MAPFAR_ZONE1_N.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE1/DECO/VI2_DECO_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage2Map = gmRowsJoin(kStage2MapAct, kMapZone1, kStage2MapScenery);
constexpr GM_LOAD_DESC kStage2GmkPillars[] = {
    {"G_ZONE1/GMK/VI2_GMK_B_PILLER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2156},
    {"G_ZONE1/GMK/VI2_GMK_B_PILLER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2157},
    {"G_ZONE1/GMK/VI2_GMK_B_PILLER_D_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2158},
    {"G_ZONE1/GMK/VI2_GMK_B_PILLER_D_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2159},
    {"G_ZONE1/GMK/VI2_GMK_FLT_PLR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2169},
    {"G_ZONE1/GMK/VI2_GMK_FLT_PLR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2170},
    {"G_ZONE1/GMK/VI2_GMK_FLT_PLR_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2171},
};
constexpr auto kStage2Gmk = gmRowsJoin(kZone1Base, kStage2GmkPillars, kZone1DWall, kZone1Water, kZone1Caustics, kZone1Sconce);
constexpr GM_LOAD_DESC kStage3MapAct[] = {
    {"G_ZONE1/MAP/ZONE1BOSS_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage3Map = gmRowsJoin(kStage3MapAct, kMapZone1, kStage2MapScenery);
constexpr GM_LOAD_DESC kStage3Ene[] = {
    {"G_ZONE1/BOSS/VI2_BOSS01.KYB", gmLoadReadMode0, nullptr, gmLoadOnBoss, -1},
};
constexpr GM_LOAD_DESC kStage3GmkLand[] = {
    {"G_ZONE1/BOSS/VI2_BOSS01_LAND_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2191},
    {"G_ZONE1/BOSS/VI2_BOSS01_LAND_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2192},
    {"G_ZONE1/BOSS/VI2_BOSS01_LAND_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2193},
};
constexpr auto kStage3Gmk = gmRowsJoin(kCapsule, kStage3GmkLand, kZone1Sconce);
constexpr GM_LOAD_DESC kMapZone2A[] = {
    {"G_ZONE2/MAP/ZONE2A_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_ZONE2/MAP/ZONE2A_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_ZONE2/MAP/ZONE2A_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_ZONE2/MAP/ZONE2A_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_ZONE2/MAP/ZONE2A_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage4MapAct[] = {
    {"G_ZONE2/MAP/ZONE21A_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage4MapScenery[] = {
    {"G_ZONE2/MAPFAR/VI2_MAPFAR_ZONE2.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE2/DECO/VI2_DECO_ZONE2.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage4Map = gmRowsJoin(kStage4MapAct, kMapZone2A, kStage4MapScenery);
constexpr GM_LOAD_DESC kStage4Eff[] = {
    {"G_COM/EFF/VI2_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_COM/EFF/VI2_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_COM/EFF/VI2_EFF_URI.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 16},
    {"G_COM/EFF/VI2_EFF_PIRA.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 17},
    {"G_COM/EFF/VI2_EFF_AZARA.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 22},
    {"G_COM/EFF/VI2_EFF_SNOW.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 23},
    {"G_ZONE2/EFF/VI2_EFF_ZONE2.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
};
constexpr GM_LOAD_DESC kStage4EneOwn[] = {
    {"G_ZONE2/ENE/VI2_ENE_SHY_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1795},
    {"G_ZONE2/ENE/VI2_ENE_SHY_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1796},
    {"G_ZONE2/ENE/VI2_ENE_SHY_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1797},
    {"G_ZONE2/ENE/VI2_ENE_SNOW_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1798},
    {"G_ZONE2/ENE/VI2_ENE_SNOW_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1799},
    {"G_ZONE2/ENE/VI2_ENE_SNOW_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1800},
};
constexpr auto kStage4Ene = gmRowsJoin(kEneCommon, kStage4EneOwn);
constexpr GM_LOAD_DESC kZone2Base[] = {
    {"G_ZONE2/GMK/VI2_GMK_LAND_02_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1956},
    {"G_ZONE2/GMK/VI2_GMK_LAND_02_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1957},
    {"G_ZONE2/GMK/VI2_GMK_LAND_02_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1958},
    {"G_ZONE2/GMK/VI2_GMK_LAND_02_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1959},
    {"G_ZONE2/GMK/VI2_GMK_B_OBJ_2_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1951},
    {"G_ZONE2/GMK/VI2_GMK_B_OBJ_2_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1952},
    {"G_ZONE2/GMK/VI2_GMK_B_WALL_2_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1948},
    {"G_ZONE2/GMK/VI2_GMK_B_WALL_2_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1949},
};
constexpr GM_LOAD_DESC kZone2FlowerTorch[] = {
    {"G_ZONE2/GMK/VI2_GMK_DECO_FLOWER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2252},
    {"G_ZONE2/GMK/VI2_GMK_DECO_FLOWER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2253},
    {"G_ZONE2/GMK/VI2_GMK_DECO_FLOWER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2254},
    {"G_ZONE2/GMK/VI2_GMK_TORCH_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2194},
    {"G_ZONE2/GMK/VI2_GMK_TORCH_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2195},
    {"G_ZONE2/GMK/VI2_GMK_TORCH_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2196},
    {"G_ZONE2/GMK/VI2_GMK_TORCH_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2197},
};
constexpr GM_LOAD_DESC kZone2Snowfall[] = {
    {"G_ZONE2/GMK/VI2_GMK_SNOWFALL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2272},
    {"G_ZONE2/GMK/VI2_GMK_SNOWFALL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2273},
};
constexpr GM_LOAD_DESC kStage4GmkSnow[] = {
    {"G_ZONE2/GMK/VI2_GMK_SNOW_BALL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2213},
    {"G_ZONE2/GMK/VI2_GMK_SNOW_BALL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2214},
    {"G_ZONE2/GMK/VI2_GMK_AVLNCH_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2219},
    {"G_ZONE2/GMK/VI2_GMK_AVLNCH_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2220},
    {"G_ZONE2/GMK/VI2_GMK_AVLNCH_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2221},
    {"G_ZONE2/GMK/VI2_GMK_AVLNCH_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2222},
    {"G_ZONE2/GMK/VI2_GMK_AVLNCH_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2223},
    {"G_ZONE2/GMK/VI2_GMK_SNOW_PLOUGH_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2234},
    {"G_ZONE2/GMK/VI2_GMK_SNOW_PLOUGH_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2235},
    {"G_ZONE2/GMK/VI2_GMK_SNOW_PLOUGH_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2236},
};
constexpr auto kStage4Gmk = gmRowsJoin(kZone2Base, kZone1DWall, kStage4GmkSnow, kZone2FlowerTorch, kZone2Snowfall);
constexpr GM_LOAD_DESC kStage4Env[] = {
    {"G_ZONE2/STENV/STAGE_ENV_ZONE2.GPB", gmLoadReadMode0, nullptr, gmLoadOnStageEnv, -1},
};
constexpr GM_LOAD_DESC kMapZone2B[] = {
    {"G_ZONE2/MAP/ZONE2B_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_ZONE2/MAP/ZONE2B_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_ZONE2/MAP/ZONE2B_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_ZONE2/MAP/ZONE2B_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_ZONE2/MAP/ZONE2B_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage5MapAct[] = {
    {"G_ZONE2/MAP/ZONE22B_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage5Map = gmRowsJoin(kStage5MapAct, kMapZone2B, kStage4MapScenery);
constexpr GM_LOAD_DESC kStage5GmkRail[] = {
    {"G_ZONE2/GMK/VI2_GMK_RAIL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2215},
    {"G_ZONE2/GMK/VI2_GMK_RAIL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2216},
    {"G_ZONE2/GMK/VI2_GMK_RAIL_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2217},
    {"G_ZONE2/GMK/VI2_GMK_RAIL_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2218},
};
constexpr auto kStage5Gmk = gmRowsJoin(kZone2Base, kZone1DWall, kStage5GmkRail, kZone2FlowerTorch);
constexpr GM_LOAD_DESC kMapZone2C[] = {
    {"G_ZONE2/MAP/ZONE2C_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_ZONE2/MAP/ZONE2C_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_ZONE2/MAP/ZONE2C_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_ZONE2/MAP/ZONE2C_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_ZONE2/MAP/ZONE2C_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage6MapAct[] = {
    {"G_ZONE2/MAP/ZONE23C_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage6Map = gmRowsJoin(kStage6MapAct, kMapZone2C, kStage4MapScenery);
constexpr GM_LOAD_DESC kStage6EneOwn[] = {
    {"G_ZONE1/ENE/VI2_ENE_PIRA_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1774},
    {"G_ZONE1/ENE/VI2_ENE_PIRA_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1775},
    {"G_ZONE1/ENE/VI2_ENE_PIRA_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1776},
    {"G_ZONE2/ENE/VI2_ENE_AZARA_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1792},
    {"G_ZONE2/ENE/VI2_ENE_AZARA_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1793},
    {"G_ZONE2/ENE/VI2_ENE_AZARA_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1794},
};
constexpr auto kStage6Ene = gmRowsJoin(kEneCommon, kStage6EneOwn, kStage4EneOwn);
constexpr GM_LOAD_DESC kStage6GmkFrozen[] = {
    {"G_ZONE2/GMK/VI2_GMK_FROZEN_WATER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2237},
    {"G_ZONE2/GMK/VI2_GMK_FROZEN_WATER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2238},
    {"G_ZONE2/GMK/VI2_GMK_FROZEN_WATER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2239},
};
constexpr auto kStage6Gmk = gmRowsJoin(kZone2Base, kZone1DWall, kStage6GmkFrozen, kZone2FlowerTorch, kZone2Snowfall, kZone1Water, kZone1Caustics);
constexpr GM_LOAD_DESC kStage7MapAct[] = {
    {"G_ZONE2/MAP/ZONE2BOSSB_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage7MapScenery[] = {
    {"G_ZONE2/MAPFAR/VI2_MAPFAR_ZONE2_B.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE2/DECO/VI2_DECO_ZONE2.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage7Map = gmRowsJoin(kStage7MapAct, kMapZone2B, kStage7MapScenery);
constexpr GM_LOAD_DESC kStage7EffBoss[] = {
    {"G_ZONE2/EFF/VI2_EFF_BOSS2.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 28},
};
constexpr auto kStage7Eff = gmRowsJoin(kStage4Eff, kStage7EffBoss);
constexpr GM_LOAD_DESC kRivalModels[] = {
    {"G_COM/PLY/RVX_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnRival, 2},
    {"G_COM/PLY/RVX_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnRival, 2},
    {"G_COM/PLY/RVX_T_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnRival, 2},
    {"G_COM/PLY/RVX_T_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnRival, 2},
    {"G_COM/PLY/RVX_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnRival, 2},
};
constexpr GM_LOAD_DESC kStage7EneBoss[] = {
    {"G_ZONE2/BOSS/VI2_BOSS02.KYB", gmLoadReadMode0, nullptr, gmLoadOnBoss, -1},
};
constexpr auto kStage7Ene = gmRowsJoin(kRivalModels, kStage7EneBoss);
constexpr GM_LOAD_DESC kStage7GmkRail[] = {
    {"G_ZONE2/GMK/VI2_GMK_B_RAIL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2224},
    {"G_ZONE2/GMK/VI2_GMK_B_RAIL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2225},
    {"G_ZONE2/GMK/VI2_GMK_B_RAIL_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2226},
};
constexpr auto kStage7Gmk = gmRowsJoin(kCapsule, kStage7GmkRail, kZone2FlowerTorch);
constexpr GM_LOAD_DESC kMapZone3A[] = {
    {"G_ZONE3/MAP/ZONE3A_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_ZONE3/MAP/ZONE3A_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_ZONE3/MAP/ZONE3A_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_ZONE3/MAP/ZONE3A_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_ZONE3/MAP/ZONE3A_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage8MapAct[] = {
    {"G_ZONE3/MAP/ZONE31A_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage8MapScenery[] = {
    {"G_ZONE3/MAPFAR/VI2_MAPFAR_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE3/DECO/VI2_DECO_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage8Map = gmRowsJoin(kStage8MapAct, kMapZone3A, kStage8MapScenery);
constexpr GM_LOAD_DESC kStage8Eff[] = {
    {"G_COM/EFF/VI2_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E007.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 10},
    {"G_KV1COM/EFF/KV1_EFF_E010.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 11},
    {"G_COM/EFF/VI2_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_COM/EFF/VI2_EFF_URI.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 16},
    {"G_COM/EFF/VI2_EFF_ABRY.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 24},
    {"G_COM/EFF/VI2_EFF_SANDWORM.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 25},
    {"G_COM/EFF/VI2_EFF_SCARA.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 26},
    {"G_ZONE3/EFF/VI2_EFF_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"G_ZONE3/EFF/VI2_EFF_BOSS3.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 29},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
};
constexpr GM_LOAD_DESC kStage8EneOwn[] = {
    {"G_ZONE3/ENE/VI2_ENE_SANDWORM_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1801},
    {"G_ZONE3/ENE/VI2_ENE_SANDWORM_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1802},
    {"G_ZONE3/ENE/VI2_ENE_SANDWORM_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1803},
    {"G_ZONE3/ENE/VI2_ENE_ABRY_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1804},
    {"G_ZONE3/ENE/VI2_ENE_ABRY_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1805},
    {"G_ZONE3/ENE/VI2_ENE_ABRY_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1806},
    {"G_ZONE3/ENE/VI2_ENE_SCARA_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1807},
    {"G_ZONE3/ENE/VI2_ENE_SCARA_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1808},
    {"G_ZONE3/ENE/VI2_ENE_SCARA_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1809},
    {"G_ZONE3/ENE/VI2_ENE_SCARA_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1810},
};
constexpr auto kStage8Ene = gmRowsJoin(kEneCommon, kStage8EneOwn);
constexpr GM_LOAD_DESC kStage8Gmk[] = {
    {"G_ZONE3/GMK/VI2_GMK_LAND_03_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1960},
    {"G_ZONE3/GMK/VI2_GMK_LAND_03_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1961},
    {"G_ZONE3/GMK/VI2_GMK_B_WALL_3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1948},
    {"G_ZONE3/GMK/VI2_GMK_B_WALL_3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1949},
    {"G_ZONE3/GMK/VI2_GMK_D_WALL_3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2172},
    {"G_ZONE3/GMK/VI2_GMK_D_WALL_3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2173},
    {"G_ZONE3/GMK/VI2_GMK_OILROAD_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2240},
    {"G_ZONE3/GMK/VI2_GMK_OILROAD_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2241},
    {"G_ZONE3/GMK/VI2_GMK_OILROAD_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2242},
    {"G_ZONE3/GMK/VI2_GMK_OILROAD_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2243},
    {"G_ZONE3/GMK/VI2_GMK_S_STORM_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2244},
    {"G_ZONE3/GMK/VI2_GMK_S_STORM_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2245},
    {"G_ZONE3/GMK/VI2_GMK_S_STORM_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2246},
    {"G_ZONE3/GMK/VI2_GMK_OILSLIDER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2249},
    {"G_ZONE3/GMK/VI2_GMK_OILSLIDER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2250},
    {"G_ZONE3/GMK/VI2_GMK_OILSLIDER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2251},
    {"G_ZONE3/GMK/VI2_GMK_SAND_BRANCH_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2255},
    {"G_ZONE3/GMK/VI2_GMK_SAND_BRANCH_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2256},
    {"G_ZONE3/GMK/VI2_GMK_SAND_BRANCH_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2257},
    {"G_ZONE3/GMK/VI2_GMK_SAND_BRANCH_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2258},
    {"G_ZONE3/GMK/VI2_GMK_SAND_TANK_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2266},
    {"G_ZONE3/GMK/VI2_GMK_SAND_TANK_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2267},
    {"G_ZONE3/GMK/VI2_GMK_SAND_TANK_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2268},
};
constexpr GM_LOAD_DESC kStage8Env[] = {
    {"G_ZONE3/STENV/STAGE_ENV_ZONE3.GPB", gmLoadReadMode0, nullptr, gmLoadOnStageEnv, -1},
};
constexpr GM_LOAD_DESC kMapZone3B[] = {
    {"G_ZONE3/MAP/ZONE3B_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_ZONE3/MAP/ZONE3B_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_ZONE3/MAP/ZONE3B_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_ZONE3/MAP/ZONE3B_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_ZONE3/MAP/ZONE3B_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage9MapAct[] = {
    {"G_ZONE3/MAP/ZONE32B_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage9MapScenery[] = {
    {"G_ZONE3/MAPFAR/VI2_MAPFAR_ZONE3_2.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE3/DECO/VI2_DECO_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage9Map = gmRowsJoin(kStage9MapAct, kMapZone3B, kStage9MapScenery);
constexpr GM_LOAD_DESC kStage10MapAct[] = {
    {"G_ZONE3/MAP/ZONE33A_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage10MapScenery[] = {
    {"G_ZONE3/MAPFAR/VI2_MAPFAR_ZONE3_3.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_COM/MAPFAR/MAPFAR_HEATHAZE.KYB", gmLoadReadMode0, nullptr, gmLoadOnHeatHaze, 2284},
    {"G_ZONE3/DECO/VI2_DECO_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage10Map = gmRowsJoin(kStage10MapAct, kMapZone3A, kStage10MapScenery);
constexpr GM_LOAD_DESC kStage11MapAct[] = {
    {"G_ZONE3/MAP/ZONE3BOSSB_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage11MapScenery[] = {
    {"G_ZONE3/MAPFAR/VI2_MAPFAR_ZONE3_3.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE3/DECO/VI2_DECO_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage11Map = gmRowsJoin(kStage11MapAct, kMapZone3B, kStage11MapScenery);
constexpr GM_LOAD_DESC kStage11Ene[] = {
    {"G_ZONE3/BOSS/VI2_BOSS03.KYB", gmLoadReadMode0, nullptr, gmLoadOnBoss, -1},
};
constexpr auto kStage11Gmk = gmRowsJoin(kCapsule);
constexpr GM_LOAD_DESC kMapZone4A[] = {
    {"G_ZONE4/MAP/ZONE4A_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_ZONE4/MAP/ZONE4A_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_ZONE4/MAP/ZONE4A_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_ZONE4/MAP/ZONE4A_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_ZONE4/MAP/ZONE4A_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage12MapAct[] = {
    {"G_ZONE4/MAP/ZONE41A_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage12MapScenery[] = {
    {"G_ZONE4/MAPFAR/VI2_MAPFAR_ZONE4.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE4/DECO/VI2_DECO_ZONE4.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage12Map = gmRowsJoin(kStage12MapAct, kMapZone4A, kStage12MapScenery);
constexpr GM_LOAD_DESC kStage12Eff[] = {
    {"G_COM/EFF/VI2_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E013.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 12},
    {"G_COM/EFF/VI2_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_COM/EFF/VI2_EFF_URI.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 16},
    {"G_COM/EFF/VI2_EFF_VALKYN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 19},
    {"G_COM/EFF/VI2_EFF_DAWSON.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 20},
    {"G_COM/EFF/VI2_EFF_KOKEKKO.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 21},
    {"G_ZONE4/EFF/VI2_EFF_ZONE4.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"G_ZONE4/EFF/VI2_EFF_BOSS4.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 30},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
    {"CUTSCENE/SCENE02/VI2_EFF_CUT02.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 35},
    {"CUTSCENE/SCENE03/VI2_EFF_CUT03.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 36},
};
constexpr GM_LOAD_DESC kStage12EneOwn[] = {
    {"G_ZONE4/ENE/VI2_ENE_DAWSON_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1783},
    {"G_ZONE4/ENE/VI2_ENE_DAWSON_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1784},
    {"G_ZONE4/ENE/VI2_ENE_DAWSON_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1785},
    {"G_ZONE4/ENE/VI2_ENE_VALKYN_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1786},
    {"G_ZONE4/ENE/VI2_ENE_VALKYN_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1787},
    {"G_ZONE4/ENE/VI2_ENE_VALKYN_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1788},
    {"G_ZONE4/ENE/VI2_ENE_KOKEKKO_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1789},
    {"G_ZONE4/ENE/VI2_ENE_KOKEKKO_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1790},
    {"G_ZONE4/ENE/VI2_ENE_KOKEKKO_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1791},
};
constexpr auto kStage12Ene = gmRowsJoin(kEneCommon, kStage12EneOwn);
constexpr GM_LOAD_DESC kZone4Base[] = {
    {"G_ZONE4/GMK/VI2_GMK_LAND_04_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1963},
    {"G_ZONE4/GMK/VI2_GMK_LAND_04_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1964},
    {"G_ZONE4/GMK/VI2_GMK_LAND_04_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1965},
    {"G_ZONE4/GMK/VI2_GMK_LAND_04_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1966},
    {"G_ZONE4/GMK/VI2_GMK_B_OBJ_4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1951},
    {"G_ZONE4/GMK/VI2_GMK_B_OBJ_4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1952},
    {"G_ZONE4/GMK/VI2_GMK_B_WALL_4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1948},
    {"G_ZONE4/GMK/VI2_GMK_B_WALL_4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1949},
};
constexpr GM_LOAD_DESC kZone4Tornado[] = {
    {"G_ZONE4/GMK/VI2_GMK_TORNADO_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2209},
    {"G_ZONE4/GMK/VI2_GMK_TORNADO_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2210},
    {"G_ZONE4/GMK/VI2_GMK_TORNADO_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2211},
    {"G_ZONE4/GMK/VI2_GMK_TORNADO_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2212},
};
constexpr GM_LOAD_DESC kZone4DWall[] = {
    {"G_ZONE4/GMK/VI2_GMK_D_WALL_4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2172},
    {"G_ZONE4/GMK/VI2_GMK_D_WALL_4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2173},
};
constexpr GM_LOAD_DESC kZone4MetalUnitToCloud[] = {
    {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2227},
    {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2228},
    {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2229},
    {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2230},
    {"G_COM/PLY/RVX_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2231},
    {"G_COM/PLY/RVX_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2232},
    {"G_COM/PLY/RVX_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2233},
    {"G_ZONE4/GMK/VI2_GMK_CLOUD_MAKER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2247},
    {"G_ZONE4/GMK/VI2_GMK_CLOUD_MAKER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2248},
};
constexpr auto kStage12Gmk = gmRowsJoin(kZone4Base, kZone4Tornado, kZone4DWall, kZone4MetalUnitToCloud);
constexpr GM_LOAD_DESC kStage12Tex[] = {
    {"G_COM/GXSYS/GXSYS_FAKE_BLUR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnExtraTexture, 2283},
};
constexpr GM_LOAD_DESC kStage12Env[] = {
    {"G_ZONE4/STENV/STAGE_ENV_ZONE4.GPB", gmLoadReadMode0, nullptr, gmLoadOnStageEnv, -1},
};
constexpr GM_LOAD_DESC kMapZone4B[] = {
    {"G_ZONE4/MAP/ZONE4B_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_ZONE4/MAP/ZONE4B_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_ZONE4/MAP/ZONE4B_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_ZONE4/MAP/ZONE4B_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_ZONE4/MAP/ZONE4B_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage13MapAct[] = {
    {"G_ZONE4/MAP/ZONE42B_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage13Map = gmRowsJoin(kStage13MapAct, kMapZone4B, kStage12MapScenery);
constexpr GM_LOAD_DESC kZone4Burner[] = {
    {"G_ZONE4/GMK/VI2_GMK_BURNER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2198},
    {"G_ZONE4/GMK/VI2_GMK_BURNER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2199},
    {"G_ZONE4/GMK/VI2_GMK_BURNER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2200},
};
constexpr GM_LOAD_DESC kZone4PropellerToCloud[] = {
    {"G_ZONE4/GMK/VI2_GMK_PROPELLER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2205},
    {"G_ZONE4/GMK/VI2_GMK_PROPELLER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2206},
    {"G_ZONE4/GMK/VI2_GMK_PROPELLER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2207},
    {"G_ZONE4/GMK/VI2_GMK_PROPELLER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2208},
    {"G_ZONE4/GMK/VI2_GMK_D_WALL_4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2172},
    {"G_ZONE4/GMK/VI2_GMK_D_WALL_4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2173},
    {"G_ZONE4/GMK/VI2_GMK_CLOUD_MAKER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2247},
    {"G_ZONE4/GMK/VI2_GMK_CLOUD_MAKER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2248},
};
constexpr auto kStage13Gmk = gmRowsJoin(kZone4Base, kZone4Burner, kZone4PropellerToCloud);
constexpr GM_LOAD_DESC kStage14MapAct[] = {
    {"G_ZONE4/MAP/ZONE43B_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage14MapScenery[] = {
    {"G_ZONE4/MAPFAR/VI2_MAPFAR_ZONE4_E.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE4/DECO/VI2_DECO_ZONE4.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage14Map = gmRowsJoin(kStage14MapAct, kMapZone4B, kStage14MapScenery);
constexpr GM_LOAD_DESC kZone4LRing[] = {
    {"G_ZONE4/GMK/VI2_GMK_LRING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2201},
    {"G_ZONE4/GMK/VI2_GMK_LRING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2202},
    {"G_ZONE4/GMK/VI2_GMK_LRING_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2204},
    {"G_ZONE4/GMK/VI2_GMK_LRING_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2203},
};
constexpr auto kStage14Gmk = gmRowsJoin(kZone4Base, kZone4Burner, kZone4LRing, kZone4PropellerToCloud);
constexpr GM_LOAD_DESC kStage15MapAct[] = {
    {"G_ZONE4/MAP/ZONE4BOSSB_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage15Map = gmRowsJoin(kStage15MapAct, kMapZone4B, kStage14MapScenery);
constexpr GM_LOAD_DESC kStage15Ene[] = {
    {"G_ZONE4/BOSS/VI2_BOSS04.KYB", gmLoadReadMode0, nullptr, gmLoadOnBoss, -1},
    {"G_ZONE4/ENE/VI2_ENE_VALKYN_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1786},
    {"G_ZONE4/ENE/VI2_ENE_VALKYN_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1787},
    {"G_ZONE4/ENE/VI2_ENE_VALKYN_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1788},
};
constexpr auto kStage15Gmk = gmRowsJoin(kCapsule, kZone4Tornado, kZone4MetalUnitToCloud);
constexpr GM_LOAD_DESC kMapZoneF[] = {
    {"G_ZONEF/MAP/ZONEF_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_ZONEF/MAP/ZONEF_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_ZONEF/MAP/ZONEF_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_ZONEF/MAP/ZONEF_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_ZONEF/MAP/ZONEF_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage16MapAct[] = {
    {"G_ZONEF/MAP/ZONEF1_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage16MapScenery[] = {
    {"G_ZONEF/MAPFAR/VI2_MAPFAR_ZONEF_ACT1.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONEF/DECO/VI2_DECO_ZONEF.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage16Map = gmRowsJoin(kStage16MapAct, kMapZoneF, kStage16MapScenery);
constexpr GM_LOAD_DESC kStage16Eff[] = {
    {"G_COM/EFF/VI2_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_COM/EFF/VI2_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_ZONEF/EFF/VI2_EFF_ZONEF.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"G_ZONEF/EFF/VI2_EFF_BOSSF1.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 31},
};
constexpr GM_LOAD_DESC kStage16EneBoss[] = {
    {"G_ZONEF/BOSS/VI2_BOSSF1.KYB", gmLoadReadMode0, nullptr, gmLoadOnBoss, -1},
};
constexpr auto kStage16Ene = gmRowsJoin(kRivalModels, kStage16EneBoss, kEneCommon);
constexpr GM_LOAD_DESC kZoneFCourse[] = {
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1967},
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1968},
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1969},
    {"G_ZONEF/GMK/VI2_GMK_B_WALL_F_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1948},
    {"G_ZONEF/GMK/VI2_GMK_B_WALL_F_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1949},
    {"G_ZONEF/GMK/VI2_GMK_B_WALL_F_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1950},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1951},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1952},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1953},
};
constexpr auto kStage17Gmk = gmRowsJoin(kCapsule, kZoneFCourse);
constexpr GM_LOAD_DESC kShutterSign[] = {
    {"G_ZONEF/GMK/VI2_GMK_SHUTTER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2259},
    {"G_ZONEF/GMK/VI2_GMK_SHUTTER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2260},
    {"G_ZONEF/GMK/VI2_GMK_SHUTTER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2261},
    {"G_ZONEF/GMK/VI2_GMK_SIGN_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2262},
    {"G_ZONEF/GMK/VI2_GMK_SIGN_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2263},
    {"G_ZONEF/GMK/VI2_GMK_SIGN_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2264},
    {"G_ZONEF/GMK/VI2_GMK_SIGN_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2265},
};
constexpr auto kStage16Gmk = gmRowsJoin(kStage17Gmk, kShutterSign);
constexpr GM_LOAD_DESC kStage16Env[] = {
    {"G_ZONEF/STENV/STAGE_ENV_ZONEF.GPB", gmLoadReadMode0, nullptr, gmLoadOnStageEnv, -1},
};
constexpr GM_LOAD_DESC kStage17MapAct[] = {
    {"G_ZONEF/MAP/ZONEFBOSS_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage17MapScenery[] = {
    {"G_ZONEF/MAPFAR/VI2_MAPFAR_ZONEF_ACT2.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONEF/DECO/VI2_DECO_ZONEF.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage17Map = gmRowsJoin(kStage17MapAct, kMapZoneF, kStage17MapScenery);
constexpr GM_LOAD_DESC kStage17Eff[] = {
    {"G_COM/EFF/VI2_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_ZONEF/EFF/VI2_EFF_ZONEF.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"G_ZONEF/EFF/VI2_EFF_BOSSF2.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 32},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
    {"CUTSCENE/SCENE09/VI2_EFF_CUT09.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 41},
};
constexpr GM_LOAD_DESC kStage17Ene[] = {
    {"G_ZONEF/BOSS/Vi2_BOSSF2.KYB", gmLoadReadMode0, nullptr, gmLoadOnBoss, -1},
};
constexpr GM_LOAD_DESC kStage18Map[] = {
    {"G_SS/MAP/SS01_MAP.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 0},
    {"G_SS/MAP/SS01_MAP_TEX.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 1},
    {"G_SS/MAPFAR/SS01_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
};
constexpr GM_LOAD_DESC kStage18Eff[] = {
    {"G_COM/EFF/VI2_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
};
constexpr GM_LOAD_DESC kStage18Gmk[] = {
    {"G_ZONE1/GMK/VI2_GMK_LAND_01_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1954},
    {"G_ZONE1/GMK/VI2_GMK_LAND_01_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1955},
};
constexpr GM_LOAD_DESC kStage19Map[] = {
    {"G_SS/MAP/SS01_MAP.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 0},
    {"G_SS/MAP/SS01_MAP_TEX.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 1},
    {"G_SS/MAPFAR/SS02_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
};
constexpr GM_LOAD_DESC kStage20Map[] = {
    {"G_SS/MAP/SS01_MAP.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 0},
    {"G_SS/MAP/SS01_MAP_TEX.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 1},
    {"G_SS/MAPFAR/SS03_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
};
constexpr GM_LOAD_DESC kStage21Map[] = {
    {"G_SS/MAP/SS01_MAP.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 0},
    {"G_SS/MAP/SS01_MAP_TEX.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 1},
    {"G_SS/MAPFAR/SS04_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
};
constexpr GM_LOAD_DESC kStage22Map[] = {
    {"G_SS/MAP/SS01_MAP.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 0},
    {"G_SS/MAP/SS01_MAP_TEX.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 1},
    {"G_SS/MAPFAR/SS05_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
};
constexpr GM_LOAD_DESC kStage23Map[] = {
    {"G_SS/MAP/SS01_MAP.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 0},
    {"G_SS/MAP/SS01_MAP_TEX.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 1},
    {"G_SS/MAPFAR/SS06_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
};
constexpr GM_LOAD_DESC kStage24Map[] = {
    {"G_SS/MAP/SS01_MAP.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 0},
    {"G_SS/MAP/SS01_MAP_TEX.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 1},
    {"G_SS/MAPFAR/SS07_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
};
constexpr GM_LOAD_DESC kStage25MapAct[] = {
    {"G_ZONE1/MAP/ZONE1E_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage25MapScenery[] = {
    {"G_KV1ZONE1/MAPFAR/KV1_ZONE1_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_KV1ZONE1/DECO/KV1_DECO_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage25Map = gmRowsJoin(kStage25MapAct, kMapZone1, kStage25MapScenery);
constexpr GM_LOAD_DESC kStage25Eff[] = {
    {"G_KV1COM/EFF/KV1_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E002.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 6},
    {"G_KV1COM/EFF/KV1_EFF_E004.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 7},
    {"G_KV1ZONE1/EFF/KV1_EFF_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
};
constexpr GM_LOAD_DESC kStage25Ene[] = {
    {"G_ZONE3/BOSS/BOSS03.KYB", gmLoadReadMode0, nullptr, gmLoadOnBoss, -1},
};
constexpr GM_LOAD_DESC kStage25Gmk[] = {
    {"G_KV1ZONE1/GMK/KV1_GMK_LAND_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1954},
    {"G_KV1ZONE1/GMK/KV1_GMK_LAND_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1955},
    {"G_COM/RING/RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2103},
    {"G_COM/RING/RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2104},
    {"DEMO/STFRL/D_STFRL_FONT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2105},
    {"DEMO/CMN/D_CMN_WIN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2106},
    {"DEMO/STFRL/D_STFRL_IMG000.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2107},
    {"DEMO/CMN/D_CMN_TEX_JP.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2108},
    {"DEMO/CMN/D_CMN_TEX_US.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2109},
    {"DEMO/CMN/D_CMN_TEX_FR.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2110},
    {"DEMO/CMN/D_CMN_TEX_IT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2111},
    {"DEMO/CMN/D_CMN_TEX_GE.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2112},
    {"DEMO/CMN/D_CMN_TEX_SP.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2113},
    {"DEMO/STFRL/D_STFRL_END.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2114},
    {"DEMO/STFRL/D_STFRL_END_JP.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2115},
    {"DEMO/STFRL/D_STFRL_END_US.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2116},
    {"DEMO/STFRL/D_STFRL_END_FR.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2117},
    {"DEMO/STFRL/D_STFRL_END_IT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2118},
    {"DEMO/STFRL/D_STFRL_END_GE.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2119},
    {"DEMO/STFRL/D_STFRL_END_SP.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2120},
};
constexpr GM_LOAD_DESC kStage26MapAct[] = {
    {"G_ZONE4/MAP/CUTSCENE03B_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage26Map = gmRowsJoin(kStage26MapAct, kMapZone4B, kStage14MapScenery);
constexpr GM_LOAD_DESC kStage27Ene[] = {
    {"G_KV1COM/ENE/KV1_ENE_HARI_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1726},
    {"G_KV1COM/ENE/KV1_ENE_HARI_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1727},
    {"G_KV1COM/ENE/KV1_ENE_HARI_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1728},
    {"G_COM/ENE/VI2_ENE_URI_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1780},
    {"G_COM/ENE/VI2_ENE_URI_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1781},
    {"G_COM/ENE/VI2_ENE_URI_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1782},
};
constexpr auto kStage26Ene = gmRowsJoin(kRivalModels, kStage27Ene);
constexpr GM_LOAD_DESC kStage26Gmk[] = {
    {"G_ZONE4/GMK/VI2_GMK_LAND_04_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1965},
};
constexpr GM_LOAD_DESC kStage27MapAct[] = {
    {"G_ZONEF/MAP/CUTSCENE09_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage27Map = gmRowsJoin(kStage27MapAct, kMapZoneF, kStage17MapScenery);
constexpr GM_LOAD_DESC kStage27Eff[] = {
    {"G_COM/EFF/VI2_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E013.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 12},
    {"G_COM/EFF/VI2_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_COM/EFF/VI2_EFF_URI.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 16},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
    {"CUTSCENE/SCENE09/VI2_EFF_CUT09.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 41},
    {"G_ZONEF/EFF/VI2_EFF_ZONEF.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"G_ZONEF/EFF/VI2_EFF_BOSSF1.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 31},
};
constexpr GM_LOAD_DESC kStage27GmkCourse[] = {
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1967},
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1968},
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1969},
    {"G_ZONE1/GMK/VI2_GMK_B_WALL_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1948},
    {"G_ZONE1/GMK/VI2_GMK_B_WALL_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1949},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1951},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1952},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1953},
};
constexpr auto kStage27Gmk = gmRowsJoin(kCapsule, kStage27GmkCourse);
constexpr GM_LOAD_DESC kMapCampaign1[] = {
    {"G_KV1ZONE1/MAP/ZONE1_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_KV1ZONE1/MAP/ZONE1_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_KV1ZONE1/MAP/ZONE1_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_KV1ZONE1/MAP/ZONE1_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_KV1ZONE1/MAP/ZONE1_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage28MapAct[] = {
    {"G_KV1ZONE1/MAP/ZONE11_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage28Map = gmRowsJoin(kStage28MapAct, kMapCampaign1, kStage25MapScenery);
constexpr GM_LOAD_DESC kStage28Eff[] = {
    {"G_KV1COM/EFF/KV1_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E002.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 6},
    {"G_KV1COM/EFF/KV1_EFF_E004.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 7},
    {"G_KV1COM/EFF/KV1_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_KV1ZONE1/EFF/KV1_EFF_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
};
constexpr GM_LOAD_DESC kStage28Ene[] = {
    {"G_KV1COM/ENE/KV1_ENE_HARI_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1726},
    {"G_KV1COM/ENE/KV1_ENE_HARI_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1727},
    {"G_KV1COM/ENE/KV1_ENE_HARI_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1728},
    {"G_KV1ZONE1/ENE/KV1_ENE_MOTORA_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1729},
    {"G_KV1ZONE1/ENE/KV1_ENE_MOTORA_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1730},
    {"G_KV1ZONE1/ENE/KV1_ENE_MOTORA_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1731},
    {"G_KV1ZONE1/ENE/KV1_ENE_GABU_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1732},
    {"G_KV1ZONE1/ENE/KV1_ENE_GABU_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1733},
    {"G_KV1ZONE1/ENE/KV1_ENE_GABU_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1734},
    {"G_KV1ZONE1/ENE/KV1_ENE_STING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1735},
    {"G_KV1ZONE1/ENE/KV1_ENE_STING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1736},
    {"G_KV1ZONE1/ENE/KV1_ENE_STING_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1737},
    {"G_KV1ZONE1/ENE/KV1_ENE_MEREON_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1738},
    {"G_KV1ZONE1/ENE/KV1_ENE_MEREON_R_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1739},
    {"G_KV1ZONE1/ENE/KV1_ENE_MEREON_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1740},
    {"G_KV1ZONE1/ENE/KV1_ENE_MEREON_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1741},
};
constexpr GM_LOAD_DESC kStage28Gmk[] = {
    {"G_KV1ZONE1/GMK/KV1_GMK_LAND_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1954},
    {"G_KV1ZONE1/GMK/KV1_GMK_LAND_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1955},
    {"G_KV1ZONE1/GMK/KV1_GMK_T_ROPE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1985},
    {"G_KV1ZONE1/GMK/KV1_GMK_T_ROPE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1986},
    {"G_KV1ZONE1/GMK/KV1_GMK_T_ROPE_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1987},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_LAND1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1945},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_LAND1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1946},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_LAND1_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1947},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_OBJ_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1951},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_OBJ_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1952},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_WALL1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1948},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_WALL1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1949},
    {"G_KV1ZONE1/GMK/KV1_GMK_BRIDGE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2034},
    {"G_KV1ZONE1/GMK/KV1_GMK_BRIDGE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2035},
};
constexpr GM_LOAD_DESC kMapCampaign2[] = {
    {"G_KV1ZONE2/MAP/ZONE2_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_KV1ZONE2/MAP/ZONE2_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_KV1ZONE2/MAP/ZONE2_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_KV1ZONE2/MAP/ZONE2_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_KV1ZONE2/MAP/ZONE2_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage29MapAct[] = {
    {"G_KV1ZONE2/MAP/ZONE21_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage29MapScenery[] = {
    {"G_KV1ZONE2/MAPFAR/KV1_ZONE2_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_KV1ZONE2/DECO/KV1_DECO_ZONE2.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage29Map = gmRowsJoin(kStage29MapAct, kMapCampaign2, kStage29MapScenery);
constexpr GM_LOAD_DESC kStage29Eff[] = {
    {"G_KV1COM/EFF/KV1_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E005.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 8},
    {"G_KV1COM/EFF/KV1_EFF_E006.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 9},
    {"G_KV1COM/EFF/KV1_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_KV1ZONE2/EFF/KV1_EFF_ZONE2.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
};
constexpr GM_LOAD_DESC kStage29Ene[] = {
    {"G_KV1COM/ENE/KV1_ENE_HARI_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1726},
    {"G_KV1COM/ENE/KV1_ENE_HARI_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1727},
    {"G_KV1COM/ENE/KV1_ENE_HARI_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1728},
    {"G_KV1ZONE2/ENE/KV1_ENE_GARDON_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1745},
    {"G_KV1ZONE2/ENE/KV1_ENE_GARDON_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1746},
    {"G_KV1ZONE2/ENE/KV1_ENE_GARDON_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1747},
    {"G_KV1ZONE2/ENE/KV1_ENE_HARO_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1755},
    {"G_KV1ZONE2/ENE/KV1_ENE_HARO_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1756},
    {"G_KV1ZONE2/ENE/KV1_ENE_HARO_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1757},
};
constexpr GM_LOAD_DESC kStage29Gmk[] = {
    {"G_KV1ZONE2/GMK/KV1_GMK_LAND_2_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1956},
    {"G_KV1ZONE2/GMK/KV1_GMK_LAND_2_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1957},
    {"G_KV1ZONE2/GMK/KV1_GMK_LAND_2_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1958},
    {"G_KV1ZONE2/GMK/KV1_GMK_LAND_2_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1959},
    {"G_KV1ZONE2/GMK/KV1_GMK_BUMPER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2008},
    {"G_KV1ZONE2/GMK/KV1_GMK_BUMPER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2009},
    {"G_KV1ZONE2/GMK/KV1_GMK_BUMPER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2010},
    {"G_KV1ZONE2/GMK/KV1_GMK_BUMPER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2011},
    {"G_KV1ZONE2/GMK/KV1_GMK_BOBBIN_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2019},
    {"G_KV1ZONE2/GMK/KV1_GMK_BOBBIN_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2020},
    {"G_KV1ZONE2/GMK/KV1_GMK_BOBBIN_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2021},
    {"G_KV1ZONE2/GMK/KV1_GMK_BOBBIN_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2022},
    {"G_KV1ZONE2/GMK/KV1_GMK_FLIPPER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2023},
    {"G_KV1ZONE2/GMK/KV1_GMK_FLIPPER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2024},
    {"G_KV1ZONE2/GMK/KV1_GMK_FLIPPER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2025},
    {"G_KV1ZONE2/GMK/KV1_GMK_STOPPER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2003},
    {"G_KV1ZONE2/GMK/KV1_GMK_STOPPER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2004},
    {"G_KV1ZONE2/GMK/KV1_GMK_STOPPER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2005},
    {"G_KV1ZONE2/GMK/KV1_GMK_SLOT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2029},
    {"G_KV1ZONE2/GMK/KV1_GMK_SLOT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2030},
    {"G_KV1ZONE2/GMK/KV1_GMK_SLOT_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2031},
    {"G_KV1ZONE2/GMK/KV1_GMK_SP_CTPLT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2038},
    {"G_KV1ZONE2/GMK/KV1_GMK_SP_CTPLT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2039},
    {"G_KV1ZONE2/GMK/KV1_GMK_SP_CTPLT_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2040},
    {"G_KV1ZONE2/GMK/KV1_GMK_SP_CTPLT_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2041},
    {"G_KV1ZONE2/GMK/KV1_GMK_B_OBJ_2_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1951},
    {"G_KV1ZONE2/GMK/KV1_GMK_B_OBJ_2_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1952},
};
constexpr GM_LOAD_DESC kMapCampaign3[] = {
    {"G_KV1ZONE3/MAP/ZONE3_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_KV1ZONE3/MAP/ZONE3_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_KV1ZONE3/MAP/ZONE3_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_KV1ZONE3/MAP/ZONE3_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_KV1ZONE3/MAP/ZONE3_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage30MapAct[] = {
    {"G_KV1ZONE3/MAP/ZONE31_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage30MapScenery[] = {
    {"G_KV1ZONE3/MAPFAR/KV1_ZONE3_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_KV1ZONE3/DECO/KV1_DECO_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
    {"G_KV1ZONE3/GMK/KV1_GMK_WATER_SF_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnWaterModel, -1},
};
constexpr auto kStage30Map = gmRowsJoin(kStage30MapAct, kMapCampaign3, kStage30MapScenery);
constexpr GM_LOAD_DESC kStage30Eff[] = {
    {"G_KV1COM/EFF/KV1_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E007.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 10},
    {"G_KV1COM/EFF/KV1_EFF_E010.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 11},
    {"G_KV1COM/EFF/KV1_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_KV1ZONE3/EFF/KV1_EFF_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
    {"CUTSCENE/SCENE06/VI2_EFF_CUT06.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 39},
};
constexpr GM_LOAD_DESC kStage30Ene[] = {
    {"G_KV1COM/ENE/KV1_ENE_HARI_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1726},
    {"G_KV1COM/ENE/KV1_ENE_HARI_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1727},
    {"G_KV1COM/ENE/KV1_ENE_HARI_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1728},
    {"G_KV1ZONE3/ENE/KV1_ENE_MOGU_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1742},
    {"G_KV1ZONE3/ENE/KV1_ENE_MOGU_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1743},
    {"G_KV1ZONE3/ENE/KV1_ENE_MOGU_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1744},
    {"G_KV1ZONE3/ENE/KV1_ENE_UNIDES_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1758},
    {"G_KV1ZONE3/ENE/KV1_ENE_UNIDES_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1759},
    {"G_KV1ZONE3/ENE/KV1_ENE_UNIDES_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1760},
    {"G_KV1ZONE3/ENE/KV1_ENE_UNIUNI_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1761},
    {"G_KV1ZONE3/ENE/KV1_ENE_UNIUNI_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1762},
    {"G_KV1ZONE3/ENE/KV1_ENE_UNIUNI_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1763},
    {"G_KV1ZONE3/ENE/KV1_ENE_BUKU_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1764},
    {"G_KV1ZONE3/ENE/KV1_ENE_BUKU_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1765},
    {"G_KV1ZONE3/ENE/KV1_ENE_BUKU_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1766},
};
constexpr GM_LOAD_DESC kStage30Gmk[] = {
    {"G_KV1ZONE3/GMK/KV1_GMK_LAND_3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1960},
    {"G_KV1ZONE3/GMK/KV1_GMK_LAND_3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1961},
    {"G_KV1ZONE3/GMK/KV1_GMK_LAND_3_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1962},
    {"G_KV1ZONE3/GMK/KV1_GMK_ROCK_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1970},
    {"G_KV1ZONE3/GMK/KV1_GMK_ROCK_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1971},
    {"G_KV1ZONE3/GMK/KV1_GMK_ROCK_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1972},
    {"G_KV1ZONE3/GMK/KV1_GMK_WATER_SLIDER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1988},
    {"G_KV1ZONE3/GMK/KV1_GMK_WATER_SLIDER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1989},
    {"G_KV1ZONE3/GMK/KV1_GMK_WATER_SLIDER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1990},
    {"G_KV1ZONE3/GMK/KV1_GMK_WATER_SLIDER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1991},
    {"G_KV1ZONE3/GMK/KV1_GMK_SPEAR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2012},
    {"G_KV1ZONE3/GMK/KV1_GMK_SPEAR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2013},
    {"G_KV1ZONE3/GMK/KV1_GMK_PRESSWALL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2047},
    {"G_KV1ZONE3/GMK/KV1_GMK_PRESSWALL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2048},
    {"G_KV1ZONE3/GMK/KV1_GMK_B_OBJ_3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1951},
    {"G_KV1ZONE3/GMK/KV1_GMK_B_OBJ_3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1952},
    {"G_KV1ZONE3/GMK/KV1_GMK_B_WALL3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1948},
    {"G_KV1ZONE3/GMK/KV1_GMK_B_WALL3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1949},
    {"G_KV1ZONE3/GMK/KV1_GMK_SWITCH3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2081},
    {"G_KV1ZONE3/GMK/KV1_GMK_SWITCH3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2082},
    {"G_KV1ZONE3/GMK/KV1_GMK_SWITCH3_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2083},
    {"G_KV1ZONE3/GMK/KV1_GMK_SW_WALL3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2084},
    {"G_KV1ZONE3/GMK/KV1_GMK_SW_WALL3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2085},
    {"G_KV1ZONE3/GMK/KV1_GMK_SW_WALL3_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2086},
};
constexpr GM_LOAD_DESC kMapCampaign4[] = {
    {"G_KV1ZONE4/MAP/ZONE4_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 1},
    {"G_KV1ZONE4/MAP/ZONE4_T.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 2},
    {"G_KV1ZONE4/MAP/ZONE4_ATTR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 3},
    {"G_KV1ZONE4/MAP/ZONE4_M_M.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 4},
    {"G_KV1ZONE4/MAP/ZONE4_M_V.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 5},
};
constexpr GM_LOAD_DESC kStage31MapAct[] = {
    {"G_KV1ZONE4/MAP/ZONE41_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr GM_LOAD_DESC kStage31MapScenery[] = {
    {"G_KV1ZONE4/DECO/KV1_DECO_ZONE4.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage31Map = gmRowsJoin(kStage31MapAct, kMapCampaign4, kStage31MapScenery);
constexpr GM_LOAD_DESC kStage31Eff[] = {
    {"G_KV1COM/EFF/KV1_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E013.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 12},
    {"G_KV1COM/EFF/KV1_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_KV1ZONE4/EFF/KV1_EFF_ZONE4.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
    {"CUTSCENE/SCENE04/VI2_EFF_CUT04.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 37},
    {"CUTSCENE/SCENE05/VI2_EFF_CUT05.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 38},
};
constexpr GM_LOAD_DESC kStage31Ene[] = {
    {"G_KV1COM/ENE/KV1_ENE_HARI_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1726},
    {"G_KV1COM/ENE/KV1_ENE_HARI_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1727},
    {"G_KV1COM/ENE/KV1_ENE_HARI_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1728},
    {"G_KV1ZONE4/ENE/KV1_ENE_T_STAR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1748},
    {"G_KV1ZONE4/ENE/KV1_ENE_T_STAR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1749},
    {"G_KV1ZONE4/ENE/KV1_ENE_T_STAR_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1750},
    {"G_KV1ZONE4/ENE/KV1_ENE_T_STAR_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1751},
    {"G_KV1ZONE4/ENE/KV1_ENE_KANI_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1752},
    {"G_KV1ZONE4/ENE/KV1_ENE_KANI_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1753},
    {"G_KV1ZONE4/ENE/KV1_ENE_KANI_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1754},
    {"G_KV1ZONE4/ENE/KV1_ENE_KAMA_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1767},
    {"G_KV1ZONE4/ENE/KV1_ENE_KAMA_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1768},
    {"G_KV1ZONE4/ENE/KV1_ENE_KAMA_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1769},
};
constexpr GM_LOAD_DESC kStage31Gmk[] = {
    {"G_KV1ZONE4/GMK/KV1_GMK_LAND_4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1963},
    {"G_KV1ZONE4/GMK/KV1_GMK_LAND_4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1964},
    {"G_KV1ZONE4/GMK/KV1_GMK_PISTON_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1999},
    {"G_KV1ZONE4/GMK/KV1_GMK_PISTON_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2000},
    {"G_KV1ZONE4/GMK/KV1_GMK_BELT_CONV_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2001},
    {"G_KV1ZONE4/GMK/KV1_GMK_BELT_CONV_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2002},
    {"G_KV1ZONE4/GMK/KV1_GMK_UP_BMPR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2006},
    {"G_KV1ZONE4/GMK/KV1_GMK_UP_BMPR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2007},
    {"G_KV1ZONE4/GMK/KV1_GMK_SEESAW_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2032},
    {"G_KV1ZONE4/GMK/KV1_GMK_SEESAW_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2033},
    {"G_KV1ZONE4/GMK/KV1_GMK_STEAMPIPE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2071},
    {"G_KV1ZONE4/GMK/KV1_GMK_STEAMPIPE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2072},
    {"G_KV1ZONE4/GMK/KV1_GMK_P_STEAM_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2076},
    {"G_KV1ZONE4/GMK/KV1_GMK_P_STEAM_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2077},
    {"G_KV1ZONE3/GMK/KV1_GMK_SPEAR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2012},
    {"G_KV1ZONE3/GMK/KV1_GMK_SPEAR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2013},
    {"G_KV1ZONE4/GMK/KV1_GMK_PRESSWALL4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2047},
    {"G_KV1ZONE4/GMK/KV1_GMK_PRESSWALL4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2048},
    {"G_KV1ZONE4/GMK/KV1_GMK_PRESSWALL4_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2049},
    {"G_KV1ZONE4/GMK/KV1_GMK_PRESSWALL4_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2050},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_OBJ_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1951},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_OBJ_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1952},
    {"G_KV1ZONE4/GMK/KV1_GMK_B_WALL4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1948},
    {"G_KV1ZONE4/GMK/KV1_GMK_B_WALL4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 1949},
    {"G_KV1ZONE4/GMK/KV1_GMK_GEAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2042},
    {"G_KV1ZONE4/GMK/KV1_GMK_GEAR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2043},
    {"G_KV1ZONE4/GMK/KV1_GMK_GEAR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2044},
    {"G_KV1ZONE4/GMK/KV1_GMK_GEAR2_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2045},
    {"G_KV1ZONE4/GMK/KV1_GMK_GEAR2_OPT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2046},
    {"G_KV1ZONE4/GMK/KV1_GMK_SWITCH4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2081},
    {"G_KV1ZONE4/GMK/KV1_GMK_SWITCH4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2082},
    {"G_KV1ZONE4/GMK/KV1_GMK_SW_WALL4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2084},
    {"G_KV1ZONE4/GMK/KV1_GMK_SW_WALL4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2085},
};
constexpr GM_LOAD_DESC kStage32MapAct[] = {
    {"G_KV1ZONE4/MAP/CUTSCENE05_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage32Map = gmRowsJoin(kStage32MapAct, kMapCampaign4, kStage31MapScenery);
constexpr GM_LOAD_DESC kStage32Ene[] = {
    {"G_KV1COM/ENE/KV1_ENE_HARI_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1726},
    {"G_KV1COM/ENE/KV1_ENE_HARI_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1727},
    {"G_KV1COM/ENE/KV1_ENE_HARI_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, 1728},
};
constexpr GM_LOAD_DESC kPressPillar[] = {
    {"G_KV1ZONE4/GMK/KV1_GMK_P_PILLAR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2098},
    {"G_KV1ZONE4/GMK/KV1_GMK_P_PILLAR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2099},
    {"G_KV1ZONE4/GMK/KV1_GMK_P_PILLAR_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2100},
};
constexpr auto kStage32Gmk = gmRowsJoin(kStage31Gmk, kPressPillar);
constexpr GM_LOAD_DESC kStage34MapAct[] = {
    {"G_KV1ZONE3/MAP/CUTSCENE06_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage34Map = gmRowsJoin(kStage34MapAct, kMapCampaign3, kStage30MapScenery);
constexpr GM_LOAD_DESC kStage34Deco[] = {
    {"G_KV1ZONE3/GMK/KV1_GMK_DSIGN_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2101},
    {"G_KV1ZONE3/GMK/KV1_GMK_DSIGN_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2102},
    {"G_KV1ZONE3/GMK/KV1_GMK_TORCH_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2132},
    {"G_KV1ZONE3/GMK/KV1_GMK_TORCH_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2133},
    {"G_KV1ZONE3/GMK/KV1_GMK_CANDLE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2134},
    {"G_KV1ZONE3/GMK/KV1_GMK_CANDLE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2135},
};
constexpr auto kStage34Gmk = gmRowsJoin(kStage30Gmk, kStage34Deco);
constexpr GM_LOAD_DESC kStage35MapAct[] = {
    {"G_KV1ZONE1/MAP/CUTSCENE07_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage35Map = gmRowsJoin(kStage35MapAct, kMapCampaign1, kStage25MapScenery);
constexpr GM_LOAD_DESC kCampaignCapsule[] = {
    {"G_KV1COM/GMK/KV1_GMK_CAPSULE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2016},
    {"G_KV1COM/GMK/KV1_GMK_CAPSULE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2017},
    {"G_KV1COM/GMK/KV1_GMK_CAPSULE_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, 2018},
};
constexpr auto kStage35Gmk = gmRowsJoin(kStage28Gmk, kCampaignCapsule);

constexpr GM_STAGE_LISTS kStageLists[kGmStageCount] = {
    {GM_LIST(kStage0Map), GM_LIST(kStage0Eff), GM_LIST(kStage0Ene), GM_LIST(kStage0Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 0
    {GM_LIST(kStage1Map), GM_LIST(kStage0Eff), GM_LIST(kStage0Ene), GM_LIST(kStage1Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 1
    {GM_LIST(kStage2Map), GM_LIST(kStage0Eff), GM_LIST(kStage0Ene), GM_LIST(kStage2Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 2
    {GM_LIST(kStage3Map), GM_LIST(kStage0Eff), GM_LIST(kStage3Ene), GM_LIST(kStage3Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 3
    {GM_LIST(kStage4Map), GM_LIST(kStage4Eff), GM_LIST(kStage4Ene), GM_LIST(kStage4Gmk), GM_LOAD_LIST{}, GM_LIST(kStage4Env)},  // 4
    {GM_LIST(kStage5Map), GM_LIST(kStage4Eff), GM_LIST(kStage4Ene), GM_LIST(kStage5Gmk), GM_LOAD_LIST{}, GM_LIST(kStage4Env)},  // 5
    {GM_LIST(kStage6Map), GM_LIST(kStage4Eff), GM_LIST(kStage6Ene), GM_LIST(kStage6Gmk), GM_LOAD_LIST{}, GM_LIST(kStage4Env)},  // 6
    {GM_LIST(kStage7Map), GM_LIST(kStage7Eff), GM_LIST(kStage7Ene), GM_LIST(kStage7Gmk), GM_LOAD_LIST{}, GM_LIST(kStage4Env)},  // 7
    {GM_LIST(kStage8Map), GM_LIST(kStage8Eff), GM_LIST(kStage8Ene), GM_LIST(kStage8Gmk), GM_LOAD_LIST{}, GM_LIST(kStage8Env)},  // 8
    {GM_LIST(kStage9Map), GM_LIST(kStage8Eff), GM_LIST(kStage8Ene), GM_LIST(kStage8Gmk), GM_LOAD_LIST{}, GM_LIST(kStage8Env)},  // 9
    {GM_LIST(kStage10Map), GM_LIST(kStage8Eff), GM_LIST(kStage8Ene), GM_LIST(kStage8Gmk), GM_LOAD_LIST{}, GM_LIST(kStage8Env)},  // 10
    {GM_LIST(kStage11Map), GM_LIST(kStage8Eff), GM_LIST(kStage11Ene), GM_LIST(kStage11Gmk), GM_LOAD_LIST{}, GM_LIST(kStage8Env)},  // 11
    {GM_LIST(kStage12Map), GM_LIST(kStage12Eff), GM_LIST(kStage12Ene), GM_LIST(kStage12Gmk), GM_LIST(kStage12Tex), GM_LIST(kStage12Env)},  // 12
    {GM_LIST(kStage13Map), GM_LIST(kStage12Eff), GM_LIST(kStage12Ene), GM_LIST(kStage13Gmk), GM_LIST(kStage12Tex), GM_LIST(kStage12Env)},  // 13
    {GM_LIST(kStage14Map), GM_LIST(kStage12Eff), GM_LIST(kStage12Ene), GM_LIST(kStage14Gmk), GM_LIST(kStage12Tex), GM_LIST(kStage12Env)},  // 14
    {GM_LIST(kStage15Map), GM_LIST(kStage12Eff), GM_LIST(kStage15Ene), GM_LIST(kStage15Gmk), GM_LIST(kStage12Tex), GM_LIST(kStage12Env)},  // 15
    {GM_LIST(kStage16Map), GM_LIST(kStage16Eff), GM_LIST(kStage16Ene), GM_LIST(kStage16Gmk), GM_LOAD_LIST{}, GM_LIST(kStage16Env)},  // 16
    {GM_LIST(kStage17Map), GM_LIST(kStage17Eff), GM_LIST(kStage17Ene), GM_LIST(kStage17Gmk), GM_LOAD_LIST{}, GM_LIST(kStage16Env)},  // 17
    {GM_LIST(kStage18Map), GM_LIST(kStage18Eff), GM_LOAD_LIST{}, GM_LIST(kStage18Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 18
    {GM_LIST(kStage19Map), GM_LIST(kStage18Eff), GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 19
    {GM_LIST(kStage20Map), GM_LIST(kStage18Eff), GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 20
    {GM_LIST(kStage21Map), GM_LIST(kStage18Eff), GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 21
    {GM_LIST(kStage22Map), GM_LIST(kStage18Eff), GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 22
    {GM_LIST(kStage23Map), GM_LIST(kStage18Eff), GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 23
    {GM_LIST(kStage24Map), GM_LIST(kStage18Eff), GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 24
    {GM_LIST(kStage25Map), GM_LIST(kStage25Eff), GM_LIST(kStage25Ene), GM_LIST(kStage25Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 25
    {GM_LIST(kStage26Map), GM_LIST(kStage12Eff), GM_LIST(kStage26Ene), GM_LIST(kStage26Gmk), GM_LOAD_LIST{}, GM_LIST(kStage12Env)},  // 26
    {GM_LIST(kStage27Map), GM_LIST(kStage27Eff), GM_LIST(kStage27Ene), GM_LIST(kStage27Gmk), GM_LOAD_LIST{}, GM_LIST(kStage16Env)},  // 27
    {GM_LIST(kStage28Map), GM_LIST(kStage28Eff), GM_LIST(kStage28Ene), GM_LIST(kStage28Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 28
    {GM_LIST(kStage29Map), GM_LIST(kStage29Eff), GM_LIST(kStage29Ene), GM_LIST(kStage29Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 29
    {GM_LIST(kStage30Map), GM_LIST(kStage30Eff), GM_LIST(kStage30Ene), GM_LIST(kStage30Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 30
    {GM_LIST(kStage31Map), GM_LIST(kStage31Eff), GM_LIST(kStage31Ene), GM_LIST(kStage31Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 31
    {GM_LIST(kStage32Map), GM_LIST(kStage31Eff), GM_LIST(kStage32Ene), GM_LIST(kStage32Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 32
    {GM_LIST(kStage32Map), GM_LIST(kStage31Eff), GM_LIST(kStage32Ene), GM_LIST(kStage32Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 33
    {GM_LIST(kStage34Map), GM_LIST(kStage30Eff), GM_LIST(kStage32Ene), GM_LIST(kStage34Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 34
    {GM_LIST(kStage35Map), GM_LIST(kStage28Eff), GM_LIST(kStage32Ene), GM_LIST(kStage35Gmk), GM_LOAD_LIST{}, GM_LIST(kStage0Env)},  // 35
};

const GM_STAGE_LISTS kNoLists{};
const GM_STAGE_LISTS* gReplaced[kGmStageCount]{};

}  // namespace

const GM_STAGE_LISTS& gmStageLists(int32_t stage) {
  if (stage < 0 || stage >= kGmStageCount) return kNoLists;
  return gReplaced[stage] ? *gReplaced[stage] : kStageLists[stage];
}

void gmStageListsReplace(int32_t stage, const GM_STAGE_LISTS* lists) {
  if (stage >= 0 && stage < kGmStageCount) gReplaced[stage] = lists;
}

GM_LOAD_LIST gmLoadCommonList(int32_t stage) {
  if (gmStageIsCampaign(stage)) return GM_LOAD_LIST{kCommonCampaign, kCommonCount};
  return GM_LOAD_LIST{kCommonMain, stage < 18 ? kCommonCount + 1 : kCommonCount};
}

GM_LOAD_LIST gmLoadLocalizedList(int32_t stage, int32_t language) {
  // The list has six languages; any other index is a configuration fault and
  // takes the English overlay.
  if (language < 0 || language >= 6) language = 1;
  return GM_LOAD_LIST{(gmStageIsCampaign(stage) ? kLocalizedCampaign : kLocalizedMain) + language, 1};
}

GM_LOAD_LIST gmLoadCharacterList(int32_t list) {
  switch (list) {
    case 0: return GM_LOAD_LIST{kCharLead, 5};
    case 1: return GM_LOAD_LIST{kCharPartner, 5};
    case 2: return GM_LOAD_LIST{kCharRival, 5};
    default: return GM_LOAD_LIST{nullptr, 0};
  }
}

GM_LOAD_LIST gmLoadInputList(int32_t stage, bool keyboard) {
  if (gmStageIsCampaign(stage)) return GM_LIST(kInputCampaign);
  return keyboard ? GM_LIST(kInputKeyboard) : GM_LIST(kInputPad);
}

#undef GM_LIST
