// "#KYB" archives as the loader hands them over: relocation by tag (nested
// members of every kind the game registers included), then what callers do
// with a relocated archive: members by index, by each stored base name and
// by each extension (walking every member of a kind), and the same inside
// every nested archive.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/kyArchive.h"
#include "fuzz/fuzzSupport.h"
#include "platform/plRegion.h"
#include "shell/aoAsg.h"
#include "ui/dmLayout.h"

namespace {

void fault(const char* what) {
  std::fprintf(stderr, "archive fault: %s\n", what);
  std::abort();
}

void lookups(const KY_ARCHIVE* a, int depth) {
  const uint32_t count = a->count;
  for (uint32_t i = 0; i <= count; ++i) {
    KY_ARCHIVE_ENTRY* e = nullptr;
    auto* data = static_cast<const uint8_t*>(kyArchiveEntry(a, i, &e));
    if (i == count) {
      if (data || e) fault("an index past the end found a member");
      break;
    }
    if (!e) fault("a member inside the archive was not found");
    if (!data) continue;
    // Every member's bytes lie inside the block; touch both ends.
    volatile uint8_t sink = 0;
    if (e->size) sink = sink + data[0] + data[e->size - 1];
    // A nested archive that relocation took carries its own position.
    const auto* nested = reinterpret_cast<const KY_ARCHIVE*>(data);
    if (depth < kKyDataRelocateMaxDepth && e->size >= sizeof(KY_ARCHIVE) && reinterpret_cast<uintptr_t>(data) % 4 == 0 &&
        data[0] == kKyRelocatedMark && std::memcmp(data + 1, "KYB", 3) == 0 && nested->seal == plRegionPos(data))
      lookups(reinterpret_cast<const KY_ARCHIVE*>(data), depth + 1);
  }
  if (!a->names) return;
  for (uint32_t i = 0; i < count; ++i) {
    // Names as callers spell them: the base name behind the last "\\" and
    // the extension behind the last ".", both looked for among all stored
    // bytes 1 to 31, NULs or not; each up to its NUL.
    const std::string raw(a->names.get() + uint64_t(i) * kKybNameSize, kKybNameSize);
    const size_t slash = raw.find_last_of('\\');
    const size_t dot = raw.find_last_of('.');
    const bool slashAt = slash != std::string::npos && slash > 0;
    const bool dotAt = dot != std::string::npos && dot > 0;
    auto upToNul = [&](size_t from) { return from >= raw.size() ? std::string() : std::string(raw.c_str() + from); };
    const std::string base = upToNul(slashAt ? slash + 1 : 0);
    KY_ARCHIVE_ENTRY* e = nullptr;
    kyArchiveFind(a, base.c_str(), &e);
    if (!e) fault("a stored base name was not found");
    const std::string ext = slashAt && (!dotAt || slash > dot) ? "" : upToNul(dotAt ? dot + 1 : 0);
    // Every member of the kind, as a caller walks them: one step per member
    // at most, or the walk never ends.
    const void* at = nullptr;
    uint32_t steps = 0;
    while ((at = kyArchiveFindExt(a, ext.c_str(), at, nullptr)))
      if (++steps > count) fault("a walk over the members of one extension does not end");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  static const bool registered = [] {
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    kyDataRelocateRegister("ASG", aoAsgCheck);
    return true;
  }();
  (void)registered;
  FuzzQuiet quiet;
  FuzzRegionCopy block(data, size);
  if (kyDataRelocate(block.data(), block.size()) != 1) return 0;
  if (size < sizeof(KY_ARCHIVE) || std::memcmp(block.data() + 1, "KYB", 3) != 0) return 0;
  lookups(block.as<KY_ARCHIVE>(), 0);
  return 0;
}
