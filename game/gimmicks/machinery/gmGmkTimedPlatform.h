// Timed platforms (types 308-311 and 314-317): platforms with a solid top
// that sink away and come back on a fixed cycle taken from the stage's frame
// counter, or, with layout flag 4, hold still until a player stands on them
// and then fall once. Flag 8 makes the quick variant; flags & 3 pick the
// rest length and parameter byte 6 the platform's place in the cycle.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

// The types, one model set each (set k for the k-th type of this list).
inline constexpr uint16_t kGmGmkTimedPlatformTypes[8] = {308, 309, 310, 311, 314, 315, 316, 317};
inline constexpr int32_t kGmGmkTimedPlatformSets = 8;
// Motions of every type: 0 sinking, 1 rising, 2 falling.
inline constexpr int32_t kGmGmkTimedPlatformMotionSlot = 2154;
// The solid's full height; it grows back by one a frame.
inline constexpr uint16_t kGmGmkTimedPlatformHeight = 17;

// Phases.
enum : int32_t {
  kGmGmkTimedNone = -1,
  kGmGmkTimedRest = 0,
  kGmGmkTimedSink = 1,
  kGmGmkTimedGone = 2,
  kGmGmkTimedRise = 3,
  kGmGmkTimedFall = 4,
};

// The timing constants of a variant (layout flags 4 and 8).
struct GM_GMK_TIMED_TIMING {
  float a;      // length of the first stage of the sink (or fall)
  float b;      // motion frames per frame in it
  int32_t sink;  // sink length (0: one-shot)
  float c;      // the solid goes off from this far into the sink (or fall)
  float r1;     // motion frames per frame after the first stage
  int32_t rise;  // rise length
  float r2;     // rise rate; for the fall the starting motion speed
  int32_t s1;   // the rising solid comes on from here
  float r3;     // the fall's speed increase per frame
  float s2;     // the fall's least speed
};
const GM_GMK_TIMED_TIMING& gmGmkTimedPlatformTiming(uint16_t flags);

struct GM_GMK_TIMED_PLATFORM {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  uint32_t fallFlag;  // 0x1: the fall's motion runs by itself
  int32_t phaseSlot;  // 0..31
  int32_t restKind;   // layout flags & 3
  float rest;         // d
  float gone;         // e
  float cycle;
  float offset;
  int32_t time;  // the fall's frames
  GM_GMK_TIMED_TIMING timing;
  int32_t phase;
  int32_t trigger;  // one-shot: frames left before the fall
};

// Stand-in: only tests hand in these models; the program draws none.
// The model set of set k (0..7, by kGmGmkTimedPlatformTypes). No stage
// registers these: without a set a platform is made and runs undrawn.
void gmGmkTimedPlatformSetModels(int32_t k, const GM_MODEL* set, int32_t count);

// kGmGmkTimedPlatformTypes as the runs its type rows stand for.
inline constexpr GM_OBJ_TYPE_IDS kGmGmkTimedPlatformTypeRuns[] = {{kGmGmkTimedPlatformTypes[0], kGmGmkTimedPlatformTypes[3]},
                                                                 {kGmGmkTimedPlatformTypes[4], kGmGmkTimedPlatformTypes[7]}};

GM_OBJ_WORK* gmGmkTimedPlatformCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The time in the cycle at stage frame `frame`.
float gmGmkTimedPlatformTime(const GM_GMK_TIMED_PLATFORM* w, uint32_t frame);

// Second mains.
void gmGmkTimedPlatformCycle(GM_OBJ_WORK* obj);
void gmGmkTimedPlatformWait(GM_OBJ_WORK* obj);
void gmGmkTimedPlatformFalling(GM_OBJ_WORK* obj);
