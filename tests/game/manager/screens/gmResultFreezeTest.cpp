/*
 * Builds small sets of players, a rival and enemies, runs the result-screen freeze functions on
 * them and checks the flags, water, map, effects and camera they leave behind. Hooks write player
 * poses and state switches to the platform call log, which gives their order, and copy camera
 * limits into gFreeze. Two freezes are covered: gmResultFreezeStage with its two keep flags, and
 * gmClearDemoKv1Freeze for the campaign, which also poses player 1 and sets limits from its own
 * record. The retry staging shares the fixture, since it needs a camera and both players.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/scenery/gmSceneryCameras.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/screens/gmResultFreeze.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmCamera.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace {

struct FreezeWorld {
  GM_OBJ_WORK* rival = nullptr;
  GM_GMK_LIMITS limits{};
  float limitX = 0, limitY = 0;
  int limitCalls = 0;
};
FreezeWorld gFreeze;

class ResultFreezeTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gFreeze = FreezeWorld{};
    gmStageNo = 4;
    gmGameFlags = 0;
    // Both clock bits start set, so that a function that clears them can be told from one that
    // does nothing.
    gmMainStatus = kGmStActTimer | kGmStPlayFrames;
    GM_GAME_HOOKS h{};
    h.rivalPlayer = [] { return gFreeze.rival; };
    h.plySwitchState = [](GM_OBJ_WORK* p, int32_t s) {
      plCallLog("switch " + std::to_string(p == gmPlayerObjects[0] ? 1 : 2) + " " + std::to_string(s));
    };
    h.plyResultPose = [](GM_OBJ_WORK* p) { plCallLog(std::string("pose ") + (p == gmPlayerObjects[0] ? "1" : "2")); };
    h.gmkSetCameraLimits = [](const GM_GMK_LIMITS* r, float x, float y) {
      // The record is copied because the pointer need not stay valid after the call.
      gFreeze.limits = *r;
      gFreeze.limitX = x;
      gFreeze.limitY = y;
      ++gFreeze.limitCalls;
    };
    gmGameHooksSet(h);
    gmMapFarInit(&gmMapFarStage);
    ring = GM_RING_WORK{};
    fix = GM_FIX_WORK{};
    // These globals point into the fixture, so TearDown sets them back to null before the members
    // go away.
    gmRingWork = &ring;
    gmFixWork = &fix;
  }
  void TearDown() override {
    gmRingWork = nullptr;
    gmFixWork = nullptr;
    gmCameraTaskEnd();
    gmWaterEnd();
    frame();
    gmPlayerObjects[0] = gmPlayerObjects[1] = nullptr;
    gmGameHooksSet({});
    gmStageNo = 0;
    gmGameFlags = 0;
    gmMainStatus = 0;
    ObjSysTest::TearDown();
  }
  static GM_OBJ_WORK* obj(uint16_t kind) {
    GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
    o->flags |= kGmObjNoCull;
    o->kind = kind;
    return o;
  }
  static GM_OBJ_WORK* player(int slot) {
    GM_OBJ_WORK* p = obj(1);
    gmPlayerObjects[slot] = p;
    return p;
  }
  static bool hidden(const GM_OBJ_WORK* o) { return (o->dispFlags & 0x20) != 0; }

  GM_RING_WORK ring{};
  GM_FIX_WORK fix{};
};

TEST_F(ResultFreezeTest, ObjectsAreHiddenByKindAndSlotUnderBothKeepFlags) {
  struct Case {
    bool keepDisplay, keepPlayers;
    bool playersHidden, kind6Hidden, hudHidden;
  } cases[] = {
      {false, false, true, true, true},
      {true, false, true, false, false},
      {false, true, false, true, true},
      {true, true, false, false, false},
  };
  // The two flags govern separate groups: keepDisplay spares kind 6 objects and gmFixWork,
  // keepPlayers the two player slots. The rival, the enemy and the kind 0 object are hidden in all
  // four cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keepDisplay << c.keepPlayers);
    GM_OBJ_WORK* p1 = player(0);
    GM_OBJ_WORK* p2 = player(1);
    gFreeze.rival = obj(1);
    GM_OBJ_WORK* extraPlayer = obj(1);  // a player of a higher slot
    GM_OBJ_WORK* enemy = obj(2);
    GM_OBJ_WORK* hud = obj(6);
    GM_OBJ_WORK* plain = obj(0);
    GM_OBJ_WORK* dying = obj(3);
    dying->flags |= kGmObjKillNext;
    // Cleared per case, or bits set by an earlier case would satisfy the checks below.
    fix.flags = 0;
    ring.flags = 0;
    gmMainStatus = 0;

    gmResultFreezeStage(c.keepDisplay, c.keepPlayers);

    EXPECT_EQ(hidden(p1), c.playersHidden);
    EXPECT_EQ(hidden(p2), c.playersHidden);
    // Kind 1 alone does not hide an object: this one is in no player slot and is not what the
    // rival hook returns, so it stays shown.
    EXPECT_FALSE(hidden(extraPlayer));
    EXPECT_TRUE(hidden(gFreeze.rival));
    EXPECT_EQ(gFreeze.rival->moveFlags & 0x2100u, 0x2100u);
    EXPECT_EQ(gFreeze.rival->flags & 0x80082u, 0x80082u);
    EXPECT_TRUE(hidden(enemy));
    EXPECT_EQ(enemy->flags & 0x80082u, 0x80082u);  // stopped by kind
    EXPECT_EQ(hidden(hud), c.kind6Hidden);
    EXPECT_EQ((hud->flags & 0x80082u) == 0x80082u, c.kind6Hidden);
    EXPECT_TRUE(hidden(plain));
    EXPECT_FALSE(hidden(dying));
    EXPECT_EQ((fix.flags & kGmFixHidden) != 0, c.hudHidden);
    EXPECT_EQ(ring.flags & 1u, 1u);
    EXPECT_EQ(gmMainStatus & 0x2000u, 0x2000u);
    EXPECT_EQ(gmMapFarStage.hidden, 1);
    EXPECT_EQ(gmMapFarStage.visPriority, 3);
    // Out of the next case's way: objects being killed are left alone.
    for (GM_OBJ_WORK* o : {p1, p2, gFreeze.rival, extraPlayer, enemy, hud, plain}) o->flags |= kGmObjKillNext;
    gmPlayerObjects[0] = gmPlayerObjects[1] = nullptr;
  }
}

TEST_F(ResultFreezeTest, TheMapHidesAndWaterStagesLoseTheirWater) {
  gmStageNo = 2;
  gmWaterStart();
  ASSERT_NE(gmWater.surface, nullptr);
  gmMapMainCreate();
  ASSERT_NE(gmMapWork(), nullptr);
  gmWaterLevel = 300;
  gmResultFreezeStage(true, true);
  EXPECT_EQ(gmMapWork()->flags & kGmMapHidden, kGmMapHidden);
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  EXPECT_EQ(gmWater.surface->enabled, 0);
  frame();  // the surface's next run keeps the level at none
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  // TearDown ends the camera and the water but not the map, so its task is ended here.
  kyTaskEnd(gmMapTask()->task);

  // In a special stage the call must leave these flags and the enemy as they are, even with both
  // keep flags false.
  gmGameFlags = kGmGfSpecial;
  gmMainStatus = 0;
  ring.flags = 0;
  GM_OBJ_WORK* enemy = obj(2);
  gmResultFreezeStage(false, false);
  EXPECT_EQ(gmMainStatus, 0u);
  EXPECT_EQ(ring.flags, 0u);
  EXPECT_FALSE(hidden(enemy));
}

TEST_F(ResultFreezeTest, PostEffectsLoseTheirGlowButKeepSepiaAndTheShrink) {
  GM_PFX_MANAGER* m = gmPfxManagerCreate();
  ASSERT_NE(m, nullptr);
  gm::CPfxParam p;
  gmPfxParamInit(&p);
  p.bloomOn = p.godrayOn = p.toneOn = p.sepiaOn = p.fakeBlurOn = p.shrinkOn = 1;
  gmPfxSetParams(m, p);
  gmResultFreezeStage(true, true);
  gm::CPfxParam after;
  gmPfxGetParams(&after, m);
  EXPECT_EQ(after.bloomOn + after.godrayOn + after.toneOn + after.fakeBlurOn, 0);
  EXPECT_EQ(after.sepiaOn, 1);
  EXPECT_EQ(after.shrinkOn, 1);
  // The campaign's freeze turns off the three glow kinds and keeps the blur.
  gmPfxSetParams(m, p);
  gmClearDemoKv1Freeze();
  gmPfxGetParams(&after, m);
  EXPECT_EQ(after.bloomOn + after.godrayOn + after.toneOn, 0);
  EXPECT_EQ(after.fakeBlurOn, 1);
  gmPfxManagerDestroy();
}

TEST_F(ResultFreezeTest, RetryLimitsFollowTheViewWidth) {
  const struct {
    int16_t v;
    int left, right;
  } cases[] = {{383, -190, 192}, {384, -192, 192}, {511, -254, 256}};
  // The record holds half units, which is why the checks double it. For 383 the halves are a = -95
  // and c = 191, giving -190 and 2 * 96 = 192; in all three rows a equals -(v / 4) and c equals v
  // / 2 in integer division.
  for (const auto& c : cases) {
    const GM_GMK_LIMITS r = gmResultRetryLimits(c.v);
    EXPECT_EQ(r.flags, 15);
    EXPECT_EQ(2 * r.a, c.left) << c.v;
    EXPECT_EQ(2 * (r.a + r.c), c.right) << c.v;
    EXPECT_EQ(2 * r.b, -170);
    EXPECT_EQ(2 * (r.b + r.d), 54);
  }
  EXPECT_EQ(gmResultViewWidth(), 383);  // 1280 pixels
}

TEST_F(ResultFreezeTest, RetryStagingPlacesBothPlayersAroundTheStillCamera) {
  float x = 0, y = 0;
  EXPECT_FALSE(gmResultStageRetry(&x, &y));  // no camera: nothing staged
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  ASSERT_NE(cam, nullptr);
  cam->base = GM_VEC3{1000.7f, -400.2f, 0.0f};
  // Roll, shake offset and one flag on each player are set beforehand, so the checks can see the
  // staging reset them.
  cam->roll = 0x1000;
  gmCameraShakeState.disp = GM_VEC3{3, 3, 3};
  GM_OBJ_WORK* p1 = player(0);
  GM_OBJ_WORK* p2 = player(1);
  p1->flags |= kGmObjNoMain2;
  p2->dispFlags |= 0x20;
  plCallLogBegin();
  ASSERT_TRUE(gmResultStageRetry(&x, &y));
  EXPECT_EQ(plCallLogEnd(), (std::vector<std::string>{"pose 1", "switch 1 27", "pose 2", "switch 2 27"}));
  EXPECT_FLOAT_EQ(x, 1000.7f);
  EXPECT_FLOAT_EQ(y, 400.2f);
  // The players stand 15 to either side of the camera's x: 1000.7 + 15 = 1015.7 and 1000.7 - 15 =
  // 985.7. y changes sign, because the camera's y runs opposite to the objects'.
  EXPECT_FLOAT_EQ(p1->pos.x, 1015.7f);
  EXPECT_FLOAT_EQ(p2->pos.x, 985.7f);
  // prevPos must jump along with pos, or the placement would look like a movement within one
  // frame.
  EXPECT_FLOAT_EQ(p1->prevPos.x, p1->pos.x);
  EXPECT_FLOAT_EQ(p2->pos.y, 400.2f);
  EXPECT_EQ(p1->flags & kGmObjNoMain2, 0u);
  EXPECT_EQ(p2->dispFlags & 0x20u, 0u);
  EXPECT_EQ(cam->roll, 0);
  EXPECT_EQ(gmCameraGet(0)->callback, gmCameraFollowKv1);
  EXPECT_EQ(gmCameraShakeState.disp.x, 0.0f);
  EXPECT_EQ(gmCameraMgr.zoomTarget, 1.0f);
  ASSERT_EQ(gFreeze.limitCalls, 1);
  // The limits get whole numbers: 1000.7 and 400.2 lose their fraction, while the players keep it.
  EXPECT_EQ(gFreeze.limitX, 1000.0f);
  EXPECT_EQ(gFreeze.limitY, 400.0f);
  EXPECT_EQ(2 * gFreeze.limits.a, -190);
  EXPECT_EQ(2 * (gFreeze.limits.a + gFreeze.limits.c), 192);
}

TEST_F(ResultFreezeTest, QuietStageStopsTheClocks) {
  gmResultSilenceStage();
  EXPECT_EQ(gmMainStatus & (kGmStActTimer | kGmStPlayFrames), 0u);
}

TEST_F(ResultFreezeTest, CampaignFreezeRunsInOrderWithItsLimitsRecord) {
  gmStageNo = 30;  // a water stage of the earlier campaign
  gmWaterStart();
  gmCameraInit(gmSceneryCameras());
  GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  cam->base = GM_VEC3{500.0f, -300.0f, 0.0f};
  GM_OBJ_WORK* p1 = player(0);
  GM_OBJ_WORK* enemy = obj(4);
  plCallLogBegin();
  gmClearDemoKv1Freeze();
  EXPECT_EQ(plCallLogEnd(), (std::vector<std::string>{"pose 1", "switch 1 27"}));
  EXPECT_FALSE(hidden(p1));  // shown again after the walk over every object
  EXPECT_TRUE(hidden(enemy));
  EXPECT_EQ(enemy->moveFlags & 0x2100u, 0x2100u);
  EXPECT_FLOAT_EQ(p1->pos.x, 500.0f);
  EXPECT_FLOAT_EQ(p1->pos.y, 300.0f);
  ASSERT_EQ(gFreeze.limitCalls, 1);
  EXPECT_EQ(gFreeze.limits.flags, 15);
  // Read as signed bytes, 160 is -96 and 171 is -85. Doubled, the record spans -192 to 2 * (-96 +
  // 192) = 192 across and -170 to 2 * (-85 + 112) = 54 down, the same as the retry limits for a
  // width of 384.
  EXPECT_EQ(static_cast<uint8_t>(gFreeze.limits.a), 160);
  EXPECT_EQ(static_cast<uint8_t>(gFreeze.limits.b), 171);
  EXPECT_EQ(gFreeze.limits.c, 192);
  EXPECT_EQ(gFreeze.limits.d, 112);
  EXPECT_EQ(fix.flags & kGmFixHidden, kGmFixHidden);
  EXPECT_EQ(ring.flags & 1u, 1u);
  // The exact comparison also shows that both clock bits set in SetUp are gone.
  EXPECT_EQ(gmMainStatus, 0x2000u);
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  EXPECT_EQ(gmWater.surface->enabled, 0);

  // Without player 1 every player and camera step is skipped.
  gmPlayerObjects[0] = nullptr;
  gFreeze.limitCalls = 0;
  plCallLogBegin();
  gmClearDemoKv1Freeze();
  EXPECT_TRUE(plCallLogEnd().empty());
  EXPECT_EQ(gFreeze.limitCalls, 0);
}

}  // namespace
