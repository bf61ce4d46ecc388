#include "framework/kyTxb.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "framework/kyFileNames.h"
#include "framework/kyArchiveFormat.h"
#include "framework/kyDataSeal.h"
#include "framework/kyDebug.h"
#include "platform/plRegion.h"

namespace {

constexpr char kTag[3] = {'T', 'X', 'B'};

// A bundle head has no room for a seal, so a bundle that arrives marked "!"
// with a plausible list word is told apart in two ways. Relocation writes
// the list position into the head mixed with the bundle's seal
// (framework/kyDataSeal.h), which a file cannot foresee; and it records
// here, per place a bundle was relocated at, the list position it wrote, so
// a word that merely decodes to some place in the region is no list. A
// bundle relocated later at the same place replaces the entry.
struct Relocated {
  std::mutex lock;
  std::unordered_map<uint32_t, uint32_t> listOf;
};
Relocated& relocatedPlaces() {
  static Relocated r;
  return r;
}

uint32_t loadBe32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t loadBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

struct TxbRange {
  uint64_t start, end;  // end one past the last byte
};
bool txbOverlaps(TxbRange a, TxbRange b) { return a.start < b.end && b.start < a.end; }

// Checks everything relocation reads and writes. Null when the bundle is
// sound, else what is wrong with it.
const char* bundleFault(const uint8_t* b, uint32_t size) {
  if (reinterpret_cast<uintptr_t>(b) % 4 != 0) return "not 4-byte aligned";
  if (size < sizeof(KY_TXB)) return "shorter than its head";
  if (!plRegionContains(b) || !plRegionContains(b + size - 1)) return "outside the data region";
  if (uint64_t(plRegionPos(b)) + size > UINT32_MAX) return "at the very end of the data region";
  const TxbRange head{0, sizeof(KY_TXB)};
  const uint32_t listOff = loadBe32(b + offsetof(KY_TXB, list));
  const TxbRange list{listOff, uint64_t(listOff) + sizeof(KY_TEX_NAMES)};
  if (listOff % 4 != 0) return "texture list not 4-byte aligned";
  if (list.end > size) return "texture list past the end";
  if (txbOverlaps(list, head)) return "texture list overlaps the head";
  const auto count = static_cast<int32_t>(loadBe32(b + listOff));
  const uint32_t entryOff = loadBe32(b + listOff + offsetof(KY_TEX_NAMES, entries));
  if (count < 0) return "negative texture count";
  if (count == 0) return nullptr;
  const TxbRange entries{entryOff, uint64_t(entryOff) + uint64_t(count) * sizeof(KY_TEX_NAME)};
  if (entryOff == 0) return "textures without an entry table";
  if (entryOff % 4 != 0) return "entry table not 4-byte aligned";
  if (entries.end > size) return "entry table past the end";
  if (txbOverlaps(entries, head) || txbOverlaps(entries, list)) return "entry table overlaps the heads";
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t nameOff = loadBe32(b + entryOff + uint64_t(i) * sizeof(KY_TEX_NAME) + offsetof(KY_TEX_NAME, name));
    if (nameOff == 0) continue;
    if (nameOff >= size) return "name past the end";
    const void* nul = std::memchr(b + nameOff, 0, size - nameOff);
    if (!nul) return "name without its terminating NUL";
    const TxbRange name{nameOff, uint64_t(static_cast<const uint8_t*>(nul) - b) + 1};
    if (txbOverlaps(name, head) || txbOverlaps(name, list) || txbOverlaps(name, entries)) return "name overlaps a table";
  }
  return nullptr;
}

uint16_t mapKind(uint16_t kind, uint16_t kinds) { return kind + 1u >= kinds ? 0 : kind; }

void upperCase(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

// Turns a checked bundle's fields into machine order and positions.
void bundleApply(uint8_t* b) {
  const uint32_t base = plRegionPos(b);
  const uint32_t listOff = loadBe32(b + offsetof(KY_TXB, list));
  store32(b + offsetof(KY_TXB, list), (base + listOff) ^ kyDataSeal(b));
  {
    Relocated& r = relocatedPlaces();
    std::lock_guard<std::mutex> g(r.lock);
    r.listOf[base] = base + listOff;
  }
  uint8_t* list = b + listOff;
  const auto count = static_cast<int32_t>(loadBe32(list));
  const uint32_t entryOff = loadBe32(list + offsetof(KY_TEX_NAMES, entries));
  store32(list, static_cast<uint32_t>(count));
  store32(list + offsetof(KY_TEX_NAMES, entries), entryOff != 0 ? base + entryOff : 0);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* e = b + entryOff + uint64_t(i) * sizeof(KY_TEX_NAME);
    const uint32_t nameOff = loadBe32(e + offsetof(KY_TEX_NAME, name));
    store32(e + offsetof(KY_TEX_NAME, flags), loadBe32(e + offsetof(KY_TEX_NAME, flags)));
    store32(e + offsetof(KY_TEX_NAME, name), nameOff != 0 ? base + nameOff : 0);
    store16(e + offsetof(KY_TEX_NAME, filterKind), mapKind(loadBe16(e + offsetof(KY_TEX_NAME, filterKind)), kKyTxbFilterKinds));
    store16(e + offsetof(KY_TEX_NAME, magKind), mapKind(loadBe16(e + offsetof(KY_TEX_NAME, magKind)), kKyTxbMagKinds));
    store32(e + offsetof(KY_TEX_NAME, create1), loadBe32(e + offsetof(KY_TEX_NAME, create1)));
    store32(e + offsetof(KY_TEX_NAME, create2), loadBe32(e + offsetof(KY_TEX_NAME, create2)));
    if (nameOff != 0) upperCase(reinterpret_cast<char*>(b + nameOff));
  }
  b[0] = kKyRelocatedMark;
}

}  // namespace

int kyTexBundleRelocate(void* block, uint32_t size) {
  auto* b = static_cast<uint8_t*>(block);
  if (!b || size < kKyDataTagBytes || b[0] == kKyRelocatedMark || std::memcmp(b + 1, kTag, 3) != 0) return 0;
  if (const char* why = bundleFault(b, size)) {
    char what[kKyFileDescribeMax];
    kyDebugPrintf("kyTxb: refused %s (%u bytes): %s\n", kyFileDescribe(block, size, what, sizeof what), size, why);
    return -1;
  }
  bundleApply(b);
  return 1;
}

KY_TEX_NAMES* kyTexBundleList(const KY_TXB* bundle) {
  // Relocation refuses bundles at odd addresses, so such a block is none.
  if (!bundle || reinterpret_cast<uintptr_t>(bundle) % 4 != 0) return nullptr;
  if (bundle->mark != kKyRelocatedMark || std::memcmp(bundle->tag, kTag, 3) != 0) return nullptr;
  // A block that arrived marked "!" was never relocated here: its list word is
  // no position, however plausible it looks.
  if (!plRegionContains(bundle)) return nullptr;
  const uint32_t pos = bundle->list ^ kyDataSeal(bundle);
  {
    Relocated& r = relocatedPlaces();
    std::lock_guard<std::mutex> g(r.lock);
    const auto it = r.listOf.find(plRegionPos(bundle));
    if (it == r.listOf.end() || it->second != pos) return nullptr;
  }
  // Lists follow the head and lie in the region with their entries.
  const uint64_t regionEnd = plRegionSize();
  if (pos <= plRegionPos(bundle) || pos % 4 != 0 || pos + uint64_t(sizeof(KY_TEX_NAMES)) > regionEnd) return nullptr;
  auto* list = static_cast<KY_TEX_NAMES*>(plRegionAt(pos));
  const uint64_t entriesEnd = uint64_t(list->entries.pos) + uint64_t(list->count) * sizeof(KY_TEX_NAME);
  if (list->count < 0 || (list->count > 0 && (list->entries.pos == 0 || entriesEnd > regionEnd))) return nullptr;
  return list;
}

int32_t kyTexBundleCount(const KY_TXB* bundle) {
  const KY_TEX_NAMES* list = kyTexBundleList(bundle);
  return list ? list->count : 0;
}
