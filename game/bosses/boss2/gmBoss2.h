// Boss2: row 1 of the mid-stage boss table. A flying machine that patrols
// the top of its arena: a placed stage object (type 58) spawns the body (338)
// and its attached part (339), holds the hit points and ends the fight. The
// body is a numbered state machine (states 1 to 12) with enter and leave
// tables: the patrol with its claw (1 to 4), the high patrol with its bombs
// (340; 5 to 7), the hover and the spin dash (8 to 10), the defeat and the
// flight off (11, 12).
//
// Words the shared routines read (gmBossObj.h): the stage object's event
// word (0x1 the body and the part are linked, 0x2 the fight is over) and
// live-children count; the body's boss flags are its status word
// (kGmBoss2...); the part's event word (0x1 its own reaction plays, 0x2 its
// smoke burns).
#pragma once
#include <cstdint>

#include "game/bosses/common/gmBossEase.h"
#include "game/bosses/common/gmBossExplosion.h"
#include "game/bosses/common/gmBossFlash.h"
#include "game/bosses/common/gmBossNodeOverride.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/objects/gmBossNode.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmStageObj.h"

struct GM_EVT_REC;
struct GS_SND_CUE;
struct GS_TASK_HEAD;
struct GM_PLY_WORK;

inline constexpr uint16_t kGmBoss2StageType = 58;
inline constexpr uint16_t kGmBoss2BodyType = 338;
inline constexpr uint16_t kGmBoss2PartType = 339;
inline constexpr uint16_t kGmBoss2BombType = 340;
inline constexpr uint16_t kGmBoss2GateUpType = 262;
inline constexpr uint16_t kGmBoss2GateDownType = 263;

// Row 1's resource slots.
inline constexpr int32_t kGmBoss2BodyMotionSlot = 1820;
inline constexpr int32_t kGmBoss2BodyTexAnimSlot = 1821;
inline constexpr int32_t kGmBoss2PartMotionSlot = 1822;
inline constexpr int32_t kGmBoss2FlameSlot = 1823;  // 1823 to 1825
inline constexpr int32_t kGmBoss2FuseSlot = 1826;
inline constexpr int32_t kGmBoss2FragmentSlot = 1827;
inline constexpr int32_t kGmBoss2DashSlot = 1828;  // 1828 to 1830
inline constexpr int32_t kGmBoss2TexBundleSlot = 1831;
inline constexpr int32_t kGmBoss2TexListSlot = 1832;
inline constexpr int32_t kGmBoss2BankModelSlot = 1833;
inline constexpr int32_t kGmBoss2BankModelFileSlot = 1834;
inline constexpr int32_t kGmBoss2BankTexBundleSlot = 1835;
inline constexpr int32_t kGmBoss2BankTexListSlot = 1836;

// Stage object events.
inline constexpr uint32_t kGmBoss2Linked = 0x1;
inline constexpr uint32_t kGmBoss2Over = 0x2;

// The body's boss flags (its status word).
inline constexpr uint32_t kGmBoss2HitLock = 0x1;
inline constexpr uint32_t kGmBoss2MoveFxMade = 0x2;
inline constexpr uint32_t kGmBoss2Flames = 0x4;
inline constexpr uint32_t kGmBoss2Holding = 0x8;
inline constexpr uint32_t kGmBoss2NoDrop = 0x10;
inline constexpr uint32_t kGmBoss2Jets = 0x20;
inline constexpr uint32_t kGmBoss2Dashing = 0x40;
inline constexpr uint32_t kGmBoss2BombGo = 0x400000;
inline constexpr uint32_t kGmBoss2Lost = 0x800000;
inline constexpr uint32_t kGmBoss2Burnt = 0x1000000;
inline constexpr uint32_t kGmBoss2MoveFx = 0x2000000;
inline constexpr uint32_t kGmBoss2Landed = 0x8000000;
inline constexpr uint32_t kGmBoss2Touched = kGmBossStatusTouched;  // 0x10000000
inline constexpr uint32_t kGmBoss2Hurt = 0x20000000;
inline constexpr uint32_t kGmBoss2ReqHurt = 0x40000000;
inline constexpr uint32_t kGmBoss2ReqDefeat = 0x80000000u;

// The part's event word.
inline constexpr uint32_t kGmBoss2PartOwn = 0x1;
inline constexpr uint32_t kGmBoss2PartSmoke = kGmBossEventSmoke;  // 0x2

// The body's own extra flag word: bit 0x1 while a dash flies.
inline constexpr uint32_t kGmBoss2ExtDash = 0x1;

inline constexpr int32_t kGmBoss2States = 13;
inline constexpr int32_t kGmBoss2MotionRows = 19;
inline constexpr int32_t kGmBoss2Nodes = 15;      // nodes 2, 20, 3 to 15
inline constexpr int32_t kGmBoss2Overrides = 13;  // nodes 3 to 15
inline constexpr uint16_t kGmBoss2YawLeft = 0xD555;
inline constexpr uint16_t kGmBoss2YawRight = 0x2AAA;
inline constexpr float kGmBoss2Degree = 182.04443f;

// One object's entry of a motion row.
struct GM_BOSS2_MOTION {
  uint16_t motion;
  uint8_t keep;  // only the loop bit is set
  uint8_t loop;
  float speed;
  int32_t blend;
  float blendStep;
  int32_t reserved;
};
extern const GM_BOSS2_MOTION gmBoss2Motions[kGmBoss2MotionRows][2];
extern const GM_BOSS2_MOTION gmBoss2PartMotions[3];

// The dash paths: 3 rows of 3 paths of 7 points, cells of 32 from the
// middle of the camera limits.
extern const int32_t gmBoss2Paths[9][7][2];

using GM_BOSS2_STAGE_WORK = GM_BOSS_PAIR_STAGE_WORK;

struct GM_BOSS2_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  GM_OBJ_HANDLE motionObj[2];  // the body, the part
  GM_OBJ_HANDLE stage;
  int32_t state;
  int32_t prevState;
  GM_OBJ_FUNC step;
  int32_t motionRow;
  float reach;  // 0 up, down to -60
  GM_HIT_BOX grab;
  int32_t presses;
  int32_t wobbleAngle, wobbleStep;
  uint32_t wobbleTurns;
  uint32_t hover;
  int32_t pathRow, pathCol, pathPoint;
  uint16_t yaw;
  GM_BOSS_EASED_MOVE eased;  // the move and the turn of the yaw above
  GM_BOSS_NODE_LIST nodeList;
  GM_BOSS_NODE_TABLE nodeTable;  // nodes 2, 20, 3 to 15
  int32_t nodeEntry[kGmBoss2Nodes];
  GM_BOSS_NODE_OVERRIDE overrides;  // nodes 3 to 15
  int32_t overrideEntry[kGmBoss2Overrides];
  int32_t touchTimer;
  int32_t hitLockTimer;
  GM_BOSS_WHITEOUT whiteout;
  GM_BOSS_EXPLOSION explosion;
  GS_SND_CUE* cue;
  GM_OBJ_FLASH flash;
  int32_t counter;  // the states' frame counter
  uint32_t extFlags;  // kGmBoss2Ext...
  GM_OBJ_HANDLE held;  // the player the claw took
};

struct GM_BOSS2_PART_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  int32_t row;  // reaction row
  GM_OBJ_FUNC step;
};

struct GM_BOSS2_BOMB_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  GM_OBJ_FLASH flash;
  GM_OBJ_FUNC step;
  int32_t counter;
};

// An effect that reads the body: the body, the node it follows (-1 none),
// the boss flag that keeps it alive, whether it ends with its motion, a
// frame count.
struct GM_BOSS2_EFF_WORK {
  GM_EFF_WORK eff;
  GM_OBJ_HANDLE body;
  int32_t node;
  uint32_t mask;
  int32_t killAtEnd;
  int32_t frames;
  int32_t flame3;
};

inline GM_BOSS2_STAGE_WORK* gmBoss2Stage(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS2_STAGE_WORK*>(obj); }
inline GM_BOSS2_WORK* gmBoss2Body(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS2_WORK*>(obj); }

// The row 1 model set (bomb, body, part); null while the row is not loaded.
extern GM_MODEL* gmBoss2Models;

// --- loading (row 1 of the mid-stage table) ---
void gmBoss2Load();
void gmBoss2Release();
bool gmBoss2FinalZone();

// --- create functions ---
GM_OBJ_WORK* gmBoss2StageCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBoss2BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBoss2PartCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBoss2BombCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// --- the body ---
GM_OBJ_WORK* gmBoss2StageOf(GM_OBJ_WORK* obj);
int32_t gmBoss2HitPoints(GM_OBJ_WORK* body);
void gmBoss2SetState(GM_OBJ_WORK* body, int32_t n);
void gmBoss2SetMotion(GM_OBJ_WORK* body, int32_t row, int force);
void gmBoss2Damage(GM_OBJ_WORK* body);
void gmBoss2OnBodyTouch(GM_HIT_BOX* box, GM_HIT_BOX* other);
// Adds one counted child to the stage object: owner link and destroy.
void gmBoss2Count(GM_OBJ_WORK* child, GM_OBJ_WORK* stage);
extern const GM_OBJ_FUNC gmBoss2StateEnter[kGmBoss2States];
extern const GM_OBJ_FUNC gmBoss2StateLeave[kGmBoss2States];

// --- claw, moves and paths ---
void gmBoss2GrabBoxOff(GM_OBJ_WORK* body);
void gmBoss2GrabBoxCatch(GM_OBJ_WORK* body);
void gmBoss2GrabBoxRam(GM_OBJ_WORK* body);
void gmBoss2GrabBoxBounds(GM_OBJ_WORK* body);
void gmBoss2OnCatch(GM_HIT_BOX* box, GM_HIT_BOX* other);
void gmBoss2OnRam(GM_HIT_BOX* box, GM_HIT_BOX* other);
void gmBoss2GrabBoxRegister(GM_OBJ_WORK* body);
void gmBoss2BoxesCalm(GM_OBJ_WORK* body);
void gmBoss2BoxesDash(GM_OBJ_WORK* body);
void gmBoss2SetReach(GM_OBJ_WORK* body, float r);
// The held player (the one the claw took), null for none.
GM_PLY_WORK* gmBoss2Held(GM_OBJ_WORK* body);
void gmBoss2Hold(GM_OBJ_WORK* body);
void gmBoss2LetGo(GM_OBJ_WORK* body);
void gmBoss2MoveStart(GM_OBJ_WORK* body, float x, float y, float frames);
float gmBoss2MoveStep(GM_OBJ_WORK* body);
void gmBoss2TurnStart(GM_OBJ_WORK* body, uint16_t target, float frames, int shortWay);
float gmBoss2TurnStep(GM_OBJ_WORK* body);
void gmBoss2Aim(GM_OBJ_WORK* body, float x, float y, float speed);
bool gmBoss2PlayerBelow(GM_OBJ_WORK* body);
// Counts the pressed buttons of the held player into the press count.
bool gmBoss2CountPresses(GM_OBJ_WORK* body);
void gmBoss2Wobble(GM_OBJ_WORK* body);
int32_t gmBoss2PathRow(const GM_OBJ_WORK* body);
int32_t gmBoss2PathEnd(const GM_OBJ_WORK* body);
void gmBoss2PathPoint(const GM_OBJ_WORK* body, float* x, float* y);
bool gmBoss2PointBehind(const GM_OBJ_WORK* body);
bool gmBoss2Near(const GM_OBJ_WORK* body, float x, float y, float d);

// --- part, bombs, effects ---
void gmBoss2PartReact(GM_OBJ_WORK* part, int32_t row);
void gmBoss2PartResume(GM_OBJ_WORK* part);
GM_BOSS2_EFF_WORK* gmBoss2EffCreate(int32_t slot, int32_t blend, GM_OBJ_WORK* parent, uint16_t zAngle, float x,
                                    float y, float z);
void gmBoss2MoveEffect(GM_OBJ_WORK* body);
void gmBoss2Flames(GM_OBJ_WORK* body);
void gmBoss2Jets(GM_OBJ_WORK* body);
void gmBoss2DashBurst(GM_OBJ_WORK* body);
void gmBoss2Smokes(GM_OBJ_WORK* body);
void gmBoss2Debris(GM_OBJ_WORK* body);
// The body's node-table entry of node n (2, 20, 3 .. 15); -1 without it.
int32_t gmBoss2NodeEntry(GM_OBJ_WORK* body, int32_t node);
