// The boss markers: the path marker's reach, stop and steer modes and its
// hold of a body out of view, the trigger line's signal through the boss
// hook, and what the position marker gives the boss.
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkBossMarker.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Both values are whole numbers, so the position checks can compare exactly what the marker
// reports with what the record was given.
constexpr float kBossMarkX = 1000.0f, kBossMarkY = 900.0f;

// The hook lambda captures nothing, so it needs a store outside the fixture. SetUp empties it,
// because entries left by an earlier test would break the empty and size checks.
std::vector<std::pair<GM_OBJ_WORK*, uint32_t>> gSignals;

class GmkBossMarkerTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    gSignals.clear();
    GM_GMK_HOOKS h{};
    h.bossFinalSetFlags = [](GM_OBJ_WORK* boss, uint32_t bits) { gSignals.emplace_back(boss, bits); };
    gmGmkHooksSet(h);
  }
  void TearDown() override {
    // Empty hooks go in before the world is torn down, so the recording lambda does not outlast
    // its test.
    gmGmkHooksSet({});
    GmkWorld::TearDown();
  }
  // An enemy whose record has `type`, never culled.
  GM_OBJ_WORK* enemy(uint16_t type, float x, float y) {
    GM_EVT_REC& rec = enemyRecs.emplace_back();
    rec.x = 3;
    rec.type = type;
    GM_STAGE_OBJ_WORK* so = gmStageObjCreate(&rec, x, y, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
    if (!so) return nullptr;
    so->obj.kind = kGmObjKindEnemy;
    so->obj.flags |= kGmObjNoCull;
    so->obj.moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
    // Without gravity a body stays at the height it was placed at, and a change in its speed can
    // be put down to the marker.
    so->obj.moveFlags &= ~kGmMoveGravity;
    return &so->obj;
  }
  GM_OBJ_WORK* marker(uint16_t type, uint16_t flags, int8_t b6, int8_t b7, uint8_t b8) {
    GmkRec r;
    r.type = type;
    r.x = kBossMarkX;
    r.y = kBossMarkY;
    r.flags = flags;
    // The signed offsets travel as raw bytes: -3 is stored as 253 and has to be read back as
    // signed.
    r.p[0] = uint8_t(b6);
    r.p[1] = uint8_t(b7);
    r.p[2] = b8;
    return spawn(r);
  }
  // Each object is created with a pointer to its record. A deque leaves existing elements in place
  // when it grows at the end, so those pointers stay good; a vector could move them.
  std::deque<GM_EVT_REC> enemyRecs;
};

TEST(GmkBossMarkerReachTest, WithinSixtyFourOnEachAxisAndInDistance) {
  struct Case {
    float dx, dy;
    bool near;
  };
  // 64 itself still counts. At 45, 45 the distance is about 63.6, inside; at 45.3, 45.3 it is
  // about 64.06, outside although each axis passes.
  for (const Case& c : {Case{64, 0, true}, Case{0, -64, true}, Case{45, 45, true}, Case{45.3f, 45.3f, false},
                        Case{64.5f, 0, false}, Case{-30, 60, false}})
    EXPECT_EQ(gmGmkBossPathMarkerNear(c.dx, c.dy), c.near) << c.dx << " " << c.dy;
}

TEST_F(GmkBossMarkerTest, StopModeEndsThePathAndTheMarkerGoesForGood) {
  begin();
  GM_OBJ_WORK* body = enemy(kGmGmkBossBodyType, kBossMarkX + 200.0f, kBossMarkY);
  ASSERT_NE(body, nullptr);
  // Even at 3 a step, 30 steps cover only 90 of the 200 units, so the body is still beyond the
  // reach of 64.
  body->speed.x = -3.0f;
  GM_OBJ_WORK* m = marker(kGmGmkBossPathMarkerType, 0x2, 0, 0, 0);
  ASSERT_NE(m, nullptr);
  // The handle is taken while the marker lives; later checks go through it because the raw pointer
  // may be stale by then.
  const GM_OBJ_HANDLE h = gmObjHandle(m);
  steps(30);
  EXPECT_NE(gmObjGet(h), nullptr) << "waits while the body is far";
  body->pos.x = kBossMarkX + 40.0f;
  steps(3);
  EXPECT_EQ(body->word[0].i, 1);
  EXPECT_EQ(body->speed.x, 0.0f);
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_FALSE(recordBack());
  body->flags |= kGmObjKill;
}

TEST_F(GmkBossMarkerTest, SteersTheBodyTowardItsTargetAtTheSpeedByte) {
  struct Case {
    const char* name;
    int8_t b6, b7;
    uint8_t b8;
    float vx, vy;
  };
  // The byte is speed in tenths, 25 giving 2.5. The two offsets give only the direction: 2 to the
  // right at byte 30 yields 3.0, not 6.0.
  for (const Case& c : {Case{"right", 2, 0, 30, 3.0f, 0.0f}, Case{"up", 0, -3, 25, 0.0f, -2.5f},
                        Case{"zero speed stops", 1, 1, 0, 0.0f, 0.0f}}) {
    SCOPED_TRACE(c.name);
    if (!started) begin();
    GM_OBJ_WORK* body = enemy(kGmGmkBossBodyType, kBossMarkX, kBossMarkY);
    body->speed.x = 5.0f;
    GM_OBJ_WORK* m = marker(kGmGmkBossPathMarkerType, 0, c.b6, c.b7, c.b8);
    const GM_OBJ_HANDLE h = gmObjHandle(m);
    step();
    EXPECT_NEAR(body->speed.x, c.vx, 1e-5);
    EXPECT_NEAR(body->speed.y, c.vy, 1e-5);
    steps(2);
    EXPECT_EQ(gmObjGet(h), nullptr);
    // All cases share one world, so the old body must be gone before the next marker looks for
    // one.
    body->flags |= kGmObjKill;
    steps(2);
  }
}

TEST_F(GmkBossMarkerTest, HoldsABodyAboveTheLeadOutOfViewUntilItIsBackInView) {
  begin();
  GM_OBJ_WORK* m = marker(kGmGmkBossPathMarkerType, 0x1, 4, 0, 20);
  const GM_OBJ_HANDLE h = gmObjHandle(m);
  // Above the lead (smaller y) and far out of view: held.
  put(0, kBossMarkX + 2000.0f, kBossMarkY + 2000.0f);
  GM_OBJ_WORK* body = enemy(kGmGmkBossBodyType, kBossMarkX, kBossMarkY);
  body->speed.x = 4.0f;
  steps(5);
  EXPECT_EQ(body->speed.x, 0.0f);
  EXPECT_NE(gmObjGet(h), nullptr);
  // The lead comes near and the view follows: steered, and the marker goes.
  for (int i = 0; i < 300 && gmObjGet(h); ++i) {
    put(0, kBossMarkX, kBossMarkY + 40.0f);
    body->pos = GM_VEC3{kBossMarkX, kBossMarkY, 0.0f};
    step();
  }
  EXPECT_FLOAT_EQ(body->speed.x, 2.0f);
  EXPECT_EQ(gmObjGet(h), nullptr);
  body->flags |= kGmObjKill;
  put(0, 600.0f);
}

TEST_F(GmkBossMarkerTest, TriggerLineSignalsTheBossOnceTheLeadReachesIt) {
  begin();
  GM_OBJ_WORK* m = marker(kGmGmkBossTriggerType, 0, 0, 0, 0);
  const GM_OBJ_HANDLE h = gmObjHandle(m);
  put(0, kBossMarkX + 10.0f);
  steps(3);
  EXPECT_NE(gmObjGet(h), nullptr) << "no boss yet";
  EXPECT_TRUE(gSignals.empty());
  // A plain body must not satisfy the trigger, so the signal's target is compared with the boss
  // below.
  enemy(kGmGmkBossBodyType, 0.0f, 0.0f);  // not the boss
  GM_OBJ_WORK* boss = enemy(kGmGmkBossFinalType, 200.0f, 200.0f);
  put(0, kBossMarkX - 1.0f);
  steps(3);
  EXPECT_TRUE(gSignals.empty()) << "the lead has not reached it";
  put(0, kBossMarkX);
  steps(3);
  ASSERT_EQ(gSignals.size(), 1u);
  EXPECT_EQ(gSignals[0].first, boss);
  EXPECT_EQ(gSignals[0].second, 0x400000u);
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_TRUE(recordBack()) << "comes back with its block";
  put(0, 600.0f);
}

TEST_F(GmkBossMarkerTest, PositionMarkerGivesPlaceAndCount) {
  struct Case {
    int8_t b6;
    uint8_t b8;
    int32_t count;
  };
  // The count is the signed first byte plus the unsigned third, divided by 8 and cut toward zero:
  // -10 + 100 = 90 gives 11, and -20 gives -2.
  for (const Case& c : {Case{-10, 100, 11}, Case{0, 64, 8}, Case{-20, 0, -2}, Case{127, 255, 47}}) {
    if (!started) begin();
    GM_OBJ_WORK* m = marker(kGmGmkBossMarkerType, 0, c.b6, 0, c.b8);
    ASSERT_NE(m, nullptr);
    GM_GMK_BOSS_MARKER_INFO info{};
    ASSERT_TRUE(gmGmkBossMarkerRead(&info));
    EXPECT_FLOAT_EQ(info.x, kBossMarkX);
    EXPECT_FLOAT_EQ(info.y, kBossMarkY);
    EXPECT_EQ(info.count, c.count) << int(c.b6) << " " << int(c.b8);
    kill(gmObjHandle(m));
  }
}

}  // namespace
}  // namespace gmktest
