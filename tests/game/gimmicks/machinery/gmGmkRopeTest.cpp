// The swing rope: its length and model by the record, the pendulum's step,
// pumping and jump-off speeds, and in the gimmick test world the grab, the
// settling at rest, the jump refused after a grab, the fall of the held-out
// ropes and the rider lost while carried.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/gimmicks/machinery/gmGmkRope.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"

namespace gmktest {
namespace {

TEST(GmkRopeMathTest, LengthAndModelByByte6) {
  struct Case {
    int8_t b6;
    int32_t length, model;
  };
  const Case cases[] = {{0, 64, 0}, {19, 76, 0}, {20, 76, 2}, {49, 95, 2}, {50, 96, 1}, {100, 128, 1}, {-50, 32, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(gmGmkRopeLength(c.b6), c.length) << int(c.b6);
    EXPECT_EQ(gmGmkRopeModel(c.b6), c.model) << int(c.b6);
  }
}

TEST(GmkRopeMathTest, AngleStepIsFastAtTheBottomAndSlowAtTheTurn) {
  // ((|A| - |T|) / 20480, at most 0.55, + 0.05) x 1920, toward A.
  EXPECT_EQ(gmGmkRopeStep(0x4000, 0), int32_t((16384.0f / 20480.0f * 0 + 0.55f + 0.05f) * 1920.0f));
  EXPECT_EQ(gmGmkRopeStep(0x4000, 0x4000), 0x4000 + 96);
  EXPECT_EQ(gmGmkRopeStep(-0x4000, 0), -int32_t(0.6f * 1920.0f));
  EXPECT_EQ(gmGmkRopeStep(2048, 0), int32_t((0.1f + 0.05f) * 1920.0f));
  EXPECT_EQ(gmGmkRopeStep(0, 0), 96);
}

TEST(GmkRopeMathTest, PumpingByStickAndSwingSize) {
  struct Case {
    const char* what;
    int32_t a, t, s, back, forward;
  };
  const Case cases[] = {
      {"big, swinging back, stick back", -4000, 0, -100, -4132, -4000},
      {"big, swinging back, stick forward", -4000, 0, 100, -3969, -4000},
      {"big, swinging forward, stick forward", 4000, 0, 100, 4000, 4132},
      {"big, swinging forward, stick back", 4000, 0, -100, 4000, 3969},
      {"big, no stick", 4000, 0, 0, 4000, 4000},
      {"big by the angle alone", -100, 2000, -1, -232, -100},
      {"small, stick back", 0, 0, -1, -1792, 0},
      {"small, stick forward", 0, 0, 1, 0, 1792},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(gmGmkRopePumpBack(c.a, c.t, c.s), c.back);
    EXPECT_EQ(gmGmkRopePumpForward(c.a, c.t, c.s), c.forward);
  }
}

TEST(GmkRopeMathTest, JumpOffSpeed) {
  struct Case {
    const char* what;
    int32_t a, t;
    int8_t b6;
    float x, y;
  };
  const Case cases[] = {
      {"at rest: straight up", 0, 0, 0, 0.0f, 4.0f},
      {"same signs", 1000, 2000, 0, 800.0f, 4600.0f},
      {"longer rope scales both", 1000, 2000, 100, 800.0f * 1.01f, 4600.0f * 1.01f},
      {"opposite signs, small sum: X turned", -1000, 2000, 0, 800.0f, 4600.0f},
      {"opposite signs, big sum: straight up", -4000, 1000, 0, 0.0f, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float x = 0.0f, y = 0.0f;
    gmGmkRopeJumpSpeed(c.a, c.t, c.b6, &x, &y);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
  }
}

TEST(GmkRopeMathTest, MotionFrameFollowsTheAngle) {
  EXPECT_FLOAT_EQ(gmGmkRopeFrame(0, 0.0f, 60.0f), 30.0f);
  EXPECT_FLOAT_EQ(gmGmkRopeFrame(0x4000, 0.0f, 60.0f), 15.0f);
  EXPECT_FLOAT_EQ(gmGmkRopeFrame(-0x8000, 0.0f, 60.0f), 45.0f);  // held to a quarter turn
}

class GmkRopeTest : public GmkWorld {
 public:
  GM_GMK_ROPE* grabAt(uint16_t type, float px, float py) { return grab(type, px, py); }

 protected:
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  GM_GMK_ROPE* grab(uint16_t type, float px, float py) {
    begin();
    return grabInStage(type, px, py);
  }
  // The same in the stage begun already.
  GM_GMK_ROPE* grabInStage(uint16_t type, float px, float py) {
    put(0, 600.0f);
    put(1, 560.0f);
    GmkRec r;
    r.type = type;
    r.x = 1000.0f;
    r.y = kGmkStandY - 40.0f;
    GM_OBJ_WORK* o = spawn(r);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    put(0, px, py);
    for (int i = 0; i < 4 && ply[0]->state != 107; ++i) step();
    EXPECT_EQ(ply[0]->state, 107);
    step();  // the grab frame's swing
    return gmGmkWork<GM_GMK_ROPE>(o);
  }
};

TEST_F(GmkRopeTest, HangingRopeAtRestSettlesAndRefusesTheJumpForTenFrames) {
  GM_GMK_ROPE* w = grab(kGmGmkRopeTypeHang, 1000.0f, kGmkStandY);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  EXPECT_EQ(o->main2, gmGmkRopeSwing);  // the first swing frame has run
  EXPECT_EQ(o->word[1].i, 0);
  EXPECT_EQ(o->word[2].i, 0);
  EXPECT_NE(ply[0]->action & kGmPlyAcPose, 0u);
  // The distance has its own field: the object layer's flags stay as made.
  EXPECT_GT(w->distance, 0);
  EXPECT_EQ(w->so.stageFlags & 0xFFFFu, 0u);
  const uint32_t count = o->word[0].u & 0xFF;
  EXPECT_GT(count, 0u);
  for (uint32_t i = 1; i < count; ++i) {
    ply[0]->pressed = 0x1000;
    step();
    EXPECT_EQ(ply[0]->state, 107) << i;
  }
  ply[0]->pressed = 0x1000;
  restart();
  step();
  EXPECT_EQ(ply[0]->state, 17);
  EXPECT_EQ(o->main2, gmGmkRopeFree);
  EXPECT_EQ(gmObjGet(w->rider), nullptr);
  EXPECT_FLOAT_EQ(ply[0]->obj.speed.y, -4.0f);
  EXPECT_EQ(ply[0]->action & kGmPlyAcPose, 0u);
}

// A held-out rope grabbed at 40 along falls from its quarter turn and
// swings through the bottom to the other side.
void heldOutFalls(GmkRopeTest& t, uint16_t type, float px, int32_t start) {
  GM_GMK_ROPE* w = t.grabAt(type, px, kGmkStandY - 40.0f - 32.0f + 13.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  EXPECT_EQ(w->distance, 40 + 6);  // and 6 more each swing frame, up to 96
  bool crossed = false;
  for (int i = 0; i < 60; ++i) {
    t.step();
    if ((o->word[2].i > 0) == (start < 0)) crossed = true;
  }
  EXPECT_TRUE(crossed);
  EXPECT_EQ(w->distance, 96);
}

TEST_F(GmkRopeTest, LeftRopeFallsFromMinusAQuarterTurn) { heldOutFalls(*this, kGmGmkRopeTypeLeft, 960.0f, -0x4000); }
TEST_F(GmkRopeTest, RightRopeFallsFromAQuarterTurn) { heldOutFalls(*this, kGmGmkRopeTypeRight, 1040.0f, 0x4000); }

TEST_F(GmkRopeTest, HangingRopeStartsFromAQuarterOfTheRidersSpeed) {
  begin();
  GmkRec r;
  r.type = kGmGmkRopeTypeHang;
  r.y = kGmkStandY - 40.0f;
  struct Case {
    float vx, vy;
    int32_t a;
  };
  // a = trunc(vx / 4); beyond +-240 |vy| / 4 widens it; held to a quarter turn.
  const Case cases[] = {{400.0f, 800.0f, 100},     {1000.0f, 800.0f, 450},  {-1000.0f, -800.0f, -450},
                        {960.0f, 8.0f, 240},       {964.0f, 8.0f, 243},     {90000.0f, 0.0f, 0x4000},
                        {-90000.0f, 0.0f, -0x4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vx);
    GM_OBJ_WORK* o = spawn(r);
    ASSERT_NE(o, nullptr);
    put(0, r.x, kGmkStandY);
    ply[0]->state = 0;
    ply[0]->obj.speed = GM_VEC3{c.vx, c.vy, 0.0f};
    gmGmkRopeGrab(&gmStageObj(o)->box[2], &ply[0]->box[kGmPlyBoxTouch]);
    EXPECT_EQ(o->word[1].i, c.a);
    EXPECT_EQ(ply[0]->obj.speed.x, 0.0f);
    EXPECT_EQ(o->main2, gmGmkRopeSwingFirst);
    // A rider already held (state 107) is not taken again.
    const int32_t before = o->word[1].i;
    ply[0]->obj.speed.x = 4000.0f;
    gmGmkRopeGrab(&gmStageObj(o)->box[2], &ply[0]->box[kGmPlyBoxTouch]);
    EXPECT_EQ(o->word[1].i, before);
    kill(gmObjHandle(o));
  }
}

// The rope's models with the hold node (13) and one motion that carries the
// hold node 80 units across as the swing's frame goes from first to last:
// the rider hangs from wherever the node is drawn.
TEST_F(GmkRopeTest, RiderFollowsTheHoldNodeThroughTheSwing) {
  begin();
  ModelFileDesc d = modelSampleDesc();
  d.textures.reset();
  d.nodeNames.reset();
  ModelObjectDesc& obj = *d.object;
  for (int i = int(obj.nodes.size()); i <= kGmGmkRopeHoldNode; ++i)
    obj.nodes.push_back({.matrix = int16_t(i), .translation = {0, 0, 0}});
  modelLinkTree(obj.nodes);
  KybArchive models;
  for (int i = 0; i < 3; ++i) models.members.push_back({.name = "ROPE" + std::to_string(i), .data = modelWrite(d)});
  modelSetOf(kGmGmkRopeModelSlot, kybWrite(models), {}, -1);
  MotionDesc swing{.flags = 0x1 | 0x40000, .start = 0, .end = 60};
  swing.tracks.push_back({.target = 0x700, .kind = 0x40 | 2, .index = kGmGmkRopeHoldNode,
                          .keys = writeKeys<VectorKey>({{0, -40, 0, -40}, {60, 40, 0, 40}})});
  KybArchive motions;
  motions.members.push_back({.name = "SWING", .data = modelWrite({.chunks = {motionChunk(swing)}})});
  place(kGmGmkRopeMotionSlot, kybWrite(motions));

  GM_GMK_ROPE* w = grabInStage(kGmGmkRopeTypeRight, 1040.0f, kGmkStandY - 59.0f);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->so.obj.model, nullptr);
  float lo = 1e9f, hi = -1e9f;
  int moves = 0;
  float last = ply[0]->obj.pos.x;
  for (int i = 0; i < 240 && gmObjGet(w->rider); ++i) {
    step();
    const float x = ply[0]->obj.pos.x;
    // Each frame the rider takes the node drawn the frame before, in world
    // space: the swing's end points lie 40 units either side of the rope.
    EXPECT_NEAR(x, w->node.m[12], 60.0f) << i;
    EXPECT_NEAR(x, 1000.0f, 70.0f) << i;
    if (x != last) ++moves;
    last = x;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  EXPECT_GT(moves, 100);
  EXPECT_GT(hi - lo, 30.0f);
}

TEST_F(GmkRopeTest, CarriedLeadLetsGoAndTheRopeSwingsToRest) {
  GM_GMK_ROPE* w = grab(kGmGmkRopeTypeRight, 1040.0f, kGmkStandY - 59.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  steps(5);
  ply[0]->status |= kGmPlyStCarried;
  step();
  EXPECT_EQ(o->main2, gmGmkRopeFree);
  EXPECT_EQ(gmObjGet(w->rider), nullptr);
  ply[0]->status &= ~kGmPlyStCarried;
  for (int i = 0; i < 2000 && (o->word[1].i != 0 || o->word[2].i != 0); ++i) step();
  EXPECT_EQ(o->word[1].i, 0);
  EXPECT_EQ(o->word[2].i, 0);
}

}  // namespace
}  // namespace gmktest
