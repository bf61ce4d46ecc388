// The snowfall in the gimmick test world: the period, the pinned jitter, the
// same flakes wherever the view came from, the floors (the higher wins, the
// fade above it, the water as the near layer's floor), the ring's limit, the
// strip of vertices, the floors' registration and the view's rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/kyDraw.h"
#include "game/gimmicks/scenery/gmGmkSnowfall.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmObjSys.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// The tests spawn a snowfall controller and call its parts directly: the jitter, the flake
// generator, the floor list and the vertex builder, then check the draw commands of a whole frame.
// controller makes the object, and flakes runs the generator for one layer and copies the result
// out of the ring. Both layers fill that same ring, so it has to be emptied around each run. Views
// are given as left, right, bottom, top, with y negative downward. Tests that spawn a controller
// kill it at the end.
constexpr int kSnowFar = 0, kSnowNear = 1;

class GmkSnowfallTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(4);
  }
  GM_GMK_SNOWFALL* controller() {
    restart();
    GmkRec r;
    r.type = kGmGmkSnowfallType;
    GM_OBJ_WORK* o = spawn(r);
    return o ? gmGmkWork<GM_GMK_SNOWFALL>(o) : nullptr;
  }
  // The flakes of one layer for a view, the ring emptied first and after.
  static std::vector<GM_SNOW_FLAKE> flakes(GM_GMK_SNOWFALL* w, int layer, const float view[4]) {
    // The generator's flakes are read from index 0 up to count, so anything left from the other
    // layer would be taken for this one's.
    w->ring->count = 0;
    gmGmkSnowfallGenerate(w, layer, view);
    std::vector<GM_SNOW_FLAKE> v(w->ring->flake, w->ring->flake + w->ring->count);
    w->ring->count = 0;
    return v;
  }
  static GM_EVT_REC floorRec() {
    GM_EVT_REC r{};
    r.x = 1;
    r.type = kGmGmkSnowFloorType;
    return r;
  }
};

// The jitter's hash, written out on 64-bit integers cut to 32 bits.
float refHash(int64_t seed) {
  // Products of two 32-bit values fit in 64 bits, so masking after each one gives exact 32-bit
  // wraparound without signed overflow.
  constexpr uint64_t kMask = 0xFFFFFFFFu;
  // A negative seed wraps modulo 2^32 here.
  uint64_t d = uint64_t(seed) & kMask;
  d ^= (d << 13) & kMask;
  const uint64_t inner = ((d * d & kMask) * 15761u + 789251u) & kMask;
  // The subtraction may pass below zero, but unsigned wraparound leaves the low 31 bits right.
  const uint64_t h = ((d * inner & kMask) - 771171059u) & 0x7FFFFFFFu;
  // h runs from 0 to 2^31 - 1, so the quotient lies in 0..2 and the result in -1..1. Times 64 that
  // gives the bound checked on the jitter.
  return 1.0f - float(h) / 1073741824.0f;
}

TEST_F(GmkSnowfallTest, JitterPinned) {
  const GM_SNOW_LAYER& l = gmSnowLayers[kSnowNear];
  for (const auto& [j, i] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {5, 7}, {-3, 12}, {130, -40}, {127, 1000}}) {
    float dx = 0.0f, dy = 0.0f;
    gmGmkSnowfallJitter(j, i, l, &dx, &dy);
    // The remainder keeps the sign of j: 130 becomes 2, but -3 stays -3 and does not become 125.
    const int64_t m = j % 128;
    EXPECT_FLOAT_EQ(dx, refHash(int64_t(i) * 228047 + m * 548341 + 17989) * 64.0f) << j << " " << i;
    EXPECT_FLOAT_EQ(dy, refHash(m * 260639 + int64_t(i) * 324659 + 24077) * 64.0f) << j << " " << i;
    EXPECT_LE(std::fabs(dx), 64.0f);
  }
  // Rows repeat every 128.
  float a = 0, b = 0, c = 0, d = 0;
  gmGmkSnowfallJitter(3, 9, l, &a, &b);
  gmGmkSnowfallJitter(3 + 128, 9, l, &c, &d);
  EXPECT_EQ(a, c);
  EXPECT_EQ(b, d);
}

TEST_F(GmkSnowfallTest, PeriodOf4096AndTheSameFlakesWhereverTheViewCameFrom) {
  GM_GMK_SNOWFALL* w = controller();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gmGmkSnowfallLive(), w);
  EXPECT_EQ(w->layer[0].period, 4096);
  EXPECT_EQ(w->layer[1].period, 4096);
  // The last value before the wrap: one step must bring the counter to 0, not 4096.
  w->layer[0].counter = w->layer[1].counter = 4095;
  step();
  EXPECT_EQ(w->layer[0].counter, 0);
  EXPECT_EQ(w->layer[1].counter, 0);
  // No step runs between the two views, so both are generated at the same counter and can differ
  // only through their rectangles.
  w->layer[kSnowNear].counter = 1000;
  const float a[4] = {0.0f, 400.0f, -300.0f, 0.0f};
  const float b[4] = {200.0f, 700.0f, -300.0f, 0.0f};
  const std::vector<GM_SNOW_FLAKE> fa = flakes(w, kSnowNear, a), fb = flakes(w, kSnowNear, b);
  ASSERT_FALSE(fa.empty());
  // Every flake of the first view inside the second's interior is there too.
  int shared = 0;
  for (const GM_SNOW_FLAKE& f : fa) {
    // The views overlap from 200 to 400. Starting at 300 stays 100 units clear of the second
    // view's left edge, more than the 64 units that jitter can move a flake.
    if (f.x < 300.0f || f.x > 380.0f) continue;
    ++shared;
    // Exact equality is meant: a position worked out relative to the view's edge would differ
    // between the two.
    EXPECT_TRUE(std::any_of(fb.begin(), fb.end(), [&](const GM_SNOW_FLAKE& g) { return g.x == f.x && g.y == f.y; }));
  }
  // Without this the loop could skip every flake and still pass.
  EXPECT_GT(shared, 0);
  kill(gmObjHandle(&w->so.obj));
  EXPECT_EQ(gmGmkSnowfallLive(), nullptr);
}

TEST_F(GmkSnowfallTest, FloorsStopTheNearFlakes) {
  GM_GMK_SNOWFALL* w = controller();
  ASSERT_NE(w, nullptr);
  const float view[4] = {0.0f, 500.0f, -400.0f, 0.0f};
  GM_EVT_REC low = floorRec(), high = floorRec();
  ASSERT_EQ(gmGmkSnowFloorAdd(w, &low, -300.0f, -1000.0f, 1000.0f), 1);
  ASSERT_EQ(gmGmkSnowFloorAdd(w, &high, -200.0f, -1000.0f, 1000.0f), 1);
  // The record is already in the list, so the new height is refused. Had -100 been taken, the fade
  // expected above -200 would no longer match.
  EXPECT_EQ(gmGmkSnowFloorAdd(w, &high, -100.0f, -1000.0f, 1000.0f), 0);
  // The higher floor wins; flakes fade in over the 16 units above it.
  int fading = 0;
  for (const GM_SNOW_FLAKE& f : flakes(w, kSnowNear, view)) {
    EXPECT_GT(f.y, -200.0f);
    // A flake at -192 is 8 units above the floor and gets alpha 0.5; from -184 upward it is
    // opaque.
    const float want = std::min((f.y + 200.0f) / 16.0f, 1.0f);
    EXPECT_FLOAT_EQ(f.c[3], want);
    if (want < 1.0f) ++fading;
  }
  EXPECT_GT(fading, 0);
  // The far layer ignores floors.
  const std::vector<GM_SNOW_FLAKE> far = flakes(w, kSnowFar, view);
  EXPECT_TRUE(std::any_of(far.begin(), far.end(), [](const GM_SNOW_FLAKE& f) { return f.y < -200.0f; }));
  for (const GM_SNOW_FLAKE& f : far) EXPECT_EQ(f.c[3], 1.0f);
  kill(gmObjHandle(&w->so.obj));
}

TEST_F(GmkSnowfallTest, TheWaterIsTheNearLayersFloor) {
  GM_GMK_SNOWFALL* w = controller();
  ASSERT_NE(w, nullptr);
  // The water level is counted downward, so 250 puts the surface at world y -250.
  water(250);
  const float view[4] = {0.0f, 500.0f, -400.0f, 0.0f};
  for (const GM_SNOW_FLAKE& f : flakes(w, kSnowNear, view)) EXPECT_GT(f.y, -250.0f);
  const std::vector<GM_SNOW_FLAKE> far = flakes(w, kSnowFar, view);
  EXPECT_TRUE(std::any_of(far.begin(), far.end(), [](const GM_SNOW_FLAKE& f) { return f.y < -250.0f; }));
  water(kGmNoWater);
  kill(gmObjHandle(&w->so.obj));
}

TEST_F(GmkSnowfallTest, AtMost512FlakesTheRightmostColumnsLosingTheirs) {
  GM_GMK_SNOWFALL* w = controller();
  ASSERT_NE(w, nullptr);
  // Wide enough to ask for more flakes than the ring can hold. Columns are filled from the left,
  // so the ring is full before the right half is reached.
  const float wide[4] = {0.0f, 4000.0f, -2000.0f, 0.0f};
  const std::vector<GM_SNOW_FLAKE> v = flakes(w, kSnowFar, wide);
  EXPECT_EQ(v.size(), kGmSnowRingSize);
  const float maxX = std::max_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.x < b.x; })->x;
  EXPECT_LT(maxX, 2000.0f);
  kill(gmObjHandle(&w->so.obj));
}

TEST_F(GmkSnowfallTest, OneStripOfSixVerticesAFlake) {
  GM_SNOW_RING ring{};
  ring.count = 2;
  ring.flake[0] = GM_SNOW_FLAKE{10.0f, 20.0f, -5.0f, {1.0f, 0.5f, 0.25f, 0.5f}};
  ring.flake[1] = GM_SNOW_FLAKE{40.0f, 50.0f, -5.0f, {1.0f, 1.0f, 1.0f, 0.0f}};
  GM_SNOW_VERT v[12];
  ASSERT_EQ(gmGmkSnowfallMakeVerts(&ring, 6.0f, v), 12u);
  // With size 6 the corners lie 3 units from the centre (10, 20): 7 and 13 across, 17 and 23 up.
  // The first and last vertices are doubled, which makes empty triangles between flakes and lets
  // one strip carry them all.
  const float want[6][4] = {{7, 17, 0, 1}, {7, 17, 0, 1}, {7, 23, 0, 0}, {13, 17, 1, 1}, {13, 23, 1, 0}, {13, 23, 1, 0}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(v[k].x, want[k][0]) << k;
    EXPECT_EQ(v[k].y, want[k][1]) << k;
    EXPECT_EQ(v[k].z, -5.0f);
    EXPECT_EQ(v[k].u, want[k][2]) << k;
    EXPECT_EQ(v[k].v, want[k][3]) << k;
    // Red is the top byte and alpha the lowest. Fractions are cut, not rounded: 0.5 x 255 = 127.5
    // gives 7F and 0.25 x 255 = 63.75 gives 3F.
    EXPECT_EQ(v[k].color, 0xFF7F3F7Fu);
  }
  EXPECT_EQ(v[6].x, 37.0f);
  EXPECT_EQ(v[6].color, 0xFFFFFF00u);
}

TEST_F(GmkSnowfallTest, FloorsRegisterOnlyWithAController) {
  GmkRec r;
  r.type = kGmGmkSnowFloorType;
  r.x = 700.0f;
  r.y = 1000.0f;
  r.p[0] = 0xFC;  // -4: 32 left
  r.p[2] = 10;    // 80 wide
  EXPECT_EQ(spawn(r), nullptr);
  EXPECT_TRUE(recordBack());
  GM_GMK_SNOWFALL* w = controller();
  ASSERT_NE(w, nullptr);
  // Offered again with a controller: registered, and marked never to come
  // back (no object is made).
  EXPECT_EQ(spawn(r), nullptr);
  EXPECT_FALSE(recordBack());
  ASSERT_EQ(w->floors->count, 1u);
  // The record's y counts downward, so its sign is turned. The edges are 700 - 32 = 668 and 668 +
  // 80 = 748.
  EXPECT_EQ(w->floors->floor[0].height, -1000.0f);
  EXPECT_EQ(w->floors->floor[0].left, 668.0f);
  EXPECT_EQ(w->floors->floor[0].right, 748.0f);
  // 64 at most.
  std::vector<GM_EVT_REC> recs(70, floorRec());
  // One floor is already stored, so 63 of the 70 fit and the rest return 0. The records have equal
  // contents, so a repeated record is told by its address and not by its values.
  int added = 0;
  for (GM_EVT_REC& rec : recs) added += gmGmkSnowFloorAdd(w, &rec, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(added, 63);
  kill(gmObjHandle(&w->so.obj));
}

TEST_F(GmkSnowfallTest, DrawsBothLayersAtTheirKeys) {
  GM_GMK_SNOWFALL* w = controller();
  ASSERT_NE(w, nullptr);
  steps(2);
  renderSync();
  EXPECT_EQ(kyDrawHasCommand(gmSnowLayerKeys[kSnowFar], -14), 1);
  EXPECT_EQ(kyDrawHasCommand(gmSnowLayerKeys[kSnowNear], -14), 1);
  // The view's rectangle contains the camera, wider for the far layer.
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  ASSERT_NE(cam, nullptr);
  float nearRect[4], farRect[4];
  gmGmkScreenCornersToWorld(reinterpret_cast<const QX_MATRIX*>(&cam->view),
                            reinterpret_cast<const QX_MATRIX*>(&cam->projection), 0.0f, nearRect);
  // The plane at -512 lies farther from the camera than the one at 0, and the perspective view is
  // wider there.
  gmGmkScreenCornersToWorld(reinterpret_cast<const QX_MATRIX*>(&cam->view),
                            reinterpret_cast<const QX_MATRIX*>(&cam->projection), -512.0f, farRect);
  EXPECT_LT(nearRect[0], cam->eye.x);
  EXPECT_GT(nearRect[1], cam->eye.x);
  EXPECT_GT(farRect[1] - farRect[0], nearRect[1] - nearRect[0]);
  w->so.obj.dispFlags |= kGmDispHidden;
  // New frames are needed before looking again, since the commands found above belong to a frame
  // drawn while the object was still visible.
  steps(2);
  renderSync();
  EXPECT_EQ(kyDrawHasCommand(gmSnowLayerKeys[kSnowNear], -14), 0);
  kill(gmObjHandle(&w->so.obj));
}

}  // namespace
}  // namespace gmktest
