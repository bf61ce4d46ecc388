// A CPU reference of the post effects' pixel formulas, written from their
// description and not from the shaders: the tests pin each formula with
// chosen numbers and compare the shaders' read-back pixels against it.
#pragma once
#include <array>
#include <functional>

namespace pfxref {

using Rgba = std::array<float, 4>;
using Sampler = std::function<Rgba(float u, float v)>;

// The colour when 0.27 r + 0.67 g + 0.06 b is above the threshold, else 0.
Rgba bright(const Rgba& c, float threshold);
// Five taps: centre 2/7, near pair 3/14 each, far pair 1/7 each.
Rgba blur5(const Rgba& centre, const Rgba& nearA, const Rgba& nearB, const Rgba& farA, const Rgba& farB);
// 32 samples from uv toward the centre, step (centre - uv) x length / 256,
// each weighted 1/32.
Rgba shaft(const Sampler& s, float u, float v, float cx, float cy, float length);
// ln(0.299 r + 0.587 g + 0.114 b + 0.001).
float logLuminance(const Rgba& c);
// The average of 16 samples at uv + (-1.5, -0.5, 0.5, 1.5) / d in x and y.
float average16(const Sampler& s, float u, float v, float d);
// previous + (current - previous) (1 - 2^(-0.87439 t)).
float adapt(float previous, float current, float t);
// s = c key / (e^L + 0.001); s (1 + s / white^2) / (1 + s), per channel.
Rgba toneMap(const Rgba& c, float key, float white, float logLum);
// Y = 0.299 r + 0.587 g + 0.114 b; R = Y + 1.402 Cr, G = Y - 0.714 Cr -
// 0.344 Cb, B = Y + 1.772 Cb, each saturated.
Rgba sepia(const Rgba& c, float cr, float cb);
// The light-shaft weight: 1 - strength x saturate(e^L).
float shaftWeight(float strength, float logLum);
// The fake blur's feedback: the map read at uv + scroll; the previous
// picture at c + (uv - c) zoom + map.rg x (sx, sy); the picture moves toward
// it by map alpha x blend.
struct FakeBlur {
  float sx, sy;  // strength / size
  float blend, zoom, cx, cy, scrollU, scrollV;
};
Rgba fakeBlur(const Rgba& picture, const Sampler& map, const Sampler& previous, float u, float v, const FakeBlur& f);

}  // namespace pfxref
