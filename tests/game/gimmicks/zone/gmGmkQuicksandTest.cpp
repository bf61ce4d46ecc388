// The quicksand controller on a course with a sand pit: the speed that keeps
// a player on the surface, the sinking (its form, its speed, the heavy
// steps), jumping out, the carried player, the skipped states, death on the
// pit's bottom, the splashes and the controller's end, which gives the
// players their own map collision back.
#include <gtest/gtest.h>

#include "game/gimmicks/zone/gmGmkQuicksand.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// The pit: sand from the floor's level down to its bottom, 64 deeper; the
// bottom's first row of cells is sand too.
constexpr float kPitX0 = 1200.0f, kPitX1 = 1400.0f;
constexpr float kPitBottom = kGmkFloorY + 64.0f;
constexpr float kPitX = 1300.0f;

class GmkQuicksandTest : public GmkWorld {
 protected:
  void TearDown() override {
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  // The stage with the pit and the controller, started.
  void startPit() {
    begin();
    course = collfix::Course(64, 30);
    course.floorAt(0, kGmkFloorY).flatTo(kPitX0).floorAt(kPitX0, kPitBottom).flatTo(kPitX1);
    course.floorAt(kPitX1, kGmkFloorY).flatTo(4096);
    course.attrArea(kPitX0, kGmkFloorY, kPitX1, kPitBottom + 8.0f, 0x20);
    courseStage.attachToStage(course);
    GmkRec r;
    r.type = kGmGmkQuicksandType;
    qs = gmObjHandle(spawn(r));
    ASSERT_NE(gmObjGet(qs), nullptr);
    own = ply[0]->obj.mapCollide;
    step();
    ASSERT_EQ(ply[0]->obj.mapCollide, gmGmkQuicksandCollide);
    ASSERT_EQ(ply[1]->obj.mapCollide, gmGmkQuicksandCollide);
    restart();
  }
  float bottom(int s) const { return float(ply[s]->obj.mapBox[3]); }
  // Player s with his feet at y, moving at speed v, in the air.
  void feetAt(int s, float x, float y, float v = 0.0f) {
    put(s, x, y - bottom(s));
    ply[s]->obj.moveFlags &= ~kGmMoveGround;
    ply[s]->obj.speed.x = v;
    ply[s]->obj.groundSpeed = v;
  }
  const GM_GMK_QUICKSAND_REC& rec(int s) { return gmGmkQuicksand()->rec[s]; }
  // Keeps player s where he is between frames (his own step is off).
  void hold(int s, int frames) {
    for (int i = 0; i < frames; ++i) {
      ply[s]->obj.prevPos = ply[s]->obj.pos;
      step();
    }
  }
  GM_OBJ_HANDLE qs;
  GM_OBJ_FUNC own = nullptr;
};

TEST_F(GmkQuicksandTest, SpeedSixStaysOnTheSurfaceAndFiveSinksAfterFourSlowFrames) {
  startPit();
  // The lead at 6, the partner at 5, each fresh into the sand.
  struct Case {
    int slot;
    float v;
    bool sinks;
  };
  for (const Case& c : {Case{0, 6.0f, false}, Case{1, 5.0f, true}}) {
    SCOPED_TRACE(c.v);
    const int s = c.slot;
    restart();
    feetAt(s, kPitX, kGmkFloorY, c.v);
    ply[s]->state = 1;
    hold(s, 4);
    EXPECT_EQ(rec(s).flags & kGmGmkQsSinking, 0u);
    EXPECT_EQ(rec(s).surface, int32_t(kGmkFloorY));
    EXPECT_EQ(ply[s]->obj.pos.y + bottom(s), kGmkFloorY);
    hold(s, 1);
    EXPECT_EQ((rec(s).flags & kGmGmkQsSinking) != 0, c.sinks);
    if (!c.sinks) {
      EXPECT_EQ(rec(s).slowTimer, 0.0f);
      EXPECT_TRUE(lines("ply").empty());
      continue;
    }
    EXPECT_EQ(lines("ply"), (std::vector<std::string>{"ply land 1", "ply changeState 1 0", "ply sinkFormEnter 1"}));
    EXPECT_EQ(ply[s]->extra & kGmGmkQsSinkBits, kGmGmkQsSinkBits);
    for (float t : ply[s]->runThreshold) EXPECT_EQ(t, 15.0f);
    // Deeper each frame, 0.01 faster each time, up to 0.5.
    EXPECT_NEAR(rec(s).depth, kGmkFloorY + 0.05f, 1e-3f);
    hold(s, 1);
    EXPECT_NEAR(rec(s).depth, kGmkFloorY + 0.11f, 1e-3f);
    EXPECT_NEAR(ply[s]->obj.pos.y + bottom(s), rec(s).depth, 1e-3f);
    hold(s, 50);
    EXPECT_FLOAT_EQ(rec(s).sinkSpeed, 0.5f);
  }
}

TEST_F(GmkQuicksandTest, JumpingOutResetsTheSinkAndLeavingSplashes) {
  startPit();
  feetAt(0, kPitX, kGmkFloorY, 0.0f);
  ply[0]->state = 1;
  hold(0, 20);
  ASSERT_NE(rec(0).flags & kGmGmkQsSinking, 0u);
  ASSERT_GT(rec(0).sinkSpeed, 0.05f);
  // Rising: the depth goes up with the feet, never above the surface.
  ply[0]->obj.moveFlags |= 0x10u;
  ply[0]->obj.speed.y = -4.0f;
  const float feet = ply[0]->obj.pos.y + bottom(0) - 2.0f;
  ply[0]->obj.pos.y -= 2.0f;
  hold(0, 1);
  EXPECT_FLOAT_EQ(rec(0).depth, feet);
  EXPECT_EQ(rec(0).sinkSpeed, 0.05f);
  // Out of the sand above its surface: the splash, the form left.
  restart();
  feetAt(0, kPitX, kGmkFloorY - 20.0f);
  hold(0, 1);
  EXPECT_EQ(rec(0).flags & (kGmGmkQsInSand | kGmGmkQsSinking), 0u);
  EXPECT_EQ(rec(0).surface, -1);
  EXPECT_EQ(lines("eff z 23").size(), 1u);
  EXPECT_EQ(lines("ply sinkFormLeave"), std::vector<std::string>{"ply sinkFormLeave 0"});
  EXPECT_EQ(ply[0]->extra & kGmGmkQsSinkBits, 0u);
}

TEST_F(GmkQuicksandTest, WadingSplashesOnceWhileTheSurfaceCutsTheBody) {
  startPit();
  feetAt(0, kPitX, kGmkFloorY, 0.0f);
  hold(0, 6);
  ASSERT_NE(rec(0).flags & kGmGmkQsSinking, 0u);
  ply[0]->state = 1;  // the sink put him in state 0, where no splash comes
  hold(0, 10);
  EXPECT_EQ(lines("eff z 24").size(), 1u);
}

TEST_F(GmkQuicksandTest, CarriedPlayersAndSkippedStatesNeverSink) {
  startPit();
  // Carried over the sand: nothing.
  feetAt(0, kPitX, kGmkFloorY, 0.0f);
  ply[0]->status |= kGmPlyStCarried;
  hold(0, 8);
  EXPECT_EQ(rec(0).flags, 0u);
  ply[0]->status &= ~kGmPlyStCarried;
  // States 46 to 51 are left alone.
  for (int32_t state : {46, 51}) {
    ply[0]->state = state;
    feetAt(0, kPitX, kGmkFloorY, 0.0f);
    hold(0, 8);
    EXPECT_EQ(rec(0).flags, 0u) << state;
  }
  // A sinker who is picked up stops sinking.
  ply[0]->state = 1;
  feetAt(0, kPitX, kGmkFloorY, 0.0f);
  hold(0, 8);
  ASSERT_NE(rec(0).flags & kGmGmkQsSinking, 0u);
  ply[0]->status |= kGmPlyStCarried;
  hold(0, 1);
  EXPECT_EQ(rec(0).flags & kGmGmkQsSinking, 0u);
  EXPECT_EQ(ply[0]->extra & kGmGmkQsSinkBits, 0u);
  EXPECT_EQ(lines("ply sinkFormLeave"), std::vector<std::string>{"ply sinkFormLeave 0"});
  ply[0]->status &= ~kGmPlyStCarried;
}

TEST_F(GmkQuicksandTest, ASinkerReachingTheBottomWithSandUnderfootDiesTheNextFrame) {
  startPit();
  feetAt(0, kPitX, kGmkFloorY, 0.0f);
  ply[0]->state = 1;
  hold(0, 8);
  ASSERT_NE(rec(0).flags & kGmGmkQsSinking, 0u);
  // Onto the bottom.
  put(0, kPitX, kPitBottom - bottom(0));
  ply[0]->obj.moveFlags |= kGmMoveGround;
  restart();
  hold(0, 1);
  EXPECT_NE(rec(0).flags & kGmGmkQsDied, 0u);
  EXPECT_TRUE(lines("ply changeState").empty());
  hold(0, 1);
  EXPECT_EQ(lines("ply changeState"), std::vector<std::string>{"ply changeState 0 23"});
  EXPECT_EQ(rec(0).flags, 0u);
  // On solid ground outside the sand: nothing.
  ply[0]->state = 1;
  restart();
  put(0, 900.0f);
  ply[0]->obj.moveFlags |= kGmMoveGround;
  hold(0, 3);
  EXPECT_TRUE(lines("ply changeState").empty());
}

TEST_F(GmkQuicksandTest, TheDestroyGivesThePlayersTheirOwnCollisionBack) {
  startPit();
  feetAt(0, kPitX, kGmkFloorY, 0.0f);
  ply[0]->state = 1;
  hold(0, 8);
  ASSERT_NE(rec(0).flags & kGmGmkQsSinking, 0u);
  kill(qs);
  EXPECT_EQ(gmGmkQuicksand(), nullptr);
  EXPECT_EQ(ply[0]->obj.mapCollide, own);
  EXPECT_EQ(ply[1]->obj.mapCollide, own);
  // The sinker left the bogged-down form with it.
  EXPECT_EQ(ply[0]->extra & kGmGmkQsSinkBits, 0u);
  EXPECT_EQ(ply[0]->extra & 0x40000u, 0u);
}

}  // namespace
}  // namespace gmktest
