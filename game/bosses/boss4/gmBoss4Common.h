// The small records and routines every Boss4 object uses: a timed move, a
// smooth yaw turn, a colour pulse on a model, the bounce that throws a
// player off the boss, an effect made from a Boss4 resource slot that may
// ride a model node, the burst emitter of the defeat explosions, the mains
// of effects that ride with the chase scroll, and the node records through
// which Boss4 objects read their models' node positions. The turn's easing
// and the motion-row layout are shared with other bosses (gmBossEase.h,
// gmBossMotion.h).
//
// The routines read the shared Boss4 record (gmBoss4.h), above all its frame
// shift.
#pragma once
#include <cstdint>

#include "game/bosses/common/gmBossEase.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmSnm.h"

inline constexpr uint16_t kGmBoss4YawRight = 0x2AAA;  // 60 degrees
inline constexpr uint16_t kGmBoss4YawLeft = 0xD555;   // 300 degrees

// The effect data resource slots, and the effects' texture slots.
inline constexpr int32_t kGmBoss4EffTexArchiveSlot = 1842;
inline constexpr int32_t kGmBoss4EffTexListSlot = 1843;

// A timed move: the owner sets start, target, frame count and the eased
// flag, clears the frame, and copies the current point to its position.
struct GM_BOSS4_MOVE {
  float cur[3];
  float start[3];
  float target[3];
  int32_t frame;
  int32_t frames;
  int32_t eased;
};

// A yaw turn along the easing curve; side 0 left of the target (facing
// right), 1 right of it (facing left).
struct GM_BOSS4_TURN {
  int32_t side;
  uint16_t yaw;
  uint16_t startYaw;
  int32_t offset;
  int32_t total;  // negative when turning toward smaller angles
  int32_t phase;  // 0 to 0x7FFF
  int32_t step;
};

// A colour pulse on an object's model (cleared when it ends).
struct GM_BOSS4_PULSE {
  int32_t active;
  int32_t pulses;
  int32_t delay;
  int32_t phase;  // 0 to 0xFFFE
  int32_t step;
  int32_t pause;
  float colour[3];
};

// The burst emitter of the defeat explosions: kind 0 (common effect 7 with
// the cue "Boss0_02") or 5 (slot 1852); any other kind spawns nothing.
struct GM_BOSS4_BURST {
  GM_OBJ_HANDLE owner;
  int32_t kind;
  int32_t delay;
  int32_t interval;
  float x, y;
  float width, height;
};

// A Boss4 effect: the effect object, the object whose flag word and node
// record it reads (their pointers are read only while it lives), the mask
// bits that tell it is alive, and the node it rides (-1 none).
struct GM_BOSS4_EFF_WORK {
  GM_EFF_WORK eff;
  GM_OBJ_HANDLE holder;
  uint32_t* flagWord;
  uint32_t mask;
  GM_SNM_SYS* snm;
  int32_t node;
  int32_t user;  // a word the spawner may use
};

// --- timed move, turn, pulse ---
// 1 once the target is reached.
int gmBoss4MoveStep(GM_BOSS4_MOVE* move);
void gmBoss4TurnStart(uint16_t target, GM_BOSS4_TURN* turn, int32_t frames, int increasing);
// 1 once the turn has finished.
int gmBoss4TurnStep(GM_BOSS4_TURN* turn);
// Side 1 and toward 300 degrees (the smaller way) when the object is right
// of player 1, else side 0 and toward 60 degrees (the larger way); then one
// step, whose result it returns.
int gmBoss4TurnToPlayer(GM_BOSS4_TURN* turn, const GM_OBJ_WORK* obj, int32_t frames);
void gmBoss4PulseStart(int32_t pulses, int32_t firstDelay, GM_BOSS4_PULSE* pulse, const float colour[3],
                       GM_OBJ_WORK* obj, int32_t framesPerPulse, int32_t pause);
// 1 when no pulse is running.
int gmBoss4PulseStep(GM_BOSS4_PULSE* pulse, GM_OBJ_WORK* obj);

// --- the bounce ---
// Throws a player off the boss: in the air a rebound away from the Boss4
// body (forward while the scroll moves), on the ground a turn into state 10.
void gmBoss4PlayerBounce(GM_OBJ_WORK* player);
// The same with the body to bounce from given (null: none); the bounce of
// every boss that throws a player off this way.
void gmBoss4PlayerBounceFrom(GM_OBJ_WORK* player, const GM_OBJ_WORK* body, int32_t frameShift);

// --- effects ---
// An effect from resource slot `slot` with the Boss4 effect textures, blend
// mode `blend`; at `pos` when given; riding node `node` of `snm` when node
// is 0 or more (pos then adds to the instance's offset); angles in degrees
// when given; with a flag word its mask bits are set now and cleared when
// the effect ends. The flag word and node record belong to `holder`. Null
// when nothing could be made.
GM_BOSS4_EFF_WORK* gmBoss4EffSpawnRes(GM_OBJ_WORK* parent, int32_t slot, const GM_VEC3* pos, int32_t blend,
                                      GM_SNM_SYS* snm, int32_t node, const float* angles, uint32_t* flagWord,
                                      uint32_t mask, GM_OBJ_WORK* holder = nullptr);
void gmBoss4EffNodeMain(GM_OBJ_WORK* eff);
void gmBoss4EffScrollMain(GM_OBJ_WORK* eff);
// Holds the object (display bit 0x1000) while the object system is paused,
// else moves it by the frame shift; 1 when it moved.
int gmBoss4RideScroll(GM_OBJ_WORK* obj);

// --- bursts ---
void gmBoss4BurstStep(GM_BOSS4_BURST* burst);

// --- node records ---
void gmBoss4SnmInit(GM_SNM_SYS* snm, GM_OBJ_WORK* owner, int32_t entries);
// The game position of node `node` of the record (registering it); false
// when the node has no entry.
bool gmBoss4NodePos(GM_SNM_SYS* snm, int32_t node, GM_VEC3* out);
// The record's entry index of a node (registering it), -1 when none.
int32_t gmBoss4NodeEntry(GM_SNM_SYS* snm, int32_t node);
