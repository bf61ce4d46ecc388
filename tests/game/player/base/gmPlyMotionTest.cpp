#include <bit>

#include "game/objects/gmDraw.h"
#include "game/player/base/gmPlyMotion.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

using PlyMotionTest = PlyTest;

TEST_F(PlyMotionTest, BlendSteps) {
  const float k12 = std::bit_cast<float>(0x3daaaaabu);
  const float k24 = std::bit_cast<float>(0x3d2aaaabu);
  struct Case {
    int kind, stage, state, prevState, prev, m;
    float step;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 26, 0.125f},  {0, 0, 0, 0, 19, 0, 0.125f},   {0, 0, 0, 20, 0, 0, k12},
      {0, 0, 0, 0, 0, 86, k12},     {1, 0, 0, 0, 0, 86, 0.25f},    {1, 0, 0, 0, 0, 208, k24},
      {0, 0, 0, 0, 0, 208, 0.25f},  {0, 28, 0, 0, 0, 208, k24},    {1, 0, 62, 0, 0, 112, 0.125f},
      {0, 0, 158, 0, 33, 5, k12},   {0, 28, 158, 0, 33, 5, 0.25f}, {2, 0, 0, 0, 0, 0, 0.25f},
  };
  for (const Case& c : cases) {
    gmStageNo = static_cast<int16_t>(c.stage);
    PlyRecord r(c.kind);
    GM_PLY_WORK* p = r.p;
    p->state = c.state;
    p->prevState = c.prevState;
    p->motion = c.prev;
    ASSERT_EQ(gmPlySetMotion(p, c.m), 1);
    EXPECT_EQ(p->models[0].blendStep, c.step) << c.kind << " " << c.m;
    EXPECT_NE(p->models[0].flags & kGmModelBlending, 0u);
    EXPECT_EQ(p->prevMotion, c.prev);
  }
}

TEST_F(PlyMotionTest, CutsAndModelGroups) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.dispFlags |= kGmDispLoop;
  gmPlySetMotion(p, 0);  // from none: a cut
  EXPECT_EQ(p->models[0].flags & kGmModelBlending, 0u);
  EXPECT_EQ(p->models[0].motionId[0], 12u);
  EXPECT_EQ(p->models[0].motionFrame[0], 0.0f);
  EXPECT_EQ(p->obj.dispFlags & kGmDispLoop, 0u);
  gmPlySetMotion(p, 0);  // the same motion again blends
  EXPECT_NE(p->models[0].flags & kGmModelBlending, 0u);
  gmPlySetMotion(p, 27);
  gmPlySetMotion(p, 28);  // another group: the model changes, a cut
  EXPECT_EQ(p->obj.model, &p->models[1]);
  EXPECT_EQ(p->models[1].flags & kGmModelBlending, 0u);
  EXPECT_EQ(p->models[1].motionId[0], 29u);
  gmPlySetMotion(p, 9);  // no blend permission
  EXPECT_EQ(p->obj.model, &p->models[0]);
  EXPECT_EQ(p->models[0].motionId[0], 39u);
  EXPECT_EQ(gmPlySetMotion(p, 212), 0);
  EXPECT_EQ(gmPlySetMotion(p, -1), 0);
  EXPECT_EQ(p->motion, 9);
}

// A cut to a motion that cannot play counts as ended, as it does for every
// other object, so a state waiting on the end goes on: a model that will
// never be built has the end at once; a built one with no motions bound
// marks the motion missing, and its draw reports the end.
TEST_F(PlyMotionTest, ACutToAMotionThatCannotPlayEnds) {
  PlyRecord never;
  never.p->models[0].neverBuilt = 1;
  gmPlySetMotion(never.p, 0);
  EXPECT_NE(never.p->obj.dispFlags & kGmDispEnded, 0u);
  EXPECT_EQ(never.p->models[0].motionId[0], 12u);

  PlyRecord bare;
  bare.p->models[0].flags |= kGmModelBuilt;
  bare.p->obj.dispFlags |= kGmDispEnded;
  gmPlySetMotion(bare.p, 0);
  EXPECT_EQ(bare.p->obj.dispFlags & kGmDispEnded, 0u);  // not before the draw
  EXPECT_EQ(bare.p->models[0].motionMissing, 1);
  EXPECT_EQ(bare.p->models[0].motionId[0], 12u);
}

TEST_F(PlyMotionTest, PlaybackSpeed) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlySetMotion(p, 19);
  struct Case {
    float v, s;
  };
  for (const Case& c : {Case{0.0f, 1.0f}, Case{2.66f, 1.0f}, Case{-4.0f, 1.5f}, Case{21.34f, 8.0f}, Case{100.0f, 8.0f}}) {
    gmPlySetMotionSpeed(p, c.v);
    EXPECT_EQ(p->models[0].motionSpeed[0], c.s) << c.v;
    EXPECT_EQ(p->models[0].motionSpeed[1], c.s) << c.v;
  }
  gmPlySetMotion(p, 22);
  gmPlySetMotionSpeed(p, 10.0f);
  EXPECT_EQ(p->obj.model->motionSpeed[0], 1.0f);
  gmPlySetMotionSpeedByVelocity(p, 6.0f, 8.0f);
  EXPECT_EQ(p->obj.model->motionSpeed[0], 1.0f);  // only motion 39
  gmPlySetMotion(p, 39);
  gmPlySetMotionSpeedByVelocity(p, 6.0f, 8.0f);
  EXPECT_EQ(p->obj.model->motionSpeed[0], 3.75f);
}

TEST_F(PlyMotionTest, FlipKeepsFrameOfMirroredClips) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlySetMotion(p, 0);
  p->models[0].motionFrame[0] = 5.0f;
  gmPlyFlipFacing(p);
  EXPECT_EQ(p->models[0].motionId[0], 72u);
  EXPECT_EQ(p->models[0].motionFrame[0], 5.0f);
  EXPECT_EQ(p->models[0].flags & kGmModelBlending, 0u);
  gmPlySetMotion(p, 19);
  const int32_t prev = p->prevMotion;
  gmPlyFlipFacing(p);  // symmetric: nothing set again
  EXPECT_EQ(p->models[0].motionId[0], 40u);
  EXPECT_EQ(p->prevMotion, prev);
  gmPlyToggleFacing(p);
  EXPECT_EQ(p->obj.dispFlags & kGmDispMirrorX, kGmDispMirrorX);
}

TEST_F(PlyMotionTest, RestoreMotionPutsTheSnapshotBack) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlySetMotion(p, 19);
  gmPlySetMotion(p, 0);  // a cross-fade from 19
  p->models[0].motionFrame[0] = 4.0f;
  p->models[0].blend = 0.5f;
  p->obj.dispFlags |= kGmDispLoop;
  GM_PLY_MOTION_SNAPSHOT snap;
  gmPlyMotionSnapshot(&snap, p);
  gmPlySetMotion(p, 9);  // a state shows something else
  p->motion = 0;
  p->prevMotion = 19;
  p->obj.dispFlags &= ~kGmDispLoop;
  gmPlyRestoreMotion(&snap, p);
  EXPECT_EQ(p->motion, 0);
  EXPECT_EQ(p->prevMotion, 19);
  EXPECT_EQ(p->models[0].motionId[0], 12u);
  EXPECT_EQ(p->models[0].motionFrame[0], 4.0f);
  EXPECT_EQ(p->models[0].blend, 0.5f);
  EXPECT_NE(p->models[0].flags & kGmModelBlending, 0u);
  EXPECT_NE(p->obj.dispFlags & kGmDispLoop, 0u);
}

// The partner's propeller and tail follow its motion: the tail cuts to its
// first three motions and cross-fades into the others, then holds 8 frames.
TEST_F(PlyMotionTest, PartnerTail) {
  PlyRecord r(1);
  GM_PLY_WORK* p = r.p;
  GM_MODEL& prop = p->models[2];
  GM_MODEL& tail = p->models[3];
  struct Step {
    int32_t motion;
    int32_t propeller, tailOn, index;
    uint32_t tailClip, propClip;
    bool blended;
  };
  const Step steps[] = {
      {26, 1, 1, 1, 169, 164, false},
      {39, 1, 1, 3, 170, 165, true},
      {27, 1, 1, 2, 168, 163, false},  // 27 frees the lock
      {28, 0, 1, 1, 169, 164, false},
      {5, 0, 0, -1, 169, 0, false},    // the tail off: its model is left alone
  };
  for (const Step& s : steps) {
    tail.flags &= ~kGmModelBlending;
    gmPlySetMotion(p, s.motion);
    EXPECT_EQ(p->propellerOn, s.propeller) << s.motion;
    EXPECT_EQ(p->tailOn, s.tailOn) << s.motion;
    EXPECT_EQ(p->tailMotion, s.index) << s.motion;
    EXPECT_EQ(tail.motionId[0], s.tailClip) << s.motion;
    if (s.index >= 0) {
      EXPECT_EQ(prop.motionId[0], s.propClip) << s.motion;
    }
    EXPECT_EQ((tail.flags & kGmModelBlending) != 0, s.blended) << s.motion;
    if (s.blended) {
      EXPECT_EQ(p->tailLock, 8);
      EXPECT_EQ(tail.blendStep, 0.125f);
    }
    if (s.tailOn) {
      EXPECT_NE(p->tailDispFlags & kGmDispLoop, 0u);
    }
  }
  EXPECT_EQ(prop.motionId[0], p->obj.model->motionId[0]);  // no tail index: the body's clip
  // Propeller only: the body's clip stays, the tail follows.
  const uint32_t body = p->obj.model->motionId[0];
  p->mode |= 0x40;
  gmPlySetMotion(p, 39);
  EXPECT_EQ(p->obj.model->motionId[0], body);
  EXPECT_EQ(p->tailMotion, 3);
  EXPECT_EQ(p->mode & 0x40, 0u);
  EXPECT_EQ(p->propellerOn, 1);
}

}  // namespace
