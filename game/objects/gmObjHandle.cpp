#include "game/objects/gmObjHandle.h"

namespace {

// Index bits of a handle; the rest is the slot's generation, which never
// is 0, so no live handle has id 0.
constexpr uint32_t kHandleIndexBits = kGmObjHandleIndexBits;
constexpr uint32_t kHandleIndexMask = (1u << kHandleIndexBits) - 1;

struct HandleSlot {
  GM_OBJ_WORK* obj;
  uint32_t gen;  // 1 .. 2^(32 - index bits) - 1, moves on at every drop
};

HandleSlot gHandleSlots[kGmObjHandleSlots];
uint32_t gHandleFree[kGmObjHandleSlots];
uint32_t gHandleFreeCount;
uint32_t gHandleNextFresh;  // slots never used yet begin here

uint32_t handleNextGen(uint32_t gen) {
  const uint32_t next = (gen + 1) & (0xFFFFFFFFu >> kHandleIndexBits);
  return next ? next : 1;
}

}  // namespace

GM_OBJ_HANDLE gmObjHandleTake(GM_OBJ_WORK* obj) {
  uint32_t index;
  if (gHandleFreeCount) {
    index = gHandleFree[--gHandleFreeCount];
  } else if (gHandleNextFresh < kGmObjHandleSlots) {
    index = gHandleNextFresh++;
    gHandleSlots[index].gen = 1;
  } else {
    return {};
  }
  gHandleSlots[index].obj = obj;
  return GM_OBJ_HANDLE{(gHandleSlots[index].gen << kHandleIndexBits) | index};
}

void gmObjHandleDrop(GM_OBJ_HANDLE handle) {
  if (!gmObjGet(handle)) return;
  HandleSlot& slot = gHandleSlots[handle.id & kHandleIndexMask];
  slot.obj = nullptr;
  slot.gen = handleNextGen(slot.gen);
  gHandleFree[gHandleFreeCount++] = handle.id & kHandleIndexMask;
}

GM_OBJ_WORK* gmObjGet(GM_OBJ_HANDLE handle) {
  if (!handle.id) return nullptr;
  const HandleSlot& slot = gHandleSlots[handle.id & kHandleIndexMask];
  return slot.gen == handle.id >> kHandleIndexBits ? slot.obj : nullptr;
}

uint32_t gmObjHandleLive() {
  return gHandleNextFresh - gHandleFreeCount;
}
