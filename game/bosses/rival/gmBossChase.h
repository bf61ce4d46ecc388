// The zone-2 rival fight's controller (object type 437) and the services its
// rival states call: the hit count, the charge and pause times, the attack,
// shot and shot-kind picks, and the rival's own hit callbacks. The live
// controller is gmBossRivalFight.obj; every service answers its neutral
// value while there is none.
//
// The controller is an arena group with one child, the carrier (type 748),
// and runs the fight as 19 states (gmBossChaseStateTable, the rival fights'
// own loop of gmBossActionLoop.h). It sends the rival into its boss states
// 163-187 through gmPlyChangeState and watches which state the rival is in;
// the rival's states themselves are entries of its state table.
#pragma once
#include <cstdint>

#include "game/bosses/common/gmBossArena.h"
#include "game/bosses/rival/gmBossActionLoop.h"

struct GS_SND_CUE;
struct GS_TASK_HEAD;
struct GM_EVT_REC;
struct GM_HIT_BOX;
struct GM_PLY_WORK;

inline constexpr uint16_t kGmBossChaseType = 437;
inline constexpr uint16_t kGmBossCarrierType = 748;
inline constexpr int32_t kGmBossChaseStates = 19;

// The controller's flags (its object's first general word).
inline constexpr uint32_t kGmBossChaseScrolled = 0x1;
inline constexpr uint32_t kGmBossChaseHitPending = 0x4;
inline constexpr uint32_t kGmBossChaseThreeShots = 0x8;
inline constexpr uint32_t kGmBossChaseHomingOrdered = 0x10;
inline constexpr uint32_t kGmBossChaseAttacking = 0x20;  // launchers 604/605 stay away
inline constexpr uint32_t kGmBossChaseForced = 0x40;

struct GM_BOSS_CHASE_WORK {
  GM_BOSS_ARENA_GROUP group;
  int32_t hitPoints;
  GM_BOSS_ACTION_LOOP loop;  // the 19 states, frames in the current one
  int32_t target;            // 0 or 1
  int32_t targetLane;        // 1 front lane
  int32_t lastAttack;  // 10-14, -1 at the start
  float playerSpeed[2];
  GM_OBJ_HANDLE rival;
  int32_t shotsLeft;
  int32_t homingLeft;
  GS_SND_CUE* cues[2];
  int32_t shotKinds[3];
  float finalDelay;
  float sectionRight;
};

// The live controller, null while none lives.
GM_BOSS_CHASE_WORK* gmBossChaseWork();
uint32_t& gmBossChaseFlags(GM_BOSS_CHASE_WORK* c);

// A hit: ignored without a controller or while one is pending; one point,
// two when `twice` unless the first lands on a phase threshold (words 1, 2).
void gmBossChaseHit(int twice);
float gmBossChaseChargeTime();
float gmBossChaseAttackPause();
int32_t gmBossChasePickAttack();
void gmBossChasePlanShots(GM_BOSS_CHASE_WORK* c);
void gmBossChasePickShotKinds(GM_BOSS_CHASE_WORK* c);
void gmBossChaseShotDone();
int32_t gmBossChaseHomingLeft();
// The target player (0 or 1) and its lane: offline player 1; online a
// percent above word 3 takes player 2 unless it is carried or in states 31
// or 33; player 1 in that case goes to player 2 when player 2 is free of
// carrying. A missing player is never the target.
void gmBossChasePickTarget(GM_BOSS_CHASE_WORK* c);
// The last phase's wait before its attack: {30: 15, 80: 30, 100: 5} frames.
float gmBossChasePickDelay();
// The fight's top line: the controller's y + its record's signed byte 7 -
// 215; the view's top edge without a controller. TopY: y below that line.
float gmBossChaseTopLine();
float gmBossChaseTopY(const GM_OBJ_WORK* obj);

// The rival of the chase: attack box refused on a player in state 157 or in
// the other lane; the body's reaction to a player's attack.
void gmRivalChaseAttackHit(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmRivalChaseBodyHit(GM_HIT_BOX* own, GM_HIT_BOX* attacker);
GM_PLY_WORK* gmRivalChaseSpawn();

// --- the controller ---
// Create function of type 437: the parameter variant copied in, the work
// set up, the carrier spawned in its first frame, gmBossChaseRun from then.
GM_OBJ_WORK* gmBossChaseCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The task's end: cue players A and B stopped and freed, the controller
// gone, then the placed-object release.
void gmBossChaseDestroy(GS_TASK_HEAD* head);
// The per-frame hook: frames, the section's right edge, the players'
// auto-run and the world shift, the state's update, a pending hit (state 15,
// or 16 at 0 hit points) over the update's result, the switch.
void gmBossChaseRun(GM_OBJ_WORK* obj);
extern const GM_BOSS_STATE gmBossChaseStateTable[kGmBossChaseStates];
// Every live placed launcher (types 604, 605) outside the view widened by
// its own margins is killed next frame.
void gmBossChaseClearOffView();
// Cue player A (null without a controller); the carrier (null without one
// or when it could not be made).
GS_SND_CUE* gmBossChaseCueA();
GM_OBJ_WORK* gmBossChaseCarrier();
