// Stage environment files (".GPB") as the stage loader keeps them: the raw
// file in a heap block. For every stage the record is looked up, must lie
// whole inside the file, and then its values are handed out as the stage
// does: the render switches and model values of every class of object, the
// post effects, shadows, light colours, particle entries, water and ripples.
#include <cstdlib>

#include "fuzz/fuzzSupport.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmStageEnv.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"

namespace {

void handOut() {
  GM_MODEL models[8]{};
  GM_OBJ_WORK obj{};
  obj.model = &models[0];
  gmEnvApplyPlayer(&obj, models);
  gmEnvApplyEnemy(&obj);
  gmEnvApplyAnimal(&obj);
  gmEnvApplyBoss(&obj, models);
  gmEnvApplyOther(&obj);
  GM_ENV_POSTFX postFx;
  gmEnvGetPostFx(&postFx);
  uint32_t words[8];
  gmEnvGetShadow(words);
  gmEnvGetWater(words);
  gmEnvGetRipple(words);
  float colors[2][4];
  gmEnvGetLightColors(colors);
  float entry[6];
  for (int32_t n = -1; n <= 17; ++n) gmEnvGetPfxEntry(n, entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  fuzzHeapStart();
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  GM_LOADED_BLOCK& env = gmStageArchives().stageEnv;
  env = {block.data(), uint32_t(size)};
  for (int32_t stage = -1; stage <= kGmStageCount; ++stage) {
    const uint8_t* rec = gmEnvRecordOf(block.data(), uint32_t(size), stage);
    if (rec && (rec < block.data() || rec + kGmEnvRecordBytes > block.data() + size)) std::abort();
    gmResStage = stage;
    handOut();
  }
  env = {};
  return 0;
}
