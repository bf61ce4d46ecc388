/*
 * Checks the frame drawing by the primitives that reach the harness's recorder. The size rounding
 * is tested alone as plain arithmetic. The mirrored frame is recorded under a draw key, so its
 * test has to swap, acquire and execute the list before any draw appears. The tiled frame draws
 * during the call itself, and its test reads the shared draw and state logs straight afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/ui/uiDrawHarness.h"
#include "ui/dmFrame.h"

namespace {

using uitest::gDraws;
using uitest::gLog;

// Only an identity to compare with; the address is not real memory, so nothing on this path may
// read through it.
QX_TEXLIST* const kList = reinterpret_cast<QX_TEXLIST*>(0x1000);

class Frame : public uitest::DrawHarness {};

TEST(FrameSize, RoundsUpToWholePixelsThenToMultiplesOfEight) {
  struct Case {
    float in, out;
  };
  // 96.01 becomes 97 and then 104, while 96 and 0 are already multiples of eight and stay.
  for (const Case& c : {Case{100, 104}, Case{96.5f, 104}, Case{96, 96}, Case{96.01f, 104}, Case{0, 0},
                        Case{1, 8}}) {
    float w = c.in, h = c.in;
    dmFrameRoundSize(&w, &h);
    EXPECT_EQ(w, c.out) << c.in;
    EXPECT_EQ(h, c.out) << c.in;
  }
}

TEST_F(Frame, MirroredFrameLiesThirtyTwoPixelsOutsideTheRectangle) {
  // Rectangle 200 x 100 around (480, 360) in the 960-wide picture: left 380,
  // right 580, top 310, bottom 410; the centre anchor moves x by 160.
  dmFrameDrawMirrored(40, kList, 480, 360, 200, 100, 3.5f);
  kyDrawListSwap();
  renderAcquire();
  // Cleared before the key is executed, so the three draws counted below come from that execution
  // alone.
  gDraws.clear();
  kyRenderFrameReset();
  kyDrawExecute(40, 0, 0);
  EXPECT_EQ(kyDrawSortedCount(), 0u);  // drawn at once, not sorted
  ASSERT_EQ(gDraws.size(), 3u);
  const float xs[4] = {348 + 160, 380 + 160, 580 + 160, 612 + 160};
  // U runs 0 to 1, holds at 1 across the rectangle, then runs back, so the right border mirrors
  // the left and the middle stretches the texture's edge.
  const float us[4] = {0, 1, 1, 0};
  struct Strip {
    float upperY, lowerY, upperV, lowerV;
  };
  const Strip strips[3] = {{278, 310, 0, 1}, {310, 410, 1, 1}, {410, 442, 1, 0}};  // top, middle, bottom
  for (int s = 0; s < 3; ++s) {
    const uitest::PrimDraw& d = gDraws[s];
    EXPECT_TRUE(d.is3D);
    EXPECT_EQ(d.mode, 1);
    EXPECT_EQ(d.texList, kList);
    EXPECT_EQ(d.texIndex, 0);
    EXPECT_EQ(d.clampU, 1u);
    EXPECT_EQ(d.clampV, 1u);
    std::vector<float> xy, uv;
    for (int c = 0; c < 4; ++c) {
      xy.insert(xy.end(), {xs[c], strips[s].upperY, xs[c], strips[s].lowerY});
      uv.insert(uv.end(), {us[c], strips[s].upperV, us[c], strips[s].lowerV});
    }
    EXPECT_EQ(d.xy, xy) << "strip " << s;
    EXPECT_EQ(d.uv, uv) << "strip " << s;
    EXPECT_EQ(d.colour, std::vector<uint32_t>(8, 0xffffffffu));
  }
}

TEST_F(Frame, TiledFrameRoundsItsSizeAndRepeatsEveryEightPixels) {
  struct Case {
    float w, drawn;
  };
  for (const Case& c : {Case{100, 104}, Case{96.5f, 104}, Case{96, 96}}) {
    // Both logs must start empty for each case, or the exact counts below would add up across
    // cases.
    gDraws.clear();
    gLog.clear();
    dmFrameDrawTiled(kList, 5, 480, 360, c.w, 60);  // 60 is drawn 64 high
    ASSERT_EQ(gDraws.size(), 9u);
    const float l = 480 - c.drawn / 2 + 160, r = 480 + c.drawn / 2 + 160;
    const float t = 328, b = 392;
    // For width 104, u is 6.5: running from -6.5 to 6.5 gives 13 repeats of 8 pixels, symmetric
    // about the centre.
    const float u = c.drawn / 16, v = 64.0f / 16;
    // Corners, horizontal edges, vertical edges, centre: texture, clamps, piece.
    struct Want {
      int tex;
      uint32_t clampU, clampV;
      float x0, x1, y0, y1, u0, u1, v0, v1;
    };
    // Clamping is off just along the axis that repeats; right and bottom pieces swap their
    // coordinates to mirror the opposite side.
    const Want want[9] = {
        {5, 1, 1, l - 32, l, t - 32, t, 0, 1, 0, 1}, {5, 1, 1, r, r + 32, t - 32, t, 1, 0, 0, 1},
        {5, 1, 1, l - 32, l, b, b + 32, 0, 1, 1, 0}, {5, 1, 1, r, r + 32, b, b + 32, 1, 0, 1, 0},
        {6, 0, 1, l, r, t - 32, t, -u, u, 0, 1},     {6, 0, 1, l, r, b, b + 32, -u, u, 1, 0},
        {7, 1, 0, l - 32, l, t, b, 0, 1, -v, v},     {7, 1, 0, r, r + 32, t, b, 1, 0, -v, v},
        {8, 0, 0, l, r, t, b, -u, u, -v, v},
    };
    for (int i = 0; i < 9; ++i) {
      const Want& w = want[i];
      const uitest::PrimDraw& d = gDraws[i];
      EXPECT_EQ(d.mode, 1);
      EXPECT_EQ(d.texList, kList);
      EXPECT_EQ(d.texIndex, w.tex) << i;
      EXPECT_EQ(d.clampU, w.clampU) << i;
      EXPECT_EQ(d.clampV, w.clampV) << i;
      EXPECT_EQ(d.xy, (std::vector<float>{w.x0, w.y0, w.x0, w.y1, w.x1, w.y0, w.x1, w.y1})) << c.w << " piece " << i;
      EXPECT_EQ(d.uv, (std::vector<float>{w.u0, w.v0, w.u0, w.v1, w.u1, w.v0, w.u1, w.v1})) << c.w << " piece " << i;
    }
    // Unblended state pushed and popped around four groups of strips.
    for (const char* line : {"p3 alphatest 0", "p3 zwrite 0", "p3 ztest 0", "p3 blend 770 771 32774", "fog 0"})
      EXPECT_NE(std::find(gLog.begin(), gLog.end(), line), gLog.end()) << line;
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "p3 begin 4 1 0 0"), 4);
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "end"), 4);
    // Depth zero shows that every pushed state was popped again.
    EXPECT_EQ(kyDrawStateDepth, 0);
  }
}

}  // namespace
