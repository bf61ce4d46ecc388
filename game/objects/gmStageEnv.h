// The stage environment: one record per act (and one for the boss stage) in
// each zone's ".GPB" file, kept by the loader. The accessors pick the current
// stage's record and hand its values out: render switches and three model
// values per class of object, and the parameter blocks of the post effects,
// shadows, lights, water and ripples. Without a sound record every value
// reads as zero; the class switches still apply. A float that is not a
// finite number reads as 0 (the words that hold floats too). A record that
// is refused and a value that is not finite are each said once per file.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_MODEL;

inline constexpr uint32_t kGmEnvRecordBytes = 544;

// The record of the stage inside the file's bytes, or null when the stage
// has none or the header places it (or any part of its 544 bytes) outside the
// file, or gives records under 544 bytes.
const uint8_t* gmEnvRecordOf(const void* data, uint32_t size, int32_t stage);
// Record index of a stage (-1: none).
int32_t gmEnvRecordIndex(int32_t stage);
// The current stage's record in the loaded file, or null.
const uint8_t* gmEnvRecord();
// The float at byte `at` of a record (of gmEnvRecord; null reads 0): a value
// that is no finite number reads 0, and the first of a file is refused in
// one line that names the file, the byte and its block.
float gmEnvFloat(const uint8_t* rec, uint32_t at);

enum GM_ENV_CLASS : int32_t {
  kGmEnvPlayer = 0,
  kGmEnvEnemy = 1,
  kGmEnvNone = 2,
  kGmEnvAnimal = 3,
  kGmEnvBoss = 4,
  kGmEnvOther = 5,
};

// Sets or clears the class's four model flags on count models (the object's
// own when null, count 1) and its three object bits.
void gmEnvApplyClass(int32_t envClass, GM_MODEL* models, GM_OBJ_WORK* obj, int32_t count);
void gmEnvApplyPlayer(GM_OBJ_WORK* player, GM_MODEL* models);  // eight models
void gmEnvApplyEnemy(GM_OBJ_WORK* obj);
void gmEnvApplyAnimal(GM_OBJ_WORK* obj);
void gmEnvApplyBoss(GM_OBJ_WORK* boss, GM_MODEL* models);  // eight models
void gmEnvApplyOther(GM_OBJ_WORK* obj);

struct GM_ENV_POSTFX {
  uint8_t bloomOn, godRayOn, toneMapOn;
  float bloomThreshold, bloomWeight;
  float godRayLength, godRayStrength;
  float toneMapKey, toneMapWhite;
};
void gmEnvGetPostFx(GM_ENV_POSTFX* out);
// The shadow block's six words: signed whole numbers (left, right, bottom,
// top, near, far).
void gmEnvGetShadow(uint32_t out[6]);
void gmEnvGetLightColors(float out[2][4]);
// x, y, z, 1.0, p, q of entry n (0 to 7: bytes 308 to 499 are the
// environment object's sixteen colour triples); another n reads as zeros,
// said once.
void gmEnvGetPfxEntry(int32_t n, float out[6]);
void gmEnvGetWater(uint32_t out[8]);
void gmEnvGetRipple(uint32_t out[3]);
