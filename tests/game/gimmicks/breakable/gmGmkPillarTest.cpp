// Breakable pillars (474, 488, 489, 768, 769) in the gimmick world: the
// integer swing and fall steps, the single pillar's hits and fall, a row
// toppling in turn, and the trigger firing on an enabled exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/gimmicks/breakable/gmGmkPillar.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Checks the pillars' integer motion on its own, then plays whole falls in the world: a single
// pillar, a row and the trigger that topples it. Strikes go through the pillar's own accept and
// defence callbacks, which change hit points, state and direction; frames then turn that into
// tilt. State 0 is at rest, 1 just struck, 2 swinging, 3 falling and 4 lying flat. Objects release
// themselves at the end of a fall, so anything looked at afterwards is reached by handle, not by
// pointer.
constexpr float kPillarX = 640.0f;

// All divisions cut toward zero, and the expected values depend on it: (-1024 + 256) / 200 is
// -3.84 and must give -3.
TEST(GmkPillarRulesTest, FallAndSwingStepsTruncate) {
  const struct {
    bool piece;
    int16_t tilt, speed;
    int32_t dir;
    int16_t out;
  } falls[] = {
      {false, -1024, 0, 0, -3},   // (-768 / 200) = -3
      {false, 100, -5, 0, -6},    // above 0: speed - 356 / 200
      {false, -300, 5, 0, -16},   // not falling yet: -16
      {false, 1024, 0, 1, 3},
      {false, 300, -5, 1, 16},
      {false, -100, 5, 1, 6},
      {true, -2048, 0, 1, -35},   // (-1792 / 50) = -35
      {true, 2048, 0, -1, 35},
      {true, 40, 0, -1, 16},
  };
  for (const auto& c : falls) {
    // The two functions read the direction differently: a single pillar takes 0 for negative tilt
    // and 1 for positive, a row's piece takes 1 for negative and -1 for positive.
    const int16_t v = c.piece ? gmGmkPieceFallSpeed(c.tilt, c.speed, c.dir) : gmGmkPillarFallSpeed(c.tilt, c.speed, c.dir);
    EXPECT_EQ(v, c.out) << c.piece << " " << c.tilt << " " << c.speed << " " << c.dir;
  }
  int16_t tilt = 256, speed = 0;
  // The pull is a tenth of the tilt, cut: 256 gives 25, so the speed is -25 and the tilt 256 - 25
  // = 231. The new speed moves the tilt in the same step.
  gmGmkPillarSwingStep(&tilt, &speed, 2, 3);
  EXPECT_EQ(speed, -25) << "no damping at speed 0";
  EXPECT_EQ(tilt, 231);
  tilt = 256, speed = -31;
  // Damping is scaled by hit points left over hit points at the start, and uses the speed from
  // before the pull: half of -31 is 15, where the pulled speed of -56 would give 28.
  gmGmkPillarSwingStep(&tilt, &speed, 3, 3);
  EXPECT_EQ(speed, -31 - 25 + 15) << "d = 1: less half the speed, truncated";
  tilt = 100, speed = 21;
  // With one point of three, 21 / 2 is cut to 10 and a third of that to 3, leaving 21 - 10 - 3 =
  // 8. A weaker pillar is damped less and so swings longer.
  gmGmkPillarSwingStep(&tilt, &speed, 1, 3);
  EXPECT_EQ(speed, 21 - 10 - 3) << "(int)(1 / 3 x (21 / 2))";
}

class GmkPillarTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(2);
    put(1, 376.0f);
  }
  // Takes the record by value and overwrites its position, so callers give only type, flags and
  // parameters.
  GM_OBJ_WORK* make(GmkRec r) {
    r.x = kPillarX;
    r.y = kGmkFloorY;
    GM_OBJ_WORK* o = spawn(r);
    if (o) o->flags |= kGmObjNoCull;  // the world's camera does not follow the resting players
    return o;
  }
  // The lead runs into the pillar's box from dx (moving toward it).
  void strike(GM_OBJ_WORK* o, float dx, uint32_t mode = 0) {
    put(0, o->pos.x + dx);
    // The displacement must point at the pillar, so its sign is opposite to that of dx.
    ply[0]->obj.moveDisp.x = dx < 0 ? 4.0f : -4.0f;
    ply[0]->mode = (ply[0]->mode & ~kGmPlyMdCoopHold) | mode;
    GM_HIT_BOX a{};
    a.owner = &ply[0]->obj;
    GM_HIT_BOX& b = gmStageObj(o)->box[0];
    // The accept callback is asked first and a refusal ends the strike, so a test sees only hits
    // the pillar would take. Either pointer may be null.
    if (b.accept == nullptr || b.accept(&b, &a)) {
      if (b.onDefence) b.onDefence(&b, &a);
    }
    put(0, 400.0f);
    ply[0]->mode &= ~kGmPlyMdCoopHold;
  }
  static GM_GMK_PILLAR* pw(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_PILLAR>(o); }
  // Tests the condition before each step, so it may run no frame at all. Reaching the limit is no
  // failure by itself; the caller's next expectation has to show it.
  static void stepUntil(const std::function<bool()>& done, int max = 400) {
    for (int i = 0; i < max && !done(); ++i) step();
  }
};

TEST_F(GmkPillarTest, SinglePillarTakesThreeHitsThenFallsFlatAndGoes) {
  GM_OBJ_WORK* o = make(GmkRec{.type = 474});
  ASSERT_NE(o, nullptr);
  GM_GMK_PILLAR* w = pw(o);
  EXPECT_EQ(w->so.hitPoints, 3);
  // The strikes are to count as attacks. The bit belongs to the player, not to the pillar, so it
  // is cleared again at the end.
  ply[0]->box[kGmPlyBoxAttack].flags |= kGmHitActive;
  restart();
  for (int hit = 1; hit <= 2; ++hit) {
    strike(o, 30.0f);
    EXPECT_EQ(w->state, 1);
    EXPECT_EQ(w->direction, 1) << "hit from the right tilts it up";
    step();
    EXPECT_EQ(w->tilt, 0x400);
    EXPECT_EQ(w->state, 2) << "passed 256";
    // Waits until the pillar is at rest, so that the second strike starts from state 0 as the
    // first did.
    stepUntil([&] { return w->state == 0; });
    // With one hit point of three the damping truncates to nothing at small
    // speeds: the pillar is left wobbling a few units about upright.
    EXPECT_LE(std::abs(w->tilt), 16);
    EXPECT_EQ(w->so.hitPoints, 3 - hit);
  }
  EXPECT_EQ(lines("ply rebound").size(), 2u);
  EXPECT_FLOAT_EQ(ply[0]->controlLock, 30.0f);
  // The third hit takes the last point, so the pillar goes on to fall instead of swinging back.
  // From the left the tilt runs negative, down to a quarter turn, -0x4000.
  strike(o, -30.0f);
  step();
  EXPECT_EQ(w->state, 3);
  stepUntil([&] { return w->state == 4; });
  EXPECT_LE(w->tilt, -0x4000) << "fell to the left";
  restart();
  // Taken while the object is alive; after the release only the handle can tell that it is gone.
  const GM_OBJ_HANDLE h = o->handle;
  step();
  EXPECT_EQ(cues(), std::vector<std::string>{"B_Piller01"});
  EXPECT_EQ(lines("eff z"), std::vector<std::string>{"eff z 5"});
  steps(30);
  EXPECT_NE(gmObjGet(h), nullptr);
  steps(3);
  EXPECT_EQ(gmObjGet(h), nullptr) << "released 30 frames after lying flat";
  ply[0]->box[kGmPlyBoxAttack].flags &= ~kGmHitActive;
}

TEST_F(GmkPillarTest, LinkedPlayerBreaksAtOnceAndAProtectedSideKeepsOneHit) {
  ply[0]->box[kGmPlyBoxAttack].flags |= kGmHitActive;
  GM_OBJ_WORK* o = make(GmkRec{.type = 474});
  ASSERT_NE(o, nullptr);
  // The co-op link takes all three hit points in one strike.
  strike(o, 30.0f, kGmPlyMdCoopHold);
  EXPECT_EQ(pw(o)->so.hitPoints, 0);
  step();
  EXPECT_EQ(pw(o)->state, 3);
  kill(gmObjHandle(o));
  // Flag 0x1 protects the right-hand side: the last hit point stays.
  o = make(GmkRec{.type = 474, .flags = 0x1, .p = {1}});
  ASSERT_NE(o, nullptr);
  // Three strikes would fell an unprotected pillar; from the protected side the count stops at 1.
  for (int i = 0; i < 3; ++i) {
    strike(o, 30.0f);
    stepUntil([&] { return pw(o)->state == 0; });
  }
  EXPECT_EQ(pw(o)->so.hitPoints, 1);
  strike(o, -30.0f);
  EXPECT_EQ(pw(o)->so.hitPoints, 0) << "from the other side it falls";
  ply[0]->box[kGmPlyBoxAttack].flags &= ~kGmHitActive;
}

// Finds a row's pillars through the parent handle and the piece type. The list order is taken as
// left to right by the tests that index the result.
std::vector<GM_GMK_PILLAR*> rowPieces(GM_OBJ_WORK* row) {
  std::vector<GM_GMK_PILLAR*> out;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->parent == row->handle && gmGmkType(o) == kGmGmkPillarPieceType) out.push_back(gmGmkWork<GM_GMK_PILLAR>(o));
  return out;
}

TEST_F(GmkPillarTest, RowOfFiveToppledFromItsEndFallsInTurnAndNeverReturns) {
  // The first and third parameters add to the middle pillar: 2 + 1 + 2 = 5, standing 100 apart
  // from x = 440 to 840.
  GM_OBJ_WORK* row = make(GmkRec{.type = 488, .p = {2, 0, 2, 0}});
  ASSERT_NE(row, nullptr);
  const std::vector<GM_GMK_PILLAR*> p = rowPieces(row);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(gmGmkPillarRowRegistered(0), row);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(p[i]->so.obj.pos.x, kPillarX - 200.0f + 100.0f * float(i));
    const bool end = i == 0 || i == 4;
    EXPECT_EQ((p[i]->so.stageFlags & 0xA000), end ? 0x2000u : 0x8000u) << "only the ends are homing targets";
  }
  // The pieces are released during the fall, so the loop below must not use the pointers in p.
  std::vector<GM_OBJ_HANDLE> hs;
  for (GM_GMK_PILLAR* q : p) hs.push_back(q->so.obj.handle);
  restart();
  strike(&p[0]->so.obj, -30.0f);
  EXPECT_EQ(p[0]->direction, 1);
  std::vector<int> fellAt(5, -1);
  for (int f = 0; f < 400; ++f) {
    for (int i = 0; i < 5; ++i) {
      GM_OBJ_WORK* q = gmObjGet(hs[size_t(i)]);
      // Keeps only the first frame in which a pillar is falling or flat. One that never falls
      // stays at -1 and fails the comparison with its neighbour.
      if (fellAt[size_t(i)] < 0 && q && gmGmkWork<GM_GMK_PILLAR>(q)->state >= 3) fellAt[size_t(i)] = f;
    }
    step();
  }
  for (int i = 1; i < 5; ++i) EXPECT_GT(fellAt[size_t(i)], fellAt[size_t(i - 1)]) << "in turn, " << i;
  for (const GM_OBJ_HANDLE& h : hs) EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_EQ(gmGmkPillarRowRegistered(0), nullptr) << "a falling row leaves the registry";
  EXPECT_EQ(cues().size(), 6u) << "D_wall01 and five B_Piller_D01";
  ASSERT_NE(gmObjGet(row->handle), nullptr) << "a row of several is never released";
  EXPECT_TRUE(gmStageObj(row)->stageFlags & kGmStageObjGone);
  // The row's object has to go first; only then can the record show whether it would spawn again.
  kill(gmObjHandle(row));
  EXPECT_FALSE(recordBack()) << "never comes back";
}

TEST_F(GmkPillarTest, TriggerFiresOnlyOnLeavingThroughAnEnabledSide) {
  GM_OBJ_WORK* row = make(GmkRec{.type = 488, .p = {0, 5, 1, 0}});
  ASSERT_NE(row, nullptr);
  GM_OBJ_WORK* t = spawn(GmkRec{.type = 489, .x = 400.0f, .y = kGmkFloorY - 100.0f, .flags = 0x2, .p = {0, 5, 64, 64}});
  ASSERT_NE(t, nullptr);
  t->flags |= kGmObjNoCull;
  GM_HIT_BOX& tb = gmStageObj(t)->box[0];
  GM_HIT_BOX a{};
  a.owner = &ply[0]->obj;
  // In from the left, out to the left: a side that does not fire.
  put(0, 410.0f, kGmkFloorY - 70.0f);
  // The touch only records that the player is inside and how he came in. Firing is decided in the
  // trigger's own frames, once the player is found outside.
  gmGmkPillarTriggerTouch(&tb, &a);
  EXPECT_EQ(t->word[1].u, 0x1u | 0x4u);
  put(0, 300.0f, kGmkFloorY - 70.0f);
  // Leaving on the left is not enabled by flag 0x2, so the row must still be registered.
  steps(2);
  EXPECT_EQ(gmGmkPillarRowRegistered(0), row);
  // In from the left, out to the right: fires, the leftmost pillar falls.
  put(0, 410.0f, kGmkFloorY - 70.0f);
  gmGmkPillarTriggerTouch(&tb, &a);
  put(0, 520.0f, kGmkFloorY - 70.0f);
  // The row leaves the registry in the same frame as the trigger fires, and its first pillar is
  // already struck.
  step();
  EXPECT_EQ(gmGmkPillarRowRegistered(0), nullptr);
  const std::vector<GM_GMK_PILLAR*> p = rowPieces(row);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0]->state, 1);
  EXPECT_EQ(p[0]->direction, 1);
  put(0, 400.0f);
}

}  // namespace
}  // namespace gmktest
