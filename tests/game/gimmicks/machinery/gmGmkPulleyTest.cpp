// The pulley in the gimmick test world: the grab, the coast on a level and a
// sloping rope, the throw at the rope's ends, the sparks and their cue, and
// the reset when the lead is not the rider.
#include <gtest/gtest.h>

#include <cmath>

#include "game/gimmicks/machinery/gmGmkPulley.h"
#include "game/player/react/gmPlyReactCarry.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kStartX = 1000.0f;

GmkRec pulleyRec(int8_t length, uint16_t flags = 0) {
  GmkRec r;
  r.type = kGmGmkPulleyType;
  r.x = kStartX;
  r.y = kGmkStandY - 10.0f;  // the handle's box reaches down over a standing player
  r.flags = flags;
  r.p[0] = uint8_t(length);
  return r;
}

class GmkPulleyTest : public GmkWorld {
 protected:
  // The riders back on their feet before the stage ends.
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  // The pulley made, player `slot` running into it at ground speed `speed`;
  // frames until the grab (at most 4).
  GM_GMK_PULLEY* grab(const GmkRec& r, int slot, float speed) {
    begin();
    put(0, 600.0f);
    put(1, 560.0f);
    GM_OBJ_WORK* o = spawn(r);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    put(slot, r.x);
    ply[slot]->obj.groundSpeed = speed;
    ply[slot]->obj.moveFlags |= kGmMoveGround;
    GM_GMK_PULLEY* w = gmGmkWork<GM_GMK_PULLEY>(o);
    for (int i = 0; i < 4 && w->state == nullptr; ++i) step();
    EXPECT_EQ(ply[slot]->state, 104);
    return w;
  }
};

TEST_F(GmkPulleyTest, LevelRopeCoastsWithSparksWhileFast) {
  GM_GMK_PULLEY* w = grab(pulleyRec(8), 0, 2.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  EXPECT_EQ(w->state, gmGmkPulleyRide);
  EXPECT_EQ(ply[0]->obj.pos.y, o->pos.y + 40.0f);  // hung 40 below
  const float v0 = o->speed.x;
  ASSERT_GT(v0, 1.0f);
  const float x0 = o->pos.x;
  restart();
  step();
  EXPECT_FLOAT_EQ(o->speed.x, v0 - 1.0f / 64.0f);
  EXPECT_FLOAT_EQ(o->pos.x, x0 + o->speed.x);
  EXPECT_EQ(o->pos.y, w->so.initY);  // a level rope keeps its height
  EXPECT_EQ(cues(), (std::vector<std::string>{"Pulley"}));
  EXPECT_EQ(lines("eff"), (std::vector<std::string>{"eff z 9"}));
  EXPECT_TRUE(w->sparking);
  // Down to 1 and below: the sparks stop, the cue goes quiet.
  steps(int(std::ceil((o->speed.x - 1.0f) * 64.0f)) + 1);
  EXPECT_LE(o->speed.x, 1.0f);
  EXPECT_FALSE(w->sparking);
  ASSERT_NE(o->cue, nullptr);
  EXPECT_EQ(o->cue->fade.volume, 0.0f);
  // Coasting to a stop never overshoots 0, and the rider hangs still.
  steps(80);
  EXPECT_EQ(o->speed.x, 0.0f);
  EXPECT_EQ(ply[0]->state, 104);
  EXPECT_NE(o->word[0].u & kGmGmkPulleyRest, 0u);
}

TEST_F(GmkPulleyTest, SlopingRopeSpeedsUpDownhillAndSinksByHalfTheDistance) {
  for (uint16_t dir : {uint16_t(0), kGmGmkPulleyLeft}) {
    SCOPED_TRACE(dir);
    GM_GMK_PULLEY* w = grab(pulleyRec(8, uint16_t(kGmGmkPulleySlope | dir)), 0, 0.0f);
    ASSERT_NE(w, nullptr);
    GM_OBJ_WORK* o = &w->so.obj;
    steps(20);
    const float sign = dir ? -1.0f : 1.0f;
    EXPECT_GT(o->speed.x * sign, 0.0f);
    EXPECT_FLOAT_EQ(o->pos.y, w->so.initY + std::fabs(w->so.initX - o->pos.x) * 0.5f);
    EXPECT_GT(o->pos.y, w->so.initY);
    settlePlayers();
    end();
  }
}

TEST_F(GmkPulleyTest, RopeEndThrowsTheRiderOff) {
  struct Case {
    const char* what;
    int8_t length;
    uint16_t flags;
    float speed;
    float throwX;
  };
  const Case cases[] = {
      {"fast off the right end", 1, 0, 9.0f, 3.0f},
      {"slow off the left end of a leftward rope", 1, kGmGmkPulleyLeft, -3.0f, -2.0f},
      {"no rope at all", 0, 0, 2.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GM_GMK_PULLEY* w = grab(pulleyRec(c.length, c.flags), 0, c.speed);
    ASSERT_NE(w, nullptr);
    GM_OBJ_WORK* o = &w->so.obj;
    float left = 0.0f, right = 0.0f;
    gmGmkPulleyEnds(w, &left, &right);
    for (int i = 0; i < 60 && ply[0]->state == 104; ++i) step();
    EXPECT_EQ(ply[0]->state, 17);
    EXPECT_FLOAT_EQ(ply[0]->obj.speed.x, c.throwX);
    EXPECT_FLOAT_EQ(ply[0]->obj.speed.y, -3.0f);
    EXPECT_EQ(o->pos.x, c.speed > 0.0f ? right : left);
    EXPECT_EQ(o->speed.x, 0.0f);
    EXPECT_EQ(w->state, gmGmkPulleyReturn);
    EXPECT_EQ(o->flags & kGmObjDefeated, 0u);
    EXPECT_EQ(o->cue, nullptr);
    settlePlayers();
    end();
  }
}

TEST_F(GmkPulleyTest, PartnerGrabResetsTheHandleWhichTakesHitsAgainAfter36Frames) {
  GM_GMK_PULLEY* w = grab(pulleyRec(8), 1, 3.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  step();
  EXPECT_EQ(w->state, gmGmkPulleyReturn);
  EXPECT_EQ(o->speed.x, 0.0f);
  EXPECT_NE(o->flags & kGmObjDefeated, 0u);
  EXPECT_EQ(o->word[2].i, kGmGmkPulleyRehit);
  steps(kGmGmkPulleyRehit - 1);
  EXPECT_NE(o->flags & kGmObjDefeated, 0u);
  step();
  EXPECT_EQ(o->flags & kGmObjDefeated, 0u);
}

TEST_F(GmkPulleyTest, HangAngleIsAQuarterOfTheSpeedWithinItsLimit) {
  GM_GMK_PULLEY* w = grab(pulleyRec(100), 0, 0.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  for (float v : {0.0f, 7.9f, -7.9f, 50000.0f, -50000.0f}) {
    SCOPED_TRACE(v);
    o->pos.x = kStartX + 3000.0f;  // mid-rope, well away from both ends
    if (v < 0) o->pos.x = kStartX + 100.0f * 64.0f - 3000.0f;
    o->speed.x = v;
    gmGmkPulleyRide(w);
    const float after = o->speed.x;
    const int32_t want = std::clamp(int32_t(after * 0.25f), -10240, 10240);
    EXPECT_EQ(int16_t(o->angle[2]), want);
    EXPECT_EQ(int16_t(w->so.carry.angle[2]), want);
  }
}

TEST_F(GmkPulleyTest, PiecesAreInertFixtures) {
  begin();
  for (uint16_t t = kGmGmkPulleyPieceFirst; t <= kGmGmkPulleyPieceLast; ++t) {
    GmkRec r;
    r.type = t;
    GM_OBJ_WORK* o = spawn(r);
    ASSERT_NE(o, nullptr) << t;
    EXPECT_NE(o->flags & kGmObjDefeated, 0u);
    EXPECT_EQ(o->pos.y, r.y - 6.0f);
    EXPECT_EQ(o->angle[1], t == kGmGmkPulleyPieceLast ? 0x8000 : 0);
  }
}

}  // namespace
}  // namespace gmktest
