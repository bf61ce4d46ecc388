// Trap pillars in the gimmick test world: the wait for the stage event flag,
// the speed, the stop at the travel limit or on the map with its dust, and
// the plunger and link that spring when the column stops (or stay).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/gimmicks/machinery/gmGmkTrapPillar.h"
#include "game/gimmicks/course/gmGmkTrigger.h"
#include "game/objects/gmHitBox.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr float kTrapPillarX = 1000.0f;

GmkRec pillarRec(uint16_t type, float y, uint16_t flags, int8_t p7, uint8_t limit) {
  GmkRec r;
  r.type = type;
  r.x = kTrapPillarX;
  r.y = y;
  r.flags = flags | 0x800;  // never culled: the players stand elsewhere
  r.p[1] = uint8_t(p7);
  r.p[3] = limit;
  return r;
}

class GmkTrapPillarTest : public GmkWorld {
 protected:
  // The column's plunger and link (its children, in creation order).
  void parts(GM_OBJ_WORK* col, GM_OBJ_WORK** plunger, GM_OBJ_WORK** link) {
    *plunger = *link = nullptr;
    for (GM_OBJ_WORK* e = gmObjList(); e; e = e->next) {
      if (e->kind != kGmEffKind || gmObjGet(e->parent) != col) continue;
      (*plunger ? *link : *plunger) = e;
    }
  }
};

TEST_F(GmkTrapPillarTest, WaitsForItsFlagThenRunsToItsLimit) {
  struct Case {
    const char* what;
    uint16_t type;
    uint16_t flags;
    int8_t p7;
    float speed, end;
    size_t dust;
  };
  const Case cases[] = {
      {"up, speed |p7| / 4, dust", kGmGmkTrapPillarTypeUp, 0x5, -8, 2.0f, -40.0f, 1},
      {"down, speed 0 gives 1, no dust with 0x20", kGmGmkTrapPillarTypeDown, 0x20 | 0x6, 0, 1.0f, 40.0f, 0},
  };
  begin(32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gmGmkEvtFlagsClear();
    const float y0 = kGmkFloorY - 400.0f;
    GM_OBJ_WORK* o = spawn(pillarRec(c.type, y0, c.flags, c.p7, 40));
    ASSERT_NE(o, nullptr);
    steps(10);
    EXPECT_FLOAT_EQ(o->pos.y, y0) << "waits for its flag";
    gmEvtFlags[c.flags & 0xF] = 1;
    steps(3);
    EXPECT_FLOAT_EQ(std::fabs(o->speed.y), c.speed);
    steps(60);
    EXPECT_FLOAT_EQ(o->pos.y, y0 + c.end);
    EXPECT_NE(o->word[0].u & kGmGmkTrapPillarArrived, 0u);
    EXPECT_EQ(lines("eff z 1").size(), c.dust);
    kill(gmObjHandle(o));
    restart();
  }
}

TEST_F(GmkTrapPillarTest, WithoutALimitTheMapStopsIt) {
  begin(32);
  gmGmkEvtFlagsClear();
  // Hanging 100 above the floor, shooting down at 4.
  GM_OBJ_WORK* o = spawn(pillarRec(kGmGmkTrapPillarTypeDown, kGmkFloorY - 100.0f, 0x2, 16, 0));
  ASSERT_NE(o, nullptr);
  gmEvtFlags[2] = 1;
  steps(60);
  EXPECT_NE(o->word[0].u & kGmGmkTrapPillarArrived, 0u);
  EXPECT_NEAR(o->pos.y, kGmkFloorY, 6.0f);
}

TEST_F(GmkTrapPillarTest, PlungerSpringsInAndBackAndTheLinkFollows) {
  for (uint16_t flags : {uint16_t(0x1), uint16_t(0x10 | 0x1)}) {
    SCOPED_TRACE(flags);
    begin(32);
    gmGmkEvtFlagsClear();
    const float y0 = kGmkFloorY - 400.0f;
    GM_OBJ_WORK* o = spawn(pillarRec(kGmGmkTrapPillarTypeUp, y0, flags, 16, 20));
    ASSERT_NE(o, nullptr);
    GM_OBJ_WORK *plunger = nullptr, *link = nullptr;
    parts(o, &plunger, &link);
    ASSERT_NE(plunger, nullptr);
    ASSERT_NE(link, nullptr);
    gmEvtFlags[1] = 1;
    float nearest = 1e9f;
    for (int f = 0; f < 200; ++f) {
      step();
      if (o->word[0].u & kGmGmkTrapPillarArrived) nearest = std::min(nearest, plunger->pos.y - o->pos.y);
    }
    ASSERT_FLOAT_EQ(o->pos.y, y0 - 20.0f);
    EXPECT_FLOAT_EQ(plunger->pos.y - o->pos.y, 32.0f) << "back at rest";
    if (flags & 0x10) {
      EXPECT_FLOAT_EQ(nearest, 32.0f) << "the plunger stays";
      EXPECT_FLOAT_EQ(link->pos.y - o->pos.y, 28.0f);
    } else {
      // In to 24 (the frame's move may carry it a little past before the
      // next step puts it there).
      EXPECT_LE(nearest, 24.0f);
      EXPECT_GT(nearest, 20.0f);
      // The link midway between the plunger and 24, stretched by a quarter
      // of the gap.
      EXPECT_FLOAT_EQ(link->pos.y - o->pos.y, 28.0f);
      EXPECT_FLOAT_EQ(link->scale.y, 1.0f);
    }
    end();
  }
}

}  // namespace
}  // namespace gmktest
