// The final-zone encounter's controller record (object types 434 fight and
// 433 race) and the services its rival and machine call. At most one
// controller lives; gmRaceCtrl points to it (null while none does). The
// controller's own steps come with the fight; every service here answers
// its neutral value without a controller.
#pragma once
#include <cstdint>

#include "game/bosses/gmBossArena.h"
#include "game/player/gmPlyWork.h"

struct GS_SND_CUE;

inline constexpr int32_t kGmRaceCtrlRaceType = 433;
inline constexpr int32_t kGmRaceCtrlFightType = 434;
// The controller's flags (its object's first general word).
inline constexpr uint32_t kGmRaceCtrlP2Placed = 0x1;
inline constexpr uint32_t kGmRaceCtrlHitLatch = 0x4;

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
