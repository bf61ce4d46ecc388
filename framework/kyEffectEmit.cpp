// The four emitter kinds: their state records, their per-step update and the
// shape of what they emit.
#include <cmath>
#include <cstring>

#include "framework/kyEffect_local.h"
#include "framework/kyMatrixStack.h"
#include "platform/plFloatInt.h"
#include "platform/plTrig.h"

namespace {
void kyEffectQuatToMatrix(KY_MATRIX* m, const float* q);
void kyEffectTransformPoint(float* dst, const KY_MATRIX* m, const float* v);
void kyEffectTransformDir(float* dst, const KY_MATRIX* m, const float* v);

// Accumulator ticks one child record may take in one step. Rates come from
// data files; a huge rate would otherwise spin here for ever (a rate near
// 1e30 no longer changes by the subtraction). Ticks beyond it are lost.
constexpr int kMaxTicksPerStep = 4096;

constexpr float kDegToAngle = 182.04443f;
constexpr float kRadToAngle = 10430.378f;

// The slots follow the quaternion in k.f and differ in meaning per kind. Sphere: least distance,
// distance range. Cone: angle in degrees. Rectangle: width, depth, least distance, range. Circle:
// tilt in degrees, radius, least distance, range.
float& G(KY_EFFECT_PARTICLE* s, int i) { return s->k.f[4 + i]; }  // G1..G4 as 0..3

void normalize3(float* v) {
  float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0.0f) v[0] /= l, v[1] /= l, v[2] /= l;
}

// For a nested emitter, position and direction are the parent's pos and vel, while origin and
// baseVel are the offset and velocity of this one emission (see emitInto). The record must already
// be set. A delay of 30 starts time at -30, so at time scale 1 the emitter first acts on step 31.
void initCommon(KY_EFFECT_SPAWN* sp) {
  auto* s = static_cast<KY_EFFECT_PARTICLE*>(sp->record);
  const KY_EFFECT_NODE* n = sp->node;
  s->time = -n->f(KYE_EMIT_DELAY);
  for (int i = 0; i < 3; ++i) {
    s->pos[i] = sp->position[i] + sp->origin[i] + n->f(KYE_EMIT_OFFSET + 4 * i);
    s->vel[i] = n->f(KYE_EMIT_SPEED_FACTOR) * sp->direction[i] + sp->baseVel[i];
  }
  s->pos[3] = sp->position[3];
  s->vel[3] = sp->direction[3];
  for (int i = 0; i < 4; ++i) s->k.f[i] = n->f(KYE_EMIT_ROTATION + 4 * i);
}

void initSphere(KY_EFFECT_SPAWN* sp) {
  initCommon(sp);
  auto* s = static_cast<KY_EFFECT_PARTICLE*>(sp->record);
  float k = sp->instance->scale;
  G(s, 0) = k * sp->node->f(KYE_EMIT_DIST_MIN);
  G(s, 1) = k * sp->node->f(KYE_EMIT_DIST_RANGE);
}
void initCone(KY_EFFECT_SPAWN* sp) {
  initCommon(sp);
  auto* s = static_cast<KY_EFFECT_PARTICLE*>(sp->record);
  G(s, 0) = sp->node->f(KYE_EMIT_A);
}
void initRect(KY_EFFECT_SPAWN* sp) {
  initCommon(sp);
  auto* s = static_cast<KY_EFFECT_PARTICLE*>(sp->record);
  const KY_EFFECT_NODE* n = sp->node;
  float k = sp->instance->scale;
  G(s, 0) = k * n->f(KYE_EMIT_A);
  G(s, 1) = k * n->f(KYE_EMIT_B);
  G(s, 2) = k * n->f(KYE_EMIT_DIST_MIN);
  G(s, 3) = k * n->f(KYE_EMIT_DIST_RANGE);
}
void initCircle(KY_EFFECT_SPAWN* sp) {
  initCommon(sp);
  auto* s = static_cast<KY_EFFECT_PARTICLE*>(sp->record);
  const KY_EFFECT_NODE* n = sp->node;
  float k = sp->instance->scale;
  G(s, 0) = n->f(KYE_EMIT_A);
  G(s, 1) = k * n->f(KYE_EMIT_B);
  G(s, 2) = k * n->f(KYE_EMIT_DIST_MIN);
  G(s, 3) = k * n->f(KYE_EMIT_DIST_RANGE);
}

// Hands one emission (origin offset O, base velocity V) to child record R.
void emitInto(KY_EFFECT_EMITTER* em, KY_EFFECT_EMITTER* R, const float* O, const float* V) {
  KY_EFFECT_SPAWN sp{em->instance, R, R->node, nullptr, O, V, em->state->pos, em->state->vel};
  if (R->node->nodeClass() == KY_EFFECT_CLASS_EMITTER) {
    if (KY_EFFECT_EMITTER* e = kyEffectEmitterNew(&sp)) {  // null: pools full, dropped
      e->parent = R;
      kyEffectEListAppend(&R->children, e);
      R->childCount += 1;
    }
  } else if (R->node->nodeClass() == KY_EFFECT_CLASS_GROUP) {
    kyEffectParticleNew(&sp);
  }
}

// Offset and velocity share one random direction, so emissions fly outward from the centre. The
// direction comes from a point in a cube, which slightly favours the corners. No rotation is
// applied, which is why updateWith pushes no matrix for this kind.
void emitSphere(KY_EFFECT_EMITTER* em, KY_EFFECT_EMITTER* R) {
  KY_EFFECT_PARTICLE* s = em->state;
  const KY_EFFECT_NODE* n = em->node;
  float u[4];
  for (int i = 0; i < 3; ++i) u[i] = kyEffectRand() - 0.5f;
  normalize3(u);
  u[3] = 1.0f;
  float dist = G(s, 0) + kyEffectRand() * G(s, 1);
  float speed = n->f(KYE_EMIT_SPEED_MIN) + kyEffectRand() * n->f(KYE_EMIT_SPEED_RANGE);
  float O[4] = {u[0] * dist, u[1] * dist, u[2] * dist, 1.0f};
  float V[4] = {u[0] * speed, u[1] * speed, u[2] * speed, 1.0f};
  emitInto(em, R, O, V);
}

void emitCone(KY_EFFECT_EMITTER* em, KY_EFFECT_EMITTER* R) {
  KY_EFFECT_PARTICLE* s = em->state;
  const KY_EFFECT_NODE* n = em->node;
  float sn, c;
  kyEffectSinCos(plTruncInt32(G(s, 0) * kDegToAngle), &sn, &c);
  // Picking the height evenly between cos(angle) and 1 spreads directions evenly over the cap. At
  // 60 degrees c is 0.5, and a draw of 0.5 gives y = 0.75 and rho of about 0.66.
  float y = c + kyEffectRand() * (1.0f - c);
  float rho = std::sqrt(std::fmax(0.0f, 1.0f - y * y));
  float sphi, cphi;
  kyEffectSinCos(plTruncInt32(kyEffectRand() * 6.2831855f * kRadToAngle), &sphi, &cphi);
  float u[4] = {rho * cphi, y, rho * sphi, 1.0f};
  normalize3(u);
  // The current matrix carries the emitter's rotation pushed by updateWith, so the cone's axis,
  // local +Y, turns with the emitter.
  kyEffectTransformPoint(u, kyMatrixCurrent(), u);
  float dist = n->f(KYE_EMIT_DIST_MIN) + kyEffectRand() * n->f(KYE_EMIT_DIST_RANGE);
  float speed = n->f(KYE_EMIT_SPEED_MIN) + kyEffectRand() * n->f(KYE_EMIT_SPEED_RANGE);
  float O[4] = {u[0] * dist, u[1] * dist, u[2] * dist, 1.0f};
  float V[4] = {u[0] * speed, u[1] * speed, u[2] * speed, 1.0f};
  emitInto(em, R, O, V);
}

void emitRect(KY_EFFECT_EMITTER* em, KY_EFFECT_EMITTER* R) {
  KY_EFFECT_PARTICLE* s = em->state;
  const KY_EFFECT_NODE* n = em->node;
  float w = G(s, 0), d = G(s, 1);
  float r1 = kyEffectRand(), r2 = kyEffectRand();
  // Averaging two draws favours the middle of the rectangle: with w = 4, draws of 0.25 and 0.75
  // give x = 0, and both draws must be near 0 to reach the edge at -2.
  float x = w * (r1 + r2) / 2.0f - w / 2.0f;
  float r3 = kyEffectRand(), r4 = kyEffectRand();
  float z = d * (r3 + r4) / 2.0f - d / 2.0f;
  if (n->flags & KYE_RECT_EDGES) {
    float r5 = kyEffectRand(), r6 = kyEffectRand();
    float sign = r6 > 0.5f ? -1.0f : 1.0f;
    if (r5 > 0.5f) x = sign * w / 2.0f; else z = sign * d / 2.0f;
  }
  float p[4] = {x, 0, z, 1}, axis[4] = {0, 1, 0, 1};
  kyEffectTransformPoint(p, kyMatrixCurrent(), p);
  kyEffectTransformPoint(axis, kyMatrixCurrent(), axis);
  float dist = G(s, 2) + kyEffectRand() * G(s, 3);
  float speed = n->f(KYE_EMIT_SPEED_MIN) + kyEffectRand() * n->f(KYE_EMIT_SPEED_RANGE);
  float O[4] = {p[0] + axis[0] * dist, p[1] + axis[1] * dist, p[2] + axis[2] * dist, 1.0f};
  float V[4] = {axis[0] * speed, axis[1] * speed, axis[2] * speed, 1.0f};
  emitInto(em, R, O, V);
}

void emitCircle(KY_EFFECT_EMITTER* em, KY_EFFECT_EMITTER* R) {
  KY_EFFECT_PARTICLE* s = em->state;
  const KY_EFFECT_NODE* n = em->node;
  float radius = G(s, 1);
  int32_t angle;
  if (!(n->flags & KYE_CIRCLE_RIM)) {
    float r0 = kyEffectRand();
    radius = kyEffectRand() * G(s, 1);
    angle = plTruncInt32(r0 * 10000000.0f) & 0xFFFF;
  } else if (n->flags & KYE_CIRCLE_EVEN) {
    // Evenly spaced by the limit; a limit below 1 (only reachable with a
    // fractional limit) has no spacing and takes angle 0 rather than
    // dividing by zero.
    int32_t L = plTruncInt32(n->f(KYE_EMIT_LIMIT));
    // With a limit of 8 the spacing is 65535 / 8 = 8191. updateWith raises count before emitting,
    // so the first emission takes slot 1 at 8191 and the eighth wraps to 0. Blocked ticks also
    // raise count and so skip their slots.
    angle = L >= 1 ? (R->count % L) * (65535 / L) : 0;
  } else {
    angle = plTruncInt32(kyEffectRand() * 10000000.0f) & 0xFFFF;
  }
  float sa, ca;
  kyEffectSinCos(angle, &sa, &ca);
  float p[4] = {radius * sa, 0, radius * ca, 1};
  float up[4] = {0, 1, 0, 1};
  // The tangent to the circle at p. Turning up about it tilts the emission in the radial plane: at
  // p = (0, 0, 1) a tilt of 90 degrees turns +Y into +Z, straight outward.
  float axis[3] = {p[2], 0, -p[0]};
  float len = std::sqrt(axis[0] * axis[0] + axis[2] * axis[2]);
  // At the exact centre there is no tangent, so up stays vertical.
  if (len > 0.0f) {
    axis[0] /= len, axis[2] /= len;
    float hs, hc;
    plSinCosf(G(s, 0) * 0.017453292f * 0.5f, &hs, &hc);
    float q[4] = {axis[0] * hs, 0, axis[2] * hs, hc};
    kyEffectQuatRotate(up, q, up);
  }
  kyEffectTransformDir(p, kyMatrixCurrent(), p);
  kyEffectTransformDir(up, kyMatrixCurrent(), up);
  float dist = G(s, 2) + kyEffectRand() * G(s, 3);
  float speed = n->f(KYE_EMIT_SPEED_MIN) + kyEffectRand() * n->f(KYE_EMIT_SPEED_RANGE);
  float O[4] = {p[0] + up[0] * dist, p[1] + up[1] * dist, p[2] + up[2] * dist, 1.0f};
  float V[4] = {up[0] * speed, up[1] * speed, up[2] * speed, 1.0f};
  emitInto(em, R, O, V);
}

using EmitFn = void (*)(KY_EFFECT_EMITTER*, KY_EFFECT_EMITTER*);

// One step for the four kinds: advance time, move, refresh the G values, then emit into each child
// record with the emitter's rotation on the matrix stack. Returns 1 when the life has run out, 0
// otherwise. Both early returns come before the push, which keeps the stack balanced.
int updateWith(KY_EFFECT_EMITTER* em, EmitFn emit) {
  KY_EFFECT_PARTICLE* s = em->state;
  const KY_EFFECT_NODE* n = em->node;
  const float ts = kyEffectTimeScale(), h = kyEffectFrameStep(), k = em->instance->scale;
  s->time += ts;
  if (s->time <= 0.0f) return 0;  // a delayed emitter neither moves nor emits
  float life = n->f(KYE_EMIT_LIFE);
  // Life counts frames after the delay; -1 means no end. A life of 60 at time scale 1 gives 59
  // acting steps, since this check comes before emission.
  if (life != -1.0f && s->time >= life) return 1;
  for (int i = 0; i < 3; ++i) s->pos[i] += s->vel[i] * h;
  uint32_t kind = n->kindNumber();
  switch (kind) {
    case 0:
      G(s, 0) = k * n->f(KYE_EMIT_DIST_MIN);
      G(s, 1) = k * n->f(KYE_EMIT_DIST_RANGE);
      break;
    case 1:
      G(s, 0) += h * n->f(KYE_EMIT_A_SPEED);
      break;
    case 2:
      // With a growth speed on either side, both sides keep a running size that started from the
      // scale at creation. Without one they are recomputed each step and follow later changes of
      // the instance scale.
      if (n->f(KYE_EMIT_A_SPEED) != 0.0f || n->f(KYE_EMIT_B_SPEED) != 0.0f) {
        G(s, 0) += h * n->f(KYE_EMIT_A_SPEED);
        G(s, 1) += h * n->f(KYE_EMIT_B_SPEED);
      } else {
        G(s, 0) = k * n->f(KYE_EMIT_A);
        G(s, 1) = k * n->f(KYE_EMIT_B);
      }
      G(s, 2) = k * n->f(KYE_EMIT_DIST_MIN);
      G(s, 3) = k * n->f(KYE_EMIT_DIST_RANGE);
      break;
    default:
      G(s, 0) += h * n->f(KYE_EMIT_A_SPEED);
      if (n->f(KYE_EMIT_B_SPEED) == 0.0f) G(s, 1) = k * n->f(KYE_EMIT_B);
      else G(s, 1) += h * n->f(KYE_EMIT_B_SPEED);
      G(s, 2) = k * n->f(KYE_EMIT_DIST_MIN);
      G(s, 3) = k * n->f(KYE_EMIT_DIST_RANGE);
      break;
  }
  if (kind != 0) {
    KY_MATRIX m;
    kyEffectQuatToMatrix(&m, s->k.f);
    kyMatrixPush(&m);
  }
  const float rate = n->f(KYE_EMIT_RATE), limit = n->f(KYE_EMIT_LIMIT);
  KY_EFFECT_EMITTER* tail = em->children.tail();
  // Each child record has its own accumulator and so receives the full rate. New emitters are
  // appended to R's list, not this one, so emitting does not disturb the walk.
  for (KY_EFFECT_EMITTER* R = em->children.headNext; R != tail; R = R->next) {
    // From an empty accumulator at time scale 1, a rate of 0.25 ticks on each fourth step, and 2.5
    // gives two ticks, then three.
    R->accumulator += ts * rate;
    for (int ticks = 0; R->accumulator >= 1.0f; ++ticks) {
      if (ticks == kMaxTicksPerStep) {
        R->accumulator -= std::floor(R->accumulator);
        break;
      }
      R->count += 1;
      R->accumulator -= 1.0f;
      // Pending and live particles both count against the limit: at a limit of 10, 3 pending and 7
      // live block the tick. A blocked tick is spent, not saved up, so nothing bursts out when
      // room returns.
      if (limit != -1.0f && limit > static_cast<float>(R->pendingCount + R->liveCount)) emit(em, R);
    }
  }
  if (kind != 0) kyMatrixPop();
  return 0;
}

int updateSphere(KY_EFFECT_EMITTER* e) { return updateWith(e, emitSphere); }
int updateCone(KY_EFFECT_EMITTER* e) { return updateWith(e, emitCone); }
int updateRect(KY_EFFECT_EMITTER* e) { return updateWith(e, emitRect); }
int updateCircle(KY_EFFECT_EMITTER* e) { return updateWith(e, emitCircle); }

}  // namespace

// clang-format off
const KY_EFFECT_EMITTER_KIND kyEffectEmitterKinds[kKyEffectEmitterKinds] = {
    // init        update
    {initSphere, updateSphere},  // 0x100 sphere
    {initCone,   updateCone},    // 0x101 cone
    {initRect,   updateRect},    // 0x102 rectangle
    {initCircle, updateCircle},  // 0x103 disc or circle
};
// clang-format on

// --- math -------------------------------------------------------------------

void kyEffectQuatMul(float* d, const float* a, const float* b) {
  // Hamilton product a × b: rotation b applies first, then a. Results go through locals, so d may
  // be a or b.
  float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
  float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
  float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
  float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
  d[0] = x, d[1] = y, d[2] = z, d[3] = w;
}

void kyEffectQuatRotate(float* d, const float* q, const float* v) {
  // Computes v + w t + q × t with t = 2 (q × v), which needs a unit quaternion. Only three floats
  // are written, and d may be v, as emitCircle relies on.
  float t[3] = {2.0f * (q[1] * v[2] - q[2] * v[1]), 2.0f * (q[2] * v[0] - q[0] * v[2]),
                2.0f * (q[0] * v[1] - q[1] * v[0])};
  float r[3] = {v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]),
                v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]),
                v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0])};
  d[0] = r[0], d[1] = r[1], d[2] = r[2];
}

namespace {
// Rotation of q, no translation.
void kyEffectQuatToMatrix(KY_MATRIX* m, const float* q) {
  // Column-major, for a unit quaternion. A quarter turn about Y, (0, 0.7071, 0, 0.7071), gives a
  // first column of about (0, 0, -1): X turns to -Z.
  float x = q[0], y = q[1], z = q[2], w = q[3];
  float* e = m->m;
  e[0] = 1 - 2 * (y * y + z * z), e[1] = 2 * (x * y + w * z), e[2] = 2 * (x * z - w * y), e[3] = 0;
  e[4] = 2 * (x * y - w * z), e[5] = 1 - 2 * (x * x + z * z), e[6] = 2 * (y * z + w * x), e[7] = 0;
  e[8] = 2 * (x * z + w * y), e[9] = 2 * (y * z - w * x), e[10] = 1 - 2 * (x * x + y * y), e[11] = 0;
  e[12] = 0, e[13] = 0, e[14] = 0, e[15] = 1;
}

// Column-vector transforms: point (with translation) and direction.
void kyEffectTransformPoint(float* d, const KY_MATRIX* m, const float* v) {
  const float* e = m->m;
  // Results wait in r because callers pass the same array as source and target; writing d directly
  // would feed changed values into later rows. d[3] is left alone.
  float r[3];
  for (int i = 0; i < 3; ++i) r[i] = e[i] * v[0] + e[4 + i] * v[1] + e[8 + i] * v[2] + e[12 + i];
  d[0] = r[0], d[1] = r[1], d[2] = r[2];
}

void kyEffectTransformDir(float* d, const KY_MATRIX* m, const float* v) {
  const float* e = m->m;
  float r[3];
  for (int i = 0; i < 3; ++i) r[i] = e[i] * v[0] + e[4 + i] * v[1] + e[8 + i] * v[2];
  d[0] = r[0], d[1] = r[1], d[2] = r[2];
}
}  // namespace
