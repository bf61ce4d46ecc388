// Boss4: row 3 of the mid-stage boss table, a chase. The stage object (type
// 56) spawns the body (343), the arm (344) and a ring of nine orbiting parts
// (345), couples player 1 and the body to the chase scroll each frame and,
// in the final zone, releases row 3 once every Boss4 object is gone. The
// body is a numbered state machine (states 1 to 8 with enter and leave
// tables) that drives itself and the arm through motion rows; in the chase
// it throws parts (346) that land as drops (347 to 351, kinds 0 to 4).
//
// The chase scroll is gmBoss4ScrollCamera, camera 0's callback while it
// runs; every Boss4 object that rides with it adds the frame shift to its x.
// The repeating stretch is the object layer's course-loop bounds
// (gmBossLoopLow / gmBossLoopHigh), which the stage object writes.
//
// Words the shared routines read (gmBossObj.h): the stage object's event
// word (0x1 spawned, 0x2 the body has gone) and live-children count; the
// body's status word (kGmBoss4St...).
#pragma once
#include <cstdint>

#include "game/bosses/boss4/gmBoss4Common.h"
#include "game/bosses/common/gmBossFlash.h"
#include "game/bosses/common/gmBossNodeOverride.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmSnm.h"
#include "game/objects/gmStageObj.h"

struct GM_CAMERA;
struct GM_EVT_REC;
struct GM_HIT_BOX;
struct GM_PLY_WORK;
struct GS_TASK_HEAD;

inline constexpr uint16_t kGmBoss4StageType = 56;
inline constexpr uint16_t kGmBoss4BodyType = 343;
inline constexpr uint16_t kGmBoss4ArmType = 344;
inline constexpr uint16_t kGmBoss4OrbitType = 345;
inline constexpr uint16_t kGmBoss4ThrownType = 346;
inline constexpr uint16_t kGmBoss4DropType = 347;  // + drop kind (0 to 4)
inline constexpr GM_OBJ_TYPE_IDS kGmBoss4DropTypes[] = {{kGmBoss4DropType, kGmBoss4DropType + 4}};

// Row 3's resource slots.
inline constexpr int32_t kGmBoss4BodyMotionSlot = 1839;
inline constexpr int32_t kGmBoss4ArmMotionSlot = 1840;
inline constexpr int32_t kGmBoss4DropMotionSlot = 1841;
inline constexpr int32_t kGmBoss4EffFirstSlot = 1844;  // effect data 1844 to 1853
inline constexpr int32_t kGmBoss4EffLastSlot = 1853;
inline constexpr int32_t kGmBoss4TexPasses = 9;

// Stage object events.
inline constexpr uint32_t kGmBoss4Spawned = 0x1;
inline constexpr uint32_t kGmBoss4BodyGone = 0x2;

// Body status word.
inline constexpr uint32_t kGmBoss4StDustOn = 0x10;
inline constexpr uint32_t kGmBoss4StJetsOn = 0x100;
inline constexpr uint32_t kGmBoss4StSmokeAlive = 0x200;
inline constexpr uint32_t kGmBoss4StHopSmoke = 0x400;
inline constexpr uint32_t kGmBoss4StHop = 0x800;
inline constexpr uint32_t kGmBoss4StFalling = 0x1000;
inline constexpr uint32_t kGmBoss4StReqSmoke = 0x80000;
inline constexpr uint32_t kGmBoss4StReqJets = 0x100000;
inline constexpr uint32_t kGmBoss4StThrow3 = 0x200000;
inline constexpr uint32_t kGmBoss4StThrow4 = 0x400000;
inline constexpr uint32_t kGmBoss4StDefeatCue = 0x800000;
inline constexpr uint32_t kGmBoss4StFade = 0x1000000;
inline constexpr uint32_t kGmBoss4StReqDust = 0x2000000;
inline constexpr uint32_t kGmBoss4StTaunt = kGmBossStatusTouched;  // 0x10000000
inline constexpr uint32_t kGmBoss4StHurt = 0x20000000;
inline constexpr uint32_t kGmBoss4StReqFlash = 0x40000000;
inline constexpr uint32_t kGmBoss4StReqDefeat = 0x80000000u;
// The effect requests and their live bits that a state's leave clears.
inline constexpr uint32_t kGmBoss4StEffects = kGmBoss4StReqDust | kGmBoss4StReqJets | kGmBoss4StJetsOn | kGmBoss4StDustOn;

// Stage-object flag: not a homing target.
inline constexpr uint32_t kGmBoss4NoTarget = 0x8000;

inline constexpr int32_t kGmBoss4States = 9;
inline constexpr int32_t kGmBoss4Rows = 11;
inline constexpr int32_t kGmBoss4OrbitParts = 9;
inline constexpr float kGmBoss4TopSpeed = 8.0f;

// The shared Boss4 state, one record for the whole program.
struct GM_BOSS4_SYS {
  GM_MODEL* models;
  int32_t modelCount;
  GM_OBJ_HANDLE stage;  // the live type-56 stage object
  int32_t scrollState;  // 0 slowing or stopped, 1 chase, 2 closing chase
  int32_t frameShift;
  float scrollSpeed;  // -100 or less: taken from the camera
  int32_t scrollPos;  // 0: taken from the camera
  int32_t restart;
  int32_t chase;
  float lookAhead;
  // the orbit animation
  int32_t spin;
  int32_t tiltA, tiltB;
  int32_t dirA, dirB;
  float swayTimer;
  float speedA, speedB;
  float radius;
  float radiusPause;
  float radiusGrowing;
  int32_t contactLockout;
  int32_t orbitTouch;
  int32_t burstAll;
  int32_t liveOrbit;
  int32_t dropBoxOff, dropClear;
  int32_t partCounter;
  int32_t dropPattern, throwPattern;
  float topSpeed;
  float prevLayerShift;
  int32_t ringsCarried;
};
extern GM_BOSS4_SYS gmBoss4Sys;

struct GM_BOSS4_STAGE_WORK {
  GM_STAGE_OBJ_WORK so;
  int32_t hitPoints;  // 4 in the final zone, else 8
  GM_OBJ_HANDLE body;
};

struct GM_BOSS4_BODY_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  int32_t state;
  int32_t prevState;
  GM_OBJ_HANDLE stage;
  GM_OBJ_FUNC step;
  int32_t row;
  int32_t armRow;  // the row the arm goes back to after a reaction
  int32_t timer;
  int32_t aimFrames;
  GM_SNM_SYS snm;                // nodes 2, 7, 6, 5, 10
  GM_BOSS_NODE_OVERRIDE own;     // one entry, copied into the model at draw time
  GM_OBJ_FLASH flash;
  int32_t sweepFrames, sweepFrame;
  GM_BOSS4_MOVE move;
  GM_BOSS4_TURN turn;
  float bobBase;
  int32_t bobPhase, bobStep, bobLeft;
  float floor;
  int32_t damageTimer;
  GM_BOSS4_BURST burst[2];
  GM_OBJ_HANDLE targets[2];  // the body and the arm
  int32_t lockFrames;
  GM_OBJ_HANDLE lockObj;
  GM_BOSS_WHITEOUT whiteout;
  int32_t hopCount;
  float hopSpeed;
  int32_t towardRight;  // the post move runs toward the right post
};

// The arm's status bits.
inline constexpr uint32_t kGmBoss4ArmReacting = 0x1;
inline constexpr uint32_t kGmBoss4ArmSparkLives = 0x2;

struct GM_BOSS4_ARM_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  uint32_t status;
  int32_t reaction;
  GM_BOSS4_TURN turn;
  GM_SNM_SYS snm;
  GM_OBJ_FUNC hook;
};

// Orbiting (345) and thrown (346) parts.
inline constexpr uint32_t kGmBoss4PartKnocked = 0x40000000;
struct GM_BOSS4_PART_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  int32_t kind;  // 0 orbiting, 1 thrown
  uint32_t status;
  int32_t burstDelay;
  int32_t burstPending;
  int32_t slot;
  int32_t timer;
  GM_BOSS4_PULSE pulse;
  int32_t dropKind;
};

// Drops (347 to 351).
inline constexpr uint32_t kGmBoss4DropSpacing = 0x20000000;
inline constexpr uint32_t kGmBoss4DropBurst = 0x40000000;
struct GM_BOSS4_DROP_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  int32_t kind;
  uint32_t status;
  int32_t life;
  int32_t lifeRunning;
  int32_t timer;
  GM_BOSS4_PULSE pulse;
  GM_BOSS4_TURN turn;
  int32_t hopCountdown;
  float savedSpeedX;
  GM_SNM_SYS snm;
};

inline GM_BOSS4_STAGE_WORK* gmBoss4Stage(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS4_STAGE_WORK*>(o); }
inline GM_BOSS4_BODY_WORK* gmBoss4Body(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS4_BODY_WORK*>(o); }
inline GM_BOSS4_ARM_WORK* gmBoss4Arm(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS4_ARM_WORK*>(o); }
inline GM_BOSS4_PART_WORK* gmBoss4Part(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS4_PART_WORK*>(o); }
inline GM_BOSS4_DROP_WORK* gmBoss4Drop(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS4_DROP_WORK*>(o); }

// The motion rows of the body and the arm.
extern const GM_BOSS_MOTION_ROW gmBoss4Rows[kGmBoss4Rows];
// The arm's reaction rows (taunt on side 1, taunt on side 0, hurt, throws).
extern const GM_BOSS_ROW_HALF gmBoss4ArmReactions[5];
// The drop kind tables (20 entries each) and the throw pattern.
extern const int8_t gmBoss4DropPatterns[5][20];
extern const int8_t gmBoss4ThrowPattern[20];

// --- loading, stage object, scroll (row 3) ---
void gmBoss4Load();
void gmBoss4Release();
GM_OBJ_WORK* gmBoss4StageCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
// The stage object exists and the stage is 16 or 17.
int gmBoss4IsFinalZone();
// The live stage object, null when none.
GM_OBJ_WORK* gmBoss4StageObj();
// The stage object's body, null when none.
GM_OBJ_WORK* gmBoss4BodyObj();
// The boss's hit points (0 without a stage object).
int32_t gmBoss4HitPoints();
void gmBoss4ScrollCamera(GM_CAMERA* camera);
// How far player 1 is pulled back against a scroll step of s: none while
// carried, a quarter in a slow jump (state 17 below 2.0) or a slow roll
// (state 20 below 3.0).
int32_t gmBoss4PullBack(const GM_PLY_WORK* p, int32_t s);
// The scroll state, as the player asks for it (1: the chase runs).
int32_t gmBoss4ScrollState();
// The course-loop mode asked at start-up: 1 while a Boss4 stage object
// lives.
int gmBoss4LoopMode();
// The loop start and end of this stage: 11000 and 12536 in the final zone,
// else 2500 and 3972.
int32_t gmBoss4LoopStart();
int32_t gmBoss4LoopEnd();

// --- the body ---
GM_OBJ_WORK* gmBoss4BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmBoss4BodySetState(GM_OBJ_WORK* body, int32_t n);
void gmBoss4BodySetMotionRow(GM_OBJ_WORK* body, int32_t row, int force);
void gmBoss4BodyDamage(GM_OBJ_WORK* body);
int gmBoss4IsLastPhase(GM_OBJ_WORK* body);
void gmBoss4BodyDefeat(GM_OBJ_WORK* body);
void gmBoss4BodyOnHit(GM_HIT_BOX* box, GM_HIT_BOX* other);
void gmBoss4BodyOnTouch(GM_HIT_BOX* box, GM_HIT_BOX* other);
void gmBoss4BodyPushOut(GM_HIT_BOX* box, GM_HIT_BOX* other);
// Box lockout: `frames` frames with the lockout object's touch box off.
void gmBoss4BodyLockBox(GM_OBJ_WORK* body, GM_OBJ_WORK* lockObj, int32_t frames);
// The step the chase's hit goes back to (the throw wait).
void gmBoss4BodyThrowWait(GM_OBJ_WORK* body);
extern const GM_OBJ_FUNC gmBoss4EnterTable[kGmBoss4States];
extern const GM_OBJ_FUNC gmBoss4LeaveTable[kGmBoss4States];
// The body's movement routines (1: done).
int gmBoss4BobStep(GM_OBJ_WORK* body);
void gmBoss4BobStart(GM_OBJ_WORK* body, int32_t frames);
int gmBoss4SweepStep(GM_OBJ_WORK* body);
void gmBoss4UpdateSide(GM_OBJ_WORK* body);
int gmBoss4ExitStep(GM_OBJ_WORK* body);
// The left and right posts: left bound + 74 and + 310.
float gmBoss4LeftPost();
float gmBoss4RightPost();
// The effects the body's main serves.
void gmBoss4SpawnJets(GM_OBJ_WORK* body);
void gmBoss4SpawnDust(GM_OBJ_WORK* body);
void gmBoss4SpawnSmoke(GM_OBJ_WORK* body);
void gmBoss4SpawnHopSmoke(GM_OBJ_WORK* body);

// --- the arm ---
GM_OBJ_WORK* gmBoss4ArmCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmBoss4ArmReact(int32_t row, GM_OBJ_WORK* arm);
void gmBoss4ArmResume(GM_OBJ_WORK* arm);
void gmBoss4ArmSpark(GM_OBJ_WORK* arm);

// --- orbiting parts, thrown parts, drops ---
GM_OBJ_WORK* gmBoss4OrbitCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBoss4ThrownCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBoss4DropCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
void gmBoss4OrbitStep(float rate);
int32_t gmBoss4DropKindPick();
void gmBoss4PartOnContact(GM_HIT_BOX* box, GM_HIT_BOX* other);
void gmBoss4DropOnTouch(GM_HIT_BOX* box, GM_HIT_BOX* other);
void gmBoss4DropOnDrop(GM_HIT_BOX* box, GM_HIT_BOX* other);
// A drop of a kind spawned at (x, y) with a parent, counted as a child of
// the stage object; null when none could be made.
GM_OBJ_WORK* gmBoss4SpawnDrop(int32_t kind, float x, float y, GM_OBJ_WORK* parent);
// The depth planes of the stage: front, back and zero.
float gmBoss4FrontPlane();
float gmBoss4BackPlane();
float gmBoss4ZeroPlane();
