// Damage flash pulses, the flash band by distance, the fade object and the
// defeat whiteout.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/bosses/wiring/gmBossEneHooks.h"
#include "game/bosses/common/gmBossFlash.h"
#include "game/enemies/gmEneHooks.h"
#include "game/bosses/common/gmFadeObject.h"
#include "game/objects/gmModel.h"
#include "tests/game/bosses/common/gmBossTestFixture.h"

namespace bosstest {
namespace {

struct FlashObj {
  GM_MODEL model{};
  GM_OBJ_WORK obj{};
  FlashObj() {
    gmModelFlashDefaults(&model);
    obj.model = &model;
  }
  bool flashIsDefault() const {
    GM_MODEL d{};
    gmModelFlashDefaults(&d);
    return model.flashOn == d.flashOn && std::memcmp(model.flashColor, d.flashColor, sizeof d.flashColor) == 0 &&
           model.flashNear == d.flashNear && model.flashFar == d.flashFar;
  }
};

TEST(BossFlash, FivePulsesOfNineFramesThenTheRecordClears) {
  gmObjSys.camIndex = -1;
  FlashObj f;
  GM_BOSS_FLASH flash{};
  gmBossFlashStart(&flash, &f.obj, 3.0f);
  EXPECT_EQ(flash.pulses, 5);
  EXPECT_EQ(flash.step, 8191);
  EXPECT_EQ(flash.strength, 3.0f);
  std::vector<int> pulsesSeen;
  for (int call = 1; call <= 45; ++call) {
    ASSERT_EQ(gmBossFlashUpdate(&flash, &f.obj), 0) << call;
    EXPECT_EQ(f.model.flashOn, 1);
    if (call % 9 == 0) {
      EXPECT_EQ(flash.phase, 0);  // the pulse ends with intensity 0
      pulsesSeen.push_back(flash.pulses);
    } else {
      EXPECT_EQ(flash.phase, (call % 9) * 8191);
    }
  }
  EXPECT_EQ(pulsesSeen, (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(gmBossFlashUpdate(&flash, &f.obj), 1);  // the 46th call
  EXPECT_TRUE(f.flashIsDefault());
  const GM_BOSS_FLASH zero{};
  EXPECT_EQ(std::memcmp(&flash, &zero, sizeof zero), 0);
}

// The enemies' tints (a Kama's or a Hari's warning, a Dawson's hit) go
// through their flash slots, which the bosses fill with this flash.
TEST(BossFlash, EnemyFlashSlotsTintTheModel) {
  gmObjSys.camIndex = -1;
  GM_ENE_HOOKS h{};
  gmBossEneHooksFill(&h);
  gmEneHooksSet(h);
  FlashObj f;
  const float red[3] = {1.0f, 0.0f, 0.0f};
  ASSERT_NE(gmEneHooks().flashColor, nullptr);
  gmEneHooks().flashColor(red, &f.obj, 0.5f, 0.0f, 10000.0f);
  EXPECT_EQ(f.model.flashOn, 1);
  EXPECT_EQ(f.model.flashColor[0], 1.0f);
  EXPECT_EQ(f.model.flashColor[1], 0.0f);
  ASSERT_NE(gmEneHooks().flashReset, nullptr);
  gmEneHooks().flashReset(&f.obj);
  EXPECT_TRUE(f.flashIsDefault());
  gmEneHooksSet({});
}

TEST(BossFlash, RestartInTheFourthPulseRunsFiveFullPulses) {
  gmObjSys.camIndex = -1;
  FlashObj f;
  GM_BOSS_FLASH flash{};
  gmBossFlashStart(&flash, &f.obj, 1.0f);
  for (int i = 0; i < 30; ++i) gmBossFlashUpdate(&flash, &f.obj);
  EXPECT_EQ(flash.pulses, 2);
  EXPECT_EQ(f.model.flashOn, 1);
  gmBossFlashColor[0] = 0.8f;
  gmBossFlashStart(&flash, &f.obj, 1.0f);
  EXPECT_TRUE(f.flashIsDefault());
  EXPECT_EQ(gmBossFlashColor[0], 1.0f);
  int calls = 1;
  while (gmBossFlashUpdate(&flash, &f.obj) == 0 && calls < 100) ++calls;
  EXPECT_EQ(calls, 46);
}

TEST(BossFlash, ZeroedRecordLeavesTheModelAlone) {
  FlashObj f;
  f.model.flashOn = 7;
  f.model.flashNear = 3.0f;
  GM_BOSS_FLASH flash{};
  EXPECT_EQ(gmBossFlashUpdate(&flash, &f.obj), 1);
  EXPECT_EQ(f.model.flashOn, 7);
  EXPECT_EQ(f.model.flashNear, 3.0f);
}

TEST(BossFlash, BandByDistance) {
  gmObjSys.camIndex = -1;  // no camera: the camera depth counts as 0
  FlashObj f;
  const float grey[3] = {0.8f, 0.7f, 0.6f};
  struct Case {
    float z, a, b, c, nearD, farD;
  };
  const float m = 1.17549435e-38f;
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, 10000.0f, m, m + 10000.0f},  // d = 0, intensity 0
      {-500.0f, 0.5f, 0.0f, 10000.0f, m, 1000.0f + m},  // d < a*c: far = d / a
      {-500.0f, 0.0f, 0.0f, 10000.0f, 500.0f, 10500.0f},
      {500.0f, 0.01f, 20.0f, 10000.0f, 420.0f, 10380.0f},  // d - a*c = 400, offset 20
  };
  for (const Case& c : cases) {
    f.obj.pos.z = c.z;
    gmBossSetFlashColor(grey, &f.obj, c.a, c.b, c.c);
    EXPECT_EQ(f.model.flashOn, 1);
    EXPECT_EQ(f.model.flashColor[1], 0.7f);
    EXPECT_FLOAT_EQ(f.model.flashNear, c.nearD) << c.z << " " << c.a;
    EXPECT_FLOAT_EQ(f.model.flashFar, c.farD);
  }
}

class BossFade : public BossTest {
 protected:
  // One frame of a boss that steps its whiteout in its main.
  static int whiteoutFrame(GM_BOSS_WHITEOUT* rec) {
    const int r = gmBossWhiteoutStep(rec);
    frame();
    return r;
  }
};

TEST_F(BossFade, FadeObjectStepsAndDrawsItsRecord) {
  GM_FADE_OBJ_WORK* w = gmFadeObjectCreate(sizeof(GM_FADE_OBJ_WORK) + 32, 6);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->obj.kind, kGmFadeObjKind);
  EXPECT_EQ(w->obj.workSize, sizeof(GM_FADE_OBJ_WORK) + 32);
  EXPECT_EQ(w->obj.flags & 0x12u, 0x12u);
  EXPECT_EQ(w->obj.dispFlags & 0x2100u, 0x2100u);
  EXPECT_EQ(w->fade.key, 6u);
  EXPECT_EQ(w->fade.priority, 0xEFFFu);
  EXPECT_EQ(w->fade.step, 1.0f);
  const uint8_t from[4] = {0, 0, 0, 0}, to[4] = {200, 100, 50, 255};
  gmBossFadeRestart(&w->obj, from, to, 4.0f, 0);
  frame();
  frame();
  EXPECT_EQ(w->fade.elapsed, 2.0f);
  EXPECT_FLOAT_EQ(w->fade.current[0], 100.0f);
  w->obj.dispFlags |= kGmDispHeld;  // held: no step
  frame();
  EXPECT_EQ(w->fade.elapsed, 2.0f);
  w->obj.dispFlags &= ~kGmDispHeld;
  // A restart with keep continues from the colour shown.
  gmBossFadeRestart(&w->obj, from, to, 2.0f, 1);
  EXPECT_EQ(w->fade.elapsed, 0.0f);
  EXPECT_FLOAT_EQ(w->fade.start[0], 0.0f);
  EXPECT_EQ(w->fade.key, 6u);
}

TEST_F(BossFade, WhiteoutWhiteInFourHeldFiveClearInThirty) {
  GM_BOSS_WHITEOUT rec;
  gmBossWhiteoutStart(&rec);
  EXPECT_EQ(rec.flags, 3);
  GM_OBJ_WORK* first = gmObjGet(rec.fade);
  ASSERT_NE(first, nullptr);
  const DM_FADE* fade = gmFadeObjectFade(first);
  EXPECT_EQ(fade->length, 4.0f);
  int call = 0;
  for (; call < 4; ++call) EXPECT_EQ(whiteoutFrame(&rec), 0);
  EXPECT_EQ(fade->current[3], 255.0f);  // white after 4 frames
  EXPECT_EQ(fade->current[0], 255.0f);
  for (; call < 9; ++call) {
    EXPECT_EQ(whiteoutFrame(&rec), 0);
    EXPECT_EQ(gmObjGet(rec.fade), first);  // held
  }
  // The tenth call finds the hold over: the first fade goes, the second comes.
  EXPECT_EQ(gmBossWhiteoutStep(&rec), 0);
  EXPECT_EQ(rec.flags, kGmBossWhiteKill);
  EXPECT_NE(first->flags & kGmObjKillNext, 0u);
  GM_OBJ_WORK* second = gmObjGet(rec.fade);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(gmFadeObjectFade(second)->start[0], 255.0f);
  EXPECT_EQ(gmFadeObjectFade(second)->end[3], 0.0f);
  EXPECT_EQ(gmFadeObjectFade(second)->length, 30.0f);
  frame();
  ++call;
  for (; call < 39; ++call) ASSERT_EQ(whiteoutFrame(&rec), 0) << call;
  EXPECT_FALSE(rec.fade == GM_OBJ_HANDLE{});
  EXPECT_EQ(gmBossWhiteoutStep(&rec), 0);  // the 40th: the second fade is done
  EXPECT_EQ(rec.flags, 0);
  EXPECT_NE(second->flags & kGmObjKillNext, 0u);
  frame();
  EXPECT_EQ(gmBossWhiteoutStep(&rec), 1);
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(gmObjList(), nullptr);  // both fade objects are released
}

TEST_F(BossFade, WhiteoutWithoutDelayStartsTheSecondFadeAtOnce) {
  GM_BOSS_WHITEOUT rec;
  gmBossWhiteoutStart(&rec);
  rec.delay = 0.0f;
  for (int i = 0; i < 4; ++i) whiteoutFrame(&rec);
  GM_OBJ_WORK* first = gmObjGet(rec.fade);
  EXPECT_EQ(gmBossWhiteoutStep(&rec), 0);
  EXPECT_NE(gmObjGet(rec.fade), first);
  EXPECT_EQ(rec.flags, kGmBossWhiteKill);
}

TEST_F(BossFade, AMissingFadeObjectCountsAsFinished) {
  // Fill the task pool so that no fade object can be made.
  std::vector<GM_OBJ_WORK*> fillers;
  while (GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK))) fillers.push_back(o);
  ASSERT_FALSE(fillers.empty());
  GM_BOSS_WHITEOUT rec;
  gmBossWhiteoutStart(&rec);
  EXPECT_FALSE(bool(rec.fade));
  int calls = 1;
  while (gmBossWhiteoutStep(&rec) == 0 && calls < 20) ++calls;
  EXPECT_EQ(calls, 8);  // hold 5, second fade (none), kill (none), done
  for (GM_OBJ_WORK* o : fillers) o->flags |= kGmObjKill;
  frame();
}

}  // namespace
}  // namespace bosstest
