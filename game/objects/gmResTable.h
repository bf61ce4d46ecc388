// The stage resource table: reference-counted slots through which stage data
// (model files, motions, texture animations, effect data) is fetched from
// "#KYB" archives or from files and given back. A slot keeps the data's size,
// since relocation and model reading take it.
#pragma once
#include <cstdint>

struct KY_ARCHIVE;

// refs: the count in bits 0 to 14; bit 15 set when the data lies inside an
// archive (borrowed: never freed, only forgotten).
inline constexpr uint16_t kGmResInArchive = 0x8000;
inline constexpr uint16_t kGmResCountMask = 0x7FFF;
// Names given to the loaders are at most this many characters.
inline constexpr int kGmResNameMax = 127;

struct GM_RES_SLOT {
  void* data;  // null when not loaded
  uint32_t size;
  uint16_t refs;
  // 1 once a model's motion set has said that this slot held no motions.
  uint16_t missingTold = 0;
};

// Adopts the table kept over from the previous object system, else makes n
// zeroed slots. Returns the table (null when it could not be made).
GM_RES_SLOT* gmResTableCreate(int32_t n);
// Frees the table, or keeps it over for the next gmResTableCreate.
void gmResTableEnd(bool keep);
// Slot i, or null when i is not below the count (also without a table).
GM_RES_SLOT* gmResSlot(int32_t i);
// The index of a slot of the table, -1 for any other pointer.
int32_t gmResSlotIndex(const GM_RES_SLOT* slot);

// 1 when the block of `size` bytes holds a tag (4 bytes) and its bytes 1 to 3
// read "KYB"; a shorter block is never read.
bool gmIsKyb(const void* data, uint32_t size);
// Relocates an archive of the given size once; false when it is not a sound
// "KYB" archive.
bool gmKybPrepare(KY_ARCHIVE* archive, uint32_t size);
// The size of a block held by a slot of the table, 0 when no slot holds it.
uint32_t gmResSizeOf(const void* data);
// An archive the fetchers may read: "KYB", relocated on first use with the
// size its slot keeps. False for any other block, and for an archive not yet
// relocated that no slot holds (its size is unknown, so it is not trusted).
bool gmKybUse(KY_ARCHIVE* archive);

// Entry i of an archive (its size into *size when not null), through the
// slot: an empty slot takes the entry as borrowed with one reference, a
// filled one gains a reference. Null for a missing entry or a block that is
// not an archive; the slot is then left as it was.
void* gmResArchiveEntry(GM_RES_SLOT* slot, KY_ARCHIVE* archive, int32_t i, uint32_t* size = nullptr);
// The file of that name: from the archive by name, or read whole from disk.
void* gmResFile(GM_RES_SLOT* slot, KY_ARCHIVE* archive, const char* name, uint32_t* size = nullptr);
// One reference less; at 0 the data is freed (or only forgotten when borrowed).
void gmResRelease(GM_RES_SLOT* slot);
// Gives data back: released through its slot, or freed unless borrowed.
void gmResGiveBack(GM_RES_SLOT* slot, void* data, bool borrowed);
