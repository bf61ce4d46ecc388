// The rival's fighting machine (object type 760): a zone-boss part of ten
// part states that stands and hovers at the right of the scrolled view,
// hops, dashes and leaps at the players, runs the routes along which the
// rival throws, drops and finally flies off. Players cannot hurt it: its
// top box bounces them when the rival is beaten, its wide box shoves them
// and its core box lifts a hurt player out. The final-zone controller puts
// it into its part states and reads its ready and route-finished flags.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossPart.h"

struct GM_EVT_REC;
struct GM_HIT_BOX;
struct GM_PLY_WORK;

inline constexpr int32_t kGmRivalMachineStates = 10;
inline constexpr int32_t kGmRivalMachineNodes = 6;
// Part states.
inline constexpr int32_t kGmRivalMachineHidden = 0;
inline constexpr int32_t kGmRivalMachineEntry = 1;
inline constexpr int32_t kGmRivalMachineHover = 2;
inline constexpr int32_t kGmRivalMachineHold = 3;
inline constexpr int32_t kGmRivalMachineHop = 4;
inline constexpr int32_t kGmRivalMachineDash = 5;
inline constexpr int32_t kGmRivalMachineLeap = 6;
inline constexpr int32_t kGmRivalMachineRoute = 7;
inline constexpr int32_t kGmRivalMachineDrop = 8;
inline constexpr int32_t kGmRivalMachineLeave = 9;
// Blast flags.
inline constexpr uint32_t kGmRivalBlastEnd1 = 0x1;
inline constexpr uint32_t kGmRivalBlastEnd2 = 0x2;
inline constexpr uint32_t kGmRivalAirborne = 0x8;
inline constexpr uint32_t kGmRivalLandingValid = 0x10;
inline constexpr uint32_t kGmRivalSettling = 0x20;
inline constexpr float kGmRivalRehitFrames = 15.0f;

struct GM_RIVAL_MACHINE_WORK {
  GM_BOSS_WORK boss;
  int32_t linkedEntry[kGmRivalMachineNodes];
  int32_t ownEntry[kGmRivalMachineNodes];
  int32_t route;
  float legStart[3];  // screen x, y from the base, z
  float legEnd[3];
  float landingRef;
  int32_t ready;
  int32_t routeDone;
  float rehit[2];
  float swayTimer;
  int32_t swaySide;
  int32_t jetSet;  // 0 idle, 1 attack, 2 none yet
  uint32_t blast;
  // The moves' work: step, the two timers and the route's leg.
  int32_t step;
  float t1, t2;
  int32_t leg;
  float fall;      // the vertical speed of the last frame in the air
  int32_t motion;  // the motion last set (0 stand, 1 hover, 2 land, 3 crouch, 4 jump)
};

inline GM_RIVAL_MACHINE_WORK* gmRivalMachineWork(GM_OBJ_WORK* o) {
  return reinterpret_cast<GM_RIVAL_MACHINE_WORK*>(o);
}
// The machine's block when o is a live machine; null otherwise.
GM_RIVAL_MACHINE_WORK* gmRivalMachineOf(GM_OBJ_WORK* o);

GM_OBJ_WORK* gmRivalMachineCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmRivalMachineMain(GM_OBJ_WORK* o);
void gmRivalMachineSetBoxes(GM_OBJ_WORK* o);
// The three boxes' callbacks.
void gmRivalMachineStomp(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmRivalMachineShove(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmRivalMachineLift(GM_HIT_BOX* own, GM_HIT_BOX* other);
// Effect 173 between the machine and the player, "k2_BossM_06".
void gmRivalMachineImpact(GM_OBJ_WORK* o, GM_PLY_WORK* p);
// The hover's sway and screen-place steering; the tilt toward the heading.
void gmRivalMachineSeek(GM_OBJ_WORK* o, float a, float b, float c);
void gmRivalMachineTilt(GM_OBJ_WORK* o, uint16_t a, uint16_t s);
void gmRivalMachineHoverStep(GM_OBJ_WORK* o);
// A blast must stay hidden: unless the machine stands at its landing height
// in motion 2 or 3.
bool gmRivalMachineHidden(GM_OBJ_WORK* o);
// The game y of node 0 (the machine's own y without a model).
float gmRivalMachineBodyY(GM_OBJ_WORK* o);
// The jets, thrusters and blasts.
void gmRivalMachineJetsIdle(GM_OBJ_WORK* o);
void gmRivalMachineJetsAttack(GM_OBJ_WORK* o);
void gmRivalMachineThrustIdle(GM_OBJ_WORK* o);
void gmRivalMachineThrustAttack(GM_OBJ_WORK* o);
void gmRivalMachineBlast(GM_OBJ_WORK* o);
void gmRivalMachineBlast2(GM_OBJ_WORK* o);
void gmRivalMachineDust(GM_OBJ_WORK* o);

// Motion m from frame 0, looping or not; whether the current one has ended
// (always, without a model to play it).
void gmRivalMachineMotion(GM_OBJ_WORK* o, int32_t m, bool loop);
bool gmRivalMachineEnded(const GM_OBJ_WORK* o);

// The ten part states' enter and leave functions (gmRivalMachineMoves.cpp).
extern const GM_OBJ_FUNC gmRivalMachineEnter[kGmRivalMachineStates];
extern const GM_OBJ_FUNC gmRivalMachineLeaveFn[kGmRivalMachineStates];
