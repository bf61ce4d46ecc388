// The jet float on a jet wall with a column of eight segments: entry, lift
// and decay, the wobble and its random order, the motion choice, the scaled
// constants and the release.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/objects/gmDraw.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReactJet.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/player/react/gmPlyReactGmkFixture.h"
#include "tests/support/worlds/gmTestJetWall.h"

namespace gmtest {
namespace {

using PlyJetTest = PlyReactGmkTest;

constexpr float kJetX = 200.0f, kJetY = 600.0f;

struct JetRig {
  PlyRecord r;
  TestJetWall* wall;
  JetRig(uint8_t dir, int count, int active, uint32_t seed, float px, float py) {
    wall = testJetWallCreate(kJetX, kJetY, dir, count, active);
    r.p->obj.pos = GM_VEC3{px, py, 3.0f};
    gmRandSeed = seed;
    gmPlyJetWallFloat(r.p, &wall->wall.stage.obj);
  }
  ~JetRig() {
    if (!wall) return;
    wall->wall.stage.obj.flags |= kGmObjKill;
    for (const GM_OBJ_HANDLE h : wall->column.seg)
      if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
  }
  GM_JET_SLOT& slot() { return wall->wall.slot[0]; }
};

TEST_F(PlyJetTest, EntryKeepsTheSlotRecordAndTakesTheColumnDepth) {
  for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
    uint32_t expect = seed;
    const float sign = (gmRandStep(expect) & 1u) ? -1.0f : 1.0f;
    JetRig g(kGmJetUp, 8, 8, seed, kJetX, kJetY);
    ASSERT_NE(g.wall, nullptr);
    testJetSegment(g.wall, 0)->so.obj.pos.z = -7.0f;
    GM_PLY_WORK* p = g.r.p;
    EXPECT_EQ(gmRandSeed, expect);  // one step at entry
    EXPECT_EQ(g.slot().sign, sign) << seed;
    EXPECT_EQ(p->state, 143);
    EXPECT_EQ(p->motion, 144);
    EXPECT_EQ(g.slot().entryDepth, 3.0f);
    EXPECT_EQ(g.slot().entryScale, 1.0f);
    EXPECT_EQ(p->obj.pos.z, 0.0f);  // the first segment's depth at entry
    EXPECT_EQ(p->obj.moveFlags & (kGmMoveGravity | 0x2200u), 0x2200u);
    EXPECT_NE(p->action & 0x20000000u, 0u);
  }
}

TEST_F(PlyJetTest, LiftDecaysAndTheWobbleDrawsInOrder) {
  const uint32_t seed = 12345;
  JetRig g(kGmJetUp, 8, 8, seed, kJetX, kJetY - 128.0f);
  ASSERT_NE(g.wall, nullptr);
  GM_PLY_WORK* p = g.r.p;
  uint32_t s = seed;
  gmRandStep(s);
  const float H = 512.0f;
  const float d = 128.0f;
  const float lift = 13.5f - (13.5f - 6.0f) * d / H;
  const float q = 512.0f / H * 0.075f;
  const float decay = q - q * d / H;
  p->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  step(p);
  EXPECT_FLOAT_EQ(g.slot().initLift, lift);
  EXPECT_FLOAT_EQ(g.slot().lift, lift - decay);
  EXPECT_FLOAT_EQ(p->obj.pos.y, kJetY - 128.0f - (lift - decay));
  // The first wobble target: the sign flips, then two draws (scale, depth);
  // the arrival (x already on the wall) draws the motion.
  const float sign = (gmRandStep(s) & 1u) ? 1.0f : -1.0f;  // flipped from the entry's
  uint32_t t = seed;
  const float entrySign = (gmRandStep(t) & 1u) ? -1.0f : 1.0f;
  EXPECT_EQ(sign, -entrySign);
  s = seed;
  gmRandStep(s);
  const uint32_t r1 = gmRandStep(s);
  const uint32_t r2 = gmRandStep(s);
  EXPECT_FLOAT_EQ(g.slot().targetScale, 1.0f + sign * static_cast<float>(r1 % 450) * 0.001f);
  EXPECT_FLOAT_EQ(g.slot().targetDepth, sign * static_cast<float>(r2 % 25));
  const uint32_t pick = gmRandStep(s) % 3;
  const int32_t expectMotion = pick == 0 ? ((gmRandStep(s) & 1u) ? 150 : 148) : (pick == 1 ? 148 : 150);
  EXPECT_EQ(p->motion, expectMotion);
  EXPECT_EQ(gmRandSeed, s);
  EXPECT_EQ(g.slot().stage, 2);
  // The lift never falls below its least.
  for (int f = 0; f < 200; ++f) step(p);
  EXPECT_GE(g.slot().lift, 6.0f);
}

TEST_F(PlyJetTest, FirstMotionNeverTheTablesFirst) {
  bool laterFirst = false;
  for (uint32_t seed = 0; seed < 40; ++seed) {
    for (const uint8_t dir : {kGmJetUp, kGmJetRight}) {
      frame();  // the last rig's objects go
      const bool sideways = dir == kGmJetRight;
      JetRig g(dir, 8, 8, seed, kJetX, kJetY);
      GM_PLY_WORK* p = g.r.p;
      step(p);
      ASSERT_EQ(g.slot().stage, 2);
      EXPECT_NE(p->motion, sideways ? 145 : 146) << seed;
      EXPECT_EQ(p->motion % 2, sideways ? 1 : 0);
      for (int i = 0; i < 4; ++i) {
        p->obj.dispFlags |= kGmDispEnded;
        step(p);
        if (p->motion == (sideways ? 145 : 146)) laterFirst = true;
      }
    }
  }
  EXPECT_TRUE(laterFirst);
}

TEST_F(PlyJetTest, ScaledConstantsFollowTheColumnExtent) {
  struct Case {
    uint8_t mode;
    float top;  // the top active segment's offset along the blow direction
    float liftScale;
  };
  const Case cases[] = {
      {0, 448.0f, 1.0f}, {kGmJetScaled, 512.0f, 1.0f}, {kGmJetScaled, 256.0f, 0.5f}, {kGmJetScaled, 384.0f, 0.75f},
  };
  for (const Case& c : cases) {
    JetRig g(kGmJetUp, 8, 8, 1, kJetX, kJetY);
    g.wall->wall.scaleMode = c.mode;
    testJetSegment(g.wall, 7)->offset[1] = c.top;
    step(g.r.p);
    EXPECT_FLOAT_EQ(g.slot().initLift, 13.5f * c.liftScale) << c.top;
    EXPECT_FLOAT_EQ(g.slot().decay, 0.075f) << c.top;  // the decay is not scaled
  }
}

TEST_F(PlyJetTest, EasingWithoutExtentUsesTheLowerFactor) {
  // One active segment: the extent from the first segment to itself is 0,
  // the wobble eases by A2 and B2 alone and stays finite.
  for (const uint8_t active : {uint8_t{1}, uint8_t{0}}) {
    JetRig g(kGmJetUp, 8, active, 99, kJetX, kJetY);
    GM_PLY_WORK* p = g.r.p;
    p->obj.word[0].i = 1;  // a target is set: no draw this frame
    g.slot().targetScale = 1.2f;
    g.slot().targetDepth = 10.0f;
    step(p);
    EXPECT_FLOAT_EQ(p->obj.scale.x, 1.0f + 0.2f * 0.175f);
    EXPECT_EQ(p->obj.scale.y, p->obj.scale.x);
    EXPECT_FLOAT_EQ(p->obj.pos.z, 10.0f * 0.35f);
  }
}

TEST_F(PlyJetTest, ReleaseAlongTheBlowDirection) {
  struct Case {
    uint8_t dir;
    float lift;
    float vx, vy;
  };
  const Case cases[] = {
      {kGmJetUp, 6.0f, 0.0f, -4.7f},      {kGmJetUp, 10.0f, 0.0f, -7.0f},  {kGmJetLeft, 6.0f, -6.0f, 0.0f},
      {kGmJetDown, 10.0f, 0.0f, 7.0f},    {kGmJetRight, 6.0f, 6.0f, 0.0f}, {kGmJetRight, 10.0f, 7.0f, 0.0f},
  };
  for (const Case& c : cases) {
    JetRig g(c.dir, 8, 8, 1, kJetX, kJetY);
    GM_PLY_WORK* p = g.r.p;
    g.slot().startSeg = kGmJetNoSegment;
    g.slot().lift = c.lift;
    step(p);
    EXPECT_FLOAT_EQ(p->obj.speed.x, c.vx) << int(c.dir) << " " << c.lift;
    EXPECT_FLOAT_EQ(p->obj.speed.y, c.vy) << int(c.dir) << " " << c.lift;
    EXPECT_EQ(g.slot().releaseTimer, 20.0f);
    EXPECT_NE(p->obj.moveFlags & kGmMoveGravity, 0u);
    EXPECT_EQ(p->obj.moveFlags & 0x2200u, 0u);
    EXPECT_NE(p->mode & 0x20000000u, 0u);
    for (int f = 0; f < 19; ++f) step(p);
    EXPECT_EQ(p->state, 143);
    step(p);
    EXPECT_EQ(p->state, 16);
  }
  // A contact ends the release at once.
  JetRig g(kGmJetUp, 8, 8, 1, kJetX, kJetY);
  g.slot().startSeg = kGmJetNoSegment;
  step(g.r.p);
  g.r.p->obj.moveFlags |= 0x2u;
  step(g.r.p);
  EXPECT_EQ(g.r.p->state, 16);
}

}  // namespace
}  // namespace gmtest
