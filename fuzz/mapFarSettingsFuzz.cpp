// "GM_SETTING_MAPFAR.KYB" as the far scenery takes it: the archive relocated
// as the loader keeps it, every member of the first 36 read as a stage's 13
// big-endian words by the build, twice (a second build must read the same
// values), and the input itself read as one member.
#include <cstdlib>
#include <cstring>

#include "framework/kyArchive.h"
#include "fuzz/fuzzSupport.h"
#include "game/manager/gmMapFar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  GM_MAPFAR_SETTINGS one{};
  gmMapFarSettingsRead(block.data(), block.size(), &one);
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
  return 0;
}
