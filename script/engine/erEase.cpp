#include "script/engine/erEase.h"

namespace er::script {

void erEasePower::Apply(ER_EASE_STATE& s) const {
  if (p_ == 0.0f) return;
  const bool mirrored = p_ > 0.0f;
  float k = mirrored ? p_ : -p_;
  float v = mirrored ? 1.0f - s.t0 : s.t0;
  const float base = mirrored ? 1.0f - s.t : s.t;
  float u = base * base;
  // A script's p may be huge or infinite: after 64 squarings u has settled
  // (at 0, 1 or infinity) and the curve is u itself.
  for (int step = 0; k > 1.0f; ++step) {
    if (step == 64) {
      k = 1.0f;
      break;
    }
    v = u;
    u = u * u;
    k = k - 1.0f;
  }
  const float eased = v + k * (u - v);
  s.t = mirrored ? 1.0f - eased : eased;
}

void erEaseQuad::Apply(ER_EASE_STATE& s) const {
  if (p_ == 0.0f) return;
  s.t = s.t0 + p_ * (s.t0 - s.t * s.t);
}

ER_EASE_LIST::~ER_EASE_LIST() {
  for (size_t i = 0; i < count_; ++i) items_[i]->~erEaseModifier();
}

void ER_EASE_LIST::Apply(ER_EASE_STATE& state) const {
  for (size_t i = 0; i < count_; ++i) items_[i]->Apply(state);
}

float erEaseInterpolate(float a, float b, float t, const ER_EASE_LIST& modifiers) {
  ER_EASE_STATE s{a, b, t, t};
  modifiers.Apply(s);
  return s.a + (s.b - s.a) * s.t;
}

}  // namespace er::script
