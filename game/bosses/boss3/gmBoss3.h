// Boss3: row 2 of the mid-stage boss table. A flying machine that fights in
// the crusher arena (a gimmick of type 279: 26 crushers that slide in by
// patterns, and two gates). A placed stage object (type 57) spawns the body
// (341) and the part (342) that rides the body's node 2, holds the hit
// points and ends the fight. The body is a numbered state machine (states 1
// to 6): the wait and turn (1), the entrance along the route of path markers
// (type 278) that steer it (2), the arena entry (3), the attack cycle (4),
// the defeat (5) and the flight off (6). In the final zone it starts at 3.
//
// Words the shared routines read (gmBossObj.h): the stage object's event
// word (0x1 the body and the part are linked, 0x2 the body has gone) and
// live-children count; the body's status word (kGmBoss3...); the part's
// event word (0x1 a reaction plays, 0x2 its smoke burns). The body's first
// general word is its signal word, which the last path marker sets to 1.
#pragma once
#include <cstdint>

#include "game/bosses/common/gmBossEase.h"
#include "game/bosses/common/gmBossExplosion.h"
#include "game/bosses/common/gmBossFlash.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/objects/gmBossNode.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmStageObj.h"

struct GM_EVT_REC;
struct GS_TASK_HEAD;

inline constexpr uint16_t kGmBoss3StageType = 57;
inline constexpr uint16_t kGmBoss3BodyType = 341;
inline constexpr uint16_t kGmBoss3PartType = 342;

// Row 2's resource slots.
inline constexpr int32_t kGmBoss3BodyMotionSlot = 1837;
inline constexpr int32_t kGmBoss3PartMotionSlot = 1838;

// Stage object events.
inline constexpr uint32_t kGmBoss3Linked = 0x1;
inline constexpr uint32_t kGmBoss3BodyGone = 0x2;

// The body's status word.
inline constexpr uint32_t kGmBoss3Damaged = 0x1;  // cleared when the damage timer runs out
inline constexpr uint32_t kGmBoss3JetAlive = 0x2;
inline constexpr uint32_t kGmBoss3PartDefeat = 0x800000;  // the part's defeat smoke
inline constexpr uint32_t kGmBoss3Fade = 0x1000000;       // the part fades too
inline constexpr uint32_t kGmBoss3JetReq = 0x2000000;
inline constexpr uint32_t kGmBoss3Taunt = kGmBossStatusTouched;  // 0x10000000; nothing of Boss3 sets it
inline constexpr uint32_t kGmBoss3Hurt = 0x20000000;             // the part reacts
inline constexpr uint32_t kGmBoss3ReqFlash = 0x40000000;
inline constexpr uint32_t kGmBoss3ReqDefeat = 0x80000000u;

// The part's event word.
inline constexpr uint32_t kGmBoss3PartReacting = 0x1;
inline constexpr uint32_t kGmBoss3PartSmoke = kGmBossEventSmoke;  // 0x2

inline constexpr int32_t kGmBoss3States = 7;
inline constexpr int32_t kGmBoss3MotionRows = 9;
inline constexpr int32_t kGmBoss3Slots = 7;
inline constexpr int32_t kGmBoss3Node = 2;  // the node the part, the jet and the smokes ride
inline constexpr uint16_t kGmBoss3YawRight = 0x2AAA;
inline constexpr uint16_t kGmBoss3YawLeft = 0xD555;
inline constexpr uint16_t kGmBoss3YawArena = 0xD556;  // the arena entry's turn ends here
inline constexpr float kGmBoss3Speed = 1.6f;           // units a frame of every cycle move

using GM_BOSS3_STAGE_WORK = GM_BOSS_PAIR_STAGE_WORK;

struct GM_BOSS3_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  GM_OBJ_HANDLE motionObj[2];  // the body, the part
  int32_t state;
  int32_t prevState;
  GM_OBJ_FUNC step;  // the state's sub-step, run by the main each frame
  int32_t motionRow;
  int32_t slot;  // the arena pattern of this cycle (0 to 6)
  uint16_t yaw;  // copied to the object's yaw each frame
  GM_BOSS_EASED_MOVE eased;  // the move and the turn of the yaw above
  GM_BOSS_NODE_LIST nodeList;
  GM_BOSS_NODE_TABLE nodeTable;  // node 2
  int32_t nodeEntry;
  GM_OBJ_FLASH flash;
  int32_t boxLockout;   // frames the hurt box stays off
  int32_t damageTimer;  // 120 after a counted hit
  GM_BOSS_WHITEOUT whiteout;
  GM_BOSS_EXPLOSION explosion;
  int32_t timer;  // the states' timer
};

struct GM_BOSS3_PART_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  int32_t row;  // reaction row
  GM_OBJ_FUNC hook;  // reaction hook: idle, await end, await hurt end or none
};

inline GM_BOSS3_STAGE_WORK* gmBoss3Stage(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS3_STAGE_WORK*>(obj); }
inline GM_BOSS3_WORK* gmBoss3Body(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS3_WORK*>(obj); }
inline GM_BOSS3_PART_WORK* gmBoss3Part(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_BOSS3_PART_WORK*>(obj); }
// The signal word the last path marker sets.
inline int32_t& gmBoss3Signal(GM_OBJ_WORK* body) { return body->word[0].i; }

// A motion row: half 0 for the body, half 1 for the part.
extern const GM_BOSS_MOTION_ROW gmBoss3Motions[kGmBoss3MotionRows];
// The part's own reaction rows (0 and 1 the taunts, 2 the hurt).
extern const GM_BOSS_ROW_HALF gmBoss3PartMotions[3];
// The two x offsets (before and after the pattern's first wait) of each slot.
extern const int32_t gmBoss3SlotOffsets[kGmBoss3Slots][2];
// The slot weights by hit points (rows: 1-2, 3-4, 5-6, 7-8).
extern const int32_t gmBoss3SlotWeights[4][kGmBoss3Slots];

// The row 2 model set (body, part); null while the row is not loaded.
extern GM_MODEL* gmBoss3Models;

// --- loading (row 2 of the mid-stage table) ---
void gmBoss3Load();
void gmBoss3Release();
bool gmBoss3FinalZone();
// The crusher arena (the first kind-3 object of type 279), or null.
GM_OBJ_WORK* gmBoss3FindArena();

// --- create functions ---
GM_OBJ_WORK* gmBoss3StageCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBoss3BodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmBoss3PartCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// --- the body ---
GM_OBJ_WORK* gmBoss3StageOf(GM_OBJ_WORK* obj);
int32_t gmBoss3HitPoints(GM_OBJ_WORK* body);
void gmBoss3SetState(GM_OBJ_WORK* body, int32_t n);
void gmBoss3BodySetMotionRow(GM_OBJ_WORK* body, int32_t row, int force);
void gmBoss3BodyDamage(GM_OBJ_WORK* body);
void gmBoss3BodyOnHit(GM_HIT_BOX* box, GM_HIT_BOX* other);
// Throws a player off the body: the rebound, then 3.0 across and 3.0 up in
// state 20 (the rebound of a homing attack), else 0.5 and 0.3.
void gmBoss3PlayerBounce(GM_OBJ_WORK* player, const GM_OBJ_WORK* body);
// The move callback of states 1 and 2: the speeds the path markers set,
// faster by the hits taken, doubled when the body is below player 1 and
// moving toward it; restored after the move.
void gmBoss3BodyMove(GM_OBJ_WORK* body);
void gmBoss3BodyRelease(GS_TASK_HEAD* head);
extern const GM_OBJ_FUNC gmBoss3StateEnter[kGmBoss3States];
extern const GM_OBJ_FUNC gmBoss3StateLeave[kGmBoss3States];

// --- moves, turns and the slot ---
// An eased move to (x, y) at the body's z over `frames` (not above 0: 1).
void gmBoss3MoveStart(GM_OBJ_WORK* body, float x, float y, float frames);
// One frame of the move; the frames left.
float gmBoss3MoveStep(GM_OBJ_WORK* body);
// A turn to `target`: toward larger angles with `increasing`, else toward
// smaller ones; both end on the target.
void gmBoss3TurnStart(GM_OBJ_WORK* body, uint16_t target, float frames, int increasing);
// One frame of the turn; the frames left (0 while no turn of a frame or more
// is set).
float gmBoss3TurnStep(GM_OBJ_WORK* body);
// Plans the slot's offset `which` (0 or 1) as a move at `speed`; 1 when the
// offset is not 0.
int gmBoss3PlanSlotMove(int32_t which, GM_OBJ_WORK* body, int32_t slot, float speed);
// 1 when the planned move runs against the body's facing.
int gmBoss3MoveAgainstFacing(const GM_OBJ_WORK* body);
// A weighted pick by the hit points (one gmRand step).
int32_t gmBoss3PickSlot(GM_OBJ_WORK* body);
// The body's node-table entry of node 2; -1 without it.
int32_t gmBoss3NodeEntry(GM_OBJ_WORK* body);

// --- the part and the effects ---
void gmBoss3PartReact(GM_OBJ_WORK* part, int32_t row);
void gmBoss3PartResume(GM_OBJ_WORK* part);
// Boss effect 4 at node 2 while the jet lives.
void gmBoss3Jet(GM_OBJ_WORK* body);
// Boss effects 5 and 3 at node 2.
void gmBoss3DefeatSmoke(GM_OBJ_WORK* body);
void gmBoss3DefeatSmoke2(GM_OBJ_WORK* body);
