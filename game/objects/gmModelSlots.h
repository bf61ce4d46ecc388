// The stage resource slots of the model sets the stage lists load, each
// set named for the module that draws it: a set's model lands in its slot,
// and its textures, motion, materials and collision in the slots after it,
// as the set's rows in the stage lists say. The enemies, gimmicks, bosses
// and scenery that read the sets lie above this folder; the stage lists and
// set-up rows here name the same slots, so the names live here. Several
// zones load their own archive into one slot (the break walls of every zone
// share 1948): the comment names the archives.
#pragma once
#include <cstdint>

// Enemies (1726 to 1810).
inline constexpr int32_t kGmSlotEneHari = 1726;  // KV1_ENE_HARI, VI2_ENE_HARI
inline constexpr int32_t kGmSlotEneMotora = 1729;  // KV1_ENE_MOTORA
inline constexpr int32_t kGmSlotEneGabu = 1732;  // KV1_ENE_GABU
inline constexpr int32_t kGmSlotEneSting = 1735;  // KV1_ENE_STING
inline constexpr int32_t kGmSlotEneMereon = 1738;  // KV1_ENE_MEREON
inline constexpr int32_t kGmSlotEneMereonRunner = 1739;  // KV1_ENE_MEREON_R
inline constexpr int32_t kGmSlotEneMogu = 1742;  // KV1_ENE_MOGU
inline constexpr int32_t kGmSlotEneGardon = 1745;  // KV1_ENE_GARDON
inline constexpr int32_t kGmSlotEneTStar = 1748;  // KV1_ENE_T_STAR
inline constexpr int32_t kGmSlotEneKani = 1752;  // KV1_ENE_KANI
inline constexpr int32_t kGmSlotEneHalogen = 1755;  // KV1_ENE_HARO
inline constexpr int32_t kGmSlotEneUnides = 1758;  // KV1_ENE_UNIDES
inline constexpr int32_t kGmSlotEneUniuni = 1761;  // KV1_ENE_UNIUNI
inline constexpr int32_t kGmSlotEneBuku = 1764;  // KV1_ENE_BUKU
inline constexpr int32_t kGmSlotEneKama = 1767;  // KV1_ENE_KAMA
inline constexpr int32_t kGmSlotEneShune = 1770;  // VI2_ENE_SHUNE
inline constexpr int32_t kGmSlotEnePirana = 1774;  // VI2_ENE_PIRA
inline constexpr int32_t kGmSlotEneHopper = 1777;  // VI2_ENE_HOPPER
inline constexpr int32_t kGmSlotEneUri = 1780;  // VI2_ENE_URI
inline constexpr int32_t kGmSlotEneDawson = 1783;  // VI2_ENE_DAWSON
inline constexpr int32_t kGmSlotEneMetalUnit = 1786;  // VI2_ENE_VALKYN
inline constexpr int32_t kGmSlotEneKokekko = 1789;  // VI2_ENE_KOKEKKO
inline constexpr int32_t kGmSlotEneAzara = 1792;  // VI2_ENE_AZARA
inline constexpr int32_t kGmSlotEneShy = 1795;  // VI2_ENE_SHY
inline constexpr int32_t kGmSlotEneSnow = 1798;  // VI2_ENE_SNOW
inline constexpr int32_t kGmSlotEneSandWorm = 1801;  // VI2_ENE_SANDWORM
inline constexpr int32_t kGmSlotEneAbry = 1804;  // VI2_ENE_ABRY
inline constexpr int32_t kGmSlotEneScara = 1807;  // VI2_ENE_SCARA

// Gimmicks and scenery (1940 to 2281).
inline constexpr int32_t kGmSlotGmkItemBox = 1940;  // KV1_GMK_ITEM, VI2_GMK_ITEM
inline constexpr int32_t kGmSlotGmkLauncher = 1942;  // KV1_GMK_SPRING, VI2_GMK_SPRING
inline constexpr int32_t kGmSlotGmkBreakGround = 1945;  // KV1_GMK_B_LAND1
inline constexpr int32_t kGmSlotGmkBreakWall = 1948;  // the B_WALL archive of every zone
inline constexpr int32_t kGmSlotGmkBreakObj = 1951;  // the B_OBJ archive of every zone
inline constexpr int32_t kGmSlotGmkLand1 = 1954;  // KV1_GMK_LAND_1, VI2_GMK_LAND_01
inline constexpr int32_t kGmSlotGmkLand2 = 1956;  // KV1_GMK_LAND_2, VI2_GMK_LAND_02
inline constexpr int32_t kGmSlotGmkLand3 = 1960;  // KV1_GMK_LAND_3, VI2_GMK_LAND_03
inline constexpr int32_t kGmSlotGmkLand4 = 1963;  // KV1_GMK_LAND_4, VI2_GMK_LAND_04
inline constexpr int32_t kGmSlotGmkLandFinal = 1967;  // VI2_GMK_LAND_F
inline constexpr int32_t kGmSlotGmkRock = 1970;  // KV1_GMK_ROCK
inline constexpr int32_t kGmSlotGmkSpike = 1976;  // KV1_GMK_NEEDLE, VI2_GMK_NEEDLE
inline constexpr int32_t kGmSlotGmkPstand = 1978;  // VI2_GMK_PSTAND
inline constexpr int32_t kGmSlotGmkDashPanel = 1981;  // KV1_GMK_DASH_P, VI2_GMK_DASH_P
inline constexpr int32_t kGmSlotGmkRope = 1985;  // KV1_GMK_T_ROPE
inline constexpr int32_t kGmSlotGmkWaterSlider = 1988;  // KV1_GMK_WATER_SLIDER
inline constexpr int32_t kGmSlotGmkGoalPanel = 1992;  // KV1_GMK_GOAL_PNL, VI2_GMK_GOAL_PNL
inline constexpr int32_t kGmSlotGmkMarker = 1995;  // KV1_GMK_P_MARKER, VI2_GMK_P_MARKER
inline constexpr int32_t kGmSlotGmkPiston = 1999;  // KV1_GMK_PISTON
inline constexpr int32_t kGmSlotGmkConveyor = 2001;  // KV1_GMK_BELT_CONV
inline constexpr int32_t kGmSlotGmkStopper = 2003;  // KV1_GMK_STOPPER
inline constexpr int32_t kGmSlotGmkSpring = 2006;  // KV1_GMK_UP_BMPR
inline constexpr int32_t kGmSlotGmkBumper = 2008;  // KV1_GMK_BUMPER
inline constexpr int32_t kGmSlotGmkSpear = 2012;  // KV1_GMK_SPEAR
inline constexpr int32_t kGmSlotGmkCapsule = 2016;  // KV1_GMK_CAPSULE, VI2_GMK_CAPSULE
inline constexpr int32_t kGmSlotGmkBobbin = 2019;  // KV1_GMK_BOBBIN
inline constexpr int32_t kGmSlotGmkFlipper = 2023;  // KV1_GMK_FLIPPER
inline constexpr int32_t kGmSlotGmkAnimal = 2026;  // KV1_GMK_ANIMAL, VI2_GMK_ANIMAL
inline constexpr int32_t kGmSlotGmkSlot = 2029;  // KV1_GMK_SLOT
inline constexpr int32_t kGmSlotGmkSeesaw = 2032;  // KV1_GMK_SEESAW
inline constexpr int32_t kGmSlotGmkBridge = 2034;  // KV1_GMK_BRIDGE
inline constexpr int32_t kGmSlotGmkGiantRing = 2036;  // KV1_GMK_SS_RING, VI2_GMK_SS_RING
inline constexpr int32_t kGmSlotGmkCatapult = 2038;  // KV1_GMK_SP_CTPLT
inline constexpr int32_t kGmSlotGmkGearArchive = 2042;  // KV1_GMK_GEAR
inline constexpr int32_t kGmSlotGmkGear = 2043;  // KV1_GMK_GEAR
inline constexpr int32_t kGmSlotGmkGear2 = 2045;  // KV1_GMK_GEAR2
inline constexpr int32_t kGmSlotGmkGear2Opt = 2046;  // KV1_GMK_GEAR2_OPT
inline constexpr int32_t kGmSlotGmkPressWall = 2047;  // KV1_GMK_PRESSWALL, KV1_GMK_PRESSWALL4
inline constexpr int32_t kGmSlotGmkPipe = 2071;  // KV1_GMK_STEAMPIPE
inline constexpr int32_t kGmSlotGmkSteam = 2076;  // KV1_GMK_P_STEAM
inline constexpr int32_t kGmSlotGmkSwitch = 2081;  // KV1_GMK_SWITCH3, KV1_GMK_SWITCH4
inline constexpr int32_t kGmSlotGmkSwitchWall = 2084;  // KV1_GMK_SW_WALL3, KV1_GMK_SW_WALL4
inline constexpr int32_t kGmSlotGmkLiftBlock = 2087;  // no stage list loads it
inline constexpr int32_t kGmSlotGmkTrapPillar = 2098;  // KV1_GMK_P_PILLAR
inline constexpr int32_t kGmSlotGmkDsign = 2101;  // KV1_GMK_DSIGN

// The staff roll's files, in the gimmicks' range.
inline constexpr int32_t kGmSlotDemoRing = 2103;  // RING
inline constexpr int32_t kGmSlotStaffRollFont = 2105;  // D_STFRL_FONT
inline constexpr int32_t kGmSlotDemoWindow = 2106;  // D_CMN_WIN
inline constexpr int32_t kGmSlotStaffRollImage = 2107;  // D_STFRL_IMG000
inline constexpr int32_t kGmSlotDemoText = 2108;  // D_CMN_TEX_JP, then US, FR, IT, GE, SP
inline constexpr int32_t kGmSlotStaffRollEnd = 2114;  // D_STFRL_END
inline constexpr int32_t kGmSlotStaffRollEndText = 2115;  // D_STFRL_END_JP, then US, FR, IT, GE, SP

// Gimmicks and scenery, continued.
inline constexpr int32_t kGmSlotGmkCampaignTorch = 2132;  // KV1_GMK_TORCH
inline constexpr int32_t kGmSlotGmkCandle = 2134;  // KV1_GMK_CANDLE
inline constexpr int32_t kGmSlotGmkPillar = 2156;  // VI2_GMK_B_PILLER
inline constexpr int32_t kGmSlotGmkPillarRow = 2158;  // VI2_GMK_B_PILLER_D
inline constexpr int32_t kGmSlotGmkJetWall = 2162;  // VI2_GMK_JETWALL
inline constexpr int32_t kGmSlotGmkRotarySwitch = 2166;  // VI2_GMK_ROTARY_SW
inline constexpr int32_t kGmSlotGmkFloatPillar = 2169;  // VI2_GMK_FLT_PLR
inline constexpr int32_t kGmSlotGmkDamageWall = 2172;  // VI2_GMK_D_WALL_1, _3 and _4
inline constexpr int32_t kGmSlotWaterRipple = 2174;  // VI2_GMK_WATER_RIPPLE
inline constexpr int32_t kGmSlotWaterSurface = 2176;  // VI2_GMK_WATER
inline constexpr int32_t kGmSlotGmkBalance = 2179;  // VI2_GMK_BALANCE_LAND
inline constexpr int32_t kGmSlotGmkWaterfallSplit = 2183;  // VI2_GMK_WATERFALL_SPLIT
inline constexpr int32_t kGmSlotWaterBody = 2185;  // VI2_GMK_WATER_CAUSTICS
inline constexpr int32_t kGmSlotBoss1Land = 2191;  // VI2_BOSS01_LAND
inline constexpr int32_t kGmSlotGmkTorch = 2194;  // VI2_GMK_SCONCE, VI2_GMK_TORCH
inline constexpr int32_t kGmSlotGmkBurner = 2198;  // VI2_GMK_BURNER
inline constexpr int32_t kGmSlotGmkLightRing = 2201;  // VI2_GMK_LRING
inline constexpr int32_t kGmSlotGmkPropeller = 2205;  // VI2_GMK_PROPELLER
inline constexpr int32_t kGmSlotGmkTornado = 2209;  // VI2_GMK_TORNADO
inline constexpr int32_t kGmSlotGmkSnowBall = 2213;  // VI2_GMK_SNOW_BALL
inline constexpr int32_t kGmSlotGmkRail = 2215;  // VI2_GMK_RAIL
inline constexpr int32_t kGmSlotGmkAvalanche = 2219;  // VI2_GMK_AVLNCH
inline constexpr int32_t kGmSlotGmkRailBlock = 2224;  // VI2_GMK_B_RAIL
inline constexpr int32_t kGmSlotGmkMetal = 2227;  // VI2_GMK_METAL_UNIT
inline constexpr int32_t kGmSlotRival = 2231;  // RVX
inline constexpr int32_t kGmSlotGmkPlough = 2234;  // VI2_GMK_SNOW_PLOUGH
inline constexpr int32_t kGmSlotGmkFrozenWater = 2237;  // VI2_GMK_FROZEN_WATER
inline constexpr int32_t kGmSlotGmkOilWave = 2240;  // VI2_GMK_OILROAD
inline constexpr int32_t kGmSlotGmkSandstorm = 2244;  // VI2_GMK_S_STORM
inline constexpr int32_t kGmSlotGmkCloud = 2247;  // VI2_GMK_CLOUD_MAKER
inline constexpr int32_t kGmSlotGmkOilSlider = 2249;  // VI2_GMK_OILSLIDER
inline constexpr int32_t kGmSlotGmkFlower = 2252;  // VI2_GMK_DECO_FLOWER
inline constexpr int32_t kGmSlotGmkSandBranch = 2255;  // VI2_GMK_SAND_BRANCH
inline constexpr int32_t kGmSlotGmkShutter = 2259;  // VI2_GMK_SHUTTER
inline constexpr int32_t kGmSlotGmkSign = 2262;  // VI2_GMK_SIGN
inline constexpr int32_t kGmSlotGmkSandTank = 2266;  // VI2_GMK_SAND_TANK
inline constexpr int32_t kGmSlotGmkTBoard = 2269;  // VI2_GMK_T_BOARD
inline constexpr int32_t kGmSlotGmkSnowfall = 2272;  // VI2_GMK_SNOWFALL
inline constexpr int32_t kGmSlotGmkRedStar = 2274;  // VI2_GMK_RED_RING
inline constexpr int32_t kGmSlotGmkFallSign = 2276;  // VI2_GMK_FALL_SIGN
inline constexpr int32_t kGmSlotGmkShadowBlock = 2280;  // VI2_GMK_SHADOW_BLOCK
