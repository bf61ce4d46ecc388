// Switch walls and the co-op point in the gimmick test world.
#include <gtest/gtest.h>

#include <string>

#include "game/gimmicks/wiring/gmGmkPlyHooks.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/gimmicks/machinery/gmGmkSwitchWall.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyRestart.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kWallX = 1000.0f;
constexpr float kWallY = 1000.0f;

class GmkSwitchWallTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(30);
    gmGmkSwitchTableClear();
    GM_PLY_HOOKS h{};
    gmGmkPlyHooksFill(&h);  // the double move's co-op point
    gmPlyHooksSet(h);
  }
  void TearDown() override {
    gmPlyHooksSet(GM_PLY_HOOKS{});
    GmkWorld::TearDown();
  }
  GM_GMK_SWITCH_WALL* make(uint16_t type, uint16_t flags = 0, uint8_t number = 1, uint8_t frames = 0,
                           uint8_t seconds = 0) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = type, .x = kWallX, .y = kWallY, .flags = flags,
                                  .p = {number, frames, seconds, 0}});
    // The world's view does not follow the lead on this stage: a resting
    // wall is kept from the cull, which is not under test.
    if (o) o->killTest = nullptr;
    return o ? gmGmkWork<GM_GMK_SWITCH_WALL>(o) : nullptr;
  }
  static GM_GMK_SWITCH& sw(int n) { return *gmGmkSwitchAt(n); }
  static int boss3Starts() {
    int n = 0;
    for (const std::string& c : cues()) n += c == "Boss3_01";
    return n;
  }
};

TEST_F(GmkSwitchWallTest, RetractsFourAFrameWithItsSolidInStepsOfEight) {
  GM_GMK_SWITCH_WALL* w = make(250);  // L 128, growing leftward from the right end
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  const GM_SOLID& s = w->so.solid;
  EXPECT_EQ(w->extent, 128.0f);
  EXPECT_EQ(s.width, 128);
  EXPECT_EQ(s.boxLeft, -64);
  EXPECT_EQ(s.height, 32);
  EXPECT_EQ(s.boxTop, -16);
  GM_VEC3 first{}, stepBy{};
  EXPECT_EQ(gmGmkSwitchWallSegments(o, &first, &stepBy), 4);
  EXPECT_EQ(first.x, kWallX - 64.0f + 16.0f);
  EXPECT_EQ(stepBy.x, 32.0f);
  EXPECT_FALSE(o->flags & kGmObjNoCull);

  sw(1).on = 1;
  step();  // the rest sees the switch: the retraction runs from the next frame
  EXPECT_EQ(w->extent, 128.0f);
  EXPECT_EQ(boss3Starts(), 1);
  EXPECT_TRUE(o->flags & kGmObjNoCull);
  struct Check {
    int frames;
    float extent;
    uint16_t width;
    int16_t left;
  };
  // Width (extent + 7) cut to 8s; the solid keeps to the right end.
  for (const Check c : {Check{1, 124.0f, 128, -60}, Check{1, 120.0f, 120, -56}, Check{29, 4.0f, 8, 60}}) {
    steps(c.frames);
    EXPECT_EQ(w->extent, c.extent);
    EXPECT_EQ(s.width, c.width) << c.extent;
    EXPECT_EQ(s.boxLeft, c.left) << c.extent;
  }
  step();  // the 32nd frame: retracted, resting
  EXPECT_EQ(w->extent, 0.0f);
  EXPECT_EQ(s.width, 0);
  EXPECT_FALSE(o->flags & kGmObjNoCull);
  EXPECT_EQ(boss3Starts(), 1);
}

TEST_F(GmkSwitchWallTest, OnlyTheMoveTheSwitchTurningOnCausesWaits) {
  // A normal wall with flag 0x2: 5 frames + 1 second before retracting.
  GM_GMK_SWITCH_WALL* w = make(249, 0x2, 2, 5, 1);
  ASSERT_NE(w, nullptr);
  sw(2).on = 1;
  steps(65);
  EXPECT_EQ(w->extent, 128.0f);
  EXPECT_EQ(boss3Starts(), 0);
  steps(2);
  EXPECT_EQ(w->extent, 124.0f);
  EXPECT_EQ(boss3Starts(), 1);
  // Back off: extending starts at once and reverses in the same frame.
  sw(2).on = 0;
  step();
  EXPECT_EQ(w->extent, 124.0f);
  step();
  EXPECT_EQ(w->extent, 128.0f);
  EXPECT_EQ(boss3Starts(), 2);
  kill(w->so.obj.handle);

  // Inverted (flag 0x1) with 0x2: extends while on, the extension waits.
  restart();
  w = make(249, 0x3, 3, 10, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->extent, 0.0f);
  sw(3).on = 1;
  steps(11);
  EXPECT_EQ(w->extent, 0.0f);
  steps(1);
  EXPECT_EQ(w->extent, 4.0f);
}

TEST_F(GmkSwitchWallTest, AnalogValueIsFollowedEachFrame) {
  sw(4) = GM_GMK_SWITCH{.on = 1, .level = 0.0f, .analogFlag = 1, .analog = 0.25f, .level2 = 0.0f, .resetRequest = 0};
  GM_GMK_SWITCH_WALL* w = make(250, 0, 4);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->extent, 32.0f);
  EXPECT_EQ(w->speed, 0.0f);
  sw(4).analog = 0.5f;
  step();
  EXPECT_EQ(w->extent, 64.0f);
  sw(4).analog = 0.375f;
  step();
  EXPECT_EQ(w->extent, 48.0f);
  kill(w->so.obj.handle);

  // Values within 1.1920929e-7 of the end the switch stands at count as
  // settled: a normal wall of an on switch at ~0 is retracted, not at L x v.
  struct Case {
    uint32_t on;
    float value;
    uint16_t flags;
    float extent;
  };
  for (const Case c : {Case{1, 1e-8f, 0, 0.0f}, Case{0, 1.0f - 1e-8f, 0, 128.0f}, Case{1, 1e-8f, 0x1, 128.0f},
                       Case{0, 0.75f, 0x1, 96.0f}, Case{1, 0.75f, 0x1, 32.0f}}) {
    sw(5) = GM_GMK_SWITCH{.on = c.on, .level = 0.0f, .analogFlag = 1, .analog = c.value, .level2 = 0.0f, .resetRequest = 0};
    restart();
    GM_GMK_SWITCH_WALL* v = make(250, c.flags, 5);
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->extent, c.extent) << c.on << " " << c.value << " " << c.flags;
    kill(v->so.obj.handle);
  }
}

TEST_F(GmkSwitchWallTest, GearMechanismsSitAndTurnByType) {
  struct Case {
    uint16_t type;
    float gx, gy;
    uint16_t base;
    int16_t angle;  // at full extent (96)
    bool mirror;
  };
  for (const Case c : {Case{257, -35.2f, 16.8f, 0xF556, 24, false}, Case{258, 35.2f, 16.8f, 0x0AAA, -24, true},
                       Case{259, 16.8f, -35.2f, 0x2000, -24, true}, Case{260, 16.8f, 35.2f, 0x0AAA, 24, false}}) {
    restart();
    GM_GMK_SWITCH_WALL* w = make(c.type);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->span, 96.0f);
    EXPECT_FLOAT_EQ(w->gearPos.x, kWallX + c.gx) << c.type;
    EXPECT_FLOAT_EQ(w->gearPos.y, kWallY + c.gy) << c.type;
    EXPECT_EQ(w->gearBase, c.base);
    EXPECT_EQ(w->gearAngle, c.angle) << c.type << " " << w->extent;
    EXPECT_EQ((w->so.stageFlags & kGmGmkSwWallMirror) != 0, c.mirror);
    EXPECT_EQ(w->so.obj.cue, nullptr) << "the gear walls stay silent";
    kill(w->so.obj.handle);
  }
}

TEST_F(GmkSwitchWallTest, CoopPointIsTheNewestUntilItsDestroy) {
  float point[2] = {-1.0f, -1.0f};
  EXPECT_EQ(gmPlyDoubleTargetFind(3, point), 0);
  GM_OBJ_WORK* a = spawn(GmkRec{.type = kGmGmkCoopPointType, .x = 500.0f, .y = 900.0f, .p = {3}}, true);
  GM_OBJ_WORK* b = spawn(GmkRec{.type = kGmGmkCoopPointType, .x = 700.0f, .y = 950.0f, .p = {4}}, true);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->killTest = b->killTest = nullptr;
  EXPECT_EQ(gmGmkCoopPoint(), b);
  EXPECT_EQ(gmPlyDoubleTargetFind(3, point), 0);
  EXPECT_EQ(gmPlyDoubleTargetFind(4, point), 1);
  EXPECT_EQ(point[0], 700.0f);
  EXPECT_EQ(point[1], 950.0f);
  kill(a->handle);  // not the one referenced
  EXPECT_EQ(gmGmkCoopPoint(), b);
  kill(b->handle);
  EXPECT_EQ(gmGmkCoopPoint(), nullptr);
}

}  // namespace
}  // namespace gmktest
