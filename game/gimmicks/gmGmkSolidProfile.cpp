/*
 * Finds the height and byte maps of solid gimmicks in a loaded archive and registers solids that
 * still lack heights. The pairs point into the archive's memory, so it must outlive them.
 */
#include "game/gimmicks/gmGmkSolidProfile.h"

#include "framework/kyArchive.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageObj.h"

int32_t gmGmkProfilesFromArchive(void* data, uint32_t size, GM_GMK_PROFILE* pairs, const uint16_t (*sizes)[2],
                                 int32_t count) {
  // Cleared before any check, so a failed load leaves null pairs.
  for (int32_t k = 0; k < count; ++k) pairs[k] = GM_GMK_PROFILE{};
  if (!data || size < sizeof(KY_ARCHIVE) || (reinterpret_cast<uintptr_t>(data) & 3u)) return 0;
  if (kyArchiveRelocateAll(data, size) < 0) return 0;
  const KY_ARCHIVE* arc = static_cast<const KY_ARCHIVE*>(data);
  int32_t filled = 0;
  for (int32_t k = 0; k < count; ++k) {
    KY_ARCHIVE_ENTRY* he = nullptr;
    KY_ARCHIVE_ENTRY* ae = nullptr;
    void* h = kyArchiveEntry(arc, uint32_t(2 * k), &he);
    void* a = kyArchiveEntry(arc, uint32_t(2 * k + 1), &ae);
    // One cell is 8 by 8: a 32 by 16 solid has 4 * 2 = 8 cells and needs 512 bytes of heights and
    // 8 of the byte map.
    const uint32_t cells = uint32_t(sizes[k][0] / 8) * uint32_t(sizes[k][1] / 8);
    // A bad pair is skipped and stays null, so the count returned does not tell which pairs are
    // filled.
    if (!h || !a || !he || !ae || (reinterpret_cast<uintptr_t>(h) & 1u)) continue;
    if (he->size < cells * 64u || ae->size < cells) continue;
    pairs[k] = GM_GMK_PROFILE{static_cast<uint16_t*>(h), static_cast<uint8_t*>(a)};
    ++filled;
  }
  return filled;
}

int32_t gmGmkProfilesFromSlot(int32_t slot, GM_GMK_PROFILE* pairs, const uint16_t (*sizes)[2], int32_t count) {
  const GM_RES_SLOT* s = gmResSlot(slot);
  return gmGmkProfilesFromArchive(s ? s->data : nullptr, s ? s->size : 0, pairs, sizes, count);
}

void gmGmkSolidLend(GM_OBJ_WORK* obj) {
  GM_SOLID& solid = gmStageObj(obj)->solid;
  // Solids without an owner, or with heights already, are left alone.
  if (solid.owner && !solid.heights) gmSolidRegister(&solid);
}
