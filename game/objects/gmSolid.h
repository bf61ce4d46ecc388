// GM_SOLID: a box an object lends to the collision world for a frame: a
// plain box, a box turned by an angle, or a box with its own small collision
// map in the map's cell format. Objects register their solids each frame;
// every map probe also measures the registered solids, so standing on,
// bumping into and being pushed by an object works as on the map. Probing
// links the solid and the object touching it (rider and pusher), which the
// ride step reads.
#pragma once
#include <cstdint>

#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjHandle.h"

struct GM_OBJ_WORK;
struct GM_RES_SLOT;
struct GM_MAP_PROBE;

// solid flags
inline constexpr uint32_t kGmSolidMirrorX = 0x1;  // without owner
inline constexpr uint32_t kGmSolidMirrorY = 0x2;
inline constexpr uint32_t kGmSolidTurned = 0x4;
inline constexpr uint32_t kGmSolidAbsolute = 0x10;
inline constexpr uint32_t kGmSolidNoOwnerAngle = 0x20;
inline constexpr uint32_t kGmSolidKeepAngle = 0x40;
inline constexpr uint32_t kGmSolidNoLandAttr = 0x80;
inline constexpr uint32_t kGmSolidDisabled = 0x100;
inline constexpr uint32_t kGmSolidLayerBound = 0x200;
inline constexpr uint32_t kGmSolidHeightsBorrowed = 0x8000000;
inline constexpr uint32_t kGmSolidAnglesBorrowed = 0x10000000;
inline constexpr uint32_t kGmSolidAttrsBorrowed = 0x20000000;
inline constexpr uint32_t kGmSolidMirroredX = 0x40000000;
inline constexpr uint32_t kGmSolidMirroredY = 0x80000000;

struct GM_SOLID {
  GM_OBJ_WORK* owner;    // the object the solid lives in; null: never measured
  GM_OBJ_HANDLE rider;   // object standing on it (its rideOn is the owner)
  GM_OBJ_HANDLE pusher;  // object touching it sideways (its rideX is the owner)
  float offset[3];
  int16_t boxLeft, boxTop;
  uint32_t flags;
  uint16_t baseAngle;
  uint16_t attribute;
  uint16_t* heights;  // (width / 8) x (height / 8) cells of 32 entries
  uint8_t* angles;    // one byte per cell
  uint8_t* attrs;
  uint16_t width, height;
  float pos[3];  // set at registration
  int16_t left, top;
  float worldLeft, worldTop, worldRight, worldBottom;
  uint16_t angle;
  GM_RES_SLOT* heightsSlot;  // slots holding the profiles, or null
  GM_RES_SLOT* anglesSlot;
  GM_RES_SLOT* attrsSlot;
};

// Gives the three profiles back: to their slot, or freed unless borrowed.
// The pointers are cleared.
void gmSolidProfilesRelease(GM_SOLID* solid);

// At most this many solids take part in a frame.
inline constexpr int kGmSolidMax = 144;

// Adds the solid to this frame's registration list and computes its world
// box. Ignored when the list is full or the owner is being killed.
void gmSolidRegister(GM_SOLID* solid);
// Empties both lists.
void gmSolidListsReset();
// Frame end without pause: the registered solids become the active ones.
void gmSolidListSwap();
// Frame end while the object pause is on: active solids of objects that keep
// registering while paused are dropped (they registered again), the others
// stay, and this frame's registrations follow.
void gmSolidListMergePaused();
// Takes every solid of the object out of both lists (its work is freed):
// those it owned when they were registered and its own solid (mapColl),
// also when they were switched off since by clearing their owner.
void gmSolidListsForget(const GM_OBJ_WORK* owner);
int gmSolidActiveCount();
GM_SOLID* gmSolidActive(int i);
int gmSolidRegisteredCount();

// The mirrored box corner.
void gmSolidBoxOffset(const GM_SOLID* solid, int16_t* left, int16_t* top);
// Distance from the probe point to the nearest active solid in the probe
// direction, 24 when none is near; with link != 0 the ride links are set.
// footLift: how far the probe point sits above the object's true foot (the
// ground pass probes from raised feet); the stand test that takes the rider
// link measures from the true foot.
float gmSolidProbe(GM_OBJ_WORK* obj, const GM_MAP_PROBE* probe, int link, float footLift = 0.0f);
// Ride links set by probes so far (each time a probe sets one, also to the
// value it had): a run of probes that set none changed nothing but their
// outputs.
uint32_t gmSolidLinksMade();
// A solid that may be within reach of a probe: the box of the points its
// widest reach covers, or for a turned solid none (each point is turned
// into its frame: gmSolidMayReach).
struct GM_SOLID_REACH {
  const GM_SOLID* solid;
  int index;  // in the active list
  bool turned;
  bool plain;  // a box with neither turn nor profile: gmSolidBoxDistance measures it
  float left, top, right, bottom;
};
// The solids that may be within reach of a probe of obj at some point of
// the box [x0, x1] x [y0, y1], in list order, at most `max` of them: any
// other solid leaves such a probe alone, as long as no solid is registered
// or measured differently. -1 when it cannot tell (more solids, a box wider
// than two slot cells, not numbers). Makes stale slots as a probe would, so
// it is asked only where a probe follows before any solid is registered.
int gmSolidsNear(const GM_OBJ_WORK* obj, float x0, float y0, float x1, float y1, GM_SOLID_REACH* out, int max);
// gmSolidProbe at a point of the box gmSolidsNear was asked about, with the
// solids it found: the same distance, outputs and links, without looking
// at the others.
float gmSolidProbeAmong(GM_OBJ_WORK* obj, const GM_MAP_PROBE* probe, int link, float footLift,
                        const GM_SOLID_REACH* near, int count);
// Whether a probe of obj at (x, y) may reach the solid: when none of the
// solids near its point may, gmSolidProbe answers 24 there and writes
// nothing.
bool gmSolidMayReach(const GM_OBJ_WORK* obj, const GM_SOLID* solid, float x, float y);
inline bool gmSolidMayReach(const GM_OBJ_WORK* obj, const GM_SOLID_REACH& near, float x, float y) {
  if (near.turned) return gmSolidMayReach(obj, near.solid, x, y);
  return !((x < near.left) | (x > near.right) | (y < near.top) | (y > near.bottom));
}
// The side of a box a probe in direction dir meets, as a quarter turn.
inline uint16_t gmSolidEdgeTurn(uint16_t dir) {
  constexpr uint16_t kTurns[4] = {0xC000, 0x4000, 0x0000, 0x8000};
  return kTurns[dir & 3];
}
// A plain box's distance from a probe at (x, y) in direction dir, before
// the push-out of a moving owner and the clamp: 24 when the probe's line
// misses the box. A box is measured this way and no other, so a probe it
// reads 24 or more for (and no solid else near) changes nothing.
inline float gmSolidBoxDistance(const GM_SOLID* s, float x, float y, uint16_t dir) {
  switch (dir) {
    case kGmDirRight:
      return (x < s->worldRight && s->worldTop < y && y < s->worldBottom) ? s->worldLeft - x : 24.0f;
    case kGmDirLeft:
      return (x > s->worldLeft && s->worldTop < y && y < s->worldBottom) ? x - s->worldRight : 24.0f;
    case kGmDirDown:
      return (y < s->worldBottom && s->worldLeft < x && x < s->worldRight) ? s->worldTop - y : 24.0f;
    default:
      return (y > s->worldTop && s->worldLeft < x && x < s->worldRight) ? y - s->worldBottom : 24.0f;
  }
}
// A height profile's search from (x, y) in direction dir reads the point's
// cell and the two ahead: when all three points lie outside the box, each
// reads as empty, and the search answers *d (the distance past two empty
// cells) and writes nothing.
inline bool gmSolidProfileMissed(const GM_SOLID* s, float x, float y, uint16_t dir, float* d) {
  const bool horizontal = dir < 2;
  const int sign = (dir == kGmDirRight || dir == kGmDirDown) ? 1 : -1;
  for (int k = 0; k <= 2; ++k) {
    const float step = float(8 * k * sign);
    const float px = horizontal ? x + step : x;
    const float py = horizontal ? y : y + step;
    if (px >= s->worldLeft && px < s->worldRight && py >= s->worldTop && py < s->worldBottom) return false;
  }
  const float v = (horizontal ? x : y) - (horizontal ? s->worldLeft : s->worldTop);
  const float u = v - float(gmMapFloorInt(v * 0.125f)) * 8.0f;
  *d = (sign > 0 ? 8.0f - u : u + 1.0f) + 16.0f;
  return true;
}
// Solids-only probes without links; B also measures turned solids as turned.
float gmSolidProbeA(const GM_MAP_PROBE* probe);
float gmSolidProbeB(const GM_MAP_PROBE* probe);
// A solid's height profile: the two-cell search and the raw extents.
float gmSolidProfileSearch(const GM_MAP_PROBE* probe, const GM_SOLID* solid);
float gmSolidProfileExtentX(const GM_SOLID* solid, float x, float y, uint16_t flags, uint16_t* angleOut,
                            uint32_t* attrOut);
float gmSolidProfileExtentY(const GM_SOLID* solid, float x, float y, uint16_t flags, uint16_t* angleOut,
                            uint32_t* attrOut);

// Upward hooks of the solids and the map collision, filled by the folders
// above; a null slot answers 0.
struct GM_MAP_COLL_HOOKS {
  // 1 on the special stage while the first player's flag 0x10000 is clear.
  int (*specialNarrow)();
};
void gmMapCollSetHooks(const GM_MAP_COLL_HOOKS& hooks);
const GM_MAP_COLL_HOOKS& gmMapCollHooks();
bool gmMapCollSpecialNarrow();
