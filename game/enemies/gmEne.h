// The enemy object pattern: the work every enemy kind starts with, the create
// sequence the kinds share, and the small routines several kinds use to
// start motions, patrol between limits and measure the lead player.
//
// An enemy is a placed object (game/objects/gmStageObj.h) run at priority
// 0x1500, after the players. Its own model copy follows the placed-object
// work; the kind's fields follow the model. The placed-object layer already
// owns the default boxes, the body box's hit reaction (hit points, defeat,
// animal, score, the co-op pause level), the rebound of the hitting player
// and the return of the record at release; the kinds only size the boxes and
// wrap callbacks where they react differently.
#pragma once
#include <cstdint>

#include "game/objects/gmModel.h"
#include "game/objects/gmStageObj.h"

struct GM_EVT_REC;

inline constexpr uint16_t kGmEnePriority = 0x1500;

// Free words of the object work as the enemies name them.
inline constexpr int kGmEneKindFlags = 0;    // signal flags between states and box callbacks
inline constexpr int kGmEneSecondTimer = 1;  // a second counter or limit

// Box numbers of the standard set.
inline constexpr int kGmEneBoxBody = 0;
inline constexpr int kGmEneBoxAttack = 1;
inline constexpr int kGmEneBoxSearch = 2;

struct GM_SNM_SYS;

struct GM_ENE_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  GM_SNM_SYS* snm;  // the kind's node tracking, released with the object
};

inline GM_ENE_WORK* gmEne(GM_OBJ_WORK* obj) { return reinterpret_cast<GM_ENE_WORK*>(obj); }
inline GM_OBJ_WORK* gmEneObj(GM_ENE_WORK* e) { return &e->so.obj; }

struct KY_ARCHIVE;

// Two model sets a kind registers for itself at its load (two colourings,
// two forms) and queues for release, first set first, at its release.
struct GM_ENE_MODEL_SETS {
  GM_MODEL* set[2] = {};
  int32_t count[2] = {};

  // Set n (0 or 1) from the model set registry (light mask 0, no flags);
  // empty when the registry refuses it.
  void Register(int n, KY_ARCHIVE* models, KY_ARCHIVE* textures, void* texBundle);
  void Release();
  // Set n, its size in *outCount when asked.
  GM_MODEL* Models(int n, int32_t* outCount) const;
  // The first model of set n, null when the set is empty.
  const GM_MODEL* First(int n) const { return set[n] && count[n] > 0 ? &set[n][0] : nullptr; }
};

// What the create sequence needs of a kind.
struct GM_ENE_KIND {
  int32_t motionSlot;  // stage resource slot of the kind's motion archive
  int32_t modelIndex;  // model of the set (variant or part)
  int32_t matSlot = 0;  // slot of its material animations; 0: the model has none
};

// The kind's source models: the array the stage set-up keeps under the
// model archive's slot (two below the motion slot), null when none.
GM_MODEL* gmEneKindModels(int32_t motionSlot, int32_t* count = nullptr);

// Steps 1 and 3 to 6 of every create: the placed object of `size` bytes at
// 0x1500, its own model from `src` (none when null or past the set), the
// stage environment's enemy flags, the motion archive bound when the
// resource table reaches the slot, likewise the material animations of
// `matSlot` (when not 0), the standard depth. Gravity off and no map
// collision (the flying and fixed default); walking kinds change it. Null
// when no object could be made.
GM_ENE_WORK* gmEneCreate(GM_EVT_REC* rec, float x, float y, uint32_t size, const GM_MODEL* src, int32_t motionSlot,
                         int32_t matSlot = 0);
// gmEneCreate with the kind's source model from the stage set.
GM_ENE_WORK* gmEneCreateKind(GM_EVT_REC* rec, float x, float y, uint32_t size, const GM_ENE_KIND& kind);

// Sets up node tracking in the kind's record (inside the work) and has it
// released before the object's standard release.
void gmEneSnmInit(GM_OBJ_WORK* obj, GM_SNM_SYS* rec, int32_t capacity);
// The world position of a tracked node, y turned to game y; the object's
// own position until the model was first posed, or for a node the model
// lacks.
GM_VEC3 gmEneNodePos(GM_OBJ_WORK* obj, int32_t node);
// 1 once the node has a posed matrix (the model has it and was posed).
int gmEneNodeKnown(GM_OBJ_WORK* obj, int32_t node);

// The placement record's fields as the kinds read them (all 0 without one).
struct GM_ENE_PARAMS {
  uint16_t flags;
  int8_t p0, p1;    // signed
  uint8_t p2, p3;   // unsigned
};
GM_ENE_PARAMS gmEneParams(const GM_EVT_REC* rec);

// The usual three boxes: the attack box (x -ax..ax, y ay0..ay1) and the body
// box (x -bx..bx, y by0..by1) taking part, the search box the body's size
// and inactive.
void gmEneBoxesStd(GM_OBJ_WORK* obj, int16_t ax, int16_t ay0, int16_t ay1, int16_t bx, int16_t by0, int16_t by1);
// A walker: the map box, gravity on and map collision on.
void gmEneWalker(GM_OBJ_WORK* obj, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// Facing from the record's bit 0x01 (clear: faces left) and the patrol
// limits x + p0 and x + p0 + p2, truncated.
void gmEneFacingAndLimits(GM_OBJ_WORK* obj, const GM_ENE_PARAMS& p, float x);

// Sizes a box (x and y ranges around the position) and makes it take part.
void gmEneBoxOn(GM_OBJ_WORK* obj, int box, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void gmEneBoxActive(GM_OBJ_WORK* obj, int box, bool on);

inline bool gmEneFacesLeft(const GM_OBJ_WORK* obj) { return (obj->dispFlags & 0x1) != 0; }
void gmEneSetFacesLeft(GM_OBJ_WORK* obj, bool left);
// The current motion (-1 without a model) and its frame.
int32_t gmEneMotion(const GM_OBJ_WORK* obj);
float gmEneMotionFrame(const GM_OBJ_WORK* obj);
bool gmEneMotionEnded(const GM_OBJ_WORK* obj);
// Last frame minus first frame of a clip of the bound motions; 0 without a
// model, motions or such a clip.
float gmEneMotionLength(const GM_OBJ_WORK* obj, int32_t motion);

// Clears the loop and ended display flags and starts the motion for the
// facing (the first when facing left); without a model or motion controller
// only the flags change.
void gmEneSetMotionByFacing(uint32_t left, uint32_t right, GM_OBJ_WORK* obj);
// Starts a motion looping (the loop flag is set after the start clears it).
void gmEneSetMotionLoop(GM_OBJ_WORK* obj, uint32_t motion);
// Blends to a motion with blend weight 1; `loop` sets the loop flag.
void gmEneBlendMotion(GM_OBJ_WORK* obj, uint32_t motion, bool loop);

// Shows material animation `index` of those bound at the create, from its
// first frame; the model's draw plays it on (looping while the display's
// loop flag is set, else holding its last frame). The display flags are
// left as they are, so a state may start its motion before or after.
// Nothing changes without a model, without bound material animations or for
// an index the kind's file does not fill.
void gmEneSetMatAnim(GM_OBJ_WORK* obj, int32_t index);
// The first index when the work faces left, the second otherwise.
void gmEneSetMatAnimByFacing(int32_t left, int32_t right, GM_OBJ_WORK* obj);

// 1 while the position is strictly inside the limit ahead (facing left:
// x > low; facing right: x < high).
int gmEneInsideLimits(const GM_OBJ_WORK* obj, float low, float high);
// Squared distance to the lead player, truncated; 0x7fffffff while that
// player is carried or absent. Distances whose square does not fit read as
// 0x7fffffff too, never as near.
int32_t gmEneDistSqToPlayer(const GM_OBJ_WORK* obj);

// The eased back-and-forth patrol of one frame. The variants differ in the
// turn motions tested while facing left (ML) and right (MR) and in the
// speed limit.
struct GM_ENE_SWIM {
  int32_t turnLeft;   // ML
  int32_t turnRight;  // MR
  float limit;        // s
};
inline constexpr GM_ENE_SWIM kGmEneSwimBuku{3, 2, 0.5f};  // also the Mogu
inline constexpr GM_ENE_SWIM kGmEneSwimGardon{2, 2, 0.25f};
inline constexpr GM_ENE_SWIM kGmEneSwimKama{5, 4, 0.5f};
inline constexpr GM_ENE_SWIM kGmEneSwimMotora{4, 3, 0.5f};
// Returns 1 while braking at the limit ahead (the caller starts its turn).
int gmEneSwimStepBy(GM_OBJ_WORK* obj, const GM_ENE_SWIM& v, float accel, float brake, float low, float high);
// The limits as most kinds keep them: low in the second timer, high in the
// kind flags, both unsigned integers.
int gmEneSwimStep(GM_OBJ_WORK* obj, const GM_ENE_SWIM& v, float accel, float brake);
// Stores the integer limits gmEneSwimStep reads (truncated toward zero).
void gmEneSetLimits(GM_OBJ_WORK* obj, float low, float high);
float gmEneLimitLow(const GM_OBJ_WORK* obj);
float gmEneLimitHigh(const GM_OBJ_WORK* obj);

// An effect object made a projectile of the enemies: hit masks (attack 0
// and `attack`, defence 0xfffb for both) in the given hit groups, its
// attack box sized (x0..x1, y0..y1) and taking part.
void gmEneShotBoxes(GM_OBJ_WORK* shot, uint16_t attack, uint8_t hitGroups, int16_t x0, int16_t y0, int16_t x1,
                    int16_t y1);

// The lead player (slot 0), null when absent.
GM_OBJ_WORK* gmEnePlayer();

// Short names of state functions for tests and the debug trace: each kind
// lists its states once.
struct GM_ENE_STATE_NAME {
  GM_OBJ_FUNC fn;
  const char* name;
};
void gmEneStateNamesAdd(const GM_ENE_STATE_NAME* names, int32_t count);
// The name of the state in the object's second-main slot; "" when unknown.
const char* gmEneStateName(const GM_OBJ_WORK* obj);

// Installs the kinds' rows of the object type table.
void gmEneTypesRegister();
