// Shared by the particle kinds' birth, step and draw files.
#pragma once
#include <cstdint>

#include "framework/kyEffectParticle.h"

// Node offsets of one particle kind; -1 where the kind has no such field.
struct KY_PN_LAYOUT {
  int quat, axis, depth, speed, life, delay, size, len, w, h, spin, col, col2, blend, tex, rect, scroll, count,
      frames, scale;
};
extern const KY_PN_LAYOUT kyPnLayouts[kKyParticleKindCount];

// Bounded reads of a node: a field outside the node's bytes reads as 0
// (a texture index as -1).
struct KY_PN_READER {
  KY_PARTICLE_NODE n;
  const KY_PN_LAYOUT* l;
  float f(int off) const;
  int32_t i32(int off) const;
  int16_t i16(int off) const;
  void floats(int off, float* out, int count) const;
  void color(int off, uint8_t* out) const;
  float frameDuration(int32_t index) const;
  void frameRect(int32_t index, float* rect) const;
};

// The rotation matrix of a unit quaternion with translation t.
void kyPnQuatMatrix(KY_MATRIX* m, const float* q, const float* t);
// d = a·b (b applied first).
void kyPnMatrixMul(KY_MATRIX* d, const KY_MATRIX* a, const KY_MATRIX* b);
