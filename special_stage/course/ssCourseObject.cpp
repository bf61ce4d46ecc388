/*
 * Places, hit-tests and draws the objects that stand on the special-stage course. A factory from
 * the table at the end picks its type's constant row, calls Init to work out the points and
 * matrices, then writes the row's sizes and flags over Init's neutral values, so that order
 * matters. The hit tests sweep a player's move past the hit point and set a per-player latch;
 * React hands a hit on to the type's own operation. Draw takes the eye and lights from the event
 * manager.
 */
#include "special_stage/course/ssCourseObject.h"

#include <algorithm>
#include <new>

#include "framework/kyMatrixStack.h"
#include "special_stage/course/ssEventMgr.h"
#include "special_stage/draw/ssLightEnv.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/draw/ssStageParam.h"
#include "special_stage/course/ssTypeContext.h"

void ssCourseObject::Init(ssTypeContext* ctx, int32_t p1, int32_t sec, float dist, float ang, float h, int32_t p2,
                          float hitOffset, float modelOffset, int32_t oriented, QX_ANGLE yaw) {
  distance = dist;
  angle = ang;
  height = h;
  context = ctx;
  section = sec;
  param1 = p1;
  param2 = p2;
  radius = 1.0f;
  extraRadius = 0.0f;
  reach = 1.0f;
  reachScale = 1.0f;
  skipOnFlag1 = skipOnFlag2 = skipTestB = 0;
  hit[0] = hit[1] = 0;

  // Hit point and model point differ only in height above the surface: a ring at height 10 is hit
  // at 10 and drawn at 16.
  ssMapWallPoint(&hitPoint, sec, ang, h + hitOffset);
  QX_VECTOR model;
  ssMapWallPoint(&model, sec, ang, h + modelOffset);

  QX_MATRIX frame;
  ssMapEntryFrame(sec, &frame, dist, &frameRoll, &frameTwist);
  const QX_ANGLE whole = qxTruncInt(ang);
  // An oriented object turns with its own angle round the cross-section; the others take only the
  // frame's roll.
  const QX_ANGLE turn = oriented ? whole : qxTruncInt(frameRoll);
  qxMatrixTranslate(&world, &frame, model.x, model.y, model.z);
  qxMatrixRotateZ(&world, &world, turn);
  if (yaw != 0) qxMatrixRotateY(&world, &world, yaw);

  QX_VECTOR surface;
  ssMapWallPoint(&surface, sec, ang, 0.0f);
  qxVecTransform(&position, &frame, &surface);

  // The reflection is built about the surface point: move there, turn by the object's angle, flip
  // Y, then undo the turn and the move. The model offset and turn come last, so the flip acts on
  // the placed model.
  qxMatrixTranslate(&mirror, &frame, surface.x, surface.y, surface.z);
  qxMatrixRotateZ(&mirror, &mirror, whole);
  qxMatrixScale(&mirror, &mirror, 1.0f, -1.0f, 1.0f);
  qxMatrixRotateZ(&mirror, &mirror, -whole);
  qxMatrixTranslate(&mirror, &mirror, -surface.x, -surface.y, -surface.z);
  qxMatrixTranslate(&mirror, &mirror, model.x, model.y, model.z);
  qxMatrixRotateZ(&mirror, &mirror, turn);

  const QX_VECTOR ahead{0.0f, 0.0f, -1.0f};
  qxVecTransformNormal(&direction, &frame, &ahead);
  side = ssMapEntryHasFloor(sec) < 0.5f ? 1 : 0;
}

// Treats the move as a straight line and compares its distance from the hit point with the radius.
// A hit sets the player's latch, and while it is set neither test answers that player again. The
// depth is written only on a hit.
int ssCourseObject::HitTestA(float* depth, int32_t player, float a, float b, const QX_VECTOR* p, const QX_VECTOR* q,
                             int32_t f1, int32_t f2, int32_t f3) {
  const int32_t i = player > 1 ? 1 : player;
  if (hit[i] || (skipOnFlag1 && f1) || (skipOnFlag2 && f2)) return 0;
  const bool forward = a <= b;
  const QX_VECTOR* near = forward ? p : q;
  const QX_VECTOR* far = forward ? q : p;
  // The ends are ordered by distance and pushed out by reach: a move from 100 to 110 with reach 5
  // covers 95 to 115. A positive reach gives the line a length even when the player stands still.
  const QX_VECTOR s{near->x, near->y, std::min(a, b) - reach};
  const QX_VECTOR e{far->x, far->y, std::max(a, b) + reach};
  if (distance < s.z || distance > e.z) return 0;
  const QX_VECTOR k{hitPoint.x - s.x, hitPoint.y - s.y, distance - s.z};
  QX_VECTOR u{e.x - s.x, e.y - s.y, e.z - s.z};
  qxVecNormalize(&u, &u);
  const float t = qxVecDot(&k, &u);
  // The squared distance to the point, less the squared part along the line, leaves the squared
  // perpendicular distance.
  const float d2 = qxVecDot(&k, &k) - t * t;
  const float r = radius + (f3 ? extraRadius : 0.0f);
  if (d2 > r * r) return 0;
  *depth = r - qxSqrt(d2);
  hit[i] = 1;
  return 1;
}

int ssCourseObject::HitTestB(float* depth, int32_t player, float a, float b, const QX_VECTOR* p, const QX_VECTOR* q) {
  if (skipTestB) return 0;
  const float keep = reach;
  // HitTestA reads reach from the object, so it is scaled for one call and put back: a ring's 5
  // becomes 50. The two flags passed as 1 shut out objects with either skip flag, and the 0 leaves
  // extraRadius out.
  reach *= reachScale;
  const int answer = HitTestA(depth, player, a, b, p, q, 1, 1, 0);
  reach = keep;
  return answer;
}

int ssCourseObject::React(int32_t player, float depth) {
  const SsObjectReact react = type >= 0 && type < kSsObjectTypeCount ? ssObjectReacts[type] : nullptr;
  return react ? react(this, player, depth) : 0;
}

void ssCourseObject::Draw(uint32_t key) {
  const SS_EVENT_MGR* m = ssEventMgrInst;
  if (!m || !context) return;
  QX_VECTOR d;
  qxVecSub(&d, &position, &m->eye);
  const float dist = qxVecLength(&d);
  const int32_t* row = ssStageParamRow();
  const float far = float(row[kSsParamFogEnd]) * 100.0f;
  const float near = float(row[kSsParamFogStart]) * 100.0f;
  if (dist >= far) return;
  // With near 1000 and far 2000, a distance of 1500 gives 0.5. The division is reached only
  // between the two, so its divisor is above zero.
  const float alpha = dist <= near ? 1.0f : 1.0f - (dist - near) / (far - near);
  ss::CLightEnv env;
  ssLightEnvCopy(&env, side ? &m->env2 : &m->env1);
  ssLightEnvPush(key, &env);
  kyMatrixPush(nullptr);
  QX_MATRIX* top = kyMatrixCurrent();
  qxMatrixMultiply(top, top, &world);
  // The emerald draws the stone its parameter 1 names.
  if (type == kSsTypeEmerald) context->emeraldIndex = param1;
  context->DrawInstance(key, alpha, side);
  kyMatrixPop();
}

QX_ANGLE ssDashPanelYaw(int32_t n) {
  if (n == 0) return 0;
  // Widened to 64 bits because the lowest int32_t has no positive counterpart.
  const int64_t magnitude = n < 0 ? -int64_t(n) : int64_t(n);
  const int32_t m = int32_t(std::clamp<int64_t>(magnitude, 3, 10));
  // In whole degrees: 5 gives 40 / 7 = 5, plus 10 is 15, and -5 gives -15.
  const int32_t degrees = (m * 20 - 60) / 7 + 10;
  return qxDegToAngle(float(n < 0 ? -degrees : degrees));
}

namespace {

// A type's placement constants.
struct TypeRow {
  float hitOffset;
  float modelOffset;
  int32_t oriented;
  float radius;
  float extraRadius;
  float reach;
  float reachScale;
  int32_t skip1, skip2, skipB;
  int32_t word1;
  int32_t presetHit;
};

// Indexed by type number, so the row order must match the factory table. A presetHit of 1 starts
// both latches set, which keeps HitTestA from answering.
constexpr TypeRow kTypeRows[kSsObjectTypeCount] = {
    {0, 6, 0, 7.0f, 12.0f, 5.0f, 10.0f, 0, 0, 0, 0, 0},    // ring
    {0, 6, 0, 10.0f, 12.0f, 5.0f, 10.0f, 0, 0, 0, 0, 0},   // ten-ring
    {},                                                     // not placed
    {},                                                     // not placed
    {0, 0, 1, 10.0f, 0.0f, 10.0f, 1.0f, 0, 0, 1, 0, 0},    // dash panel
    {0, 6, 0, 10.0f, 0.0f, 10.0f, 1.0f, 0, 0, 1, 0, 0},    // damage object
    {0, 10, 0, 10.0f, 0.0f, 10.0f, 1.0f, 0, 0, 1, 0, 0},   // obstacle
    {0, 15, 0, 15.0f, 0.0f, 10.0f, 1.0f, 0, 0, 1, 0, 0},   // ring-blast object
    {0, 0, 1, 10.0f, 0.0f, 10.0f, 1.0f, 0, 1, 1, 0, 0},    // spring
    {40, 40, 1, 80.0f, 0.0f, 5.0f, 1.0f, 0, 0, 1, 0, 0},   // path-switch trigger
    {0, 6, 0, 10.0f, 12.0f, 5.0f, 10.0f, 0, 0, 0, 0, 0},   // bonus ring
    {40, 40, 1, 80.0f, 0.0f, 5.0f, 1.0f, 0, 0, 1, 0, 0},   // ring-gate start
    {40, 40, 1, 80.0f, 0.0f, 5.0f, 1.0f, 0, 0, 1, 0, 0},   // ring-gate end
    {40, 40, 0, 80.0f, 0.0f, 5.0f, 1.0f, 0, 0, 1, 0, 0},   // mark on
    {40, 40, 0, 80.0f, 0.0f, 5.0f, 1.0f, 0, 0, 1, 0, 0},   // mark off
    {0, 10, 0, 10.0f, 0.0f, 10.0f, 1.0f, 0, 0, 0, 0, 0},   // emerald
    {0, 0, 1, 10.0f, 0.0f, 10.0f, 1.0f, 0, 1, 1, 1, 0},    // spring, second kind
    {40, 40, 1, 80.0f, 0.0f, 5.0f, 1.0f, 0, 0, 0, 0, 0},   // checkpoint
    {0, 40, 1, 1.0f, 0.0f, 1.0f, 1.0f, 0, 0, 1, 0, 1},     // checkpoint pillar
    {40, 40, 1, 80.0f, 0.0f, 5.0f, 1.0f, 0, 0, 1, 0, 0},   // emerald gate
};

template <int32_t T>
ssCourseObject* makeObject(ssTypeContext* ctx, int32_t sec, float dist, float ang, float h, int32_t p1, int32_t p2) {
  auto* o = new (std::nothrow) ssCourseObject();
  if (!o) return nullptr;
  const TypeRow& r = kTypeRows[T];
  const QX_ANGLE yaw = T == 4 ? ssDashPanelYaw(p1) : 0;
  o->Init(ctx, p1, sec, dist, ang, h, p2, r.hitOffset, r.modelOffset, r.oriented, yaw);
  o->type = T;
  o->radius = r.radius;
  o->extraRadius = r.extraRadius;
  o->reach = r.reach;
  o->reachScale = r.reachScale;
  o->skipOnFlag1 = r.skip1;
  o->skipOnFlag2 = r.skip2;
  o->skipTestB = r.skipB;
  o->word1 = r.word1;
  o->hit[0] = o->hit[1] = r.presetHit;
  return o;
}

}  // namespace

const SsObjectFactory ssObjectFactories[kSsObjectTypeCount] = {
    makeObject<0>,  makeObject<1>,  nullptr,        nullptr,        makeObject<4>,
    makeObject<5>,  makeObject<6>,  makeObject<7>,  makeObject<8>,  makeObject<9>,
    makeObject<10>, makeObject<11>, makeObject<12>, makeObject<13>, makeObject<14>,
    makeObject<15>, makeObject<16>, makeObject<17>, makeObject<18>, makeObject<19>,
};
