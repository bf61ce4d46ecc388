/*
 * Binds gimmick type ids to the functions that create their objects, in one constant table, and
 * hands that table to the object type registry. A row covers either a single id or, through
 * gmObjTypeRange, a whole list of ids declared beside the create function. Registration fetches
 * the rows and their count through the same accessor that is open to other code, so both see the
 * same table. To make a new gimmick known, include its header and add a row here; nothing else in
 * this code has to change. The table itself does not check for an id that appears in two rows.
 */
#include "game/gimmicks/wiring/gmGmkTypes.h"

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

// id, create, view size (0: the table's default). One row per type, or one
// range row for the ids a kind lists beside its create function; grouped by
// kind.
constexpr GM_OBJ_TYPE_REG kGmkTypeRows[] = {
    // The casino and catch-and-fire gimmicks.
    {kGmGmkStopperType, gmGmkStopperCreate, 0, "gimmick Stopper"},
    {kGmGmkStopperSlotType, gmGmkStopperSlotCreate, 0, "gimmick StopperSlot"},
    gmObjTypeRange(kGmGmkBumperBlockTypes, gmGmkBumperBlockCreate, "gimmick BumperBlock"),
    {kGmGmkCannonType, gmGmkCannonCreate, 0, "gimmick Cannon"},
    gmObjTypeRange(kGmGmkBumperTypes, gmGmkBumperCreate, "gimmick Bumper"),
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
    gmObjTypeRange(kGmGmkCrusherTypes, gmGmkCrusherCreate, "gimmick Crusher"),
    {kGmGmkCrusherGateType, gmGmkCrusherGateCreate, 0, "gimmick CrusherGate"},
    // The boss path, trigger and position markers.
    {kGmGmkBossPathMarkerType, gmGmkBossPathMarkerCreate, 0, "gimmick BossPathMarker"},
    {kGmGmkBossTriggerType, gmGmkBossTriggerCreate, 0, "gimmick BossTrigger"},
    {kGmGmkBossMarkerType, gmGmkBossMarkerCreate, 0, "gimmick BossMarker"},
    // Camera zoom areas, resets and their record.
    gmObjTypeRange(kGmGmkZoomAreaTypes, gmGmkZoomAreaCreate, "gimmick ZoomArea"),
    {kGmGmkZoomMgrType, gmGmkZoomAreaMgrCreate, 0, "gimmick ZoomAreaMgr"},
    // Online camera-direction areas and their manager.
    {kGmGmkNetCamMgrType, gmGmkNetCamMgrCreate, 0, "gimmick NetCamMgr"},
    gmObjTypeRange(kGmGmkNetCamAreaTypes, gmGmkNetCamAreaCreate, "gimmick NetCamArea"),
    // The route builder of the rival race (its points make no object).
    {kGmGmkRouteType, gmGmkRouteCreate, 0, "gimmick Route"},
    // The giant ring.
    {kGmGmkGiantRingType, gmGmkGiantRingCreate, 0, "gimmick GiantRing"},
    {kGmGmkGiantRingType2, gmGmkGiantRingCreate, 0, "gimmick GiantRing"},
    // Co-op move boards.
    gmObjTypeRange(kGmGmkTBoardTypes, gmGmkTBoardCreate, "gimmick TBoard"),
    // Water level switches and restart setters.
    gmObjTypeRange(kGmGmkWaterSwitchTypes, gmGmkWaterSwitchCreate, "gimmick WaterSwitch"),
    // The shared kinds.
    {kGmGmkWarningType, gmGmkWarningCreate, 0, "gimmick Warning"},
    // The first two zones' mechanisms: jet walls and their plugs and jets,
    // floating pillars, depth stands with their posts and triggers, the
    // balance land, rail blocks and the depth-plane switch.
    gmObjTypeRange(kGmGmkJetWallTypes, gmGmkJetWallCreate, "gimmick JetWall"),
    gmObjTypeRange(kGmGmkFloatPillarTypes, gmGmkFloatPillarCreate, "gimmick FloatPillar"),
    {kGmGmkPstandTriggerType, gmGmkPstandTriggerCreate, 0, "gimmick PstandTrigger"},
    gmObjTypeRange(kGmGmkPstandTypes, gmGmkPstandCreate, "gimmick Pstand"),
    gmObjTypeRange(kGmGmkPstandPostTypes, gmGmkPstandPostCreate, "gimmick PstandPost"),
    {kGmGmkBalanceType, gmGmkBalanceCreate, 0, "gimmick Balance"},
    {kGmGmkPlaneSwitchType, gmGmkPlaneSwitchCreate, 0, "gimmick PlaneSwitch"},
    gmObjTypeRange(kGmGmkRailTypes, gmGmkRailCreate, "gimmick Rail"),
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
    gmObjTypeRange(kGmGmkItemBoxTypes, gmGmkItemBoxCreate, "gimmick ItemBox"),
    gmObjTypeRange(kGmGmkMarkerTypes, gmGmkMarkerCreate, "gimmick Marker"),
    // Launchers, dash panels, the capsule, springs, switches, the animal and
    // the auto-scroll sections.
    gmObjTypeRange(kGmGmkLauncherTypes, gmGmkLauncherCreate, "gimmick Launcher"),
    gmObjTypeRange(kGmGmkDashPanelTypes, gmGmkDashPanelCreate, "gimmick DashPanel"),
    {kGmGmkCapsuleType, gmGmkCapsuleCreate, 0, "gimmick Capsule"},
    {kGmGmkSpringRightType, gmGmkSpringCreateRight, 0, "gimmick Spring"},
    {kGmGmkSpringLeftType, gmGmkSpringCreateLeft, 0, "gimmick Spring"},
    {kGmGmkSwitchType, gmGmkSwitchCreate, 0, "gimmick Switch"},
    {kGmGmkAnimalType, gmGmkAnimalCreate, 0, "gimmick Animal"},
    gmObjTypeRange(kGmGmkCapsuleBodyTypes, gmGmkCapsuleBodyCreate, "gimmick CapsuleBody"),
    {kGmGmkCapsuleType2, gmGmkCapsuleCreate, 0, "gimmick Capsule"},
    {kGmGmkSwitchAreaType, gmGmkSwitchAreaCreate, 0, "gimmick SwitchArea"},
    {kGmGmkScrollSectionType, gmGmkScrollSectionCreate, 0, "gimmick ScrollSection"},
    {kGmGmkScrollCtrlType, gmGmkScrollCtrlCreate, 0, "gimmick ScrollCtrl"},
    // The avalanche, its trigger and the snow slabs.
    {kGmGmkAvalancheTriggerType, gmGmkAvalancheTriggerCreate, 0, "gimmick AvalancheTrigger"},
    gmObjTypeRange(kGmGmkAvalancheSlabTypes, gmGmkAvalancheSlabCreate, "gimmick AvalancheSlab"),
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
    gmObjTypeRange(kGmGmkLandTypes, gmGmkLandCreate, "gimmick Land"),
    {kGmGmkLandSpinType, gmGmkLandSpinCreate, 0, "gimmick LandSpin"},
    {kGmGmkLandDecoType, gmGmkLandDecoCreate, 0, "gimmick LandDeco"},
    {kGmGmkLandDecoTurnedType, gmGmkLandDecoCreate, 0, "gimmick LandDeco"},
    {kGmGmkLandRoutePointType, gmGmkLandRoutePointCreate, 0, "gimmick LandRoutePoint"},
    {kGmGmkLandRouteType, gmGmkLandRouteCreate, 0, "gimmick LandRoute"},
    // Spikes, their parts and the rising spike rows.
    gmObjTypeRange(kGmGmkSpikeTypes, gmGmkSpikeCreate, "gimmick Spike"),
    gmObjTypeRange(kGmGmkSpikeRetractTypes, gmGmkSpikeRetractCreate, "gimmick SpikeRetract"),
    {kGmGmkRiseSpikeBaseType, gmGmkRiseSpikeBaseCreate, 0, "gimmick RiseSpikeBase"},
    {kGmGmkSpikeClassicLayerType, gmGmkSpikeLayerCreate, 0, "gimmick SpikeLayer"},
    {kGmGmkSpikeClassicBaseType, gmGmkSpikeBaseCreate, 0, "gimmick SpikeBase"},
    {kGmGmkRiseSpikeType, gmGmkRiseSpikeCreate, 0, "gimmick RiseSpike"},
    {kGmGmkSpikeZoneBaseType, gmGmkSpikeBaseCreate, 0, "gimmick SpikeBase"},
    // The gravity areas and their controller.
    gmObjTypeRange(kGmGmkGravityAreaTypes, gmGmkGravityAreaCreate, "gimmick GravityArea"),
    {kGmGmkGravityType, gmGmkGravityCreate, 0, "gimmick Gravity"},
    // The stage environment object and its light areas.
    {kGmGmkEnvType, gmGmkEnvCreate, 0, "gimmick Env"},
    gmObjTypeRange(kGmGmkEnvAreaTypes, gmGmkEnvAreaCreate, "gimmick EnvArea"),
    // Sconces, torches and the grip point.
    {kGmGmkGripType, gmGmkGripCreate, 0, "gimmick Grip"},
    gmObjTypeRange(kGmGmkSconceTypes, gmGmkSconceCreate, "gimmick Sconce"),
    {kGmGmkSwingTorchType, gmGmkTorchCreate, 0, "gimmick Torch"},
    {kGmGmkFixedTorchType, gmGmkTorchCreate, 0, "gimmick Torch"},
    // Rides and holds: pulley, swing rope, spears and spin area, water
    // slider, shadow and lifting blocks, plank bridge and air-bubble vents,
    // wall-run ramp and area, roll areas.
    {kGmGmkPulleyType, gmGmkPulleyCreate, 0, "gimmick Pulley"},
    gmObjTypeRange(kGmGmkPulleyPieceTypes, gmGmkPulleyPieceCreate, "gimmick PulleyPiece"),
    {kGmGmkRopeTypeHang, gmGmkRopeCreate, 0, "gimmick Rope"},
    {kGmGmkRopeTypeLeft, gmGmkRopeCreate, 0, "gimmick Rope"},
    {kGmGmkRopeTypeRight, gmGmkRopeCreate, 0, "gimmick Rope"},
    {kGmGmkSpinAreaType, gmGmkSpinAreaCreate, 0, "gimmick SpinArea"},
    {kGmGmkSpearTypeUp, gmGmkSpearCreateUp, 0, "gimmick Spear"},
    {kGmGmkSpearTypeDown, gmGmkSpearCreateDown, 0, "gimmick Spear"},
    {kGmGmkSpearTypeLeft, gmGmkSpearCreateLeft, 0, "gimmick Spear"},
    {kGmGmkSpearTypeRight, gmGmkSpearCreateRight, 0, "gimmick Spear"},
    gmObjTypeRange(kGmGmkWaterSliderTypes, gmGmkWaterSliderCreate, "gimmick WaterSlider"),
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
    gmObjTypeRange(kGmGmkSwitchWallTypes, gmGmkSwitchWallCreate, "gimmick SwitchWall"),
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
    gmObjTypeRange(kGmGmkOilSliderTypes, gmGmkOilSliderCreate, "gimmick OilSlider"),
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
    gmObjTypeRange(kGmGmkBreakWallTypes, gmGmkBreakWallCreate, "gimmick BreakWall"),
    gmObjTypeRange(kGmGmkBreakFloorTypes, gmGmkBreakFloorCreate, "gimmick BreakFloor"),
    gmObjTypeRange(kGmGmkDamageWallTypes, gmGmkDamageWallCreate, "gimmick DamageWall"),
    // Breakable pillars: the single pillar, rows with their pillars and top
    // plates, the row trigger.
    {kGmGmkPillarType, gmGmkPillarCreate, 0, "gimmick Pillar"},
    {kGmGmkPillarRowType, gmGmkPillarRowCreate, 0, "gimmick PillarRow"},
    {kGmGmkPillarTriggerType, gmGmkPillarTriggerCreate, 0, "gimmick PillarTrigger"},
    {kGmGmkPillarTopType, gmGmkPillarTopCreate, 0, "gimmick PillarTop"},
    {kGmGmkPillarPieceType, gmGmkPillarPieceCreate, 0, "gimmick PillarPiece"},
    // Breakable rail blocks of the rival race.
    gmObjTypeRange(kGmGmkRailBlockTypes, gmGmkRailBlockCreate, "gimmick RailBlock"),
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
    gmObjTypeRange(kGmGmkWallPlateTypes, gmGmkWallPlateCreate, "gimmick WallPlate"),
    {kGmGmkDecoSwitchType, gmGmkDecoSwitchCreate, 0, "gimmick DecoSwitch"},
    {kGmGmkDecoSwitch0Type, gmGmkDecoSwitchCreate, 0, "gimmick DecoSwitch"},
    {kGmGmkZoneEffectType, gmGmkZoneEffectCreate, 0, "gimmick ZoneEffect"},
    {kGmGmkTrophyAreaType, gmGmkTrophyAreaCreate, 0, "gimmick TrophyArea"},
    {kGmGmkCloudMakerType, gmGmkCloudMakerCreate, 0, "gimmick CloudMaker"},
    {kGmGmkCloudType, gmGmkCloudCreate, 0, "gimmick Cloud"},
    {kGmGmkFlowerType, gmGmkFlowerCreate, 0, "gimmick Flower"},
    {kGmGmkFlowerHeadType, gmGmkFlowerHeadCreate, 0, "gimmick FlowerHead"},
    // The machinery: steam jets.
    gmObjTypeRange(kGmGmkSteamTypes, gmGmkSteamCreate, "gimmick Steam"),
    {kGmGmkPistonTypeUp, gmGmkPistonCreateUp, 0, "gimmick Piston"},
    {kGmGmkPistonTypeDown, gmGmkPistonCreateDown, 0, "gimmick Piston"},
    gmObjTypeRange(kGmGmkSeesawTypes, gmGmkSeesawCreate, "gimmick Seesaw"),
    {kGmGmkTrapPillarTypeUp, gmGmkTrapPillarCreate, 0, "gimmick TrapPillar"},
    {kGmGmkTrapPillarTypeDown, gmGmkTrapPillarCreate, 0, "gimmick TrapPillar"},
    gmObjTypeRange(kGmGmkPipeTypes, gmGmkPipeCreate, "gimmick Pipe"),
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
    gmObjTypeRange(kGmGmkPlayerAreaTypes, gmGmkPlayerAreaCreate, "gimmick PlayerArea"),
    {kGmGmkTornadoType, gmGmkTornadoCreate, 0, "gimmick Tornado"},
    {kGmGmkTornadoAnchorType, gmGmkTornadoAnchorCreate, 0, "gimmick TornadoAnchor"},
    {kGmGmkTornadoTriggerType, gmGmkTornadoTriggerCreate, 0, "gimmick TornadoTrigger"},
    {kGmGmkTornadoTargetType, gmGmkTornadoTargetCreate, 0, "gimmick TornadoTarget"},
    {kGmGmkTornadoGuideType, gmGmkTornadoGuideCreate, 0, "gimmick TornadoGuide"},
    {kGmGmkLorryType, gmGmkLorryCreate, 0, "gimmick Lorry"},
    gmObjTypeRange(kGmGmkLorryMarkerTypes, gmGmkLorryMarkerCreate, "gimmick LorryMarker"),
    gmObjTypeRange(kGmGmkLorrySignalTypes, gmGmkLorrySignalCreate, "gimmick LorrySignal"),
    // Timed platforms.
    gmObjTypeRange(kGmGmkTimedPlatformTypeRuns, gmGmkTimedPlatformCreate, "gimmick TimedPlatform"),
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
    gmObjTypeRange(kGmGmkBurnerTypes, gmGmkBurnerCreate, "gimmick Burner"),
    // The propeller and its air column.
    {kGmGmkPropellerType, gmGmkPropellerCreate, 0, "gimmick Propeller"},
    // The light rings, their parts and the receivers on their pillars.
    gmObjTypeRange(kGmGmkLightRingTypes, gmGmkLightRingCreate, "gimmick LightRing"),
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

// Gives read access to the table without registering anything. The row count is written through
// the pointer unconditionally, so the caller must pass a valid one. The count is of rows and not
// of type ids: the flipper's three single rows count as three, while the bumper's whole list of
// ids is one range row and counts as one. Code that needs the ids has to look inside the range
// rows. Names do not identify a row either, since "gimmick Flipper" stands on three of them.
const GM_OBJ_TYPE_REG* gmGmkTypeRows(int32_t* count) {
  *count = int32_t(sizeof(kGmkTypeRows) / sizeof(kGmkTypeRows[0]));
  // The table is a constant at namespace scope, so the pointer stays valid for the whole run and
  // the caller must neither free nor change it. The count comes from the array's size, so adding
  // or removing a row needs no number updated by hand.
  return kGmkTypeRows;
}

// Enters the whole table under the gimmick family in one call. The family is given here and not in
// the rows, so a row belongs to it by standing in this table, whatever its id constant is called:
// the frozen water's id has an kGmEne prefix and is still registered as a gimmick. A type without
// a row is not registered by this function, even if its create function exists and its header is
// included.
void gmGmkTypesRegister() {
  int32_t n = 0;
  // Fills n as well as returning the rows, so this call has to come before the registration, which
  // would otherwise be told of zero rows.
  const GM_OBJ_TYPE_REG* rows = gmGmkTypeRows(&n);
  // Rows go over in table order, with the create function, view size and name each row carries.
  // Several ids may share one create function, as the camera close types do, while the three
  // catapult types each name a different one. A view size of 0 leaves the choice to the registry's
  // default; the wall-run area is the one single-id row that sets its own, 255.
  gmObjTypeRegister(kGmObjFamilyGimmick, rows, n);
}
