/*
 * Exercises the per-frame object hooks and the depth layer tables through the globals they work
 * on. The object tests create objects in gmObjSys, set flags, priorities or boxes by hand, call
 * one hook directly and read the result back from list links, hit lists or flags. Draw order is
 * checked against short hand-written lists and then against a slow insertion model on random ones.
 * The depth tests set gmStageNo before gmDepthLayersInit, since the table built there depends on
 * the stage, and put the stage back to 0 at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmSolid.h"
#include "game/manager/base/gmObjHooks.h"
#include "game/manager/base/gmGameGlobals.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace gmtest {
namespace {

using Names = std::vector<std::string>;

class ObjHooksTest : public ObjSysTest {
 protected:
  // Rebuilds the list through the hook before walking it, so a test may change objects freely up
  // to this call. It follows the forward links alone; the random test below checks the back links
  // as well.
  static Names drawOrder() {
    gmHookDrawOrder();
    Names out;
    for (GM_OBJ_WORK* o = gmObjSys.drawHead; o; o = o->drawNext) out.push_back(testObj(o)->name);
    return out;
  }
  static GM_OBJ_WORK* make(const char* name, uint16_t priority, bool draws) {
    GM_OBJ_WORK* o = testObjCreate(name, priority);
    // Both callbacks have to go, because either one alone makes the object count as drawing.
    if (!draws) o->draw = o->draw2 = nullptr;
    return o;
  }
};

TEST_F(ObjHooksTest, DrawOrderSortsDrawingObjectsByPriorityAndKeepsCreationOrder) {
  make("a", 0x1500, true);
  make("b", 0x1100, true);   // lower priority, created later: drawn first
  make("n", 0x1000, false);  // not drawing: tail
  make("c", 0x1500, true);   // equal to a: after a, and after n, placed before it
  GM_OBJ_WORK* k = make("k", 0x1000, true);
  // An object marked this way is left out of the list altogether, so k is missing from the result
  // although its priority would put it near the front.
  k->flags |= kGmObjKillNext;
  GM_OBJ_WORK* d = make("d", 0x1600, true);
  d->draw = nullptr;  // draw2 alone counts as drawing
  EXPECT_EQ(drawOrder(), (Names{"b", "a", "n", "c", "d"}));
  EXPECT_EQ(gmObjSys.drawTail, d);
  EXPECT_EQ(gmObjSys.drawHead->drawPrev, nullptr);
}

TEST_F(ObjHooksTest, ADrawingObjectGoesBeforeAFirstNonDrawingOneOfHigherPriority) {
  make("n", 0x1800, false);
  make("a", 0x1500, true);
  // Lower priority than both others, yet it stays last: an object that does not draw goes to the
  // tail whatever its rank.
  make("m", 0x1000, false);
  EXPECT_EQ(drawOrder(), (Names{"a", "n", "m"}));
}

TEST_F(ObjHooksTest, DrawOrderOfNothingIsEmpty) {
  EXPECT_TRUE(drawOrder().empty());
  EXPECT_EQ(gmObjSys.drawTail, nullptr);
}

// The insertion the draw order was first built with: each drawing object put
// before the first listed one of strictly greater priority, the others at the
// tail. The hook must give the same order.
std::vector<GM_OBJ_WORK*> insertionDrawOrder() {
  std::vector<GM_OBJ_WORK*> list;
  // Runs parallel to list. Both inserts below use the same index, which keeps pri[i] the priority
  // of list[i].
  std::vector<uint16_t> pri;
  for (GM_OBJ_WORK* o = gmObjSys.objHead; o; o = o->next) {
    if (o->flags & (kGmObjKill | kGmObjKillNext)) continue;
    const uint16_t p = o->task && o->task->task ? o->task->task->priority : 0;
    size_t at = list.size();
    // A non-drawing object keeps at = list.size(). For a drawing one the scan also looks at
    // non-drawing entries, so the list need not be sorted: after 0x1100, 0x1500, 0x1000 an object
    // of 0x1500 passes all three and lands at the end.
    if (at && (o->draw || o->draw2)) {
      at = 0;
      while (at < list.size() && pri[at] <= p) ++at;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), o);
    pri.insert(pri.begin() + static_cast<std::ptrdiff_t>(at), p);
  }
  return list;
}

TEST_F(ObjHooksTest, DrawOrderIsTheInsertionOrderOnRandomLists) {
  // The fixed seed gives the same lists on every run, so the round and trial printed by a failure
  // can be reproduced.
  std::mt19937 rng(137);
  constexpr int kObjects = 48;
  for (int round = 0; round < 4; ++round) {
    // Few distinct priorities, so that equal ones and non-drawing objects of
    // every rank meet often.
    std::vector<GM_OBJ_WORK*> objs;
    for (int i = 0; i < kObjects; ++i)
      objs.push_back(make("o", static_cast<uint16_t>(0x1000 + (rng() % 5) * 0x100), true));
    frame();  // the tasks take their priorities
    for (int trial = 0; trial < 300; ++trial) {
      // Shares out of eight: idleIn8 = 0 makes every object draw and 7 leaves about one in eight
      // drawing, while killIn8 goes up to 2, a quarter marked for killing.
      const uint32_t idleIn8 = rng() % 8, killIn8 = rng() % 3;
      for (GM_OBJ_WORK* o : objs) {
        o->draw = o->draw2 = nullptr;
        if (rng() % 8 >= idleIn8) (rng() % 2 ? o->draw : o->draw2) = testDraw;
        // Both kill bits are cleared before the new draw, so marks do not pile up from trial to
        // trial. No frame runs inside this loop, so a marked object can come back in the next
        // trial.
        o->flags = (o->flags & ~(kGmObjKill | kGmObjKillNext)) | (rng() % 8 < killIn8 ? kGmObjKillNext : 0u);
      }
      gmHookDrawOrder();
      const std::vector<GM_OBJ_WORK*> want = insertionDrawOrder();
      std::vector<GM_OBJ_WORK*> got;
      GM_OBJ_WORK* prev = nullptr;
      // The size bound lets got grow one past want, enough to fail the comparison, and stops the
      // walk if the links form a ring.
      for (GM_OBJ_WORK* o = gmObjSys.drawHead; o && got.size() <= want.size(); o = o->drawNext) {
        ASSERT_EQ(o->drawPrev, prev);
        got.push_back(o);
        prev = o;
      }
      ASSERT_EQ(got, want) << "round " << round << " trial " << trial;
      ASSERT_EQ(gmObjSys.drawTail, want.empty() ? nullptr : want.back());
    }
    // The round ends by killing its objects and running frames until the list is empty; leftovers
    // would join the next round's order.
    for (GM_OBJ_WORK* o : objs) o->flags = (o->flags & ~kGmObjKillNext) | kGmObjKill;
    for (int i = 0; i < 4 && listLength() > 0; ++i) frame();
    ASSERT_EQ(listLength(), 0);
  }
}

TEST_F(ObjHooksTest, CollideRegistersBoxesUnlessSkipped) {
  struct Case {
    uint32_t sysFlags;
    uint32_t objFlags;
    int registered;
  };
  const Case cases[] = {
      {kGmSysHitPass, 0, 2},
      {0, 0, 0},
      {kGmSysHitPass, kGmObjDefeated, 0},
      {kGmSysHitPass, kGmObjKill, 0},
      {kGmSysHitPass, kGmObjKillNext, 0},
  };
  for (const Case& c : cases) {
    gmHitListsReset();
    GM_OBJ_WORK* o = make("o", 0x1500, true);
    GM_HIT_BOX boxes[2] = {};
    // The two low bits go in set, and the check on boxes[1] expects registering to have cleared
    // them.
    for (GM_HIT_BOX& b : boxes) b.flags = kGmHitActive | 0x3;
    o->boxes = boxes;
    o->boxCount = 2;
    o->flags |= c.objFlags;
    gmObjSys.sysFlags = c.sysFlags;
    gmHookCollide(o);
    EXPECT_EQ(gmHitListFilled(), c.registered) << c.sysFlags << " " << c.objFlags;
    if (c.registered) {
      EXPECT_EQ(boxes[0].owner, o);
      EXPECT_EQ(boxes[1].flags & 0x3u, 0u);
    }
    // The boxes live in this loop body while the object outlasts it, so the pointer is dropped
    // before they go.
    o->boxes = nullptr;
    o->boxCount = 0;
    o->flags |= kGmObjKill;
  }
}

TEST_F(ObjHooksTest, MapCollideDropsTheRideLinksAndMoves) {
  GM_OBJ_WORK* carrier = make("c", 0x1500, false);
  GM_OBJ_WORK* o = make("o", 0x1500, false);
  // Both links name a live carrier, so a null lookup afterwards comes from the hook dropping the
  // link, not from a dead object.
  o->rideOn = carrier->handle;
  o->rideX = carrier->handle;
  o->prevPos = {0, 0, 0};
  o->pos = {10, 0, 0};
  gmObjSys.sysFlags |= kGmSysMapCollide;
  plCallLogBegin();
  gmHookMapCollide(o);
  const std::vector<std::string> log = plCallLogEnd();
  EXPECT_EQ(gmObjGet(o->rideOn), nullptr);
  EXPECT_EQ(gmObjGet(o->rideX), nullptr);
  // The stepped move ran the map collision (10 units in steps of at most 4).
  EXPECT_EQ(std::count(log.begin(), log.end(), "svc mapCollide"), 3);
}

// A lambda without captures counts the calls, so the counter has to live outside the test. It is
// cumulative: 0 without heights, 1 in view, still 1 when far away.
int gSolidsLent = 0;

TEST_F(ObjHooksTest, CollideLendsTheSolidOnlyInsideTheView) {
  GM_OBJ_SERVICES s = gmObjServices();
  s.solidRegister = [](GM_SOLID*) { ++gSolidsLent; };
  gmObjServicesSet(s);
  GM_OBJ_WORK* o = make("o", 0x1500, true);
  GM_HIT_BOX box{};
  o->boxes = &box;
  o->boxCount = 1;
  GM_SOLID solid{};
  uint16_t heights[4] = {};
  o->mapColl = &solid;
  gSolidsLent = 0;
  gmHookCollide(o);
  EXPECT_EQ(gSolidsLent, 0);  // no solid data
  solid.heights = heights;
  o->pos = {100.0f, 100.0f, 0.0f};
  gmHookCollide(o);
  EXPECT_EQ(gSolidsLent, 1);
  gmObjSys.sysFlags |= kGmSysCulling;
  o->pos = {1.0e6f, 1.0e6f, 0.0f};
  gmHookCollide(o);
  EXPECT_EQ(gSolidsLent, 1);
  o->boxes = nullptr;
  o->boxCount = 0;
  o->mapColl = nullptr;
}

TEST_F(ObjHooksTest, FreezeKindsStopsTheKindsAsked) {
  GM_OBJ_WORK* enemy = make("e", 0x1500, true);
  enemy->kind = 2;
  GM_OBJ_WORK* other = make("o", 0x1500, true);
  other->kind = 3;
  // Of the kind asked for but already marked for killing: its flags must come out exactly as they
  // went in.
  GM_OBJ_WORK* dying = make("d", 0x1500, true);
  dying->kind = 2;
  dying->flags |= kGmObjKillNext;
  gmObjFreezeKinds(1u << 2);
  EXPECT_EQ(enemy->moveFlags & 0x2100u, 0x2100u);
  EXPECT_EQ(enemy->dispFlags & 0x20u, 0x20u);
  EXPECT_EQ(enemy->flags & 0x80082u, 0x80082u);
  EXPECT_EQ(other->flags, 0u);
  EXPECT_EQ(dying->flags, kGmObjKillNext);
}

TEST(DepthTest, BothStageKindsThroughBothAccessors) {
  const float maps[5] = {-40, -80, -120, -160, -200};
  gmDepthMapLayersSet(maps);
  gmStageNo = 4;
  gmDepthLayersInit();
  // Layers come in threes of base, base + 8 and base - 8. From index 9 the bases are the five map
  // layers, so -40 gives -40, -32, -48; the last five repeat layers 6, 7, 8, 6, 7.
  const float zone[] = {0, 8, -8, 16, 24, 8, -16, -8, -24, -40, -32, -48, -80, -72, -88,
                        -120, -112, -128, -160, -152, -168, -200, -192, -208, -16, -8, -24, -16, -8};
  for (int i = 0; i < kGmDepthCount; ++i) EXPECT_EQ(gmDepthLayer(i), zone[i]) << i;
  // gmDepthEntry numbers its entries differently from gmDepthLayer: index 22 is -16 here and -192
  // in the table above.
  EXPECT_EQ(gmDepthEntry(22), -16.0f);
  EXPECT_EQ(gmDepthEntry(0), -8.0f);
  EXPECT_EQ(gmDepthMapLayer(1), -80.0f);
  EXPECT_EQ(gmDepthPlayfieldFront(), 16.0f);
  gmStageNo = 28;
  gmDepthLayersInit();
  EXPECT_EQ(gmDepthEntry(22), -128.0f);
  EXPECT_EQ(gmDepthEntry(0), 32.0f);
  EXPECT_EQ(gmDepthLayer(24), 0.0f);
  EXPECT_EQ(gmDepthLayer(26), -32.0f);
  EXPECT_EQ(gmDepthMapLayer(4), -640.0f);
  EXPECT_EQ(gmDepthLayer(-1), 0.0f);
  EXPECT_EQ(gmDepthLayer(29), 0.0f);
  gmStageNo = 0;
}

TEST(DepthTest, SetThenResetRestoresOnlyTheZonesGroup) {
  gmStageNo = 4;
  gmDepthLayersInit();
  gmDepthLayersSet(100.0f);
  const float set[] = {100, 108, 92};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gmDepthLayer(6 + i), set[i]);
  // Layers 24 to 28 follow the group at 6 to 8, so setting or resetting one without the other
  // would split them.
  const float mirrors[] = {100, 108, 92, 100, 108};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(gmDepthLayer(24 + i), mirrors[i]);
  gmDepthLayersReset();
  EXPECT_EQ(gmDepthLayer(6), -16.0f);
  EXPECT_EQ(gmDepthLayer(28), -8.0f);
  gmStageNo = 30;
  gmDepthLayersInit();
  gmDepthLayersSet(5.0f);
  gmDepthLayersReset();
  EXPECT_EQ(gmDepthLayer(6), -16.0f);  // not the -128 the stage began with
  EXPECT_EQ(gmDepthLayer(24), -16.0f);
  gmStageNo = 0;
}

}  // namespace
}  // namespace gmtest
