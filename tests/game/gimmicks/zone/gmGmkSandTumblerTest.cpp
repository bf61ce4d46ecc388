// The sand tumbler in the gimmick test world with a sandstorm controller:
// at rest in calm air, started by the first wind, no hops in the weakest
// winds, the bounce of a hard landing, the fling off a wall toward the
// viewer, and the way back in at the upwind edge or the end out of view.
#include <gtest/gtest.h>

#include <cmath>

#include "game/gimmicks/zone/gmGmkSandTumbler.h"
#include "game/gimmicks/zone/gmGmkSandstorm.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmObjSys.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Checks how the tumbler answers the storm's wind, both by running whole frames and by calling its
// roll step directly on flags and speeds set by hand. The fixture spawns the two objects, and
// wind() brings the storm to a steady wind before a test looks at the tumbler.
constexpr float kTumblerX = 700.0f;

class GmkSandTumblerTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  void SetUpWorld() {
    begin();
    put(0, 600.0f);
    GmkRec s;
    s.type = kGmGmkSandstormType;
    storm = gmGmkWork<GM_GMK_SANDSTORM>(spawn(s));
    GmkRec t;
    t.type = kGmGmkSandTumblerType;
    t.x = kTumblerX;
    t.y = kGmkFloorY;
    GM_OBJ_WORK* o = spawn(t);
    tumbler = o ? gmGmkWork<GM_GMK_SAND_TUMBLER>(o) : nullptr;
  }
  void wind(int32_t area) {
    gmGmkSandstormRequest(area, -1, 0.0f);
    // A request is taken up during a frame, so one step must pass first; otherwise the loop could
    // find the changing bit still clear and stop at once.
    step();
    for (int i = 0; i < 200 && (gmGmkObj(storm)->word[0].u & kGmGmkSsChanging); ++i) step();
  }
  GM_GMK_SANDSTORM* storm = nullptr;
  GM_GMK_SAND_TUMBLER* tumbler = nullptr;
};

TEST_F(GmkSandTumblerTest, CalmAirKeepsItStillAndTheFirstWindStartsIt) {
  SetUpWorld();
  ASSERT_NE(storm, nullptr);
  ASSERT_NE(tumbler, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(tumbler);
  EXPECT_EQ(o->pos.z, gmDepthEntry(25));
  EXPECT_EQ(o->flags & kGmObjLayer1, 0u);
  steps(30);
  EXPECT_EQ(tumbler->state, gmGmkSandTumblerIdle);
  EXPECT_EQ(o->pos.x, kTumblerX);
  gmGmkSandstormRequest(2, -1, 0.0f);
  for (int i = 0; i < 10 && tumbler->state == gmGmkSandTumblerIdle; ++i) step();
  ASSERT_EQ(tumbler->state, gmGmkSandTumblerRoll);
  EXPECT_GE(tumbler->hopTimer, 14);
  EXPECT_LE(tumbler->hopTimer, 46);
  EXPECT_GE(tumbler->windFactor, 1.1f - 1e-6f);
  EXPECT_LE(tumbler->windFactor, 1.4f + 1e-6f);
  // The factor is 1.1 plus whole steps of 0.02, at most 15 of them: 1.24, say, gives 7 here.
  const float steps02 = (tumbler->windFactor - 1.1f) / 0.02f;
  EXPECT_NEAR(steps02, std::round(steps02), 1e-3f);
  steps(3);
  EXPECT_FLOAT_EQ(o->groundSpeed, storm->wind * tumbler->windFactor);
  EXPECT_GT(o->pos.x, kTumblerX);
}

TEST_F(GmkSandTumblerTest, TheWeakestWindsRollItWithoutHops) {
  SetUpWorld();
  ASSERT_NE(tumbler, nullptr);
  struct Case {
    int32_t area;
    bool hops;
  };
  for (const Case& c : {Case{1, false}, Case{5, false}, Case{2, true}}) {
    SCOPED_TRACE(c.area);
    wind(c.area);
    GM_OBJ_WORK* o = gmGmkObj(tumbler);
    o->pos.x = kTumblerX;
    // From 20, a due hop falls inside the 30 frames watched, as area 2 shows; areas 1 and 5, the
    // weakest wind of each direction, must pass the same span without one.
    tumbler->hopTimer = 20;
    bool hopped = false;
    for (int i = 0; i < 30; ++i) {
      o->pos.x = kTumblerX;  // kept in view
      step();
      hopped = hopped || o->speed.y < 0.0f;
    }
    EXPECT_EQ(hopped, c.hops);
  }
}

TEST_F(GmkSandTumblerTest, HardLandingsBounceWithHalfAndSoftOnesSettle) {
  SetUpWorld();
  ASSERT_NE(tumbler, nullptr);
  wind(1);
  GM_OBJ_WORK* o = gmGmkObj(tumbler);
  struct Case {
    float drop;
    float speedY;
    bool grounded;
  };
  for (const Case& c : {Case{1.0f, -0.5f, false}, Case{0.5f, -0.25f, false}, Case{0.4f, 0.0f, true}}) {
    SCOPED_TRACE(c.drop);
    tumbler->state = gmGmkSandTumblerRoll;
    // Ground now but not before marks the landing frame. The bounce comes from the frame's drop,
    // not from the speed of 3 set below: 0.5 still gives -0.25, while 0.4 stops it with the ground
    // flag kept.
    o->moveFlags = (o->moveFlags & ~kGmMoveWasGround) | kGmMoveGround;
    o->moveDisp.y = c.drop;
    o->speed.y = 3.0f;
    gmGmkSandTumblerRoll(tumbler);
    EXPECT_EQ(o->speed.y, c.speedY);
    EXPECT_EQ((o->moveFlags & kGmMoveGround) != 0, c.grounded);
  }
}

TEST_F(GmkSandTumblerTest, AWallFlingsItTowardTheViewerUpToItsDepth) {
  SetUpWorld();
  ASSERT_NE(tumbler, nullptr);
  wind(2);
  GM_OBJ_WORK* o = gmGmkObj(tumbler);
  tumbler->state = gmGmkSandTumblerRoll;
  o->moveFlags |= 0x4u;
  gmGmkSandTumblerRoll(tumbler);
  ASSERT_EQ(tumbler->state, gmGmkSandTumblerFling);
  EXPECT_EQ(o->speed.x, 0.0f);
  EXPECT_EQ(o->speed.y, -1.5f);
  EXPECT_EQ(o->accel.z, 0.5f);
  EXPECT_NE(o->moveFlags & kGmMoveNoMap, 0u);
  float topZ = 0.0f;
  for (int i = 0; i < 40 && gmObjGet(gmObjHandle(o)); ++i) {
    o->pos.y = kGmkStandY;  // kept in view
    o->pos.x = kTumblerX;
    step();
    EXPECT_LE(o->speed.z, 2.0f);
    // Ends as the depth after the last frame, not as a maximum. At the top speed of 2.0, 40 frames
    // could cover nearly 80 units, so the upper bound below proves that the approach stops soon
    // after 16.
    topZ = o->pos.z;
  }
  EXPECT_GE(topZ, gmDepthEntry(25) + 16.0f);
  EXPECT_LT(topZ, gmDepthEntry(25) + 16.0f + 2.6f);
  EXPECT_GT(o->speed.x, 0.0f);
  EXPECT_LE(o->speed.x, 0.75f);
}

TEST_F(GmkSandTumblerTest, OutOfViewItComesBackUpwindWhileHomeIsInViewElseEnds) {
  SetUpWorld();
  ASSERT_NE(tumbler, nullptr);
  wind(2);
  GM_OBJ_WORK* o = gmGmkObj(tumbler);
  o->pos.x = gmScrollOriginX() + 1000.0f;
  step();
  // Area 2 blows to the right, so upwind is the left edge. The margin of 4 covers a frame of
  // rolling, at most 1.5 x 1.4 = 2.1 units.
  EXPECT_NEAR(o->pos.x, gmScrollOriginX() - 32.0f, 4.0f);
  EXPECT_EQ(tumbler->state, gmGmkSandTumblerRoll);
  // Home out of view: it ends.
  tumbler->home.x = gmScrollOriginX() + 3000.0f;
  o->pos.x = gmScrollOriginX() + 1000.0f;
  // Taken while the tumbler still exists, because the check after its end can only go through the
  // handle.
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  steps(3);
  EXPECT_EQ(gmObjGet(h), nullptr);
}

}  // namespace
}  // namespace gmktest
