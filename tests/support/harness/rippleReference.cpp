/*
 * Works the ripple formulas out in plain floats, one pixel at a time and with no state: normal
 * sums four triangle normals made by cross and unit, decay is a single clamped step.
 */
#include "tests/support/harness/rippleReference.h"

#include <algorithm>
#include <cmath>

namespace rippleref {

namespace {

using V = std::array<float, 3>;

V cross(const V& a, const V& b) {
  return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

V unit(const V& v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero-length vector comes back as zeros instead of dividing by zero.
  return l > 0.0f ? V{v[0] / l, v[1] / l, v[2] / l} : V{0, 0, 0};
}

}  // namespace

Rgb normal(float centre, float right, float down, float left, float up) {
  // Neighbours in turn around the pixel: +x, +z (down the texture), -x, -z.
  const V n[4] = {{0.2f, right - centre, 0.0f}, {0.0f, down - centre, 0.2f}, {-0.2f, left - centre, 0.0f},
                  {0.0f, up - centre, -0.2f}};
  V sum{0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    // The next neighbour goes first: on flat heights +z cross +x gives (0, 0.04, 0), so the
    // normals point up. Swapped operands would turn them down.
    const V t = unit(cross(n[(i + 1) % 4], n[i]));
    for (int k = 0; k < 3; ++k) sum[size_t(k)] += t[size_t(k)];
  }
  return Rgb{sum[0] * 0.125f + 0.5f, sum[1] * 0.125f + 0.5f, sum[2] * 0.125f + 0.5f};
}

Rgb decay(const Rgb& c) {
  return Rgb{std::clamp(c[0] - 1.0f / 256.0f, 0.0f, 1.0f), c[1], c[2]};
}

}  // namespace rippleref
