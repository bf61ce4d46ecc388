/*
 * Hands out stage data through counted slots, so that several users share one loaded block. A
 * fetch checks the archive first, then either adds a reference to a filled slot or finds the data
 * and fills the slot, and a release undoes one fetch. The slots live in gmObjSys, and a table kept
 * at the end of one object system waits here until the next create adopts it. The size stored in a
 * slot matters beyond the fetch: gmKybUse looks it up to relocate an archive that was itself
 * loaded through a slot.
 */
#include "game/objects/gmResTable.h"

#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyFile.h"
#include "framework/kyFileNames.h"
#include "framework/kyMalloc.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageRefusal.h"

namespace {

// The table kept over from the previous object system.
GM_RES_SLOT* gResKept;
int32_t gResKeptCount;

// Names given to the loaders go through one buffer of 128 characters.
char gResName[kGmResNameMax + 1];

const char* resNameCopy(const char* name) {
  std::strncpy(gResName, name, kGmResNameMax);
  // strncpy writes no terminator when the name has 127 characters or more, so the last byte is set
  // here.
  gResName[kGmResNameMax] = '\0';
  return gResName;
}

void* resSlotShare(GM_RES_SLOT* slot, uint32_t* size) {
  // Only the low 15 bits count, and bit 15 is carried over: 0x8001 becomes 0x8002, still borrowed.
  slot->refs = uint16_t((slot->refs & kGmResInArchive) | ((slot->refs + 1) & kGmResCountMask));
  if (size) *size = slot->size;
  return slot->data;
}

void resSlotTake(GM_RES_SLOT* slot, void* data, uint32_t dataSize, uint16_t refs) {
  slot->data = data;
  slot->size = dataSize;
  slot->refs = refs;
}

}  // namespace

GM_RES_SLOT* gmResTableCreate(int32_t n) {
  gmModelMotionNotesReset();
  // An adopted table keeps its own slot count, data and references; n is ignored.
  if (gResKept) {
    gmObjSys.resTable = gResKept;
    gmObjSys.resCount = gResKeptCount;
    gResKept = nullptr;
    gResKeptCount = 0;
    return gmObjSys.resTable;
  }
  if (n <= 0) return nullptr;
  const uint32_t bytes = uint32_t(sizeof(GM_RES_SLOT)) * uint32_t(n);
  auto* table = static_cast<GM_RES_SLOT*>(kyHeapAlloc(bytes, 0));
  if (!table) return nullptr;
  std::memset(static_cast<void*>(table), 0, bytes);
  gmObjSys.resTable = table;
  gmObjSys.resCount = n;
  return table;
}

void gmResTableEnd(bool keep) {
  if (keep && gmObjSys.resTable) {
    gResKept = gmObjSys.resTable;
    gResKeptCount = gmObjSys.resCount;
  } else {
    // This frees the slot array alone, not the data its slots point to, so the slots have to be
    // released beforehand.
    kyHeapFree(gmObjSys.resTable);
  }
  gmObjSys.resTable = nullptr;
  gmObjSys.resCount = 0;
}

GM_RES_SLOT* gmResSlot(int32_t i) {
  if (!gmObjSys.resTable || i < 0 || i >= gmObjSys.resCount) return nullptr;
  return &gmObjSys.resTable[i];
}

int32_t gmResSlotIndex(const GM_RES_SLOT* slot) {
  if (!slot || !gmObjSys.resTable) return -1;
  const GM_RES_SLOT* first = gmObjSys.resTable;
  // Compares for equality slot by slot, because subtracting pointers is only defined within one
  // array and the argument may point anywhere.
  for (int32_t i = 0; i < gmObjSys.resCount; ++i)
    if (first + i == slot) return i;
  return -1;
}

bool gmIsKyb(const void* data, uint32_t size) {
  return data && size >= 4 && std::memcmp(static_cast<const char*>(data) + 1, "KYB", 3) == 0;
}

bool gmKybPrepare(KY_ARCHIVE* archive, uint32_t size) {
  return gmIsKyb(archive, size) && kyArchiveRelocate(archive, size) >= 0;
}

// Matches only the exact start of a block, so a pointer into the middle of one gives 0.
uint32_t gmResSizeOf(const void* data) {
  if (!data) return 0;
  for (int32_t i = 0; i < gmObjSys.resCount; ++i) {
    if (gmObjSys.resTable[i].data == data) return gmObjSys.resTable[i].size;
  }
  return 0;
}

bool gmKybUse(KY_ARCHIVE* archive) {
  if (!archive) return false;
  // A block a slot holds is read within the size the slot keeps; any other
  // is an archive its owner relocated (and so bounded) or is not used, and
  // only its header is read to know which.
  const uint32_t size = gmResSizeOf(archive);
  if (!gmIsKyb(archive, size ? size : uint32_t(sizeof(KY_ARCHIVE)))) {
    // Said once for the archive last refused, not at every use.
    static const void* said = nullptr;
    if (said != archive) {
      said = archive;
      gmStageRefuse("gmKybUse", archive, "its tag is not \"KYB\": nothing is built from it");
    }
    return false;
  }
  // A marked archive is accepted before the size test, so one that no slot holds can still be used
  // once it is relocated.
  if (archive->mark == '!') return true;  // lookups still check its seal
  if (!size) {
    kyDebugPrintf("gmKybUse: an archive of unknown size is not relocated\n");
    return false;
  }
  return kyArchiveRelocate(archive, size) >= 0;
}

void* gmResArchiveEntry(GM_RES_SLOT* slot, KY_ARCHIVE* archive, int32_t i, uint32_t* size) {
  if (size) *size = 0;
  if (!gmKybUse(archive) || i < 0) return nullptr;
  // A filled slot answers with what it holds; i is not compared with the entry fetched first, so a
  // slot must stay with one entry.
  if (slot && slot->data) return resSlotShare(slot, size);
  KY_ARCHIVE_ENTRY* entry = nullptr;
  void* data = kyArchiveEntry(archive, uint32_t(i), &entry);
  // A missing entry leaves the slot as it was: it never counts references to
  // nothing.
  if (!data) return nullptr;
  if (slot) resSlotTake(slot, data, entry->size, kGmResInArchive | 1);
  if (size) *size = entry->size;
  return data;
}

void* gmResFile(GM_RES_SLOT* slot, KY_ARCHIVE* archive, const char* name, uint32_t* size) {
  if (size) *size = 0;
  if (!name) return nullptr;
  if (archive && !gmKybUse(archive)) return nullptr;
  // As in gmResArchiveEntry, a filled slot wins whatever name is asked for.
  if (slot && slot->data) return resSlotShare(slot, size);
  const char* path = resNameCopy(name);
  void* data = nullptr;
  uint32_t dataSize = 0;
  uint16_t refs = 1;
  if (archive) {
    KY_ARCHIVE_ENTRY* entry = nullptr;
    data = kyArchiveFind(archive, path, &entry);
    if (!data) return nullptr;
    dataSize = entry->size;
    refs = kGmResInArchive | 1;
  } else {
    dataSize = kyFileLoad(path, &data, 0);
    if (!dataSize || !data) return nullptr;
  }
  // Without a slot nothing records where the data came from; the caller must remember it for the
  // borrowed argument of gmResGiveBack.
  if (slot) resSlotTake(slot, data, dataSize, refs);
  if (size) *size = dataSize;
  return data;
}

// For a borrowed slot with two users, refs goes 0x8002, 0x8001, then count 0, where the slot is
// cleared and can be filled again. A count already at 0 stays there instead of wrapping.
void gmResRelease(GM_RES_SLOT* slot) {
  if (!slot || !slot->data || slot->refs == 0) return;
  const uint16_t held = slot->refs & kGmResCountMask;
  const uint16_t count = held ? uint16_t(held - 1) : 0;
  const bool borrowed = (slot->refs & kGmResInArchive) != 0;
  slot->refs = uint16_t((slot->refs & kGmResInArchive) | count);
  if (count) return;
  if (!borrowed) {
    kyFileNoteGone(slot->data);
    kyHeapFree(slot->data);
  }
  slot->data = nullptr;
  slot->size = 0;
  slot->refs = 0;
}

// With a slot, data and borrowed are ignored: the slot's own pointer and bit 15 decide.
void gmResGiveBack(GM_RES_SLOT* slot, void* data, bool borrowed) {
  if (slot) {
    gmResRelease(slot);
  } else if (!borrowed) {
    kyFileNoteGone(data);
    kyHeapFree(data);
  }
}
