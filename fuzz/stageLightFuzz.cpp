// The light settings archive as the stage loader keeps it: relocated whole
// and refused when relocation fails. For every stage the light table is read
// from the stage's entry and the stage start sets the lights up from it: the
// ambient colour, every slot by its kind, the copy area and the default
// record; then the intensity changes the player and gimmicks make.
#include "framework/kyArchive.h"
#include "fuzz/fuzzSupport.h"
#include "game/manager/scenery/gmLight.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  fuzzHeapStart();
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  if (kyArchiveRelocateAll(block.data(), block.size()) < 0) return 0;
  GM_LOADED_BLOCK& lights = gmStageArchives().lightSetting;
  lights = {block.data(), uint32_t(size)};
  for (int16_t stage = -1; stage < 28; ++stage) {
    gmStageNo = stage;
    gmLightInitFromTable();
    for (int32_t n = -1; n <= kGmStageLights; ++n) {
      gmLightScale(n, 0.5f, 0.25f);
      gmLightSetIntensity(n, 2.0f);
    }
  }
  lights = {};
  return 0;
}
