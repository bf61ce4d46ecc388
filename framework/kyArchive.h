// "#KYB" archives in memory and the relocation of loaded data blocks.
//
// A loaded archive is relocated once in place: its stored offsets become
// 32-bit positions in the data region (framework/kyRel32.h), its names are
// upper-cased and byte 0 becomes "!". Members are then found by index, by
// base name or by extension; lookups return real pointers.
//
// Everything in a block comes from a file, so relocation takes the block's
// size and refuses (-1, with a debug message) a block that is truncated,
// corrupt or outside the data region, before changing a single byte. Lookups
// answer only for archives that this code relocated; any other block gives
// null.
#pragma once
#include <cstdint>

#include "framework/kyArchiveFormat.h"
#include "framework/kyRel32.h"

// One entry of a relocated archive (the stored entry with its data offset
// turned into a position).
struct KY_ARCHIVE_ENTRY {
  Rel32<uint8_t> data;  // member bytes; none when 0
  uint32_t size;        // member size in bytes
  uint32_t attr;        // carried, not interpreted
  uint16_t width;       // image width of "DDS" members
  uint16_t height;      // image height of "DDS" members
};
static_assert(sizeof(KY_ARCHIVE_ENTRY) == sizeof(KYB_FILE_ENTRY));

// The header of an archive in memory.
struct KY_ARCHIVE {
  uint8_t mark;    // '#' as stored, '!' once relocated
  char tag[3];     // "KYB"
  uint32_t headerSize;
  // Stored as 0. Relocation writes the archive's seal here
  // (framework/kyDataSeal.h): lookups trust only an archive that carries it,
  // so a file that arrives already marked "!" is never taken for a relocated
  // one.
  uint32_t seal;
  uint32_t reserved0;
  uint32_t count;
  Rel32<KY_ARCHIVE_ENTRY> entries;
  uint32_t reserved1;
  Rel32<char> names;  // count names of kKybNameSize bytes; none when 0
};
static_assert(sizeof(KY_ARCHIVE) == sizeof(KYB_FILE_HEADER));
static_assert(offsetof(KY_ARCHIVE, count) == offsetof(KYB_FILE_HEADER, count));
static_assert(offsetof(KY_ARCHIVE, entries) == offsetof(KYB_FILE_HEADER, entryOffset));
static_assert(offsetof(KY_ARCHIVE, names) == offsetof(KYB_FILE_HEADER, nameOffset));

// Relocates the archive itself (tables, member positions, upper-cased names).
// size is the number of bytes of the block. Returns 1 when relocated, 0 when
// byte 0 is already "!", -1 when refused (the block is left as it was). An
// archive must be 4-byte aligned and lie inside the data region.
int kyArchiveRelocate(KY_ARCHIVE* archive, uint32_t size);
// kyArchiveRelocate, then kyDataRelocate on each member with data, in entry
// order, bounded by the member's size. The "KYB" relocation function.
// Returns as kyArchiveRelocate; a member that is refused stays unrelocated
// (and says so in debug output) without failing its archive.
int kyArchiveRelocateAll(void* block, uint32_t size);

// True when block is an archive this code relocated (marked, sealed and
// lying in the data region); says nothing either way. An owner that keeps a
// loaded block as an archive asks this first.
bool kyArchiveIsRelocated(const void* block);

// Data of entry number index; the entry is stored into *entry when entry is
// not null. Null (and null stored) for an index outside the archive.
void* kyArchiveEntry(const KY_ARCHIVE* archive, uint32_t index, KY_ARCHIVE_ENTRY** entry);
// Data of the first entry whose base name (after the last "\\") equals name,
// case-sensitively; relocation upper-cased the stored names, so callers pass
// upper-case names. No match: null, and null stored.
void* kyArchiveFind(const KY_ARCHIVE* archive, const char* name, KY_ARCHIVE_ENTRY** entry);
// Data of the first entry whose extension equals ext (a stored name with
// neither "." nor "\\" is compared whole). With after not null the search
// starts behind the last entry whose data is after, so repeated calls walk
// all members of one kind and always end (entries that share their bytes
// are met once). No match: null, and null stored.
void* kyArchiveFindExt(const KY_ARCHIVE* archive, const char* ext, const void* after,
                       KY_ARCHIVE_ENTRY** entry);

// --- relocation by tag -----------------------------------------------------

// Relocates a block of size bytes in place. Returns 1 when done, 0 when the
// block was already relocated (or is not a kind it knows), -1 to refuse it.
using KY_DATA_RELOCATE_FN = int (*)(void* block, uint32_t size);

// Most tags the table holds.
inline constexpr int kKyDataRelocateMax = 16;
// Nested relocation stops at this depth (archives inside archives ...).
inline constexpr int kKyDataRelocateMaxDepth = 16;

// Relocates a block by the three-letter tag at bytes 1 to 3 and marks it "!".
// Returns 1 when a registered function took it, 0 when it is already marked
// "!", shorter than its tag or of no registered kind (left unmarked), -1 when
// the function refused it (left unmarked).
int kyDataRelocate(void* block, uint32_t size);
// Adds a tag of three characters. 1 when added, 0 when the tag is already
// present (the earlier function stays), -1 when the table is full (or the tag
// or function is null).
int kyDataRelocateRegister(const char* tag, KY_DATA_RELOCATE_FN fn);
// Puts the table back to its start state (the framework's own kinds only).
void kyDataRelocateReset();
