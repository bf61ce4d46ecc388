// "#KYB" archives as the loader hands them over: relocation by tag (nested
// members of every kind the game registers included), then what callers do
// with a relocated archive: members by index, by each stored base name and
// by each extension (walking every member of a kind), the same inside every
// nested archive, the archive a layout archive's textures come from, and
// each layout, effect and texture bundle member handed to its user as the
// game finds it (relocated or refused, wherever it lies).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/kyArchive.h"
#include "framework/kyEffect.h"
#include "framework/kyEffectFormat.h"
#include "framework/kyEffectParticle.h"
#include "framework/kyTxb.h"
#include "fuzz/fuzzSupport.h"
#include "platform/plRegion.h"
#include "shell/aoAsg.h"
#include "ui/dmLayout.h"
#include "ui/dmTexHolder.h"

namespace {

void fault(const char* what) {
  std::fprintf(stderr, "archive fault: %s\n", what);
  std::abort();
}

// A member as its user takes it from an archive lookup: the users refuse
// data that relocation did not take. They take no size and read the header
// of whatever they are given, so only members that hold one are passed.
void use(const uint8_t* data, uint32_t size) {
  if (std::memcmp(data + 1, "KYA", 3) == 0 && size >= sizeof(DM_LAYOUT_FILE)) {
    dmLayoutDestroy(dmLayoutCreate(reinterpret_cast<const DM_LAYOUT_FILE*>(data), 0, 0));
  } else if (std::memcmp(data + 1, "KYE", 3) == 0 && size >= sizeof(KYE_FILE_HEADER)) {
    // Playing is the effect harness's part.
    if (KY_EFFECT* e = kyEffectCreate(reinterpret_cast<const KY_EFFECT_DATA*>(data), 0, 0)) {
      kyEffectRelease(e);
      kyEffectCollect();
    }
  } else if (std::memcmp(data + 1, "TXB", 3) == 0 && size >= sizeof(KY_TXB)) {
    kyTexBundleCount(reinterpret_cast<const KY_TXB*>(data));
  }
}

void lookups(const KY_ARCHIVE* a, int depth) {
  // A screen's pictures take their textures from entry 1 or the archive.
  const KY_ARCHIVE* textures = dmLayoutTexArchive(a);
  if (textures != a && textures != kyArchiveEntry(a, 1, nullptr)) fault("the textures are neither entry 1 nor the archive");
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
    if (e->size >= kKyDataTagBytes) use(data, e->size);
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
    fuzzDrawStart();
    dmLayoutPoolsCreate(512, 768, 256, 32);
    kyEffectParticleKindsInstall();
    kyEffectInit();
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    kyDataRelocateRegister("ASG", aoAsgCheck);
    return true;
  }();
  (void)registered;
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  const int relocated = kyDataRelocate(block.data(), block.size());
  if (size < sizeof(KY_ARCHIVE) || std::memcmp(block.data() + 1, "KYB", 3) != 0) return 0;
  const auto* archive = block.as<KY_ARCHIVE>();
  if (relocated == 1) {
    lookups(archive, 0);
  } else if (kyArchiveEntry(archive, 0, nullptr) || kyArchiveFindExt(archive, "", nullptr, nullptr)) {
    // Lookups answer only for archives that relocation took.
    fault("a refused archive answered a lookup");
  }
  kyEffectReset();
  dmLayoutPoolsReset();
  return 0;
}
