// The per-stage set-up rows and the functions that run them.
#include "game/objects/gmStageSetup.h"

#include <iterator>

#include "game/objects/gmEff.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmRowsJoin.h"

// The starting values equal the pair gmBossLoopInit sets when the loop mode is off.
int32_t gmBossLoopLow = 2500;
int32_t gmBossLoopHigh = 3972;

namespace {

// The op selects the case in both stageStepSetup and stageStepRelease, so a new op needs an entry
// in each, even if its release does nothing.
enum StageStepOp : int32_t {
  kStepModelSet,  // a: model slot (textures in a + 1), b: light mask
  kStepLand,      // the moving-platform builder
  kStepRoutine,   // a: the folder, b: routine number
  kStepBoss,      // a: GM_BOSS_FN
  kStepPartList,  // the zone 4 boss's part list
  kStepClient,    // a: stage client started (set-up) and released (release)
  kStepEffects,   // the effect banks of the stage's zone
};

// The water ripple's model set is also the model of the player's surface
// ripple (gmEffWaterLine).
constexpr int32_t kWaterLineSlot = kGmSlotWaterRipple;

// One row serves both directions: set-up and release read the same op, a and b. modelFlags and
// drawFlags matter only to kStepModelSet, and only at set-up.
struct STAGE_STEP {
  int32_t op;
  int32_t a;
  int32_t b;
  uint32_t modelFlags;
  uint32_t drawFlags;
};

// The pointer is also an identity: stageOfRow treats two stages as sharing a row when their steps
// pointers are equal.
struct StageSteps {
  const STAGE_STEP* steps;
  int32_t count;
};

// The stages of one zone share runs of rows (their enemies, their course's
// platforms and walls); a stage's table joins the shared runs with its own.
constexpr STAGE_STEP kStepsZone1Enemies[] = {
    {kStepModelSet, kGmSlotEneShune, 12, 0, 0x18},  // VI2_ENE_SHUNE
    {kStepModelSet, kGmSlotEnePirana, 12, 0, 0x18},  // VI2_ENE_PIRA
    {kStepModelSet, kGmSlotEneHopper, 12, 0, 0x18},  // VI2_ENE_HOPPER
};
// Used by stages 0 to 2. The break wall and break object slots return in other courses under other
// model names, so a slot number alone does not tell the zone.
constexpr STAGE_STEP kStepsZone1Course[] = {
    {kStepModelSet, kGmSlotGmkTorch, 3, 0, 0},  // VI2_GMK_SCONCE
    {kStepLand, 0, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkBreakWall, 0, 0, 0},  // VI2_GMK_B_WALL_1
    {kStepModelSet, kGmSlotGmkBreakObj, 0, 0, 0},  // VI2_GMK_B_OBJ_1
};
// The ripple row does double duty, since registering kGmSlotWaterRipple also sets
// gmEffWaterLineModel. The waterfall is the one row in these tables with model flags.
constexpr STAGE_STEP kSteps0Own[] = {
    {kStepModelSet, kGmSlotGmkPstand, 3, 0, 0},  // VI2_GMK_PSTAND
    {kStepRoutine, kGmPartGimmicks1, kGmRoutineClearTable, 0, 0},
    {kStepRoutine, kGmPartGimmicks2, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkRotarySwitch, 3, 0, 0},  // VI2_GMK_ROTARY_SW
    {kStepModelSet, kGmSlotGmkDamageWall, 0, 0, 0},  // VI2_GMK_D_WALL_1
    {kStepModelSet, kGmSlotGmkWaterfallSplit, 3, 0x480, 0x8000024},  // VI2_GMK_WATERFALL_SPLIT
    {kStepModelSet, kGmSlotWaterRipple, 0, 0, 0},  // VI2_GMK_WATER_RIPPLE
    {kStepEffects, 0, 0, 0, 0},
};
// Rows run in the order of the arguments: 3 enemy rows, 4 course rows, then the stage's own 8, 15
// in all.
constexpr auto kSteps0 = gmRowsJoin(kStepsZone1Enemies, kStepsZone1Course, kSteps0Own);
// A run of its own, because this routine has to go between the shared enemies and the shared
// course.
constexpr STAGE_STEP kSteps1Routine[] = {
    {kStepRoutine, kGmPartGimmicks1, 0, 0, 0},
};
constexpr STAGE_STEP kSteps1Own[] = {
    {kStepModelSet, kGmSlotGmkJetWall, 3, 0, 0},  // VI2_GMK_JETWALL
    {kStepModelSet, kGmSlotGmkDamageWall, 0, 0, 0},  // VI2_GMK_D_WALL_1
    {kStepModelSet, kGmSlotWaterRipple, 0, 0, 0},  // VI2_GMK_WATER_RIPPLE
    {kStepEffects, 0, 0, 0, 0},
};
constexpr auto kSteps1 = gmRowsJoin(kStepsZone1Enemies, kSteps1Routine, kStepsZone1Course, kSteps1Own);
// Kept apart from kSteps2Own so that the pillar is registered before the shared course, not after
// it.
constexpr STAGE_STEP kSteps2FloatPillar[] = {
    {kStepModelSet, kGmSlotGmkFloatPillar, 3, 0, 0},  // VI2_GMK_FLT_PLR
};
constexpr STAGE_STEP kSteps2Own[] = {
    {kStepModelSet, kGmSlotGmkPillar, 3, 0, 0},  // VI2_GMK_B_PILLER
    {kStepModelSet, kGmSlotGmkPillarRow, 3, 0, 0},  // VI2_GMK_B_PILLER_D
    {kStepModelSet, kGmSlotGmkDamageWall, 0, 0, 0},  // VI2_GMK_D_WALL_1
    {kStepModelSet, kGmSlotWaterRipple, 0, 0, 0},  // VI2_GMK_WATER_RIPPLE
    {kStepEffects, 0, 0, 0, 0},
};
constexpr auto kSteps2 = gmRowsJoin(kStepsZone1Enemies, kSteps2FloatPillar, kStepsZone1Course, kSteps2Own);
// A boss stage loads its boss first and has no platform row. On release the same row is turned
// into kGmBossZone1Release by bossCounterpart.
constexpr STAGE_STEP kSteps3[] = {
    {kStepBoss, kGmBossZone1Load, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkCapsule, 0, 0, 0},  // VI2_GMK_CAPSULE
    {kStepModelSet, kGmSlotGmkTorch, 3, 0, 0},  // VI2_GMK_SCONCE
    {kStepEffects, 0, 0, 0, 0},
};
// Shared by stages 4 to 6. Unlike zone 1, the enemies and the course form a single run, so an edit
// here reaches all three stages.
constexpr STAGE_STEP kStepsZone2Course[] = {
    {kStepModelSet, kGmSlotEneShy, 12, 0, 0x18},  // VI2_ENE_SHY
    {kStepModelSet, kGmSlotEneSnow, 12, 0, 0x18},  // VI2_ENE_SNOW
    {kStepLand, 0, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkBreakWall, 0, 0, 0},  // VI2_GMK_B_WALL_2
    {kStepModelSet, kGmSlotGmkBreakObj, 0, 0, 0},  // VI2_GMK_B_OBJ_2
    {kStepModelSet, kGmSlotGmkDamageWall, 0, 0, 0},  // VI2_GMK_D_WALL_1
};
constexpr STAGE_STEP kSteps4Own[] = {
    {kStepModelSet, kGmSlotGmkSnowBall, 3, 0, 0},  // VI2_GMK_SNOW_BALL
    {kStepRoutine, kGmPartGimmicks1, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkPlough, 3, 0, 0},  // VI2_GMK_SNOW_PLOUGH
    {kStepModelSet, kGmSlotGmkFlower, 0, 0, 0},  // VI2_GMK_DECO_FLOWER
    {kStepModelSet, kGmSlotGmkTorch, 3, 0, 0},  // VI2_GMK_TORCH
    {kStepModelSet, kGmSlotGmkSnowfall, 3, 0, 0},  // VI2_GMK_SNOWFALL
    {kStepEffects, 0, 0, 0, 0},
};
constexpr auto kSteps4 = gmRowsJoin(kStepsZone2Course, kSteps4Own);
constexpr STAGE_STEP kSteps5Own[] = {
    {kStepRoutine, kGmPartGimmicks2, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkFlower, 0, 0, 0},  // VI2_GMK_DECO_FLOWER
    {kStepModelSet, kGmSlotGmkTorch, 3, 0, 0},  // VI2_GMK_TORCH
    {kStepEffects, 0, 0, 0, 0},
};
constexpr auto kSteps5 = gmRowsJoin(kStepsZone2Course, kSteps5Own);
// Stage 6 adds two enemies to the zone's run, and they are registered ahead of it.
constexpr STAGE_STEP kSteps6Enemies[] = {
    {kStepModelSet, kGmSlotEnePirana, 12, 0, 0x18},  // VI2_ENE_PIRA
    {kStepModelSet, kGmSlotEneAzara, 12, 0, 0x18},  // VI2_ENE_AZARA
};
constexpr STAGE_STEP kSteps6Own[] = {
    {kStepModelSet, kGmSlotGmkFrozenWater, 3, 0, 0},  // VI2_GMK_FROZEN_WATER
    {kStepModelSet, kGmSlotGmkFlower, 0, 0, 0},  // VI2_GMK_DECO_FLOWER
    {kStepModelSet, kGmSlotGmkTorch, 3, 0, 0},  // VI2_GMK_TORCH
    {kStepModelSet, kGmSlotGmkSnowfall, 3, 0, 0},  // VI2_GMK_SNOWFALL
    {kStepModelSet, kGmSlotWaterRipple, 0, 0, 0},  // VI2_GMK_WATER_RIPPLE
    {kStepEffects, 0, 0, 0, 0},
};
constexpr auto kSteps6 = gmRowsJoin(kSteps6Enemies, kStepsZone2Course, kSteps6Own);
constexpr STAGE_STEP kSteps7[] = {
    {kStepBoss, kGmBossLoadResources, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkCapsule, 0, 0, 0},  // VI2_GMK_CAPSULE
    {kStepRoutine, kGmPartGimmicks1, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkFlower, 0, 0, 0},  // VI2_GMK_DECO_FLOWER
    {kStepModelSet, kGmSlotGmkTorch, 3, 0, 0},  // VI2_GMK_TORCH
    {kStepEffects, 0, 0, 0, 0},
};
// Stages 8, 9 and 10 all point at this table. Rows that need a stage number still get the real
// one, through stageOfRow.
constexpr STAGE_STEP kSteps8[] = {
    {kStepModelSet, kGmSlotEneSandWorm, 12, 0, 0x18},  // VI2_ENE_SANDWORM
    {kStepModelSet, kGmSlotEneAbry, 12, 0, 0x18},  // VI2_ENE_ABRY
    {kStepModelSet, kGmSlotEneScara, 12, 0, 0x18},  // VI2_ENE_SCARA
    {kStepLand, 0, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkBreakWall, 0, 0, 0},  // VI2_GMK_B_WALL_3
    {kStepModelSet, kGmSlotGmkDamageWall, 0, 0, 0},  // VI2_GMK_D_WALL_3
    {kStepModelSet, kGmSlotGmkOilWave, 0, 0, 0x1c},  // VI2_GMK_OILROAD
    {kStepModelSet, kGmSlotGmkSandstorm, 48, 0, 0},  // VI2_GMK_S_STORM
    {kStepModelSet, kGmSlotGmkOilSlider, 3, 0, 0},  // VI2_GMK_OILSLIDER
    {kStepModelSet, kGmSlotGmkSandBranch, 3, 0, 0},  // VI2_GMK_SAND_BRANCH
    {kStepModelSet, kGmSlotGmkSandTank, 3, 0, 0},  // VI2_GMK_SAND_TANK
    {kStepEffects, 0, 0, 0, 0},
};
constexpr STAGE_STEP kSteps11[] = {
    {kStepBoss, kGmBossLoadResources, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkCapsule, 0, 0, 0},  // VI2_GMK_CAPSULE
    {kStepEffects, 0, 0, 0, 0},
};
// Shared by stages 12 to 14; what follows it differs from stage to stage.
constexpr STAGE_STEP kStepsZone4Course[] = {
    {kStepModelSet, kGmSlotEneDawson, 12, 0, 0x18},  // VI2_ENE_DAWSON
    {kStepModelSet, kGmSlotEneMetalUnit, 12, 0, 0x18},  // VI2_ENE_VALKYN
    {kStepModelSet, kGmSlotEneKokekko, 12, 0, 0x18},  // VI2_ENE_KOKEKKO
    {kStepLand, 0, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkBreakWall, 0, 0, 0},  // VI2_GMK_B_WALL_4
    {kStepModelSet, kGmSlotGmkBreakObj, 0, 0, 0},  // VI2_GMK_B_OBJ_4
};
// The only table with client rows. The clients started here are the ones gmStageBuildPoll waits
// for at its end, and gmStageBuildReleasePoll waits until both are released.
constexpr STAGE_STEP kSteps12Own[] = {
    {kStepRoutine, kGmPartGimmicks3, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkDamageWall, 0, 0, 0},  // VI2_GMK_D_WALL_4
    {kStepRoutine, kGmPartGimmicks2, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkCloud, 0, 0, 0},  // VI2_GMK_CLOUD_MAKER
    {kStepEffects, 0, 0, 0, 0},
    {kStepClient, kGmClientStartMsg, 0, 0, 0},
    {kStepClient, kGmClientPostFx, 0, 0, 0},
};
constexpr auto kSteps12 = gmRowsJoin(kStepsZone4Course, kSteps12Own);
// Split from kStepsZone4End so that stage 14 can put its light ring between the two runs; stage 13
// joins them directly.
constexpr STAGE_STEP kStepsZone4Burner[] = {
    {kStepModelSet, kGmSlotGmkBurner, 0, 0, 0},  // VI2_GMK_BURNER
};
constexpr STAGE_STEP kStepsZone4End[] = {
    {kStepModelSet, kGmSlotGmkPropeller, 3, 0, 0},  // VI2_GMK_PROPELLER
    {kStepModelSet, kGmSlotGmkDamageWall, 0, 0, 0},  // VI2_GMK_D_WALL_4
    {kStepModelSet, kGmSlotGmkCloud, 0, 0, 0},  // VI2_GMK_CLOUD_MAKER
    {kStepEffects, 0, 0, 0, 0},
};
constexpr auto kSteps13 = gmRowsJoin(kStepsZone4Course, kStepsZone4Burner, kStepsZone4End);
constexpr STAGE_STEP kSteps14Ring[] = {
    {kStepModelSet, kGmSlotGmkLightRing, 0, 0, 0},  // VI2_GMK_LRING
};
constexpr auto kSteps14 = gmRowsJoin(kStepsZone4Course, kStepsZone4Burner, kSteps14Ring, kStepsZone4End);
// The part list row comes before the boss row, so the list is fetched before the boss load is
// called.
constexpr STAGE_STEP kSteps15[] = {
    {kStepPartList, 0, 0, 0, 0},
    {kStepBoss, kGmBossZone4Load, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkCapsule, 0, 0, 0},  // VI2_GMK_CAPSULE
    {kStepRoutine, kGmPartGimmicks3, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkCloud, 0, 0, 0},  // VI2_GMK_CLOUD_MAKER
    {kStepEffects, 0, 0, 0, 0},
};
// Shared by stages 16 and 17, which differ only in the two door rows that stage 16 puts before the
// common end.
constexpr STAGE_STEP kStepsFinalCourse[] = {
    {kStepBoss, kGmBossLoadResources, 0, 0, 0},
    {kStepLand, 0, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkBreakWall, 0, 0, 0},  // VI2_GMK_B_WALL_F
    {kStepModelSet, kGmSlotGmkBreakObj, 0, 0, 0},  // VI2_GMK_B_OBJ_F
    {kStepModelSet, kGmSlotGmkCapsule, 0, 0, 0},  // VI2_GMK_CAPSULE
};
constexpr STAGE_STEP kStepsFinalEnd[] = {
    {kStepModelSet, kGmSlotGmkLiftBlock, 0, 0, 0},  // the lifting blocks
    {kStepEffects, 0, 0, 0, 0},
};
constexpr STAGE_STEP kSteps16Doors[] = {
    {kStepModelSet, kGmSlotGmkShutter, 0, 0, 0},  // VI2_GMK_SHUTTER
    {kStepModelSet, kGmSlotGmkSign, 0, 0, 0},  // VI2_GMK_SIGN
};
constexpr auto kSteps16 = gmRowsJoin(kStepsFinalCourse, kSteps16Doors, kStepsFinalEnd);
constexpr auto kSteps17 = gmRowsJoin(kStepsFinalCourse, kStepsFinalEnd);
// Stages 18 to 24 share this table. It has no effects row, so gmEffStageSetup is not called from
// it.
constexpr STAGE_STEP kSteps18[] = {
    {kStepLand, 0, 0, 0, 0},
};
constexpr STAGE_STEP kSteps26[] = {
    {kStepEffects, 0, 0, 0, 0},
};
constexpr STAGE_STEP kSteps27[] = {
    {kStepModelSet, kGmSlotGmkLiftBlock, 0, 0, 0},  // the lifting blocks
    {kStepEffects, 0, 0, 0, 0},
};
// The resource sequence runs only enemy routine 0 on a campaign stage, so the last row supplies
// routine 1. On unload the rows are released before the sequence releases routine 0.
constexpr STAGE_STEP kSteps28Enemies[] = {
    {kStepModelSet, kGmSlotEneMotora, 0, 0, 4},  // KV1_ENE_MOTORA
    {kStepModelSet, kGmSlotEneGabu, 0, 0, 4},  // KV1_ENE_GABU
    {kStepModelSet, kGmSlotEneSting, 0, 0, 4},  // KV1_ENE_STING
    {kStepRoutine, kGmPartEnemies, 1, 0, 0},  // after the resource sequence's enemy routine 0
};
// Shared by stages 28 and 35. Stage 35 takes the course without the enemies and adds the capsule.
constexpr STAGE_STEP kStepsCampaign1Course[] = {
    {kStepLand, 0, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkRope, 0, 0, 0},  // KV1_GMK_T_ROPE
    {kStepModelSet, kGmSlotGmkBridge, 0, 0, 0},  // KV1_GMK_BRIDGE
    {kStepModelSet, kGmSlotGmkBreakGround, 0, 0, 0},  // KV1_GMK_B_LAND1
    {kStepModelSet, kGmSlotGmkBreakWall, 0, 0, 0},  // KV1_GMK_B_WALL1
    {kStepModelSet, kGmSlotGmkBreakObj, 0, 0, 0},  // KV1_GMK_B_OBJ_1
};
// A single row, so that a table ending in a shared course can be closed without a run of its own;
// stages 28 and 30 use it.
constexpr STAGE_STEP kStepsZoneEffects[] = {
    {kStepEffects, 0, 0, 0, 0},
};
constexpr auto kSteps28 = gmRowsJoin(kSteps28Enemies, kStepsCampaign1Course, kStepsZoneEffects);
// The bumper slot stands in two rows. Release walks the same rows, so both registrations get a
// matching release call.
constexpr STAGE_STEP kSteps29[] = {
    {kStepModelSet, kGmSlotEneGardon, 0, 0, 4},  // KV1_ENE_GARDON
    {kStepModelSet, kGmSlotEneHalogen, 0, 0, 4},  // KV1_ENE_HARO
    {kStepLand, 0, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkBumper, 0, 0, 0},  // KV1_GMK_BUMPER
    {kStepModelSet, kGmSlotGmkBumper, 0, 0, 0},  // KV1_GMK_BUMPER
    {kStepModelSet, kGmSlotGmkBobbin, 0, 0, 0},  // KV1_GMK_BOBBIN
    {kStepModelSet, kGmSlotGmkFlipper, 0, 0, 0},  // KV1_GMK_FLIPPER
    {kStepModelSet, kGmSlotGmkStopper, 0, 0, 0},  // KV1_GMK_STOPPER
    {kStepModelSet, kGmSlotGmkSlot, 0, 0, 0},  // KV1_GMK_SLOT
    {kStepModelSet, kGmSlotGmkCatapult, 0, 0, 0},  // KV1_GMK_SP_CTPLT
    {kStepModelSet, kGmSlotGmkBreakObj, 0, 0, 0},  // KV1_GMK_B_OBJ_2
    {kStepModelSet, kGmSlotGmkLiftBlock, 0, 0, 0},  // the lifting blocks
    {kStepEffects, 0, 0, 0, 0},
};
constexpr STAGE_STEP kSteps30Enemies[] = {
    {kStepModelSet, kGmSlotEneMogu, 0, 0, 4},  // KV1_ENE_MOGU
    {kStepModelSet, kGmSlotEneUnides, 0, 0, 4},  // KV1_ENE_UNIDES
    {kStepModelSet, kGmSlotEneUniuni, 0, 0, 4},  // KV1_ENE_UNIUNI
    {kStepModelSet, kGmSlotEneBuku, 0, 0, 4},  // KV1_ENE_BUKU
};
// Shared by stages 30 and 34. The rock slot appears twice, and as release reads the same rows the
// calls stay paired; removing one row removes one of each.
constexpr STAGE_STEP kStepsCampaign3Course[] = {
    {kStepLand, 0, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkRock, 0, 0, 0},  // KV1_GMK_ROCK
    {kStepModelSet, kGmSlotGmkWaterSlider, 0, 0, 0},  // KV1_GMK_WATER_SLIDER
    {kStepModelSet, kGmSlotGmkSpear, 0, 0, 0},  // KV1_GMK_SPEAR
    {kStepModelSet, kGmSlotGmkBreakWall, 0, 0, 0},  // KV1_GMK_B_WALL3
    {kStepModelSet, kGmSlotGmkBreakObj, 0, 0, 0},  // KV1_GMK_B_OBJ_3
    {kStepModelSet, kGmSlotGmkRock, 0, 0, 0},  // KV1_GMK_ROCK
    {kStepModelSet, kGmSlotGmkSwitch, 0, 0, 0},  // KV1_GMK_SWITCH3
    {kStepRoutine, kGmPartGimmicks1, kGmRoutineClearTable, 0, 0},
    {kStepModelSet, kGmSlotGmkSwitchWall, 0, 0, 0},  // KV1_GMK_SW_WALL3
};
constexpr auto kSteps30 = gmRowsJoin(kSteps30Enemies, kStepsCampaign3Course, kStepsZoneEffects);
constexpr STAGE_STEP kSteps31Enemies[] = {
    {kStepModelSet, kGmSlotEneTStar, 0, 0, 4},  // KV1_ENE_T_STAR
    {kStepModelSet, kGmSlotEneKani, 0, 0, 4},  // KV1_ENE_KANI
    {kStepModelSet, kGmSlotEneKama, 0, 0, 4},  // KV1_ENE_KAMA
};
// Shared by stages 31, 32 and 33, the last two through one common table.
constexpr STAGE_STEP kStepsCampaign4Course[] = {
    {kStepLand, 0, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkPiston, 0, 0, 0},  // KV1_GMK_PISTON
    {kStepModelSet, kGmSlotGmkConveyor, 0, 0, 0},  // KV1_GMK_BELT_CONV
    {kStepModelSet, kGmSlotGmkSpring, 0, 0, 0},  // KV1_GMK_UP_BMPR
    {kStepRoutine, kGmPartGimmicks3, 0, 0, 0},
    {kStepModelSet, kGmSlotGmkSpear, 0, 0, 0},  // KV1_GMK_SPEAR
    {kStepModelSet, kGmSlotGmkPipe, 0, 0, 0},  // KV1_GMK_STEAMPIPE
    {kStepModelSet, kGmSlotGmkSteam, 0, 0, 0},  // KV1_GMK_P_STEAM
};
// Both gimmick routine calls use the same folder and differ in the number passed: first 1, then
// kGmRoutineClearTable.
constexpr STAGE_STEP kStepsCampaign4End[] = {
    {kStepModelSet, kGmSlotGmkBreakWall, 0, 0, 0},  // KV1_GMK_B_WALL4
    {kStepModelSet, kGmSlotGmkBreakObj, 0, 0, 0},  // KV1_GMK_B_OBJ_1
    {kStepRoutine, kGmPartGimmicks1, 1, 0, 0},
    {kStepModelSet, kGmSlotGmkSwitch, 0, 0, 0},  // KV1_GMK_SWITCH4
    {kStepRoutine, kGmPartGimmicks1, kGmRoutineClearTable, 0, 0},
    {kStepModelSet, kGmSlotGmkSwitchWall, 0, 0, 0},  // KV1_GMK_SW_WALL4
    {kStepEffects, 0, 0, 0, 0},
};
constexpr auto kSteps31 = gmRowsJoin(kSteps31Enemies, kStepsCampaign4Course, kStepsCampaign4End);
// Stages 32 and 33 put these rows between the course and the end run, so the clear-table routine
// is called here and again near the end of their table.
constexpr STAGE_STEP kSteps32Press[] = {
    {kStepModelSet, kGmSlotGmkPressWall, 0, 0, 0},  // KV1_GMK_PRESSWALL4
    {kStepModelSet, kGmSlotGmkTrapPillar, 0, 0, 0},  // KV1_GMK_P_PILLAR
    {kStepRoutine, kGmPartGimmicks1, kGmRoutineClearTable, 0, 0},
};
constexpr auto kSteps32 = gmRowsJoin(kStepsCampaign4Course, kSteps32Press, kStepsCampaign4End);
constexpr STAGE_STEP kSteps34Own[] = {
    {kStepModelSet, kGmSlotGmkDsign, 0, 0, 0},  // KV1_GMK_DSIGN
    {kStepModelSet, kGmSlotGmkCampaignTorch, 0, 0, 0},  // KV1_GMK_TORCH
    {kStepModelSet, kGmSlotGmkCandle, 0, 0, 0},  // KV1_GMK_CANDLE
    {kStepEffects, 0, 0, 0, 0},
};
// Stage 34 takes the course of stage 30 without its enemy rows and adds the sign, the torch and
// the candle.
constexpr auto kSteps34 = gmRowsJoin(kStepsCampaign3Course, kSteps34Own);
constexpr STAGE_STEP kSteps35Own[] = {
    {kStepModelSet, kGmSlotGmkCapsule, 0, 0, 0},  // KV1_GMK_CAPSULE
    {kStepEffects, 0, 0, 0, 0},
};
constexpr auto kSteps35 = gmRowsJoin(kStepsCampaign1Course, kSteps35Own);

#define STAGE_STEPS(a) StageSteps{std::data(a), static_cast<int32_t>(std::size(a))}
// The index is the stage number, so the order must agree with STAGE_FNS. Stages 8 to 10, 18 to 24,
// and 32 and 33 repeat a table on purpose, which stageOfRow relies on. Stage 25 has no rows.
const StageSteps kStageSteps[kGmStageCount] = {
    STAGE_STEPS(kSteps0),  STAGE_STEPS(kSteps1),  STAGE_STEPS(kSteps2),  STAGE_STEPS(kSteps3),
    STAGE_STEPS(kSteps4),  STAGE_STEPS(kSteps5),  STAGE_STEPS(kSteps6),  STAGE_STEPS(kSteps7),
    STAGE_STEPS(kSteps8),  STAGE_STEPS(kSteps8),  STAGE_STEPS(kSteps8),  STAGE_STEPS(kSteps11),
    STAGE_STEPS(kSteps12), STAGE_STEPS(kSteps13), STAGE_STEPS(kSteps14), STAGE_STEPS(kSteps15),
    STAGE_STEPS(kSteps16), STAGE_STEPS(kSteps17), STAGE_STEPS(kSteps18), STAGE_STEPS(kSteps18),
    STAGE_STEPS(kSteps18), STAGE_STEPS(kSteps18), STAGE_STEPS(kSteps18), STAGE_STEPS(kSteps18),
    STAGE_STEPS(kSteps18), StageSteps{nullptr, 0}, STAGE_STEPS(kSteps26), STAGE_STEPS(kSteps27),
    STAGE_STEPS(kSteps28), STAGE_STEPS(kSteps29), STAGE_STEPS(kSteps30), STAGE_STEPS(kSteps31),
    STAGE_STEPS(kSteps32), STAGE_STEPS(kSteps32), STAGE_STEPS(kSteps34), STAGE_STEPS(kSteps35),
};
#undef STAGE_STEPS

// Maps the load function named in a row to its release function, so tables store only the load. A
// load added to a table needs a case here: the default is kGmBossFnCount, which stageBoss ignores,
// and nothing would be released.
GM_BOSS_FN bossCounterpart(int32_t fn) {
  switch (fn) {
    case kGmBossZone1Load: return kGmBossZone1Release;
    case kGmBossZone4Load: return kGmBossZone4Release;
    case kGmBossLoadResources: return kGmBossReleaseResources;
    default: return kGmBossFnCount;
  }
}

// The range test drops the kGmBossFnCount that bossCounterpart returns when there is no
// counterpart.
void stageBoss(GM_BOSS_FN fn) {
  if (fn < kGmBossFnCount && gmStageHooks().boss) gmStageHooks().boss(fn);
}

void stageStepSetup(int32_t stage, const STAGE_STEP& s) {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  switch (s.op) {
    case kStepModelSet: {
      GM_MODEL* models = gmModelSetRegisterSlot(s.a, s.b, s.modelFlags, s.drawFlags);
      // The ripple's models are also handed to the water line effect, which uses the same set.
      // stageStepRelease takes the pointer back.
      if (s.a == kWaterLineSlot) gmEffWaterLineModel = models;
      break;
    }
    case kStepLand:
      if (h.gmkLandBuild) h.gmkLandBuild();
      break;
    case kStepRoutine:
      // The last argument tells the routine the direction: 0 here for set-up, 1 in
      // stageStepRelease.
      if (h.routine[s.a]) h.routine[s.a](stage, s.b, 0);
      break;
    case kStepBoss: stageBoss(GM_BOSS_FN(s.a)); break;
    case kStepPartList:
      if (h.bossPartListGet) h.bossPartListGet();
      break;
    case kStepClient: gmStageClientStart(GM_STAGE_CLIENT_ID(s.a)); break;
    case kStepEffects: gmEffStageSetup(gmStageZone(stage)); break;
  }
}

// Undoes one row, case by case, with the values stageStepSetup used. The two switches have to be
// changed together, or what one starts the other will not release.
void stageStepRelease(int32_t stage, const STAGE_STEP& s) {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  switch (s.op) {
    case kStepModelSet:
      // The shared pointer is cleared before the slot is released, so the effect is not left
      // holding models that are going away.
      if (s.a == kWaterLineSlot) gmEffWaterLineModel = nullptr;
      gmModelSetReleaseSlot(s.a);
      break;
    case kStepLand:
      if (h.gmkLandRelease) h.gmkLandRelease();
      break;
    case kStepRoutine:
      if (h.routine[s.a]) h.routine[s.a](stage, s.b, 1);
      break;
    case kStepBoss: stageBoss(bossCounterpart(s.a)); break;
    // The part list has no release step of its own in this sequence.
    case kStepPartList: break;
    case kStepClient: gmStageClientRelease(GM_STAGE_CLIENT_ID(s.a)); break;
    case kStepEffects: gmEffStageRelease(gmStageZone(stage)); break;
  }
}

// Walks the rows from first to last in both directions, so release does not reverse the set-up
// order. The stage is used as an index without a test and must already be in range; an empty table
// with count 0 runs nothing.
void stageRun(int32_t stage, bool release) {
  const StageSteps& steps = kStageSteps[stage];
  for (int32_t i = 0; i < steps.count; ++i) {
    if (release)
      stageStepRelease(stage, steps.steps[i]);
    else
      stageStepSetup(stage, steps.steps[i]);
  }
}

// The stage a row's function runs for: the current one when it shares the
// row, else the row's own.
int32_t stageOfRow(int32_t row) {
  // With gmResStage 10 and row 8 the tables are the same, so the result is 10. With gmResStage 3
  // they differ and the result is 8. The range tests come first because gmResStage is used as an
  // index.
  const bool shares = gmResStage >= 0 && gmResStage < kGmStageCount && kStageSteps[gmResStage].steps == kStageSteps[row].steps;
  return shares ? gmResStage : row;
}

// One function per row (shared rows share it).
template <int32_t Row>
void stageSetupFn() {
  // Row is the first stage that uses the table. stageOfRow turns it into the current stage, so
  // effects and routines get the right number.
  stageRun(stageOfRow(Row), false);
}
template <int32_t Row>
void stageReleaseFn() {
  stageRun(stageOfRow(Row), true);
}

}  // namespace

// Fills the place of stage 25 in both function tables, so gmStageSetup and gmStageRelease can call
// any entry without a null test.
void gmStageNop() {}

// The position is the stage and the number in brackets is the row, so position 9 holds F<8>. One
// list fills both tables, which keeps set-up and release in step.
#define STAGE_FNS(F) \
  F<0>, F<1>, F<2>, F<3>, F<4>, F<5>, F<6>, F<7>, F<8>, F<8>, F<8>, F<11>, F<12>, F<13>, F<14>, F<15>, F<16>, \
      F<17>, F<18>, F<18>, F<18>, F<18>, F<18>, F<18>, F<18>, gmStageNop, F<26>, F<27>, F<28>, F<29>, F<30>, \
      F<31>, F<32>, F<32>, F<34>, F<35>
const GM_STAGE_FN gmStageSetupTable[kGmStageCount] = {STAGE_FNS(stageSetupFn)};
const GM_STAGE_FN gmStageReleaseTable[kGmStageCount] = {STAGE_FNS(stageReleaseFn)};
#undef STAGE_FNS

// The stage only picks the function; the number its rows receive comes from gmResStage. For stage
// 10 that must already be 10, or the shared function runs as stage 8. Numbers out of range do
// nothing.
void gmStageSetup(int32_t stage) {
  if (stage >= 0 && stage < kGmStageCount) gmStageSetupTable[stage]();
}
void gmStageRelease(int32_t stage) {
  if (stage >= 0 && stage < kGmStageCount) gmStageReleaseTable[stage]();
}

void gmBossLoopInit(int32_t stage) {
  const auto mode = gmStageHooks().bossLoopMode;
  // The second pair needs the hook, a mode other than 0 and stage 16 or 17. If one of them is
  // missing, the default pair is written back, so values from an earlier stage do not remain.
  const bool loop = mode && mode() && (stage == 16 || stage == 17);
  gmBossLoopLow = loop ? 11000 : 2500;
  gmBossLoopHigh = loop ? 12536 : 3972;
}

// The two tables are read with the same row number, so entry n of one must be the counterpart of
// entry n of the other.
const GM_BOSS_FN gmBossLoadTable[5] = {kGmBoss1Load, kGmBoss2Load, kGmBoss3Load, kGmBoss4Load, kGmBossFinalLoad};
const GM_BOSS_FN gmBossReleaseTable[5] = {kGmBoss1Release, kGmBoss2Release, kGmBoss3Release, kGmBoss4Release,
                                          kGmBossFinalRelease};

// Rows 0 to 4 are valid and others are ignored. This path calls the boss hook directly and does
// not go through the stage's rows, so the caller has to pair it with gmBossRowRelease for the same
// row.
void gmBossRowLoad(int32_t row) {
  if (row >= 0 && row < 5) stageBoss(gmBossLoadTable[row]);
}
void gmBossRowRelease(int32_t row) {
  if (row >= 0 && row < 5) stageBoss(gmBossReleaseTable[row]);
}
