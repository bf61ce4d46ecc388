#include "framework/kyArchive.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/kyFileNames.h"
#include "framework/kyDataSeal.h"
#include "framework/kyDebug.h"
#include "framework/kyEffect.h"
#include "framework/kyTxb.h"
#include "platform/plRegion.h"

namespace {

// --- checks on a block as loaded ---------------------------------------------

struct Range {
  uint64_t start;
  uint64_t end;  // one past the last byte
};

// Empty ranges overlap nothing.
bool overlaps(Range a, Range b) {
  return a.start < a.end && b.start < b.end && a.start < b.end && b.start < a.end;
}

uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Whether the block of size bytes lies inside the data region, where its
// slots can hold 32-bit positions.
bool inRegion(const void* block, uint32_t size) {
  auto* b = static_cast<const uint8_t*>(block);
  return size > 0 && plRegionContains(b) && plRegionContains(b + size - 1);
}

// Checks everything relocation will read or write. Returns null when the
// archive is sound, else what is wrong with it.
const char* archiveFault(const KY_ARCHIVE* a, uint32_t size) {
  if (reinterpret_cast<uintptr_t>(a) % 4 != 0) return "not 4-byte aligned";
  if (!inRegion(a, size)) return "outside the data region";
  // Positions of the block's bytes and of its end must fit the 32-bit slots.
  const uint64_t base = plRegionPos(a);
  if (base + size > UINT32_MAX) return "at the very end of the data region";
  const auto* b = reinterpret_cast<const uint8_t*>(a);
  const uint64_t n = a->count;
  const uint32_t entryOffset = load32(b + offsetof(KYB_FILE_HEADER, entryOffset));
  const uint32_t nameOffset = load32(b + offsetof(KYB_FILE_HEADER, nameOffset));
  Range entries{0, 0};
  Range names{0, 0};
  if (entryOffset != 0) {
    entries = {entryOffset, entryOffset + n * kKybEntrySize};
    if (entryOffset < kKybHeaderSize) return "entry table overlaps the header";
    if (entryOffset % 4 != 0) return "entry table not 4-byte aligned";
    if (entries.end > size) return "entry table past the end";
  } else if (n != 0) {
    return "entries without an entry table";
  }
  if (nameOffset != 0) {
    names = {nameOffset, nameOffset + n * kKybNameSize};
    if (nameOffset < kKybHeaderSize) return "name table overlaps the header";
    if (names.end > size) return "name table past the end";
    if (overlaps(entries, names)) return "name table overlaps the entry table";
  }
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* e = b + entryOffset + i * kKybEntrySize;
    const uint32_t off = load32(e + offsetof(KYB_FILE_ENTRY, dataOffset));
    if (off == 0) continue;
    const Range data{off, uint64_t(off) + load32(e + offsetof(KYB_FILE_ENTRY, size))};
    if (off < kKybHeaderSize) return "member overlaps the header";
    if (data.end > size) return "member past the end";
    if (overlaps(data, entries) || overlaps(data, names)) return "member overlaps a table";
  }
  return nullptr;
}

void refuse(const void* block, uint32_t size, const char* why) {
  char what[kKyFileDescribeMax];
  kyDebugPrintf("kyArchive: refused %s (%u bytes): %s\n", kyFileDescribe(block, size, what, sizeof what), size, why);
}

// Whether relocation can go ahead: the archive is sound and not yet marked.
// 1 go ahead, 0 already marked, -1 refused.
int archiveCheck(const KY_ARCHIVE* a, uint32_t size) {
  if (!a || size < kKybHeaderSize) {
    refuse(a, size, "shorter than its header");
    return -1;
  }
  if (reinterpret_cast<const uint8_t*>(a)[0] == kKyRelocatedMark) return 0;  // may be misaligned yet
  if (const char* why = archiveFault(a, size)) {
    refuse(a, size, why);
    return -1;
  }
  return 1;
}

// Turns a checked archive's offsets into positions, upper-cases its names and
// marks it.
void archiveApply(KY_ARCHIVE* a) {
  const uint32_t base = plRegionPos(a);
  a->mark = kKyRelocatedMark;
  a->seal = kyDataSeal(a);
  // Offsets lie inside the block (checked), so position = base + offset.
  if (a->entries.pos != 0) a->entries.pos += base;
  if (a->names.pos != 0) a->names.pos += base;
  KY_ARCHIVE_ENTRY* entries = a->entries.get();
  for (uint32_t i = 0; i < a->count; ++i)
    if (entries[i].data.pos != 0) entries[i].data.pos += base;
  if (!a->names) return;
  // All 32 bytes of each name, past its NUL too, as the game always did.
  auto* names = reinterpret_cast<uint8_t*>(a->names.get());
  const uint64_t bytes = uint64_t(a->count) * kKybNameSize;
  for (uint64_t i = 0; i < bytes; ++i)  // branch-free so it vectorises
    names[i] = static_cast<uint8_t>(names[i] - (uint8_t(names[i] - 'a') < 26 ? 0x20 : 0));
}

// --- the relocation table ---------------------------------------------------------

struct Relocator {
  KY_DATA_RELOCATE_FN fn;
  char tag[3];
};

// The kinds the framework relocates from the start.
constexpr Relocator kStartRelocators[] = {
    {kyArchiveRelocateAll, {'K', 'Y', 'B'}},
    {kyTexBundleRelocate, {'T', 'X', 'B'}},
    {kyEffectRelocate, {'K', 'Y', 'E'}},
};

struct RelocTable {
  Relocator rows[kKyDataRelocateMax + 1];  // the empty row behind the last ends the walk
  int count;
};

RelocTable makeStartTable() {
  RelocTable t{};
  for (const Relocator& r : kStartRelocators) t.rows[t.count++] = r;
  return t;
}

RelocTable gRelocators = makeStartTable();
thread_local int gRelocDepth = 0;

const Relocator* findRelocator(const uint8_t* tag) {
  for (const Relocator* r = gRelocators.rows; r->fn; ++r)
    if (std::memcmp(r->tag, tag, 3) == 0) return r;
  return nullptr;
}

// Whether kyDataRelocate would write into this block.
bool willRelocate(const uint8_t* block, uint32_t size) {
  return size >= kKyDataTagBytes && block[0] != kKyRelocatedMark && findRelocator(block + 1);
}

// Members that nested relocation writes into must not partly overlap, or one
// member's relocation would scribble over another's relocated slots. The
// same bytes listed twice are fine: the second relocation sees "!".
bool nestedMembersApart(const KY_ARCHIVE* a) {
  const auto* b = reinterpret_cast<const uint8_t*>(a);
  const uint32_t entryOffset = load32(b + offsetof(KYB_FILE_HEADER, entryOffset));
  std::vector<Range> nested;
  for (uint32_t i = 0; i < a->count; ++i) {
    const uint8_t* e = b + entryOffset + uint64_t(i) * kKybEntrySize;
    const uint32_t off = load32(e);
    const uint32_t size = load32(e + 4);
    if (off != 0 && willRelocate(b + off, size)) nested.push_back({off, uint64_t(off) + size});
  }
  std::sort(nested.begin(), nested.end(),
            [](Range x, Range y) { return x.start != y.start ? x.start < y.start : x.end < y.end; });
  uint64_t reach = 0;
  for (size_t i = 0; i < nested.size(); ++i) {
    if (i > 0 && nested[i].start == nested[i - 1].start && nested[i].end == nested[i - 1].end) continue;
    if (nested[i].start < reach) return false;
    reach = std::max(reach, nested[i].end);
  }
  return true;
}

bool sealed(const KY_ARCHIVE* a) {
  return a->mark == kKyRelocatedMark && a->seal == kyDataSeal(a);
}

// Answers lookups only for an archive this code relocated.
const KY_ARCHIVE* relocated(const KY_ARCHIVE* a) {
  if (!a || reinterpret_cast<uintptr_t>(a) % 4 != 0 || !plRegionContains(a)) return nullptr;
  if (!sealed(a)) {
    // Each user of a file may look in it again: said once per file.
    if (kyFileFirstRefusal(a)) {
      char what[kKyFileDescribeMax];
      kyDebugPrintf("kyArchive: lookup in %s, which is not a relocated archive\n",
                    kyFileDescribe(a, -1, what, sizeof what));
    }
    return nullptr;
  }
  return a;
}

// Compares the stored name bytes from..31 (up to a NUL) with want.
bool nameEquals(const char* stored, uint32_t from, const char* want) {
  uint32_t k = from;
  for (; k < kKybNameSize && stored[k] != 0; ++k, ++want)
    if (*want != stored[k]) return false;
  return *want == 0;
}

// Start of the base name: behind the last "\\" among bytes 1 to 31.
uint32_t baseNameStart(const char* stored) {
  const void* sep = memrchr(stored + 1, '\\', kKybNameSize - 1);
  return sep ? static_cast<uint32_t>(static_cast<const char*>(sep) - stored) + 1 : 0;
}

// Start of the extension: behind the last "." among bytes 1 to 31; the end of
// the name (empty) when a "\\" comes after it; 0 (the whole name) when neither.
uint32_t extensionStart(const char* stored) {
  const void* dot = memrchr(stored + 1, '.', kKybNameSize - 1);
  const void* sep = memrchr(stored + 1, '\\', kKybNameSize - 1);
  if (sep && (!dot || sep > dot)) return kKybNameSize;
  return dot ? static_cast<uint32_t>(static_cast<const char*>(dot) - stored) + 1 : 0;
}

void* result(KY_ARCHIVE_ENTRY* e, KY_ARCHIVE_ENTRY** out) {
  if (out) *out = e;
  return e ? e->data.get() : nullptr;
}

}  // namespace

int kyArchiveRelocate(KY_ARCHIVE* archive, uint32_t size) {
  int r = archiveCheck(archive, size);
  if (r == 1) archiveApply(archive);
  return r;
}

int kyArchiveRelocateAll(void* block, uint32_t size) {
  auto* a = static_cast<KY_ARCHIVE*>(block);
  int r = archiveCheck(a, size);
  if (r != 1) return r;
  if (!nestedMembersApart(a)) {
    refuse(a, size, "members to relocate overlap each other");
    return -1;
  }
  archiveApply(a);
  KY_ARCHIVE_ENTRY* entries = a->entries.get();
  for (uint32_t i = 0; i < a->count; ++i)
    if (entries[i].data) kyDataRelocate(entries[i].data.get(), entries[i].size);
  return 1;
}

bool kyArchiveIsRelocated(const void* block) {
  const auto* a = static_cast<const KY_ARCHIVE*>(block);
  return a && reinterpret_cast<uintptr_t>(a) % 4 == 0 && plRegionContains(a) && sealed(a);
}

void* kyArchiveEntry(const KY_ARCHIVE* archive, uint32_t index, KY_ARCHIVE_ENTRY** entry) {
  const KY_ARCHIVE* a = relocated(archive);
  return result(a && index < a->count ? a->entries.get() + index : nullptr, entry);
}

void* kyArchiveFind(const KY_ARCHIVE* archive, const char* name, KY_ARCHIVE_ENTRY** entry) {
  const KY_ARCHIVE* a = relocated(archive);
  if (!a || !a->names || !name) return result(nullptr, entry);
  const char* names = a->names.get();
  for (uint32_t i = 0; i < a->count; ++i) {
    const char* stored = names + uint64_t(i) * kKybNameSize;
    if (nameEquals(stored, baseNameStart(stored), name)) return result(a->entries.get() + i, entry);
  }
  return result(nullptr, entry);
}

void* kyArchiveFindExt(const KY_ARCHIVE* archive, const char* ext, const void* after,
                       KY_ARCHIVE_ENTRY** entry) {
  const KY_ARCHIVE* a = relocated(archive);
  if (!a || !a->names || !ext) return result(nullptr, entry);
  KY_ARCHIVE_ENTRY* entries = a->entries.get();
  uint32_t first = 0;
  if (after) {
    // Positions compare as the addresses would; after outside the region is no
    // member. The search goes on behind the last entry holding these bytes:
    // entries that share their bytes are met once, and a walk always ends.
    const uint32_t pos = plRegionContains(after) ? plRegionPos(after) : 0;
    first = a->count;  // past the end when after is not a member
    for (uint32_t i = a->count; pos != 0 && i-- > 0;) {
      if (entries[i].data.pos == pos) {
        first = i + 1;
        break;
      }
    }
  }
  const char* names = a->names.get();
  for (uint32_t i = first; i < a->count; ++i) {
    const char* stored = names + uint64_t(i) * kKybNameSize;
    if (nameEquals(stored, extensionStart(stored), ext)) return result(entries + i, entry);
  }
  return result(nullptr, entry);
}

int kyDataRelocate(void* block, uint32_t size) {
  auto* b = static_cast<uint8_t*>(block);
  if (!b || size < kKyDataTagBytes || b[0] == kKyRelocatedMark) return 0;
  const Relocator* r = findRelocator(b + 1);
  if (!r) return 0;
  if (gRelocDepth >= kKyDataRelocateMaxDepth) {
    char what[kKyFileDescribeMax];
    kyDebugPrintf("kyDataRelocate: refused %s: nested deeper than %d\n", kyFileDescribe(block, size, what, sizeof what),
                  kKyDataRelocateMaxDepth);
    return -1;
  }
  ++gRelocDepth;
  int done = r->fn(block, size);
  --gRelocDepth;
  if (done < 0) {
    char what[kKyFileDescribeMax];
    kyDebugPrintf("kyDataRelocate: refused %s: its \"%.3s\" block is unsound\n",
                  kyFileDescribe(block, size, what, sizeof what), r->tag);
    return -1;
  }
  b[0] = kKyRelocatedMark;  // also when the function marked it already
  return 1;
}

int kyDataRelocateRegister(const char* tag, KY_DATA_RELOCATE_FN fn) {
  if (!tag || !fn) return -1;
  if (gRelocators.count >= kKyDataRelocateMax) return -1;
  if (findRelocator(reinterpret_cast<const uint8_t*>(tag))) return 0;
  Relocator& row = gRelocators.rows[gRelocators.count++];
  row.fn = fn;
  std::memcpy(row.tag, tag, 3);
  return 1;
}

void kyDataRelocateReset() {
  gRelocators = makeStartTable();
}
