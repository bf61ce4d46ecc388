// The stage environment object (type 475) and the light areas (types 476
// to 478 and 543 to 554). The object keeps 32 setting slots (a colour and
// two post-effect levels each) and a pool of 32 area records that the area
// objects take while they live. Every frame it colours the models that ask
// for it by the areas around them: a tint, a pair of multiplicative or
// additive light colours, or a directional light; for the lead player the
// tint areas also steer the post effect's two levels. The ring draw tints
// with the same areas, and the cut-scene scripts read and change the slots.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmObjTypeTable.h"

struct GM_EVT_REC;

inline constexpr uint32_t kGmGmkEnvType = 475;
inline constexpr int32_t kGmGmkEnvSlots = 32;
inline constexpr int32_t kGmGmkEnvAreas = 32;
// Follow bit of an area object: its record moves with it.
inline constexpr uint32_t kGmGmkEnvFollow = 0x1;

enum : uint32_t {
  kGmGmkEnvTintFade = 0,   // tint, faded edges
  kGmGmkEnvTintPeak = 1,   // tint, peak at the origin
  kGmGmkEnvMulFade = 2,    // multiplicative light colour, faded edges
  kGmGmkEnvAddFade = 3,    // additive light colour, faded edges
  kGmGmkEnvMulPeak = 4,
  kGmGmkEnvAddPeak = 5,
  kGmGmkEnvDirection = 6,  // directional light
};

struct GM_GMK_ENV_AREA {
  uint32_t used;
  uint32_t kind;
  float origin[2];
  float refZ;  // directional areas
  float left, top, right, bottom;  // relative to the origin
  uint32_t slot;
  uint32_t light;  // light index 0 or 1
  uint32_t edges;  // 0x1 .. 0x8 no fade at left, top, right, bottom; 0x10 / 0x20 for directional areas
  float fade;
};

// Red, green, blue, alpha, level 1, level 2.
struct GM_GMK_ENV_SLOT {
  float v[6];
};

struct GM_GMK_ENV {
  GM_STAGE_OBJ_WORK so;
  GM_GMK_ENV_AREA area[kGmGmkEnvAreas];
  uint32_t inUse;  // bit i: record i
  GM_GMK_ENV_SLOT slot[kGmGmkEnvSlots];
};

struct GM_GMK_ENV_AREA_OBJ {
  GM_STAGE_OBJ_WORK so;
  int32_t record;      // index in the pool, -1 none
  GM_OBJ_HANDLE pool;  // the environment object that holds it
  uint32_t follow;
};

GM_OBJ_WORK* gmGmkEnvCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
inline constexpr GM_OBJ_TYPE_IDS kGmGmkEnvAreaTypes[] = {{476, 478}, {543, 554}};

GM_OBJ_WORK* gmGmkEnvAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_GMK_ENV* gmGmkEnvLive();

// Slot n into out (six words), 1; without a live object, or for a slot
// outside 0..31, the default (0, 0, 0, 1, 0, 0) and 0.
int32_t gmGmkEnvGetSlot(float out[6], int32_t n);
// The scripts' changes of slot n: its colour, or its two levels. Refused
// (0) without a live object or for a slot outside 0..31.
int32_t gmGmkEnvSetSlotColor(int32_t n, float r, float g, float b);
int32_t gmGmkEnvSetSlotLevels(int32_t n, float level1, float level2);
// 1 for an area object the scripts may make follow (types 476, 477, 543
// to 554).
int gmGmkEnvIsArea(const GM_OBJ_WORK* obj);
// The scripts' follow switch: sets the bit and, for an area object with a
// record and no second main, installs the follow step.
void gmGmkEnvAreaFollowOn(GM_OBJ_WORK* obj);

// The weight of point (px, py) in a record (0 outside).
float gmGmkEnvAreaWeight(const GM_GMK_ENV_AREA& a, float px, float py);
// The tint at a point (alpha 1), white outside every area.
void gmGmkEnvTint(const GM_GMK_ENV* env, const GM_VEC3& at, float out[4]);
// The lead player's tint with its two levels, a and b the stage defaults.
void gmGmkEnvPlayerTint(const GM_GMK_ENV* env, const GM_VEC3& at, float a, float b, float out[4], float* level1,
                        float* level2);
// The two multiplicative and two additive light colours at a point.
void gmGmkEnvLightColors(const GM_GMK_ENV* env, const GM_VEC3& at, float mul[2][4], float add[2][4]);
// The directional light's colour and direction at a point.
void gmGmkEnvAreaDirection(const GM_GMK_ENV* env, const GM_VEC3& at, float color[4], float dir[3]);
// The ring draw's colour at a point: 1 with the tint while the object
// lives, else 0.
int gmGmkEnvColourAt(const GM_VEC3* at, float rgba[4]);
