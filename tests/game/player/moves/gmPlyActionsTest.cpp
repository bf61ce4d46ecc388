// The table-driven action checks, run on a player record in a given state
// with given input and speeds.
#include <cstring>
#include <string>
#include <vector>

#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/player/moves/gmPlyActions.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmMapTestMap.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

class PlyActionsTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    gmWaterLevel = kGmWaterNone;
    gmCoopPermission = 0;
    gmMapColl.left = 0;
    gmMapColl.right = 1000;
  }
  void TearDown() override {
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    gmWaterLevel = kGmWaterNone;
    gmCoopPermission = 0;
  }
  // A lead standing in `state` at x 500 with the standard collision box.
  static void place(GM_PLY_WORK* p, int32_t state, float gs = 0.0f) {
    p->state = state;
    p->obj.moveFlags |= kGmMoveGround | kGmMoveGroundSpeed;
    p->obj.groundSpeed = gs;
    p->obj.pos = p->obj.prevPos = GM_VEC3{500.0f, 51.0f, 0.0f};
    const int16_t box[4] = {-6, -12, 6, 13};
    std::memcpy(p->obj.mapBox, box, sizeof(box));
  }
};

// One pass: the first action check that changes the state ends it, so a
// jump pressed with a direction in state 0 jumps instead of walking.
TEST_F(PlyActionsTest, OrderAndFirstChangeEndsThePass) {
  struct Case {
    int32_t state;
    float gs;
    uint16_t held, pressed;
    int32_t to;
    int result;
  };
  const Case cases[] = {
      {0, 0.0f, kGmPlyRight, 0x1000, 17, 1},  // jump before walk
      {0, 0.0f, kGmPlyRight, 0, 1, 1},
      {0, 0.0f, kGmPlyUp, 0, 3, 1},
      {0, 0.0f, kGmPlyDown, 0, 7, 1},
      {1, 0.5f, kGmPlyDown, 0, 7, 1},        // crouch up to 0.5
      {1, 0.6f, kGmPlyDown, 0, 10, 1},       // faster with down held rolls
      {1, 5.0f, kGmPlyLeft, 0, 9, 1},        // brake at 4.0 and above
      {1, 3.0f, kGmPlyLeft, 0, 2, 0},        // below 4.0 the movement check turns
      {1, 0.0f, 0, 0, 0, 0},                 // stopped: the movement check stands
      {7, 0.0f, kGmPlyDown, 0x2000, 11, 1},  // spin dash from the crouch
      {0, 0.0f, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    place(p, c.state, c.gs);
    p->held = c.held;
    p->pressed = c.pressed;
    EXPECT_EQ(gmPlyActionChecks(p), c.result) << c.state << " " << c.held;
    EXPECT_EQ(p->state, c.to) << c.state << " " << c.held << " " << c.gs;
  }
}

// Map side limits: no walking outward from within 14 units with a wall
// contact, no push there either; further in the push starts.
TEST_F(PlyActionsTest, MapLimitMargin) {
  struct Case {
    float x;
    bool wall;
    int32_t to;
  };
  const Case cases[] = {{10.0f, true, 0}, {14.0f, true, 0}, {15.0f, true, 18}, {10.0f, false, 1}, {990.0f, false, 1}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    place(p, 0);
    p->obj.pos.x = c.x;
    if (c.x < 500.0f) {
      p->obj.dispFlags |= kGmDispMirrorX;
      p->held = kGmPlyLeft;
    } else {
      p->held = kGmPlyRight;
    }
    if (c.wall) p->obj.moveFlags |= kGmMoveWallAhead;
    gmPlyActionChecks(p);
    EXPECT_EQ(p->state, c.to) << c.x << " " << c.wall;
  }
}

// The roll stops within +-0.5 of rest on level ground, within +-0.2 once the
// slope pull is counted on a slope past the threshold.
TEST_F(PlyActionsTest, RollStop) {
  struct Case {
    float gs;
    uint16_t angle;
    bool stops;
  };
  const Case cases[] = {{0.49f, 0, true},       {-0.49f, 0, true},    {0.5f, 0, false},      {0.1f, 0x2100, true},
                        {0.16f, 0x2100, false}, {0.3f, 0x1F00, true}, {-0.3f, 0xDF00, false}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    place(p, 10, c.gs);
    p->obj.angle[2] = c.angle;
    p->status |= kGmPlyStRidingA;
    gmPlyActionChecks(p);
    EXPECT_EQ(p->state == 0, c.stops) << c.gs << " " << c.angle;
    if (c.stops) {
      EXPECT_EQ(p->obj.groundSpeed, 0.0f);
      EXPECT_EQ(p->motion, 39);  // riding mode A keeps the ball
    }
  }
}

// Slow on a wall or ceiling the player drops off once the drop-off time has
// run out; at 2.0 and faster it sticks.
TEST_F(PlyActionsTest, DropOffAfterTheDropOffTime) {
  for (float gs : {1.9f, 2.0f}) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    place(p, 1, gs);
    p->obj.angle[2] = 0x4000;
    ASSERT_EQ(p->dropOffTimer, 24.0f);
    int frames = 0;
    while (p->state == 1 && frames < 40) {
      gmPlyActionChecks(p);
      ++frames;
    }
    if (gs < 2.0f) {
      EXPECT_EQ(frames, 25);
      EXPECT_EQ(p->state, 16);
      EXPECT_EQ(p->dropOffTimer, 24.0f);  // reloaded
    } else {
      EXPECT_EQ(p->state, 1);
    }
  }
  PlyRecord air;
  place(air.p, 0);
  air.p->obj.moveFlags &= ~kGmMoveGround;
  air.p->mode |= kGmPlyMdCoopHold;
  gmPlyActionChecks(air.p);
  EXPECT_EQ(air.p->state, 55);  // off the ground in the co-op hold
}

// A ledge on the right of a ground block, probed at the feet: the balance
// state by what lies under the inner edge and the facing, a turn toward the
// drop when balancing far out. Holding against the facing turns first, and
// the turn's attribute words hold no ledge check.
TEST_F(PlyActionsTest, LedgeBalance) {
  collfix::Map m(4, 2);
  const uint16_t full = m.add(collfix::blockFull());
  m.set(0, 0, 1, collfix::blockRef(full));  // ground from y 64 for x 0..63
  m.set(0, 2, 1, collfix::blockRef(full));  // and for x 128..191
  gmtest::LoadedMap map;
  ASSERT_EQ(map.load(m), 0);
  struct Case {
    float x;
    bool faceLeft;
    uint16_t held;
    int32_t to;
    bool facesLeftAfter;
  };
  const Case cases[] = {
      {63.0f, false, 0, 0, false},   // ground under the feet
      {65.0f, false, 0, 13, false},  // the edge ahead
      {65.0f, true, 0, 14, true},    // the edge behind
      {66.0f, true, 0, 15, false},   // far out, turned to face the drop
      {70.0f, false, 0, 15, false},  {65.0f, false, kGmPlyLeft, 2, false},
      {127.0f, true, 0, 13, true},  // the drop on the left
      {127.0f, false, 0, 14, false}, {124.0f, false, 0, 15, true},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    place(p, 0);
    p->obj.pos.x = c.x;
    if (c.faceLeft) p->obj.dispFlags |= kGmDispMirrorX;
    p->held = c.held;
    gmPlyActionChecks(p);
    EXPECT_EQ(p->state, c.to) << c.x << " " << c.faceLeft;
    if (c.to != 2) {
      EXPECT_EQ(gmPlyFacingLeft(p), c.facesLeftAfter) << c.x << " " << c.faceLeft;
    }
  }
}

// Water run: the surface between last frame's and this frame's feet, the
// direction, the speed by state and the run boost.
TEST_F(PlyActionsTest, WaterRunWindowsAndSpeeds) {
  gmWaterLevel = 100;
  struct Case {
    int32_t state;
    float vx, gs;
    float boost;
    float prevY, y;  // feet at y + 13
    bool airborne;
    bool runs;
  };
  const Case cases[] = {
      {1, 0.0f, 5.0f, 2.0f, 86.0f, 88.0f, false, true},
      {1, 0.0f, 5.0f, 0.0f, 86.0f, 88.0f, false, false},  // no run boost
      {1, 0.0f, 4.4f, 2.0f, 86.0f, 88.0f, false, false},
      {1, -1.0f, 5.0f, 2.0f, 86.0f, 88.0f, false, false},  // moving against the facing
      {1, 0.0f, 5.0f, 2.0f, 88.0f, 88.0f, false, false},   // the feet did not go down
      {1, 0.0f, 5.0f, 2.0f, 80.0f, 82.0f, false, false},   // the surface below the window
      {10, 0.0f, 4.5f, 0.0f, 86.0f, 88.0f, false, true},
      {21, 10.0f, 0.0f, 0.0f, 86.0f, 88.0f, true, true},
      {21, 9.9f, 0.0f, 0.0f, 86.0f, 88.0f, true, false},
      {21, 10.0f, 0.0f, 0.0f, 85.0f, 86.0f, true, false},  // feet 99: the surface must be below them
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    place(p, c.state, c.gs);
    p->obj.speed.x = c.vx;
    p->obj.prevPos.y = c.prevY;
    p->obj.pos.y = c.y;
    p->runBoostTimer = c.boost;
    if (c.airborne) p->obj.moveFlags = (p->obj.moveFlags & ~kGmMoveGround) | kGmMoveFree;
    gmPlyActionChecks(p);
    EXPECT_EQ(p->state == 29, c.runs) << c.state << " " << c.vx << " " << c.gs << " " << c.prevY;
    if (!c.runs) continue;
    EXPECT_EQ(p->obj.pos.y, 87.0f);  // on the water line
    EXPECT_EQ(p->obj.groundSpeed, c.state == 21 ? c.vx : c.gs);
    EXPECT_EQ(p->runBoostTimer, 2.0f);
  }
}

// The lead in slot 0 and the partner in slot 1, each the other's other player.
struct PlyPair {
  PlyRecord lead, partner{1};
  PlyPair() {
    partner.p->slot = 1;
    gmPlySlotSet(0, lead.p);
    gmPlySlotSet(1, partner.p);
  }
};

// Calling the other player sends it to state 73 and ends the pass; the
// refusals leave both alone. The co-op link needs the stage's permission.
TEST_F(PlyActionsTest, CallAndLinkRefusals) {
  struct Case {
    const char* what;
    void (*setUp)(GM_PLY_WORK* caller, GM_PLY_WORK* other);
    bool calls;
  };
  const Case cases[] = {
      {"plain", [](GM_PLY_WORK*, GM_PLY_WORK*) {}, true},
      {"other hurt", [](GM_PLY_WORK*, GM_PLY_WORK* o) { o->state = 24; }, false},
      {"other carried", [](GM_PLY_WORK*, GM_PLY_WORK* o) { o->status |= kGmPlyStCarried; }, false},
      {"other just left co-op", [](GM_PLY_WORK*, GM_PLY_WORK* o) { o->mode |= kGmPlyMdLeftCoop; }, false},
      {"link cooldown", [](GM_PLY_WORK*, GM_PLY_WORK* o) { o->linkCooldown = 3.0f; }, false},
      {"caller act done", [](GM_PLY_WORK* c, GM_PLY_WORK*) { c->status |= kGmPlyStActDone; }, false},
      {"stage 28", [](GM_PLY_WORK*, GM_PLY_WORK*) { gmStageNo = 28; }, false},
  };
  for (const Case& c : cases) {
    gmStageNo = 0;
    PlyPair pair;
    GM_PLY_WORK *a = pair.lead.p, *b = pair.partner.p;
    place(a, 0);
    b->state = 1;
    a->pressed = 0x800;
    c.setUp(a, b);
    const int32_t otherBefore = b->state;
    EXPECT_EQ(gmPlyActionChecks(a), c.calls ? 1 : 0) << c.what;
    EXPECT_EQ(b->state, c.calls ? 73 : otherBefore) << c.what;
    EXPECT_EQ(a->state, 0) << c.what;
  }
  gmStageNo = 0;
  // Offline only slot 0 calls.
  PlyPair pair;
  GM_PLY_WORK *a = pair.lead.p, *b = pair.partner.p;
  place(b, 0);
  b->pressed = 0x800;
  EXPECT_EQ(gmPlyActionChecks(b), 0);
  EXPECT_EQ(a->state, 0);

  // The link: refused without the permission, from the ground with it.
  place(a, 0);
  a->pressed = 0x4000;
  EXPECT_EQ(gmPlyActionChecks(a), 0);
  gmCoopPermission = kGmCoopAir;
  EXPECT_EQ(gmPlyActionChecks(a), 0);  // on the ground the ground bit counts
  gmCoopPermission = kGmCoopGround;
  gmStageStatus |= 0x100000;
  EXPECT_EQ(gmPlyActionChecks(a), 0);
  gmStageStatus = 0;
  EXPECT_EQ(gmPlyActionChecks(a), 1);
  EXPECT_EQ(a->state, 46);
  gmPlySlotSet(1, nullptr);
  place(a, 0);
  EXPECT_EQ(gmPlyActionChecks(a), 0);  // no other player
}

}  // namespace
