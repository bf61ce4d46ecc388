// The special stage's course items: the bounce and its controller bits, the
// course's end, the counting block, the goal pad, the emerald, the bonus
// item, the light's phase and the tables the items draw by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/course/gmGmkCourse.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjMath.h"
#include "shell/gsSysSettings.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kItemX = 700.0f;
constexpr float kItemY = kGmkStandY - 20.0f;

uint32_t gCourseStatus = 0;

TEST(GmkCourseRulesTest, Tables) {
  const int32_t textures[] = {0, 3, 2, 4, 1};
  const float scales[] = {1.0f, 0.7f, 0.8f, 0.9f, 1.0f};
  for (int32_t n = 0; n <= 4; ++n) {
    EXPECT_EQ(gmGmkCourseCounterTexture(n), textures[n]) << n;
    EXPECT_FLOAT_EQ(gmGmkCourseCounterScaleOf(n), scales[n]) << n;
  }
  // 32 frames each, the first change at frame 31.
  const int32_t frames[] = {0, 30, 31, 63, 95, 127};
  const int32_t signs[] = {68, 68, 67, 66, 65, 68};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(gmGmkCourseSignTexture(frames[i]), signs[i]) << frames[i];
  const int32_t columns[] = {16, 12, 14, 15, 10, 13};
  for (int32_t l = 0; l < 6; ++l) EXPECT_EQ(gmGmkCourseBonusTextColumn(l), columns[l]);
  EXPECT_EQ(gmGmkCourseBonusTextColumn(6), -1);
  EXPECT_EQ(gmGmkCourseBonusTextColumn(-1), -1);
  // The bounce direction: away along the offset, turned by the negated cart
  // direction; a zero offset points right.
  const uint16_t kept = gmWorldAngle;
  float x = 0, y = 0;
  gmWorldAngle = 0;
  gmGmkCourseBumpDir(0.0f, 0.0f, &x, &y);
  EXPECT_FLOAT_EQ(x, 1.0f);
  EXPECT_FLOAT_EQ(y, 0.0f);
  gmGmkCourseBumpDir(-3.0f, 4.0f, &x, &y);
  EXPECT_FLOAT_EQ(x, -0.6f);
  EXPECT_FLOAT_EQ(y, 0.8f);
  gmWorldAngle = 0x4000;
  float rx = 0, ry = 0;
  gmRotate2DTo(uint16_t(-0x4000), 1.0f, 0.0f, &rx, &ry);
  gmGmkCourseBumpDir(5.0f, 0.0f, &x, &y);
  EXPECT_NEAR(x, rx, 1e-6);
  EXPECT_NEAR(y, ry, 1e-6);
  EXPECT_NEAR(std::fabs(y), 1.0f, 1e-6) << "a quarter turn";
  gmWorldAngle = kept;
}

class GmkCourseTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    gCourseStatus = 0;
    GM_GMK_HOOKS h{};
    h.ssCourseStatus = [] { return gCourseStatus; };
    h.ssCourseSetBits = [](uint32_t bits) { gCourseStatus |= bits; };
    gmGmkHooksSet(h);
  }
  void TearDown() override {
    gmGmkHooksSet(GM_GMK_HOOKS{});
    for (int32_t k = 0; k < kGmGmkCourseSets; ++k) gmGmkCourseSetModels(k, nullptr, 0);
    GmkWorld::TearDown();
  }
  GM_OBJ_WORK* make(uint32_t type, uint16_t flags = 0, uint8_t p6 = 0, uint8_t byte11 = 0) {
    if (!started) begin(4);
    restart();
    GmkRec r;
    r.type = uint16_t(type);
    r.x = kItemX;
    r.y = kItemY;
    r.flags = flags;
    r.p[0] = p6;
    r.byte11 = byte11;
    put(1, 400.0f);
    return spawn(r);
  }
  // The lead standing on the item (or off it), moving at (vx, vy), coming
  // from `from` relative to the item.
  void stand(GM_OBJ_WORK* item, bool on, float vx = 0.0f, float vy = 0.0f, float fromX = -10.0f) {
    GM_OBJ_WORK& p = ply[0]->obj;
    if (!on) {
      p.rideOn = {};
      gmStageObj(item)->solid.rider = {};
      return;
    }
    p.pos = GM_VEC3{kItemX - 10.0f, kItemY - 25.0f, p.pos.z};  // its feet on the item's top
    p.prevPos = GM_VEC3{kItemX + fromX, kItemY, p.pos.z};
    p.speed = GM_VEC3{vx, vy, 0.0f};
    p.rideOn = item->handle;
    gmStageObj(item)->solid.rider = p.handle;
  }
  // Frames with the lead kept on (or off) the item.
  void hold(GM_OBJ_WORK* item, bool on, int frames, float vx = 0.0f, float vy = 0.0f) {
    for (int i = 0; i < frames; ++i) {
      stand(item, on, vx, vy);
      step();
    }
  }
};

TEST_F(GmkCourseTest, OneBouncePerStayAndOnePerCourse) {
  GM_OBJ_WORK* spinner = make(kGmGmkCourseSpinnerType);
  ASSERT_NE(spinner, nullptr);
  // Half the speed, away from the item along the previous position.
  hold(spinner, true, 4, 0.0f, 4.0f);
  EXPECT_EQ(lines("ply catchBounce"), (std::vector<std::string>{"ply catchBounce 0 -2 0 5 0 0"}));
  EXPECT_EQ(gCourseStatus, kGmGmkCourseBounced);
  EXPECT_TRUE(spinner->word[0].u & kGmGmkCourseLatch);
  // Off and on again: the course's ordinary bounce has been given.
  hold(spinner, false, 1);
  EXPECT_FALSE(spinner->word[0].u & kGmGmkCourseLatch);
  hold(spinner, true, 3, 6.0f, 0.0f);
  EXPECT_EQ(lines("ply catchBounce").size(), 1u);
  // A new course: slow players get none, but the stay still counts.
  gCourseStatus = 0;
  hold(spinner, false, 1);
  hold(spinner, true, 2, 0.5f, -1.0f);
  EXPECT_EQ(lines("ply catchBounce").size(), 1u);
  hold(spinner, true, 2, 5.0f, 0.0f);
  EXPECT_EQ(lines("ply catchBounce").size(), 1u) << "one bounce per stay";
  // After a jump the upward bounce, once per course; it takes both bits.
  hold(spinner, false, 1);
  ply[0]->ssJumpCooldown[1] = 30;
  hold(spinner, true, 3);
  EXPECT_EQ(lines("ply catchBounce").back(), "ply catchBounce 0 0 -4.25 5 0 0");
  EXPECT_EQ(gCourseStatus, kGmGmkCourseBounced | kGmGmkCourseBouncedUp);
  hold(spinner, false, 1);
  hold(spinner, true, 3, 5.0f, 0.0f);
  EXPECT_EQ(lines("ply catchBounce").size(), 2u);
  ply[0]->ssJumpCooldown[1] = 0;
  hold(spinner, false, 1);
  kill(gmObjHandle(spinner));
}

TEST_F(GmkCourseTest, CourseEndRemovesEveryItemWithAStep) {
  const struct {
    uint32_t type;
    bool ends;
  } cases[] = {
      {kGmGmkCourseBlinkType, true},    {kGmGmkCourseSpinnerType, true}, {kGmGmkCourseGhostType, false},
      {kGmGmkCourseCounterType, true},  {kGmGmkCourseGoalType, true},    {kGmGmkCourseBonusType, true},
      {kGmGmkCourseGateType, false},    {kGmGmkCourseLightType, true},   {kGmGmkCourseSignType, true},
  };
  for (const auto& c : cases) {
    gCourseStatus = 0;
    GM_OBJ_WORK* o = make(c.type);
    ASSERT_NE(o, nullptr) << c.type;
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    steps(2);
    ASSERT_NE(gmObjGet(h), nullptr) << c.type;
    gmGameFlags |= kGmGfSpecial;
    gCourseStatus = kGmGmkCourseEnded;
    steps(3);
    gmGameFlags &= ~kGmGfSpecial;
    EXPECT_EQ(gmObjGet(h) == nullptr, c.ends) << c.type;
    kill(h);
  }
}

TEST_F(GmkCourseTest, CountingBlockCountsItsHitsInTheRecord) {
  GM_OBJ_WORK* o = make(kGmGmkCourseCounterType, 0x1);  // three hits
  ASSERT_NE(o, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  EXPECT_EQ(o->word[1].i, 4);
  EXPECT_FLOAT_EQ(o->scale.x, 0.9f);
  hold(o, true, 1);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Special3"}));
  // The flash: textures 3, 2, 4, 1 in turn every 4 frames for 30 frames.
  hold(o, false, 4);
  std::vector<int32_t> shown;
  for (int i = 0; i < 24; ++i) {
    hold(o, false, 1);
    if (shown.empty() || shown.back() != o->word[1].i) shown.push_back(o->word[1].i);
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{4, 2, 3, 1, 4, 2, 3}));
  hold(o, false, 2);
  EXPECT_EQ(byte11(), 1);
  EXPECT_EQ(o->word[1].i, 2);
  EXPECT_FLOAT_EQ(o->scale.x, 0.8f);
  kill(h);
  EXPECT_TRUE(recordBack());
  // Made again from the record: two hits left; both used, it is gone for
  // good with its effect.
  o = respawn();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->word[1].i, 2);
  const GM_OBJ_HANDLE h2 = gmObjHandle(o);
  for (int hit = 0; hit < 2; ++hit) {
    hold(o, true, 1);
    hold(o, false, 31);
  }
  EXPECT_EQ(gmObjGet(h2), nullptr);
  EXPECT_EQ(byte11(), 3);
  EXPECT_EQ(lines("eff z 8").size(), 1u);
  EXPECT_FALSE(recordBack());
}

TEST_F(GmkCourseTest, CountingBlockWithMoreHitsRecordedThanItHasShowsNone) {
  // 4 - 3 - 3 would index below the texture table: no hits left.
  GM_OBJ_WORK* o = make(kGmGmkCourseCounterType, 0x3, 0, 3);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->word[1].i, 0);
  EXPECT_EQ(int32_t(o->word[0].u & ~kGmGmkCourseLatch), 0);
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  hold(o, true, 1);
  hold(o, false, 31);
  EXPECT_EQ(gmObjGet(h), nullptr) << "the next hit ends it";
}

TEST_F(GmkCourseTest, GoalPadNeedsTheLeadStandingOnIt) {
  GM_OBJ_WORK* o = make(kGmGmkCourseGoalType);
  ASSERT_NE(o, nullptr);
  gmStageFlags &= ~0x20000u;
  // The lead's own ride link stays as set: no map collision of its own.
  ply[0]->obj.mapCollide = [](GM_OBJ_WORK*) {};
  // Its rider link alone is not enough: the lead's own link names the pad.
  stand(o, true);
  ply[0]->obj.rideOn = {};
  gmStageObj(o)->solid.rider = ply[0]->obj.handle;
  step();
  EXPECT_FALSE(gmStageFlags & 0x20000u);
  hold(o, true, 3);
  EXPECT_TRUE(gmStageFlags & 0x20000u);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Special4"}));
  EXPECT_EQ(o->main2, nullptr);
  gmStageFlags &= ~0x20000u;
  hold(o, false, 1);
  ply[0]->obj.mapCollide = nullptr;
  kill(gmObjHandle(o));
}

TEST_F(GmkCourseTest, EmeraldOnlyOnTheSpecialStages) {
  begin(4);
  EXPECT_EQ(make(kGmGmkCourseEmeraldType), nullptr) << "no results record outside the special stages";
  // Special stage 20 (index 2), its emerald already held: the held model.
  GM_MODEL* held = modelSet(2070, 1);
  gmGmkCourseSetModels(kGmGmkCourseSetEmeraldHeld, held, 1);
  const uint16_t stage = gmStageNo;
  gmStageNo = 20;
  gmSsResultTable[2].flags = kGmSsEmeraldHeld;
  GM_OBJ_WORK* o = make(kGmGmkCourseEmeraldType);
  gmStageNo = stage;
  gmSsResultTable[2].flags = 0;
  ASSERT_NE(o, nullptr);
  const GM_OBJ_HANDLE emerald = gmObjHandle(o);
  EXPECT_NE(o->model, nullptr);
  EXPECT_EQ(lines("eff z"), (std::vector<std::string>{"eff z 0"}));
  gmStageFlags &= ~0x10000u;
  put(0, kItemX, kItemY);
  steps(3);
  EXPECT_TRUE(gmStageFlags & 0x10000u);
  EXPECT_EQ(cues(), (std::vector<std::string>{"Special5"}));
  EXPECT_EQ(lines("eff c 53").size(), 1u);
  EXPECT_EQ(gmObjGet(emerald), nullptr);
  gmStageFlags &= ~0x10000u;
  put(0, 600.0f);
}

TEST_F(GmkCourseTest, BonusItemPaysItsVariantAndShowsTheText) {
  const int32_t language = gsLanguage;
  const struct {
    uint16_t flags;
    int32_t language;
    int32_t points;
    std::vector<std::string> effects;
  } cases[] = {
      {0x0, 1, 300, {"eff z 17", "eff z 12"}},
      {0x3, 4, 900, {"eff z 17", "eff z 10"}},
      {0x2, 9, 900, {"eff z 17"}},
  };
  for (const auto& c : cases) {
    gsLanguage = c.language;
    GM_OBJ_WORK* o = make(kGmGmkCourseBonusType, c.flags);
    ASSERT_NE(o, nullptr);
    const int32_t before = ply[0]->score;
    put(0, kItemX, kItemY);
    steps(4);
    EXPECT_EQ(ply[0]->score - before, c.points) << c.flags;
    EXPECT_EQ(lines("eff z"), c.effects) << c.flags;
    EXPECT_EQ(cues(), (std::vector<std::string>{"Special6"}));
    EXPECT_FALSE(recordBack()) << "gone for good";
    put(0, 600.0f);
    steps(1);
  }
  gsLanguage = language;
}

TEST_F(GmkCourseTest, LightPhaseFollowsTheFrameCounter) {
  begin(4);
  const struct {
    int32_t frame;
    uint8_t p6;
    int32_t phase;
  } cases[] = {{10, 0, 10}, {10, 1, 2}, {10, 3, 10}, {35, 2, 19}, {0, 200, 0}};
  for (const auto& c : cases) {
    gmStageFrame = c.frame;
    GM_OBJ_WORK* o = make(kGmGmkCourseLightType, 0, c.p6);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->word[2].i, c.phase) << c.frame << " " << int(c.p6);
    kill(gmObjHandle(o));
  }
  GM_OBJ_WORK* o = make(kGmGmkCourseLightType);
  const int32_t start = o->word[2].i;
  steps(24 - start);
  EXPECT_EQ(o->word[2].i, 0) << "the cycle restarts at 24";
  kill(gmObjHandle(o));
}

TEST_F(GmkCourseTest, SpinnerTurnsEverySixteenthFrame) {
  GM_OBJ_WORK* o = make(kGmGmkCourseSpinnerType);
  ASSERT_NE(o, nullptr);
  int turns = 0;
  for (int i = 0; i < 40; ++i) {
    step();
    if (uint32_t(gmStageFrame) % 16u == 0) ++turns;
  }
  EXPECT_GT(turns, 0);
  EXPECT_EQ(o->angle[2], uint16_t(0x2000 * turns));
  kill(gmObjHandle(o));
}

}  // namespace
}  // namespace gmktest
