// Object handles: how every reference to a game object that is kept across
// frames is held.
//
// An object's work block is freed when its task ends, while others (a child
// following its parent, a rider, a solid's rider and pusher, later holders,
// targets and boss parts) may still hold a link to it. A raw pointer would
// then read freed memory. A handle names a slot of one object table and the
// generation the slot had when the object was made; the slot's generation
// moves on when the object is destroyed, so a handle of a destroyed object
// reads as none (null) from then on, and a slot reused by a new object never
// answers an old handle.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;

// 0 is none. Low bits: slot index; high bits: generation.
struct GM_OBJ_HANDLE {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(GM_OBJ_HANDLE a, GM_OBJ_HANDLE b) { return a.id == b.id; }
};

// Slots in the table: more than the default task pool holds, so a table slot
// is never what runs out first. A benchmark tree may build with more
// (KY_OBJ_HANDLE_INDEX_BITS, from the KY_OBJ_SLOT_BITS cache entry) to time
// busier stages than the game allows.
#ifndef KY_OBJ_HANDLE_INDEX_BITS
#define KY_OBJ_HANDLE_INDEX_BITS 10
#endif
inline constexpr uint32_t kGmObjHandleIndexBits = KY_OBJ_HANDLE_INDEX_BITS;
static_assert(kGmObjHandleIndexBits >= 10 && kGmObjHandleIndexBits <= 16);
inline constexpr uint32_t kGmObjHandleSlots = 1u << kGmObjHandleIndexBits;

// Takes a slot for a new object; none (id 0) when every slot is taken.
GM_OBJ_HANDLE gmObjHandleTake(GM_OBJ_WORK* obj);
// Gives the object's slot back: every handle of it reads as none from now on.
void gmObjHandleDrop(GM_OBJ_HANDLE handle);
// The live object a handle names, or null (none, destroyed, or never made).
GM_OBJ_WORK* gmObjGet(GM_OBJ_HANDLE handle);
// Objects that hold a slot now.
uint32_t gmObjHandleLive();
