// "GM_SETTING_MAPFAR.KYB" as the far scenery takes it: the archive relocated
// as the loader keeps it, every member of the first 36 read as a stage's 13
// big-endian words by the build, twice (a second build must read the same
// values), and the input itself read as one member; every fog value read is a
// finite number.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/kyArchive.h"
#include "fuzz/fuzzSupport.h"
#include "game/manager/scenery/gmMapFar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  // No fog value that leaves the reader is anything but a finite number.
  auto finite = [](const GM_MAPFAR_SETTINGS& s) {
    for (float v : {s.fogColor[0], s.fogColor[1], s.fogColor[2], s.fogStart, s.fogEnd}) {
      if (!std::isfinite(v)) std::abort();
    }
  };
  GM_MAPFAR_SETTINGS one{};
  gmMapFarSettingsRead(block.data(), block.size(), &one);
  finite(one);
  auto* archive = reinterpret_cast<KY_ARCHIVE*>(block.data());
  if (size < sizeof(KY_ARCHIVE) || kyArchiveRelocate(archive, block.size()) < 0) return 0;
  static GM_MAPFAR far[2];
  for (GM_MAPFAR& f : far) {
    gmMapFarInit(&f);
    gmMapFarSetup(nullptr, &f, 2, &gmMapFarParamTable[0]);
    f.settingsArchive = archive;
    gmMapFarBuild(&f);
  }
  gmMapFarBuild(&far[1]);
  if (std::memcmp(far[0].entries, far[1].entries, sizeof far[0].entries) != 0 ||
      std::memcmp(far[0].entryPresent, far[1].entryPresent, sizeof far[0].entryPresent) != 0)
    std::abort();  // a second build read other values
  for (const GM_MAPFAR_SETTINGS& e : far[0].entries) finite(e);
  return 0;
}
