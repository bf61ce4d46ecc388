// The background render-target effect: the output slot, the scroll, the
// meshes and their colours.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/manager/effects/gmBgEffect.h"

namespace {

TEST(BgEffect, DefaultsScrollAndAngles) {
  GM_BG_EFFECT_PARAMS p;
  gmBgEffectParamsInit(&p);
  EXPECT_EQ(p.on, 0);
  EXPECT_EQ(p.texIndex, -1);
  EXPECT_EQ(p.colourKind, -1);
  EXPECT_EQ(p.meshKind, -1);
  EXPECT_EQ(p.columns, 1);
  EXPECT_FLOAT_EQ(p.strengthX, 1.0f);
  EXPECT_FLOAT_EQ(p.bandB[2], 1.0f);
  // Offsets stay within 0..1: 1 is taken off only above 1.
  float scroll[4] = {0.9f, 0.0f, 0.5f, 0.95f};
  const float speed[4] = {0.1f, 1.0f, 0.7f, 0.06f};
  gmBgEffectScrollStep(scroll, speed);
  EXPECT_FLOAT_EQ(scroll[0], 1.0f);
  EXPECT_FLOAT_EQ(scroll[1], 1.0f);
  EXPECT_NEAR(scroll[2], 0.2f, 1e-6);
  EXPECT_NEAR(scroll[3], 0.01f, 1e-6);
  for (int i = 0; i < 50; ++i) gmBgEffectScrollStep(scroll, speed);
  for (float s : scroll) {
    EXPECT_GE(s, 0.0f);
    EXPECT_LE(s, 1.0f);
  }
  EXPECT_EQ(gmBgEffectAngle(90.0f), 16383);  // 16383.99..., truncated
  EXPECT_EQ(gmBgEffectAngle(45.5f), 8283);
  EXPECT_EQ(gmBgEffectAngle(-10.0f), -1820);
}

TEST(BgEffect, TheGridIsOneSerpentineStripOfOneTurn) {
  GM_BG_EFFECT_PARAMS p;
  gmBgEffectParamsInit(&p);
  p.columns = 3;
  p.rows = 3;
  EXPECT_EQ(gmBgEffectGridCounts(3, 3), 24);
  EXPECT_EQ(gmBgEffectGridCounts(0, 3), 0);
  std::vector<GM_BG_VERTEX> v(24);
  ASSERT_EQ(gmBgEffectBuildGrid(p, v.data(), 23), 0);  // too small
  ASSERT_EQ(gmBgEffectBuildGrid(p, v.data(), 24), 24);
  // Every grid point is reached, rows run forward then back.
  std::vector<int> seen(16, 0);
  for (const GM_BG_VERTEX& x : v) ++seen[size_t(std::lround(x.y * 3) * 4 + std::lround(x.x * 3))];
  for (int n : seen) EXPECT_GT(n, 0);
  EXPECT_FLOAT_EQ(v[6].x, 1.0f);
  EXPECT_FLOAT_EQ(v[8].x, 1.0f);  // the second row starts where the first ended
  // Every triangle with an area turns the same way.
  int turn = 0;
  for (size_t i = 0; i + 2 < v.size(); ++i) {
    const GM_BG_VERTEX& a = v[i];
    const GM_BG_VERTEX& b = v[i + 1];
    const GM_BG_VERTEX& c = v[i + 2];
    float z = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (i & 1) z = -z;
    if (std::fabs(z) < 1e-6f) continue;
    const int t = z > 0 ? 1 : -1;
    if (!turn) turn = t;
    EXPECT_EQ(t, turn) << i;
  }
  // The band mesh: fixed runs.
  EXPECT_EQ(gmBgEffectBandCounts(), 2 + 6 + 12 + 12 + 10);
  std::vector<GM_BG_VERTEX> bands(42);
  p.edges[0] = 0.2f;
  p.edges[1] = 0.4f;
  p.edges[2] = 0.6f;
  p.edges[3] = 0.8f;
  ASSERT_EQ(gmBgEffectBuildBands(p, bands.data(), 42), 42);
  EXPECT_FLOAT_EQ(bands[1].y, 0.2f);
  EXPECT_FLOAT_EQ(bands[41].y, 1.0f);
}

TEST(BgEffect, VertexColoursNoiseAndBands) {
  GM_BG_EFFECT_PARAMS p;
  gmBgEffectParamsInit(&p);
  p.base[0] = 0.5f;
  p.base[3] = 0.75f;
  float c[4];
  p.colourKind = 0;
  gmBgEffectVertexColour(p, 1, 1, 0.5f, c);
  EXPECT_FLOAT_EQ(c[0], 0.5f);
  EXPECT_FLOAT_EQ(c[3], 0.75f);
  // Bit 0 clear: the band colours do not apply.
  const float a[4] = {0.0f, 0.0f, 0.0f, 1.0f}, b[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::copy(a, a + 4, p.bandA);
  std::copy(b, b + 4, p.bandB);
  const float edges[4] = {0.2f, 0.4f, 0.6f, 0.8f};
  std::copy(edges, edges + 4, p.edges);
  gmBgEffectVertexColour(p, 0, 0, 0.1f, c);
  EXPECT_FLOAT_EQ(c[0], 0.5f);
  p.flags = kGmBgBandColours;
  struct Case {
    float v, want;
  };
  for (const Case& k : {Case{0.1f, 0.0f}, Case{0.3f, 0.5f}, Case{0.5f, 1.0f}, Case{0.7f, 0.5f}, Case{0.9f, 0.0f}}) {
    gmBgEffectBandColour(p, k.v, c);
    EXPECT_NEAR(c[0], k.want, 1e-5) << k.v;
  }
  gmBgEffectVertexColour(p, 0, 0, 0.5f, c);
  EXPECT_FLOAT_EQ(c[0], 0.5f);  // base x band B
  // Equal edges: the blend is complete.
  p.edges[0] = p.edges[1] = 0.3f;
  gmBgEffectBandColour(p, 0.3f, c);
  EXPECT_FLOAT_EQ(c[0], 0.0f);  // band 0 (at or below the first edge): A
  p.edges[0] = 0.29f;
  gmBgEffectBandColour(p, 0.3f, c);
  EXPECT_FLOAT_EQ(c[0], 1.0f);  // band 1 between edges 0.29 and 0.3
  p.edges[0] = p.edges[1] = 0.3f;
  p.edges[2] = p.edges[3] = 0.6f;
  gmBgEffectBandColour(p, 0.6f, c);
  EXPECT_FLOAT_EQ(c[0], 1.0f);  // band 2: B
  // Noise: red and green from the generator in 0..1 times the base, the same
  // for the same seed, blue and alpha the base's.
  p.flags = 0;
  p.colourKind = 1;
  p.columns = 8;
  p.seed = 7;
  float first[4], again[4], other[4];
  gmBgEffectVertexColour(p, 3, 2, 0.5f, first);
  gmBgEffectVertexColour(p, 3, 2, 0.5f, again);
  gmBgEffectVertexColour(p, 4, 2, 0.5f, other);
  EXPECT_EQ(first[0], again[0]);
  for (int k = 0; k < 2; ++k) {
    EXPECT_GE(first[k], 0.0f);
    EXPECT_LE(first[k], p.base[k]);
  }
  EXPECT_FLOAT_EQ(first[2], 1.0f);
  EXPECT_FLOAT_EQ(first[3], 0.75f);
}

TEST(BgEffect, TheOutputSlotTakesOneEffectAtATime) {
  GM_BG_EFFECT* a = gmBgEffectCreate();
  GM_BG_EFFECT* b = gmBgEffectCreate();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(gmBgEffectRequest(a, 1, 39, 43, 2), 1);
  EXPECT_EQ(gmBgEffectRequest(b, 1, 39, 43, 2), 0);
  EXPECT_EQ(gmBgEffectRequest(a, 0, 39, 43, 2), 1);  // its own slot again
  EXPECT_EQ(a->mode, 0);
  gmBgEffectReleaseStart(a);
  EXPECT_EQ(gmBgEffectReleasePoll(a), 1);
  EXPECT_EQ(gmBgEffectRequest(b, 1, 39, 43, 2), 1);
  gmBgEffectDestroy(a);
  gmBgEffectDestroy(b);
}

}  // namespace
