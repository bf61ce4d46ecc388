#include "framework/kyFileNames.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "framework/kyArchive.h"
#include "framework/kyDataSeal.h"

namespace {

constexpr size_t kNamePathMax = kKyFilePathNoteMax;
// Kept files and the device records of models drawn from them.
constexpr int32_t kKeptFileNotes = 2048;

constexpr int kRefusedPerNote = 8;

struct KeptNote {
  const uint8_t* data;
  uint32_t size;
  char path[kNamePathMax];
  const void* refused[kRefusedPerNote];  // bytes already refused, in order
  int refusedCount;
};

std::mutex gNotesLock;
KeptNote gNotes[kKeptFileNotes];
thread_local const kyFileReading* gReading = nullptr;

bool holds(const void* data, uint32_t size, const void* p) {
  const auto* b = static_cast<const uint8_t*>(data);
  const auto* q = static_cast<const uint8_t*>(p);
  return b && q >= b && q < b + size;
}

// The member of a relocated archive at data that starts at p, else the one
// whose bytes hold p; -1 when none does (or data is no relocated archive, or
// p is the archive itself). An empty member starts where the next one does:
// one with bytes wins, unless the caller says the bytes at p are none.
// *at and *atSize: the member's bytes.
int32_t memberAt(const void* data, uint32_t size, const void* p, int64_t bytes, const void** at = nullptr,
                 uint32_t* atSize = nullptr) {
  auto* a = static_cast<KY_ARCHIVE*>(const_cast<void*>(data));
  if (p == data || size < sizeof(KY_ARCHIVE) || a->mark != '!' || std::memcmp(a->tag, "KYB", 3) != 0 ||
      a->seal != kyDataSeal(a))
    return -1;
  int32_t empty = -1, full = -1, inside = -1;
  for (uint32_t i = 0; i < a->count; ++i) {
    KY_ARCHIVE_ENTRY* e = nullptr;
    const void* m = kyArchiveEntry(a, i, &e);
    if (!e) continue;
    if (m != p) {
      if (inside < 0 && holds(m, e->size, p)) inside = int32_t(i);
      continue;
    }
    if (e->size && full < 0) full = int32_t(i);
    if (!e->size && empty < 0) empty = int32_t(i);
  }
  int32_t found = full >= 0 ? full : empty;
  if (bytes == 0 && empty >= 0) found = empty;
  if (found < 0) found = inside;
  if (found >= 0 && at) {
    KY_ARCHIVE_ENTRY* e = nullptr;
    *at = kyArchiveEntry(a, uint32_t(found), &e);
    *atSize = e ? e->size : 0;
  }
  return found;
}

// Archives inside archives are followed this deep.
constexpr int kNestedMembersNamed = 4;

// Appends to out the members of the file's bytes data..data+size down to
// the innermost archive member that holds p: " member N", then ", its
// member M" for a member of that member's own archive.
void describeMembers(const void* data, uint32_t size, const void* p, int64_t bytes, char* out, size_t outSize) {
  for (int depth = 0; depth < kNestedMembersNamed; ++depth) {
    const void* at = nullptr;
    uint32_t atSize = 0;
    const int32_t member = memberAt(data, size, p, bytes, &at, &atSize);
    if (member < 0) return;
    const size_t used = std::strlen(out);
    std::snprintf(out + used, outSize - used, depth == 0 ? " member %d" : ", its member %d", int(member));
    if (at == p) return;
    data = at;
    size = atSize;
  }
}

}  // namespace

void kyFileNoteKept(const void* data, uint32_t size, const char* path) {
  if (!data) return;
  kyFileNoteGone(data);
  std::lock_guard<std::mutex> lock(gNotesLock);
  for (KeptNote& k : gNotes) {
    if (k.data) continue;
    k.data = static_cast<const uint8_t*>(data);
    k.size = size;
    std::snprintf(k.path, sizeof k.path, "%s", path ? path : "");
    return;
  }
}

void kyFileNoteGone(const void* data) {
  if (!data) return;
  std::lock_guard<std::mutex> lock(gNotesLock);
  for (KeptNote& k : gNotes) {
    if (k.data == data) k = KeptNote{};
  }
}

kyFileReading::kyFileReading(const void* data, uint32_t size, const char* path)
    : data_(data), size_(size), path_(path), outer_(gReading) {
  gReading = this;
}

kyFileReading::~kyFileReading() {
  gReading = outer_;
}

const char* kyFileNameOf(const void* p, int32_t* member, int64_t bytes) {
  if (member) *member = -1;
  if (!p) return nullptr;
  for (const kyFileReading* r = gReading; r; r = r->outer_) {
    if (!holds(r->data_, r->size_, p)) continue;
    if (member) *member = memberAt(r->data_, r->size_, p, bytes);
    return r->path_;
  }
  std::lock_guard<std::mutex> lock(gNotesLock);
  for (const KeptNote& k : gNotes) {
    if (!holds(k.data, k.size, p)) continue;
    if (member) *member = memberAt(k.data, k.size, p, bytes);
    // The note's path outlives the lock only while the block is kept, which
    // is as long as a reader of its bytes runs.
    return k.path;
  }
  return nullptr;
}

bool kyFileNameCopy(const void* p, char* out, size_t outSize) {
  if (outSize) out[0] = '\0';
  if (!p || !outSize) return false;
  for (const kyFileReading* r = gReading; r; r = r->outer_) {
    if (!holds(r->data_, r->size_, p)) continue;
    std::snprintf(out, outSize, "%s", r->path_);
    return true;
  }
  std::lock_guard<std::mutex> lock(gNotesLock);
  for (const KeptNote& k : gNotes) {
    if (!holds(k.data, k.size, p)) continue;
    std::snprintf(out, outSize, "%s", k.path);
    return true;
  }
  return false;
}

bool kyFileFirstRefusal(const void* p) {
  if (!p) return true;
  std::lock_guard<std::mutex> lock(gNotesLock);
  for (KeptNote& k : gNotes) {
    if (!holds(k.data, k.size, p)) continue;
    for (int i = 0; i < k.refusedCount; ++i)
      if (k.refused[i] == p) return false;
    if (k.refusedCount < kRefusedPerNote) k.refused[k.refusedCount++] = p;
    return true;
  }
  return true;
}

const char* kyFileDescribe(const void* p, int64_t bytes, char* out, size_t outSize) {
  if (outSize) out[0] = '\0';
  if (!p || !outSize) {
    std::snprintf(out, outSize, "a block from no loaded file");
    return out;
  }
  for (const kyFileReading* r = gReading; r; r = r->outer_) {
    if (!holds(r->data_, r->size_, p)) continue;
    std::snprintf(out, outSize, "%s", r->path_);
    describeMembers(r->data_, r->size_, p, bytes, out, outSize);
    return out;
  }
  std::lock_guard<std::mutex> lock(gNotesLock);
  for (const KeptNote& k : gNotes) {
    if (!holds(k.data, k.size, p)) continue;
    std::snprintf(out, outSize, "%s", k.path);
    describeMembers(k.data, k.size, p, bytes, out, outSize);
    return out;
  }
  std::snprintf(out, outSize, "a block from no loaded file");
  return out;
}
