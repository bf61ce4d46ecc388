/*
 * Checks the shell's small numeric helpers: clock and digit splitting, wrapped angles,
 * interpolation, matrices and value noise. The tests share no state. Results that must be hit
 * exactly, such as end points and lattice values, are compared for equality, and rounded ones
 * within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "shell/gmMathUtil.h"
#include "shell/gsNoise.h"
#include "shell/gsTimeDigits.h"

TEST(GsFramesToClock, SplitsAndCapsAt59_59_99) {
  struct Case {
    int frames, minutes, seconds, hundredths;
  } cases[] = {
      {216000, 59, 59, 99}, {215999, 59, 59, 99}, {1000000, 59, 59, 99},
      {3599, 0, 59, 99},    {59, 0, 0, 99},       {0, 0, 0, 0},
      {3630, 1, 0, 50},     // 30 frames: 30·433 >> 8 = 50
  };
  // The outputs start at -1, so an expected 0 must really have been written. At 3599 the last
  // second holds 59 frames: 59·433 >> 8 = 99, so hundredths never reach 100.
  for (const Case& c : cases) {
    int m = -1, s = -1, h = -1;
    gsFramesToClock(c.frames, &m, &s, &h);
    EXPECT_EQ(m, c.minutes) << c.frames;
    EXPECT_EQ(s, c.seconds) << c.frames;
    EXPECT_EQ(h, c.hundredths) << c.frames;
  }
  int s = -1;
  gsFramesToClock(3630, nullptr, &s, nullptr);
  EXPECT_EQ(s, 0);
}

TEST(GsSplitDigits, LowestDigitsFirstAndTheRestReturned) {
  int d[12] = {};
  // Only the two lowest digits are taken out; what is returned keeps its place value, 1234 - 34 =
  // 1200.
  EXPECT_EQ(gsSplitDigits(1234, d, 2), 1200);
  EXPECT_EQ(d[0], 4);
  EXPECT_EQ(d[1], 3);
  EXPECT_EQ(gsSplitDigits(2147483647, d, 12), 0);
  EXPECT_EQ(d[9], 2);
  EXPECT_EQ(d[10], 0);
}

// Angles wrap: the shorter way round, with the difference folded by 0xFFFF.
TEST(GmAngleLerp, InterpolatesAcrossTheWrap) {
  // The weight belongs to the first angle. 0x0100 - 0xFF00 = -65024, folded by 0xFFFF to 511; half
  // of it, 255, added to 0xFF00 gives 0xFFFF.
  EXPECT_EQ(gmAngleLerp(0x0100, 0xFF00, 0.5f), 0xFFFF);  // 511 / 2, truncated
  EXPECT_EQ(gmAngleLerp(0xFF00, 0x0100, 0.5f), 0x0001);
  EXPECT_EQ(gmAngleLerp(0x4000, 0x0000, 0.5f), 0x2000);
  EXPECT_EQ(gmAngleLerp(0x1234, 0x0000, 0.0f), 0x0000);
}

TEST(GmInterpolation, EaseInverseLerpAndVectors) {
  EXPECT_EQ(gmCosEase(3.0f, 7.123f, 1.0f), 7.123f);  // exactly b
  EXPECT_EQ(gmCosEase(3.0f, 7.0f, 0.0f), 3.0f);
  EXPECT_NEAR(gmCosEase(2.0f, 4.0f, 0.5f), 3.0f, 1e-3f);
  // An empty range gives 1 instead of dividing by zero; the next one is (5 - 2) / (6 - 2).
  EXPECT_EQ(gmInvLerp(2, 2, 5), 1.0f);
  EXPECT_EQ(gmInvLerp(2, 6, 5), 0.75f);
  QX_VECTOR a = {1.1f, 2.2f, 3.3f}, b = {-4, 0, 9}, out;
  // Weight 1 gives the first vector here, while gmCosEase gives its second value at 1.
  gmVecLerp(&a, &b, &out, 1.0f);
  EXPECT_EQ(out.x, a.x);
  EXPECT_EQ(out.z, a.z);
  gmVecLerp(&a, &b, &out, 0.0f);
  EXPECT_EQ(out.x, b.x);
  QX_VECTOR dir;
  // The last argument becomes z, and x and y share the rest of a unit length: sqrt(1 - 0.6²) =
  // 0.8, all of it on y at a quarter turn.
  gmDirFromAngle(&dir, 0x4000, 0.6f);
  EXPECT_NEAR(dir.x, 0, 1e-6f);
  EXPECT_NEAR(dir.y, 0.8f, 1e-6f);
  EXPECT_EQ(dir.z, 0.6f);
}

// The scale read from elements c, c + 4, c + 8 is that of a matrix that
// scales after it rotates (S·R in column-vector notation).
TEST(GmMatrices, InverseScaleAndRotation) {
  QX_MATRIX r, m, inv, product;
  qxMatrixRotationXYZ(&r, 0x1200, 0x0340, -0x2000);
  qxMatrixPreScale(&m, 2, 3, 0.5f, &r);
  const QX_VECTOR at = {4, -5, 6};
  qxMatrixSetTranslation(&m, &at);
  gmMatInverse(&m, &inv);
  qxMatrixMultiply(&product, &m, &inv);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], i % 5 == 0 ? 1 : 0, 1e-5f) << i;

  QX_VECTOR s;
  gmMatGetScale(&s, &m);
  EXPECT_NEAR(s.x, 2, 1e-5f);
  EXPECT_NEAR(s.y, 3, 1e-5f);
  EXPECT_NEAR(s.z, 0.5f, 1e-5f);
  QX_MATRIX rotation;
  gmMatRotationOnly(&m, &rotation);
  // Comparing all 16 elements with r shows that the translation is dropped along with the scale.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(rotation.m[i], r.m[i], 1e-5f) << i;

  QX_MATRIX singular = m;
  singular.m[4] = singular.m[5] = singular.m[6] = singular.m[7] = 0;  // a zero row
  // inv still holds the earlier inverse, so the zeros show that a singular matrix overwrites the
  // output.
  gmMatInverse(&singular, &inv);
  for (float e : inv.m) EXPECT_EQ(e, 0.0f);
}

namespace {

// The lattice value as written: 1 - (h(seed + 97·i) & 0x7FFFFFFF)·2^-30 with
// h(n) = n'·(n'²·15761 + 789251) - 771171059, n' = n ^ (n << 13).
float lattice(int32_t seed, int32_t i) {
  // Unsigned arithmetic lets the products wrap, which would be undefined for signed integers. The
  // masked hash divided by 2^30 lies in 0 to 2, so the result stays within -1 to 1.
  uint32_t n = static_cast<uint32_t>(seed) + 97u * static_cast<uint32_t>(i);
  n ^= n << 13;
  uint32_t h = n * (n * n * 15761u + 789251u) - 771171059u;
  return 1.0f - static_cast<float>(h & 0x7FFFFFFFu) / 1073741824.0f;
}

}  // namespace

TEST(GsValueNoise, IntegersGiveTheLatticeWithTheGamesConstants) {
  // h(0) = -771171059; its low 31 bits are 1376312589.
  EXPECT_EQ(gsValueNoise(0, 0.0f, 0), 1.0f - 1376312589.0f / 1073741824.0f);
  for (int32_t seed : {0, 7, -12345})
    for (int x : {1, 2, 5, -3, 40}) EXPECT_EQ(gsValueNoise(seed, float(x), 0), lattice(seed, x));
  // Between lattice points the value eases from one to the next.
  float v = gsValueNoise(7, 2.5f, 0);
  EXPECT_NEAR(v, (lattice(7, 2) + lattice(7, 3)) / 2, 1e-3f);
  // A period repeats the lattice.
  EXPECT_EQ(gsValueNoise(7, 2.25f, 8), gsValueNoise(7, 10.25f, 8));
  for (float x : {0.3f, 1.7f, -2.2f, 100.9f}) {
    float n = gsValueNoise(99, x, 0);
    EXPECT_GE(n, -1.0f);
    EXPECT_LE(n, 1.0f);
  }
}

TEST(GsFractalNoise, OctavesWeightedByPowersOfTheBase) {
  const float x = 1.37f;
  EXPECT_EQ(gsFractalNoise(5, x, 0, 0.5f, 1), gsValueNoise(5, x, 0));
  // The second octave doubles x, shifts the seed by 151 and weighs 0.5; dividing by the weights'
  // sum, 1 + 0.5, keeps the range of a single octave.
  float expected = (gsValueNoise(5, x, 0) + 0.5f * gsValueNoise(5 + 151, 2 * x, 0)) / 1.5f;
  EXPECT_FLOAT_EQ(gsFractalNoise(5, x, 0, 0.5f, 2), expected);
  EXPECT_EQ(gsFractalNoise(5, x, 0, 0.5f, 0), 0.0f);  // no octaves: 0, not 0/0
}
