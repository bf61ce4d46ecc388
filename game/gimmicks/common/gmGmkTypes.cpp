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
    {kGmGmkFluidPlugType, gmGmkFluidPlugCreate, 0},
    {kGmGmkFluidTankType, gmGmkFluidTankCreate, 0},
    {kGmGmkFluidBurstType, gmGmkFluidBurstCreate, 0},
    {kGmGmkFlipperType + 1, gmGmkFlipperCreate, 0},
    {kGmGmkKickerType, gmGmkFlipperCreate, 0},
    {kGmGmkSlotType, gmGmkSlotCreate, 0},
    {kGmGmkCatapultType, gmGmkCatapultCreate, 0},
    {kGmGmkCatapultType + 1, gmGmkCatapultRightCreate, 0},
    {kGmGmkCatapultType + 2, gmGmkCatapultLeftCreate, 0},
    // The crusher arena: controller, crushers of the four sides, gates.
    {kGmGmkCrusherArenaType, gmGmkCrusherArenaCreate, 0},
    {361, gmGmkCrusherCreate, 0},
    {362, gmGmkCrusherCreate, 0},
    {363, gmGmkCrusherCreate, 0},
    {364, gmGmkCrusherCreate, 0},
    {kGmGmkCrusherGateType, gmGmkCrusherGateCreate, 0},
    // The boss path, trigger and position markers.
    {kGmGmkBossPathMarkerType, gmGmkBossPathMarkerCreate, 0},
    {kGmGmkBossTriggerType, gmGmkBossTriggerCreate, 0},
    {kGmGmkBossMarkerType, gmGmkBossMarkerCreate, 0},
    // Camera zoom areas, resets and their record.
    {577, gmGmkZoomAreaCreate, 0},
    {578, gmGmkZoomAreaCreate, 0},
    {579, gmGmkZoomAreaCreate, 0},
    {580, gmGmkZoomAreaCreate, 0},
    {581, gmGmkZoomAreaCreate, 0},
    {582, gmGmkZoomAreaCreate, 0},
    {kGmGmkZoomMgrType, gmGmkZoomAreaMgrCreate, 0},
    // Online camera-direction areas and their manager.
    {kGmGmkNetCamMgrType, gmGmkNetCamMgrCreate, 0},
    {661, gmGmkNetCamAreaCreate, 0},
    {662, gmGmkNetCamAreaCreate, 0},
    {663, gmGmkNetCamAreaCreate, 0},
    {664, gmGmkNetCamAreaCreate, 0},
    {665, gmGmkNetCamAreaCreate, 0},
    {666, gmGmkNetCamAreaCreate, 0},
    {667, gmGmkNetCamAreaCreate, 0},
    {668, gmGmkNetCamAreaCreate, 0},
    {711, gmGmkNetCamAreaCreate, 0},
    {712, gmGmkNetCamAreaCreate, 0},
    {713, gmGmkNetCamAreaCreate, 0},
    {714, gmGmkNetCamAreaCreate, 0},
    {715, gmGmkNetCamAreaCreate, 0},
    {716, gmGmkNetCamAreaCreate, 0},
    {717, gmGmkNetCamAreaCreate, 0},
    {718, gmGmkNetCamAreaCreate, 0},
    // The route builder of the rival race (its points make no object).
    {kGmGmkRouteType, gmGmkRouteCreate, 0},
    // The giant ring.
    {kGmGmkGiantRingType, gmGmkGiantRingCreate, 0},
    {kGmGmkGiantRingType2, gmGmkGiantRingCreate, 0},
    // Co-op move boards.
    {706, gmGmkTBoardCreate, 0},
    {707, gmGmkTBoardCreate, 0},
    {708, gmGmkTBoardCreate, 0},
    {726, gmGmkTBoardCreate, 0},
    // Water level switches and restart setters.
    {123, gmGmkWaterSwitchCreate, 0},
    {124, gmGmkWaterSwitchCreate, 0},
    {125, gmGmkWaterSwitchCreate, 0},
    {126, gmGmkWaterSwitchCreate, 0},
    {127, gmGmkWaterSwitchCreate, 0},
    {492, gmGmkWaterSwitchCreate, 0},
    {493, gmGmkWaterSwitchCreate, 0},
    {494, gmGmkWaterSwitchCreate, 0},
    {495, gmGmkWaterSwitchCreate, 0},
    {496, gmGmkWaterSwitchCreate, 0},
    // The shared kinds.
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
    // Launchers, dash panels, the capsule, springs, switches, the animal and
    // the auto-scroll sections.
    {70, gmGmkLauncherCreate, 0},
    {71, gmGmkLauncherCreate, 0},
    {72, gmGmkLauncherCreate, 0},
    {73, gmGmkLauncherCreate, 0},
    {74, gmGmkLauncherCreate, 0},
    {75, gmGmkLauncherCreate, 0},
    {76, gmGmkLauncherCreate, 0},
    {77, gmGmkLauncherCreate, 0},
    {78, gmGmkLauncherCreate, 0},
    {79, gmGmkLauncherCreate, 0},
    {91, gmGmkLauncherCreate, 0},
    {92, gmGmkLauncherCreate, 0},
    {93, gmGmkDashPanelCreate, 0},
    {94, gmGmkDashPanelCreate, 0},
    {95, gmGmkDashPanelCreate, 0},
    {96, gmGmkDashPanelCreate, 0},
    {kGmGmkCapsuleType, gmGmkCapsuleCreate, 0},
    {148, gmGmkSpringCreateRight, 0},
    {149, gmGmkSpringCreateLeft, 0},
    {248, gmGmkSwitchCreate, 0},
    {kGmGmkAnimalType, gmGmkAnimalCreate, 0},
    {372, gmGmkCapsuleBodyCreate, 0},
    {463, gmGmkCapsuleCreate, 0},
    {480, gmGmkLauncherCreate, 0},
    {481, gmGmkLauncherCreate, 0},
    {482, gmGmkLauncherCreate, 0},
    {483, gmGmkLauncherCreate, 0},
    {484, gmGmkLauncherCreate, 0},
    {485, gmGmkLauncherCreate, 0},
    {486, gmGmkLauncherCreate, 0},
    {487, gmGmkLauncherCreate, 0},
    {498, gmGmkSwitchAreaCreate, 0},
    {511, gmGmkDashPanelCreate, 0},
    {512, gmGmkDashPanelCreate, 0},
    {513, gmGmkDashPanelCreate, 0},
    {514, gmGmkDashPanelCreate, 0},
    {kGmGmkScrollSectionType, gmGmkScrollSectionCreate, 0},
    {kGmGmkScrollCtrlType, gmGmkScrollCtrlCreate, 0},
    {604, gmGmkLauncherCreate, 0},
    {605, gmGmkLauncherCreate, 0},
    {624, gmGmkLauncherCreate, 0},
    {629, gmGmkLauncherCreate, 0},
    {630, gmGmkLauncherCreate, 0},
    {700, gmGmkDashPanelCreate, 0},
    {701, gmGmkDashPanelCreate, 0},
    {702, gmGmkDashPanelCreate, 0},
    {703, gmGmkDashPanelCreate, 0},
    {764, gmGmkCapsuleBodyCreate, 0},
    // The avalanche, its trigger and the snow slabs.
    {kGmGmkAvalancheTriggerType, gmGmkAvalancheTriggerCreate, 0},
    {kGmGmkAvalancheSlabType, gmGmkAvalancheSlabCreate, 0},
    {kGmGmkAvalancheSlabType + 1, gmGmkAvalancheSlabCreate, 0},
    {kGmGmkAvalancheSlabType + 2, gmGmkAvalancheSlabCreate, 0},
    {kGmGmkAvalancheSlabFlatType, gmGmkAvalancheSlabCreate2, 0},
    {kGmGmkAvalancheType, gmGmkAvalancheCreate, 0},
    // The snow balls.
    {kGmGmkSnowBallType, gmGmkSnowBallCreate, 0},
    {kGmGmkRollingSnowBallType, gmGmkRollingSnowBallCreate, 0},
    {kGmGmkSnowWallType, gmGmkSnowWallCreate, 0},
    {kGmGmkSnowBitType, gmGmkSnowBitCreate, 0},
    {kGmGmkPloughType, gmGmkPloughCreate, 0},
    {kGmGmkPloughEdgeType, gmGmkPloughEdgeCreate, 0},
    {kGmGmkPloughCtrlType, gmGmkPloughCtrlCreate, 0},
    // The snowfall and its floors.
    {kGmGmkSnowfallType, gmGmkSnowfallCreate, 0},
    {kGmGmkSnowFloorType, gmGmkSnowFloorCreate, 0},
    // The frozen water.
    {kGmEneFrozenWaterType, gmGmkFrozenWaterCreate, 0},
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
    // Rides and holds: pulley, swing rope, spears and spin area, water
    // slider, shadow and lifting blocks, plank bridge and air-bubble vents,
    // wall-run ramp and area, roll areas.
    {kGmGmkPulleyType, gmGmkPulleyCreate, 0},
    {117, gmGmkPulleyPieceCreate, 0},
    {118, gmGmkPulleyPieceCreate, 0},
    {119, gmGmkPulleyPieceCreate, 0},
    {120, gmGmkPulleyPieceCreate, 0},
    {121, gmGmkPulleyPieceCreate, 0},
    {kGmGmkRopeTypeHang, gmGmkRopeCreate, 0},
    {kGmGmkRopeTypeLeft, gmGmkRopeCreate, 0},
    {kGmGmkRopeTypeRight, gmGmkRopeCreate, 0},
    {kGmGmkSpinAreaType, gmGmkSpinAreaCreate, 0},
    {kGmGmkSpearTypeUp, gmGmkSpearCreateUp, 0},
    {kGmGmkSpearTypeDown, gmGmkSpearCreateDown, 0},
    {kGmGmkSpearTypeLeft, gmGmkSpearCreateLeft, 0},
    {kGmGmkSpearTypeRight, gmGmkSpearCreateRight, 0},
    {132, gmGmkWaterSliderCreate, 0},
    {133, gmGmkWaterSliderCreate, 0},
    {134, gmGmkWaterSliderCreate, 0},
    {135, gmGmkWaterSliderCreate, 0},
    {136, gmGmkWaterSliderCreate, 0},
    {137, gmGmkWaterSliderCreate, 0},
    {138, gmGmkWaterSliderCreate, 0},
    {139, gmGmkWaterSliderCreate, 0},
    {kGmGmkLiftBlockRiseType, gmGmkLiftBlockRiseCreate, 0},
    {kGmGmkLiftBlockSinkType, gmGmkLiftBlockSinkCreate, 0},
    {kGmGmkShadowBlockType, gmGmkShadowBlockCreate, 0},
    {kGmGmkPlankBridgeType, gmGmkPlankBridgeCreate, 0},
    {kGmGmkBubbleVentType, gmGmkBubbleVentCreate, 0},
    {kGmGmkBubbleVentType2, gmGmkBubbleVentCreate, 0},
    {kGmGmkWallRampType, gmGmkWallRampCreate, 0},
    {kGmGmkWallAreaType, gmGmkWallAreaCreate, 255},
    {kGmGmkRollAreaStartType, gmGmkRollAreaStartCreate, 0},
    {kGmGmkRollAreaEndType, gmGmkRollAreaEndCreate, 0},
    // The rotary switch and what its switches drive.
    {kGmGmkRotarySwitchType, gmGmkRotarySwitchCreate, 0},
    {kGmGmkRotaryBaseType, gmGmkRotaryBaseCreate, 0},
    {kGmGmkRotaryBlockType, gmGmkRotaryBlockCreate, 0},
    {249, gmGmkSwitchWallCreate, 0},
    {250, gmGmkSwitchWallCreate, 0},
    {251, gmGmkSwitchWallCreate, 0},
    {252, gmGmkSwitchWallCreate, 0},
    {253, gmGmkSwitchWallCreate, 0},
    {254, gmGmkSwitchWallCreate, 0},
    {255, gmGmkSwitchWallCreate, 0},
    {256, gmGmkSwitchWallCreate, 0},
    {257, gmGmkSwitchWallCreate, 0},
    {258, gmGmkSwitchWallCreate, 0},
    {259, gmGmkSwitchWallCreate, 0},
    {260, gmGmkSwitchWallCreate, 0},
    {kGmGmkCoopPointType, gmGmkCoopPointCreate, 0},
    // The gears of the earlier campaign's fourth zone.
    {kGmGmkCogType, gmGmkGearCreate, 0},
    {kGmGmkGearWheelType, gmGmkGearCreate, 0},
    {kGmGmkGearMarkerType, gmGmkGearMarkerCreate, 0},
    {kGmGmkBigGearType, gmGmkGearCreate, 0},
    // The candles and lamps of the dark stage.
    {kGmGmkCandleStickType, gmGmkCandleStickCreate, 0},
    {kGmGmkCandleResetType, gmGmkCandleStickTriggerCreate, 0},
    {kGmGmkLampSwitchType, gmGmkCandleStickTriggerCreate, 0},
    {kGmGmkLampAreaType, gmGmkLampAreaCreate, 0},
    {kGmGmkLightSwitchType, gmGmkCandleStickTriggerCreate, 0},
    {kGmGmkCandleType, gmGmkCandleCreate, 0},
    // The desert and rock gimmicks.
    {kGmGmkOilRoadType, gmGmkOilRoadCreate, 0},
    {kGmGmkOilEndType, gmGmkOilEndCreate, 0},
    {kGmGmkOilWaveType, gmGmkOilWaveCreate, 0},
    {641, gmGmkOilSliderCreate, 0},
    {642, gmGmkOilSliderCreate, 0},
    {643, gmGmkOilSliderCreate, 0},
    {644, gmGmkOilSliderCreate, 0},
    {645, gmGmkOilSliderCreate, 0},
    {646, gmGmkOilSliderCreate, 0},
    {647, gmGmkOilSliderCreate, 0},
    {kGmGmkOilSoundType, gmGmkOilSliderSoundCreate, 0},
    {kGmGmkQuicksandType, gmGmkQuicksandCreate, 0},
    {kGmGmkRockHolderBoulderType, gmGmkRockHolderBoulderCreate, 0},
    {kGmGmkRockDropperType, gmGmkRockDropperCreate, 0},
    {kGmGmkDropRockType, gmGmkDropRockCreate, 0},
    {kGmGmkRockHolderType, gmGmkRockHolderCreate, 0},
    {kGmGmkBoulderType, gmGmkBoulderCreate, 0},
    {kGmGmkPushRockType, gmGmkPushRockCreate, 0},
    {kGmGmkSandBranchType, gmGmkSandBranchCreate, 0},
    {kGmGmkSandVineType, gmGmkSandVineCreate, 0},
    {kGmGmkSandstormType, gmGmkSandstormCreate, 0},
    {kGmGmkSandBoundaryType, gmGmkSandBoundaryCreate, 0},
    {kGmGmkSandTriggerType, gmGmkSandTriggerCreate, 0},
    {kGmGmkSandTumblerType, gmGmkSandTumblerCreate, 0},
    {kGmGmkSandTankPlugType, gmGmkSandTankPlugCreate, 0},
    {kGmGmkSandTankSpeedType, gmGmkSandTankSpeedCreate, 0},
    {kGmGmkSandTankLevelType, gmGmkSandTankLevelCreate, 0},
    {kGmGmkSandTankBodyType, gmGmkSandTankBodyCreate, 0},
    // Breakables: ground and objects.
    {kGmGmkBreakGroundType, gmGmkBreakGroundCreate, 0},
    {kGmGmkBreakGroundMirrorType, gmGmkBreakGroundCreateMirror, 0},
    {kGmGmkBreakObjType, gmGmkBreakObjCreate, 0},
    {kGmGmkBreakObjType2, gmGmkBreakObjCreate, 0},
    // Shutters: timers, frames, doors and the crushing door.
    {kGmGmkShutterTimerType, gmGmkShutterTimerCreate, 0},
    {kGmGmkShutterBaseType, gmGmkShutterBaseCreate, 0},
    {kGmGmkShutterTimer2Type, gmGmkShutterTimer2Create, 0},
    {kGmGmkShutterBase2Type, gmGmkShutterBase2Create, 0},
    {kGmGmkShutterDoorType, gmGmkShutterDoorCreate, 0},
    {kGmGmkShutterCrusherType, gmGmkShutterCrusherCreate, 0},
    // Breakable walls and floors, damage walls.
    {103, gmGmkBreakWallCreate, 0},
    {104, gmGmkBreakWallCreate, 0},
    {105, gmGmkBreakWallCreate, 0},
    {106, gmGmkBreakWallCreate, 0},
    {107, gmGmkBreakWallCreate, 0},
    {108, gmGmkBreakWallCreate, 0},
    {109, gmGmkBreakFloorCreate, 0},
    {113, gmGmkBreakWallCreate, 0},
    {490, gmGmkBreakWallCreate, 0},
    {491, gmGmkBreakFloorCreate, 0},
    {kGmGmkDamageWallType, gmGmkDamageWallCreate, 0},
    {kGmGmkDamageWallType + 1, gmGmkDamageWallCreate, 0},
    {kGmGmkDamageWallType + 2, gmGmkDamageWallCreate, 0},
    {kGmGmkDamageWallType + 3, gmGmkDamageWallCreate, 0},
    // Breakable pillars: the single pillar, rows with their pillars and top
    // plates, the row trigger.
    {kGmGmkPillarType, gmGmkPillarCreate, 0},
    {kGmGmkPillarRowType, gmGmkPillarRowCreate, 0},
    {kGmGmkPillarTriggerType, gmGmkPillarTriggerCreate, 0},
    {kGmGmkPillarTopType, gmGmkPillarTopCreate, 0},
    {kGmGmkPillarPieceType, gmGmkPillarPieceCreate, 0},
    // Breakable rail blocks of the rival race.
    {613, gmGmkRailBlockCreate, 0},
    {614, gmGmkRailBlockCreate, 0},
    {615, gmGmkRailBlockCreate, 0},
    {616, gmGmkRailBlockCreate, 0},
    {622, gmGmkRailBlockCreate, 0},
    {623, gmGmkRailBlockCreate, 0},
    // The special stage's course items.
    {kGmGmkCourseBlinkType, gmGmkCourseBlinkCreate, 0},
    {kGmGmkCourseSpinnerType, gmGmkCourseSpinnerCreate, 0},
    {kGmGmkCourseGhostType, gmGmkCourseSpinnerCreate, 0},
    {kGmGmkCourseCounterType, gmGmkCourseCounterCreate, 0},
    {kGmGmkCourseGoalType, gmGmkCourseGoalCreate, 0},
    {kGmGmkCourseEmeraldType, gmGmkCourseEmeraldCreate, 0},
    {kGmGmkCourseBonusType, gmGmkCourseBonusCreate, 0},
    {kGmGmkCourseGateType, gmGmkCourseRingGateCreate, 0},
    {kGmGmkCourseLightType, gmGmkCourseLightCreate, 0},
    {kGmGmkCourseSignType, gmGmkCourseSignCreate, 0},
    // Sound sources.
    {kGmGmkAmbientType, gmGmkAmbientCreate, 0},
    {kGmGmkStageSoundType, gmGmkStageSoundCreate, 0},
    // Scenery.
    {kGmGmkSignType, gmGmkSignCreate, 0},
    {kGmGmkFarMaskType, gmGmkFarMaskCreate, 0},
    {kGmGmkFarMaskAreaType, gmGmkFarMaskAreaCreate, 0},
    {kGmGmkSplashType, gmGmkSplashAreaCreate, 0},
    {kGmGmkWallPlateType, gmGmkWallPlateCreate, 0},
    {kGmGmkWallPlateType + 1, gmGmkWallPlateCreate, 0},
    {kGmGmkWallPlateType + 2, gmGmkWallPlateCreate, 0},
    {kGmGmkWallPlateType + 3, gmGmkWallPlateCreate, 0},
    {kGmGmkDecoSwitchType, gmGmkDecoSwitchCreate, 0},
    {kGmGmkDecoSwitch0Type, gmGmkDecoSwitchCreate, 0},
    {kGmGmkZoneEffectType, gmGmkZoneEffectCreate, 0},
    {kGmGmkTrophyAreaType, gmGmkTrophyAreaCreate, 0},
    {kGmGmkCloudMakerType, gmGmkCloudMakerCreate, 0},
    {kGmGmkCloudType, gmGmkCloudCreate, 0},
    {kGmGmkFlowerType, gmGmkFlowerCreate, 0},
    {kGmGmkFlowerHeadType, gmGmkFlowerHeadCreate, 0},
    // The machinery: steam jets.
    {kGmGmkSteamType, gmGmkSteamCreate, 0},
    {kGmGmkSteamType + 1, gmGmkSteamCreate, 0},
    {kGmGmkSteamType + 2, gmGmkSteamCreate, 0},
    {kGmGmkSteamType + 3, gmGmkSteamCreate, 0},
    {kGmGmkPistonTypeUp, gmGmkPistonCreateUp, 0},
    {kGmGmkPistonTypeDown, gmGmkPistonCreateDown, 0},
    {kGmGmkSeesawType, gmGmkSeesawCreate, 0},
    {kGmGmkSeesawType + 1, gmGmkSeesawCreate, 0},
    {kGmGmkSeesawType + 2, gmGmkSeesawCreate, 0},
    {kGmGmkTrapPillarTypeUp, gmGmkTrapPillarCreate, 0},
    {kGmGmkTrapPillarTypeDown, gmGmkTrapPillarCreate, 0},
    {202, gmGmkPipeCreate, 0},
    {203, gmGmkPipeCreate, 0},
    {204, gmGmkPipeCreate, 0},
    {205, gmGmkPipeCreate, 0},
    {206, gmGmkPipeCreate, 0},
    {207, gmGmkPipeCreate, 0},
    {208, gmGmkPipeCreate, 0},
    {209, gmGmkPipeCreate, 0},
    {210, gmGmkPipeCreate, 0},
    {211, gmGmkPipeCreate, 0},
    {212, gmGmkPipeCreate, 0},
    {213, gmGmkPipeCreate, 0},
    {214, gmGmkPipeCreate, 0},
    {215, gmGmkPipeCreate, 0},
    {216, gmGmkPipeCreate, 0},
    {kGmGmkConveyorType, gmGmkConveyorCreate, 0},
    {kGmGmkBobbinType, gmGmkBobbinCreate, 0},
    {kGmGmkPressWallType, gmGmkPressWallCreate, 0},
    {kGmGmkPressWallStopType, gmGmkPressWallStopCreate, 0},
    {kGmGmkPressWallTriggerType, gmGmkPressWallTriggerCreate, 0},
    {kGmGmkPlayerStartType, gmGmkPlayerStartCreate, 0},
    {kGmGmkPlayerStartType2, gmGmkPlayerStartCreate, 0},
    // Trigger areas and the fall sign.
    {kGmGmkKillAreaType, gmGmkKillAreaCreate, 0},
    {kGmGmkFallSignType, gmGmkFallSignCreate, 0},
    {60, gmGmkPlayerAreaCreate, 0},
    {61, gmGmkPlayerAreaCreate, 0},
    {62, gmGmkPlayerAreaCreate, 0},
    {90, gmGmkPlayerAreaCreate, 0},
    {101, gmGmkPlayerAreaCreate, 0},
    {110, gmGmkPlayerAreaCreate, 0},
    {196, gmGmkPlayerAreaCreate, 0},
    {276, gmGmkPlayerAreaCreate, 0},
    {277, gmGmkPlayerAreaCreate, 0},
    {283, gmGmkPlayerAreaCreate, 0},
    {286, gmGmkPlayerAreaCreate, 0},
    {440, gmGmkPlayerAreaCreate, 0},
    {441, gmGmkPlayerAreaCreate, 0},
    {442, gmGmkPlayerAreaCreate, 0},
    {444, gmGmkPlayerAreaCreate, 0},
    {555, gmGmkPlayerAreaCreate, 0},
    {kGmGmkTornadoType, gmGmkTornadoCreate, 0},
    {kGmGmkTornadoAnchorType, gmGmkTornadoAnchorCreate, 0},
    {kGmGmkTornadoTriggerType, gmGmkTornadoTriggerCreate, 0},
    {kGmGmkTornadoTargetType, gmGmkTornadoTargetCreate, 0},
    {kGmGmkTornadoGuideType, gmGmkTornadoGuideCreate, 0},
    {kGmGmkLorryType, gmGmkLorryCreate, 0},
    {224, gmGmkLorryMarkerCreate, 0},
    {225, gmGmkLorryMarkerCreate, 0},
    {226, gmGmkLorryMarkerCreate, 0},
    {227, gmGmkLorryMarkerCreate, 0},
    {228, gmGmkLorryMarkerCreate, 0},
    {229, gmGmkLorryMarkerCreate, 0},
    {230, gmGmkLorryMarkerCreate, 0},
    {231, gmGmkLorryMarkerCreate, 0},
    {232, gmGmkLorryMarkerCreate, 0},
    {233, gmGmkLorryMarkerCreate, 0},
    {234, gmGmkLorryMarkerCreate, 0},
    {235, gmGmkLorryMarkerCreate, 0},
    {236, gmGmkLorryMarkerCreate, 0},
    {237, gmGmkLorryMarkerCreate, 0},
    {238, gmGmkLorryMarkerCreate, 0},
    {239, gmGmkLorryMarkerCreate, 0},
    {240, gmGmkLorryMarkerCreate, 0},
    {241, gmGmkLorryMarkerCreate, 0},
    {242, gmGmkLorryMarkerCreate, 0},
    {243, gmGmkLorryMarkerCreate, 0},
    {244, gmGmkLorryMarkerCreate, 0},
    {245, gmGmkLorryMarkerCreate, 0},
    {246, gmGmkLorryMarkerCreate, 0},
    {247, gmGmkLorryMarkerCreate, 0},
    {269, gmGmkLorryMarkerCreate, 0},
    {270, gmGmkLorryMarkerCreate, 0},
    {271, gmGmkLorryMarkerCreate, 0},
    {272, gmGmkLorryMarkerCreate, 0},
    {265, gmGmkLorrySignalCreate, 0},
    {266, gmGmkLorrySignalCreate, 0},
    {267, gmGmkLorrySignalCreate, 0},
    {268, gmGmkLorrySignalCreate, 0},
    // Timed platforms.
    {308, gmGmkTimedPlatformCreate, 0},
    {309, gmGmkTimedPlatformCreate, 0},
    {310, gmGmkTimedPlatformCreate, 0},
    {311, gmGmkTimedPlatformCreate, 0},
    {314, gmGmkTimedPlatformCreate, 0},
    {315, gmGmkTimedPlatformCreate, 0},
    {316, gmGmkTimedPlatformCreate, 0},
    {317, gmGmkTimedPlatformCreate, 0},
    // Fuses and dynamite.
    {kGmGmkFuseType, gmGmkFuseCreate, 0},
    {kGmGmkFuseEndType, gmGmkFuseCreate, 0},
    {kGmGmkDynamiteType, gmGmkDynamiteCreate, 0},
    {kGmGmkFuseType2, gmGmkFuseCreate, 0},
    {kGmGmkFuseEndType2, gmGmkFuseCreate, 0},
    {kGmGmkDynamiteType2, gmGmkDynamiteCreate, 0},
    // The lorry buffers, the card target and its carrier.
    {kGmGmkLorryStopType, gmGmkBufferCreate, 0},
    {kGmGmkLorryDropType, gmGmkBufferZoneCreate, 0},
    {kGmGmkCardTargetType, gmGmkCardTargetCreate, 0},
    {kGmGmkCardCarrierType, gmGmkCardCarrierCreate, 0},
    // The card boards and their cards.
    {kGmGmkCardBoardType, gmGmkCardBoardCreate, 0},
    {kGmGmkCardRowType, gmGmkCardRowCreate, 0},
    {kGmGmkCardColumnType, gmGmkCardColumnCreate, 0},
    {kGmGmkCardType, gmGmkCardCreate, 0},
    // The burners of the fourth zone's later stages.
    {kGmGmkBurnerType, gmGmkBurnerCreate, 0},
    {kGmGmkBurnerType + 1, gmGmkBurnerCreate, 0},
    {kGmGmkBurnerType + 2, gmGmkBurnerCreate, 0},
    // The propeller and its air column.
    {kGmGmkPropellerType, gmGmkPropellerCreate, 0},
    // The light rings, their parts and the receivers on their pillars.
    {kGmGmkLightRingType, gmGmkLightRingCreate, 0},
    {kGmGmkLightRingType + 1, gmGmkLightRingCreate, 0},
    {kGmGmkLightRingPillarType, gmGmkLightRingPillarCreate, 0},
    {kGmGmkLightRingTriggerType, gmGmkLightRingTriggerCreate, 0},
    {kGmGmkLightRingHandleType, gmGmkLightRingHandleCreate, 0},
    {kGmGmkLightRingReceiverType, gmGmkLightRingReceiverCreate, 0},
    {kGmGmkLightRingBodyType, gmGmkLightRingBodyCreate, 0},
    // The sky stage's world-shift trigger.
    {kGmGmkWorldShiftType, gmGmkWorldShiftCreate, 0},
    // The metal unit, its command triggers and the end of its leaving flight.
    {kGmGmkMetalType, gmGmkMetalCreate, 0},
    {kGmGmkMetalTrigEnterType, gmGmkMetalTrigEnterCreate, 0},
    {kGmGmkMetalTrigAdvanceType, gmGmkMetalTrigAdvanceCreate, 0},
    {kGmGmkMetalTrigHoverType, gmGmkMetalTrigHoverCreate, 0},
    {kGmGmkMetalTrigBombType, gmGmkMetalTrigBombCreate, 0},
    {kGmGmkMetalTrigShotType, gmGmkMetalTrigShotCreate, 0},
    {kGmGmkMetalTrigUnitsType, gmGmkMetalTrigUnitsCreate, 0},
    {kGmGmkMetalTrigEscortType, gmGmkMetalTrigEscortCreate, 0},
    {kGmGmkMetalTrigLeaveType, gmGmkMetalTrigLeaveCreate, 0},
    {kGmGmkMetalEndPointType, gmGmkMetalEndPointCreate, 0},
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
