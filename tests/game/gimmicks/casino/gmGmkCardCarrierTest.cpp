// The card target and the card carrier in the gimmick test world: three
// homing hits (any player's; only the lead rebounds), the carrier the third
// one spawns and its motion from byte 6, and the hold of the card ride.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkCardCarrier.h"
#include "game/objects/gmEvtLayer.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// The slot the test keeps the card set under (no stage has one).
constexpr int32_t kCardSetSlot = 2128;

class GmkCardCarrierTest : public GmkWorld {
 protected:
  void TearDown() override {
    gmGmkCardSetModels(nullptr, 0);
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  GM_OBJ_WORK* make(uint16_t type, uint8_t byte6 = 0) {
    if (!started) begin();
    put(0, 400.0f);
    put(1, 360.0f);
    GmkRec r;
    r.type = type;
    r.y = 1100.0f;
    r.p[0] = byte6;
    return spawn(r);
  }
  static bool hasCue(const std::string& name) {
    const auto c = cues();
    return std::find(c.begin(), c.end(), name) != c.end();
  }
};

TEST_F(GmkCardCarrierTest, ThreeHomingHitsSpawnTheCarrier) {
  GM_OBJ_WORK* o = make(kGmGmkCardTargetType, 2);
  ASSERT_NE(o, nullptr);
  GM_GMK_CARD_TARGET* w = gmGmkWork<GM_GMK_CARD_TARGET>(o);
  const int baseCues = cuePlayersInUse();
  EXPECT_EQ(w->hits, 3);
  EXPECT_EQ(o->angle[1], 0x4000);
  // Only a player in the homing attack counts.
  ply[1]->state = 0;
  gmGmkCardTargetHit(&w->so.box[0], &ply[1]->box[0]);
  gmGmkCardTargetHit(&w->so.box[0], &w->so.box[1]);
  step();
  EXPECT_EQ(w->hits, 3);
  // The partner's attack counts, but the lead is the one who rebounds.
  ply[1]->state = 19;
  gmGmkCardTargetHit(&w->so.box[0], &ply[1]->box[0]);
  step();
  EXPECT_EQ(w->hits, 2);
  EXPECT_EQ(lines("ply rebound"), (std::vector<std::string>{"ply rebound 0"}));
  EXPECT_EQ(w->so.box[0].xMin, 0);
  EXPECT_EQ(w->so.box[0].xMax, 32);
  EXPECT_EQ(w->so.box[2].xMin, 16);
  ply[0]->state = 19;
  gmGmkCardTargetHit(&w->so.box[0], &ply[0]->box[0]);
  step();
  EXPECT_EQ(w->hits, 1);
  EXPECT_EQ(w->so.box[0].xMin, 16);
  EXPECT_EQ(w->so.box[0].xMax, 48);
  EXPECT_FALSE(hasCue("Cards3"));
  gmGmkCardTargetHit(&w->so.box[0], &ply[0]->box[0]);
  restart();
  step();
  EXPECT_TRUE(lines("ply rebound").empty()) << "the third hit sends the lead off instead";
  EXPECT_EQ(lines("ply cardRide"), (std::vector<std::string>{"ply cardRide 0"}));
  EXPECT_TRUE(hasCue("Cards3"));
  EXPECT_TRUE(hasCue("Cards4"));
  EXPECT_EQ(w->so.box[0].flags & kGmHitActive, 0u);
  EXPECT_EQ(o->main2, nullptr);
  GM_OBJ_WORK* carrier = gmGmkFind(kGmObjKindOther, kGmGmkCardCarrierType);
  ASSERT_NE(carrier, nullptr);
  EXPECT_EQ(gmObjGet(carrier->parent), o);
  EXPECT_EQ(carrier->pos.x, o->pos.x);
  EXPECT_EQ(gmGmkWork<GM_GMK_CARD_CARRIER>(carrier)->motion, 6) << "byte 6 passed on";
  EXPECT_EQ(gmObjGet(ply[0]->holder), carrier);
  // Without its models the carrier's motion counts as ended: the ride ends
  // at once and the carrier goes, its cue player with it.
  EXPECT_EQ(gmGmkCardCarrierHold(ply[0]), 0);
  const GM_OBJ_HANDLE h = gmObjHandle(carrier);
  steps(3);
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_EQ(cuePlayersInUse(), baseCues);
}

TEST_F(GmkCardCarrierTest, MotionFromByteSixHeldAndWrittenBack) {
  struct Case {
    uint8_t byte6;
    int32_t motion;
    uint8_t written;
  };
  for (const Case& c : {Case{0, 2, 0}, Case{1, 4, 1}, Case{3, 8, 3}, Case{4, 8, 3}, Case{0x7F, 8, 3},
                        Case{0xFF, 2, 0}, Case{0x80, 2, 0}}) {
    SCOPED_TRACE(int(c.byte6));
    GM_OBJ_WORK* o = make(kGmGmkCardCarrierType, c.byte6);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(gmGmkWork<GM_GMK_CARD_CARRIER>(o)->motion, c.motion);
    EXPECT_EQ(lastRec().param[0], c.written);
    EXPECT_EQ(o->flags & 0x210u, 0x210u) << "never culled, kept when the target goes";
    kill(gmObjHandle(o));
  }
}

// With models and motions: the lead is held at node 11 and turned with it
// while the first motion plays; then the carrier blends into the next one
// and goes when that ends.
TEST_F(GmkCardCarrierTest, HoldsTheLeadAtNodeElevenUntilTheMotionEnds) {
  begin();
  GM_MODEL* set = modelSet(kCardSetSlot, 2, std::vector<float>(10, 12.0f), kGmGmkCardMotionSlot);
  ASSERT_NE(set, nullptr);
  gmGmkCardSetModels(set, 2);
  const int baseCues = cuePlayersInUse();
  // The target plays the carrier's motions 0 and 1 on its first two hits.
  GM_OBJ_WORK* target = make(kGmGmkCardTargetType);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->model, nullptr);
  ply[0]->state = 19;
  for (int i = 0; i < 2; ++i) {
    gmGmkCardTargetHit(&gmStageObj(target)->box[0], &ply[0]->box[0]);
    step();
  }
  EXPECT_EQ(target->model->motionId[0], 1u);
  kill(gmObjHandle(target));
  GM_OBJ_WORK* o = make(kGmGmkCardCarrierType, 1);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->model, nullptr);
  GM_GMK_CARD_CARRIER* w = gmGmkWork<GM_GMK_CARD_CARRIER>(o);
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  GM_PLY_WORK* p = ply[0];
  EXPECT_EQ(p->state, 139);
  step();
  EXPECT_EQ(o->model->motionId[0], 4u);
  EXPECT_EQ(o->model->drawKey, 15u) << "drawn on layer 15";
  // A node not posed yet leaves the lead where he is.
  w->snm.table.entries[0].world = KY_MATRIX{};
  const GM_VEC3 before = p->obj.pos;
  EXPECT_EQ(gmGmkCardCarrierHold(p), 1);
  EXPECT_EQ(p->obj.pos.x, before.x);
  EXPECT_EQ(p->obj.dispFlags & 0x1400000u, 0x1400000u);
  // A posed node: its translation (y back to game axes) and its turn.
  w->snm.table.entries[0].world = KY_MATRIX{{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 50, -70, 3, 1}};
  EXPECT_EQ(gmGmkCardCarrierHold(p), 1);
  EXPECT_EQ(p->obj.pos.x, 50.0f);
  EXPECT_EQ(p->obj.pos.y, 70.0f);
  EXPECT_EQ(p->obj.pos.z, 3.0f);
  ASSERT_NE(p->obj.model, nullptr);
  EXPECT_EQ(p->obj.model->postMatrix.m[1], 1.0f);
  EXPECT_EQ(p->obj.model->postMatrix.m[4], -1.0f);
  EXPECT_EQ(p->obj.model->postMatrix.m[12], 0.0f);
  EXPECT_EQ(p->obj.model->postMatrix.m[13], 0.0f);
  int held = 1;
  for (int i = 0; i < 40 && held; ++i) {
    step();
    held = gmGmkCardCarrierHold(p);
  }
  EXPECT_EQ(held, 0) << "the ride ends with the first motion";
  step();
  ASSERT_NE(gmObjGet(h), nullptr);
  EXPECT_EQ(o->model->motionId[0], 5u);
  EXPECT_EQ(cuePlayersInUse(), baseCues) << "the cue player goes with the first motion";
  for (int i = 0; i < 40 && gmObjGet(h); ++i) step();
  EXPECT_EQ(gmObjGet(h), nullptr);
  // A holder that is not a carrier holds nothing.
  p->holder = gmObjHandle(&ply[1]->obj);
  EXPECT_EQ(gmGmkCardCarrierHold(p), 0);
  p->holder = {};
  EXPECT_EQ(gmGmkCardCarrierHold(p), 0);
}

}  // namespace
}  // namespace gmktest
