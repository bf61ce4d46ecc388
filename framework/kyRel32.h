// A relocated 32-bit slot of a game data block.
//
// The file formats hold 32-bit offsets that relocation turns into addresses in
// place. Here an address does not fit in 32 bits, so relocation stores the
// target's position inside the data region instead (platform/plRegion.h);
// this accessor turns it back into a pointer. 0 stays "none".
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/plRegion.h"

template <typename T>
struct Rel32 {
  uint32_t pos;

  T* get() const { return static_cast<T*>(plRegionAt(pos)); }
  explicit operator bool() const { return pos != 0; }
  T* operator->() const { return get(); }
  void set(const T* p) { pos = plRegionPos(p); }
};
static_assert(sizeof(Rel32<int>) == 4);

// Reads a relocated slot at any byte address of a block (slots in files need
// not be aligned).
template <typename T = void>
inline T* kyRelAt(const void* slot) {
  uint32_t pos;
  std::memcpy(&pos, slot, 4);
  return static_cast<T*>(plRegionAt(pos));
}

// Stores p (inside the data region, or null) into a 32-bit slot.
inline void kyRelStore(void* slot, const void* p) {
  uint32_t pos = plRegionPos(p);
  std::memcpy(slot, &pos, 4);
}
