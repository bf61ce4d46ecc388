// The splash area: the trail a standing player lays, the thinning of its
// segments, the wrap segment of a full ring, the records by character kind
// and the segments' end with the area.
#include <gtest/gtest.h>

#include <cmath>

#include "game/gimmicks/scenery/gmGmkSplash.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kSplashAreaX = 640.0f;
constexpr float kSplashAreaY = kGmkStandY;

class GmkSplashTest : public GmkWorld {
 protected:
  GM_GMK_SPLASH* area() {
    if (!started) begin(4);
    GmkRec r;
    r.type = uint16_t(kGmGmkSplashType);
    r.x = kSplashAreaX;
    r.y = kSplashAreaY;
    r.p[0] = uint8_t(-64);
    r.p[1] = uint8_t(-64);
    r.p[2] = 128;
    r.p[3] = 128;
    GM_OBJ_WORK* o = spawn(r);
    return o ? gmGmkWork<GM_GMK_SPLASH>(o) : nullptr;
  }
  // Frames with the player in the area moving sideways by dx a frame (the
  // other player far away).
  void frames(int slot, int n, float dx) {
    for (int i = 0; i < n; ++i) {
      put(slot, kSplashAreaX, kSplashAreaY);
      put(1 - slot, 200.0f);
      ply[slot]->obj.moveDisp.x = dx;
      ply[1 - slot]->obj.moveDisp.x = 0.0f;
      step();
    }
  }
  static int activeCount(const GM_GMK_SPLASH_TRAIL& t) {
    int n = 0;
    for (uint8_t a : t.active) n += a;
    return n;
  }
};

TEST_F(GmkSplashTest, StanderLaysPointsRunnerOnlyThins) {
  GM_GMK_SPLASH* w = area();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(lines("eff z 0").size(), 6u) << "three splashes for each record";
  // A runner gets no points.
  frames(0, 8, 3.0f);
  EXPECT_EQ(activeCount(w->trail[0]), 0);
  // Standing: a point every fourth frame at the head, drifting 4 a frame.
  frames(0, 8, 0.0f);
  const GM_GMK_SPLASH_TRAIL& t = w->trail[0];
  ASSERT_EQ(activeCount(t), 2);
  EXPECT_EQ(t.ring, 2);
  EXPECT_FLOAT_EQ(t.x[0], kSplashAreaX - 9.6f);
  EXPECT_FLOAT_EQ(t.y[1] - t.y[0], -16.0f) << "four frames of drift apart";
  EXPECT_GT(t.y[1], kSplashAreaY - 48.0f);
  // The segment between them is shown and thins by 0.98 while standing...
  GM_OBJ_WORK* seg = gmObjGet(t.seg[0]);
  ASSERT_NE(seg, nullptr);
  EXPECT_FALSE(seg->dispFlags & 0x20u);
  EXPECT_NEAR(seg->scale.y, 16.0f / 64.0f + 0.1f, 1e-5);
  const float before = seg->scale.x;
  frames(0, 1, 0.0f);
  EXPECT_NEAR(seg->scale.x, before * 0.98f, 1e-6);
  // ...and by 0.8 once the player runs, until it breaks off.
  const float running = seg->scale.x;
  frames(0, 1, 3.0f);
  EXPECT_NEAR(seg->scale.x, running * 0.8f, 1e-6);
  frames(0, 20, 3.0f);
  EXPECT_FALSE(t.active[0]) << "thinner than 0.03";
  EXPECT_TRUE(seg->dispFlags & 0x20u);
}

TEST_F(GmkSplashTest, FullRingDrawsTheWrapSegment) {
  GM_GMK_SPLASH* w = area();
  ASSERT_NE(w, nullptr);
  frames(0, 32, 0.0f);
  const GM_GMK_SPLASH_TRAIL& t = w->trail[0];
  ASSERT_EQ(activeCount(t), 8);
  // The newest point's successor is the oldest: a segment with a negative
  // y scale joins them.
  const int newest = (t.ring + 7) & 7;
  GM_OBJ_WORK* wrap = gmObjGet(t.seg[newest]);
  ASSERT_NE(wrap, nullptr);
  EXPECT_FALSE(wrap->dispFlags & 0x20u);
  EXPECT_LT(wrap->scale.y, 0.0f);
}

TEST_F(GmkSplashTest, RecordsByCharacterKindAndSegmentsEndWithTheArea) {
  GM_GMK_SPLASH* w = area();
  ASSERT_NE(w, nullptr);
  const uint8_t kind = ply[1]->kind;
  ply[1]->kind = 1;
  frames(1, 8, 0.0f);
  EXPECT_EQ(activeCount(w->trail[1]), 2);
  EXPECT_EQ(activeCount(w->trail[0]), 0);
  // Two players of one kind share its record.
  ply[1]->kind = 0;
  frames(1, 4, 0.0f);
  EXPECT_EQ(activeCount(w->trail[0]), 1);
  ply[1]->kind = kind;
  GM_OBJ_HANDLE segs[16];
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 8; ++k) segs[r * 8 + k] = w->trail[r].seg[k];
  for (const GM_OBJ_HANDLE h : segs) ASSERT_NE(gmObjGet(h), nullptr);
  kill(gmObjHandle(gmGmkObj(w)));
  steps(3);
  for (const GM_OBJ_HANDLE h : segs) EXPECT_EQ(gmObjGet(h), nullptr);
}

}  // namespace
}  // namespace gmktest
