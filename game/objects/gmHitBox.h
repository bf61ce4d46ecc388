// Hit boxes and the hit pass. Every frame objects register their active boxes
// in the filling list; the object system's frame runs the pass over the list
// filled in the frame before (so boxes are tested one frame after their
// registration), testing the boxes of group pairs and calling their callbacks.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_HIT_BOX;

using GM_HIT_FUNC = void (*)(GM_HIT_BOX* self, GM_HIT_BOX* other);
using GM_HIT_ACCEPT = int (*)(GM_HIT_BOX* self, GM_HIT_BOX* other);

// box flags
inline constexpr uint32_t kGmHitMirrorX = 0x1;
inline constexpr uint32_t kGmHitMirrorY = 0x2;
inline constexpr uint32_t kGmHitActive = 0x4;
inline constexpr uint32_t kGmHitStay = 0x20;       // stays in the pass after a hit
inline constexpr uint32_t kGmHitNoAttackMark = 0x40;
inline constexpr uint32_t kGmHitNoDefenceMark = 0x80;
inline constexpr uint32_t kGmHitWasHit = 0x100;
inline constexpr uint32_t kGmHitHasHit = 0x200;
inline constexpr uint32_t kGmHitOnce = 0x400;      // callback on the first frame of a contact only
inline constexpr uint32_t kGmHitDisabled = 0x800;
inline constexpr uint32_t kGmHitAbsolute = 0x1000;  // offset is a world position
inline constexpr uint32_t kGmHitHitNow = 0x10000;
inline constexpr uint32_t kGmHitTouched = 0x20000;
inline constexpr uint32_t kGmHitContact = 0x40000;
inline constexpr uint32_t kGmHitNoOverlapTest = 0x80000;
inline constexpr uint32_t kGmHitTurns = 0x200000;  // turns with the owner's moveAngle in quarter turns

inline constexpr int kGmHitGroups = 8;
inline constexpr int kGmHitListMax = 160;

struct GM_HIT_BOX {
  int16_t xMin, yMin, zMin;  // low corner relative to the reference point
  int16_t xMax, yMax, zMax;
  float offset[3];  // reference point relative to the owner (world with kGmHitAbsolute)
  uint32_t flags;
  GM_OBJ_WORK* owner;  // the object whose boxes these are; null for none
  GM_HIT_FUNC onAttack;
  GM_HIT_FUNC onDefence;
  GM_HIT_ACCEPT accept;  // asked on both sides first; 0 refuses
  int16_t strength;      // must be at least the other box's resistance
  int16_t resistance;
  uint16_t attackMask;
  uint16_t guardMask;
  uint8_t group;      // 0..7
  uint8_t hitGroups;  // bit g: attacks group g
};

void gmHitBoxInit(GM_HIT_BOX* box, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void gmHitBoxSet(GM_HIT_BOX* box, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t z1, int16_t z2);

// Appends an active box of group 0..7 to the filling list (at most 160 a frame).
void gmHitBoxRegister(GM_HIT_BOX* box);
// The pass over the list filled in the previous frame, then the swap.
void gmHitPass();
void gmHitListSwap();
// Empties both lists and the saved state.
void gmHitListsReset();
// Removes boxes from both lists: every entry owned by obj, and every entry
// that lies in [first, first + count). Called when boxes stop existing, so
// no list ever holds a freed box.
void gmHitListsForget(const GM_OBJ_WORK* obj, const GM_HIT_BOX* first, uint32_t count);
// Boxes in the filling and the tested list.
int32_t gmHitListFilled();
int32_t gmHitListTested();
// From onAttack or onDefence: both boxes' flags go back to their values
// before the current hit and the pair counts as not hit.
void gmHitCancel(GM_HIT_BOX* attacker, GM_HIT_BOX* defender);

// The stage's 16 one-byte event flags: entries 0-14 are raised by trigger
// areas and read by other gimmicks (the stage set-ups clear them); entry 15
// is the hit pass's cancel byte, which gmHitCancel sets.
inline constexpr int kGmEvtFlagCount = 16;
inline constexpr int kGmEvtHitCancel = 15;
extern uint8_t gmEvtFlags[kGmEvtFlagCount];

// World geometry of a box.
void gmHitBoxGetPos(const GM_HIT_BOX* box, float out[3]);
void gmHitBoxGetMin(const GM_HIT_BOX* box, int32_t* x, int32_t* y, int32_t* z);
void gmHitBoxGetSize(const GM_HIT_BOX* box, uint16_t* w, uint16_t* h, uint16_t* d);
int gmHitBoxOverlap(const GM_HIT_BOX* a, const GM_HIT_BOX* b);
int gmRectOverlap(const GM_HIT_BOX* a, const GM_HIT_BOX* b);
float gmHitBoxOverlapMidX(const GM_HIT_BOX* a, const GM_HIT_BOX* b);
float gmHitBoxOverlapMidY(const GM_HIT_BOX* a, const GM_HIT_BOX* b);
