// A CPU reference of the water-ripple pixel formulas: the normal map built
// from the height field and the wetness strip's decay.
#pragma once
#include <array>

namespace rippleref {

using Rgb = std::array<float, 3>;

// The heights (red channels) of a pixel and its neighbours right, down, left
// and up, texels 0.2 apart (y up): the four triangle normals between the
// pixel and each pair of adjacent neighbours, normalised, summed, x 0.125 +
// 0.5. A flat field gives (0.5, 1, 0.5).
Rgb normal(float centre, float right, float down, float left, float up);
// red - 1/256, saturated; green and blue kept.
Rgb decay(const Rgb& c);

}  // namespace rippleref
