#include "game/objects/gmStageRefusal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyDataSeal.h"
#include "framework/kyDebug.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"

namespace {

struct KeptFile {
  const uint8_t* data;
  uint32_t size;
  char path[kGmLoadPathMax];
};
constexpr int32_t kKeptFiles = 512;
KeptFile gKept[kKeptFiles];

const KeptFile* keptHolding(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  if (!b) return nullptr;
  for (const KeptFile& k : gKept) {
    if (k.data && b >= k.data && b < k.data + k.size) return &k;
  }
  return nullptr;
}

// The member of a relocated archive that starts at p; -1 when none does.
int32_t keptMember(const KeptFile& k, const void* p) {
  auto* a = reinterpret_cast<KY_ARCHIVE*>(const_cast<uint8_t*>(k.data));
  if (p == k.data || k.size < sizeof(KY_ARCHIVE) || !gmIsKyb(a) || a->mark != '!' || a->seal != kyDataSeal(a))
    return -1;
  // An empty member starts where the next one does: one with bytes wins.
  int32_t empty = -1;
  for (uint32_t i = 0; i < a->count; ++i) {
    KY_ARCHIVE_ENTRY* e = nullptr;
    if (kyArchiveEntry(a, i, &e) != p || !e) continue;
    if (e->size) return int32_t(i);
    if (empty < 0) empty = int32_t(i);
  }
  return empty;
}

}  // namespace

void gmStageFileKept(const void* data, uint32_t size, const char* path) {
  if (!data) return;
  gmStageFileGone(data);
  for (KeptFile& k : gKept) {
    if (k.data) continue;
    k.data = static_cast<const uint8_t*>(data);
    k.size = size;
    std::snprintf(k.path, sizeof k.path, "%s", path ? path : "");
    return;
  }
}

void gmStageFileGone(const void* data) {
  if (!data) return;
  for (KeptFile& k : gKept) {
    if (k.data == data) k = KeptFile{};
  }
}

const char* gmStageFileOf(const void* p, int32_t* member) {
  if (member) *member = -1;
  const KeptFile* k = keptHolding(p);
  if (!k) return nullptr;
  if (member) *member = keptMember(*k, p);
  return k->path;
}

void gmStageRefuse(const char* reader, const void* bytes, const char* why, ...) {
  char text[512];
  va_list ap;
  va_start(ap, why);
  std::vsnprintf(text, sizeof text, why, ap);
  va_end(ap);
  int32_t member = -1;
  const char* file = gmStageFileOf(bytes, &member);
  if (!file) {
    kyDebugPrintf("%s: refused data from no stage file: %s\n", reader, text);
  } else if (member >= 0) {
    kyDebugPrintf("%s: refused %s member %d: %s\n", reader, file, int(member), text);
  } else {
    kyDebugPrintf("%s: refused %s: %s\n", reader, file, text);
  }
}
