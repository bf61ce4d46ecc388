// Random generator, float zero test, boss motion end tests and box sides.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/kyMotion.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "graphics/qxMotion.h"

namespace {

TEST(GmRand, SequencesFromKnownSeeds) {
  gmRandSeed = 0;
  EXPECT_EQ(gmRand(), 15470u);
  EXPECT_EQ(gmRand(), 13801u);
  EXPECT_EQ(gmRand(), 47614u);
  EXPECT_EQ(gmRand(), 41745u);
  gmRandSeed = 1;
  EXPECT_EQ(gmRand(), 15496u);
  EXPECT_EQ(gmRand(), 34499u);
  // A private seed steps the same sequence without touching the main one.
  const uint32_t before = gmRandSeed;
  uint32_t own = 0;
  EXPECT_EQ(gmRandStep(own), 15470u);
  EXPECT_EQ(gmRandSeed, before);
  // The second sequence has the same step on a seed of its own.
  gmRand2Seed = 0;
  EXPECT_EQ(gmRand2(), 15470u);
  EXPECT_EQ(gmRand2(), 13801u);
  EXPECT_EQ(gmRandSeed, before);
  EXPECT_EQ(gmRand(), 47474u);
  EXPECT_EQ(gmRand2Seed, 0x35E97E1Au);
}

TEST(GmRand, FloatZeroTest) {
  EXPECT_EQ(gmIsFloatZero(0.0f), 1);
  EXPECT_EQ(gmIsFloatZero(-0.0f), 1);
  EXPECT_EQ(gmIsFloatZero(std::numeric_limits<float>::quiet_NaN()), 1);
  EXPECT_EQ(gmIsFloatZero(std::numeric_limits<float>::denorm_min()), 0);
  EXPECT_EQ(gmIsFloatZero(-std::numeric_limits<float>::denorm_min()), 0);
  EXPECT_EQ(gmIsFloatZero(1.0f), 0);
}

// A model whose controller holds motions with the given (start, end) frames
// in bank 0, built by hand: the end tests read only the records' frames.
struct MotionModel {
  std::vector<QX_MOTION> records;
  std::vector<const QX_MOTION*> chunks;
  KY_MOTION motion{};
  GM_MODEL model{};
  GM_OBJ_WORK obj{};
  explicit MotionModel(std::vector<std::pair<float, float>> frames) {
    for (auto [s, e] : frames) records.push_back(QX_MOTION{0x41, s, e, 0, {}});
    for (const QX_MOTION& r : records) chunks.push_back(&r);
    chunks.resize(4, nullptr);
    motion.chunkCapacity = 4;
    motion.chunks = chunks.data();
    motion.banks[0] = {records.data(), int32_t(records.size()), 0};
    motion.slots[0].id = motion.slots[1].id = -1;
    model.motion = &motion;
    model.motionSpeed[0] = 1.0f;
    obj.model = &model;
  }
};

class BossMotion : public ::testing::Test {
 protected:
  void SetUp() override { gmObjSys.timeStep = 1.0f; }
};

// A part without a model, or whose built model has no motions, will never
// play the motion: it counts as ended at once (so a wait on the end bit goes
// on), the loop bit as asked, nothing else touched.
TEST_F(BossMotion, SetMotionWithoutModelOrControllerEndsAtOnce) {
  for (int withModel = 0; withModel < 2; ++withModel) {
    for (int blend = 0; blend < 2; ++blend) {
      GM_MODEL model{};
      model.motionId[0] = 7;
      GM_OBJ_WORK obj{};
      obj.model = withModel ? &model : nullptr;
      obj.dispFlags = 0xF0F0F0F0u;
      const char* part = withModel ? "a part whose model has no motions" : "a part without a model";
      gmBossSetMotion(3, &obj, 1, blend);
      EXPECT_EQ(obj.dispFlags, 0xF0F0F0FCu) << part << " must count its motion as ended at once";
      EXPECT_EQ(model.motionId[0], 7u);
      EXPECT_EQ(model.flags, 0u);
      gmBossSetMotion(3, &obj, 0, blend);
      EXPECT_EQ(obj.dispFlags, 0xF0F0F0F8u) << part << " must count its motion as ended at once";
    }
  }
}

TEST_F(BossMotion, SetMotionStoresIdAndRestartsOrBlends) {
  MotionModel mm({{0, 10}, {5, 25}});
  mm.model.motionFrame[0] = 4.0f;
  mm.obj.dispFlags = kGmDispEnded;
  gmBossSetMotion(1, &mm.obj, 0, 0);
  EXPECT_EQ(mm.model.motionId[0], 1u);
  EXPECT_EQ(mm.model.motionFrame[0], 0.0f);
  EXPECT_EQ(mm.motion.slots[0].id, 1);
  EXPECT_EQ(mm.obj.dispFlags, 0u);
  mm.model.motionFrame[0] = 6.0f;
  gmBossSetMotion(0, &mm.obj, 1, 1);
  EXPECT_EQ(mm.model.motionId[0], 0u);
  EXPECT_EQ(mm.model.motionId[1], 1u);
  EXPECT_EQ(mm.model.motionFrame[1], 6.0f);
  EXPECT_NE(mm.model.flags & kGmModelBlending, 0u);
  EXPECT_EQ(mm.obj.dispFlags, kGmDispLoop);
}

TEST_F(BossMotion, EndTestOvershootAndNearEnd) {
  // E = end - start - 1 against F = frame + speed * timeStep.
  struct Case {
    float start, end, frame, speed, step;
    bool done;
    float over;
  };
  const Case cases[] = {
      {0, 10, 8.0f, 1.0f, 1.0f, false, 0.0f},   // F = 9 = E
      {0, 10, 8.5f, 1.0f, 1.0f, true, 0.5f},    // F = 9.5
      {5, 25, 18.0f, 0.5f, 2.0f, false, 0.0f},  // E = 19, F = 19
      {5, 25, 18.0f, 1.0f, 2.0f, true, 1.0f},   // F = 20
      {3, 3, 0.0f, 0.0f, 1.0f, true, 1.0f},     // E = -1: done at once
  };
  for (const Case& c : cases) {
    MotionModel mm({{c.start, c.end}});
    mm.model.motionFrame[0] = c.frame;
    mm.model.motionSpeed[0] = c.speed;
    gmObjSys.timeStep = c.step;
    EXPECT_EQ(gmBossIsMotionDone(&mm.obj), c.done ? 1 : 0) << c.start << " " << c.end << " " << c.frame;
    float o = -1.0f;
    EXPECT_EQ(gmBossMotionOvershoot(&mm.obj, &o), c.done ? 1 : 0);
    EXPECT_FLOAT_EQ(o, c.over);
    mm.obj.dispFlags = kGmDispEnded;
    EXPECT_EQ(gmBossIsMotionDone(&mm.obj), 1);
    EXPECT_EQ(gmBossIsMotionNearEnd(&mm.obj, 100.0f), 1);
    EXPECT_EQ(gmBossMotionOvershoot(&mm.obj, nullptr), c.done ? 1 : 0);  // the bit is not read
  }
  // Near end: the overshoot must exceed the step times the fraction.
  MotionModel mm({{0, 10}});
  mm.model.motionFrame[0] = 8.5f;  // o = 0.5 with a step of 1
  gmObjSys.timeStep = 1.0f;
  EXPECT_EQ(gmBossIsMotionNearEnd(&mm.obj, 0.25f), 1);
  EXPECT_EQ(gmBossIsMotionNearEnd(&mm.obj, 0.5f), 0);
  mm.model.motionFrame[0] = 7.0f;
  EXPECT_EQ(gmBossIsMotionNearEnd(&mm.obj, 0.0f), 0);
}

TEST_F(BossMotion, SpeedForFrameCount) {
  MotionModel mm({{0, 10}, {5, 65}});
  EXPECT_FLOAT_EQ(gmBossMotionSpeedFor(&mm.obj, 1, 30.0f), 2.0f);
  EXPECT_FLOAT_EQ(gmBossMotionSpeedFor(&mm.obj, 0, 20.0f), 0.5f);
  EXPECT_EQ(gmBossMotionSpeedFor(&mm.obj, 1, 0.0f), 0.0f);
  EXPECT_EQ(gmBossMotionSpeedFor(&mm.obj, 1, -3.0f), 0.0f);
  GM_OBJ_WORK bare{};
  EXPECT_EQ(gmBossMotionSpeedFor(&bare, 1, 30.0f), 0.0f);
  GM_MODEL noController{};
  bare.model = &noController;
  EXPECT_EQ(gmBossMotionSpeedFor(&bare, 1, 30.0f), 0.0f);
}

GM_HIT_BOX absBox(int16_t x, int16_t y, int16_t w, int16_t h) {
  GM_HIT_BOX b{};
  b.flags = kGmHitAbsolute;
  b.xMin = x;
  b.yMin = y;
  b.xMax = int16_t(x + w);
  b.yMax = int16_t(y + h);
  b.zMax = 1;
  return b;
}

TEST(BossBoxes, OverlapAndSide) {
  const GM_HIT_BOX a = absBox(0, 0, 40, 40);  // centre (20, 20)
  struct Case {
    GM_HIT_BOX b;
    int overlapX, overlapY, side;
    float dx;
  };
  const Case cases[] = {
      {absBox(10, 10, 20, 20), 1, 1, kGmBossSideRight, 0.0f},   // same centre
      {absBox(-30, 5, 20, 20), 0, 1, kGmBossSideLeft, -40.0f},  // level, left
      {absBox(5, -60, 20, 20), 1, 0, kGmBossSideAbove, -5.0f},  // above
      {absBox(5, 60, 20, 20), 1, 0, kGmBossSideBelow, -5.0f},   // below
      {absBox(25, 10, 30, 20), 1, 1, kGmBossSideRight, 20.0f},  // A's right edge reaches B's centre
      {absBox(41, 10, 20, 20), 0, 1, kGmBossSideRight, 31.0f},
  };
  for (const Case& c : cases) {
    float dx = -99.0f;
    EXPECT_EQ(gmBossBoxOverlapX(&a, &c.b, &dx), c.overlapX) << c.b.xMin << "," << c.b.yMin;
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(gmBossBoxOverlapY(&a, &c.b, nullptr), c.overlapY);
    EXPECT_EQ(gmBossBoxSide(&a, &c.b), c.side);
  }
}

TEST(BossSegment, CrossingAtHeight) {
  const GM_VEC3 p{10, 10, 4}, q{0, -10, 0};
  GM_VEC3 out{};
  ASSERT_EQ(gmBossSegmentCrossY(&out, 0.0f, &p, &q), 1);
  EXPECT_FLOAT_EQ(out.x, 5.0f);
  EXPECT_FLOAT_EQ(out.y, 0.0f);
  EXPECT_FLOAT_EQ(out.z, 2.0f);
  EXPECT_EQ(gmBossSegmentCrossY(&out, 20.0f, &p, &q), 0);
  EXPECT_EQ(gmBossSegmentCrossY(&out, -20.0f, &p, &q), 0);
  // Q at the height is the answer, also when P lies there too.
  const GM_VEC3 onLine{3, 7, 9};
  for (const GM_VEC3& other : {p, GM_VEC3{8, 7, 1}}) {
    ASSERT_EQ(gmBossSegmentCrossY(&out, 7.0f, &other, &onLine), 1);
    EXPECT_EQ(out.x, 3.0f);
    EXPECT_EQ(out.y, 7.0f);
    EXPECT_EQ(out.z, 9.0f);
  }
}

}  // namespace
