// The trail ribbon: the arc's bulge and short way round, the shortened ends,
// the colour cycle and the recorded strip.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/qxPrim.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/course/ssTrailRibbon.h"
#include "tests/special_stage/ssDrawCapture.h"
#include "tests/special_stage/ssTestFixture.h"

namespace {

TEST(SsTrailRibbonArc, BulgeAndTheShortArcBetweenTheAngles) {
  struct Case {
    QX_VECTOR p0, p1;
    float a, b, amp, mid, span;
  };
  const Case cases[] = {
      {{80, 0, 0}, {0, 0, 0}, 30000, 34000, 30, 32000, 4000},
      {{0, 100, 0}, {0, 0, 0}, 30000, 34000, 30, 32000, 4000},
      {{40, 0, 0}, {0, 0, 0}, 30000, 34000, 7.5f, 32000, 4000},
      {{80, 0, 0}, {0, 0, 0}, 4096, 61440, 30, 65535.5f, 8191},  // through the top
      {{80, 0, 0}, {0, 0, 0}, 0, 32767, 0, 16383.5f, 32767},      // half a turn: flat
      {{80, 0, 0}, {0, 0, 0}, 0, 30037, 15, 15018.5f, 30037},     // half way down to flat
      {{0.5f, 0, 0}, {0, 0, 0}, 100, 200, 30.0f / 6400.0f, 150, 100},
  };
  for (const Case& c : cases) {
    float mid = 0, span = 0;
    EXPECT_NEAR(ssTrailBulge(&c.p0, &c.p1, c.a, c.b, &mid, &span), c.amp, 5e-3f) << c.a << " " << c.b;
    EXPECT_EQ(mid, c.mid) << c.a << " " << c.b;
    EXPECT_EQ(span, c.span) << c.a << " " << c.b;
  }
}

TEST(SsTrailRibbonArc, ColoursCycleAlongTheRibbon) {
  ss::CTrailRibbon r;
  EXPECT_EQ(r.RingColor(0), 0xFFFFFFFFu);
  EXPECT_EQ(r.RingColor(7), 0x87FFFFFFu);  // f = 0.117: red 0.533 × 255, truncated
  EXPECT_EQ(r.Count(), 16);
}

class SsTrailRibbon : public sstest::SsFrame {};

TEST_F(SsTrailRibbon, UpdateSamplesTheArcAndRingsItsShortenedCopy) {
  ss::CTrailRibbon r;
  const QX_VECTOR a{3, 0, 0}, b{0, -30, 0};
  r.Update(&a, &b, 16384, 32767, 100, 400);
  EXPECT_EQ(r.Updates(), 1u);
  // Section-space samples: 0 at a, 15 at b; distances spread evenly.
  EXPECT_EQ(r.Point(0)->x, 3.0f);
  EXPECT_EQ(r.Point(15)->y, -30.0f);
  EXPECT_EQ(r.Distance(0), 100.0f);
  EXPECT_EQ(r.Distance(5), 200.0f);
  EXPECT_EQ(r.Distance(15), 400.0f);
  // The rings were built around the shortened ends: a end of length 3 is
  // the origin; a ring is a hexagon of radius 0.5 around its sample.
  QX_VECTOR centre{0, 0, 0};
  for (int k = 0; k < 6; ++k) qxVecAdd(&centre, &centre, r.RingPoint(0, k));
  EXPECT_NEAR(centre.x / 6, 0.0f, 1e-4f);
  EXPECT_NEAR(centre.y / 6, 0.0f, 1e-4f);
  EXPECT_NEAR(qxVecDistance(r.RingPoint(0, 0), r.RingPoint(0, 3)), 1.0f, 1e-4f);
  // The next update keeps these as the previous samples.
  const QX_VECTOR c{10, 10, 0};
  r.Update(&c, &b, 0, 5000, 500, 600);
  EXPECT_EQ(r.PrevPoint(0)->x, 3.0f);
  EXPECT_EQ(r.PrevDistance(15), 400.0f);
  EXPECT_EQ(r.Point(0)->x, 10.0f);
}

TEST_F(SsTrailRibbon, DrawRecordsOneStripOf230Vertices) {
  ss::CTrailRibbon r;
  const QX_VECTOR a{-20, -25, 0}, b{20, -25, 0};
  r.Update(&a, &b, 20000, 45000, 0, 300);
  r.Draw(33);
  const auto prims = sstest::recordsOf<SS_DRAW_PRIM>(sstest::recordedOn(33), kSsDrawPrim);
  ASSERT_EQ(prims.size(), 1u);
  const SS_DRAW_PRIM& p = *prims[0];
  EXPECT_EQ(p.vertexCount, 230);
  EXPECT_EQ(p.vertexKind, 2);
  EXPECT_EQ(p.primType, 1);
  EXPECT_EQ(p.texList, nullptr);
  EXPECT_LT(p.texEntry, 0);
  EXPECT_EQ(p.blend, 0);
  EXPECT_EQ(p.blendSrc, 770u);
  EXPECT_EQ(p.blendDst, 771u);
  EXPECT_EQ(p.blendOp, 32774u);
  EXPECT_EQ(p.flags, kSsPrimDepthTest | kSsPrimDrawNow);
  EXPECT_EQ(p.world.m[0], 1.0f);
  EXPECT_EQ(p.world.m[12], 0.0f);
  const auto* v = static_cast<const QX_PRIM3D_COLOR_VERTEX*>(p.vertices);
  auto same = [](const QX_VECTOR& x, const QX_VECTOR* y) { return x.x == y->x && x.y == y->y && x.z == y->z; };
  EXPECT_TRUE(same(v[0].position, r.RingPoint(1, 0)));
  EXPECT_TRUE(same(v[1].position, r.RingPoint(2, 0)));
  EXPECT_TRUE(same(v[12].position, r.RingPoint(1, 0)));  // the hexagon closes
  EXPECT_TRUE(same(v[13].position, r.RingPoint(2, 0)));
  EXPECT_EQ(v[0].color, r.RingColor(1));
  EXPECT_EQ(v[1].color, r.RingColor(2));
  // Two repeats of segment 0's last vertex, two of segment 1's first.
  EXPECT_TRUE(same(v[14].position, &v[13].position) && same(v[15].position, &v[13].position));
  EXPECT_TRUE(same(v[16].position, r.RingPoint(2, 0)) && same(v[17].position, r.RingPoint(2, 0)));
  EXPECT_TRUE(same(v[18].position, r.RingPoint(2, 0)));
  EXPECT_TRUE(same(v[229].position, r.RingPoint(14, 0)));
}

}  // namespace
