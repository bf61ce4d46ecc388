// Boss1: row 0 of the mid-stage boss table. A placed stage object (type 59)
// spawns the body (335) and two parts (336, the striker on the body's node
// 13 with a chain of nodes 2 to 10 and its tip 11; 337, the reactor on node
// 11), holds the hit points and ends the fight. The body is a numbered state
// machine (states 1 to 8) with enter and leave tables; the parts follow the
// body's motion sets and read the body's status word for requests.
//
// Words the shared routines read (gmBossObj.h): the stage object's event
// word (0x1 the pieces are linked, 0x2 the body has left) and live-children
// count; the body's status word (kGmBoss1...); part 337's event word (0x1
// its own reaction runs, 0x2 its reaction smoke is shown).
#pragma once
#include <cstdint>

#include "game/bosses/common/gmBossObj.h"
#include "game/objects/gmBossNode.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmStageObj.h"
#include "graphics/qxMath.h"
#include "game/bosses/common/gmBossNodeOverride.h"
#include "game/bosses/common/gmBossPinChild.h"

struct GM_EVT_REC;
struct GM_HIT_BOX;
struct GS_TASK_HEAD;

inline constexpr uint16_t kGmBoss1StageType = 59;
inline constexpr uint16_t kGmBoss1BodyType = 335;
inline constexpr uint16_t kGmBoss1StrikerType = 336;
inline constexpr uint16_t kGmBoss1ReactorType = 337;

// Row 0's resource slots.
inline constexpr int32_t kGmBoss1BodyMotionSlot = 1812;
inline constexpr int32_t kGmBoss1StrikerMotionSlot = 1813;
inline constexpr int32_t kGmBoss1ReactorMotionSlot = 1814;
inline constexpr int32_t kGmBoss1ShockSlot = 1815;
inline constexpr int32_t kGmBoss1WaveSlot = 1816;
inline constexpr int32_t kGmBoss1ShockFinalSlot = 1817;
inline constexpr int32_t kGmBoss1TexBundleSlot = 1818;
inline constexpr int32_t kGmBoss1TexListSlot = 1819;

// Stage object events.
inline constexpr uint32_t kGmBoss1Linked = 0x1;
inline constexpr uint32_t kGmBoss1BodyLeft = 0x2;

// Body status word.
inline constexpr uint32_t kGmBoss1StrikerRotates = 0x1;
inline constexpr uint32_t kGmBoss1NoHurt = 0x4;
inline constexpr uint32_t kGmBoss1Beaten = 0x8;
inline constexpr uint32_t kGmBoss1DustKeep = 0x10;
inline constexpr uint32_t kGmBoss1PartsHidden = 0x20;
inline constexpr uint32_t kGmBoss1StrikerNoHit = 0x40;
inline constexpr uint32_t kGmBoss1ExitEffect = 0x100;
inline constexpr uint32_t kGmBoss1ReqLastSmoke = 0x800000;
inline constexpr uint32_t kGmBoss1ReqPartsFade = 0x1000000;
inline constexpr uint32_t kGmBoss1ReqDust = 0x2000000;
inline constexpr uint32_t kGmBoss1ReqChain = 0x4000000;
inline constexpr uint32_t kGmBoss1ReqShock = 0x8000000;
inline constexpr uint32_t kGmBoss1StrikerHit = kGmBossStatusTouched;  // 0x10000000
inline constexpr uint32_t kGmBoss1Flashed = 0x20000000;
inline constexpr uint32_t kGmBoss1ReqFlash = 0x40000000;
inline constexpr uint32_t kGmBoss1ReqDefeat = 0x80000000u;

// Part 337's event word.
inline constexpr uint32_t kGmBoss1ReactorOwn = 0x1;
inline constexpr uint32_t kGmBoss1ReactorSmoke = kGmBossEventSmoke;  // 0x2

inline constexpr int32_t kGmBoss1States = 9;
inline constexpr int32_t kGmBoss1MotionSets = 13;
inline constexpr uint16_t kGmBoss1YawLeft = 0xD555;
inline constexpr uint16_t kGmBoss1YawRight = 0x2AAA;

// One piece's motion in a motion set.
struct GM_BOSS1_MOTION_REC {
  uint16_t motion;
  uint8_t keep;  // the motion is not changed
  uint8_t loop;
  float speed;
  int32_t blend;  // switched through the blended change
  float blendStep;
  int32_t hold;  // part 336 fades its previous motion itself
};
extern const GM_BOSS1_MOTION_REC gmBoss1MotionSets[kGmBoss1MotionSets][3];
extern const GM_BOSS1_MOTION_REC gmBoss1ReactorMotions[2];

// The explosion emitter of the defeat.
struct GM_BOSS1_BURST {
  GM_OBJ_HANDLE owner;
  int32_t stop;
  int32_t delay;
  int32_t minInterval, maxInterval;
  float x, y;
  float width, height;
};

struct GM_BOSS1_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;  // not attached
  int32_t hitPoints;  // 4 in the final zone, else 8
  GM_OBJ_HANDLE body;
};

struct GM_BOSS1_SPEED_HOLD {
  int32_t on;
  int32_t frames;
};

struct GM_BOSS1_BODY_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  int32_t state;
  int32_t prevState;
  GM_OBJ_HANDLE controller;
  GM_OBJ_FUNC step;
  int32_t motionSet;
  uint16_t reactorMotion;
  int32_t timer;
  GM_BOSS_NODE_LIST nodeList;
  GM_BOSS_NODE_TABLE nodeTable;  // nodes 13, 11, 2, 9
  int32_t nodeEntry[4];
  GM_BOSS_NODE_OVERRIDE overrides;  // node 9
  int32_t node9Override;
  GM_OBJ_FLASH flash;
  int32_t cueTimer, cueOn, cueCount;
  int32_t hurtLock;
  int32_t slideLength, slideFrame;
  uint16_t yaw;
  uint16_t turnStart;
  int32_t turnOffset;
  int32_t turnDelta;
  int32_t turnPhase, turnStep;
  float swayAnchor;
  int32_t swayPhase, swayStep, swayFrames;
  float floorY;
  QX_VECTOR jumpTarget;
  QX_VECTOR returnTarget, returnStart;
  int32_t returnPhase;
  GM_BOSS1_BURST burst;
  GM_OBJ_HANDLE pieces[3];  // body, part 336, part 337
  GM_BOSS1_SPEED_HOLD speedHold[3];
  int32_t attackStep;  // the step of state 5 in progress (1 to 5)
};

// Part 336.
// The parts' controller is their owner link (the stage object), their
// parent the body.
struct GM_BOSS1_STRIKER_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  int32_t flags;  // 0x1 blend hold
  GM_BOSS_NODE_LIST nodeList;
  GM_BOSS_NODE_TABLE nodeTable;  // node 11, then 2 to 10
  int32_t nodeEntry[10];
  GM_BOSS_NODE_OVERRIDE overrides;  // nodes 2 to 10
  int32_t overrideEntry[9];
};
inline constexpr int32_t kGmBoss1StrikerHold = 0x1;

// Part 337.
struct GM_BOSS1_REACTOR_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  int32_t row;  // own motion row
  GM_OBJ_FUNC step;
};

inline GM_BOSS1_WORK* gmBoss1Stage(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS1_WORK*>(obj); }
inline GM_BOSS1_BODY_WORK* gmBoss1Body(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS1_BODY_WORK*>(obj); }

// The row 0 model set; null while the row is not loaded.
extern GM_MODEL* gmBoss1ModelSet;

// --- loading (row 0 of the mid-stage table) ---
void gmBoss1Load();
void gmBoss1Release();

// --- create functions ---
GM_OBJ_WORK* gmBoss1StageObjCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBoss1BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBoss1StrikerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBoss1ReactorCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// --- the body ---
// The stage's base height: 3456 in the final zone, else 0.
float gmBoss1Base();
// The stage object of a piece (its controller), null when gone.
GM_OBJ_WORK* gmBoss1Controller(GM_OBJ_WORK* body);
// Motion set n on the three pieces (nothing when n is current, unless
// forced).
void gmBoss1SetMotionSet(int32_t n, GM_OBJ_WORK* body, int force);
void gmBoss1ChangeState(GM_OBJ_WORK* body, int32_t n);
void gmBoss1Defeat(GM_OBJ_WORK* body);
void gmBoss1BodyOnHit(GM_HIT_BOX* box, GM_HIT_BOX* other);
void gmBoss1TakeHit(GM_OBJ_WORK* body);
void gmBoss1SpeedRestore(GM_OBJ_WORK* body);
// The body's state tables (state 0 to 8).
extern const GM_OBJ_FUNC gmBoss1EnterTable[kGmBoss1States];
extern const GM_OBJ_FUNC gmBoss1LeaveTable[kGmBoss1States];

// --- movement routines of the body (1: done) ---
void gmBoss1TurnStart(GM_OBJ_WORK* body, uint16_t target, int32_t frames, int positive);
int gmBoss1TurnStep(GM_OBJ_WORK* body);
void gmBoss1SpinStart(GM_OBJ_WORK* body);
int gmBoss1AdvanceStep(GM_OBJ_WORK* body);
void gmBoss1SwayStart(GM_OBJ_WORK* body);
int gmBoss1SwayStep(GM_OBJ_WORK* body);
void gmBoss1FaceArenaSide(GM_OBJ_WORK* body);
int gmBoss1SlideStep(GM_OBJ_WORK* body);
void gmBoss1JumpStart(GM_OBJ_WORK* body, int facingLeft);
int gmBoss1JumpStep(GM_OBJ_WORK* body);
int gmBoss1ReturnStep(GM_OBJ_WORK* body);
void gmBoss1ExitStart(GM_OBJ_WORK* body);
int gmBoss1ExitStep(GM_OBJ_WORK* body);
void gmBoss1BurstStep(GM_BOSS1_BURST* burst);
// The repeated cue: "Boss1_03" in frame t + 1 of a timer of t and then every
// 16th frame, count times.
void gmBoss1CueStep(GM_OBJ_WORK* body);

// The body's effects (boss effects on the body; none while the bank is not
// loaded).
void gmBoss1SpawnDust(GM_OBJ_WORK* body);
void gmBoss1SpawnSmoke(GM_OBJ_WORK* body);
void gmBoss1SpawnSparks(GM_OBJ_WORK* body);
void gmBoss1SpawnDebris(GM_OBJ_WORK* body);

// --- parts ---
void gmBoss1ReactorMotion(int32_t n, GM_OBJ_WORK* reactor);
void gmBoss1ReactorBack(GM_OBJ_WORK* reactor);
GM_OBJ_WORK* gmBoss1SpawnShockwave(GM_OBJ_WORK* striker);
void gmBoss1BreakChain(GM_OBJ_WORK* striker);
