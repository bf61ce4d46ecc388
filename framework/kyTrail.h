// Trails: ribbons that follow a moving point. Each step a trail records the
// point into a ring of up to 64 points; each frame it is drawn as a strip of
// quads from the newest point back, fading toward the old end, with an
// optional head sprite. Trails of group exactly 2 are screen-space
// distortion strips drawn through the streak block (framework/kyStreak.h).
// 128 trail records and 128 point buffers live in fixed storage.
//
// Game thread only.
#pragma once
#include <cstdint>

struct QX_TEXLIST;

constexpr int kKyTrailCount = 128;
constexpr int kKyTrailPoints = 64;

struct KY_TRAIL_DESC {
  float colorNew[4];
  float colorOld[4];
  float headColor[4];
  float widthNew;  // half the ribbon's width at the newest end
  float widthOld;
  const void* source;  // three floats, or two 20.12 integers (flag 1)
  QX_TEXLIST* texList;  // written by kyTrailDraw
  int32_t texIndex;     // -1: untextured ribbon
  float emitTime;       // frames points are added
  float fadeTime;       // the last frames of the emission fade
  float viewFactor;     // fixed-point sources: the z (20.12) before each update
  float headSize;
  int16_t pointLimit;   // never more than 64
  uint16_t headOn;
  int16_t headTexIndex;  // -1: no head
  int16_t blendPreset;   // kyBlendPreset
  uint16_t depthTest;
  uint16_t noDepthWrite;
  // Written by the trail system in its copy.
  float remaining;
  float fade;
  uint16_t buffer;
  uint16_t writeSlot;
  uint16_t pointCount;
  uint16_t state;  // 0x8000: the emission is over
  float offset;    // group 2: distortion offset
  uint16_t segment;
  uint16_t screenDepth;  // group 2
  uint16_t offsetMode;   // group 2
  uint16_t startFrozen;
  int16_t tag;
  uint16_t unused;
};

enum : uint16_t {
  kKyTrailFixedPoint = 1,
  kKyTrailFrozen = 2,
  kKyTrailNegateY = 4,
  kKyTrailEmissionOver = 0x8000,
};

struct KY_TRAIL_POINT {
  float position[3];
  uint32_t word;
  float direction[3];
  float emitTime;
  KY_TRAIL_POINT* next;  // toward the newest
  KY_TRAIL_POINT* prev;
  uint32_t flags;  // 1 written, 2 cleared when drawn
  uint16_t slot;
};

struct KY_TRAIL;
using KY_TRAIL_OP = void (*)(KY_TRAIL*);

struct KY_TRAIL {
  KY_TRAIL* next;
  KY_TRAIL* prev;
  int ended;  // 1 once ended: the record goes back at the next update
  float age;
  float life;  // -1: no limit
  uint32_t key;
  uint16_t group;
  uint16_t flags;
  KY_TRAIL_DESC desc;
};

void kyTrailReset();
// Starts a trail; returns 1, or 0 when all 128 records are live (nothing is
// started then and the caller carries on without the trail).
int kyTrailCreate(const KY_TRAIL_DESC* desc, uint16_t group, uint16_t flags, int16_t tag);
void kyTrailUpdate(uint16_t group);
void kyTrailEndGroup(uint16_t group);
void kyTrailEndTag(int16_t tag);
void kyTrailShift(const float* v);
void kyTrailUnfreeze();
void kyTrailDraw(uint16_t group, QX_TEXLIST* texList, uint32_t key);

int kyTrailLiveCount();
// The live trail with this tag (first in list order), null when none.
const KY_TRAIL* kyTrailFind(int16_t tag);
// The trail's points from the newest; returns how many were written (at most max).
int kyTrailPoints(const KY_TRAIL* t, const KY_TRAIL_POINT** out, int max);
