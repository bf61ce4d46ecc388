// The enemy pattern: the shared patrol step, distances to the lead player,
// motion starts without a model, and what every enemy gets at creation.
#include <gtest/gtest.h>

#include "framework/gsTask.h"
#include "framework/kyTask.h"
#include "game/enemies/gmEne.h"
#include "game/enemies/gmEneBuku.h"
#include "game/objects/gmDraw.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

struct SwimCase {
  const char* name;
  bool left;
  int32_t motion;  // -1: no model
  float frame;
  float x, speed;
  int want;
  float wantSpeed;
};

TEST(EneSwimStep, Table) {
  // Buku's variant: turn motions 3 (left) / 2 (right), limit 0.5; a = 0.1,
  // d = 5, limits 100..200.
  const SwimCase cases[] = {
      {"left cruising accelerates", true, 1, 0, 150, -0.2f, 0, -0.3f},
      {"left at the limit speed holds", true, 1, 0, 150, -0.5f, 0, -0.5f},
      {"left inside the braking distance brakes", true, 1, 0, 104, -0.3f, 1, -0.2f},
      {"left stopped short creeps at most a", true, 1, 0, 102, 0.0f, 1, -0.1f},
      {"left stopped almost there creeps the rest", true, 1, 0, 100.05f, 0.0f, 1, 100.0f - 100.05f},
      {"left stopped at the limit stays", true, 1, 0, 100, 0.0f, 1, 0.0f},
      {"left late in its turn heads right", true, 3, 20, 100, 0.0f, 0, 0.1f},
      {"left early in its turn keeps braking", true, 3, 19.9f, 100, 0.0f, 1, 0.0f},
      {"left in the other turn motion brakes", true, 2, 25, 100, 0.0f, 1, 0.0f},
      {"right cruising accelerates", false, 0, 0, 150, 0.2f, 0, 0.3f},
      {"right brakes near the high limit", false, 0, 0, 196, 0.3f, 1, 0.2f},
      {"right stopped short creeps", false, 0, 0, 198, 0.0f, 1, 0.1f},
      {"right late in its turn heads left", false, 2, 30, 200, 0.0f, 0, -0.1f},
  };
  for (const SwimCase& c : cases) {
    SCOPED_TRACE(c.name);
    GM_OBJ_WORK o{};
    GM_MODEL m{};
    if (c.motion >= 0) {
      m.motionId[0] = uint32_t(c.motion);
      m.motionFrame[0] = c.frame;
      o.model = &m;
    }
    o.dispFlags = c.left ? 1 : 0;
    o.pos.x = c.x;
    o.speed.x = c.speed;
    gmObjSys.timeStep = 1.0f;
    EXPECT_EQ(gmEneSwimStepBy(&o, kGmEneSwimBuku, 0.1f, 5.0f, 100.0f, 200.0f), c.want);
    EXPECT_NEAR(o.speed.x, c.wantSpeed, 1e-5f);
  }
  // The Gardon's variant tests motion 2 in both facings and holds 0.25.
  GM_OBJ_WORK o{};
  GM_MODEL m{};
  m.motionId[0] = 2;
  m.motionFrame[0] = 20;
  o.model = &m;
  o.dispFlags = 1;
  o.speed.x = 0.2f;
  EXPECT_EQ(gmEneSwimStepBy(&o, kGmEneSwimGardon, 0.1f, 2.5f, 100.0f, 200.0f), 0);
  EXPECT_FLOAT_EQ(o.speed.x, 0.25f);
}

TEST(EneLimits, InsideAheadAndStoredLimits) {
  GM_OBJ_WORK o{};
  o.pos.x = 100;
  o.dispFlags = 1;
  EXPECT_EQ(gmEneInsideLimits(&o, 99, 100), 1);
  EXPECT_EQ(gmEneInsideLimits(&o, 100, 200), 0);  // strictly inside
  o.dispFlags = 0;
  EXPECT_EQ(gmEneInsideLimits(&o, 0, 100), 0);
  EXPECT_EQ(gmEneInsideLimits(&o, 0, 101), 1);
  // Equal limits leave no room at all either way.
  EXPECT_EQ(gmEneInsideLimits(&o, 100, 100), 0);
  // Truncated toward zero when stored.
  gmEneSetLimits(&o, 10.9f, 20.9f);
  EXPECT_EQ(gmEneLimitLow(&o), 10.0f);
  EXPECT_EQ(gmEneLimitHigh(&o), 20.0f);
}

struct EnePatternTest : EneRunTest {};

TEST_F(EnePatternTest, DistanceToTheLeadPlayer) {
  GM_OBJ_WORK o{};
  o.pos = GM_VEC3{100, 100, 0};
  struct Case {
    float x, y;
    uint32_t status;
    int32_t want;
  } cases[] = {
      {101, 102, 0, 5},
      {100.9f, 100.9f, 0, 1},          // 1.62 truncates
      {100, 100, kGmPlyStCarried, 0x7FFFFFFF},
      {100 + 40000, 100, 0, 40000 * 40000},
      // Far beyond what the square fits: far, never near.
      {100 + 46400, 100, 0, 0x7FFFFFFF},
      {100 + 1e6f, 100 + 1e6f, 0, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    apply({0, 0, c.x, c.y, 0, c.status});
    EXPECT_EQ(gmEneDistSqToPlayer(&o), c.want) << c.x;
  }
  gmPlayerObjects[0] = nullptr;
  EXPECT_EQ(gmEneDistSqToPlayer(&o), 0x7FFFFFFF);
}

TEST_F(EnePatternTest, MotionWithoutModelEndsAtOnceTouchingOnlyTheTwoFlags) {
  // Nothing draws an enemy without a model, so nothing else would end it.
  GM_OBJ_WORK o{};
  o.dispFlags = 0xFF;
  gmEneSetMotionByFacing(3, 2, &o);
  EXPECT_EQ(o.dispFlags, (0xFFu & ~kGmDispLoop) | kGmDispEnded);
  EXPECT_EQ(o.model, nullptr);
  o.dispFlags = 0;
  gmEneSetMotionLoop(&o, 1);
  EXPECT_EQ(o.dispFlags, kGmDispLoop | kGmDispEnded);
}

TEST_F(EnePatternTest, CreateDefaultsHitsAndRespawn) {
  // A Buku from a placement record with 2 hit points: standard boxes at
  // 0x1500, the record marked, three hits to defeat.
  EneRow row{"placed", kGmEneBukuType, evtRec(kGmEneBukuType, 0x0, 10, 0, 40)};
  row.placed = true;
  row.rec.x = 7;
  GM_OBJ_WORK* o = spawn(row);
  ASSERT_NE(o, nullptr);
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  EXPECT_EQ(o->task->task->priority, kGmEnePriority);
  EXPECT_EQ(o->kind, kGmObjKindEnemy);
  EXPECT_EQ(placedRec.x, 255);
  EXPECT_FALSE(o->moveFlags & kGmMoveGravity);
  EXPECT_TRUE(o->moveFlags & kGmMoveNoMap);
  EXPECT_EQ(o->model, nullptr);  // no model set in this stage
  EXPECT_TRUE(so->box[kGmEneBoxBody].flags & kGmHitActive);
  EXPECT_TRUE(so->box[kGmEneBoxAttack].flags & kGmHitActive);
  EXPECT_FALSE(so->box[kGmEneBoxSearch].flags & kGmHitActive);
  EXPECT_EQ(so->box[kGmEneBoxSearch].flags & 0x1000E0u, 0x1000E0u);
  EXPECT_EQ(so->box[kGmEneBoxBody].guardMask, 0xFFFD);
  EXPECT_EQ(so->box[kGmEneBoxAttack].attackMask, 2);
  so->hitPoints = 2;
  apply({0, 0, 1000, 1000, 17});
  hit(o);
  hit(o);
  EXPECT_EQ(so->box[kGmEneBoxAttack].strength, 0);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&placedRec)[11], 2);
  EXPECT_FALSE(o->flags & kGmObjDefeated);
  hit(o);
  EXPECT_TRUE(o->flags & kGmObjDefeated);
  GM_OBJ_HANDLE h = gmObjHandle(o);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(gmObjGet(h), nullptr);
  EXPECT_EQ(placedRec.x, 255);  // destroyed for good: the record stays retired

  // With 0x1000 the record comes back; a co-op spin (state 85) defeats at
  // once and leaves pause level 2.
  row.rec.x = 9;
  o = spawn(row);
  o->moveFlags |= kGmMoveRespawn;
  gmStageObj(o)->hitPoints = 5;
  apply({0, 0, 1000, 1000, 85});
  hit(o);
  EXPECT_TRUE(o->flags & kGmObjDefeated);
  EXPECT_EQ(o->pauseLevel, 2);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(placedRec.x, 9);
  // Record flag 0x800: never culled; without it the view test culls it.
  EXPECT_TRUE(gmEvtSpawnObj(kGmEneBukuType, 0, 0, 0x800, evtRec(0).param, 0)->flags & kGmObjNoCull);
  GM_OBJ_WORK* culled = gmEvtSpawnObj(kGmEneBukuType, 0, 0, 0, evtRec(0).param, 0);
  EXPECT_FALSE(culled->flags & kGmObjNoCull);
  EXPECT_NE(culled->killTest, nullptr);
}

}  // namespace
}  // namespace enetest
