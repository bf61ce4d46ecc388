/*
 * Tints and lights models according to the rectangular areas their objects stand in. One
 * environment object owns the colour slots and a fixed table of area records; area objects borrow
 * a record, retry each step until they get one, and return it when destroyed. Every step the
 * environment object walks the object list three times, for tint, light colours and direction, and
 * writes the blended result into the models that ask for it. A blend sums the slots of the areas
 * containing the point, scaled by a weight that depends on where in the area it lies. Outside code
 * reaches the slots through the live environment object and gets a failure result when there is
 * none.
 */
#include "game/gimmicks/scenery/gmGmkEnv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/gsTask.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint16_t kEnvPriority = 0x2080;
constexpr uint32_t kEnvColourTriples = 308;  // byte offset in the stage record, after the eight area settings
// Render requests: object bit and model bit of each pass.
constexpr uint32_t kEnvTintObj = 0x80, kEnvTintModel = 0x10;
constexpr uint32_t kEnvLightObj = 0x100, kEnvLightModel = 0x80;
constexpr uint32_t kEnvDirObj = 0x200, kEnvDirModel = 0x100;

GM_GMK_ONE<GM_GMK_ENV> envLive;

float envClamp(float v) { return std::clamp(v, 0.0f, 1.0f); }

bool envSlotOk(int32_t n) { return n >= 0 && n < kGmGmkEnvSlots; }

// Area types: kind, slot base, light index; -1 kind for another type.
struct EnvAreaType {
  uint16_t type;
  uint8_t kind, base, light;
};
// The base picks a bank of eight slots and the record's low three flag bits the slot within it:
// type 543 with flag bits 3 uses slot 11.
constexpr EnvAreaType kEnvAreaTypes[] = {
    {476, 0, 0, 0},  {477, 1, 0, 0},  {478, 0, 0, 0},  {543, 2, 8, 0},  {544, 2, 8, 1},
    {545, 3, 8, 0},  {546, 3, 8, 1},  {547, 4, 8, 0},  {548, 4, 8, 1},  {549, 5, 8, 0},
    {550, 5, 8, 1},  {551, 6, 16, 0}, {552, 6, 16, 0}, {553, 6, 16, 0}, {554, 6, 16, 0},
};
EnvAreaType envAreaType(uint32_t type) {
  for (const EnvAreaType& t : kEnvAreaTypes)
    if (t.type == type) return t;
  // A type not in the table is treated as kind 0 on slots 0 to 7, so callers need no failure
  // check.
  return EnvAreaType{uint16_t(type), 0, 0, 0};
}
// The depth a direction area is taken to lie at; gmGmkEnvAreaDirection measures the object's z
// from it.
float envRefDepth(uint32_t type) {
  switch (type) {
    case 551:
      return gmDepthEntry(25) + 16.0f;
    case 552:
      return gmDepthEntry(28);
    case 553:
      return gmDepthEntry(22) - 16.0f;
    default:
      return -64.0f;
  }
}

// These kinds are flat inside and fade near their edges; the other kinds peak at the origin and
// fall off all the way out.
bool envFaded(uint32_t kind) { return kind == 0 || kind == 2 || kind == 3; }

// One axis of the faded-edge weight.
float envFadeAxis(float d, float lo, float hi, float t, bool noLo, bool noHi) {
  const float c = d - (lo + (hi - lo) / 2.0f);
  if (c < 0.0f) return noLo ? 1.0f : (d - lo) / t;
  if (c > 0.0f) return noHi ? 1.0f : (hi - d) / t;
  return 1.0f;
}
// The peak is at the area's origin, not the middle of its box. With lo -100, d of -25 gives 0.75.
// Inside the box a negative d means lo is negative too, and likewise for hi, so the division is
// never by 0.
float envPeakAxis(float d, float lo, float hi) {
  if (d < 0.0f) return (d - lo) / -lo;
  if (d > 0.0f) return (hi - d) / hi;
  return 1.0f;
}

GM_GMK_ENV_AREA_OBJ* envAreaObj(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_ENV_AREA_OBJ>(o); }

// The object's record while the environment object that holds it lives.
GM_GMK_ENV_AREA* envAreaRecord(GM_GMK_ENV_AREA_OBJ* a) {
  GM_GMK_ENV* env = envLive.get();
  // The handle shows whether the live environment object is the one the index was taken from; an
  // index from an earlier one must not reach into the new table.
  if (!env || a->record < 0 || a->pool != env->so.obj.handle) return nullptr;
  return &env->area[a->record];
}

int32_t envAreaAdd(const GM_EVT_REC* rec, float x, float y) {
  GM_GMK_ENV* env = envLive.get();
  if (!rec || !env) return -1;
  int32_t i = 0;
  while (i < kGmGmkEnvAreas && (env->inUse & (1u << i))) ++i;
  // With the table full the caller gets -1 and keeps trying, so a record freed later is still
  // picked up.
  if (i == kGmGmkEnvAreas) return -1;
  env->inUse |= 1u << i;
  GM_GMK_ENV_AREA& a = env->area[i];
  // The record may have been used before, and kinds that set no edges or fade must not inherit the
  // old ones.
  a = GM_GMK_ENV_AREA{};
  const EnvAreaType t = envAreaType(rec->type);
  a.used = 1;
  a.kind = t.kind;
  a.origin[0] = x;
  a.origin[1] = y;
  const uint32_t slot = t.base + (rec->flags & 7u);
  a.slot = slot >= uint32_t(kGmGmkEnvSlots) ? 0 : slot;
  a.light = t.light;
  // Left and top are signed offsets from the origin in units of 2, while width and height are
  // unsigned. Bytes 0xF0 and 32 give left -32 and right 32.
  a.left = float(int8_t(rec->param[0]) * 2);
  a.top = float(int8_t(rec->param[1]) * 2);
  a.right = a.left + float(rec->param[2] * 2);
  a.bottom = a.top + float(rec->param[3] * 2);
  if (envFaded(a.kind)) {
    // Flag bits 3 to 6 switch off the fade at the left, top, right and bottom edge in that order:
    // flags 0x28 give 0x5, no fade at left and right.
    a.edges = (rec->flags >> 3) & 0xfu;
    a.fade = (rec->flags & 0x80) ? 64.0f : 32.0f;
  } else if (a.kind == kGmGmkEnvDirection) {
    a.refZ = envRefDepth(rec->type);
    // Direction areas use the same field for something else: which way a depth difference near 0
    // is pushed.
    a.edges = (rec->flags & 0x80) ? 0x10u : 0x20u;
  }
  return i;
}

void envAreaFree(GM_GMK_ENV_AREA_OBJ* a) {
  GM_GMK_ENV* env = envLive.get();
  // Both the table entry and its bit are released, and only in the table the record came from.
  // Clearing the index afterwards makes a second call harmless.
  if (env && a->record >= 0 && a->pool == env->so.obj.handle) {
    env->area[a->record].used = 0;
    env->inUse &= ~(1u << a->record);
  }
  a->record = -1;
  a->pool = {};
}

void envAreaFollow(GM_OBJ_WORK* o) {
  GM_GMK_ENV_AREA_OBJ* a = envAreaObj(o);
  if (!(a->follow & kGmGmkEnvFollow)) {
    o->main2 = nullptr;
    return;
  }
  if (GM_GMK_ENV_AREA* r = envAreaRecord(a)) {
    r->origin[0] = o->pos.x;
    r->origin[1] = o->pos.y;
  }
}

bool envAreaTake(GM_GMK_ENV_AREA_OBJ* a) {
  GM_OBJ_WORK* o = &a->so.obj;
  const int32_t i = envAreaAdd(a->so.rec, o->pos.x, o->pos.y);
  if (i < 0) return false;
  a->record = i;
  a->pool = envLive.get()->so.obj.handle;
  return true;
}

void envAreaRetry(GM_OBJ_WORK* o) {
  GM_GMK_ENV_AREA_OBJ* a = envAreaObj(o);
  if (!a->so.rec || !envAreaTake(a)) return;
  // Following may have been asked for while the area was still waiting, so the choice is made here
  // once there is a record to move.
  o->main2 = (a->follow & kGmGmkEnvFollow) ? envAreaFollow : nullptr;
}

void envAreaDestroy(GS_TASK_HEAD* head) {
  // The record has to go back before the stage object is released, as the area's own fields say
  // which one it is.
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) envAreaFree(envAreaObj(o));
  gmStageObjRelease(head);
}

void envDestroy(GS_TASK_HEAD* head) {
  // Dropping the live pointer first means later area releases find no environment object and leave
  // the table alone.
  envLive.forget(static_cast<GM_OBJ_WORK*>(head->extra));
  gmStageObjRelease(head);
}

GM_MODEL* envModelAsking(GM_OBJ_WORK* o, uint32_t objBit, uint32_t modelBit) {
  GM_MODEL* m = o->model;
  // Both the object and its model have to ask; either bit alone leaves the model's colours as they
  // are.
  return m && (o->envFlags & objBit) && (m->flags & modelBit) ? m : nullptr;
}

void envMain(GM_OBJ_WORK* obj) {
  const GM_GMK_ENV* env = gmGmkWork<GM_GMK_ENV>(obj);
  GM_OBJ_WORK* lead = gmPlayerObjects[0];
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    GM_MODEL* m = envModelAsking(o, kEnvTintObj, kEnvTintModel);
    if (!m) continue;
    float tint[4];
    // The lead gets the same tint sum as others, but its position also sets the tone targets, with
    // the stage's own two values filling in where no area covers it.
    if (o == lead) {
      GM_ENV_POSTFX base{};
      gmEnvGetPostFx(&base);
      float l1 = 0.0f, l2 = 0.0f;
      gmGmkEnvPlayerTint(env, o->pos, base.toneMapKey, base.toneMapWhite, tint, &l1, &l2);
      gmPfxSetToneTargets(l1, l2);
    } else {
      gmGmkEnvTint(env, o->pos, tint);
    }
    gmModelSetColor(m, tint);
  }
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    GM_MODEL* m = envModelAsking(o, kEnvLightObj, kEnvLightModel);
    if (!m) continue;
    float mul[2][4], add[2][4];
    gmGmkEnvLightColors(env, o->pos, mul, add);
    gmModelSetMatMul(m, mul);
    gmModelSetMatAdd(m, add);
  }
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    GM_MODEL* m = envModelAsking(o, kEnvDirObj, kEnvDirModel);
    if (!m) continue;
    // Only the second row takes the area colour; the first stays black with alpha 1 and so adds
    // nothing to the colour.
    float pair[2][4] = {{0.0f, 0.0f, 0.0f, 1.0f}, {}};
    float dir[3];
    gmGmkEnvAreaDirection(env, o->pos, pair[1], dir);
    gmModelSetSpecAdd(m, pair);
    std::memcpy(m->rampParam, dir, sizeof dir);
  }
}

void envSlotDefault(float out[6]) {
  const float d[6] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  std::memcpy(out, d, sizeof d);
}


}  // namespace

GM_OBJ_WORK* gmGmkEnvCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.priority = kEnvPriority;
  c.objSet = kGmObjNoCull | kGmObjNoPause | kGmObjDefeated;
  c.dispSet = kGmDispHidden;
  GM_GMK_ENV* env = gmGmkCreate<GM_GMK_ENV>(rec, x, y, c);
  if (!env) return nullptr;
  GM_OBJ_WORK* o = &env->so.obj;
  for (GM_GMK_ENV_SLOT& s : env->slot) envSlotDefault(s.v);
  // Campaign stages keep the black default in the slots until a setter fills them. Elsewhere slots
  // 0 to 7 come from the effect entries and 8 to 23 from packed colour triples of 12 bytes, so the
  // blue of slot 9 lies at 308 + 12 + 8 = 328.
  if (!gmStageIsCampaign(gmStageNo)) {
    for (int32_t n = 0; n < 8; ++n) gmEnvGetPfxEntry(n, env->slot[n].v);
    const uint8_t* r = gmEnvRecord();
    for (uint32_t k = 0; k < 16; ++k) {
      float* v = env->slot[8 + k].v;
      for (uint32_t c3 = 0; c3 < 3; ++c3) v[c3] = gmEnvFloat(r, kEnvColourTriples + 12 * k + 4 * c3);
      v[3] = 1.0f;
      v[4] = v[5] = 0.0f;
    }
    for (int32_t n = 24; n < kGmGmkEnvSlots; ++n) std::memset(env->slot[n].v, 0, sizeof env->slot[n].v);
  }
  o->main2 = envMain;
  o->task->destroy = envDestroy;
  envLive.set(env);
  return o;
}

GM_GMK_ENV* gmGmkEnvLive() { return envLive.get(); }

GM_OBJ_WORK* gmGmkEnvAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated;
  c.dispSet = kGmDispHidden;
  GM_GMK_ENV_AREA_OBJ* a = gmGmkCreate<GM_GMK_ENV_AREA_OBJ>(rec, x, y, c);
  if (!a) return nullptr;
  GM_OBJ_WORK* o = &a->so.obj;
  o->flags &= ~kGmObjNoCull;
  o->task->destroy = envAreaDestroy;
  a->record = -1;
  a->pool = {};
  a->follow = 0;
  // The area may be created before the environment object, or find its table full; the retry step
  // makes the order of creation unimportant.
  if (!envAreaTake(a)) o->main2 = envAreaRetry;
  return o;
}

// The output is written even on failure, with black and alpha 1, so a caller may use it without
// checking the result.
int32_t gmGmkEnvGetSlot(float out[6], int32_t n) {
  const GM_GMK_ENV* env = envLive.get();
  if (!env || !envSlotOk(n)) {
    envSlotDefault(out);
    return 0;
  }
  std::memcpy(out, env->slot[n].v, sizeof env->slot[n].v);
  return 1;
}

int32_t gmGmkEnvSetSlotColor(int32_t n, float r, float g, float b) {
  GM_GMK_ENV* env = envLive.get();
  if (!env || !envSlotOk(n)) return 0;
  env->slot[n].v[0] = r;
  env->slot[n].v[1] = g;
  env->slot[n].v[2] = b;
  return 1;
}

// A level of 0 does not mean none: gmGmkEnvPlayerTint then uses its caller's base value for that
// area.
int32_t gmGmkEnvSetSlotLevels(int32_t n, float level1, float level2) {
  GM_GMK_ENV* env = envLive.get();
  if (!env || !envSlotOk(n)) return 0;
  env->slot[n].v[4] = level1;
  env->slot[n].v[5] = level2;
  return 1;
}

int gmGmkEnvIsArea(const GM_OBJ_WORK* obj) {
  const int32_t t = gmGmkType(obj);
  if (!obj || obj->kind != kGmObjKindOther) return 0;
  return t == 476 || t == 477 || (t >= 543 && t <= 554) ? 1 : 0;
}

void gmGmkEnvAreaFollowOn(GM_OBJ_WORK* obj) {
  if (!gmGmkEnvIsArea(obj)) return;
  GM_GMK_ENV_AREA_OBJ* a = envAreaObj(obj);
  a->follow |= kGmGmkEnvFollow;
  // An area still waiting has envAreaRetry in main2, which must not be replaced; it starts the
  // following itself once it has a record.
  if (a->record >= 0 && !obj->main2) obj->main2 = envAreaFollow;
}

float gmGmkEnvAreaWeight(const GM_GMK_ENV_AREA& a, float px, float py) {
  const float dx = px - a.origin[0], dy = py - a.origin[1];
  if (!(a.left <= dx && dx <= a.right && a.top <= dy && dy <= a.bottom)) return 0.0f;
  float w;
  if (envFaded(a.kind)) {
    const float h = envFadeAxis(dx, a.left, a.right, a.fade, a.edges & 0x1, a.edges & 0x4);
    const float v = envFadeAxis(dy, a.top, a.bottom, a.fade, a.edges & 0x2, a.edges & 0x8);
    // In a corner both fades multiply, 0.5 and 0.5 giving 0.25. Otherwise the smaller one counts,
    // since an unclamped 1.5 times 0.5 would give 0.75 near an edge where 0.5 is due.
    w = (h < 1.0f && v < 1.0f) ? h * v : std::min(h, v);
  } else {
    w = envPeakAxis(dx, a.left, a.right) * envPeakAxis(dy, a.top, a.bottom);
  }
  return envClamp(w);
}

namespace {

// Sums over the used records of the given kinds that contain the point.
template <class Fn>
void envEach(const GM_GMK_ENV* env, const GM_VEC3& at, uint32_t kindMask, Fn fn) {
  if (!env) return;
  // Visits only the set bits, lowest first; each round clears the bit just handled.
  for (uint32_t bits = env->inUse; bits; bits &= bits - 1) {
    const GM_GMK_ENV_AREA& a = env->area[__builtin_ctz(bits)];
    if (!a.used || !(kindMask & (1u << a.kind))) continue;
    // Most areas lie away from the point: the box test first, in line.
    const float dx = at.x - a.origin[0], dy = at.y - a.origin[1];
    if (dx < a.left || dx > a.right || dy < a.top || dy > a.bottom) continue;
    const float w = gmGmkEnvAreaWeight(a, at.x, at.y);
    if (w <= 0.0f) continue;
    fn(a, env->slot[a.slot].v, w);
  }
}

constexpr uint32_t kEnvTintKinds = (1u << 0) | (1u << 1);

}  // namespace

void gmGmkEnvPlayerTint(const GM_GMK_ENV* env, const GM_VEC3& at, float a, float b, float out[4], float* level1,
                        float* level2) {
  float sum[3] = {};
  float l1 = 0.0f, l2 = 0.0f, W = 0.0f;
  envEach(env, at, kEnvTintKinds, [&](const GM_GMK_ENV_AREA&, const float* s, float w) {
    // Areas add up how much they take away from white: a slot value of 0.6 at weight 0.5 takes 0.2
    // and leaves 0.8. Overlapping areas darken further, down to the clamp at 0.
    for (int k = 0; k < 3; ++k) sum[k] += (1.0f - s[k]) * w;
    l1 += w * (s[4] != 0.0f ? s[4] : a);
    l2 += w * (s[5] != 0.0f ? s[5] : b);
    W += w;
  });
  for (int k = 0; k < 3; ++k) out[k] = envClamp(1.0f - sum[k]);
  out[3] = 1.0f;
  // What the areas leave uncovered goes to the base values: weight 0.25 with level 2 over a base
  // of 1 gives 0.5 + 0.75 = 1.25. Once the weights pass 1 the base drops out.
  const float rest = std::max(1.0f - W, 0.0f);
  if (level1) *level1 = l1 + rest * a;
  if (level2) *level2 = l2 + rest * b;
}

void gmGmkEnvTint(const GM_GMK_ENV* env, const GM_VEC3& at, float out[4]) {
  gmGmkEnvPlayerTint(env, at, 0.0f, 0.0f, out, nullptr, nullptr);
}

// The two rows are the two lights, picked by the area's light index. Where no area reaches, the
// factors are 1 and the additions 0, which leaves the material's colour unchanged.
void gmGmkEnvLightColors(const GM_GMK_ENV* env, const GM_VEC3& at, float mul[2][4], float add[2][4]) {
  float dark[2][3] = {}, sum[2][3] = {};
  // Kinds 2 and 4 darken multiplicatively, 3 and 5 add.
  envEach(env, at, 0x3cu, [&](const GM_GMK_ENV_AREA& a, const float* s, float w) {
    const bool additive = a.kind == kGmGmkEnvAddFade || a.kind == kGmGmkEnvAddPeak;
    for (int k = 0; k < 3; ++k) {
      if (additive) {
        sum[a.light & 1][k] += s[k] * w;
      } else {
        dark[a.light & 1][k] += (1.0f - s[k]) * w;
      }
    }
  });
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 3; ++k) {
      mul[i][k] = envClamp(1.0f - dark[i][k]);
      add[i][k] = envClamp(sum[i][k]);
    }
    mul[i][3] = add[i][3] = 1.0f;
  }
}

void gmGmkEnvAreaDirection(const GM_GMK_ENV* env, const GM_VEC3& at, float color[4], float dir[3]) {
  float c[3] = {}, v[3] = {}, W = 0.0f;
  envEach(env, at, 1u << kGmGmkEnvDirection, [&](const GM_GMK_ENV_AREA& a, const float* s, float w) {
    for (int k = 0; k < 3; ++k) c[k] += s[k] * w;
    float dz = at.z - a.refZ;
    // A depth difference under 1 is shifted by 1 towards the side the record chose, so it is never
    // 0 and its sign is fixed: -0.25 becomes 0.75 or -1.25.
    if (std::fabs(dz) < 1.0f) dz = (a.edges & 0x20) ? dz + 1.0f : dz - 1.0f;
    v[0] += w * (at.x - a.origin[0]);
    // Stage y grows downwards, so it is negated to give a direction whose y points up.
    v[1] += w * -(at.y - a.origin[1]);
    v[2] += w * dz;
    W += w;
  });
  for (int k = 0; k < 3; ++k) color[k] = envClamp(c[k]);
  color[3] = 1.0f;
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Straight up is the answer when no area applies, and also when several pull against each other
  // and cancel out, where dividing by the length would fail.
  if (W == 0.0f || len == 0.0f) {
    dir[0] = 0.0f, dir[1] = 1.0f, dir[2] = 0.0f;
    return;
  }
  for (int k = 0; k < 3; ++k) dir[k] = v[k] / len;
}

// Unlike gmGmkEnvGetSlot, a failure leaves the output untouched, so the caller has to check for 0.
int gmGmkEnvColourAt(const GM_VEC3* at, float rgba[4]) {
  const GM_GMK_ENV* env = envLive.get();
  if (!env || !at) return 0;
  gmGmkEnvTint(env, *at, rgba);
  return 1;
}
