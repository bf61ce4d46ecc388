// The six modifier kinds: forces applied once per step to a live particle or
// an emitter's state (position and velocity).
#include <cmath>
#include <cstring>

#include "framework/kyEffect_local.h"

namespace {

void vec(const KY_EFFECT_NODE* n, uint32_t at, float* v) {
  for (int i = 0; i < 4; ++i) v[i] = n->f(at + 4 * i);
}
// v turned by the instance's rotation when the node asks for it.
void turned(const KY_EFFECT* e, const KY_EFFECT_NODE* n, float* v) {
  if (n->flags & KYE_MOD_TURNED) kyEffectQuatRotate(v, e->rot, v);
}
// The node's point, relative to the instance when the node asks for it.
void point(const KY_EFFECT* e, const KY_EFFECT_NODE* n, float* v) {
  vec(n, KYE_MOD_VECTOR, v);
  if (n->flags & KYE_MOD_RELATIVE)
    for (int i = 0; i < 3; ++i) v[i] += e->pos[i];
}

void accelerate(const KY_EFFECT* e, const KY_EFFECT_NODE* n, KY_EFFECT_PARTICLE* p) {
  const float h = kyEffectFrameStep(), k = n->f(KYE_MOD_STRENGTH);
  float d[4];
  vec(n, KYE_MOD_VECTOR, d);
  turned(e, n, d);
  for (int i = 0; i < 3; ++i) {
    p->pos[i] += d[i] * (h * k * h * 0.5f);
    p->vel[i] += d[i] * (h * k);
  }
}

void drift(const KY_EFFECT* e, const KY_EFFECT_NODE* n, KY_EFFECT_PARTICLE* p) {
  const float h = kyEffectFrameStep(), k = n->f(KYE_MOD_STRENGTH);
  float d[4];
  vec(n, KYE_MOD_VECTOR, d);
  for (int i = 0; i < 3; ++i) d[i] = d[i] * k * h;
  turned(e, n, d);
  for (int i = 0; i < 3; ++i) p->pos[i] += d[i];
}

void push(const KY_EFFECT* e, const KY_EFFECT_NODE* n, KY_EFFECT_PARTICLE* p) {
  const float h = kyEffectFrameStep(), k = n->f(KYE_MOD_STRENGTH), x = n->f(KYE_MOD_EXPONENT);
  float c[4];
  point(e, n, c);
  float d[3] = {p->pos[0] - c[0], p->pos[1] - c[1], p->pos[2] - c[2]};
  float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len == 0.0f) return;  // a zero offset stays zero
  float scale = k * h / std::pow(len, x) / len;
  for (int i = 0; i < 3; ++i) p->pos[i] += d[i] * scale;
}

void swirl(const KY_EFFECT* e, const KY_EFFECT_NODE* n, KY_EFFECT_PARTICLE* p) {
  const float h = kyEffectFrameStep();
  float c[4], a[4];
  point(e, n, c);
  vec(n, KYE_MOD_STRENGTH, a);
  turned(e, n, a);
  float d[3] = {p->pos[0] - c[0], p->pos[1] - c[1], p->pos[2] - c[2]};
  float t[3] = {a[1] * d[2] - a[2] * d[1], a[2] * d[0] - a[0] * d[2], a[0] * d[1] - a[1] * d[0]};
  float u[3] = {a[1] * t[2] - a[2] * t[1], a[2] * t[0] - a[0] * t[2], a[0] * t[1] - a[1] * t[0]};
  for (int i = 0; i < 3; ++i) p->vel[i] += t[i] * h;
  for (int i = 0; i < 3; ++i) p->vel[i] += u[i] * h;
}

void radial(const KY_EFFECT* e, const KY_EFFECT_NODE* n, KY_EFFECT_PARTICLE* p) {
  const float h = kyEffectFrameStep(), k = n->f(KYE_MOD_STRENGTH);
  float c[4];
  point(e, n, c);
  float d[3] = {p->pos[0] - c[0], p->pos[1] - c[1], p->pos[2] - c[2]};
  float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len > 0.0f)
    for (float& v : d) v /= len;
  for (int i = 0; i < 3; ++i) {
    p->pos[i] += d[i] * (h * k * h * 0.5f);
    p->vel[i] += d[i] * (h * k);
  }
}

void jitter(const KY_EFFECT*, const KY_EFFECT_NODE* n, KY_EFFECT_PARTICLE* p) {
  const float h = kyEffectFrameStep(), k = n->f(KYE_MOD_STRENGTH);
  float v[4];
  vec(n, KYE_MOD_VECTOR, v);
  for (int i = 0; i < 3; ++i) p->pos[i] += (kyEffectRand() - 0.5f) * k * h * v[i];
}

}  // namespace

const KY_EFFECT_MODIFIER_FN kyEffectModifierKinds[kKyEffectModifierKinds] = {
    accelerate,  // 0x300 constant acceleration along a direction
    drift,       // 0x301 constant drift of the position
    push,        // 0x302 push from or pull to a point, falling off with distance
    swirl,       // 0x303 swirl around an axis through a point
    radial,      // 0x304 constant acceleration from or to a point
    jitter,      // 0x305 random jitter
};
