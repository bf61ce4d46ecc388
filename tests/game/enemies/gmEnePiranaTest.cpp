// The Pirana: inert near the surface, who is in reach, the patrol's turns,
// the lunge's aim and the surface as a ceiling, and the pitch it shows.
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/gmEnePirana.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmStageHooks.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

// Steps a Pirana through its states frame by frame and checks the state name, speeds and flags it
// ends up with. A test spawns a fish, places the players with apply, advances with frame and reads
// the fields of GM_ENE_PIRANA. The water level is a global that the fixture holds at 400, so a
// fish at the default depth of 500 is 100 under the surface. Where a test spawns one fish per case
// it kills it before the next, and a player that must not count is put at -50000.
class EnePiranaTest : public EneRunTest {
 protected:
  void SetUp() override {
    EneRunTest::SetUp();
    gmStageWaterLevel = 400;
  }
  void TearDown() override {
    // The level outlives the fixture, so it goes back to no water for whatever test runs next.
    gmStageWaterLevel = kGmNoWater;
    EneRunTest::TearDown();
  }
  // Flags: 0x1 faces right, 0x2 attacks.
  GM_OBJ_WORK* fish(uint16_t flags, float y = 500, int8_t p0 = -100, uint8_t p2 = 200) {
    // With p0 and p2 both 0 the patrol has no width, which the turn tests use to get a turn on the
    // first frame.
    return gmEvtSpawnObj(kGmEnePiranaType, 1000, y, flags, evtRec(0, 0, p0, 0, p2).param, 0);
  }
  // The cast holds only while the object work sits at the very start of GM_ENE_PIRANA.
  static GM_ENE_PIRANA* pr(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_PIRANA*>(o); }
  void kill(GM_OBJ_WORK* o) {
    o->flags |= kGmObjKill;
    frame();
  }
};

// With the surface at 400 the limit is 425: a fish at 424 is 24 under and inert, one at 425 is
// live. Above the surface, or in a stage without water, it is inert as well.
TEST_F(EnePiranaTest, InertLessThan25BelowTheSurface) {
  struct Case {
    int32_t water;
    float y;
    bool inert;
  } cases[] = {{400, 424, true}, {400, 425, false}, {400, 300, true}, {kGmNoWater, 500, true}};
  kindClips(kGmEnePiranaMotionSlot, {60, 60, 200, 200, 20, 20, 60, 60});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    gmStageWaterLevel = c.water;
    GM_OBJ_WORK* o = fish(0x3, c.y);
    ASSERT_NE(o, nullptr);
    // The spawn still returns an object for an inert fish, but one without a model or a step
    // function, so the frame below must leave it where it is.
    EXPECT_EQ(o->model == nullptr, c.inert);
    EXPECT_EQ(o->main2 == nullptr, c.inert);
    EXPECT_EQ((gmStageObj(o)->stageFlags & 0x8000) != 0, c.inert);
    EXPECT_EQ((gmStageObj(o)->box[kGmEneBoxBody].flags & kGmHitActive) != 0, !c.inert);
    frame();
    if (c.inert) {
      EXPECT_EQ(o->pos.x, 1000.0f);
    }
    kill(o);
  }
}

TEST_F(EnePiranaTest, ReachIsInFrontCloseAndNotCarried) {
  struct Case {
    const char* name;
    int slot;
    float dx, dy;
    uint32_t status;
    bool reach;
  } cases[] = {
      {"in front", 0, 60, 20, 0, true},
      {"behind", 0, -60, 20, 0, false},
      {"level with it", 0, 0, 20, 0, false},
      {"too far below", 0, 10, 51, 0, false},
      {"at the edge of the reach", 0, 127, 8, 0, false},  // 16129 + 64 = 16193: in; see next
      {"just outside", 0, 128, 1, 0, false},             // 16384 + 1 = 16385
      {"carried", 0, 30, 0, 0x400, false},
      {"second player", 1, 60, -20, 0, true},
  };
  // The edge case counts as in reach, since 127 squared plus 8 squared is 16193, under 128
  // squared, 16384. This replaces the false in its table row before the loop reads it.
  cases[4].reach = true;
  GM_OBJ_WORK* o = fish(0x3);
  ASSERT_NE(o, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both players leave first, so a hit can come only from the slot that the case places.
    apply({0, 0, -50000, -50000});
    apply({0, 1, -50000, -50000});
    apply({0, c.slot, o->pos.x + c.dx, o->pos.y + c.dy, 0, c.status});
    EXPECT_EQ(gmEnePiranaReach(o), c.reach ? 1 : 0);
    if (c.reach) {
      EXPECT_EQ(pr(o)->targetSlot, c.slot);
    }
  }
  // Display flag 0x2 turns the test around.
  o->dispFlags |= 0x2;
  apply({0, 1, -50000, -50000});
  // The same 60 to the left that the "behind" case refuses is now in front.
  apply({0, 0, o->pos.x - 60, o->pos.y});
  EXPECT_EQ(gmEnePiranaReach(o), 1);
}

// The player stands 60 in front for both fish, so the attack flag 0x2 alone decides between
// winding up and swimming on.
TEST_F(EnePiranaTest, OnlyAnAttackerWindsUpAtAPlayerInReach) {
  for (uint16_t flags : {uint16_t(0x1), uint16_t(0x3)}) {
    SCOPED_TRACE(flags);
    GM_OBJ_WORK* o = fish(flags);
    ASSERT_NE(o, nullptr);
    apply({0, 0, o->pos.x + 60, o->pos.y});
    frame();
    frame();
    EXPECT_STREQ(gmEneStateName(o), flags & 0x2 ? "PiranaWindUp" : "PiranaSwim");
    apply({0, 0, -50000, -50000});
    kill(o);
  }
}

TEST_F(EnePiranaTest, ZeroWidthRangeTurnsAtOnceAndAgain) {
  GM_OBJ_WORK* o = fish(0x1, 500, 0, 0);
  ASSERT_NE(o, nullptr);
  frame();
  EXPECT_STREQ(gmEneStateName(o), "PiranaTurn");
  // Setting the ended flag by hand finishes the turn without playing its clip.
  o->dispFlags |= kGmDispEnded;
  frame();
  EXPECT_STREQ(gmEneStateName(o), "PiranaSwim");
  EXPECT_TRUE(gmEneFacesLeft(o));
  frame();
  EXPECT_STREQ(gmEneStateName(o), "PiranaTurn");
}

TEST_F(EnePiranaTest, TheTurnIsCutShortOnlyUpToFrame30) {
  // The turn has to be still playing after the 40-frame wait. With a shorter clip it would end by
  // itself and the case would say nothing about the frame 30 limit.
  kindClips(kGmEnePiranaMotionSlot, {60, 60, 200, 200, 20, 20, 60, 60});
  for (int wait : {10, 40}) {
    SCOPED_TRACE(wait);
    GM_OBJ_WORK* o = fish(0x3, 500, 0, 0);
    ASSERT_NE(o, nullptr);
    frame();
    ASSERT_STREQ(gmEneStateName(o), "PiranaTurn");
    for (int i = 0; i < wait; ++i) frame();
    apply({0, 0, o->pos.x + 40, o->pos.y});
    frame();
    EXPECT_STREQ(gmEneStateName(o), wait <= 30 ? "PiranaWindUpEnter" : "PiranaTurn");
    apply({0, 0, -50000, -50000});
    kill(o);
  }
}

TEST_F(EnePiranaTest, LungeAimAndTheSurfaceAsACeiling) {
  // The longer axis of the aim gets the full 3.5 and the other its share: for 20, -40 that is 3.5
  // * 20 / 40 = 1.75 across and -3.5 up. The downward aim reads 0.21 less than its share when the
  // lunge is first seen.
  struct Case {
    const char* name;
    float dx, dy;  // from the fish where it lunges
    float vx, aimY;
  } cases[] = {
      {"steep above", 20, -40, 1.75f, -3.5f},
      {"shallow below", 40, 20, 3.5f, 1.75f - 0.21f},
      {"level", 40, 0, 3.5f, 0.0f},
  };
  // Clips 4 and 5 last 2 frames here instead of 20, so the lunge comes within the ten-frame loops
  // below.
  kindClips(kGmEnePiranaMotionSlot, {60, 60, 200, 200, 2, 2, 60, 60});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_OBJ_WORK* o = fish(0x3, 600);
    ASSERT_NE(o, nullptr);
    apply({0, 0, o->pos.x + 30, o->pos.y});
    for (int i = 0; i < 10 && std::string(gmEneStateName(o)) != "PiranaWindUp"; ++i) frame();
    ASSERT_STREQ(gmEneStateName(o), "PiranaWindUp");  // held still from here
    // The player moves during the wind-up because the aim is taken from where it stands when the
    // lunge starts, not from where it was noticed.
    apply({0, 0, o->pos.x + c.dx, o->pos.y + c.dy});
    for (int i = 0; i < 10 && std::string(gmEneStateName(o)) != "PiranaLunge"; ++i) frame();
    ASSERT_STREQ(gmEneStateName(o), "PiranaLunge");
    EXPECT_NEAR(pr(o)->aimSpeedY, c.aimY, 1e-5f);
    EXPECT_NEAR(o->speed.x, c.vx, 1e-5f);
    apply({0, 0, -50000, -50000});
    kill(o);
  }
  // Aimed upward it stops rising 25 under the surface.
  GM_OBJ_WORK* o = fish(0x3, 440);
  // The fish starts 15 under the line at 425 and rises 3.5 a frame, so the ten frames below are
  // enough to reach it.
  apply({0, 0, o->pos.x + 10, o->pos.y - 40});
  for (int i = 0; i < 10 && std::string(gmEneStateName(o)) != "PiranaLunge"; ++i) frame();
  apply({0, 0, -50000, -50000});
  // It may pass the line by one frame's rise, then sits on it.
  for (int i = 0; i < 10; ++i) {
    frame();
    EXPECT_GE(o->pos.y, 425.0f - 3.5f);
  }
  EXPECT_EQ(o->pos.y, 425.0f);
  EXPECT_TRUE(o->moveFlags & 0x2);
  EXPECT_EQ(o->speed.y, 0.0f);
}

TEST_F(EnePiranaTest, AfterTheLungeItTurnsAndSwimsBackHome) {
  kindClips(kGmEnePiranaMotionSlot, {60, 60, 200, 200, 2, 2, 60, 60});
  GM_OBJ_WORK* o = fish(0x3, 600);
  ASSERT_NE(o, nullptr);
  // A target below and in front makes the lunge sink, which leaves a height to regain on the way
  // home.
  apply({0, 0, o->pos.x + 40, o->pos.y + 20});
  for (int i = 0; i < 10 && std::string(gmEneStateName(o)) != "PiranaLunge"; ++i) frame();
  ASSERT_STREQ(gmEneStateName(o), "PiranaLunge");
  apply({0, 0, -50000, -50000});
  for (int i = 0; i < 20; ++i) frame();
  o->moveFlags |= 0x4;  // a wall ends the lunge
  frame();
  ASSERT_STREQ(gmEneStateName(o), "PiranaReturn");
  // The low four move flags are cleared here and after each later frame, so that the wall which
  // ended the lunge does not act on the return.
  o->moveFlags &= ~0xFu;
  EXPECT_EQ(pr(o)->aimSpeedY, 0.0f);
  EXPECT_EQ(pr(o)->aimSpeedX, 0.0f);
  EXPECT_EQ(gmEneMotion(o), 2);
  // Late in the turn it aims back at its home depth.
  for (int i = 0; i < 200 && std::string(gmEneStateName(o)) == "PiranaReturn"; ++i) {
    frame();
    o->moveFlags &= ~0xFu;
  }
  ASSERT_STREQ(gmEneStateName(o), "PiranaSwimBack");
  EXPECT_TRUE(gmEneFacesLeft(o));
  EXPECT_LT(pr(o)->aimSpeedY, 0.0f);  // it dived below its home on the lunge
  for (int i = 0; i < 600 && std::string(gmEneStateName(o)) == "PiranaSwimBack"; ++i) {
    frame();
    o->moveFlags &= ~0xFu;
  }
  EXPECT_STREQ(gmEneStateName(o), "PiranaSwim");
  EXPECT_LE(o->pos.x, 1000.0f);
  EXPECT_NEAR(o->pos.y, 600.0f, 3.5f);
}

TEST_F(EnePiranaTest, PitchTargetDividesBy314) {
  GM_OBJ_WORK* o = fish(0x1);
  ASSERT_NE(o, nullptr);
  o->speed.x = 1.0f;
  o->speed.y = 1.0f;
  gmEnePiranaPitch(o);
  const float want = 360.0f - (std::acos(0.70710677f) / 3.14f) * 180.0f;
  EXPECT_NEAR(pr(o)->pitchTarget, want, 1e-3f);
  // The divisor 3.14 makes 45 degrees come out as 45.023, so the target is 314.977 and not 315.
  EXPECT_GT(std::fabs(pr(o)->pitchTarget - 315.0f), 0.01f);
  // The running pitch moves 3 degrees a frame down toward it, then holds it.
  EXPECT_FLOAT_EQ(pr(o)->pitchNow, 357.0f);
  // From 357 to the target is about 42 degrees, 15 steps of 3, so 20 calls also show that it does
  // not overshoot.
  for (int i = 0; i < 20; ++i) gmEnePiranaPitch(o);
  EXPECT_FLOAT_EQ(pr(o)->pitchNow, pr(o)->pitchTarget);
  // The angle has 65536 units to a turn, 182.04443 to a degree. About -57339 goes through int32_t
  // first, since a negative float has no defined conversion to uint16_t, and then wraps to 8197.
  EXPECT_EQ(o->angle[2], uint16_t(int32_t(pr(o)->pitchTarget * -182.04443f)));
  // Straight down facing left: acos(0) is a quarter turn, plus 180.
  gmEneSetFacesLeft(o, true);
  o->speed.x = 0.0f;
  gmEnePiranaPitch(o);
  // The sum passes a full turn, 449.954, and is brought back by 360 to 89.954.
  EXPECT_NEAR(pr(o)->pitchTarget, 360.0f - 90.0f * 3.14159265f / 3.14f + 180.0f - 360.0f, 1e-3f);
  o->speed.y = 0.0f;
  // Without speed there is no direction to take an angle from, and the target is 0 even when
  // facing left.
  gmEnePiranaPitch(o);
  EXPECT_EQ(pr(o)->pitchTarget, 0.0f);
}

}  // namespace
}  // namespace enetest
