// The stage loader's data: the fixed lists (common files, localized cockpit
// overlays, character lists, input-device lists) and the six lists of every
// stage. A list the same as an earlier stage's points at that stage's array;
// a list that shares a run of rows with others joins the shared run with its
// own rows; a stage without a list of a kind has an empty one.
#include <array>
#include <iterator>

#include "game/objects/gmModelSlots.h"
#include "game/objects/gmRowsJoin.h"
#include "game/objects/gmStageLoad.h"

namespace {

// Makes a list from a named array, taking address and count together so the count follows the
// array when rows are added. It works on plain arrays and on the results of gmRowsJoin and
// ssMapList, since std::data and std::size accept them all. The list keeps only the address, so
// the argument must be an array with static storage; a temporary would leave the pointer dangling.
// A stage with no files of a kind uses GM_LOAD_LIST{} instead.
#define GM_LIST(a) GM_LOAD_LIST{std::data(a), static_cast<int32_t>(std::size(a))}

// An enemy kind's three load rows: its model, texture and motion archives
// (base + "_MDL.KYB", "_TEX.KYB", "_MTN.KYB") in its model set's slot and
// the two after it. A kind with a material archive adds its "_MAT.KYB" row
// at slot + 3 after them.
#define GM_ENE_ROWS(base, slot)                                                \
  {base "_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, (slot)},     \
  {base "_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, (slot) + 1}, \
  {base "_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, (slot) + 2}

// Six rows, of which stages 18 to 27 take the first five. gmLoadCommonList cuts the list by count,
// so the stage-dependent row has to stay last: a row added after it would reach no stage, and one
// added before it needs kCommonCount raised. The cockpit overlay has number 0 here, leaving number
// 1 for the overlay that gmLoadLocalizedList supplies.
constexpr GM_LOAD_DESC kCommonMain[] = {
    {"G_COM/RING/RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnRing, kGmResSlotRing},
    {"G_COM/RING/RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnRing, kGmResSlotRingTex},
    {"G_COM/CPIT/CPIT_MAIN.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitMain, -1},
    {"G_COM/CPIT/CPIT_OVER.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 0},
    {"G_COM/SETTING/GM_SETTING_LIGHT.KYB", gmLoadReadMode0, nullptr, gmLoadOnLightSetting, -1},
    // stages below 18 only
    {"G_COM/CPIT/CPIT_MAINADD.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitAdd, -1},
};
// Campaign counterpart of the first five rows of kCommonMain; the overlay archive is the one file
// that differs. It has exactly kCommonCount rows, and gmLoadCommonList relies on that because it
// passes the constant and not the array's size. Removing a row without lowering the constant would
// make the list run past the end of the array.
constexpr GM_LOAD_DESC kCommonCampaign[] = {
    {"G_COM/RING/RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnRing, kGmResSlotRing},
    {"G_COM/RING/RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnRing, kGmResSlotRingTex},
    {"G_COM/CPIT/CPIT_MAIN.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitMain, -1},
    {"G_KV1COM/CPIT/CPIT_KV1_OVER.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 0},
    {"G_COM/SETTING/GM_SETTING_LIGHT.KYB", gmLoadReadMode0, nullptr, gmLoadOnLightSetting, -1},
};
// Length of the campaign list, and of the main list without its last row: below stage 18 the main
// count is 5 + 1 = 6. Change it together with both arrays.
constexpr int32_t kCommonCount = 5;

// The row order is the language index: 0 JP, 1 US, 2 FR, 3 IT, 4 GE, 5 SP. gmLoadLocalizedList
// hands out one row by its index, so a language inserted in the middle would shift the ones after
// it. The rows can share overlay number 1 because a list taken from here holds a single row.
constexpr GM_LOAD_DESC kLocalizedMain[] = {
    {"G_COM/CPIT/CPIT_OVER_JP.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_COM/CPIT/CPIT_OVER_US.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_COM/CPIT/CPIT_OVER_FR.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_COM/CPIT/CPIT_OVER_IT.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_COM/CPIT/CPIT_OVER_GE.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
    {"G_COM/CPIT/CPIT_OVER_SP.KYB", gmLoadReadMode0, nullptr, gmLoadOnCockpitOver, 1},
};
// Must keep the same six languages in the same order as kLocalizedMain, since gmLoadLocalizedList
// applies one index to whichever of the two arrays it picks.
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
// List 1. With the table row worked out as list x 5 + position, its files belong to rows 5 to 9,
// and the motion archive to 1 x 5 + 4 = 9. Dropping the repeated rows would move the motion to
// position 2, row 7, where the other two lists have a model.
constexpr GM_LOAD_DESC kCharPartner[] = {
    {"G_COM/PLY/VNT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/VNT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/VNT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/VNT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/VNT_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
};
// List 2, table rows 10 to 14. These are the same five files as in kRivalModels, but here they go
// through gmLoadOnCharacter with -1 as their number, while the rows there use gmLoadOnRival and
// carry the list number 2.
constexpr GM_LOAD_DESC kCharRival[] = {
    {"G_COM/PLY/RVX_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/RVX_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/RVX_T_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/RVX_T_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
    {"G_COM/PLY/RVX_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnCharacter, -1},
};

// Rows that the pad and keyboard lists have in common, up to the T_BOARD model. The run stops
// there because the next file, that board's texture, is the one that depends on the input device.
// The slot offsets belong to each model set: the dash panel has motion at + 2 and material at + 3,
// while the goal panel has no motion and its material sits at + 2.
constexpr GM_LOAD_DESC kInputHead[] = {
    {"G_COM/GMK/VI2_GMK_SPRING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLauncher},
    {"G_COM/GMK/VI2_GMK_SPRING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLauncher + 1},
    {"G_COM/GMK/VI2_GMK_SPRING_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLauncher + 2},
    {"G_COM/GMK/VI2_GMK_NEEDLE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSpike},
    {"G_COM/GMK/VI2_GMK_NEEDLE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSpike + 1},
    {"G_COM/GMK/VI2_GMK_DASH_P_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDashPanel},
    {"G_COM/GMK/VI2_GMK_DASH_P_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDashPanel + 1},
    {"G_COM/GMK/VI2_GMK_DASH_P_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDashPanel + 2},
    {"G_COM/GMK/VI2_GMK_DASH_P_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDashPanel + 3},
    {"G_COM/GMK/VI2_GMK_GOAL_PNL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGoalPanel},
    {"G_COM/GMK/VI2_GMK_GOAL_PNL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGoalPanel + 1},
    {"G_COM/GMK/VI2_GMK_GOAL_PNL_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGoalPanel + 2},
    {"G_COM/GMK/VI2_GMK_P_MARKER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMarker},
    {"G_COM/GMK/VI2_GMK_P_MARKER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMarker + 1},
    {"G_COM/GMK/VI2_GMK_P_MARKER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMarker + 2},
    {"G_COM/GMK/VI2_GMK_P_MARKER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMarker + 3},
    {"G_COM/GMK/VI2_GMK_ITEM_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkItemBox},
    {"G_COM/GMK/VI2_GMK_ITEM_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkItemBox + 1},
    {"G_COM/GMK/VI2_GMK_ANIMAL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkAnimal},
    {"G_COM/GMK/VI2_GMK_ANIMAL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkAnimal + 1},
    {"G_COM/GMK/VI2_GMK_ANIMAL_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkAnimal + 2},
    {"G_COM/GMK/VI2_GMK_SS_RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGiantRing},
    {"G_COM/GMK/VI2_GMK_SS_RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGiantRing + 1},
    {"G_COM/GMK/VI2_GMK_T_BOARD_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTBoard},
};
// Board texture for the pad, in the slot after the board's model. kInputBoardTexKeyboard aims at
// the same slot, so a list may contain one of the two but not both.
constexpr GM_LOAD_DESC kInputBoardTexPad[] = {
    {"G_COM/GMK/VI2_GMK_T_BOARD_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTBoard + 1},
};
// The file name is all that differs from the pad's row. The slot is unchanged, so the texture is
// found in the same place whichever device is in use.
constexpr GM_LOAD_DESC kInputBoardTexKeyboard[] = {
    {"G_COM/GMK/VI2_GMK_T_BOARD_TEX2.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTBoard + 1},
};
// Opens with the board's material at + 2, completing the set begun at the end of kInputHead. The
// rows after it are whole sets that do not depend on the device. Together the three runs give 24 +
// 1 + 9 = 34 rows.
constexpr GM_LOAD_DESC kInputTail[] = {
    {"G_COM/GMK/VI2_GMK_T_BOARD_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTBoard + 2},
    {"G_COM/GMK/VI2_GMK_RED_RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRedStar},
    {"G_COM/GMK/VI2_GMK_RED_RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRedStar + 1},
    {"G_COM/GMK/VI2_GMK_FALL_SIGN_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFallSign},
    {"G_COM/GMK/VI2_GMK_FALL_SIGN_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFallSign + 1},
    {"G_COM/GMK/VI2_GMK_FALL_SIGN_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFallSign + 2},
    {"G_COM/GMK/VI2_GMK_FALL_SIGN_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFallSign + 3},
    {"G_COM/GMK/VI2_GMK_SHADOW_BLOCK_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkShadowBlock},
    {"G_COM/GMK/VI2_GMK_SHADOW_BLOCK_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkShadowBlock + 1},
};
// The join order puts the board's texture between its model and its material, the order in which
// the other sets are written. The result is a constant array of its own, so GM_LIST can take its
// address and size.
constexpr auto kInputPad = gmRowsJoin(kInputHead, kInputBoardTexPad, kInputTail);
// The same 34 rows as kInputPad except the one at index 24, the board texture. A gimmick that does
// not depend on the device goes in kInputHead or kInputTail and so reaches both lists.
constexpr auto kInputKeyboard = gmRowsJoin(kInputHead, kInputBoardTexKeyboard, kInputTail);
// Campaign stages take this list for both devices; it has no T_BOARD, RED_RING, FALL_SIGN or
// SHADOW_BLOCK rows, so nothing in it depends on the input device. The goal panel has a model and
// a texture but no material row, so kGmSlotGmkGoalPanel + 2 gets no file from here. Otherwise the
// slots are those of kInputHead with other files in them, 22 rows in all.
constexpr GM_LOAD_DESC kInputCampaign[] = {
    {"G_KV1COM/GMK/KV1_GMK_SPRING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLauncher},
    {"G_KV1COM/GMK/KV1_GMK_SPRING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLauncher + 1},
    {"G_KV1COM/GMK/KV1_GMK_SPRING_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLauncher + 2},
    {"G_KV1COM/GMK/KV1_GMK_NEEDLE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSpike},
    {"G_KV1COM/GMK/KV1_GMK_NEEDLE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSpike + 1},
    {"G_KV1COM/GMK/KV1_GMK_DASH_P_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDashPanel},
    {"G_KV1COM/GMK/KV1_GMK_DASH_P_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDashPanel + 1},
    {"G_KV1COM/GMK/KV1_GMK_DASH_P_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDashPanel + 2},
    {"G_KV1COM/GMK/KV1_GMK_DASH_P_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDashPanel + 3},
    {"G_KV1COM/GMK/KV1_GMK_GOAL_PNL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGoalPanel},
    {"G_KV1COM/GMK/KV1_GMK_GOAL_PNL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGoalPanel + 1},
    {"G_KV1COM/GMK/KV1_GMK_P_MARKER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMarker},
    {"G_KV1COM/GMK/KV1_GMK_P_MARKER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMarker + 1},
    {"G_KV1COM/GMK/KV1_GMK_P_MARKER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMarker + 2},
    {"G_KV1COM/GMK/KV1_GMK_P_MARKER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMarker + 3},
    {"G_KV1COM/GMK/KV1_GMK_ITEM_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkItemBox},
    {"G_KV1COM/GMK/KV1_GMK_ITEM_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkItemBox + 1},
    {"G_KV1COM/GMK/KV1_GMK_ANIMAL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkAnimal},
    {"G_KV1COM/GMK/KV1_GMK_ANIMAL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkAnimal + 1},
    {"G_KV1COM/GMK/KV1_GMK_ANIMAL_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkAnimal + 2},
    {"G_KV1COM/GMK/KV1_GMK_SS_RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGiantRing},
    {"G_KV1COM/GMK/KV1_GMK_SS_RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGiantRing + 1},
};

// Model sets that several lists load.
constexpr GM_LOAD_DESC kCapsule[] = {
    {"G_COM/GMK/VI2_GMK_CAPSULE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCapsule},
    {"G_COM/GMK/VI2_GMK_CAPSULE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCapsule + 1},
    {"G_COM/GMK/VI2_GMK_CAPSULE_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCapsule + 2},
};
// Shared by stages 0 to 2 and, in zone 2, by stages 4 to 6, so a change here reaches six stages.
// Zones 3 and 4 put their own files in the same kGmSlotGmkDamageWall pair, and a list should hold
// just one of these sets.
constexpr GM_LOAD_DESC kZone1DWall[] = {
    {"G_ZONE1/GMK/VI2_GMK_D_WALL_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDamageWall},
    {"G_ZONE1/GMK/VI2_GMK_D_WALL_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDamageWall + 1},
};
// Ripple and water-surface sets for stages 0, 1, 2 and 6. The ripple has two files and the surface
// three, with its material at + 2 because it has no motion archive.
constexpr GM_LOAD_DESC kZone1Water[] = {
    {"G_ZONE1/GMK/VI2_GMK_WATER_RIPPLE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotWaterRipple},
    {"G_ZONE1/GMK/VI2_GMK_WATER_RIPPLE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotWaterRipple + 1},
    {"G_ZONE1/GMK/VI2_GMK_WATER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotWaterSurface},
    {"G_ZONE1/GMK/VI2_GMK_WATER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotWaterSurface + 1},
    {"G_ZONE1/GMK/VI2_GMK_WATER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotWaterSurface + 2},
};
// Kept apart from kZone1Water because stages 0 and 1 place rows of their own between the two. A
// list that has one run also has the other.
constexpr GM_LOAD_DESC kZone1Caustics[] = {
    {"G_ZONE1/GMK/VI2_GMK_WATER_CAUSTICS_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotWaterBody},
    {"G_ZONE1/GMK/VI2_GMK_WATER_CAUSTICS_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotWaterBody + 1},
    {"G_ZONE1/GMK/VI2_GMK_WATER_CAUSTICS_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotWaterBody + 2},
};
// Fills the first two kGmSlotGmkTorch slots. kZone2FlowerTorch fills the same set with four files,
// so the two runs must not meet in one list: stages 0 to 3 take this one and stages 4 to 7 the
// other.
constexpr GM_LOAD_DESC kZone1Sconce[] = {
    {"G_ZONE1/GMK/VI2_GMK_SCONCE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTorch},
    {"G_ZONE1/GMK/VI2_GMK_SCONCE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTorch + 1},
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
// The act's own map file has number 0 and the zone's set has 1 to 5, so the six map files together
// cover 0 to 5 without a gap. Another act on the same map set needs just a one-row array like this
// one.
constexpr GM_LOAD_DESC kStage0MapAct[] = {
    {"G_ZONE1/MAP/ZONE11_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
// Used by stages 0 and 1. Each of the three rows has a callback of its own, and -1 where the map
// rows have a file number.
constexpr GM_LOAD_DESC kStage0MapScenery[] = {
    {"G_ZONE1/MAPFAR/VI2_MAPFAR_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE1/DECO/VI2_DECO_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
// 1 + 5 + 3 = 9 rows. The act's map comes first and the scenery last, an order the other joined
// map lists keep too.
constexpr auto kStage0Map = gmRowsJoin(kStage0MapAct, kMapZone1, kStage0MapScenery);
// Effect banks for stages 0 to 3. The boss's bank 27 is in the shared list, so the three acts name
// it as well as the boss stage. The last field is the bank number, and it does not follow the row
// order: bank 5 stands between 13 and 15 here. Across the stage lists bank 4 takes the common
// effects and bank 5 the zone's own, so a list must not name two archives for either.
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
// Two enemy kinds, six rows, found in the lists of stages 0 to 2, 4 to 6, 8 to 10, 12 to 14 and
// 16. The campaign lists do not use this run: they put another HARI archive in the same
// kGmSlotEneHari slots.
constexpr GM_LOAD_DESC kEneCommon[] = {
    GM_ENE_ROWS("G_COM/ENE/VI2_ENE_HARI", kGmSlotEneHari),
    GM_ENE_ROWS("G_COM/ENE/VI2_ENE_URI", kGmSlotEneUri),
};
// SHUNE has a material archive, so the macro is followed by a row written out at + 3; PIRA and
// HOPPER have none and the macro alone covers them. That gives 3 + 1 + 3 + 3 = 10 rows.
constexpr GM_LOAD_DESC kStage0EneOwn[] = {
    GM_ENE_ROWS("G_ZONE1/ENE/VI2_ENE_SHUNE", kGmSlotEneShune),
    {"G_ZONE1/ENE/VI2_ENE_SHUNE_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, kGmSlotEneShune + 3},
    GM_ENE_ROWS("G_ZONE1/ENE/VI2_ENE_PIRA", kGmSlotEnePirana),
    GM_ENE_ROWS("G_ZONE1/ENE/VI2_ENE_HOPPER", kGmSlotEneHopper),
};
// 6 + 10 = 16 rows for stages 0 to 2. Stage 3 has the boss archive in place of this list.
constexpr auto kStage0Ene = gmRowsJoin(kEneCommon, kStage0EneOwn);
// Opens the gimmick lists of stages 0 to 2. The break object and break wall slots are not tied to
// a zone: other zones put their own files there. A list with this run must therefore not also join
// kZone2Base, kZone4Base or kZoneFCourse, which would aim a second file at the same slot.
constexpr GM_LOAD_DESC kZone1Base[] = {
    {"G_ZONE1/GMK/VI2_GMK_LAND_01_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand1},
    {"G_ZONE1/GMK/VI2_GMK_LAND_01_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand1 + 1},
    {"G_ZONE1/GMK/VI2_GMK_B_OBJ_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj},
    {"G_ZONE1/GMK/VI2_GMK_B_OBJ_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj + 1},
    {"G_ZONE1/GMK/VI2_GMK_B_WALL_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall},
    {"G_ZONE1/GMK/VI2_GMK_B_WALL_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall + 1},
};
// What + 2 holds depends on the set: a COL file for the rotary switch, a motion archive for
// PSTAND. When a file is added, check the layout of that very set and do not go by the suffix.
constexpr GM_LOAD_DESC kStage0GmkSwitches[] = {
    {"G_ZONE1/GMK/VI2_GMK_ROTARY_SW_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRotarySwitch},
    {"G_ZONE1/GMK/VI2_GMK_ROTARY_SW_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRotarySwitch + 1},
    {"G_ZONE1/GMK/VI2_GMK_ROTARY_SW_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRotarySwitch + 2},
    {"G_ZONE1/GMK/VI2_GMK_PSTAND_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPstand},
    {"G_ZONE1/GMK/VI2_GMK_PSTAND_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPstand + 1},
    {"G_ZONE1/GMK/VI2_GMK_PSTAND_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPstand + 2},
};
constexpr GM_LOAD_DESC kStage0GmkFall[] = {
    {"G_ZONE1/GMK/VI2_GMK_WATERFALL_SPLIT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkWaterfallSplit},
    {"G_ZONE1/GMK/VI2_GMK_WATERFALL_SPLIT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkWaterfallSplit + 1},
};
// 6 + 6 + 2 + 5 + 2 + 3 + 2 = 26 rows. Stages 1 and 2 repeat this frame with rows of their own in
// the middle, so a file meant for all three acts goes in one of the kZone1 runs and not in a
// kStage0 one.
constexpr auto kStage0Gmk = gmRowsJoin(kZone1Base, kStage0GmkSwitches, kZone1DWall, kZone1Water, kStage0GmkFall, kZone1Caustics, kZone1Sconce);
// Besides stages 0 to 3, this one environment file serves stages 18 to 25 and 28 to 35. Replacing
// it affects 20 stages, special and campaign ones included.
constexpr GM_LOAD_DESC kStage0Env[] = {
    {"G_ZONE1/STENV/STAGE_ENV_ZONE1.GPB", gmLoadReadMode0, nullptr, gmLoadOnStageEnv, -1},
};
constexpr GM_LOAD_DESC kStage1MapAct[] = {
    {"G_ZONE1/MAP/ZONE12_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
// Differs from kStage0Map in its first row only: both acts use the zone 1 map set and the same
// scenery.
constexpr auto kStage1Map = gmRowsJoin(kStage1MapAct, kMapZone1, kStage0MapScenery);
constexpr GM_LOAD_DESC kStage1GmkJetWall[] = {
    {"G_ZONE1/GMK/VI2_GMK_JETWALL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkJetWall},
    {"G_ZONE1/GMK/VI2_GMK_JETWALL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkJetWall + 1},
    {"G_ZONE1/GMK/VI2_GMK_JETWALL_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkJetWall + 2},
    {"G_ZONE1/GMK/VI2_GMK_JETWALL_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkJetWall + 3},
};
// Here + 3 is a COL file, where the jet wall's set has its material. Both sets fill four slots,
// but their last ones are not alike.
constexpr GM_LOAD_DESC kStage1GmkBalance[] = {
    {"G_ZONE1/GMK/VI2_GMK_BALANCE_LAND_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBalance},
    {"G_ZONE1/GMK/VI2_GMK_BALANCE_LAND_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBalance + 1},
    {"G_ZONE1/GMK/VI2_GMK_BALANCE_LAND_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBalance + 2},
    {"G_ZONE1/GMK/VI2_GMK_BALANCE_LAND_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBalance + 3},
};
// Also 26 rows, 6 + 4 + 2 + 5 + 4 + 3 + 2: the jet wall takes the place of stage 0's switches and
// the balance land that of its waterfall.
constexpr auto kStage1Gmk = gmRowsJoin(kZone1Base, kStage1GmkJetWall, kZone1DWall, kZone1Water, kStage1GmkBalance, kZone1Caustics, kZone1Sconce);
constexpr GM_LOAD_DESC kStage2MapAct[] = {
    {"G_ZONE1/MAP/ZONE13_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
// The same setting and decorations as stage 0, with the _N far scenery. Stages 2 and 3 use it. It
// is a full three-row run because kStage0MapScenery still serves stages 0 and 1 and cannot be
// changed for these two.
constexpr GM_LOAD_DESC kStage2MapScenery[] = {
    {"G_ZONE1/MAPFAR/VI2_MAPFAR_ZONE1_N.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE1/DECO/VI2_DECO_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage2Map = gmRowsJoin(kStage2MapAct, kMapZone1, kStage2MapScenery);
// Three sets in seven rows: two pillar sets of model and texture, and the floating pillar with a
// material at + 2. None has a motion archive, so the material takes the slot that motion has
// elsewhere.
constexpr GM_LOAD_DESC kStage2GmkPillars[] = {
    {"G_ZONE1/GMK/VI2_GMK_B_PILLER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPillar},
    {"G_ZONE1/GMK/VI2_GMK_B_PILLER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPillar + 1},
    {"G_ZONE1/GMK/VI2_GMK_B_PILLER_D_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPillarRow},
    {"G_ZONE1/GMK/VI2_GMK_B_PILLER_D_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPillarRow + 1},
    {"G_ZONE1/GMK/VI2_GMK_FLT_PLR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFloatPillar},
    {"G_ZONE1/GMK/VI2_GMK_FLT_PLR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFloatPillar + 1},
    {"G_ZONE1/GMK/VI2_GMK_FLT_PLR_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFloatPillar + 2},
};
// 6 + 7 + 2 + 5 + 3 + 2 = 25 rows. Nothing comes between water and caustics here, unlike in stages
// 0 and 1.
constexpr auto kStage2Gmk = gmRowsJoin(kZone1Base, kStage2GmkPillars, kZone1DWall, kZone1Water, kZone1Caustics, kZone1Sconce);
constexpr GM_LOAD_DESC kStage3MapAct[] = {
    {"G_ZONE1/MAP/ZONE1BOSS_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
// The boss stage has its own map file but the zone's map set and the scenery of stage 2, so edits
// to either of those show here too.
constexpr auto kStage3Map = gmRowsJoin(kStage3MapAct, kMapZone1, kStage2MapScenery);
// A boss stage uses its enemy list for the boss archive. This one has no row for an ordinary enemy
// kind, so the HARI and URI models of kEneCommon are not loaded through it. The number is -1 where
// enemy rows have a slot.
constexpr GM_LOAD_DESC kStage3Ene[] = {
    {"G_ZONE1/BOSS/VI2_BOSS01.KYB", gmLoadReadMode0, nullptr, gmLoadOnBoss, -1},
};
// These files lie in the boss folder but are gimmick models: they go through gmLoadOnGimmickModel
// with the kGmSlotBoss1Land slots, and so stand in the gimmick list and not beside the boss
// archive.
constexpr GM_LOAD_DESC kStage3GmkLand[] = {
    {"G_ZONE1/BOSS/VI2_BOSS01_LAND_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotBoss1Land},
    {"G_ZONE1/BOSS/VI2_BOSS01_LAND_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotBoss1Land + 1},
    {"G_ZONE1/BOSS/VI2_BOSS01_LAND_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotBoss1Land + 2},
};
// 3 + 3 + 2 = 8 rows. kZone1Base is left out, so the list supplies no land, break object or break
// wall files, and an object that needs those slots cannot count on them in this stage.
constexpr auto kStage3Gmk = gmRowsJoin(kCapsule, kStage3GmkLand, kZone1Sconce);
// Zone 2 has three map sets, A, B and C. The letter in the act's file name tells which one it goes
// with: ZONE21A with this set, ZONE22B and ZONE2BOSSB with B, ZONE23C with C. A new act must be
// joined to the set of its own letter, or its map would be loaded with the parts of another.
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
// Shared by stages 4, 5 and 6, which differ in map set but not in scenery. Stage 7 has a run of
// its own with another far-scenery file.
constexpr GM_LOAD_DESC kStage4MapScenery[] = {
    {"G_ZONE2/MAPFAR/VI2_MAPFAR_ZONE2.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE2/DECO/VI2_DECO_ZONE2.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage4Map = gmRowsJoin(kStage4MapAct, kMapZone2A, kStage4MapScenery);
// Banks for stages 4 to 6, and the base that stage 7 extends. Because it is shared, it names the
// PIRA and AZARA banks 17 and 22 for all four stages, although in this zone only stage 6 has the
// models of those two enemies.
constexpr GM_LOAD_DESC kStage4Eff[] = {
    {"G_COM/EFF/VI2_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_COM/EFF/VI2_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_COM/EFF/VI2_EFF_URI.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 16},
    {"G_COM/EFF/VI2_EFF_PIRA.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 17},
    {"G_COM/EFF/VI2_EFF_AZARA.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 22},
    {"G_COM/EFF/VI2_EFF_SNOW.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 23},
    {"G_ZONE2/EFF/VI2_EFF_ZONE2.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
};
// A run of its own because stage 6 needs the same two kinds after its extra ones.
constexpr GM_LOAD_DESC kStage4EneOwn[] = {
    GM_ENE_ROWS("G_ZONE2/ENE/VI2_ENE_SHY", kGmSlotEneShy),
    GM_ENE_ROWS("G_ZONE2/ENE/VI2_ENE_SNOW", kGmSlotEneSnow),
};
constexpr auto kStage4Ene = gmRowsJoin(kEneCommon, kStage4EneOwn);
// Zone 2's counterpart of kZone1Base, for stages 4 to 6. Its land set has four files where zone
// 1's has two. The land uses kGmSlotGmkLand2, a slot of its own, while the break object and wall
// go to the slots that the zones have in common.
constexpr GM_LOAD_DESC kZone2Base[] = {
    {"G_ZONE2/GMK/VI2_GMK_LAND_02_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand2},
    {"G_ZONE2/GMK/VI2_GMK_LAND_02_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand2 + 1},
    {"G_ZONE2/GMK/VI2_GMK_LAND_02_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand2 + 2},
    {"G_ZONE2/GMK/VI2_GMK_LAND_02_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand2 + 3},
    {"G_ZONE2/GMK/VI2_GMK_B_OBJ_2_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj},
    {"G_ZONE2/GMK/VI2_GMK_B_OBJ_2_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj + 1},
    {"G_ZONE2/GMK/VI2_GMK_B_WALL_2_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall},
    {"G_ZONE2/GMK/VI2_GMK_B_WALL_2_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall + 1},
};
// Two sets of three and four files, found in the lists of stages 4 to 7. The torch has motion and
// material, where the sconce of zone 1 fills just the model and texture slots of the same set.
constexpr GM_LOAD_DESC kZone2FlowerTorch[] = {
    {"G_ZONE2/GMK/VI2_GMK_DECO_FLOWER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFlower},
    {"G_ZONE2/GMK/VI2_GMK_DECO_FLOWER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFlower + 1},
    {"G_ZONE2/GMK/VI2_GMK_DECO_FLOWER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFlower + 2},
    {"G_ZONE2/GMK/VI2_GMK_TORCH_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTorch},
    {"G_ZONE2/GMK/VI2_GMK_TORCH_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTorch + 1},
    {"G_ZONE2/GMK/VI2_GMK_TORCH_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTorch + 2},
    {"G_ZONE2/GMK/VI2_GMK_TORCH_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTorch + 3},
};
// Separate from the flower and torch run because stages 4 and 6 have the snowfall and stages 5 and
// 7 do not.
constexpr GM_LOAD_DESC kZone2Snowfall[] = {
    {"G_ZONE2/GMK/VI2_GMK_SNOWFALL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSnowfall},
    {"G_ZONE2/GMK/VI2_GMK_SNOWFALL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSnowfall + 1},
};
// The avalanche takes five slots, + 0 to + 4: model, texture, motion, material and then its COL
// file. A set must not run into the first slot of the next, so adding a file to one needs room in
// the slot numbers as well as a row here.
constexpr GM_LOAD_DESC kStage4GmkSnow[] = {
    {"G_ZONE2/GMK/VI2_GMK_SNOW_BALL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSnowBall},
    {"G_ZONE2/GMK/VI2_GMK_SNOW_BALL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSnowBall + 1},
    {"G_ZONE2/GMK/VI2_GMK_AVLNCH_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkAvalanche},
    {"G_ZONE2/GMK/VI2_GMK_AVLNCH_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkAvalanche + 1},
    {"G_ZONE2/GMK/VI2_GMK_AVLNCH_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkAvalanche + 2},
    {"G_ZONE2/GMK/VI2_GMK_AVLNCH_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkAvalanche + 3},
    {"G_ZONE2/GMK/VI2_GMK_AVLNCH_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkAvalanche + 4},
    {"G_ZONE2/GMK/VI2_GMK_SNOW_PLOUGH_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPlough},
    {"G_ZONE2/GMK/VI2_GMK_SNOW_PLOUGH_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPlough + 1},
    {"G_ZONE2/GMK/VI2_GMK_SNOW_PLOUGH_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPlough + 2},
};
// 8 + 2 + 10 + 7 + 2 = 29 rows. The damage wall is zone 1's, as it is in stages 5 and 6.
constexpr auto kStage4Gmk = gmRowsJoin(kZone2Base, kZone1DWall, kStage4GmkSnow, kZone2FlowerTorch, kZone2Snowfall);
constexpr GM_LOAD_DESC kStage4Env[] = {
    {"G_ZONE2/STENV/STAGE_ENV_ZONE2.GPB", gmLoadReadMode0, nullptr, gmLoadOnStageEnv, -1},
};
// Serves stage 5 and the boss stage 7.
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
// The rail has no motion archive, so its material and COL files move up to + 2 and + 3.
constexpr GM_LOAD_DESC kStage5GmkRail[] = {
    {"G_ZONE2/GMK/VI2_GMK_RAIL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRail},
    {"G_ZONE2/GMK/VI2_GMK_RAIL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRail + 1},
    {"G_ZONE2/GMK/VI2_GMK_RAIL_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRail + 2},
    {"G_ZONE2/GMK/VI2_GMK_RAIL_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRail + 3},
};
// 8 + 2 + 4 + 7 = 21 rows, the shortest of the three act lists in this zone.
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
// PIRA comes from zone 1's folder and goes to the slot it has there, so this enemy is found under
// the same number in both zones.
constexpr GM_LOAD_DESC kStage6EneOwn[] = {
    GM_ENE_ROWS("G_ZONE1/ENE/VI2_ENE_PIRA", kGmSlotEnePirana),
    GM_ENE_ROWS("G_ZONE2/ENE/VI2_ENE_AZARA", kGmSlotEneAzara),
};
// 6 + 6 + 6 = 18 rows. The stage's own kinds stand before the SHY and SNOW run that it shares with
// stages 4 and 5.
constexpr auto kStage6Ene = gmRowsJoin(kEneCommon, kStage6EneOwn, kStage4EneOwn);
constexpr GM_LOAD_DESC kStage6GmkFrozen[] = {
    {"G_ZONE2/GMK/VI2_GMK_FROZEN_WATER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFrozenWater},
    {"G_ZONE2/GMK/VI2_GMK_FROZEN_WATER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFrozenWater + 1},
    {"G_ZONE2/GMK/VI2_GMK_FROZEN_WATER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFrozenWater + 2},
};
// 8 + 2 + 3 + 7 + 2 + 5 + 3 = 30 rows. The water comes from zone 1's two runs, so changing them
// for a zone 1 act changes this stage too.
constexpr auto kStage6Gmk = gmRowsJoin(kZone2Base, kZone1DWall, kStage6GmkFrozen, kZone2FlowerTorch, kZone2Snowfall, kZone1Water, kZone1Caustics);
constexpr GM_LOAD_DESC kStage7MapAct[] = {
    {"G_ZONE2/MAP/ZONE2BOSSB_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
// The _B far scenery with the zone's usual setting and decorations. The row that differs comes
// first and the two equal ones are repeated, so a new decoration file for zone 2 has to be entered
// here as well as in kStage4MapScenery.
constexpr GM_LOAD_DESC kStage7MapScenery[] = {
    {"G_ZONE2/MAPFAR/VI2_MAPFAR_ZONE2_B.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE2/DECO/VI2_DECO_ZONE2.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage7Map = gmRowsJoin(kStage7MapAct, kMapZone2B, kStage7MapScenery);
constexpr GM_LOAD_DESC kStage7EffBoss[] = {
    {"G_ZONE2/EFF/VI2_EFF_BOSS2.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 28},
};
// The boss's bank is added to the zone's list just for the boss stage, giving 7 + 1 = 8 rows.
// Zones 1, 3 and 4 have theirs inside the shared list, so their acts name it as well.
constexpr auto kStage7Eff = gmRowsJoin(kStage4Eff, kStage7EffBoss);
// Rival model files for the enemy lists of stages 7, 16 and 26. The number in each row is 2, the
// rival's list number in gmLoadCharacterList. The five rows keep the order of kCharRival: model,
// texture, second model, second texture, motion. Keep that order, because the character archive
// table is laid out by list and position: 2 x 5 + 4 = 14 is the motion archive's row.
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
// 5 + 1 = 6 rows. The three lists that use kRivalModels put it first, which gives its rows the
// positions 0 to 4 they also have in kCharRival. A row placed before it would shift them.
constexpr auto kStage7Ene = gmRowsJoin(kRivalModels, kStage7EneBoss);
constexpr GM_LOAD_DESC kStage7GmkRail[] = {
    {"G_ZONE2/GMK/VI2_GMK_B_RAIL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRailBlock},
    {"G_ZONE2/GMK/VI2_GMK_B_RAIL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRailBlock + 1},
    {"G_ZONE2/GMK/VI2_GMK_B_RAIL_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRailBlock + 2},
};
// 3 + 3 + 7 = 13 rows. As in stage 3, the capsule opens the list and the zone's base run is left
// out.
constexpr auto kStage7Gmk = gmRowsJoin(kCapsule, kStage7GmkRail, kZone2FlowerTorch);
// Set A serves stages 8 and 10, set B stages 9 and 11. As in zone 2, the act's file name gives the
// letter: ZONE31A and ZONE33A belong here.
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
// Zone 3 has a scenery run for each of its four stages. The setting and the decorations are the
// same in all of them, so a change to either has to be made four times.
constexpr GM_LOAD_DESC kStage8MapScenery[] = {
    {"G_ZONE3/MAPFAR/VI2_MAPFAR_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE3/DECO/VI2_DECO_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage8Map = gmRowsJoin(kStage8MapAct, kMapZone3A, kStage8MapScenery);
// Banks for the whole of zone 3, stages 8 to 11, with the boss's bank 29 among them. Banks 10 and
// 11 take the same two KV1 archives as the campaign's stage 30.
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
// SCARA is the kind with a material archive here, so its extra row follows the macro at + 3,
// giving 3 + 3 + 3 + 1 = 10 rows. The extra row has to name the same slot constant as the macro
// before it, or the material would land among another kind's files.
constexpr GM_LOAD_DESC kStage8EneOwn[] = {
    GM_ENE_ROWS("G_ZONE3/ENE/VI2_ENE_SANDWORM", kGmSlotEneSandWorm),
    GM_ENE_ROWS("G_ZONE3/ENE/VI2_ENE_ABRY", kGmSlotEneAbry),
    GM_ENE_ROWS("G_ZONE3/ENE/VI2_ENE_SCARA", kGmSlotEneScara),
    {"G_ZONE3/ENE/VI2_ENE_SCARA_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, kGmSlotEneScara + 3},
};
constexpr auto kStage8Ene = gmRowsJoin(kEneCommon, kStage8EneOwn);
// Written as a single array and not a join, because one list of 23 rows serves stages 8, 9 and 10
// whole. It has no break object, so kGmSlotGmkBreakObj gets no file from it. The material is at +
// 3 in the sets that have motion (OILROAD, SAND_BRANCH) and at + 2 in those that have none
// (S_STORM, OILSLIDER, SAND_TANK).
constexpr GM_LOAD_DESC kStage8Gmk[] = {
    {"G_ZONE3/GMK/VI2_GMK_LAND_03_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand3},
    {"G_ZONE3/GMK/VI2_GMK_LAND_03_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand3 + 1},
    {"G_ZONE3/GMK/VI2_GMK_B_WALL_3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall},
    {"G_ZONE3/GMK/VI2_GMK_B_WALL_3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall + 1},
    {"G_ZONE3/GMK/VI2_GMK_D_WALL_3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDamageWall},
    {"G_ZONE3/GMK/VI2_GMK_D_WALL_3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDamageWall + 1},
    {"G_ZONE3/GMK/VI2_GMK_OILROAD_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkOilWave},
    {"G_ZONE3/GMK/VI2_GMK_OILROAD_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkOilWave + 1},
    {"G_ZONE3/GMK/VI2_GMK_OILROAD_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkOilWave + 2},
    {"G_ZONE3/GMK/VI2_GMK_OILROAD_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkOilWave + 3},
    {"G_ZONE3/GMK/VI2_GMK_S_STORM_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSandstorm},
    {"G_ZONE3/GMK/VI2_GMK_S_STORM_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSandstorm + 1},
    {"G_ZONE3/GMK/VI2_GMK_S_STORM_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSandstorm + 2},
    {"G_ZONE3/GMK/VI2_GMK_OILSLIDER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkOilSlider},
    {"G_ZONE3/GMK/VI2_GMK_OILSLIDER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkOilSlider + 1},
    {"G_ZONE3/GMK/VI2_GMK_OILSLIDER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkOilSlider + 2},
    {"G_ZONE3/GMK/VI2_GMK_SAND_BRANCH_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSandBranch},
    {"G_ZONE3/GMK/VI2_GMK_SAND_BRANCH_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSandBranch + 1},
    {"G_ZONE3/GMK/VI2_GMK_SAND_BRANCH_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSandBranch + 2},
    {"G_ZONE3/GMK/VI2_GMK_SAND_BRANCH_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSandBranch + 3},
    {"G_ZONE3/GMK/VI2_GMK_SAND_TANK_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSandTank},
    {"G_ZONE3/GMK/VI2_GMK_SAND_TANK_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSandTank + 1},
    {"G_ZONE3/GMK/VI2_GMK_SAND_TANK_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSandTank + 2},
};
constexpr GM_LOAD_DESC kStage8Env[] = {
    {"G_ZONE3/STENV/STAGE_ENV_ZONE3.GPB", gmLoadReadMode0, nullptr, gmLoadOnStageEnv, -1},
};
// Set B, for stage 9 and the boss stage 11. The numbers 1 to 5 repeat those of set A, so a list
// takes one set or the other.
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
// Four rows where the other zone 3 stages have three: the heat-haze file has a callback and a
// resource slot of its own. Stage 10 is the one stage whose lists name it, and its map list is 1 +
// 5 + 4 = 10 rows long.
constexpr GM_LOAD_DESC kStage10MapScenery[] = {
    {"G_ZONE3/MAPFAR/VI2_MAPFAR_ZONE3_3.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_COM/MAPFAR/MAPFAR_HEATHAZE.KYB", gmLoadReadMode0, nullptr, gmLoadOnHeatHaze, kGmResSlotHeatHaze},
    {"G_ZONE3/DECO/VI2_DECO_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage10Map = gmRowsJoin(kStage10MapAct, kMapZone3A, kStage10MapScenery);
constexpr GM_LOAD_DESC kStage11MapAct[] = {
    {"G_ZONE3/MAP/ZONE3BOSSB_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
// Stage 10's scenery without the heat haze. The other three rows are equal, but the missing one
// stands in the middle, so the two stages cannot use one array with a shorter count.
constexpr GM_LOAD_DESC kStage11MapScenery[] = {
    {"G_ZONE3/MAPFAR/VI2_MAPFAR_ZONE3_3.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE3/DECO/VI2_DECO_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage11Map = gmRowsJoin(kStage11MapAct, kMapZone3B, kStage11MapScenery);
constexpr GM_LOAD_DESC kStage11Ene[] = {
    {"G_ZONE3/BOSS/VI2_BOSS03.KYB", gmLoadReadMode0, nullptr, gmLoadOnBoss, -1},
};
// The capsule is all this boss stage loads as gimmicks. Joining a single run copies its three rows
// into an array named for the stage, which follows kCapsule when that changes.
constexpr auto kStage11Gmk = gmRowsJoin(kCapsule);
// Set A belongs to stage 12 alone; stages 13, 14, 15 and 26 use set B.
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
// For stages 12 and 13. From stage 14 on the zone uses the _E far scenery in kStage14MapScenery.
constexpr GM_LOAD_DESC kStage12MapScenery[] = {
    {"G_ZONE4/MAPFAR/VI2_MAPFAR_ZONE4.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE4/DECO/VI2_DECO_ZONE4.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage12Map = gmRowsJoin(kStage12MapAct, kMapZone4A, kStage12MapScenery);
// Twelve banks for stages 12 to 15 and also for stage 26. Banks 33, 35 and 36 are cut-scene
// archives, and since the list is shared, a bank added for one of these five stages is named by
// the other four as well.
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
// File and slot names part company here: VALKYN goes to kGmSlotEneMetalUnit, a different set from
// kGmSlotGmkMetal, which takes the METAL_UNIT gimmick files. Stage 15 pairs VALKYN with the same
// slot. With 3 x 3 = 9 rows here, the list of stages 12 to 14 comes to 15.
constexpr GM_LOAD_DESC kStage12EneOwn[] = {
    GM_ENE_ROWS("G_ZONE4/ENE/VI2_ENE_DAWSON", kGmSlotEneDawson),
    GM_ENE_ROWS("G_ZONE4/ENE/VI2_ENE_VALKYN", kGmSlotEneMetalUnit),
    GM_ENE_ROWS("G_ZONE4/ENE/VI2_ENE_KOKEKKO", kGmSlotEneKokekko),
};
constexpr auto kStage12Ene = gmRowsJoin(kEneCommon, kStage12EneOwn);
// Base run of stages 12 to 14. Its land motion archive, at + 2, is also loaded by itself for stage
// 26.
constexpr GM_LOAD_DESC kZone4Base[] = {
    {"G_ZONE4/GMK/VI2_GMK_LAND_04_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand4},
    {"G_ZONE4/GMK/VI2_GMK_LAND_04_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand4 + 1},
    {"G_ZONE4/GMK/VI2_GMK_LAND_04_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand4 + 2},
    {"G_ZONE4/GMK/VI2_GMK_LAND_04_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand4 + 3},
    {"G_ZONE4/GMK/VI2_GMK_B_OBJ_4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj},
    {"G_ZONE4/GMK/VI2_GMK_B_OBJ_4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj + 1},
    {"G_ZONE4/GMK/VI2_GMK_B_WALL_4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall},
    {"G_ZONE4/GMK/VI2_GMK_B_WALL_4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall + 1},
};
// A run of its own because stages 12 and 15 have the tornado and stages 13 and 14 do not.
constexpr GM_LOAD_DESC kZone4Tornado[] = {
    {"G_ZONE4/GMK/VI2_GMK_TORNADO_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTornado},
    {"G_ZONE4/GMK/VI2_GMK_TORNADO_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTornado + 1},
    {"G_ZONE4/GMK/VI2_GMK_TORNADO_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTornado + 2},
    {"G_ZONE4/GMK/VI2_GMK_TORNADO_COL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTornado + 3},
};
// Used directly by stage 12. Stages 13 and 14 get the same two rows from inside
// kZone4PropellerToCloud, so a new file for this wall has to be entered in both places.
constexpr GM_LOAD_DESC kZone4DWall[] = {
    {"G_ZONE4/GMK/VI2_GMK_D_WALL_4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDamageWall},
    {"G_ZONE4/GMK/VI2_GMK_D_WALL_4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDamageWall + 1},
};
// Nine rows for stages 12 and 15. The rival's files appear here as an ordinary gimmick model set:
// three of them, through gmLoadOnGimmickModel with the slots kGmSlotRival to kGmSlotRival + 2, and
// not through gmLoadOnRival as in kRivalModels. The second model and texture, RVX_T, are not part
// of this set.
constexpr GM_LOAD_DESC kZone4MetalUnitToCloud[] = {
    {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMetal},
    {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMetal + 1},
    {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMetal + 2},
    {"G_ZONE4/GMK/VI2_GMK_METAL_UNIT_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkMetal + 3},
    {"G_COM/PLY/RVX_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotRival},
    {"G_COM/PLY/RVX_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotRival + 1},
    {"G_COM/PLY/RVX_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotRival + 2},
    {"G_ZONE4/GMK/VI2_GMK_CLOUD_MAKER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCloud},
    {"G_ZONE4/GMK/VI2_GMK_CLOUD_MAKER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCloud + 1},
};
// 8 + 4 + 2 + 9 = 23 rows. The damage wall stands between the tornado and the metal unit, so those
// two have to be separate runs although stage 15 uses them next to each other.
constexpr auto kStage12Gmk = gmRowsJoin(kZone4Base, kZone4Tornado, kZone4DWall, kZone4MetalUnitToCloud);
// The fifth list of a stage. Stages 12 to 15 have it and the others have an empty one, stage 26
// included, although that stage takes zone 4's map set and environment.
constexpr GM_LOAD_DESC kStage12Tex[] = {
    {"G_COM/GXSYS/GXSYS_FAKE_BLUR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnExtraTexture, kGmResSlotFakeBlur},
};
constexpr GM_LOAD_DESC kStage12Env[] = {
    {"G_ZONE4/STENV/STAGE_ENV_ZONE4.GPB", gmLoadReadMode0, nullptr, gmLoadOnStageEnv, -1},
};
// Serves stages 13, 14 and 15 and the cut-scene stage 26, so a file changed here is changed for
// four stages.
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
// For stages 13 and 14; kept out of kZone4Base because stage 12 has no burner.
constexpr GM_LOAD_DESC kZone4Burner[] = {
    {"G_ZONE4/GMK/VI2_GMK_BURNER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBurner},
    {"G_ZONE4/GMK/VI2_GMK_BURNER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBurner + 1},
    {"G_ZONE4/GMK/VI2_GMK_BURNER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBurner + 2},
};
// Eight rows that stages 13 and 14 have in the same order: propeller, damage wall, cloud maker.
// The wall and cloud rows repeat those in kZone4DWall and kZone4MetalUnitToCloud and have to be
// kept in step with them by hand.
constexpr GM_LOAD_DESC kZone4PropellerToCloud[] = {
    {"G_ZONE4/GMK/VI2_GMK_PROPELLER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPropeller},
    {"G_ZONE4/GMK/VI2_GMK_PROPELLER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPropeller + 1},
    {"G_ZONE4/GMK/VI2_GMK_PROPELLER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPropeller + 2},
    {"G_ZONE4/GMK/VI2_GMK_PROPELLER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPropeller + 3},
    {"G_ZONE4/GMK/VI2_GMK_D_WALL_4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDamageWall},
    {"G_ZONE4/GMK/VI2_GMK_D_WALL_4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDamageWall + 1},
    {"G_ZONE4/GMK/VI2_GMK_CLOUD_MAKER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCloud},
    {"G_ZONE4/GMK/VI2_GMK_CLOUD_MAKER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCloud + 1},
};
// 8 + 3 + 8 = 19 rows.
constexpr auto kStage13Gmk = gmRowsJoin(kZone4Base, kZone4Burner, kZone4PropellerToCloud);
constexpr GM_LOAD_DESC kStage14MapAct[] = {
    {"G_ZONE4/MAP/ZONE43B_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
// Stages 14, 15 and 26 share this run, so the scenery of the boss stage and of the cut-scene stage
// follows stage 14.
constexpr GM_LOAD_DESC kStage14MapScenery[] = {
    {"G_ZONE4/MAPFAR/VI2_MAPFAR_ZONE4_E.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONE4/DECO/VI2_DECO_ZONE4.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage14Map = gmRowsJoin(kStage14MapAct, kMapZone4B, kStage14MapScenery);
// The slot numbers do not follow the rows: the motion row comes third but has + 3, and the
// material row after it has + 2. Keep the number with its file when moving a row. The dash panel's
// set has the two the other way round, motion at + 2 and material at + 3.
constexpr GM_LOAD_DESC kZone4LRing[] = {
    {"G_ZONE4/GMK/VI2_GMK_LRING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLightRing},
    {"G_ZONE4/GMK/VI2_GMK_LRING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLightRing + 1},
    {"G_ZONE4/GMK/VI2_GMK_LRING_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLightRing + 3},
    {"G_ZONE4/GMK/VI2_GMK_LRING_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLightRing + 2},
};
// Stage 13's list with the light ring added after the burner: 8 + 3 + 4 + 8 = 23 rows.
constexpr auto kStage14Gmk = gmRowsJoin(kZone4Base, kZone4Burner, kZone4LRing, kZone4PropellerToCloud);
constexpr GM_LOAD_DESC kStage15MapAct[] = {
    {"G_ZONE4/MAP/ZONE4BOSSB_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage15Map = gmRowsJoin(kStage15MapAct, kMapZone4B, kStage14MapScenery);
// The boss archive and one ordinary enemy kind, 1 + 3 = 4 rows. VALKYN is named directly because
// joining kStage12EneOwn would also bring in DAWSON and KOKEKKO.
constexpr GM_LOAD_DESC kStage15Ene[] = {
    {"G_ZONE4/BOSS/VI2_BOSS04.KYB", gmLoadReadMode0, nullptr, gmLoadOnBoss, -1},
    GM_ENE_ROWS("G_ZONE4/ENE/VI2_ENE_VALKYN", kGmSlotEneMetalUnit),
};
// 3 + 4 + 9 = 16 rows. Without kZone4Base the list names no land, break object or break wall file.
constexpr auto kStage15Gmk = gmRowsJoin(kCapsule, kZone4Tornado, kZone4MetalUnitToCloud);
// One map set for the whole zone: stages 16 and 17 and the cut-scene stage 27.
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
// This zone's two stages have different boss banks, 31 here and 32 in stage 17, and so do not
// share a list as the acts and boss of zones 1, 3 and 4 do. Bank 13 is named here and not in stage
// 17's list.
constexpr GM_LOAD_DESC kStage16Eff[] = {
    {"G_COM/EFF/VI2_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_COM/EFF/VI2_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_ZONEF/EFF/VI2_EFF_ZONEF.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"G_ZONEF/EFF/VI2_EFF_BOSSF1.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 31},
};
constexpr GM_LOAD_DESC kStage16EneBoss[] = {
    {"G_ZONEF/BOSS/VI2_BOSSF1.KYB", gmLoadReadMode0, nullptr, gmLoadOnBoss, -1},
};
// 5 + 1 + 6 = 12 rows: rival, boss archive, then the two common kinds. gmStageKind gives 0, an
// act, for stage 16 although its list names a boss, so the stage kind does not tell whether a boss
// archive is loaded.
constexpr auto kStage16Ene = gmRowsJoin(kRivalModels, kStage16EneBoss, kEneCommon);
// Three sets of model, texture and material without motion, so the material is at + 2. The break
// wall and break object thus use a third slot that the base runs of zones 1, 2 and 4 leave without
// a file.
constexpr GM_LOAD_DESC kZoneFCourse[] = {
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLandFinal},
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLandFinal + 1},
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLandFinal + 2},
    {"G_ZONEF/GMK/VI2_GMK_B_WALL_F_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall},
    {"G_ZONEF/GMK/VI2_GMK_B_WALL_F_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall + 1},
    {"G_ZONEF/GMK/VI2_GMK_B_WALL_F_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall + 2},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj + 1},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj + 2},
};
// Defined ahead of stage 16's list because that one extends it. 3 + 9 = 12 rows.
constexpr auto kStage17Gmk = gmRowsJoin(kCapsule, kZoneFCourse);
constexpr GM_LOAD_DESC kShutterSign[] = {
    {"G_ZONEF/GMK/VI2_GMK_SHUTTER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkShutter},
    {"G_ZONEF/GMK/VI2_GMK_SHUTTER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkShutter + 1},
    {"G_ZONEF/GMK/VI2_GMK_SHUTTER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkShutter + 2},
    {"G_ZONEF/GMK/VI2_GMK_SIGN_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSign},
    {"G_ZONEF/GMK/VI2_GMK_SIGN_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSign + 1},
    {"G_ZONEF/GMK/VI2_GMK_SIGN_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSign + 2},
    {"G_ZONEF/GMK/VI2_GMK_SIGN_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSign + 3},
};
// 12 + 7 = 19 rows. A gimmick added to kStage17Gmk turns up in stage 16 too; one meant for stage
// 17 alone needs a run that is not joined here.
constexpr auto kStage16Gmk = gmRowsJoin(kStage17Gmk, kShutterSign);
constexpr GM_LOAD_DESC kStage16Env[] = {
    {"G_ZONEF/STENV/STAGE_ENV_ZONEF.GPB", gmLoadReadMode0, nullptr, gmLoadOnStageEnv, -1},
};
constexpr GM_LOAD_DESC kStage17MapAct[] = {
    {"G_ZONEF/MAP/ZONEFBOSS_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
// Used by stage 17 and by the cut-scene stage 27, whose map list differs from stage 17's in the
// act's map file alone.
constexpr GM_LOAD_DESC kStage17MapScenery[] = {
    {"G_ZONEF/MAPFAR/VI2_MAPFAR_ZONEF_ACT2.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_ZONEF/DECO/VI2_DECO_ZONEF.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage17Map = gmRowsJoin(kStage17MapAct, kMapZoneF, kStage17MapScenery);
// Five banks. The cut-scene bank 41 is named here and again in stage 27's list.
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
// A special stage's map list: the shared course and its textures, the
// stage's own far scenery, then the far scenery's setting.
constexpr std::array<GM_LOAD_DESC, 4> ssMapList(const char* mapFar) {
  // The outer braces open the std::array and the inner ones the plain array inside it. The two
  // course rows are the only ones in these tables with gmLoadNoPreRequest in the third field,
  // where the rest have null. Their numbers 0 and 1 match the position that the ssMapTake hook
  // receives: 0 for the map, 1 for its texture data. The callers pass string literals for mapFar,
  // which stay valid as long as the rows do.
  return {{
      {"G_SS/MAP/SS01_MAP.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 0},
      {"G_SS/MAP/SS01_MAP_TEX.KYB", gmLoadReadMode0, gmLoadNoPreRequest, gmLoadOnSsMap, 1},
      {mapFar, gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
      {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
  }};
}
// The function is constexpr, so the rows are built at compile time. The far-scenery number is the
// stage less 17: stage 18 takes SS01 and stage 24 takes SS07.
constexpr auto kStage18Map = ssMapList("G_SS/MAPFAR/SS01_MAPFAR.KYB");
// Two banks for stages 18 to 24. There is no zone archive, so bank 5 is not named.
constexpr GM_LOAD_DESC kStage18Eff[] = {
    {"G_COM/EFF/VI2_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
};
// Stage 18 has the zone 1 land model and texture, while stages 19 to 24 have an empty gimmick
// list. The two rows are written out because joining kZone1Base would also bring in the break
// object and break wall.
constexpr GM_LOAD_DESC kStage18Gmk[] = {
    {"G_ZONE1/GMK/VI2_GMK_LAND_01_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand1},
    {"G_ZONE1/GMK/VI2_GMK_LAND_01_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand1 + 1},
};
constexpr auto kStage19Map = ssMapList("G_SS/MAPFAR/SS02_MAPFAR.KYB");
constexpr auto kStage20Map = ssMapList("G_SS/MAPFAR/SS03_MAPFAR.KYB");
constexpr auto kStage21Map = ssMapList("G_SS/MAPFAR/SS04_MAPFAR.KYB");
constexpr auto kStage22Map = ssMapList("G_SS/MAPFAR/SS05_MAPFAR.KYB");
constexpr auto kStage23Map = ssMapList("G_SS/MAPFAR/SS06_MAPFAR.KYB");
constexpr auto kStage24Map = ssMapList("G_SS/MAPFAR/SS07_MAPFAR.KYB");
constexpr GM_LOAD_DESC kStage25MapAct[] = {
    {"G_ZONE1/MAP/ZONE1E_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
// Campaign scenery, first used by stage 25 and then by stages 28 and 35.
constexpr GM_LOAD_DESC kStage25MapScenery[] = {
    {"G_KV1ZONE1/MAPFAR/KV1_ZONE1_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_KV1ZONE1/DECO/KV1_DECO_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
// Mixes two sources: the act's map and the map set come from zone 1, the far scenery and
// decorations from G_KV1ZONE1.
constexpr auto kStage25Map = gmRowsJoin(kStage25MapAct, kMapZone1, kStage25MapScenery);
// Stage 25 is below 28, so gmStageIsCampaign is false for it, yet its banks 4 and 5 come from KV1
// archives. The common, localized and input lists go by the stage number and still give it the
// main files.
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
// Twenty rows, most of them not gimmicks but loaded through the same callback into numbered slots.
// The ring files repeat those of the common list and go to kGmSlotDemoRing, a pair apart from the
// common ring slots. The texts of all six languages are loaded at once, at + 0 to + 5 in the order
// JP, US, FR, IT, GE, SP, the same order as the localized overlays: index 3 is IT in
// kGmSlotDemoText + 3 and in kGmSlotStaffRollEndText + 3.
constexpr GM_LOAD_DESC kStage25Gmk[] = {
    {"G_KV1ZONE1/GMK/KV1_GMK_LAND_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand1},
    {"G_KV1ZONE1/GMK/KV1_GMK_LAND_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand1 + 1},
    {"G_COM/RING/RING_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotDemoRing},
    {"G_COM/RING/RING_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotDemoRing + 1},
    {"DEMO/STFRL/D_STFRL_FONT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotStaffRollFont},
    {"DEMO/CMN/D_CMN_WIN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotDemoWindow},
    {"DEMO/STFRL/D_STFRL_IMG000.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotStaffRollImage},
    {"DEMO/CMN/D_CMN_TEX_JP.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotDemoText},
    {"DEMO/CMN/D_CMN_TEX_US.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotDemoText + 1},
    {"DEMO/CMN/D_CMN_TEX_FR.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotDemoText + 2},
    {"DEMO/CMN/D_CMN_TEX_IT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotDemoText + 3},
    {"DEMO/CMN/D_CMN_TEX_GE.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotDemoText + 4},
    {"DEMO/CMN/D_CMN_TEX_SP.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotDemoText + 5},
    {"DEMO/STFRL/D_STFRL_END.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotStaffRollEnd},
    {"DEMO/STFRL/D_STFRL_END_JP.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotStaffRollEndText},
    {"DEMO/STFRL/D_STFRL_END_US.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotStaffRollEndText + 1},
    {"DEMO/STFRL/D_STFRL_END_FR.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotStaffRollEndText + 2},
    {"DEMO/STFRL/D_STFRL_END_IT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotStaffRollEndText + 3},
    {"DEMO/STFRL/D_STFRL_END_GE.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotStaffRollEndText + 4},
    {"DEMO/STFRL/D_STFRL_END_SP.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotStaffRollEndText + 5},
};
constexpr GM_LOAD_DESC kStage26MapAct[] = {
    {"G_ZONE4/MAP/CUTSCENE03B_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
// A cut-scene stage needs just a map file of its own: the rest is zone 4's set B, which the letter
// in CUTSCENE03B names, and stage 14's scenery.
constexpr auto kStage26Map = gmRowsJoin(kStage26MapAct, kMapZone4B, kStage14MapScenery);
// Comes before stage 26's enemy list because that one joins it. HARI is the KV1 archive and URI
// the common one, in the same slots that kEneCommon uses, so this run stands in for kEneCommon and
// must not be joined with it.
constexpr GM_LOAD_DESC kStage27Ene[] = {
    GM_ENE_ROWS("G_KV1COM/ENE/KV1_ENE_HARI", kGmSlotEneHari),
    GM_ENE_ROWS("G_COM/ENE/VI2_ENE_URI", kGmSlotEneUri),
};
// 5 + 6 = 11 rows, with the rival's rows in front as in stages 7 and 16.
constexpr auto kStage26Ene = gmRowsJoin(kRivalModels, kStage27Ene);
// One row: the land's motion archive at its usual + 2, without the model at + 0 or the texture at
// + 1. In this stage a filled slot of the set is no sign that the others are filled.
constexpr GM_LOAD_DESC kStage26Gmk[] = {
    {"G_ZONE4/GMK/VI2_GMK_LAND_04_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand4 + 2},
};
constexpr GM_LOAD_DESC kStage27MapAct[] = {
    {"G_ZONEF/MAP/CUTSCENE09_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage27Map = gmRowsJoin(kStage27MapAct, kMapZoneF, kStage17MapScenery);
// Eight banks. The list joins what stages 16 and 17 have apart: boss bank 31 from the one and
// cut-scene bank 41 from the other.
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
// Close to kZoneFCourse, but the break wall is zone 1's, with two files and no material. That
// makes 3 + 2 + 3 = 8 rows and leaves kGmSlotGmkBreakWall + 2 without a file, so the shared
// nine-row run cannot serve here.
constexpr GM_LOAD_DESC kStage27GmkCourse[] = {
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLandFinal},
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLandFinal + 1},
    {"G_ZONEF/GMK/VI2_GMK_LAND_F_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLandFinal + 2},
    {"G_ZONE1/GMK/VI2_GMK_B_WALL_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall},
    {"G_ZONE1/GMK/VI2_GMK_B_WALL_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall + 1},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj + 1},
    {"G_ZONEF/GMK/VI2_GMK_B_OBJ_F_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj + 2},
};
constexpr auto kStage27Gmk = gmRowsJoin(kCapsule, kStage27GmkCourse);
// The file names equal those of kMapZone1 and only the folder, G_KV1ZONE1, sets them apart, so
// take care when copying rows between the two. Stages 28 and 35 use this set.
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
// For stages 28 and 35: the banks of stage 25 plus bank 13. The campaign takes E014 from G_KV1COM
// and the main stages from G_COM, in the same bank.
constexpr GM_LOAD_DESC kStage28Eff[] = {
    {"G_KV1COM/EFF/KV1_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E002.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 6},
    {"G_KV1COM/EFF/KV1_EFF_E004.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 7},
    {"G_KV1COM/EFF/KV1_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_KV1ZONE1/EFF/KV1_EFF_ZONE1.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
};
// MEREON is written out because it has two models. The second goes to kGmSlotEneMereonRunner, and
// the texture and motion sit at + 2 and + 3, one further than GM_ENE_ROWS would put them. 4 x 3 +
// 4 = 16 rows.
constexpr GM_LOAD_DESC kStage28Ene[] = {
    GM_ENE_ROWS("G_KV1COM/ENE/KV1_ENE_HARI", kGmSlotEneHari),
    GM_ENE_ROWS("G_KV1ZONE1/ENE/KV1_ENE_MOTORA", kGmSlotEneMotora),
    GM_ENE_ROWS("G_KV1ZONE1/ENE/KV1_ENE_GABU", kGmSlotEneGabu),
    GM_ENE_ROWS("G_KV1ZONE1/ENE/KV1_ENE_STING", kGmSlotEneSting),
    {"G_KV1ZONE1/ENE/KV1_ENE_MEREON_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, kGmSlotEneMereon},
    {"G_KV1ZONE1/ENE/KV1_ENE_MEREON_R_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, kGmSlotEneMereonRunner},
    {"G_KV1ZONE1/ENE/KV1_ENE_MEREON_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, kGmSlotEneMereon + 2},
    {"G_KV1ZONE1/ENE/KV1_ENE_MEREON_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, kGmSlotEneMereon + 3},
};
// Fourteen rows that stage 35 takes over whole, so an addition here appears in both stages.
constexpr GM_LOAD_DESC kStage28Gmk[] = {
    {"G_KV1ZONE1/GMK/KV1_GMK_LAND_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand1},
    {"G_KV1ZONE1/GMK/KV1_GMK_LAND_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand1 + 1},
    {"G_KV1ZONE1/GMK/KV1_GMK_T_ROPE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRope},
    {"G_KV1ZONE1/GMK/KV1_GMK_T_ROPE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRope + 1},
    {"G_KV1ZONE1/GMK/KV1_GMK_T_ROPE_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRope + 2},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_LAND1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakGround},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_LAND1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakGround + 1},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_LAND1_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakGround + 2},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_OBJ_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_OBJ_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj + 1},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_WALL1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_WALL1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall + 1},
    {"G_KV1ZONE1/GMK/KV1_GMK_BRIDGE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBridge},
    {"G_KV1ZONE1/GMK/KV1_GMK_BRIDGE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBridge + 1},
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
// Banks 8 and 9 are named in this list and in no other.
constexpr GM_LOAD_DESC kStage29Eff[] = {
    {"G_KV1COM/EFF/KV1_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E005.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 8},
    {"G_KV1COM/EFF/KV1_EFF_E006.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 9},
    {"G_KV1COM/EFF/KV1_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_KV1ZONE2/EFF/KV1_EFF_ZONE2.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
};
// HARO goes to kGmSlotEneHalogen, so look for this enemy by its slot name as well as by its file
// name.
constexpr GM_LOAD_DESC kStage29Ene[] = {
    GM_ENE_ROWS("G_KV1COM/ENE/KV1_ENE_HARI", kGmSlotEneHari),
    GM_ENE_ROWS("G_KV1ZONE2/ENE/KV1_ENE_GARDON", kGmSlotEneGardon),
    GM_ENE_ROWS("G_KV1ZONE2/ENE/KV1_ENE_HARO", kGmSlotEneHalogen),
};
// Stage 29 is the one stage on this map set and no other list shares these 27 rows, so they are
// not split into runs. Land, bumper, bobbin and catapult have motion at + 2 and material at + 3;
// flipper, stopper and slot have no motion and their material is at + 2.
constexpr GM_LOAD_DESC kStage29Gmk[] = {
    {"G_KV1ZONE2/GMK/KV1_GMK_LAND_2_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand2},
    {"G_KV1ZONE2/GMK/KV1_GMK_LAND_2_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand2 + 1},
    {"G_KV1ZONE2/GMK/KV1_GMK_LAND_2_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand2 + 2},
    {"G_KV1ZONE2/GMK/KV1_GMK_LAND_2_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand2 + 3},
    {"G_KV1ZONE2/GMK/KV1_GMK_BUMPER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBumper},
    {"G_KV1ZONE2/GMK/KV1_GMK_BUMPER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBumper + 1},
    {"G_KV1ZONE2/GMK/KV1_GMK_BUMPER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBumper + 2},
    {"G_KV1ZONE2/GMK/KV1_GMK_BUMPER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBumper + 3},
    {"G_KV1ZONE2/GMK/KV1_GMK_BOBBIN_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBobbin},
    {"G_KV1ZONE2/GMK/KV1_GMK_BOBBIN_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBobbin + 1},
    {"G_KV1ZONE2/GMK/KV1_GMK_BOBBIN_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBobbin + 2},
    {"G_KV1ZONE2/GMK/KV1_GMK_BOBBIN_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBobbin + 3},
    {"G_KV1ZONE2/GMK/KV1_GMK_FLIPPER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFlipper},
    {"G_KV1ZONE2/GMK/KV1_GMK_FLIPPER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFlipper + 1},
    {"G_KV1ZONE2/GMK/KV1_GMK_FLIPPER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkFlipper + 2},
    {"G_KV1ZONE2/GMK/KV1_GMK_STOPPER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkStopper},
    {"G_KV1ZONE2/GMK/KV1_GMK_STOPPER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkStopper + 1},
    {"G_KV1ZONE2/GMK/KV1_GMK_STOPPER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkStopper + 2},
    {"G_KV1ZONE2/GMK/KV1_GMK_SLOT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSlot},
    {"G_KV1ZONE2/GMK/KV1_GMK_SLOT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSlot + 1},
    {"G_KV1ZONE2/GMK/KV1_GMK_SLOT_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSlot + 2},
    {"G_KV1ZONE2/GMK/KV1_GMK_SP_CTPLT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCatapult},
    {"G_KV1ZONE2/GMK/KV1_GMK_SP_CTPLT_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCatapult + 1},
    {"G_KV1ZONE2/GMK/KV1_GMK_SP_CTPLT_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCatapult + 2},
    {"G_KV1ZONE2/GMK/KV1_GMK_SP_CTPLT_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCatapult + 3},
    {"G_KV1ZONE2/GMK/KV1_GMK_B_OBJ_2_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj},
    {"G_KV1ZONE2/GMK/KV1_GMK_B_OBJ_2_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj + 1},
};
// Used by stage 30 and by stage 34, whose map file is the cut scene's.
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
// The water model stands in the map list and goes through gmLoadOnWaterModel, not into a gimmick
// slot as the zone 1 water does. Stages 30 and 34 both load it, with 1 + 5 + 4 = 10 map rows.
constexpr GM_LOAD_DESC kStage30MapScenery[] = {
    {"G_KV1ZONE3/MAPFAR/KV1_ZONE3_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFar, -1},
    {"G_COM/SETTING/GM_SETTING_MAPFAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnMapFarSetting, -1},
    {"G_KV1ZONE3/DECO/KV1_DECO_ZONE3.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
    {"G_KV1ZONE3/GMK/KV1_GMK_WATER_SF_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnWaterModel, -1},
};
constexpr auto kStage30Map = gmRowsJoin(kStage30MapAct, kMapCampaign3, kStage30MapScenery);
// Shared with stage 34, so stage 30 also names the cut-scene bank 39.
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
    GM_ENE_ROWS("G_KV1COM/ENE/KV1_ENE_HARI", kGmSlotEneHari),
    GM_ENE_ROWS("G_KV1ZONE3/ENE/KV1_ENE_MOGU", kGmSlotEneMogu),
    GM_ENE_ROWS("G_KV1ZONE3/ENE/KV1_ENE_UNIDES", kGmSlotEneUnides),
    GM_ENE_ROWS("G_KV1ZONE3/ENE/KV1_ENE_UNIUNI", kGmSlotEneUniuni),
    GM_ENE_ROWS("G_KV1ZONE3/ENE/KV1_ENE_BUKU", kGmSlotEneBuku),
};
// 24 rows, reused whole at the front of stage 34's list. The land has its material at + 2, where
// the land sets in kZone2Base and kZone4Base have their motion archive.
constexpr GM_LOAD_DESC kStage30Gmk[] = {
    {"G_KV1ZONE3/GMK/KV1_GMK_LAND_3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand3},
    {"G_KV1ZONE3/GMK/KV1_GMK_LAND_3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand3 + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_LAND_3_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand3 + 2},
    {"G_KV1ZONE3/GMK/KV1_GMK_ROCK_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRock},
    {"G_KV1ZONE3/GMK/KV1_GMK_ROCK_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRock + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_ROCK_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkRock + 2},
    {"G_KV1ZONE3/GMK/KV1_GMK_WATER_SLIDER_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkWaterSlider},
    {"G_KV1ZONE3/GMK/KV1_GMK_WATER_SLIDER_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkWaterSlider + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_WATER_SLIDER_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkWaterSlider + 2},
    {"G_KV1ZONE3/GMK/KV1_GMK_WATER_SLIDER_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkWaterSlider + 3},
    {"G_KV1ZONE3/GMK/KV1_GMK_SPEAR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSpear},
    {"G_KV1ZONE3/GMK/KV1_GMK_SPEAR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSpear + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_PRESSWALL_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPressWall},
    {"G_KV1ZONE3/GMK/KV1_GMK_PRESSWALL_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPressWall + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_B_OBJ_3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj},
    {"G_KV1ZONE3/GMK/KV1_GMK_B_OBJ_3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_B_WALL3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall},
    {"G_KV1ZONE3/GMK/KV1_GMK_B_WALL3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_SWITCH3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSwitch},
    {"G_KV1ZONE3/GMK/KV1_GMK_SWITCH3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSwitch + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_SWITCH3_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSwitch + 2},
    {"G_KV1ZONE3/GMK/KV1_GMK_SW_WALL3_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSwitchWall},
    {"G_KV1ZONE3/GMK/KV1_GMK_SW_WALL3_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSwitchWall + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_SW_WALL3_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSwitchWall + 2},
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
// Just the decorations: stages 31 to 33 have neither a far-scenery file nor its setting, so their
// map lists have 1 + 5 + 1 = 7 rows. Code that sets up the far scenery gets no file from these
// lists.
constexpr GM_LOAD_DESC kStage31MapScenery[] = {
    {"G_KV1ZONE4/DECO/KV1_DECO_ZONE4.KYB", gmLoadReadMode0, nullptr, gmLoadOnDeco, -1},
};
constexpr auto kStage31Map = gmRowsJoin(kStage31MapAct, kMapCampaign4, kStage31MapScenery);
// Seven banks for stages 31 to 33, with those of two cut scenes, 37 and 38.
constexpr GM_LOAD_DESC kStage31Eff[] = {
    {"G_KV1COM/EFF/KV1_EFF_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 4},
    {"G_KV1COM/EFF/KV1_EFF_E013.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 12},
    {"G_KV1COM/EFF/KV1_EFF_E014.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 13},
    {"G_KV1ZONE4/EFF/KV1_EFF_ZONE4.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 5},
    {"CUTSCENE/COMMON/VI2_EFF_CUT_CMN.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 33},
    {"CUTSCENE/SCENE04/VI2_EFF_CUT04.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 37},
    {"CUTSCENE/SCENE05/VI2_EFF_CUT05.KYB", gmLoadReadMode0, nullptr, gmLoadOnEffectBank, 38},
};
// T_STAR is the one kind here with a material archive, so the list has 3 + 3 + 1 + 3 + 3 = 13
// rows.
constexpr GM_LOAD_DESC kStage31Ene[] = {
    GM_ENE_ROWS("G_KV1COM/ENE/KV1_ENE_HARI", kGmSlotEneHari),
    GM_ENE_ROWS("G_KV1ZONE4/ENE/KV1_ENE_T_STAR", kGmSlotEneTStar),
    {"G_KV1ZONE4/ENE/KV1_ENE_T_STAR_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnEnemyModel, kGmSlotEneTStar + 3},
    GM_ENE_ROWS("G_KV1ZONE4/ENE/KV1_ENE_KANI", kGmSlotEneKani),
    GM_ENE_ROWS("G_KV1ZONE4/ENE/KV1_ENE_KAMA", kGmSlotEneKama),
};
// 33 rows, reused whole by stages 32 and 33. Some files come from other campaign zones: the spear
// from G_KV1ZONE3 and the break object from G_KV1ZONE1. The gear is spread over several slots:
// GEAR.KYB has one of its own, GEAR_MDL and GEAR_TEX form a pair, and GEAR2 and GEAR2_OPT are
// models with no texture row.
constexpr GM_LOAD_DESC kStage31Gmk[] = {
    {"G_KV1ZONE4/GMK/KV1_GMK_LAND_4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand4},
    {"G_KV1ZONE4/GMK/KV1_GMK_LAND_4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkLand4 + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_PISTON_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPiston},
    {"G_KV1ZONE4/GMK/KV1_GMK_PISTON_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPiston + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_BELT_CONV_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkConveyor},
    {"G_KV1ZONE4/GMK/KV1_GMK_BELT_CONV_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkConveyor + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_UP_BMPR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSpring},
    {"G_KV1ZONE4/GMK/KV1_GMK_UP_BMPR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSpring + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_SEESAW_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSeesaw},
    {"G_KV1ZONE4/GMK/KV1_GMK_SEESAW_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSeesaw + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_STEAMPIPE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPipe},
    {"G_KV1ZONE4/GMK/KV1_GMK_STEAMPIPE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPipe + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_P_STEAM_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSteam},
    {"G_KV1ZONE4/GMK/KV1_GMK_P_STEAM_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSteam + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_SPEAR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSpear},
    {"G_KV1ZONE3/GMK/KV1_GMK_SPEAR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSpear + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_PRESSWALL4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPressWall},
    {"G_KV1ZONE4/GMK/KV1_GMK_PRESSWALL4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPressWall + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_PRESSWALL4_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPressWall + 2},
    {"G_KV1ZONE4/GMK/KV1_GMK_PRESSWALL4_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkPressWall + 3},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_OBJ_1_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj},
    {"G_KV1ZONE1/GMK/KV1_GMK_B_OBJ_1_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakObj + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_B_WALL4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall},
    {"G_KV1ZONE4/GMK/KV1_GMK_B_WALL4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkBreakWall + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_GEAR.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGearArchive},
    {"G_KV1ZONE4/GMK/KV1_GMK_GEAR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGear},
    {"G_KV1ZONE4/GMK/KV1_GMK_GEAR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGear + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_GEAR2_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGear2},
    {"G_KV1ZONE4/GMK/KV1_GMK_GEAR2_OPT_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkGear2Opt},
    {"G_KV1ZONE4/GMK/KV1_GMK_SWITCH4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSwitch},
    {"G_KV1ZONE4/GMK/KV1_GMK_SWITCH4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSwitch + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_SW_WALL4_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSwitchWall},
    {"G_KV1ZONE4/GMK/KV1_GMK_SW_WALL4_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkSwitchWall + 1},
};
constexpr GM_LOAD_DESC kStage32MapAct[] = {
    {"G_KV1ZONE4/MAP/CUTSCENE05_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
// One array for two stages: 32 and 33 point at the same lists throughout.
constexpr auto kStage32Map = gmRowsJoin(kStage32MapAct, kMapCampaign4, kStage31MapScenery);
// HARI alone, three rows. Stages 32 to 35 all point at this array, so a kind added for one of them
// is added for four; a stage that needs more should get a list of its own.
constexpr GM_LOAD_DESC kStage32Ene[] = {
    GM_ENE_ROWS("G_KV1COM/ENE/KV1_ENE_HARI", kGmSlotEneHari),
};
constexpr GM_LOAD_DESC kPressPillar[] = {
    {"G_KV1ZONE4/GMK/KV1_GMK_P_PILLAR_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTrapPillar},
    {"G_KV1ZONE4/GMK/KV1_GMK_P_PILLAR_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTrapPillar + 1},
    {"G_KV1ZONE4/GMK/KV1_GMK_P_PILLAR_MAT.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkTrapPillar + 2},
};
// 33 + 3 = 36 rows: stage 31's gimmicks and the pillar, whose P_PILLAR files go to the
// kGmSlotGmkTrapPillar slots.
constexpr auto kStage32Gmk = gmRowsJoin(kStage31Gmk, kPressPillar);
constexpr GM_LOAD_DESC kStage34MapAct[] = {
    {"G_KV1ZONE3/MAP/CUTSCENE06_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage34Map = gmRowsJoin(kStage34MapAct, kMapCampaign3, kStage30MapScenery);
// Three sets of model and texture. The torch goes to kGmSlotGmkCampaignTorch, not to
// kGmSlotGmkTorch, the set that the lists of zones 1 and 2 fill.
constexpr GM_LOAD_DESC kStage34Deco[] = {
    {"G_KV1ZONE3/GMK/KV1_GMK_DSIGN_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDsign},
    {"G_KV1ZONE3/GMK/KV1_GMK_DSIGN_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkDsign + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_TORCH_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCampaignTorch},
    {"G_KV1ZONE3/GMK/KV1_GMK_TORCH_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCampaignTorch + 1},
    {"G_KV1ZONE3/GMK/KV1_GMK_CANDLE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCandle},
    {"G_KV1ZONE3/GMK/KV1_GMK_CANDLE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCandle + 1},
};
// 24 + 6 = 30 rows.
constexpr auto kStage34Gmk = gmRowsJoin(kStage30Gmk, kStage34Deco);
constexpr GM_LOAD_DESC kStage35MapAct[] = {
    {"G_KV1ZONE1/MAP/CUTSCENE07_MAP.KYB", gmLoadReadMode0, nullptr, gmLoadOnMap, 0},
};
constexpr auto kStage35Map = gmRowsJoin(kStage35MapAct, kMapCampaign1, kStage25MapScenery);
// Fills the same three slots as kCapsule with the campaign's files, so a list takes one run or the
// other. Stage 35 is the one stage that uses it.
constexpr GM_LOAD_DESC kCampaignCapsule[] = {
    {"G_KV1COM/GMK/KV1_GMK_CAPSULE_MDL.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCapsule},
    {"G_KV1COM/GMK/KV1_GMK_CAPSULE_TEX.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCapsule + 1},
    {"G_KV1COM/GMK/KV1_GMK_CAPSULE_MTN.KYB", gmLoadReadMode0, nullptr, gmLoadOnGimmickModel, kGmSlotGmkCapsule + 2},
};
// 14 + 3 = 17 rows. The capsule comes last here, while the lists of the main boss stages open with
// it.
constexpr auto kStage35Gmk = gmRowsJoin(kStage28Gmk, kCampaignCapsule);

// Indexed by stage number without designators, so the rows must stay in stage order; the number
// after each is just a comment. The columns are map, effects, enemies, gimmicks, extra texture and
// environment. A row missing at the end would still compile and leave that stage with empty lists,
// while a row too many would not compile. Lists are shared by pointer: stages 32 and 33 have the
// same six, and stages 19 to 24 differ from one another in the map alone.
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

// A static object, so gmStageLists can return a reference to it for a stage outside the table.
// Callers get six empty lists and need no null check.
const GM_STAGE_LISTS kNoLists{};
// One replacement per stage, null at start-up, which means the built-in lists are in force. The
// pointers are borrowed: nothing here copies or frees what they point at.
const GM_STAGE_LISTS* gReplaced[kGmStageCount]{};

}  // namespace

// Picks the lists in three steps: the empty set for a stage outside 0 to 35, the replacement if
// one is installed, else the built-in row. It returns a reference and not a copy, so a later
// gmStageListsReplace shows at the next call but does not change a reference the caller already
// holds.
const GM_STAGE_LISTS& gmStageLists(int32_t stage) {
  // Has to come before the lookups, as both arrays are indexed by the stage: -1 and 36 stop here,
  // and 35 is the last that goes on.
  if (stage < 0 || stage >= kGmStageCount) return kNoLists;
  // Replacement is all or nothing: the installed struct supplies all six lists, so one it leaves
  // empty hides the built-in list of that kind.
  return gReplaced[stage] ? *gReplaced[stage] : kStageLists[stage];
}

// Installs lists for one stage in place of the built-in ones, or brings those back when lists is
// null. Only the pointer is kept, so the struct and the rows it refers to must live until the
// entry is replaced or cleared. The common, localized, character and input lists are chosen by the
// functions below and are not affected.
void gmStageListsReplace(int32_t stage, const GM_STAGE_LISTS* lists) {
  // A stage outside the table is ignored without notice; an unchecked index would write outside
  // gReplaced.
  if (stage >= 0 && stage < kGmStageCount) gReplaced[stage] = lists;
}

// Chooses the common files by stage number alone: stage 17 gets the 6 rows of kCommonMain, stage
// 18 the first 5 of them, and stage 28 the 5 of kCommonCampaign. There is no range check, so a
// number below 0 is treated like stage 17 and one above 35 like a campaign stage. The result
// points into a constant array and needs no freeing.
GM_LOAD_LIST gmLoadCommonList(int32_t stage) {
  if (gmStageIsCampaign(stage)) return GM_LOAD_LIST{kCommonCampaign, kCommonCount};
  // The count changes and the pointer does not: 5 + 1 = 6 takes in the CPIT_MAINADD row, and 5
  // stops before it.
  return GM_LOAD_LIST{kCommonMain, stage < 18 ? kCommonCount + 1 : kCommonCount};
}

// Returns a one-row list that points inside a six-row array, so the loader is given a single
// overlay file. The stage picks the array and the language the row: language 3 gives
// CPIT_OVER_IT.KYB for stage 5 and CPIT_KV1_OVER_IT.KYB for stage 30. Language 9 is turned into 1
// and gives the US file. The result goes with gmLoadCommonList, which supplies overlay number 0
// where this supplies number 1.
GM_LOAD_LIST gmLoadLocalizedList(int32_t stage, int32_t language) {
  // The list has six languages; any other index is a configuration fault and
  // takes the English overlay.
  if (language < 0 || language >= 6) language = 1;
  // The parentheses are needed: the conditional selects an array first, which then decays to a
  // pointer that language moves on by that many rows. Both arrays have six rows, so an index of 0
  // to 5 stays within either.
  return GM_LOAD_LIST{(gmStageIsCampaign(stage) ? kLocalizedCampaign : kLocalizedMain) + language, 1};
}

// Maps a character list number to its five files. The same number enters the row formula of the
// character archive table, so list 2 stands for rows 10 to 14 and the cases must keep their
// numbers.
GM_LOAD_LIST gmLoadCharacterList(int32_t list) {
  switch (list) {
    // The counts are written out, and 5 is also the factor in the table's row formula. A sixth
    // file would run into the next list's rows: list 0, position 5 gives row 5, which is the
    // partner's model.
    case 0: return GM_LOAD_LIST{kCharLead, 5};
    case 1: return GM_LOAD_LIST{kCharPartner, 5};
    case 2: return GM_LOAD_LIST{kCharRival, 5};
    // An unknown number gives an empty list and no error, so a loop over its count does nothing.
    default: return GM_LOAD_LIST{nullptr, 0};
  }
}

// Gives one of three lists. The campaign test comes first, so keyboard has no effect from stage 28
// up. On the other stages both lists have 34 rows and differ in one file, the texture for
// kGmSlotGmkTBoard + 1.
GM_LOAD_LIST gmLoadInputList(int32_t stage, bool keyboard) {
  if (gmStageIsCampaign(stage)) return GM_LIST(kInputCampaign);
  // GM_LIST makes a GM_LOAD_LIST value, so both arms have the same type although they point at
  // different arrays.
  return keyboard ? GM_LIST(kInputKeyboard) : GM_LIST(kInputPad);
}

#undef GM_ENE_ROWS
#undef GM_LIST
