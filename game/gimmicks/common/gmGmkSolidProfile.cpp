/*
 * Turns a collision archive into height and angle pointers for solids, checking each entry's size
 * against the solid it is meant for. The slot variants look up the data and size, and all variants
 * end in gmGmkProfilesFromArchiveAt. The pointers lead into the archive itself, so its data must
 * outlive the pairs.
 */
#include "game/gimmicks/common/gmGmkSolidProfile.h"

#include "framework/kyArchive.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageObj.h"

int32_t gmGmkProfilesFromArchiveAt(void* data, uint32_t size, int32_t first, GM_GMK_PROFILE* pairs,
                                   const uint16_t (*sizes)[2], int32_t count, int withAngles) {
  // Cleared before the checks, so an early return leaves null pairs and no stale pointers.
  for (int32_t k = 0; k < count; ++k) pairs[k] = GM_GMK_PROFILE{};
  if (!data || size < sizeof(KY_ARCHIVE) || (reinterpret_cast<uintptr_t>(data) & 3u) || first < 0) return 0;
  if (kyArchiveRelocateAll(data, size) < 0) return 0;
  const KY_ARCHIVE* arc = static_cast<const KY_ARCHIVE*>(data);
  int32_t filled = 0;
  for (int32_t k = 0; k < count; ++k) {
    KY_ARCHIVE_ENTRY* he = nullptr;
    KY_ARCHIVE_ENTRY* ae = nullptr;
    // With first 3 and k 2, heights come from entry 7 and angles from 8; without angles, heights
    // come from entry 5.
    const uint32_t hi = uint32_t(first) + uint32_t(withAngles ? 2 * k : k);
    void* h = kyArchiveEntry(arc, hi, &he);
    void* a = withAngles ? kyArchiveEntry(arc, hi + 1, &ae) : nullptr;
    // A 64 x 32 solid has 8 * 4 = 32 cells, so it needs 2048 bytes of heights and 32 of angles.
    const uint32_t cells = uint32_t(sizes[k][0] / 8) * uint32_t(sizes[k][1] / 8);
    // A failed pair is skipped, not the rest, so the count returned does not say which pairs are
    // filled.
    if (!h || !he || (reinterpret_cast<uintptr_t>(h) & 1u) || he->size < cells * 64u) continue;
    if (withAngles && (!a || !ae || ae->size < cells)) continue;
    pairs[k] = GM_GMK_PROFILE{static_cast<uint16_t*>(h), static_cast<uint8_t*>(a)};
    ++filled;
  }
  return filled;
}

int32_t gmGmkProfilesFromArchive(void* data, uint32_t size, GM_GMK_PROFILE* pairs, const uint16_t (*sizes)[2],
                                 int32_t count) {
  return gmGmkProfilesFromArchiveAt(data, size, 0, pairs, sizes, count, 1);
}

int32_t gmGmkProfilesFromSlot(int32_t slot, GM_GMK_PROFILE* pairs, const uint16_t (*sizes)[2], int32_t count) {
  const GM_RES_SLOT* s = gmResSlot(slot);
  return gmGmkProfilesFromArchive(s ? s->data : nullptr, s ? s->size : 0, pairs, sizes, count);
}

int32_t gmGmkProfilesFromSlotAt(int32_t slot, int32_t first, GM_GMK_PROFILE* pairs, const uint16_t (*sizes)[2],
                                int32_t count, int withAngles) {
  const GM_RES_SLOT* s = gmResSlot(slot);
  return gmGmkProfilesFromArchiveAt(s ? s->data : nullptr, s ? s->size : 0, first, pairs, sizes, count, withAngles);
}

void gmGmkSolidLend(GM_OBJ_WORK* obj) {
  GM_SOLID& solid = gmStageObj(obj)->solid;
  if (solid.owner && !solid.heights) gmSolidRegister(&solid);
}
