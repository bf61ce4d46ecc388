/*
 * Ties gimmick type ids to the functions that create them, and hands the whole set to the object
 * type table under the gimmick family. The data is one constant table with a row per type id, so
 * several ids may share a create function and a label, as the ten BumperBlock ids do. Control runs
 * from the register call through the accessor, which yields the rows and their count, into the
 * shared table. Registration has to come before anything looks up a gimmick type there. Rows are
 * grouped by kind and not sorted by id: 269 to 272 stand before 265 to 268.
 */
#include "game/gimmicks/common/gmGmkTypes.h"

#include "game/gimmicks/scenery/gmGmkAmbient.h"
#include "game/gimmicks/course/gmGmkAnimal.h"
#include "game/gimmicks/zone/gmGmkAvalanche.h"
#include "game/gimmicks/zone/gmGmkBalance.h"
#include "game/gimmicks/casino/gmGmkBobbin.h"
#include "game/gimmicks/course/gmGmkBossMarker.h"
#include "game/gimmicks/breakable/gmGmkBreakGround.h"
#include "game/gimmicks/breakable/gmGmkBreakObj.h"
#include "game/gimmicks/breakable/gmGmkBreakWall.h"
#include "game/gimmicks/machinery/gmGmkBridge.h"
#include "game/gimmicks/machinery/gmGmkBuffer.h"
#include "game/gimmicks/casino/gmGmkBumper.h"
#include "game/gimmicks/casino/gmGmkBumperBlock.h"
#include "game/gimmicks/machinery/gmGmkBurner.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/scenery/gmGmkCandle.h"
#include "game/gimmicks/scenery/gmGmkCandleStick.h"
#include "game/gimmicks/casino/gmGmkCannon.h"
#include "game/gimmicks/course/gmGmkCapsule.h"
#include "game/gimmicks/casino/gmGmkCardBoard.h"
#include "game/gimmicks/casino/gmGmkCardCarrier.h"
#include "game/gimmicks/casino/gmGmkCatapult.h"
#include "game/gimmicks/course/gmGmkCheckpoint.h"
#include "game/gimmicks/sky/gmGmkCloud.h"
#include "game/gimmicks/machinery/gmGmkConveyor.h"
#include "game/gimmicks/course/gmGmkCourse.h"
#include "game/gimmicks/machinery/gmGmkCrusher.h"
#include "game/gimmicks/breakable/gmGmkDamageWall.h"
#include "game/gimmicks/course/gmGmkDashPanel.h"
#include "game/gimmicks/scenery/gmGmkDecoSwitch.h"
#include "game/gimmicks/scenery/gmGmkEnv.h"
#include "game/gimmicks/course/gmGmkEscort.h"
#include "game/gimmicks/scenery/gmGmkFarMask.h"
#include "game/gimmicks/casino/gmGmkFlipper.h"
#include "game/gimmicks/zone/gmGmkFloatPillar.h"
#include "game/gimmicks/scenery/gmGmkFlower.h"
#include "game/gimmicks/zone/gmGmkFluid.h"
#include "game/gimmicks/zone/gmGmkFrozenWater.h"
#include "game/gimmicks/machinery/gmGmkFuse.h"
#include "game/gimmicks/machinery/gmGmkGear.h"
#include "game/gimmicks/course/gmGmkGiantRing.h"
#include "game/gimmicks/course/gmGmkGoalPanel.h"
#include "game/gimmicks/course/gmGmkGravity.h"
#include "game/gimmicks/course/gmGmkItemBox.h"
#include "game/gimmicks/zone/gmGmkJet.h"
#include "game/gimmicks/zone/gmGmkJetWall.h"
#include "game/gimmicks/machinery/gmGmkLand.h"
#include "game/gimmicks/course/gmGmkLauncher.h"
#include "game/gimmicks/machinery/gmGmkLiftBlock.h"
#include "game/gimmicks/sky/gmGmkLightRing.h"
#include "game/gimmicks/machinery/gmGmkLorry.h"
#include "game/gimmicks/machinery/gmGmkLorryMarker.h"
#include "game/gimmicks/sky/gmGmkMetal.h"
#include "game/gimmicks/course/gmGmkNetCam.h"
#include "game/gimmicks/zone/gmGmkOil.h"
#include "game/gimmicks/breakable/gmGmkPillar.h"
#include "game/gimmicks/machinery/gmGmkPipe.h"
#include "game/gimmicks/machinery/gmGmkPiston.h"
#include "game/gimmicks/course/gmGmkPlayerStart.h"
#include "game/gimmicks/zone/gmGmkPlough.h"
#include "game/gimmicks/machinery/gmGmkPressWall.h"
#include "game/gimmicks/zone/gmGmkPropeller.h"
#include "game/gimmicks/zone/gmGmkPstand.h"
#include "game/gimmicks/machinery/gmGmkPulley.h"
#include "game/gimmicks/machinery/gmGmkPushRock.h"
#include "game/gimmicks/zone/gmGmkQuicksand.h"
#include "game/gimmicks/zone/gmGmkRail.h"
#include "game/gimmicks/zone/gmGmkRailBlock.h"
#include "game/gimmicks/course/gmGmkRedStarRing.h"
#include "game/gimmicks/course/gmGmkRingObj.h"
#include "game/gimmicks/machinery/gmGmkRiseSpike.h"
#include "game/gimmicks/machinery/gmGmkRock.h"
#include "game/gimmicks/course/gmGmkRollArea.h"
#include "game/gimmicks/machinery/gmGmkRope.h"
#include "game/gimmicks/zone/gmGmkRotaryBlock.h"
#include "game/gimmicks/zone/gmGmkRotarySwitch.h"
#include "game/gimmicks/course/gmGmkRoute.h"
#include "game/gimmicks/zone/gmGmkSandBranch.h"
#include "game/gimmicks/zone/gmGmkSandTank.h"
#include "game/gimmicks/zone/gmGmkSandTumbler.h"
#include "game/gimmicks/zone/gmGmkSandstorm.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/casino/gmGmkSeesaw.h"
#include "game/gimmicks/machinery/gmGmkShutter.h"
#include "game/gimmicks/scenery/gmGmkSign.h"
#include "game/gimmicks/casino/gmGmkSlot.h"
#include "game/gimmicks/zone/gmGmkSnowBall.h"
#include "game/gimmicks/scenery/gmGmkSnowfall.h"
#include "game/gimmicks/machinery/gmGmkSpear.h"
#include "game/gimmicks/machinery/gmGmkSpike.h"
#include "game/gimmicks/scenery/gmGmkSplash.h"
#include "game/gimmicks/machinery/gmGmkSpring.h"
#include "game/gimmicks/scenery/gmGmkStageSound.h"
#include "game/gimmicks/machinery/gmGmkSteam.h"
#include "game/gimmicks/casino/gmGmkStopper.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/gimmicks/machinery/gmGmkSwitchWall.h"
#include "game/gimmicks/course/gmGmkTBoard.h"
#include "game/gimmicks/machinery/gmGmkTimedPlatform.h"
#include "game/gimmicks/scenery/gmGmkTorch.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/gimmicks/machinery/gmGmkTrapPillar.h"
#include "game/gimmicks/course/gmGmkTrigger.h"
#include "game/gimmicks/course/gmGmkTrophyArea.h"
#include "game/gimmicks/scenery/gmGmkWallPlate.h"
#include "game/gimmicks/course/gmGmkWallRun.h"
#include "game/gimmicks/scenery/gmGmkWarning.h"
#include "game/gimmicks/zone/gmGmkWaterSlider.h"
#include "game/gimmicks/zone/gmGmkWaterSwitch.h"
#include "game/gimmicks/sky/gmGmkWorldShift.h"
#include "game/gimmicks/sky/gmGmkZoneEffect.h"
#include "game/gimmicks/course/gmGmkZoomArea.h"
#include "game/objects/gmObjTypeTable.h"

namespace {

// id, create, view size (0: the table's default). One row per type, grouped
// by kind.
constexpr GM_OBJ_TYPE_REG kGmkTypeRows[] = {
    // The casino and catch-and-fire gimmicks.
    {kGmGmkStopperType, gmGmkStopperCreate, 0, "gimmick Stopper"},
    {kGmGmkStopperSlotType, gmGmkStopperSlotCreate, 0, "gimmick StopperSlot"},
    {kGmGmkBumperBlockType, gmGmkBumperBlockCreate, 0, "gimmick BumperBlock"},
    {kGmGmkBumperBlockType + 1, gmGmkBumperBlockCreate, 0, "gimmick BumperBlock"},
    {kGmGmkBumperBlockType + 2, gmGmkBumperBlockCreate, 0, "gimmick BumperBlock"},
    {kGmGmkBumperBlockType + 3, gmGmkBumperBlockCreate, 0, "gimmick BumperBlock"},
    {kGmGmkBumperBlockType + 4, gmGmkBumperBlockCreate, 0, "gimmick BumperBlock"},
    {kGmGmkBumperBlockType + 5, gmGmkBumperBlockCreate, 0, "gimmick BumperBlock"},
    {kGmGmkBumperBlockType + 6, gmGmkBumperBlockCreate, 0, "gimmick BumperBlock"},
    {kGmGmkBumperBlockType + 7, gmGmkBumperBlockCreate, 0, "gimmick BumperBlock"},
    {kGmGmkBumperBlockType + 8, gmGmkBumperBlockCreate, 0, "gimmick BumperBlock"},
    {kGmGmkBumperBlockType + 9, gmGmkBumperBlockCreate, 0, "gimmick BumperBlock"},
    {kGmGmkCannonType, gmGmkCannonCreate, 0, "gimmick Cannon"},
    {kGmGmkBumperType, gmGmkBumperCreate, 0, "gimmick Bumper"},
    {kGmGmkBumperType + 1, gmGmkBumperCreate, 0, "gimmick Bumper"},
    {kGmGmkBumperType + 2, gmGmkBumperCreate, 0, "gimmick Bumper"},
    {kGmGmkBumperType + 3, gmGmkBumperCreate, 0, "gimmick Bumper"},
    {kGmGmkFlipperType, gmGmkFlipperCreate, 0, "gimmick Flipper"},
    {kGmGmkFluidPlugType, gmGmkFluidPlugCreate, 0, "gimmick FluidPlug"},
    {kGmGmkFluidTankType, gmGmkFluidTankCreate, 0, "gimmick FluidTank"},
    {kGmGmkFluidBurstType, gmGmkFluidBurstCreate, 0, "gimmick FluidBurst"},
    {kGmGmkFlipperType + 1, gmGmkFlipperCreate, 0, "gimmick Flipper"},
    {kGmGmkKickerType, gmGmkFlipperCreate, 0, "gimmick Flipper"},
    {kGmGmkSlotType, gmGmkSlotCreate, 0, "gimmick Slot"},
    {kGmGmkCatapultType, gmGmkCatapultCreate, 0, "gimmick Catapult"},
    {kGmGmkCatapultType + 1, gmGmkCatapultRightCreate, 0, "gimmick CatapultRight"},
    {kGmGmkCatapultType + 2, gmGmkCatapultLeftCreate, 0, "gimmick CatapultLeft"},
    // The crusher arena: controller, crushers of the four sides, gates.
    {kGmGmkCrusherArenaType, gmGmkCrusherArenaCreate, 0, "gimmick CrusherArena"},
    {361, gmGmkCrusherCreate, 0, "gimmick Crusher"},
    {362, gmGmkCrusherCreate, 0, "gimmick Crusher"},
    {363, gmGmkCrusherCreate, 0, "gimmick Crusher"},
    {364, gmGmkCrusherCreate, 0, "gimmick Crusher"},
    {kGmGmkCrusherGateType, gmGmkCrusherGateCreate, 0, "gimmick CrusherGate"},
    // The boss path, trigger and position markers.
    {kGmGmkBossPathMarkerType, gmGmkBossPathMarkerCreate, 0, "gimmick BossPathMarker"},
    {kGmGmkBossTriggerType, gmGmkBossTriggerCreate, 0, "gimmick BossTrigger"},
    {kGmGmkBossMarkerType, gmGmkBossMarkerCreate, 0, "gimmick BossMarker"},
    // Camera zoom areas, resets and their record.
    {577, gmGmkZoomAreaCreate, 0, "gimmick ZoomArea"},
    {578, gmGmkZoomAreaCreate, 0, "gimmick ZoomArea"},
    {579, gmGmkZoomAreaCreate, 0, "gimmick ZoomArea"},
    {580, gmGmkZoomAreaCreate, 0, "gimmick ZoomArea"},
    {581, gmGmkZoomAreaCreate, 0, "gimmick ZoomArea"},
    {582, gmGmkZoomAreaCreate, 0, "gimmick ZoomArea"},
    {kGmGmkZoomMgrType, gmGmkZoomAreaMgrCreate, 0, "gimmick ZoomAreaMgr"},
    // Online camera-direction areas and their manager.
    {kGmGmkNetCamMgrType, gmGmkNetCamMgrCreate, 0, "gimmick NetCamMgr"},
    {661, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {662, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {663, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {664, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {665, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {666, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {667, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {668, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {711, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {712, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {713, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {714, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {715, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {716, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {717, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    {718, gmGmkNetCamAreaCreate, 0, "gimmick NetCamArea"},
    // The route builder of the rival race (its points make no object).
    {kGmGmkRouteType, gmGmkRouteCreate, 0, "gimmick Route"},
    // The giant ring.
    {kGmGmkGiantRingType, gmGmkGiantRingCreate, 0, "gimmick GiantRing"},
    {kGmGmkGiantRingType2, gmGmkGiantRingCreate, 0, "gimmick GiantRing"},
    // Co-op move boards.
    {706, gmGmkTBoardCreate, 0, "gimmick TBoard"},
    {707, gmGmkTBoardCreate, 0, "gimmick TBoard"},
    {708, gmGmkTBoardCreate, 0, "gimmick TBoard"},
    {726, gmGmkTBoardCreate, 0, "gimmick TBoard"},
    // Water level switches and restart setters.
    {123, gmGmkWaterSwitchCreate, 0, "gimmick WaterSwitch"},
    {124, gmGmkWaterSwitchCreate, 0, "gimmick WaterSwitch"},
    {125, gmGmkWaterSwitchCreate, 0, "gimmick WaterSwitch"},
    {126, gmGmkWaterSwitchCreate, 0, "gimmick WaterSwitch"},
    {127, gmGmkWaterSwitchCreate, 0, "gimmick WaterSwitch"},
    {492, gmGmkWaterSwitchCreate, 0, "gimmick WaterSwitch"},
    {493, gmGmkWaterSwitchCreate, 0, "gimmick WaterSwitch"},
    {494, gmGmkWaterSwitchCreate, 0, "gimmick WaterSwitch"},
    {495, gmGmkWaterSwitchCreate, 0, "gimmick WaterSwitch"},
    {496, gmGmkWaterSwitchCreate, 0, "gimmick WaterSwitch"},
    // The shared kinds.
    {kGmGmkWarningType, gmGmkWarningCreate, 0, "gimmick Warning"},
    // The first two zones' mechanisms: jet walls and their plugs and jets,
    // floating pillars, depth stands with their posts and triggers, the
    // balance land, rail blocks and the depth-plane switch.
    {466, gmGmkJetWallCreate, 0, "gimmick JetWall"},
    {467, gmGmkJetWallCreate, 0, "gimmick JetWall"},
    {468, gmGmkJetWallCreate, 0, "gimmick JetWall"},
    {469, gmGmkJetWallCreate, 0, "gimmick JetWall"},
    {470, gmGmkJetWallCreate, 0, "gimmick JetWall"},
    {471, gmGmkJetWallCreate, 0, "gimmick JetWall"},
    {472, gmGmkJetWallCreate, 0, "gimmick JetWall"},
    {473, gmGmkJetWallCreate, 0, "gimmick JetWall"},
    {500, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {501, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {502, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {503, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {504, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {505, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {506, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {507, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {508, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {509, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {510, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {521, gmGmkPstandTriggerCreate, 0, "gimmick PstandTrigger"},
    {522, gmGmkPstandCreate, 0, "gimmick Pstand"},
    {523, gmGmkPstandCreate, 0, "gimmick Pstand"},
    {524, gmGmkPstandCreate, 0, "gimmick Pstand"},
    {525, gmGmkPstandCreate, 0, "gimmick Pstand"},
    {526, gmGmkPstandCreate, 0, "gimmick Pstand"},
    {527, gmGmkPstandCreate, 0, "gimmick Pstand"},
    {528, gmGmkPstandCreate, 0, "gimmick Pstand"},
    {529, gmGmkPstandCreate, 0, "gimmick Pstand"},
    {530, gmGmkPstandCreate, 0, "gimmick Pstand"},
    {531, gmGmkPstandPostCreate, 0, "gimmick PstandPost"},
    {532, gmGmkPstandPostCreate, 0, "gimmick PstandPost"},
    {533, gmGmkPstandPostCreate, 0, "gimmick PstandPost"},
    {556, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {557, gmGmkFloatPillarCreate, 0, "gimmick FloatPillar"},
    {kGmGmkBalanceType, gmGmkBalanceCreate, 0, "gimmick Balance"},
    {592, gmGmkPlaneSwitchCreate, 0, "gimmick PlaneSwitch"},
    {593, gmGmkRailCreate, 0, "gimmick Rail"},
    {594, gmGmkRailCreate, 0, "gimmick Rail"},
    {595, gmGmkRailCreate, 0, "gimmick Rail"},
    {596, gmGmkRailCreate, 0, "gimmick Rail"},
    {597, gmGmkRailCreate, 0, "gimmick Rail"},
    {598, gmGmkRailCreate, 0, "gimmick Rail"},
    {599, gmGmkRailCreate, 0, "gimmick Rail"},
    {600, gmGmkRailCreate, 0, "gimmick Rail"},
    {601, gmGmkRailCreate, 0, "gimmick Rail"},
    {602, gmGmkRailCreate, 0, "gimmick Rail"},
    {603, gmGmkRailCreate, 0, "gimmick Rail"},
    {611, gmGmkRailCreate, 0, "gimmick Rail"},
    {612, gmGmkRailCreate, 0, "gimmick Rail"},
    {kGmGmkJetPlugType, gmGmkJetPlugCreate, 0, "gimmick JetPlug"},
    {kGmGmkJetHolderType, gmGmkJetHolderCreate, 0, "gimmick JetHolder"},
    {kGmGmkRingObj2Type, gmGmkRingObj2Create, 0, "gimmick Ring"},
    {kGmGmkRingObjType, gmGmkRingObjCreate, 0, "gimmick Ring"},
    {kGmGmkEscortType, gmGmkAiTrackerCreate, 0, "gimmick AiTracker"},
    {kGmGmkEscortProbeType, gmGmkAiProbeCreate, 0, "gimmick AiProbe"},
    // Camera-limit objects, the goal panel and the red star ring.
    {kGmGmkGoalPanelType, gmGmkGoalPanelCreate, 0, "gimmick GoalPanel"},
    {kGmGmkCloseWaitType, gmGmkCameraCloseCreate, 0, "gimmick CameraClose"},
    {kGmGmkOpenWaitType, gmGmkCameraOpenCreate, 0, "gimmick CameraOpen"},
    {kGmGmkCloseTypeCampaign, gmGmkCameraCloseCreate, 0, "gimmick CameraClose"},
    {kGmGmkOpenTypeCampaign, gmGmkCameraOpenCreate, 0, "gimmick CameraOpen"},
    {kGmGmkCloseWaitType2, gmGmkCameraCloseCreate, 0, "gimmick CameraClose"},
    {kGmGmkOpenWaitType2, gmGmkCameraOpenCreate, 0, "gimmick CameraOpen"},
    {kGmGmkGoalPanelType2, gmGmkGoalPanelCreate, 0, "gimmick GoalPanel"},
    {kGmGmkRedStarType, gmGmkRedStarCreate, 0, "gimmick RedStar"},
    {kGmGmkCloseType, gmGmkCameraCloseCreate, 0, "gimmick CameraClose"},
    {kGmGmkOpenType, gmGmkCameraOpenCreate, 0, "gimmick CameraOpen"},
    {kGmGmkCloseSlideType, gmGmkCameraCloseCreate, 0, "gimmick CameraClose"},
    // The item boxes and the checkpoint markers.
    {63, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {64, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {65, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {66, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {67, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {99, gmGmkMarkerCreate, 0, "gimmick Marker"},
    {453, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {454, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {455, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {456, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {457, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {458, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {459, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {460, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {461, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {462, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {464, gmGmkMarkerCreate, 0, "gimmick Marker"},
    {566, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    {567, gmGmkItemBoxCreate, 0, "gimmick ItemBox"},
    // Launchers, dash panels, the capsule, springs, switches, the animal and
    // the auto-scroll sections.
    {70, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {71, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {72, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {73, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {74, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {75, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {76, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {77, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {78, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {79, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {91, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {92, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {93, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {94, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {95, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {96, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {kGmGmkCapsuleType, gmGmkCapsuleCreate, 0, "gimmick Capsule"},
    {148, gmGmkSpringCreateRight, 0, "gimmick Spring"},
    {149, gmGmkSpringCreateLeft, 0, "gimmick Spring"},
    {248, gmGmkSwitchCreate, 0, "gimmick Switch"},
    {kGmGmkAnimalType, gmGmkAnimalCreate, 0, "gimmick Animal"},
    {372, gmGmkCapsuleBodyCreate, 0, "gimmick CapsuleBody"},
    {463, gmGmkCapsuleCreate, 0, "gimmick Capsule"},
    {480, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {481, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {482, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {483, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {484, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {485, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {486, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {487, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {498, gmGmkSwitchAreaCreate, 0, "gimmick SwitchArea"},
    {511, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {512, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {513, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {514, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {kGmGmkScrollSectionType, gmGmkScrollSectionCreate, 0, "gimmick ScrollSection"},
    {kGmGmkScrollCtrlType, gmGmkScrollCtrlCreate, 0, "gimmick ScrollCtrl"},
    {604, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {605, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {624, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {629, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {630, gmGmkLauncherCreate, 0, "gimmick Launcher"},
    {700, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {701, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {702, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {703, gmGmkDashPanelCreate, 0, "gimmick DashPanel"},
    {764, gmGmkCapsuleBodyCreate, 0, "gimmick CapsuleBody"},
    // The avalanche, its trigger and the snow slabs.
    {kGmGmkAvalancheTriggerType, gmGmkAvalancheTriggerCreate, 0, "gimmick AvalancheTrigger"},
    {kGmGmkAvalancheSlabType, gmGmkAvalancheSlabCreate, 0, "gimmick AvalancheSlab"},
    {kGmGmkAvalancheSlabType + 1, gmGmkAvalancheSlabCreate, 0, "gimmick AvalancheSlab"},
    {kGmGmkAvalancheSlabType + 2, gmGmkAvalancheSlabCreate, 0, "gimmick AvalancheSlab"},
    {kGmGmkAvalancheSlabFlatType, gmGmkAvalancheSlabCreate2, 0, "gimmick AvalancheSlab"},
    {kGmGmkAvalancheType, gmGmkAvalancheCreate, 0, "gimmick Avalanche"},
    // The snow balls.
    {kGmGmkSnowBallType, gmGmkSnowBallCreate, 0, "gimmick SnowBall"},
    {kGmGmkRollingSnowBallType, gmGmkRollingSnowBallCreate, 0, "gimmick RollingSnowBall"},
    {kGmGmkSnowWallType, gmGmkSnowWallCreate, 0, "gimmick SnowWall"},
    {kGmGmkSnowBitType, gmGmkSnowBitCreate, 0, "gimmick SnowBit"},
    {kGmGmkPloughType, gmGmkPloughCreate, 0, "gimmick Plough"},
    {kGmGmkPloughEdgeType, gmGmkPloughEdgeCreate, 0, "gimmick PloughEdge"},
    {kGmGmkPloughCtrlType, gmGmkPloughCtrlCreate, 0, "gimmick PloughCtrl"},
    // The snowfall and its floors.
    {kGmGmkSnowfallType, gmGmkSnowfallCreate, 0, "gimmick Snowfall"},
    {kGmGmkSnowFloorType, gmGmkSnowFloorCreate, 0, "gimmick SnowFloor"},
    // The frozen water.
    {kGmEneFrozenWaterType, gmGmkFrozenWaterCreate, 0, "gimmick FrozenWater"},
    // Moving platforms, their route and the pieces of the LAND set.
    {81, gmGmkLandCreate, 0, "gimmick Land"},
    {82, gmGmkLandCreate, 0, "gimmick Land"},
    {83, gmGmkLandCreate, 0, "gimmick Land"},
    {98, gmGmkLandCreate, 0, "gimmick Land"},
    {kGmGmkLandSpinType, gmGmkLandSpinCreate, 0, "gimmick LandSpin"},
    {kGmGmkLandDecoType, gmGmkLandDecoCreate, 0, "gimmick LandDeco"},
    {kGmGmkLandDecoTurnedType, gmGmkLandDecoCreate, 0, "gimmick LandDeco"},
    {534, gmGmkLandCreate, 0, "gimmick Land"},
    {535, gmGmkLandCreate, 0, "gimmick Land"},
    {536, gmGmkLandCreate, 0, "gimmick Land"},
    {537, gmGmkLandCreate, 0, "gimmick Land"},
    {538, gmGmkLandCreate, 0, "gimmick Land"},
    {539, gmGmkLandCreate, 0, "gimmick Land"},
    {540, gmGmkLandCreate, 0, "gimmick Land"},
    {kGmGmkLandRoutePointType, gmGmkLandRoutePointCreate, 0, "gimmick LandRoutePoint"},
    {kGmGmkLandRouteType, gmGmkLandRouteCreate, 0, "gimmick LandRoute"},
    // Spikes, their parts and the rising spike rows.
    {84, gmGmkSpikeCreate, 0, "gimmick Spike"},
    {85, gmGmkSpikeCreate, 0, "gimmick Spike"},
    {86, gmGmkSpikeCreate, 0, "gimmick Spike"},
    {87, gmGmkSpikeCreate, 0, "gimmick Spike"},
    {88, gmGmkSpikeRetractCreate, 0, "gimmick SpikeRetract"},
    {89, gmGmkSpikeRetractCreate, 0, "gimmick SpikeRetract"},
    {kGmGmkRiseSpikeBaseType, gmGmkRiseSpikeBaseCreate, 0, "gimmick RiseSpikeBase"},
    {kGmGmkSpikeClassicLayerType, gmGmkSpikeLayerCreate, 0, "gimmick SpikeLayer"},
    {kGmGmkSpikeClassicBaseType, gmGmkSpikeBaseCreate, 0, "gimmick SpikeBase"},
    {kGmGmkRiseSpikeType, gmGmkRiseSpikeCreate, 0, "gimmick RiseSpike"},
    {445, gmGmkSpikeCreate, 0, "gimmick Spike"},
    {446, gmGmkSpikeCreate, 0, "gimmick Spike"},
    {447, gmGmkSpikeCreate, 0, "gimmick Spike"},
    {448, gmGmkSpikeCreate, 0, "gimmick Spike"},
    {449, gmGmkSpikeRetractCreate, 0, "gimmick SpikeRetract"},
    {450, gmGmkSpikeRetractCreate, 0, "gimmick SpikeRetract"},
    {kGmGmkSpikeZoneBaseType, gmGmkSpikeBaseCreate, 0, "gimmick SpikeBase"},
    // The gravity areas and their controller.
    {676, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {677, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {678, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {679, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {680, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {681, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {682, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {683, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {684, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {685, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {686, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {687, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {688, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {689, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {690, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {691, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {692, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {693, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {694, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {695, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {696, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {697, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {698, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {699, gmGmkGravityAreaCreate, 0, "gimmick GravityArea"},
    {kGmGmkGravityType, gmGmkGravityCreate, 0, "gimmick Gravity"},
    // The stage environment object and its light areas.
    {kGmGmkEnvType, gmGmkEnvCreate, 0, "gimmick Env"},
    {476, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {477, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {478, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {543, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {544, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {545, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {546, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {547, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {548, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {549, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {550, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {551, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {552, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {553, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    {554, gmGmkEnvAreaCreate, 0, "gimmick EnvArea"},
    // Sconces, torches and the grip point.
    {kGmGmkGripType, gmGmkGripCreate, 0, "gimmick Grip"},
    {560, gmGmkSconceCreate, 0, "gimmick Sconce"},
    {561, gmGmkSconceCreate, 0, "gimmick Sconce"},
    {562, gmGmkSconceCreate, 0, "gimmick Sconce"},
    {563, gmGmkSconceCreate, 0, "gimmick Sconce"},
    {564, gmGmkSconceCreate, 0, "gimmick Sconce"},
    {565, gmGmkSconceCreate, 0, "gimmick Sconce"},
    {kGmGmkSwingTorchType, gmGmkTorchCreate, 0, "gimmick Torch"},
    {kGmGmkFixedTorchType, gmGmkTorchCreate, 0, "gimmick Torch"},
    // Rides and holds: pulley, swing rope, spears and spin area, water
    // slider, shadow and lifting blocks, plank bridge and air-bubble vents,
    // wall-run ramp and area, roll areas.
    {kGmGmkPulleyType, gmGmkPulleyCreate, 0, "gimmick Pulley"},
    {117, gmGmkPulleyPieceCreate, 0, "gimmick PulleyPiece"},
    {118, gmGmkPulleyPieceCreate, 0, "gimmick PulleyPiece"},
    {119, gmGmkPulleyPieceCreate, 0, "gimmick PulleyPiece"},
    {120, gmGmkPulleyPieceCreate, 0, "gimmick PulleyPiece"},
    {121, gmGmkPulleyPieceCreate, 0, "gimmick PulleyPiece"},
    {kGmGmkRopeTypeHang, gmGmkRopeCreate, 0, "gimmick Rope"},
    {kGmGmkRopeTypeLeft, gmGmkRopeCreate, 0, "gimmick Rope"},
    {kGmGmkRopeTypeRight, gmGmkRopeCreate, 0, "gimmick Rope"},
    {kGmGmkSpinAreaType, gmGmkSpinAreaCreate, 0, "gimmick SpinArea"},
    {kGmGmkSpearTypeUp, gmGmkSpearCreateUp, 0, "gimmick Spear"},
    {kGmGmkSpearTypeDown, gmGmkSpearCreateDown, 0, "gimmick Spear"},
    {kGmGmkSpearTypeLeft, gmGmkSpearCreateLeft, 0, "gimmick Spear"},
    {kGmGmkSpearTypeRight, gmGmkSpearCreateRight, 0, "gimmick Spear"},
    {132, gmGmkWaterSliderCreate, 0, "gimmick WaterSlider"},
    {133, gmGmkWaterSliderCreate, 0, "gimmick WaterSlider"},
    {134, gmGmkWaterSliderCreate, 0, "gimmick WaterSlider"},
    {135, gmGmkWaterSliderCreate, 0, "gimmick WaterSlider"},
    {136, gmGmkWaterSliderCreate, 0, "gimmick WaterSlider"},
    {137, gmGmkWaterSliderCreate, 0, "gimmick WaterSlider"},
    {138, gmGmkWaterSliderCreate, 0, "gimmick WaterSlider"},
    {139, gmGmkWaterSliderCreate, 0, "gimmick WaterSlider"},
    {kGmGmkLiftBlockRiseType, gmGmkLiftBlockRiseCreate, 0, "gimmick LiftBlockRise"},
    {kGmGmkLiftBlockSinkType, gmGmkLiftBlockSinkCreate, 0, "gimmick LiftBlockSink"},
    {kGmGmkShadowBlockType, gmGmkShadowBlockCreate, 0, "gimmick ShadowBlock"},
    {kGmGmkPlankBridgeType, gmGmkPlankBridgeCreate, 0, "gimmick PlankBridge"},
    {kGmGmkBubbleVentType, gmGmkBubbleVentCreate, 0, "gimmick BubbleVent"},
    {kGmGmkBubbleVentType2, gmGmkBubbleVentCreate, 0, "gimmick BubbleVent"},
    {kGmGmkWallRampType, gmGmkWallRampCreate, 0, "gimmick WallRamp"},
    {kGmGmkWallAreaType, gmGmkWallAreaCreate, 255, "gimmick WallArea"},
    {kGmGmkRollAreaStartType, gmGmkRollAreaStartCreate, 0, "gimmick RollAreaStart"},
    {kGmGmkRollAreaEndType, gmGmkRollAreaEndCreate, 0, "gimmick RollAreaEnd"},
    // The rotary switch and what its switches drive.
    {kGmGmkRotarySwitchType, gmGmkRotarySwitchCreate, 0, "gimmick RotarySwitch"},
    {kGmGmkRotaryBaseType, gmGmkRotaryBaseCreate, 0, "gimmick RotaryBase"},
    {kGmGmkRotaryBlockType, gmGmkRotaryBlockCreate, 0, "gimmick RotaryBlock"},
    {249, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {250, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {251, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {252, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {253, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {254, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {255, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {256, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {257, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {258, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {259, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {260, gmGmkSwitchWallCreate, 0, "gimmick SwitchWall"},
    {kGmGmkCoopPointType, gmGmkCoopPointCreate, 0, "gimmick CoopPoint"},
    // The gears of the earlier campaign's fourth zone.
    {kGmGmkCogType, gmGmkGearCreate, 0, "gimmick Gear"},
    {kGmGmkGearWheelType, gmGmkGearCreate, 0, "gimmick Gear"},
    {kGmGmkGearMarkerType, gmGmkGearMarkerCreate, 0, "gimmick GearMarker"},
    {kGmGmkBigGearType, gmGmkGearCreate, 0, "gimmick Gear"},
    // The candles and lamps of the dark stage.
    {kGmGmkCandleStickType, gmGmkCandleStickCreate, 0, "gimmick CandleStick"},
    {kGmGmkCandleResetType, gmGmkCandleStickTriggerCreate, 0, "gimmick CandleStickTrigger"},
    {kGmGmkLampSwitchType, gmGmkCandleStickTriggerCreate, 0, "gimmick CandleStickTrigger"},
    {kGmGmkLampAreaType, gmGmkLampAreaCreate, 0, "gimmick LampArea"},
    {kGmGmkLightSwitchType, gmGmkCandleStickTriggerCreate, 0, "gimmick CandleStickTrigger"},
    {kGmGmkCandleType, gmGmkCandleCreate, 0, "gimmick Candle"},
    // The desert and rock gimmicks.
    {kGmGmkOilRoadType, gmGmkOilRoadCreate, 0, "gimmick OilRoad"},
    {kGmGmkOilEndType, gmGmkOilEndCreate, 0, "gimmick OilEnd"},
    {kGmGmkOilWaveType, gmGmkOilWaveCreate, 0, "gimmick OilWave"},
    {641, gmGmkOilSliderCreate, 0, "gimmick OilSlider"},
    {642, gmGmkOilSliderCreate, 0, "gimmick OilSlider"},
    {643, gmGmkOilSliderCreate, 0, "gimmick OilSlider"},
    {644, gmGmkOilSliderCreate, 0, "gimmick OilSlider"},
    {645, gmGmkOilSliderCreate, 0, "gimmick OilSlider"},
    {646, gmGmkOilSliderCreate, 0, "gimmick OilSlider"},
    {647, gmGmkOilSliderCreate, 0, "gimmick OilSlider"},
    {kGmGmkOilSoundType, gmGmkOilSliderSoundCreate, 0, "gimmick OilSliderSound"},
    {kGmGmkQuicksandType, gmGmkQuicksandCreate, 0, "gimmick Quicksand"},
    {kGmGmkRockHolderBoulderType, gmGmkRockHolderBoulderCreate, 0, "gimmick RockHolderBoulder"},
    {kGmGmkRockDropperType, gmGmkRockDropperCreate, 0, "gimmick RockDropper"},
    {kGmGmkDropRockType, gmGmkDropRockCreate, 0, "gimmick DropRock"},
    {kGmGmkRockHolderType, gmGmkRockHolderCreate, 0, "gimmick RockHolder"},
    {kGmGmkBoulderType, gmGmkBoulderCreate, 0, "gimmick Boulder"},
    {kGmGmkPushRockType, gmGmkPushRockCreate, 0, "gimmick PushRock"},
    {kGmGmkSandBranchType, gmGmkSandBranchCreate, 0, "gimmick SandBranch"},
    {kGmGmkSandVineType, gmGmkSandVineCreate, 0, "gimmick SandVine"},
    {kGmGmkSandstormType, gmGmkSandstormCreate, 0, "gimmick Sandstorm"},
    {kGmGmkSandBoundaryType, gmGmkSandBoundaryCreate, 0, "gimmick SandBoundary"},
    {kGmGmkSandTriggerType, gmGmkSandTriggerCreate, 0, "gimmick SandTrigger"},
    {kGmGmkSandTumblerType, gmGmkSandTumblerCreate, 0, "gimmick SandTumbler"},
    {kGmGmkSandTankPlugType, gmGmkSandTankPlugCreate, 0, "gimmick SandTankPlug"},
    {kGmGmkSandTankSpeedType, gmGmkSandTankSpeedCreate, 0, "gimmick SandTankSpeed"},
    {kGmGmkSandTankLevelType, gmGmkSandTankLevelCreate, 0, "gimmick SandTankLevel"},
    {kGmGmkSandTankBodyType, gmGmkSandTankBodyCreate, 0, "gimmick SandTankBody"},
    // Breakables: ground and objects.
    {kGmGmkBreakGroundType, gmGmkBreakGroundCreate, 0, "gimmick BreakGround"},
    {kGmGmkBreakGroundMirrorType, gmGmkBreakGroundCreateMirror, 0, "gimmick BreakGround"},
    {kGmGmkBreakObjType, gmGmkBreakObjCreate, 0, "gimmick Break"},
    {kGmGmkBreakObjType2, gmGmkBreakObjCreate, 0, "gimmick Break"},
    // Shutters: timers, frames, doors and the crushing door.
    {kGmGmkShutterTimerType, gmGmkShutterTimerCreate, 0, "gimmick ShutterTimer"},
    {kGmGmkShutterBaseType, gmGmkShutterBaseCreate, 0, "gimmick ShutterBase"},
    {kGmGmkShutterTimer2Type, gmGmkShutterTimer2Create, 0, "gimmick ShutterTimer2"},
    {kGmGmkShutterBase2Type, gmGmkShutterBase2Create, 0, "gimmick ShutterBase2"},
    {kGmGmkShutterDoorType, gmGmkShutterDoorCreate, 0, "gimmick ShutterDoor"},
    {kGmGmkShutterCrusherType, gmGmkShutterCrusherCreate, 0, "gimmick ShutterCrusher"},
    // Breakable walls and floors, damage walls.
    {103, gmGmkBreakWallCreate, 0, "gimmick BreakWall"},
    {104, gmGmkBreakWallCreate, 0, "gimmick BreakWall"},
    {105, gmGmkBreakWallCreate, 0, "gimmick BreakWall"},
    {106, gmGmkBreakWallCreate, 0, "gimmick BreakWall"},
    {107, gmGmkBreakWallCreate, 0, "gimmick BreakWall"},
    {108, gmGmkBreakWallCreate, 0, "gimmick BreakWall"},
    {109, gmGmkBreakFloorCreate, 0, "gimmick BreakFloor"},
    {113, gmGmkBreakWallCreate, 0, "gimmick BreakWall"},
    {490, gmGmkBreakWallCreate, 0, "gimmick BreakWall"},
    {491, gmGmkBreakFloorCreate, 0, "gimmick BreakFloor"},
    {kGmGmkDamageWallType, gmGmkDamageWallCreate, 0, "gimmick DamageWall"},
    {kGmGmkDamageWallType + 1, gmGmkDamageWallCreate, 0, "gimmick DamageWall"},
    {kGmGmkDamageWallType + 2, gmGmkDamageWallCreate, 0, "gimmick DamageWall"},
    {kGmGmkDamageWallType + 3, gmGmkDamageWallCreate, 0, "gimmick DamageWall"},
    // Breakable pillars: the single pillar, rows with their pillars and top
    // plates, the row trigger.
    {kGmGmkPillarType, gmGmkPillarCreate, 0, "gimmick Pillar"},
    {kGmGmkPillarRowType, gmGmkPillarRowCreate, 0, "gimmick PillarRow"},
    {kGmGmkPillarTriggerType, gmGmkPillarTriggerCreate, 0, "gimmick PillarTrigger"},
    {kGmGmkPillarTopType, gmGmkPillarTopCreate, 0, "gimmick PillarTop"},
    {kGmGmkPillarPieceType, gmGmkPillarPieceCreate, 0, "gimmick PillarPiece"},
    // Breakable rail blocks of the rival race.
    {613, gmGmkRailBlockCreate, 0, "gimmick RailBlock"},
    {614, gmGmkRailBlockCreate, 0, "gimmick RailBlock"},
    {615, gmGmkRailBlockCreate, 0, "gimmick RailBlock"},
    {616, gmGmkRailBlockCreate, 0, "gimmick RailBlock"},
    {622, gmGmkRailBlockCreate, 0, "gimmick RailBlock"},
    {623, gmGmkRailBlockCreate, 0, "gimmick RailBlock"},
    // The special stage's course items.
    {kGmGmkCourseBlinkType, gmGmkCourseBlinkCreate, 0, "gimmick CourseBlink"},
    {kGmGmkCourseSpinnerType, gmGmkCourseSpinnerCreate, 0, "gimmick CourseSpinner"},
    {kGmGmkCourseGhostType, gmGmkCourseSpinnerCreate, 0, "gimmick CourseSpinner"},
    {kGmGmkCourseCounterType, gmGmkCourseCounterCreate, 0, "gimmick CourseCounter"},
    {kGmGmkCourseGoalType, gmGmkCourseGoalCreate, 0, "gimmick CourseGoal"},
    {kGmGmkCourseEmeraldType, gmGmkCourseEmeraldCreate, 0, "gimmick CourseEmerald"},
    {kGmGmkCourseBonusType, gmGmkCourseBonusCreate, 0, "gimmick CourseBonus"},
    {kGmGmkCourseGateType, gmGmkCourseRingGateCreate, 0, "gimmick CourseRingGate"},
    {kGmGmkCourseLightType, gmGmkCourseLightCreate, 0, "gimmick CourseLight"},
    {kGmGmkCourseSignType, gmGmkCourseSignCreate, 0, "gimmick CourseSign"},
    // Sound sources.
    {kGmGmkAmbientType, gmGmkAmbientCreate, 0, "gimmick Ambient"},
    {kGmGmkStageSoundType, gmGmkStageSoundCreate, 0, "gimmick StageSound"},
    // Scenery.
    {kGmGmkSignType, gmGmkSignCreate, 0, "gimmick Sign"},
    {kGmGmkFarMaskType, gmGmkFarMaskCreate, 0, "gimmick FarMask"},
    {kGmGmkFarMaskAreaType, gmGmkFarMaskAreaCreate, 0, "gimmick FarMaskArea"},
    {kGmGmkSplashType, gmGmkSplashAreaCreate, 0, "gimmick SplashArea"},
    {kGmGmkWallPlateType, gmGmkWallPlateCreate, 0, "gimmick WallPlate"},
    {kGmGmkWallPlateType + 1, gmGmkWallPlateCreate, 0, "gimmick WallPlate"},
    {kGmGmkWallPlateType + 2, gmGmkWallPlateCreate, 0, "gimmick WallPlate"},
    {kGmGmkWallPlateType + 3, gmGmkWallPlateCreate, 0, "gimmick WallPlate"},
    {kGmGmkDecoSwitchType, gmGmkDecoSwitchCreate, 0, "gimmick DecoSwitch"},
    {kGmGmkDecoSwitch0Type, gmGmkDecoSwitchCreate, 0, "gimmick DecoSwitch"},
    {kGmGmkZoneEffectType, gmGmkZoneEffectCreate, 0, "gimmick ZoneEffect"},
    {kGmGmkTrophyAreaType, gmGmkTrophyAreaCreate, 0, "gimmick TrophyArea"},
    {kGmGmkCloudMakerType, gmGmkCloudMakerCreate, 0, "gimmick CloudMaker"},
    {kGmGmkCloudType, gmGmkCloudCreate, 0, "gimmick Cloud"},
    {kGmGmkFlowerType, gmGmkFlowerCreate, 0, "gimmick Flower"},
    {kGmGmkFlowerHeadType, gmGmkFlowerHeadCreate, 0, "gimmick FlowerHead"},
    // The machinery: steam jets.
    {kGmGmkSteamType, gmGmkSteamCreate, 0, "gimmick Steam"},
    {kGmGmkSteamType + 1, gmGmkSteamCreate, 0, "gimmick Steam"},
    {kGmGmkSteamType + 2, gmGmkSteamCreate, 0, "gimmick Steam"},
    {kGmGmkSteamType + 3, gmGmkSteamCreate, 0, "gimmick Steam"},
    {kGmGmkPistonTypeUp, gmGmkPistonCreateUp, 0, "gimmick Piston"},
    {kGmGmkPistonTypeDown, gmGmkPistonCreateDown, 0, "gimmick Piston"},
    {kGmGmkSeesawType, gmGmkSeesawCreate, 0, "gimmick Seesaw"},
    {kGmGmkSeesawType + 1, gmGmkSeesawCreate, 0, "gimmick Seesaw"},
    {kGmGmkSeesawType + 2, gmGmkSeesawCreate, 0, "gimmick Seesaw"},
    {kGmGmkTrapPillarTypeUp, gmGmkTrapPillarCreate, 0, "gimmick TrapPillar"},
    {kGmGmkTrapPillarTypeDown, gmGmkTrapPillarCreate, 0, "gimmick TrapPillar"},
    {202, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {203, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {204, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {205, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {206, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {207, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {208, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {209, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {210, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {211, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {212, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {213, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {214, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {215, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {216, gmGmkPipeCreate, 0, "gimmick Pipe"},
    {kGmGmkConveyorType, gmGmkConveyorCreate, 0, "gimmick Conveyor"},
    {kGmGmkBobbinType, gmGmkBobbinCreate, 0, "gimmick Bobbin"},
    {kGmGmkPressWallType, gmGmkPressWallCreate, 0, "gimmick PressWall"},
    {kGmGmkPressWallStopType, gmGmkPressWallStopCreate, 0, "gimmick PressWallStop"},
    {kGmGmkPressWallTriggerType, gmGmkPressWallTriggerCreate, 0, "gimmick PressWallTrigger"},
    {kGmGmkPlayerStartType, gmGmkPlayerStartCreate, 0, "gimmick PlayerStart"},
    {kGmGmkPlayerStartType2, gmGmkPlayerStartCreate, 0, "gimmick PlayerStart"},
    // Trigger areas and the fall sign.
    {kGmGmkKillAreaType, gmGmkKillAreaCreate, 0, "gimmick KillArea"},
    {kGmGmkFallSignType, gmGmkFallSignCreate, 0, "gimmick FallSign"},
    {60, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {61, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {62, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {90, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {101, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {110, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {196, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {276, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {277, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {283, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {286, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {440, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {441, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {442, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {444, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {555, gmGmkPlayerAreaCreate, 0, "gimmick PlayerArea"},
    {kGmGmkTornadoType, gmGmkTornadoCreate, 0, "gimmick Tornado"},
    {kGmGmkTornadoAnchorType, gmGmkTornadoAnchorCreate, 0, "gimmick TornadoAnchor"},
    {kGmGmkTornadoTriggerType, gmGmkTornadoTriggerCreate, 0, "gimmick TornadoTrigger"},
    {kGmGmkTornadoTargetType, gmGmkTornadoTargetCreate, 0, "gimmick TornadoTarget"},
    {kGmGmkTornadoGuideType, gmGmkTornadoGuideCreate, 0, "gimmick TornadoGuide"},
    {kGmGmkLorryType, gmGmkLorryCreate, 0, "gimmick Lorry"},
    {224, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {225, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {226, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {227, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {228, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {229, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {230, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {231, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {232, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {233, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {234, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {235, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {236, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {237, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {238, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {239, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {240, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {241, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {242, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {243, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {244, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {245, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {246, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {247, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {269, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {270, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {271, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {272, gmGmkLorryMarkerCreate, 0, "gimmick LorryMarker"},
    {265, gmGmkLorrySignalCreate, 0, "gimmick LorrySignal"},
    {266, gmGmkLorrySignalCreate, 0, "gimmick LorrySignal"},
    {267, gmGmkLorrySignalCreate, 0, "gimmick LorrySignal"},
    {268, gmGmkLorrySignalCreate, 0, "gimmick LorrySignal"},
    // Timed platforms.
    {308, gmGmkTimedPlatformCreate, 0, "gimmick TimedPlatform"},
    {309, gmGmkTimedPlatformCreate, 0, "gimmick TimedPlatform"},
    {310, gmGmkTimedPlatformCreate, 0, "gimmick TimedPlatform"},
    {311, gmGmkTimedPlatformCreate, 0, "gimmick TimedPlatform"},
    {314, gmGmkTimedPlatformCreate, 0, "gimmick TimedPlatform"},
    {315, gmGmkTimedPlatformCreate, 0, "gimmick TimedPlatform"},
    {316, gmGmkTimedPlatformCreate, 0, "gimmick TimedPlatform"},
    {317, gmGmkTimedPlatformCreate, 0, "gimmick TimedPlatform"},
    // Fuses and dynamite.
    {kGmGmkFuseType, gmGmkFuseCreate, 0, "gimmick Fuse"},
    {kGmGmkFuseEndType, gmGmkFuseCreate, 0, "gimmick Fuse"},
    {kGmGmkDynamiteType, gmGmkDynamiteCreate, 0, "gimmick Dynamite"},
    {kGmGmkFuseType2, gmGmkFuseCreate, 0, "gimmick Fuse"},
    {kGmGmkFuseEndType2, gmGmkFuseCreate, 0, "gimmick Fuse"},
    {kGmGmkDynamiteType2, gmGmkDynamiteCreate, 0, "gimmick Dynamite"},
    // The lorry buffers, the card target and its carrier.
    {kGmGmkLorryStopType, gmGmkBufferCreate, 0, "gimmick Buffer"},
    {kGmGmkLorryDropType, gmGmkBufferZoneCreate, 0, "gimmick BufferZone"},
    {kGmGmkCardTargetType, gmGmkCardTargetCreate, 0, "gimmick CardTarget"},
    {kGmGmkCardCarrierType, gmGmkCardCarrierCreate, 0, "gimmick CardCarrier"},
    // The card boards and their cards.
    {kGmGmkCardBoardType, gmGmkCardBoardCreate, 0, "gimmick CardBoard"},
    {kGmGmkCardRowType, gmGmkCardRowCreate, 0, "gimmick CardRow"},
    {kGmGmkCardColumnType, gmGmkCardColumnCreate, 0, "gimmick CardColumn"},
    {kGmGmkCardType, gmGmkCardCreate, 0, "gimmick Card"},
    // The burners of the fourth zone's later stages.
    {kGmGmkBurnerType, gmGmkBurnerCreate, 0, "gimmick Burner"},
    {kGmGmkBurnerType + 1, gmGmkBurnerCreate, 0, "gimmick Burner"},
    {kGmGmkBurnerType + 2, gmGmkBurnerCreate, 0, "gimmick Burner"},
    // The propeller and its air column.
    {kGmGmkPropellerType, gmGmkPropellerCreate, 0, "gimmick Propeller"},
    // The light rings, their parts and the receivers on their pillars.
    {kGmGmkLightRingType, gmGmkLightRingCreate, 0, "gimmick LightRing"},
    {kGmGmkLightRingType + 1, gmGmkLightRingCreate, 0, "gimmick LightRing"},
    {kGmGmkLightRingPillarType, gmGmkLightRingPillarCreate, 0, "gimmick LightRingPillar"},
    {kGmGmkLightRingTriggerType, gmGmkLightRingTriggerCreate, 0, "gimmick LightRingTrigger"},
    {kGmGmkLightRingHandleType, gmGmkLightRingHandleCreate, 0, "gimmick LightRingHandle"},
    {kGmGmkLightRingReceiverType, gmGmkLightRingReceiverCreate, 0, "gimmick LightRingReceiver"},
    {kGmGmkLightRingBodyType, gmGmkLightRingBodyCreate, 0, "gimmick LightRingBody"},
    // The sky stage's world-shift trigger.
    {kGmGmkWorldShiftType, gmGmkWorldShiftCreate, 0, "gimmick WorldShift"},
    // The metal unit, its command triggers and the end of its leaving flight.
    {kGmGmkMetalType, gmGmkMetalCreate, 0, "gimmick Metal"},
    {kGmGmkMetalTrigEnterType, gmGmkMetalTrigEnterCreate, 0, "gimmick MetalTrigEnter"},
    {kGmGmkMetalTrigAdvanceType, gmGmkMetalTrigAdvanceCreate, 0, "gimmick MetalTrigAdvance"},
    {kGmGmkMetalTrigHoverType, gmGmkMetalTrigHoverCreate, 0, "gimmick MetalTrigHover"},
    {kGmGmkMetalTrigBombType, gmGmkMetalTrigBombCreate, 0, "gimmick MetalTrigBomb"},
    {kGmGmkMetalTrigShotType, gmGmkMetalTrigShotCreate, 0, "gimmick MetalTrigShot"},
    {kGmGmkMetalTrigUnitsType, gmGmkMetalTrigUnitsCreate, 0, "gimmick MetalTrigUnits"},
    {kGmGmkMetalTrigEscortType, gmGmkMetalTrigEscortCreate, 0, "gimmick MetalTrigEscort"},
    {kGmGmkMetalTrigLeaveType, gmGmkMetalTrigLeaveCreate, 0, "gimmick MetalTrigLeave"},
    {kGmGmkMetalEndPointType, gmGmkMetalEndPointCreate, 0, "gimmick MetalEndPoint"},
};

}  // namespace

// Gives the rows and their number together, so a caller never needs a length of its own. The count
// is the byte size of the array divided by the size of one row, worked out at compile time: a row
// added to or removed from the table changes it by exactly one with no other edit. The count is
// written without a null test, so the caller must pass a valid pointer.
const GM_OBJ_TYPE_REG* gmGmkTypeRows(int32_t* count) {
  *count = int32_t(sizeof(kGmkTypeRows) / sizeof(kGmkTypeRows[0]));
  // The array has static storage, so the pointer stays valid for the whole run and the caller must
  // neither free it nor write through it. It points at the first row; valid indices run from 0 to
  // the count minus one.
  return kGmkTypeRows;
}

// Fetches the rows in a statement of its own before registering them, because that call is what
// fills n. Folding it into the argument list of gmObjTypeRegister would leave the order of
// evaluation open, and n could be read while it is still 0. The family constant goes along with
// the whole block, since the rows themselves carry only id, create function, view size and label.
// A new gimmick type therefore needs just its header and a row in the table, and this function
// stays as it is.
void gmGmkTypesRegister() {
  int32_t n = 0;
  const GM_OBJ_TYPE_REG* rows = gmGmkTypeRows(&n);
  gmObjTypeRegister(kGmObjFamilyGimmick, rows, n);
}
