// Rings: placing and collecting, scatter, lost rings' life and catching,
// bounces, the payout emitter, the task's end and the score popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/screens/gmScorePopup.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace gmtest {
namespace {

struct TestPlayer {
  GM_OBJ_WORK obj;
  GM_HIT_BOX boxes[3];
};

int32_t gAdded = 0;

class RingTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gmStageNo = 0;
    gmCampaignValue[0] = 0;
    gmCampaignValue[1] = -1;
    gmMainState = GM_MAIN_STATE{};
    gmMainState.nextLifeRings = 100;
    gAdded = 0;
    GM_GAME_HOOKS g{};
    g.plyAddRings = [](int32_t n) {
      gAdded += n;
      gmMainState.rings = int16_t(gmMainState.rings + n);
      gmMainState.ringTotal = uint16_t(gmMainState.ringTotal + n);
      gmRingCollectCue();
    };
    gmGameHooksSet(g);
    gmObjSys.viewW = 320;
    gmObjSys.viewH = 224;
    gmObjSys.sysFlags |= kGmSysCulling;
    ASSERT_NE(gmRingInit(), nullptr);
  }
  void TearDown() override {
    gmRingEnd();
    frame();
    gmPlayerObjects[0] = gmPlayerObjects[1] = nullptr;
    gmGameHooksSet({});
    gmEvtPlacementLevel = 1;
    ObjSysTest::TearDown();
  }
  // Player 1 at (x, y) with a third box of +-half.
  static GM_OBJ_WORK* makePlayer(float x, float y, int16_t half) {
    GM_OBJ_WORK* p = gmObjCreate(0x1100, 4, 0, sizeof(TestPlayer));
    auto* t = reinterpret_cast<TestPlayer*>(p);
    p->flags |= kGmObjNoCull;
    p->pos = GM_VEC3{x, y, 0};
    gmHitBoxSet(&t->boxes[2], int16_t(-half), int16_t(-half), half, half, -8, 8);
    p->boxes = t->boxes;
    p->boxCount = 3;
    gmPlayerObjects[0] = p;
    return p;
  }
  static int32_t count(const GM_RING_LIST& l) {
    int32_t n = 0;
    for (GM_RING* r = l.first; r; r = r->newer) ++n;
    return n;
  }
};

TEST_F(RingTest, ScatterTakesWhatIsHeldAndSpawnsAtMostThirtyTwo) {
  GM_OBJ_WORK* p = makePlayer(100, 100, 0);
  p->boxCount = 0;  // no box: nothing collects
  gmMainState.rings = 40;
  gmRingScatter(p, 50, 0, 0);
  EXPECT_EQ(gmMainState.rings, 0);
  EXPECT_EQ(count(gmRingWork->lost), 32);
  EXPECT_EQ(gmRingWork->used, 32);
  EXPECT_TRUE(gmRingWork->flags & kGmRingSlotLost);
  for (GM_RING* r = gmRingWork->lost.first; r; r = r->newer) {
    EXPECT_GE(r->timer, 256);
    EXPECT_LE(r->timer, 287);
    EXPECT_EQ(r->flags & (kGmRingLost | kGmRingLostSlot1), kGmRingLost);
  }
  // A negative count does nothing.
  gmMainState.rings = 5;
  gmRingScatter(p, -1, 0, 0);
  EXPECT_EQ(gmMainState.rings, 5);
}

TEST_F(RingTest, ScatteredRingsComeInMirroredPairsFromTheSpeedTable) {
  GM_OBJ_WORK* p = makePlayer(100, 100, 0);
  gmMainState.rings = 8;
  gmRingScatter(p, 8, 0, 0);
  std::vector<GM_RING*> rings;
  for (GM_RING* r = gmRingWork->lost.first; r; r = r->newer) rings.push_back(r);
  ASSERT_EQ(rings.size(), 8u);
  for (size_t i = 0; i + 1 < rings.size(); i += 2) {
    EXPECT_EQ(rings[i + 1]->speed[0], -rings[i]->speed[0]);
    EXPECT_EQ(rings[i + 1]->speed[1], rings[i]->speed[1]);
    EXPECT_FALSE(rings[i]->flags & kGmRingOneBounce);
  }
  // First loss: c = 1160, F = 4, factor 1/16: a speed of 0.75.
  EXPECT_NEAR(std::hypot(rings[0]->speed[0], rings[0]->speed[1]), 0.75f, 1e-5f);
  // From the third loss on, every other pair loses its map collision at the
  // first bounce.
  gmRingWork->losses[0] = 2;
  gmMainState.rings = 8;
  gmRingClearAll();
  const int32_t before = gmRingWork->used;
  gmRingScatter(p, 8, 0, 0);
  std::vector<GM_RING*> third;
  int32_t i = 0;
  for (GM_RING* r = gmRingWork->lost.first; r; r = r->newer, ++i) {
    if (i >= before) third.push_back(r);
  }
  ASSERT_EQ(third.size(), 8u);
  const bool want[8] = {true, true, false, false, true, true, false, false};
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(bool(third[k]->flags & kGmRingOneBounce), want[k]) << k;
}

TEST_F(RingTest, LossCountersStopAtTheLimitOfThePlacementLevel) {
  GM_OBJ_WORK* p = makePlayer(100, 100, 0);
  for (int32_t level : {0, 1, 2}) {
    gmEvtPlacementLevel = level;
    gmRingWork->losses[0] = 0;
    for (int i = 0; i < 8; ++i) gmRingScatter(p, 0, 0, 0);
    EXPECT_EQ(gmRingWork->losses[0], 3 + level);
  }
}

TEST_F(RingTest, LostRingsAreCatchableLateAndVanish) {
  // A box that covers the whole view catches the ring once it may be caught.
  makePlayer(160, 112, 2000);
  gmMainState.rings = 1;
  gmMainState.ringTotal = 10;
  gmRingWork->flags |= kGmRingNoCollect;  // not yet
  gmRingScatter(gmPlayerObjects[0], 1, 0, -0.0703125f);
  GM_RING* r = gmRingWork->lost.first;
  ASSERT_NE(r, nullptr);
  r->flags |= kGmRingNoMap;
  r->speed[0] = r->speed[1] = 0;
  gmRingGravity[1] = 0;
  r->gravityAngle = 0x8000;  // no fall: its gravity points up
  const int32_t timer = r->timer;
  gmRingWork->flags &= ~kGmRingNoCollect;
  int updates = 0;
  while (gmRingWork->lost.first && updates < 400) {
    frame();
    ++updates;
  }
  EXPECT_EQ(updates, timer - 216);
  EXPECT_GE(updates, 40);
  EXPECT_LE(updates, 71);
  EXPECT_EQ(gAdded, 1);
  EXPECT_EQ(gmMainState.ringTotal, 10);  // counted once
  EXPECT_FALSE(gmRingWork->flags & kGmRingSlotLost);
  // Without a player it is gone on its 256th to 287th update (culling off,
  // so only its timer ends it).
  gmObjSys.sysFlags &= ~kGmSysCulling;
  gmPlayerObjects[0] = nullptr;
  gmMainState.rings = 1;
  gmRingScatter(makePlayer(160, 112, 0), 1, 0, 0);
  gmPlayerObjects[0] = nullptr;
  GM_RING* lone = gmRingWork->lost.first;
  lone->flags |= kGmRingNoMap;
  lone->gravityAngle = 0x8000;
  const int32_t life = lone->timer;
  updates = 0;
  while (gmRingWork->lost.first && updates < 400) {
    frame();
    ++updates;
  }
  EXPECT_EQ(updates, life);
}

TEST_F(RingTest, PlacedRingsCollectLeaveTheViewAndEndWithTheirBytes) {
  makePlayer(50, 50, 10);
  uint8_t entries[3] = {70, 80, 90};
  ASSERT_NE(gmRingAdd(&entries[0], 55, 50, 0), nullptr);   // on the player
  ASSERT_NE(gmRingAdd(&entries[1], 200, 50, 0), nullptr);  // in view
  ASSERT_NE(gmRingAdd(&entries[2], 900, 50, 0), nullptr);  // far outside
  ASSERT_NE(gmRingAdd(nullptr, 210, 60, 0), nullptr);      // no layer entry
  EXPECT_EQ(entries[0], 255);
  frame();
  EXPECT_EQ(gAdded, 1);
  EXPECT_EQ(entries[0], 255);  // collected: never placed again
  EXPECT_EQ(entries[2], 900 & 0xFF);
  EXPECT_EQ(count(gmRingWork->placed), 2);
  gmRingEnd();
  frame();
  EXPECT_EQ(entries[1], 200);
  EXPECT_EQ(gmRingWork, nullptr);
  ASSERT_NE(gmRingInit(), nullptr);
}

TEST_F(RingTest, ShadedRingsTakeTheirColourFromTheStageEnvironment) {
  static bool envExists;
  envExists = true;
  GM_GAME_HOOKS g = gmGameHooks();
  g.gmkEnvColourAt = [](const GM_VEC3* p, float rgba[4]) {
    if (!envExists) return 0;
    const float c[4] = {p->x / 400.0f, 0.25f, 1.0f, 1.0f};
    std::copy(c, c + 4, rgba);
    return 1;
  };
  gmGameHooksSet(g);
  float base[4];
  std::copy(gmRingModel.baseColor, gmRingModel.baseColor + 4, base);
  GM_RING* r = gmRingAdd(nullptr, 200, 50, 0);
  ASSERT_NE(r, nullptr);
  frame();
  EXPECT_EQ(r->colour[0], 0.5f);
  EXPECT_EQ(r->colour[1], 0.25f);
  EXPECT_TRUE(std::equal(base, base + 4, gmRingModel.baseColor));  // worn for the draw only
  // Once the object is gone the ring keeps the colour it has.
  envExists = false;
  r->pos.x = 100;
  frame();
  EXPECT_EQ(r->colour[0], 0.5f);
  // Stages above 27 draw plainly: no colour is asked for.
  envExists = true;
  gmRingEnd();
  frame();
  gmStageNo = 28;
  ASSERT_NE(gmRingInit(), nullptr);
  EXPECT_FALSE(gmRingWork->flags & kGmRingShaded);
  r = gmRingAdd(nullptr, 200, 50, 0);
  frame();
  EXPECT_EQ(r->colour[0], 1.0f);
}

TEST_F(RingTest, AnEmptyPoolLeavesTheEntryAsItWas) {
  for (int i = 0; i < kGmRingPool; ++i) ASSERT_NE(gmRingAdd(nullptr, 10, 10, 0), nullptr);
  uint8_t entry = 33;
  EXPECT_EQ(gmRingAdd(&entry, 10, 10, 0), nullptr);
  EXPECT_EQ(entry, 33);
}

TEST_F(RingTest, TwoCuesAFrameAtMost) {
  makePlayer(50, 50, 40);
  for (int i = 0; i < 5; ++i) gmRingAdd(nullptr, 50, 50, 0);
  gmRingWork->flags &= ~kGmRingCueToggle;
  // Collect in the ring update, then look at the count before it clears.
  gmRingCollectCue();
  gmRingCollectCue();
  gmRingCollectCue();
  EXPECT_EQ(gmRingWork->cuesThisFrame, 2);
  EXPECT_FALSE(gmRingWork->flags & kGmRingCueToggle);  // toggled twice
  frame();
  EXPECT_EQ(gAdded, 5);
  EXPECT_EQ(gmRingWork->cuesThisFrame, 0);
}

TEST_F(RingTest, FrozenRingsNeitherMoveNorCollect) {
  makePlayer(50, 50, 40);
  gmRingAdd(nullptr, 50, 50, 0);
  gmRingWork->flags |= kGmRingFrozen;
  const uint16_t spin = gmRingWork->spin;
  frame();
  EXPECT_EQ(gAdded, 0);
  EXPECT_EQ(gmRingWork->spin, spin);
  gmRingWork->flags &= ~kGmRingFrozen;
  frame();
  EXPECT_EQ(gAdded, 1);
}

TEST_F(RingTest, PayoutEmitterSendsPairsOntoItsTarget) {
  GM_OBJ_WORK* target = makePlayer(100, 100, 0);
  target->boxCount = 0;
  gmRingWork->emitter = GM_RING_PAYOUT{3, 0, gmObjHandle(target), 1};
  frame();
  EXPECT_EQ(count(gmRingWork->payout), 2);
  EXPECT_EQ(gmRingWork->emitter.count, 1);
  EXPECT_EQ(gmRingWork->emitter.angle, 0xF800);
  EXPECT_EQ(gmRingWork->emitter.delay, 4);
  GM_RING* first = gmRingWork->payout.first;
  EXPECT_NEAR(first->pos.x, 100 + 256 - 6, 1e-3f);  // spawned at angle 0, then one step inward
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(count(gmRingWork->payout), 3);
  EXPECT_EQ(gmRingWork->emitter.count, 0);
}

TEST_F(RingTest, BounceReversesAtThreeQuarters) {
  // Without map data the probes measure to the map's bounds. A stage that an
  // earlier case of this program started may have left its map attached.
  gmMapCollForget();
  gmMapBounds().bottom = 200;
  gmMapBounds().right = 4000;
  gmRingWork->flags = 0;
  gmMainState.rings = 1;
  GM_OBJ_WORK* p = makePlayer(100, 188, 0);
  p->boxCount = 0;
  gmRingScatter(p, 1, 0, 0);
  GM_RING* r = gmRingWork->lost.first;
  r->speed[0] = 0;
  r->speed[1] = 4.0f;
  r->gravityAngle = 0;
  frame();
  EXPECT_LT(r->speed[1], 0.0f);
  EXPECT_NEAR(r->speed[1], -(4.0f + 0.0703125f) * 0.75f, 1e-4f);
}

TEST_F(RingTest, SpecialStagesWidenTheMargins) {
  gmRingEnd();
  frame();
  gmStageNo = 18;
  ASSERT_NE(gmRingInit(), nullptr);
  EXPECT_EQ(gmRingSpawnMargin, 20 + int16_t(1.4f * 96));
  EXPECT_EQ(gmRingKillMargin, 72 + int16_t(1.4f * 96));
  gmRingEnd();
  frame();
  gmStageNo = 0;
  ASSERT_NE(gmRingInit(), nullptr);
  EXPECT_EQ(gmRingSpawnMargin, 20);
}

TEST_F(RingTest, PopupRisesShakesAndEndsAfterFortyFiveFrames) {
  EXPECT_EQ(gmScorePopupCreate(0, 0, 0, 1, 0), nullptr);
  GM_SCORE_POPUP* big = gmScorePopupCreate(100000, 10, 20, 1.0f, 0);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->digitCount, 5);
  EXPECT_EQ(big->digitValues[0], 9);
  EXPECT_EQ(big->digitOffsets[0], 59.0f / 2 - 5);
  GM_SCORE_POPUP* seven = gmScorePopupCreate(7, 10, 20, 1.0f, 3);
  EXPECT_EQ(seven->digitCount, 1);
  EXPECT_EQ(seven->start.y, 4.0f);
  GM_OBJ_HANDLE h = gmObjHandle(&big->obj);
  float lastRise = 0;
  for (int f = 0; f < 30; ++f) {
    frame();
    EXPECT_LE(big->rise, lastRise);
    lastRise = big->rise;
  }
  // Speed 2f / 30 slowing by a thirtieth of it per frame: 15.5 steps' worth.
  EXPECT_NEAR(big->rise, -32.0f * 2.0f * 15.5f / 30.0f, 1e-3f);
  EXPECT_NEAR(big->speed, 0.0f, 1e-5f);
  int frames = 30;
  while (gmObjGet(h) && frames < 60) {
    frame();
    ++frames;
  }
  EXPECT_EQ(frames, 46);  // killed in its 45th step, gone at the next main
}

}  // namespace
}  // namespace gmtest
