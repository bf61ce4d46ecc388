// Solid height profiles taken from a gimmick's collision archive, and the
// per-frame lending of solids that have no profile (plain boxes, which the
// object layer's collide step does not register on its own).
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_SOLID;

// One profile pair: the height cells ((w / 8) x (h / 8) cells of 32 words)
// and the angle bytes (one per cell).
struct GM_GMK_PROFILE {
  uint16_t* heights;
  uint8_t* angles;
};

// Relocates the archive in `data` (size bytes; already relocated is fine)
// and fills pairs[k] from entries 2k and 2k + 1 for k < count. A pair whose
// entries are missing or too short for the solid size sizes[k] (width,
// height) stays null, so a solid never reads past its profile. Returns the
// number of pairs filled.
int32_t gmGmkProfilesFromArchive(void* data, uint32_t size, GM_GMK_PROFILE* pairs, const uint16_t (*sizes)[2],
                                 int32_t count);
// The same with pair k from entries first + 2k and first + 2k + 1; without
// angles (withAngles 0) pair k is entry first + k's height cells alone.
int32_t gmGmkProfilesFromArchiveAt(void* data, uint32_t size, int32_t first, GM_GMK_PROFILE* pairs,
                                   const uint16_t (*sizes)[2], int32_t count, int withAngles = 1);
// The same from resource slot `slot` (none: every pair null).
int32_t gmGmkProfilesFromSlot(int32_t slot, GM_GMK_PROFILE* pairs, const uint16_t (*sizes)[2], int32_t count);
int32_t gmGmkProfilesFromSlotAt(int32_t slot, int32_t first, GM_GMK_PROFILE* pairs, const uint16_t (*sizes)[2],
                                int32_t count, int withAngles = 1);

// Lends the object's solid to this frame's collision world when it has an
// owner and no profile of its own (solids with a profile are lent by the
// object layer).
void gmGmkSolidLend(GM_OBJ_WORK* obj);
