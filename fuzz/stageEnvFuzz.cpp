// Stage environment files (".GPB") as the stage loader keeps them: the raw
// file in a heap block. For every stage the record is looked up, must lie
// whole inside the file, and then its values are handed out as the stage
// does: the render switches and model values of every class of object, the
// post effects, shadows, light colours, particle entries, water and ripples:
// every float a finite number, the shadow block's whole numbers the record's
// own words (zeros without a record).
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzzSupport.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmStageEnv.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"

namespace {

void finite(float v) {
  if (!std::isfinite(v)) std::abort();
}
void finiteWords(const uint32_t* words, int first, int count) {
  for (int i = first; i < count; ++i) finite(std::bit_cast<float>(words[i]));
}

// Every value handed out, and every word that holds a float, is a finite
// number.
void handOut() {
  GM_MODEL models[8]{};
  GM_OBJ_WORK obj{};
  obj.model = &models[0];
  gmEnvApplyPlayer(&obj, models);
  for (const GM_MODEL& m : models)
    for (float v : m.shadeVecC) finite(v);
  gmEnvApplyEnemy(&obj);
  gmEnvApplyAnimal(&obj);
  gmEnvApplyBoss(&obj, models);
  gmEnvApplyOther(&obj);
  for (float v : models[0].shadeVecC) finite(v);
  GM_ENV_POSTFX postFx;
  gmEnvGetPostFx(&postFx);
  for (float v : {postFx.bloomThreshold, postFx.bloomWeight, postFx.godRayLength, postFx.godRayStrength,
                  postFx.toneMapKey, postFx.toneMapWhite})
    finite(v);
  const uint8_t* record = gmEnvRecord();
  uint32_t words[8];
  gmEnvGetShadow(words);
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t own = 0;
    if (record) std::memcpy(&own, record + 52 + 4 * i, 4);
    if (words[i] != own) std::abort();
  }
  gmEnvGetWater(words);
  finiteWords(words, 2, 8);  // words 0 and 1 hold two 16-bit offsets
  gmEnvGetRipple(words);
  finiteWords(words, 0, 3);
  // Any float of the record read one by one, as the environment gimmick reads
  // its colour triples.
  for (uint32_t at = 4; at + 4 <= kGmEnvRecordBytes; at += 4) finite(gmEnvFloat(record, at));
  float colors[2][4];
  gmEnvGetLightColors(colors);
  for (const auto& c : colors)
    for (float v : c) finite(v);
  float entry[6];
  for (int32_t n = -1; n <= 17; ++n) {
    gmEnvGetPfxEntry(n, entry);
    for (float v : entry) finite(v);
  }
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
