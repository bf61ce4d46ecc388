// Internals shared by the effect system's files: the kind tables, the record
// makers the emitters call, and the small vector and quaternion helpers.
#pragma once
#include <cstdint>

#include "framework/kyEffect.h"

// One row per emitter kind (node kinds 0x100 + n).
struct KY_EFFECT_EMITTER_KIND {
  void (*init)(KY_EFFECT_SPAWN* spawn);          // fills spawn->record's state
  int (*update)(KY_EFFECT_EMITTER* emitter);     // 1 when its life is over
};
constexpr int kKyEffectEmitterKinds = 4;
extern const KY_EFFECT_EMITTER_KIND kyEffectEmitterKinds[kKyEffectEmitterKinds];

// One operation per modifier kind (node kinds 0x300 + n): changes the
// record's position and velocity.
using KY_EFFECT_MODIFIER_FN = void (*)(const KY_EFFECT* effect, const KY_EFFECT_NODE* node,
                                       KY_EFFECT_PARTICLE* record);
constexpr int kKyEffectModifierKinds = 6;
extern const KY_EFFECT_MODIFIER_FN kyEffectModifierKinds[kKyEffectModifierKinds];

// The particle kind row of a class-2 node, or null for an unknown kind.
const KY_EFFECT_PARTICLE_KIND* kyEffectParticleKindOf(const KY_EFFECT_NODE* node);

// A new emitter for spawn->node (class 1) with its state and child records;
// null, with nothing left taken, when the pools cannot hold it all.
KY_EFFECT_EMITTER* kyEffectEmitterNew(KY_EFFECT_SPAWN* spawn);
// Appends e to list l.
void kyEffectEListAppend(KY_EFFECT_ELIST* l, KY_EFFECT_EMITTER* e);

// --- math on float[4] (x, y, z, w) ---
// a ⊗ b: rotates by b first, then by a.
void kyEffectQuatMul(float* dst, const float* a, const float* b);
// v (3 floats) rotated by q into dst (3 floats); dst may be v.
void kyEffectQuatRotate(float* dst, const float* q, const float* v);
// Whether data was relocated by kyEffectRelocate (marked and sealed).
bool kyEffectDataValid(const KY_EFFECT_DATA* data);
