// The final boss's build, its map of parts and the segment codes.
#include <gtest/gtest.h>

#include "framework/gsTask.h"
#include "framework/kyTask.h"
#include "game/bosses/final/gmBossModelDraw.h"
#include "game/manager/play/gmGameCamera.h"
#include "tests/support/worlds/gmBossFinalFixture.h"

namespace {

using namespace bosstest;
using gm::boss::CFinalBoss;
using gm::boss::CFinalPart;
using gm::boss::CFinalRing;

// A part that is never made into an object: the map alone is under test.
class MapPart : public CFinalPart {
 public:
  explicit MapPart(int32_t key) : CFinalPart(key) {}
  void Init() override {}
  void Update() override {}
};

TEST(BossFinalMap, SevenPairsNewestFirstDuplicatesAndOverflowRefused) {
  CFinalBoss boss;
  std::vector<std::unique_ptr<MapPart>> parts;
  for (int k = 0; k < 8; ++k) parts.push_back(std::make_unique<MapPart>(10 + k));
  for (int k = 0; k < 7; ++k) EXPECT_EQ(boss.AddPart(parts[k].get()), 1) << k;
  // Stored from the end downward: the newest pair has the lowest place.
  ASSERT_EQ(boss.parts.Count(), 7);
  int expect = 16;
  for (auto* p = boss.parts.first(); p != boss.parts.end(); ++p) EXPECT_EQ(p->id, expect--);
  // An eighth part is not added, and says so.
  EXPECT_EQ(boss.AddPart(parts[7].get()), 0);
  EXPECT_EQ(boss.FindPart(17), nullptr);
  // A key already present: 0, the map unchanged.
  MapPart again(12);
  EXPECT_EQ(boss.AddPart(&again), 0);
  EXPECT_EQ(boss.FindPart(12), parts[2].get());
  EXPECT_EQ(boss.parts.Count(), 7);
  // A removal from the middle keeps every other pair findable.
  EXPECT_EQ(boss.parts.Erase(13), 1);
  EXPECT_EQ(boss.parts.Erase(13), 0);
  for (int k = 0; k < 7; ++k)
    EXPECT_EQ(boss.FindPart(10 + k), k == 3 ? nullptr : parts[k].get()) << k;
  // A part gone from the map is looked up as none: posts and writes do
  // nothing, its request bits read 0.
  boss.Post(13, 5);
  boss.SetRequests(13, 0x1, true);
  EXPECT_EQ(boss.Requests(13), 0u);
  EXPECT_EQ(boss.PartObject(13), nullptr);
}

TEST_F(FinalWorld, BuildsTheMachineInOrderWithOneRandomDraw) {
  startStage();
  for (uint32_t start : {2u, 3u}) {
    seed(start, 7);
    uint32_t s = start;
    const int32_t d = (gmRandStep(s) & 1u) == 0 ? 36 : -36;
    const uint32_t handle = gmBossFinalNextHandle();
    CFinalBoss* b = spawn(kFinalX, kFinalY, -3, 5);
    ASSERT_NE(b, nullptr);
    // One draw: the orbit direction.
    EXPECT_EQ(gmRandSeed, s);
    EXPECT_EQ(b->handle, int32_t(handle));
    EXPECT_EQ(gmBossFinalNextHandle(), handle + 1);
    EXPECT_EQ(b->hitsLeft, 8);
    EXPECT_EQ(b->cameraLimitOffset, -3 * 64);
    EXPECT_EQ(b->triggerHeight, 5 * 64);
    EXPECT_EQ(b->phase, gm::boss::kFinalPhaseIntro);

    GM_OBJ_WORK* body = b->PartObject(3);
    GM_OBJ_WORK* core = b->PartObject(2);
    GM_OBJ_WORK* figure = b->PartObject(1);
    ASSERT_TRUE(body && core && figure);
    EXPECT_FALSE(body->parent);
    EXPECT_EQ(gmObjGet(core->parent), body);
    EXPECT_EQ(gmObjGet(figure->parent), core);
    // Built in the order body, core, figure, rings 4, 5, 6.
    std::vector<int> order;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      auto* part = dynamic_cast<CFinalPart*>(gmBossClassPartOf(o));
      if (part && part->controller == b) order.push_back(part->id);
    }
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 4, 5, 6}));

    struct RingRow {
      int key;
      float z, radius;
      int count, layer;
      float dx, dy;
      int step;
      float distance;
      GM_OBJ_WORK* parent;
    };
    const RingRow rows[3] = {{4, -32, 209, 12, 0, 209, 0, d, 105, body},
                             {5, 0, 349, 20, 1, 0, 349, -d, 100, b->PartObject(4)},
                             {6, 32, 532, 30, 0, -349, 0, d, 143, b->PartObject(5)}};
    for (const RingRow& r : rows) {
      CFinalRing* ring = b->Ring(r.key);
      ASSERT_NE(ring, nullptr) << r.key;
      GM_OBJ_WORK* o = ring->object;
      EXPECT_FLOAT_EQ(o->pos.x, kFinalX + r.dx) << r.key;
      EXPECT_FLOAT_EQ(o->pos.y, kFinalY + r.dy) << r.key;
      EXPECT_FLOAT_EQ(o->pos.z, r.z) << r.key;
      EXPECT_FLOAT_EQ(ring->radius, r.radius);
      EXPECT_EQ(ring->segmentCount, r.count);
      EXPECT_EQ(ring->orbitStep, r.step);
      EXPECT_FLOAT_EQ(ring->orbitDistance, r.distance);
      EXPECT_EQ(gmObjGet(o->parent), r.parent) << r.key;
      EXPECT_FLOAT_EQ(ring->rimBase.x, body->pos.x);
      for (int i = 0; i < r.count; ++i) {
        GM_OBJ_WORK* seg = ring->SegmentObject(i);
        ASSERT_NE(seg, nullptr);
        EXPECT_EQ((seg->flags & kGmObjLayer1) != 0, r.layer != 0);
      }
      // The rings start hidden, gathering; ring 5 alone in the front lane.
      EXPECT_TRUE(o->dispFlags & kGmDispHidden);
      EXPECT_EQ((o->flags & kGmObjLayer1) != 0, r.key == 5);
    }
    EXPECT_TRUE(gmRingWork->flags & 0x40u);
    tick();
    // The controller, the body and the rings run before the players, the
    // core and the figure after them.
    EXPECT_EQ(b->object->task->task->priority, 0x10F5);
    EXPECT_EQ(body->task->task->priority, 0x10F5);
    EXPECT_EQ(b->PartObject(6)->task->task->priority, 0x10F5);
    EXPECT_EQ(core->task->task->priority, 0x1500);
    EXPECT_EQ(figure->task->task->priority, 0x1500);
    EXPECT_TRUE(b->object->flags & kGmObjNoCull);
    b->object->flags |= kGmObjKill;
    ticks(2);
  }
}

TEST_F(FinalWorld, SegmentCodesFindOnlyTheirOwnBossesSegments) {
  startStage();
  gmBossFinalSetNextHandle(0xFFFF);
  CFinalBoss* a = spawn();
  CFinalBoss* b = spawn(kFinalX + 3000.0f);
  ASSERT_TRUE(a && b);
  // The counter wraps: every code still decodes.
  EXPECT_EQ(a->handle, 0xFFFF);
  EXPECT_EQ(b->handle, 0);
  auto code = [](const CFinalBoss* boss, uint32_t ring, uint32_t i) {
    return uint32_t(boss->handle) * 65536u + ring * 256u + i;
  };
  for (const CFinalBoss* boss : {a, b}) {
    EXPECT_EQ(gmBossFinalGetPartObject(code(boss, 0, 0)), boss->Ring(4)->SegmentObject(0));
    EXPECT_EQ(gmBossFinalGetPartObject(code(boss, 1, 19)), boss->Ring(5)->SegmentObject(19));
    EXPECT_EQ(gmBossFinalGetPartObject(code(boss, 2, 29)), boss->Ring(6)->SegmentObject(29));
    // The code each segment carries finds it again.
    GM_OBJ_WORK* seg = boss->Ring(6)->SegmentObject(7);
    EXPECT_EQ(gmBossFinalGetPartObject(gmBossFinalSegmentCode(seg)), seg);
    // Ring index 3, index = count: none.
    EXPECT_EQ(gmBossFinalGetPartObject(code(boss, 3, 0)), nullptr);
    EXPECT_EQ(gmBossFinalGetPartObject(code(boss, 0, 12)), nullptr);
    EXPECT_EQ(gmBossFinalGetPartObject(code(boss, 1, 20)), nullptr);
  }
  EXPECT_NE(gmBossFinalGetPartObject(code(a, 0, 3)), gmBossFinalGetPartObject(code(b, 0, 3)));
  // A handle no live boss has.
  EXPECT_EQ(gmBossFinalGetPartObject(7u * 65536u), nullptr);

  // The ring's turn is its first segment's z angle.
  CFinalRing* r5 = a->Ring(5);
  r5->SegmentObject(0)->angle[2] = 0x1234;
  EXPECT_EQ(gmBossFinalGetRingAngle(r5->SegmentObject(11)), 0x1234);
  // No parent, or a parent without a ring part: 0.
  EXPECT_EQ(gmBossFinalGetRingAngle(a->PartObject(3)), 0);
  EXPECT_EQ(gmBossFinalGetRingAngle(a->PartObject(2)), 0);
  EXPECT_EQ(gmBossFinalGetRingAngle(nullptr), 0);

  // The player's hooks reach both.
  EXPECT_EQ(gmPlyHooks().bossFinalPartObject(code(a, 1, 0)), r5->SegmentObject(0));
  EXPECT_EQ(gmPlyHooks().bossFinalPartCode(r5->SegmentObject(3)), 0x1234);

  // A ring that is gone is looked up as none (ring 6: no ring follows it).
  a->Ring(6)->object->flags |= kGmObjKill;
  ticks(2);
  EXPECT_EQ(a->FindPart(6), nullptr);
  EXPECT_EQ(gmBossFinalGetPartObject(code(a, 2, 0)), nullptr);
  EXPECT_NE(gmBossFinalGetPartObject(code(a, 1, 0)), nullptr);
}

TEST_F(FinalWorld, ReleaseRestoresTheZoomAndParentsForgetIt) {
  startStage();
  CFinalBoss* b = spawn();
  ASSERT_NE(b, nullptr);
  gmCameraMgr.flags |= 0x60u;
  gmCameraSetZoomRange(1.5f, 1.5f);
  auto* body = b->Body();
  b->object->flags |= kGmObjKill;
  ticks(2);
  EXPECT_FLOAT_EQ(gmCameraMgr.rangeUpper, 1.5f);
  EXPECT_FLOAT_EQ(gmCameraMgr.rangeLower, 1.0f);
  EXPECT_EQ(gmCameraMgr.flags & 0x60u, 0u);
  // The parts live on without a controller and go without touching it.
  EXPECT_EQ(body->controller, nullptr);
  body->object->flags |= kGmObjKill;
  ticks(2);
}

TEST_F(FinalWorld, ModelDrawMarksDrawsMadeWhilePaused) {
  startStage();
  GM_BOSS_MODEL_DRAW rec;
  gmBossModelDrawInit(&rec);
  EXPECT_EQ(rec.drawFlags, 0x400020u);
  EXPECT_EQ(rec.enable, 0u);
  EXPECT_FLOAT_EQ(rec.scale.y, 1.0f);
  // Not in use: not drawn, flags untouched.
  gmObjSys.sysFlags |= 0x1u;
  gmBossModelDrawRun(&rec);
  EXPECT_EQ(rec.drawFlags & 0x10u, 0u);
  rec.enable = 0x1;
  for (uint32_t paused : {0x1u, 0x10000000u, 0u}) {
    gmObjSys.sysFlags = (gmObjSys.sysFlags & ~0x10000001u) | paused;
    gmBossModelDrawRun(&rec);
    EXPECT_EQ((rec.drawFlags & 0x10u) != 0, paused != 0) << paused;
  }
  gmBossModelDrawRelease(&rec);
}

}  // namespace
