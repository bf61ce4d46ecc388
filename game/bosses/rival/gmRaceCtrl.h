// The final-zone encounter's controller record (object types 434 fight and
// 433 race) and the services its rival and machine call. At most one
// controller lives; gmRaceCtrl points to it (null while none does). The
// controller's own steps come with the fight; every service here answers
// its neutral value without a controller.
#pragma once
#include <cstdint>

#include "game/bosses/common/gmBossArena.h"
#include "game/bosses/common/gmBossStateTable.h"
#include "game/gimmicks/course/gmGmkRoute.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/base/gmPlyWork.h"

struct GS_SND_CUE;
struct GS_TASK_HEAD;
struct GM_EVT_REC;

inline constexpr int32_t kGmRaceCtrlRaceType = 433;
inline constexpr int32_t kGmRaceCtrlFightType = 434;
inline constexpr int32_t kGmRaceRouteType = 798;
// The arena children: the machine and the two props.
inline constexpr int32_t kGmRivalMachineType = 760;
inline constexpr int32_t kGmRivalPropAType = 759;
inline constexpr int32_t kGmRivalPropBType = 758;
inline constexpr int32_t kGmRaceActions = 25;
inline constexpr int32_t kGmRaceRaceFirst = 15;  // the race's first row
// The controller's flags (its object's first general word).
inline constexpr uint32_t kGmRaceCtrlP2Placed = 0x1;
inline constexpr uint32_t kGmRaceCtrlHitLatch = 0x4;
// The player mode bits the encounter sets and reads: paired in co-op, the
// second player kept back, the run held by the encounter.
inline constexpr uint32_t kGmRaceMdPaired = kGmPlyMdCoopPaired;
inline constexpr uint32_t kGmRaceMdStayBack = 0x40000;
inline constexpr uint32_t kGmRaceMdHeld = 0x200000;
// The race's flags: the current waypoint's action started, its jump
// pressed, its action over; the rival far ahead (no steering); the next
// waypoint's side (left, right); the shutter signalled.
inline constexpr uint32_t kGmRaceStarted = 0x8;
inline constexpr uint32_t kGmRaceJumped = 0x10;
inline constexpr uint32_t kGmRaceOver = 0x20;
inline constexpr uint32_t kGmRaceFarAhead = 0x40;
inline constexpr uint32_t kGmRaceNextLeft = 0x80;
inline constexpr uint32_t kGmRaceNextRight = 0x100;
inline constexpr uint32_t kGmRaceShutter = 0x200;
// Per player slot: braking, stopped, out effect played.
inline constexpr uint32_t gmRaceBraking(int32_t slot) { return 0x400u << slot; }
inline constexpr uint32_t gmRaceStopped(int32_t slot) { return 0x1000u << slot; }
inline constexpr uint32_t gmRaceOutFx(int32_t slot) { return 0x10000u << slot; }

struct GM_RACE_CTRL_WORK {
  GM_BOSS_ARENA_GROUP group;  // release flag, main step, children, spawn list
  int32_t hitPoints;          // never below 0
  float baseY;
  float platformY;
  const void* firstTable;
  int32_t firstCount, firstAction, firstPrev, firstCounter;
  const void* secondTable;
  int32_t secondCount, secondAction, secondPrev, secondCounter;
  int32_t machineMove;  // -1 none, 0 hop, 1 swoop, 2 leap
  int32_t machineWait;
  int32_t targetPick;
  float autoRunSpeed[2];
  GM_OBJ_HANDLE rival;
  int32_t attackRoute;
  int32_t moveCounter;
  float scrollRightEdge;
  int32_t triggerPlayer;
  GM_OBJ_HANDLE route;
  GM_PLY_RAW_INPUT rivalPad;  // what the racing rival reads
  GM_GMK_ROUTE_STEP curWaypoint, nextWaypoint;
  int32_t nextLive;  // 0 once the route has nothing more to test
  float jumpHoldTimer, stuckTimer;
  GM_PLY_RAW_INPUT playerPad[2];
  float endTimer;
  int32_t done;
  GS_SND_CUE* cues[3];
};

extern GM_RACE_CTRL_WORK* gmRaceCtrl;

// The controller's flag word (0 without one).
uint32_t& gmRaceCtrlFlags(GM_RACE_CTRL_WORK* c);
// A hit on the rival: unless there is no controller or the latch is set,
// hit points - 1 (2 when strong), not below 0; the latch is set.
void gmRaceHitRival(int strong);

// --- the controller object ---
// Create functions of types 434 (the fight) and 433 (the race).
GM_OBJ_WORK* gmRaceCtrlCreateFight(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmRaceCtrlCreateRace(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The task's end: the cue players stopped and freed, the record kept gone,
// the controller cleared, then the placed-object release.
void gmRaceCtrlDestroy(GS_TASK_HEAD* head);
// The per-frame steps of the fight and of the race.
void gmRaceCtrlMain(GM_OBJ_WORK* obj);
void gmRaceCtrlMainRace(GM_OBJ_WORK* obj);
// The two action tables ({enter, update}, 25 rows each); rows 15-23 of the
// first are the race's.
extern GM_BOSS_STATE gmRaceFirstTable[kGmRaceActions];
extern GM_BOSS_STATE gmRaceSecondTable[kGmRaceActions];
// Switches the first or the second machine (-1: nothing).
void gmRaceSwitchFirst(GM_RACE_CTRL_WORK* c, int32_t next);
void gmRaceSwitchSecond(GM_RACE_CTRL_WORK* c, int32_t next);

// The children (null where none lives) and the rival.
GM_OBJ_WORK* gmRaceChild(int32_t i);
GM_PLY_WORK* gmRaceRival();
// The machine's part state, ready and route-finished flags: a machine that
// could not be made counts as hovering (2), ready, its route finished.
int32_t gmRaceMachineState();
int gmRaceMachineRouteDone();
int gmRaceMachineReady();
// Puts child i (0 machine, 1 prop A, 2 prop B) into part state n.
void gmRaceChildTo(int32_t i, int32_t n);
// With the players paired in co-op the second player is kept back (its
// stay-back mode bit set); true when they are paired.
bool gmRaceKeepPairBack();
