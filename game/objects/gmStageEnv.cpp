/*
 * Finds the current stage's record in the loaded environment file and reads values from it by byte
 * position. A stage number becomes a record index, the index becomes a bounds-checked pointer, and
 * the getters ask for that pointer anew on each call, so a new file or stage takes effect without
 * a reset. The pointer may be null: the two low-level readers turn that into zero, which is why
 * the getters do not test it. The remembered file addresses serve to keep messages from repeating.
 */
#include "game/objects/gmStageEnv.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "framework/kyDebug.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "game/objects/gmStageRefusal.h"

namespace {

constexpr uint32_t kEnvHeaderBytes = 48;  // words 10 and 11 at 40 and 44
// The eight post-effect entries (148 to 307): the sixteen colour triples of
// the environment object follow them, from 308 to the water block at 500.
constexpr int32_t kEnvPfxEntries = 8;

// One switch, kept in two places: a flag on the model and, for some, a bit on the object. Its
// position in kEnvSwitches is its column in kEnvClassRows, so both tables must keep the same
// order.
struct EnvSwitch {
  uint32_t modelFlag;
  uint32_t objectBit;  // 0: none
};
constexpr EnvSwitch kEnvSwitches[4] = {{0x10, 0x80}, {0x20, 0}, {0x80, 0x100}, {0x100, 0x200}};
// Rows are indexed by class. Row 3, for example, sets model flag 0x10 and object bit 0x80 and
// clears the other three model flags and two object bits.
constexpr bool kEnvClassRows[6][4] = {
    {true, true, true, true},     {true, true, true, true},     {false, false, false, false},
    {true, false, false, false},  {true, true, true, true},      {true, false, false, true},
};

// Copies the bytes because the file's offset need not be aligned. There is no bounds check here:
// at + 4 must stay within kGmEnvRecordBytes.
uint32_t envWord(const uint8_t* rec, uint32_t at) {
  uint32_t v = 0;
  if (rec) std::memcpy(&v, rec + at, 4);
  return v;
}
// The file a refusal was last said for: each file says its refusals once.
const void* gEnvRecordSaid = nullptr;
// Kept apart from gEnvRecordSaid so that one kind of message does not silence the other.
const void* gEnvValueSaid = nullptr;

// The block of the record a byte belongs to, for the refusal line.
const char* envFieldOf(uint32_t at) {
  if (at < 52) return "post effect settings";
  if (at < 76) return "shadow settings";
  if (at < 124) return "model shading";
  if (at < 148) return "light colours";
  if (at < 500) return "post effect entries";
  if (at < 532) return "water settings";
  return "ripple settings";
}

// A null record leaves v at 0, which is finite, so it returns before any message.
float envFloat(const uint8_t* rec, uint32_t at) {
  float v = 0.0f;
  if (rec) std::memcpy(&v, rec + at, 4);
  if (std::isfinite(v)) return v;
  // A value that is no finite number never reaches models, lights or shaders.
  const void* file = gmStageArchives().stageEnv.data;
  if (file != gEnvValueSaid) {
    gEnvValueSaid = file;
    gmStageRefuse("gmStageEnv", file, "record byte %u (%s) is not a finite number; 0 is used for it and every other "
                  "such value", unsigned(at), envFieldOf(at));
  }
  return 0.0f;
}
// A word that holds a float, as its bits.
uint32_t envFloatWord(const uint8_t* rec, uint32_t at) {
  return std::bit_cast<uint32_t>(envFloat(rec, at));
}

// Gives each model the same three floats. The record is looked up once, before the loop; without
// one, zeros are written.
void envValues(GM_MODEL* models, int32_t count, uint32_t at) {
  const uint8_t* rec = gmEnvRecord();
  for (int32_t i = 0; models && i < count; ++i)
    for (int k = 0; k < 3; ++k) models[i].shadeVecC[k] = envFloat(rec, at + 4 * uint32_t(k));
}

// The fallback to the object's own single model repeats the one in gmEnvApplyClass, so flags and
// values land on the same models. With models null, obj must not be null.
void envApplyWithValues(int32_t envClass, GM_MODEL* models, GM_OBJ_WORK* obj, int32_t count, uint32_t at) {
  gmEnvApplyClass(envClass, models, obj, count);
  envValues(models ? models : obj->model, models ? count : 1, at);
}

}  // namespace

int32_t gmEnvRecordIndex(int32_t stage) {
  if (stage >= 0 && stage <= 17) return stage % 4;
  if (stage >= 18 && stage <= 24) return -1;
  // Must come before the next test, which would answer 0 for stage 26.
  if (stage == 26) return 2;
  if (stage >= 25 && stage < kGmStageCount) return 0;
  return -1;
}

const uint8_t* gmEnvRecordOf(const void* data, uint32_t size, int32_t stage) {
  const int32_t r = gmEnvRecordIndex(stage);
  if (!data || r < 0 || size < kEnvHeaderBytes) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t offset = 0, recordSize = 0;
  std::memcpy(&offset, bytes + 40, 4);
  std::memcpy(&recordSize, bytes + 44, 4);
  // A longer record is accepted: recordSize is the stride, while just the first 544 bytes are
  // used.
  if (recordSize < kGmEnvRecordBytes) return nullptr;
  // Summed in 64 bits so that large header values cannot wrap past the size check. With offset 48,
  // record size 544 and index 2, the record starts at 1136 and the file needs at least 1680 bytes.
  const uint64_t at = uint64_t(offset) + uint64_t(recordSize) * uint64_t(r);
  if (at + kGmEnvRecordBytes > size) return nullptr;
  return bytes + at;
}

const uint8_t* gmEnvRecord() {
  const GM_LOADED_BLOCK& env = gmStageArchives().stageEnv;
  const uint8_t* rec = gmEnvRecordOf(env.data, env.size, gmResStage);
  // A stage that has no record by design stays silent; a message needs a loaded file and a valid
  // index.
  if (!rec && env.data && gmEnvRecordIndex(gmResStage) >= 0 && env.data != gEnvRecordSaid) {
    gEnvRecordSaid = env.data;
    gmStageRefuse("gmStageEnv", env.data, "the record of stage %d lies outside its %u bytes (or its header is short); "
                  "the stage takes the neutral values", int(gmResStage), unsigned(env.size));
  }
  return rec;
}

void gmEnvApplyClass(int32_t envClass, GM_MODEL* models, GM_OBJ_WORK* obj, int32_t count) {
  if (envClass < 0 || envClass > 5) return;
  if (!models) {
    models = obj ? obj->model : nullptr;
    count = 1;
  }
  for (int s = 0; s < 4; ++s) {
    const bool on = kEnvClassRows[envClass][s];
    for (int32_t i = 0; models && i < count; ++i) {
      if (on)
        models[i].flags |= kEnvSwitches[s].modelFlag;
      else
        models[i].flags &= ~kEnvSwitches[s].modelFlag;
    }
    // The object's bits follow the class even when the flags went to models passed in by the
    // caller.
    if (obj && kEnvSwitches[s].objectBit) {
      if (on)
        obj->envFlags |= kEnvSwitches[s].objectBit;
      else
        obj->envFlags &= ~kEnvSwitches[s].objectBit;
    }
  }
}

// The last argument is the byte of the class's float triple. Triples lie 12 bytes apart from 76
// on, and the last two callers share the one at 112.
void gmEnvApplyPlayer(GM_OBJ_WORK* player, GM_MODEL* models) { envApplyWithValues(kGmEnvPlayer, models, player, 8, 76); }
void gmEnvApplyEnemy(GM_OBJ_WORK* obj) { envApplyWithValues(kGmEnvEnemy, nullptr, obj, 1, 88); }
void gmEnvApplyAnimal(GM_OBJ_WORK* obj) { envApplyWithValues(kGmEnvAnimal, nullptr, obj, 1, 100); }
void gmEnvApplyBoss(GM_OBJ_WORK* boss, GM_MODEL* models) { envApplyWithValues(kGmEnvBoss, models, boss, 8, 112); }
void gmEnvApplyOther(GM_OBJ_WORK* obj) { envApplyWithValues(kGmEnvOther, nullptr, obj, 1, 112); }

void gmEnvGetPostFx(GM_ENV_POSTFX* out) {
  const uint8_t* r = gmEnvRecord();
  out->bloomOn = envWord(r, 0) != 0;
  out->bloomThreshold = envFloat(r, 4);
  out->bloomWeight = envFloat(r, 8);
  out->godRayOn = envWord(r, 16) != 0;
  out->godRayLength = envFloat(r, 20);
  out->godRayStrength = envFloat(r, 24);
  out->toneMapOn = envWord(r, 28) != 0;
  out->toneMapKey = envFloat(r, 32);
  out->toneMapWhite = envFloat(r, 36);
}

void gmEnvGetShadow(uint32_t out[6]) {
  const uint8_t* r = gmEnvRecord();
  for (uint32_t i = 0; i < 6; ++i) out[i] = envWord(r, 52 + 4 * i);  // whole numbers: no float check
}

void gmEnvGetLightColors(float out[2][4]) {
  const uint8_t* r = gmEnvRecord();
  for (uint32_t c = 0; c < 2; ++c) {
    for (uint32_t k = 0; k < 3; ++k) out[c][k] = envFloat(r, 124 + 12 * c + 4 * k);
    // Not from the record, so it is 1.0 even when the colours read as zero.
    out[c][3] = 1.0f;
  }
}

void gmEnvGetPfxEntry(int32_t n, float out[6]) {
  const bool held = n >= 0 && n < kEnvPfxEntries;
  if (!held) {
    static bool said = false;
    if (!said) {
      said = true;
      kyDebugPrintf("gmStageEnv: post-effect entry %d refused: the record holds entries 0 to %d (bytes 148 to 307), "
                    "the environment's colour triples follow; it reads as zero\n",
                    int(n), int(kEnvPfxEntries - 1));
    }
  }
  // A refused entry reads through a null record, so the position computed below is never used;
  // out[3] is still 1.0.
  const uint8_t* r = held ? gmEnvRecord() : nullptr;
  const uint32_t at = 148 + 20 * uint32_t(n < 0 ? 0 : n);
  out[0] = envFloat(r, at);
  out[1] = envFloat(r, at + 4);
  out[2] = envFloat(r, at + 8);
  out[3] = 1.0f;
  out[4] = envFloat(r, at + 12);
  out[5] = envFloat(r, at + 16);
}

float gmEnvFloat(const uint8_t* rec, uint32_t at) {
  return envFloat(rec, at);
}

void gmEnvGetWater(uint32_t out[8]) {
  const uint8_t* r = gmEnvRecord();
  // Words 0 and 1 hold two 16-bit offsets, the others floats.
  for (uint32_t i = 0; i < 8; ++i) out[i] = i < 2 ? envWord(r, 500 + 4 * i) : envFloatWord(r, 500 + 4 * i);
}

void gmEnvGetRipple(uint32_t out[3]) {
  const uint8_t* r = gmEnvRecord();
  // The last word starts at 540 and ends exactly at the record's 544 bytes.
  for (uint32_t i = 0; i < 3; ++i) out[i] = envFloatWord(r, 532 + 4 * i);
}
