// GM_SOLID: a box an object lends to the collision world for a frame. The
// object layer reads its ride links (rider, pusher) in the ride step and
// gives its three profiles back when the object is destroyed; registration,
// the lists and the probes come with the map collision.
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"

struct GM_OBJ_WORK;
struct GM_RES_SLOT;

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
