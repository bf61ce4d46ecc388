// Water level switches: the record's time, goal and box, arming on the
// touch (the other player too), the crossing that sets the goal, the carried
// partner counted by its carrier, stages without water, and the restart
// setter near the restart point.
#include <gtest/gtest.h>

#include "game/gimmicks/zone/gmGmkWaterSwitch.h"
#include "game/manager/scenery/gmWater.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kSwitchX = 900.0f;
constexpr int kWaterStage = 1;

TEST(GmkWaterSwitchRecordTest, TimeGoalBoxAndKind) {
  struct Secs {
    uint16_t flags;
    int32_t seconds;
  };
  for (const Secs& c : {Secs{0x0, 0}, Secs{0x1, 1}, Secs{0x3, 3}, Secs{0x4, 3}, Secs{0x3FF, 55}, Secs{0xFC00, 0}})
    EXPECT_EQ(gmGmkWaterSwitchSeconds(c.flags), c.seconds) << c.flags;
  struct Goal {
    int8_t b6, b7;
    uint16_t goal;
  };
  for (const Goal& c : {Goal{-1, 0, 65436}, Goal{1, 23, 123}, Goal{0, -5, 65531}, Goal{12, 0, 1200}})
    EXPECT_EQ(gmGmkWaterSwitchGoal(uint8_t(c.b6), uint8_t(c.b7)), c.goal) << int(c.b6) << " " << int(c.b7);
  struct Half {
    uint8_t b;
    int32_t half;
  };
  for (const Half& c : {Half{0, 17}, Half{33, 17}, Half{34, 17}, Half{40, 20}, Half{255, 127}})
    EXPECT_EQ(gmGmkWaterSwitchHalf(c.b), c.half) << int(c.b);
  for (uint32_t t : {123u, 492u}) EXPECT_EQ(gmGmkWaterSwitchKind(t), 1);
  for (uint32_t t : {126u, 495u}) EXPECT_EQ(gmGmkWaterSwitchKind(t), 4);
  for (uint32_t t : {127u, 496u}) EXPECT_EQ(gmGmkWaterSwitchKind(t), 0);
}

class GmkWaterSwitchTest : public GmkWorld {
 protected:
  GM_OBJ_WORK* sw(uint16_t type, int stage = kWaterStage, uint16_t flags = 0x3, int8_t b6 = 3, int8_t b7 = 20) {
    if (!started || gmStageNo != stage) {
      if (started) end();
      begin(stage);
    }
    put(0, 600.0f);
    put(1, 560.0f);
    GmkRec r;
    r.type = type;
    r.x = kSwitchX;
    r.flags = flags;
    r.p[0] = uint8_t(b6);
    r.p[1] = uint8_t(b7);
    r.p[2] = 40;
    r.p[3] = 40;
    return spawn(r);
  }
  static int32_t armed(GM_OBJ_WORK* o, int slot) { return gmGmkWork<GM_GMK_WATER_SWITCH>(o)->armed[slot]; }
  static void surfaceAtRest() {
    ASSERT_NE(gmWater.surface, nullptr);
    gmWater.surface->goal = 5000.0f;
    gmWater.surface->frames = 0;
    gmWater.surface->layer = 0;
  }
};

TEST_F(GmkWaterSwitchTest, ATouchArmsBothPlayersOnTheArmingSideAndACrossingSetsTheGoal) {
  GM_OBJ_WORK* o = sw(124);  // armed right of the switch
  ASSERT_NE(o, nullptr);
  surfaceAtRest();
  EXPECT_EQ(o->word[1].u, (320u << 16) | 3u);
  // Touched from the far side: nobody armed (the partner is left of it too).
  put(0, kSwitchX - 10.0f);
  steps(3);
  EXPECT_EQ(o->main2, nullptr);
  // From the arming side, with the partner far away on the same side.
  put(0, kSwitchX + 10.0f);
  put(1, kSwitchX + 400.0f);
  steps(3);
  EXPECT_EQ(o->main2, gmGmkWaterSwitchStep);
  EXPECT_EQ(armed(o, 0), 1);
  EXPECT_EQ(armed(o, 1), 1);
  EXPECT_TRUE(o->flags & kGmObjNoCull);
  // The lead crosses: the goal over 3 seconds.
  put(0, kSwitchX - 60.0f);
  steps(2);
  EXPECT_FLOAT_EQ(gmWater.surface->goal, 320.0f);
  EXPECT_EQ(gmWater.surface->frames, 180);
  EXPECT_EQ(gmWater.surface->layer, 1);
  EXPECT_EQ(armed(o, 0), 0);
  EXPECT_EQ(armed(o, 1), 1);
  // The partner crosses too: back at rest.
  surfaceAtRest();
  put(1, kSwitchX - 400.0f);
  steps(2);
  EXPECT_FLOAT_EQ(gmWater.surface->goal, 320.0f);
  EXPECT_EQ(o->main2, nullptr);
  EXPECT_FALSE(o->flags & kGmObjNoCull);
  kill(gmObjHandle(o));
}

TEST_F(GmkWaterSwitchTest, ACarriedPartnerCountsByItsCarrier) {
  GM_OBJ_WORK* o = sw(126, kWaterStage, 0);  // armed below the switch; no time
  surfaceAtRest();
  put(0, kSwitchX, kGmkStandY);
  put(1, kSwitchX + 300.0f, o->pos.y + 100.0f);
  steps(3);
  ASSERT_EQ(armed(o, 1), 1);
  // The partner, carried, goes above the switch; its carrier stays below.
  ply[1]->status |= kGmPlyStCarried;
  put(1, kSwitchX + 300.0f, o->pos.y - 300.0f);
  put(0, kSwitchX + 200.0f, o->pos.y + 100.0f);
  steps(2);
  EXPECT_EQ(armed(o, 1), 1);
  EXPECT_FLOAT_EQ(gmWater.surface->goal, 5000.0f);
  // The carrier goes above: the partner's crossing counts, in no time.
  put(0, kSwitchX + 200.0f, o->pos.y - 300.0f);
  steps(2);
  EXPECT_EQ(armed(o, 1), 0);
  EXPECT_FLOAT_EQ(gmWater.surface->goal, 320.0f);
  EXPECT_EQ(gmWater.surface->frames, 0);
  ply[1]->status &= ~kGmPlyStCarried;
  put(0, 600.0f);
  put(1, 560.0f);
  kill(gmObjHandle(o));
}

TEST_F(GmkWaterSwitchTest, OffWaterStagesACrossingOnlyDisarms) {
  GM_OBJ_WORK* o = sw(123, 4);  // armed left of the switch
  EXPECT_EQ(gmWater.surface, nullptr);
  put(0, kSwitchX - 10.0f);
  steps(3);
  ASSERT_EQ(armed(o, 0), 1);
  put(0, kSwitchX + 60.0f);
  steps(2);
  EXPECT_EQ(armed(o, 0), 0);
  EXPECT_EQ(gmWaterLevel, kGmWaterNone);
  kill(gmObjHandle(o));
}

TEST_F(GmkWaterSwitchTest, TheRestartSetterActsOnceNearTheRestartPoint) {
  struct Case {
    const char* name;
    float dx;
    bool made;
  };
  for (const Case& c : {Case{"near", 128.0f, true}, Case{"far", 129.0f, false}}) {
    SCOPED_TRACE(c.name);
    if (!started) begin(kWaterStage);
    surfaceAtRest();
    gmStageFlags &= ~kGmGmkWaterStageFlag;
    GmkRec r;
    r.type = 496;
    r.x = gmPlyStartPosition.x + c.dx;
    r.y = gmPlyStartPosition.y;
    r.flags = 0x1;
    r.p[0] = uint8_t(-1);
    GM_OBJ_WORK* o = spawn(r);
    EXPECT_EQ(o != nullptr, c.made);
    EXPECT_EQ(lastRec().x, 255);
    if (!o) continue;
    EXPECT_FLOAT_EQ(gmWater.surface->goal, 65436.0f);
    EXPECT_EQ(gmWater.surface->frames, 60);
    EXPECT_TRUE(gmStageFlags & kGmGmkWaterStageFlag);
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    steps(29);
    EXPECT_TRUE(gmStageFlags & kGmGmkWaterStageFlag);
    steps(2);
    EXPECT_FALSE(gmStageFlags & kGmGmkWaterStageFlag);
    steps(2);
    EXPECT_EQ(gmObjGet(h), nullptr);
    EXPECT_EQ(respawn(), nullptr) << "used up until the layout is loaded again";
  }
}

}  // namespace
}  // namespace gmktest
