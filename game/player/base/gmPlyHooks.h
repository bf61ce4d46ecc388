// What the player calls of the folders above it: gimmicks (the camera-limit
// object, the tornado, the gravity controller's flipped slots and target, the
// auto-scroll shift, and what the carrying reactions drive: the rolling rock,
// the light ring's swing, the jet column, the card's ride step, the water
// slider), bosses (the chase boss's mode, the final boss's parts), the special stage
// (its manager state) and online play (the hit note of the stage
// statistics). Each folder fills its slots (gmGmkPlyHooksFill,
// gmBossPlyHooksFill, ssPlyHooksFill, aoPlyHooksFill) and the program installs
// the table with gmPlyHooksSet; a null slot answers neutrally.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_PLY_WORK;

struct GM_PLY_HOOKS {
  // gmGmkSpawnCameraLimit (code). Null: nothing.
  void (*spawnCameraLimit)(int32_t code);
  // gmGmkTornadoObj: the tornado object. Null: none.
  GM_OBJ_WORK* (*tornadoObj)();
  // gmGmkTornadoEventActive: 1 while the tornado's event runs and the
  // partner is not carried by it. Null: 0.
  int32_t (*tornadoEventActive)();
  // gmGmkTornadoPairReady: 1 when the players can leap onto the tornado
  // together. Null: 0.
  int32_t (*tornadoPairReady)();
  // gmBossChaseMode: the chase boss's mode. Null: 0.
  int32_t (*bossChaseMode)();
  // ssMgrState: the special stage manager's state. Null: 0.
  int32_t (*ssMgrState)();
  // aoNoteHit: a hit taken by a player, for the stage statistics. Null: nothing.
  void (*noteHit)(GM_PLY_WORK* player);
  // gmGmkGravityIsFlipped: non-zero while the gravity controller holds the
  // slot (0 or 1) upside down. Null: not flipped.
  int (*gravityFlipped)(int32_t slot);
  // gmGmkScrollShiftWorld: the auto-scroll state's flag word (0x1 and 0x4
  // read) and its pending world shift (negative while shifting back).
  // Null: flags 0, no shift.
  void (*scrollShift)(uint32_t* flags, float* shift);
  // gmBossFinalGetPartObject: the final boss's part of a part code, or null.
  GM_OBJ_WORK* (*bossFinalPartObject)(uint32_t code);
  // gmBossFinalGetRingAngle: the final boss's rotation reached from an
  // object's parent link (16-bit angle), 0 when a link is missing.
  uint16_t (*bossFinalPartCode)(GM_OBJ_WORK* obj);
  // 1 when the tornado exists and allows the call of the other player (bit
  // 0x4 of its second status word). Null: 0.
  int32_t (*tornadoCallAllowed)();
  // Clears bits of the special stage manager's state word. Null: nothing.
  void (*ssMgrClearBits)(uint32_t bits);
  // Sets bits of the tornado object's event word (the event lock's 0x4000)
  // when a tornado exists. Null: nothing.
  void (*tornadoEventSet)(uint32_t bits);

  // The gimmicks the carrying and path-taking reactions drive.
  // gmGmkGravitySet (player, angle): the gravity controller's target angle
  // for slot 0 or 1. Null: nothing.
  void (*gravitySet)(GM_PLY_WORK* player, uint16_t angle);
  // gmGmkBigRockSway / gmGmkBigRockRoll (rock): the pushed rock starts to
  // sway, then to roll. Null: nothing.
  void (*bigRockSway)(GM_OBJ_WORK* rock);
  void (*bigRockRoll)(GM_OBJ_WORK* rock);
  // gmGmkLightRingHoldStep (player): one frame of the holder ring carrying the
  // player; 1 while it does, 0 once its motion has ended. Null: 0.
  int32_t (*lightRingSwing)(GM_PLY_WORK* player);
  // gmGmkJetSegCount (jet wall flags): segments in a jet column, 3..8.
  // Null: 3.
  int32_t (*jetWallSegments)(uint32_t flags);
  // gmGmkCardRideStep (player): one frame of the holder card carrying the
  // player; 1 while it does, 0 once it is gone or its motion has ended.
  // Null: 0.
  int32_t (*cardRideStep)(GM_PLY_WORK* player);
  // gmGmkWaterSliderStartFx: the slider's splash, cue and rumble. Null: nothing.
  void (*waterSliderStart)();

  // The tornado's carry.
  // gmGmkTornadoFollowPlayer: the tornado's platform follows the lead.
  // Null: nothing.
  void (*tornadoFollowPlayer)();
  // gmGmkTornadoKeepPlayer: keeps the lead on the platform. Null: nothing.
  void (*tornadoKeepPlayer)();
  // The tornado status byte (bit 0x80 enables the follow). Null: 0.
  uint8_t (*tornadoStatus)();

  // gmGmkCoopPointFind (id, point): the newest co-op point's position when
  // its number is id (1), else 0 with point untouched. Null: 0.
  int (*coopPointFind)(int32_t id, float point[2]);
  // gmGmkTornadoStandPoint: where the lead lands when it leaps back onto
  // the tornado; 1 with the point, 0 when there is none. Null: 0.
  int32_t (*tornadoStandPoint)(float point[3]);
  // Sets (on != 0) or clears bit 0x200 of the tornado's state word while the
  // lead leaps back onto it. Null: nothing.
  void (*tornadoRejoinBit)(int32_t on);
};

void gmPlyHooksSet(const GM_PLY_HOOKS& hooks);
const GM_PLY_HOOKS& gmPlyHooks();

// The player's calls through the table; null slots answer neutrally.
void gmPlyHookSpawnCameraLimit(int32_t code);
GM_OBJ_WORK* gmPlyHookTornadoObj();
int32_t gmPlyHookTornadoEventActive();
int32_t gmPlyHookTornadoPairReady();
int32_t gmPlyHookBossChaseMode();
int32_t gmPlyHookSsMgrState();
void gmPlyHookNoteHit(GM_PLY_WORK* player);
void gmPlyHookTornadoEventSet(uint32_t bits);
int gmPlyHookGravityFlipped(int32_t slot);
void gmPlyHookScrollShift(uint32_t* flags, float* shift);
GM_OBJ_WORK* gmPlyHookBossFinalPartObject(uint32_t code);
uint16_t gmPlyHookBossFinalPartCode(GM_OBJ_WORK* obj);
int32_t gmPlyHookTornadoCallAllowed();
void gmPlyHookSsMgrClearBits(uint32_t bits);
void gmPlyHookGravitySet(GM_PLY_WORK* player, uint16_t angle);
void gmPlyHookBigRockSway(GM_OBJ_WORK* rock);
void gmPlyHookBigRockRoll(GM_OBJ_WORK* rock);
int32_t gmPlyHookLightRingSwing(GM_PLY_WORK* player);
int32_t gmPlyHookJetWallSegments(uint32_t flags);
int32_t gmPlyHookCardRideStep(GM_PLY_WORK* player);
void gmPlyHookWaterSliderStart();
int gmPlyHookCoopPointFind(int32_t id, float point[2]);
void gmPlyHookTornadoFollowPlayer();
void gmPlyHookTornadoKeepPlayer();
uint8_t gmPlyHookTornadoStatus();
int32_t gmPlyHookTornadoStandPoint(float point[3]);
void gmPlyHookTornadoRejoinBit(int32_t on);
