// Breakable ground (140, 141) and breakable objects (100, 465) in the
// gimmick world: the ground's trigger range, shake, break and return; the
// objects' give, return, break, pieces and zone rows; the zone-6 lights.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/gimmicks/breakable/gmGmkBreakGround.h"
#include "game/gimmicks/breakable/gmGmkBreakObj.h"
#include "game/gimmicks/common/gmGmkDebris.h"
#include "game/objects/gmRand.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Pushes and stands on breakable gimmicks in a small gimmick world and compares what they do with
// worked positions, frame counts and logged lines. The ground tests place the lead by the edge of
// his map box, then step until the ground shakes, breaks and is released. The object tests call
// the push callback directly with a made-up player box, then read the shrunken hit box or the
// debris left in the object list. restart() comes before the action under test, so that cues() and
// lines() can be compared with exact lists.
constexpr float kGroundX = 560.0f;

// Pieces are known by their step function, and those already flagged for removal are left out. The
// tests index the result by piece number, so they rely on the list keeping the order in which the
// pieces were made.
std::vector<GM_GMK_DEBRIS*> debris() {
  std::vector<GM_GMK_DEBRIS*> out;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmEffKind && o->main2 == gmGmkDebrisStep && !(o->flags & kGmObjKill))
      out.push_back(reinterpret_cast<GM_GMK_DEBRIS*>(o));
  return out;
}

class GmkBreakGroundTest : public GmkWorld {
 protected:
  // The lead riding the ground with his map box starting at x + left.
  void standOn(GM_OBJ_WORK* g, float left) {
    GM_OBJ_WORK& po = ply[0]->obj;
    // Solves for the player's x from the wanted left edge: with a mapBox[0] of -6 and left at 70,
    // he is put at the ground's x + 76.
    put(0, g->pos.x + left - float(po.mapBox[0]));
    po.rideOn = g->handle;
  }
  // Frames with the lead kept on the ground (his own step is off).
  void ride(GM_OBJ_WORK* g, int n) {
    for (int i = 0; i < n; ++i) {
      // The ride is renewed before each step, but only while the ground's handle still resolves,
      // so that he never rides an object that is gone.
      if (gmObjGet(g->handle)) ply[0]->obj.rideOn = g->handle;
      step();
    }
  }
};

TEST_F(GmkBreakGroundTest, StartsOnlyWhollyInsideItsRangeThenShakesBreaksAndComesBack) {
  begin(28);
  modelSet(kGmGmkBreakGroundModelSlot, 4, {10.0f, 12.0f}, kGmGmkBreakGroundMotionSlot);
  struct Case {
    const char* name;
    uint16_t type;
    float insideLeft;  // where the lead's map box starts when inside
    int model, motion;
    const char* effect;
  };
  const Case cases[] = {
      {"type 140", 140, 70.0f, 2, 1, "eff z 0"},
      {"type 141, mirrored", 141, -126.0f, 3, 0, "eff z 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_OBJ_WORK* g = spawn(GmkRec{.type = c.type, .x = kGroundX, .y = kGmkFloorY});
    ASSERT_NE(g, nullptr);
    auto* w = gmGmkWork<GM_GMK_BREAK_GROUND>(g);
    EXPECT_EQ(w->so.solid.boxLeft, c.type == 140 ? 68 : -128);
    EXPECT_EQ(w->so.solid.attribute, 0x1) << "one-way without record flag 0x80";
    const GM_OBJ_HANDLE h = g->handle;
    const GM_OBJ_WORK& po = ply[0]->obj;
    const float width = float(po.mapBox[2] - po.mapBox[0]);
    // The two starts that must fail put his left edge at 66 (type 140) or -130 (type 141), two
    // units left of the solid, and then his right edge at rangeEnd + 1.
    restart();
    // Overhanging the range by one unit on either side starts nothing.
    for (float left : {c.insideLeft - 4.0f, w->rangeEnd - width + 1.0f}) {
      standOn(g, left);
      ride(g, 3);
      EXPECT_EQ(w->timer, 0);
    }
    EXPECT_TRUE(lines("eff z").empty());
    standOn(g, c.insideLeft);
    ride(g, 1);
    // A single frame wholly inside starts the countdown at its full length, and the effect appears
    // on that same frame.
    ASSERT_EQ(w->timer, kGmGmkBreakGroundShakeFrames);
    EXPECT_EQ(lines("eff z"), std::vector<std::string>{c.effect});
    std::vector<float> dy;
    float y = g->pos.y;
    for (int f = 0; f < 5; ++f) {
      step();
      dy.push_back(g->pos.y - y);
      y = g->pos.y;
    }
    // Changes from frame to frame, not offsets: the ground goes up one, holds, comes back down,
    // holds and goes up again.
    EXPECT_EQ(dy, (std::vector<float>{-1, 0, 1, 0, -1}));
    // Five steps are already spent, so this brings the total to one less than the shake's length.
    // Nothing may have broken yet, and the single step after it must do it.
    steps(kGmGmkBreakGroundShakeFrames - 6);
    EXPECT_TRUE(cues().empty());
    EXPECT_NE(w->so.solid.owner, nullptr);
    step();
    EXPECT_EQ(cues(), std::vector<std::string>{"BreakGround"});
    EXPECT_EQ(w->so.solid.owner, nullptr) << "the player falls through";
    ASSERT_NE(g->model, nullptr);
    EXPECT_EQ(g->model->motionId[0], uint32_t(c.motion));
    EXPECT_EQ(g->model->drawFlagsB & 0x5u, c.type == 140 ? 0x0u : 0x4u);
    // The lead lets go of the ground before it is released.
    ply[0]->obj.rideOn = {};
    // The limit of 40 steps only keeps the loop finite; a ground that never goes fails the check
    // on its handle.
    for (int f = 0; f < 40 && gmObjGet(h); ++f) step();
    EXPECT_EQ(gmObjGet(h), nullptr) << "released once its motion ends";
    EXPECT_TRUE(recordBack()) << "the ground comes back with its block";
  }
}

TEST_F(GmkBreakGroundTest, RecordFlag80MakesTheGroundSolidFromEverySide) {
  begin(28);
  GM_OBJ_WORK* g = spawn(GmkRec{.type = 140, .x = kGroundX, .y = kGmkFloorY, .flags = 0x80});
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(gmStageObj(g)->solid.attribute, 0);
}

// The raw directions are scaled to unit length: the first has a length of about 1.119, so its x of
// -0.5 becomes about -0.447.
TEST(GmkBreakGroundLightsTest, TwoGreyLightsFromTheFrontSides) {
  gmGmkBreakGroundSetLights();
  const float raw[2][3] = {{-0.5f, -0.05f, -1.0f}, {0.4f, -0.05f, -1.0f}};
  for (int i = 0; i < 2; ++i) {
    const GM_GMK_LIGHT& l = gmGmkBreakGroundLight(i);
    const float n = std::sqrt(raw[i][0] * raw[i][0] + raw[i][1] * raw[i][1] + raw[i][2] * raw[i][2]);
    EXPECT_FLOAT_EQ(l.color.r, 0.65f);
    EXPECT_FLOAT_EQ(l.color.b, 0.65f);
    EXPECT_FLOAT_EQ(l.intensity, 1.0f);
    EXPECT_NEAR(l.direction.x, raw[i][0] / n, 1e-6);
    EXPECT_NEAR(l.direction.y, raw[i][1] / n, 1e-6);
    EXPECT_NEAR(l.direction.z, raw[i][2] / n, 1e-6);
    EXPECT_EQ(l.active, 1);
  }
}

// ---- breakable objects ----

constexpr float kObjX = 680.0f;

// Calls the object's push callback directly instead of waiting for boxes to overlap, so each test
// picks the player's distance, motion and mode exactly. What counts is the edge of his box, 8
// units from his centre: at dx -40 his right edge is at -32 from the object.
class GmkBreakObjTest : public GmkWorld {
 protected:
  // A player box of 16 x 32 about the player, owned by the lead.
  GM_HIT_BOX attacker() {
    GM_HIT_BOX a{};
    gmHitBoxInit(&a, -8, -16, 8, 16);
    a.owner = &ply[0]->obj;
    return a;
  }
  // The lead at dx from the object, standing on its floor, in motion m.
  void pushFrom(GM_OBJ_WORK* o, float dx, int32_t motion, uint32_t mode = 0) {
    put(0, o->pos.x + dx);
    ply[0]->motion = motion;
    // The link bit is cleared first, so a linked push in one step cannot carry over into the next.
    ply[0]->mode = (ply[0]->mode & ~kGmPlyMdCoopHold) | mode;
    GM_HIT_BOX a = attacker();
    // The box lives only for this call, so anything checked afterwards has to come from the
    // object's own fields.
    gmGmkBreakObjPush(&gmStageObj(o)->box[0], &a);
  }
  // Both players go to about 180 units or more left of the object, and the motion and link that
  // would let the lead push are taken off.
  void away() {
    put(0, 500.0f);
    put(1, 476.0f);
    ply[0]->motion = 0;
    ply[0]->mode &= ~kGmPlyMdCoopHold;
  }
  // The world's camera does not follow the resting players: the object is
  // kept from being culled while a test steps frames.
  GM_OBJ_WORK* make(uint16_t type = 100) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = type, .x = kObjX, .y = kGmkFloorY});
    if (o) o->flags |= kGmObjNoCull;
    return o;
  }
};

TEST_F(GmkBreakObjTest, OnlyRollingCartOrLinkedPlayersPushAndAShortPushIsUndone) {
  begin(28);  // zone row 6
  away();
  modelSet(kGmGmkBreakObjModelSlot, 5);
  GM_OBJ_WORK* o = make();
  ASSERT_NE(o, nullptr);
  auto* w = gmGmkWork<GM_GMK_BREAK_OBJ>(o);
  GM_HIT_BOX& b = w->so.box[0];
  EXPECT_EQ(w->leftLimit, -22);
  EXPECT_EQ(w->rightLimit, 18);
  EXPECT_EQ(w->topLimit, -27);
  EXPECT_EQ(b.xMin, -50);
  restart();
  // 30 and 40 are refused, while 31 here and 39 in the next test are accepted, which pins both
  // ends of the rolling motions.
  for (int32_t m : {0, 26, 30, 40}) {
    pushFrom(o, -40.0f, m);
    EXPECT_EQ(w->pushed, 0) << "motion " << m;
  }
  // Rolling in from the left, stopping short: the box gives way by the
  // overlap (the player's right edge at x - 32) and the solid is still there.
  pushFrom(o, -40.0f, 31);
  EXPECT_EQ(w->pushed, 1);
  // The edge moved in from -50 by 18 units but has not reached the left limit of -22, so the
  // object gives way without breaking.
  EXPECT_EQ(b.xMin, -32);
  EXPECT_EQ(b.yMin, -27) << "pressed down to the top limit, not past it";
  EXPECT_EQ(b.xMax, 50);
  away();
  step();
  // The step after a touch still counts as touched, so the box springs back only on the second
  // step without contact.
  EXPECT_EQ(b.xMin, -32) << "touched this frame";
  step();
  EXPECT_EQ(b.xMin, -50) << "whole again the frame after without contact";
  EXPECT_EQ(w->pushed, 0);
  // From the right on the cart.
  ply[0]->status |= kGmPlyStCart;
  // Motion 0 was refused above, so the cart status alone allows this push. His left edge is at 40
  // - 8 = 32, still outside the right limit of 18, and nothing breaks.
  pushFrom(o, 40.0f, 0);
  ply[0]->status &= ~kGmPlyStCart;
  EXPECT_EQ(b.xMax, 32);
  EXPECT_TRUE(cues().empty());
  away();
  steps(2);
  EXPECT_EQ(b.xMax, 50);
}

TEST_F(GmkBreakObjTest, BreaksOnceASideIsPushedInForAHundredPointsAndNeverReturns) {
  begin(28);
  away();
  modelSet(kGmGmkBreakObjModelSlot, 5);
  GM_OBJ_WORK* o = make(465);
  ASSERT_NE(o, nullptr);
  restart();
  const int32_t score = ply[0]->score;
  // His right edge is at -25 + 8 = -17, past the left limit of -22, so this one push breaks the
  // object.
  pushFrom(o, -25.0f, 39);
  EXPECT_EQ(cues(), std::vector<std::string>{"BreakOBJ"});
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply addScore 0 100"});
  EXPECT_EQ(ply[0]->score, score + 100);
  EXPECT_EQ(lines("eff z"), std::vector<std::string>{"eff z 2"}) << "zone row 6's break effect";
  EXPECT_EQ(gmStageObj(o)->solid.owner, nullptr);
  // The solid is already gone and the object marked as gone in the call itself, before any frame
  // has run.
  EXPECT_TRUE(gmStageObj(o)->stageFlags & kGmStageObjGone);
  // Six pieces from stage 28 on: the table's speeds and angles, life 60.
  const std::vector<GM_GMK_DEBRIS*> d = debris();
  ASSERT_EQ(d.size(), 6u);
  const int models[6] = {1, 1, 1, 2, 2, 2};
  const uint16_t angles[6] = {0xD000, 0xC000, 0xB000, 0xD000, 0xC000, 0xB000};
  const float speeds[6] = {3, 3, 3, 4, 4, 4};
  const float dx[6] = {-16, 0, 16, -12, 0, 12}, dy[6] = {16, 20, 16, 24, 28, 24};
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkBreakObjModelSlot, &count);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d[i]->life, 60);
    EXPECT_EQ(d[i]->obj.angle[2], angles[i]);
    // With 0x10000 as a full turn, 0xC000 is 270 degrees: the middle piece of each three has no
    // sideways speed and starts at -3 or -4 in y, against the acceleration of 0.25. The pieces
    // beside it lean outward, away from the middle.
    EXPECT_FLOAT_EQ(d[i]->obj.speed.x, -qxCosAngle(angles[i]) * speeds[i]);
    EXPECT_FLOAT_EQ(d[i]->obj.speed.y, qxSinAngle(angles[i]) * speeds[i]);
    EXPECT_FLOAT_EQ(d[i]->obj.pos.x, kObjX + dx[i]);
    EXPECT_FLOAT_EQ(d[i]->obj.pos.y, kGmkFloorY - dy[i]);
    EXPECT_FLOAT_EQ(d[i]->obj.pos.z, o->pos.z + 1.0f);
    EXPECT_FLOAT_EQ(d[i]->obj.accel.y, 0.25f);
    ASSERT_NE(d[i]->obj.model, nullptr);
    EXPECT_EQ(d[i]->obj.model->modelObj, set[models[i]].modelObj);
  }
  // The handle is kept because o itself must not be read once the object has been released.
  const GM_OBJ_HANDLE h = o->handle;
  steps(3);
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_FALSE(recordBack()) << "destroyed for good";
  // With the three steps above this makes 63, just past the pieces' life of 60.
  steps(60);
  EXPECT_TRUE(debris().empty()) << "the pieces live 60 frames";
}

TEST_F(GmkBreakObjTest, LinkedPlayerBreaksAtTheFirstTouch) {
  begin(28);
  away();
  GM_OBJ_WORK* o = make();
  ASSERT_NE(o, nullptr);
  restart();
  // At -45 his right edge is at -37, well short of the left limit, and motion 0 would be refused,
  // so the link alone causes the break.
  pushFrom(o, -45.0f, 0, kGmPlyMdCoopHold);
  EXPECT_EQ(cues(), std::vector<std::string>{"BreakOBJ"});
  EXPECT_EQ(debris().size(), 6u) << "pieces are made without a model set, undrawn";
  away();
}

// Below stage 28 the speeds take a random factor and the spin starts at a
// random angle, both from gmRand in piece order; life 120; rows 1 and 3
// scale 1.25.
TEST_F(GmkBreakObjTest, EarlyStagesRandomisePiecesAndRowOneScales) {
  begin(4);  // zone row 1
  away();
  GM_OBJ_WORK* o = make();
  ASSERT_NE(o, nullptr);
  EXPECT_FLOAT_EQ(o->scale.x, 1.25f);
  EXPECT_EQ(gmStageObj(o)->solid.width, 30);
  water(kGmNoWater);
  restart();
  // The seed is set after the spawn and right before the push, so the first draw belongs to the
  // first piece. The local copy must then be stepped in the same order as the code under test.
  gmRandSeed = 12345;
  uint32_t seed = 12345;
  pushFrom(o, -25.0f, 31);
  const std::vector<GM_GMK_DEBRIS*> d = debris();
  ASSERT_EQ(d.size(), 6u);
  const uint16_t angles[6] = {0xD000, 0xC000, 0xB000, 0xD000, 0xC000, 0xB000};
  const float speeds[6] = {3, 3, 3, 4, 4, 4};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // The factor runs from 0.50 to 0.99: a remainder of 20 gives 70 / 100, so a table speed of 3
    // becomes 2.1. One draw more or less per piece would shift all the values after it.
    const float v = speeds[i] * float(gmRandStep(seed) % 50 + 50) / 100.0f;
    EXPECT_FLOAT_EQ(d[i]->obj.speed.x, -qxCosAngle(angles[i]) * v);
    // The second draw sets only the starting spin; the direction of flight still comes from the
    // table's angle.
    EXPECT_EQ(d[i]->obj.angle[2], uint16_t(gmRandStep(seed)));
    EXPECT_EQ(d[i]->life, 120);
    EXPECT_FLOAT_EQ(d[i]->obj.scale.y, 1.25f);
  }
  EXPECT_EQ(lines("eff z"), std::vector<std::string>{"eff z 32"}) << "above the surface (there is no water)";
  away();
}

TEST_F(GmkBreakObjTest, RowNineHasNoSolidNoReachAndNoPieces) {
  begin(31);
  away();
  GM_OBJ_WORK* o = make();
  ASSERT_NE(o, nullptr);
  const GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  EXPECT_EQ(so->solid.owner, nullptr);
  EXPECT_EQ(so->box[0].xMin, 0);
  EXPECT_EQ(so->box[0].xMax, 0);
  EXPECT_EQ(so->box[0].yMin, 0);
  restart();
  // A linked push at the object's centre still brings the break effect here, though this row has
  // no box to push in and makes no pieces.
  pushFrom(o, 0.0f, 0, kGmPlyMdCoopHold);
  EXPECT_TRUE(debris().empty());
  EXPECT_EQ(lines("eff z"), std::vector<std::string>{"eff z 2"});
  away();
}

// Row 8 adds the offset of -28 before comparing with the water: 628 - 28 = 600 is not below the
// surface and gives 23, while 629 gives 601 and 22. Row 1 compares y itself, so it changes between
// 600 and 601.
TEST(GmkBreakObjRulesTest, BreakEffectColumnByZoneRowAndWater) {
  struct Case {
    int32_t row;
    int32_t water;
    float y;
    int32_t column;
  } cases[] = {
      {0, kGmNoWater, 500, 0}, {1, 600, 600, 32},  {1, 600, 601, 31}, {2, kGmNoWater, 0, -1},
      {3, kGmNoWater, 0, 15},  {4, kGmNoWater, 0, 0}, {5, kGmNoWater, 0, -1}, {6, kGmNoWater, 0, 2},
      {7, kGmNoWater, 0, 6},   {8, kGmNoWater, 900, 23}, {8, 600, 628, 23}, {8, 600, 629, 22},
      {9, kGmNoWater, 0, 2},
  };
  for (const Case& c : cases) {
    GmkWorld::water(c.water);
    EXPECT_EQ(gmGmkBreakObjEffectColumn(c.row, c.y, -28), c.column) << c.row << " at " << c.y;
  }
  // The water level outlives the test, so it is put back to none for the tests that follow.
  GmkWorld::water(kGmNoWater);
}

}  // namespace
}  // namespace gmktest
