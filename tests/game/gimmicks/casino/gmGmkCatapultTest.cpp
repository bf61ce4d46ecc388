// The catapult in the gimmick test world: the pull, the launch table, the
// cue and rumble of a shot, and who may ride it when.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkCatapult.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr uint16_t kJump = 0x1000;

class GmkCatapultTest : public GmkWorld {
 protected:
  // The lead put into the cup of a catapult of `type` at (1000, stand).
  GM_OBJ_WORK* placeAtCup(uint16_t type) {
    if (!started || gmStageNo != 29) {
      if (started) end();
      begin(29);
    }
    restart();
    GmkRec r;
    r.type = type;
    r.x = 640.0f;
    GM_OBJ_WORK* o = spawn(r);
    const float dx[3] = {0.0f, 37.0f, -37.0f};
    const float dy[3] = {-56.0f, -37.0f, -37.0f};
    put(0, r.x + dx[type - kGmGmkCatapultType], r.y + dy[type - kGmGmkCatapultType]);
    put(1, 400.0f);
    // Out of the last case's cup.
    ply[0]->state = 0;
    ply[0]->holder = {};
    ply[0]->obj.flags &= ~kGmObjDefeated;
    return o;
  }
  // Frames until the lead is in the cup (at most 5); true once it is.
  bool load(int frames = 5) {
    for (int i = 0; i < frames && ply[0]->state != 120; ++i) step();
    return ply[0]->state == 120;
  }
  void buttons(uint16_t held, uint16_t released) {
    ply[0]->held = held;
    ply[0]->released = released;
  }
};

TEST_F(GmkCatapultTest, LaunchFollowsThePullForEachVariant) {
  struct Case {
    uint16_t type;
    int holdFrames;
  };
  const Case cases[] = {
      {179, 1}, {179, 2}, {179, 5}, {179, 12}, {179, 25}, {179, 26}, {179, 40}, {179, 57}, {179, 80},
      {180, 1}, {180, 20}, {180, 57}, {181, 1}, {181, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " held " + std::to_string(c.holdFrames));
    GM_OBJ_WORK* o = placeAtCup(c.type);
    ASSERT_NE(o, nullptr);
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    ASSERT_TRUE(load());
    // The pull shrinks 14/19 a frame, never below the full pull.
    float pull = kGmGmkCatapultRest;
    for (int f = 0; f < c.holdFrames; ++f) {
      buttons(kJump, 0);
      step();
      pull = std::max(kGmGmkCatapultFull, pull - 0.7368421f);
      ASSERT_FLOAT_EQ(gmGmkWork<GM_GMK_CATAPULT>(gmObjGet(h))->pull, pull);
    }
    buttons(0, kJump);
    step();
    buttons(0, 0);
    float vx = 0.0f, up = 0.0f;
    gmGmkCatapultLaunchSpeed(gmGmkWork<GM_GMK_CATAPULT>(gmObjGet(h))->angle, pull, &vx, &up);
    EXPECT_EQ(lines("ply catapultFire"), std::vector<std::string>{"ply catapultFire 0 " + gmkFmt(vx) + " " + gmkFmt(-up)});
    EXPECT_EQ(gmGmkWork<GM_GMK_CATAPULT>(gmObjGet(h))->pull, kGmGmkCatapultRest);
    kill(h);
  }
}

TEST_F(GmkCatapultTest, LaunchTable) {
  struct Case {
    uint16_t angle;
    float a;
    float vx, up;
  };
  const float s = 2896.3093f / 4096.0f;
  const Case cases[] = {
      {0, 0.0f, 0.0f, 2.0f},        {0, 1.99f, 0.0f, 2.0f},       {0, 2.0f, 0.0f, 2.0f},
      {0, 9.0f, 0.0f, 9.0f},        {0, 10.5f, 0.0f, 13.5f},      {0, 21.0f, 0.0f, 18.0f},
      {0x2000, 21.0f, 21.0f * s, 21.0f * s}, {0xE000, 21.0f, -21.0f * s, 21.0f * s}, {0x2000, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    float vx = -1.0f, up = -1.0f;
    gmGmkCatapultLaunchSpeed(c.angle, kGmGmkCatapultRest - 2.0f * c.a, &vx, &up);
    EXPECT_FLOAT_EQ(vx, c.vx) << c.angle << " " << c.a;
    EXPECT_FLOAT_EQ(up, c.up) << c.angle << " " << c.a;
  }
}

TEST_F(GmkCatapultTest, ReleaseOnTheFirstHeldFrameFiresFromRest) {
  for (uint16_t type : {uint16_t(179), uint16_t(180)}) {
    GM_OBJ_WORK* o = placeAtCup(type);
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    for (int i = 0; i < 5 && lines("ply catapultLoad").empty(); ++i) {
      buttons(0, kJump);
      step();
    }
    ASSERT_EQ(lines("ply catapultLoad").size(), 1u);
    // The hit pass comes after the objects' steps: the catapult's first step
    // with its rider reads the release that is still held.
    step();
    buttons(0, 0);
    EXPECT_EQ(lines("ply catapultFire"),
              std::vector<std::string>{type == 179 ? "ply catapultFire 0 0 -2" : "ply catapultFire 0 0 -0"});
    kill(h);
  }
}

TEST_F(GmkCatapultTest, PullCueRumbleAndRecoil) {
  GM_OBJ_WORK* o = placeAtCup(179);
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  const int baseCues = cuePlayersInUse();
  ASSERT_TRUE(load());
  EXPECT_TRUE(o->flags & kGmObjDefeated) << "a held catapult ignores contacts";
  for (int f = 0; f < 30; ++f) {
    buttons(kJump, 0);
    step();
  }
  EXPECT_EQ(cues(), std::vector<std::string>{"Catapult1"});
  EXPECT_EQ(cuePlayersInUse(), baseCues + 1);
  // The rider sits at the cup of the current pull.
  const GM_GMK_CATAPULT* w = gmGmkWork<GM_GMK_CATAPULT>(o);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.y, o->pos.y - w->pull);
  buttons(0, kJump);
  step();
  buttons(0, 0);
  EXPECT_EQ(cuePlayersInUse(), baseCues) << "the pull cue stops at the shot";
  EXPECT_EQ(ply[0]->obj.angle[2], 0xC000);
  // The recoil works on its 4th frame; the rumble is player 1's, 8192.
  for (int f = 1; f <= 4; ++f) {
    EXPECT_TRUE(o->flags & kGmObjDefeated) << f;
    step();
  }
  EXPECT_FALSE(o->flags & kGmObjDefeated);
  EXPECT_EQ(motors(0).low, 8192);
  EXPECT_EQ(motors(1).low, 0);
  kill(h);
}

TEST_F(GmkCatapultTest, WhoMayRideAndWhen) {
  // The partner in the cup: never taken.
  {
    GM_OBJ_WORK* o = placeAtCup(179);
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    const GM_VEC3 cup = ply[0]->obj.pos;
    put(0, 400.0f);
    put(1, cup.x, cup.y);
    steps(5);
    EXPECT_TRUE(lines("ply catapultLoad").empty());
    put(1, 576.0f);
    kill(h);
  }
  // Stage flags 0x200 and 0x40000 refuse contact.
  for (uint32_t flag : {0x200u, 0x40000u}) {
    GM_OBJ_WORK* o = placeAtCup(179);
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    gmStageFlags |= flag;
    steps(5);
    gmStageFlags &= ~flag;
    EXPECT_TRUE(lines("ply catapultLoad").empty()) << flag;
    kill(h);
  }
  // During the start demo the rider stays placed but can neither pull nor fire.
  {
    GM_OBJ_WORK* o = placeAtCup(179);
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    ASSERT_TRUE(load());
    gmStageFlags |= kGmStStartDemo;
    for (int f = 0; f < 10; ++f) {
      buttons(kJump, f == 9 ? kJump : 0);
      ply[0]->obj.pos.y += 5.0f;
      step();
    }
    gmStageFlags &= ~kGmStStartDemo;
    buttons(0, 0);
    EXPECT_TRUE(lines("ply catapultFire").empty());
    EXPECT_TRUE(cues().empty());
    EXPECT_FLOAT_EQ(ply[0]->obj.pos.y, o->pos.y - kGmGmkCatapultRest);
    kill(h);
  }
  // Destroyed while pulling: the pull cue stops, the rider stays held.
  {
    GM_OBJ_WORK* o = placeAtCup(179);
    const GM_OBJ_HANDLE h = gmObjHandle(o);
    const int baseCues = cuePlayersInUse();
    ASSERT_TRUE(load());
    buttons(kJump, 0);
    steps(3);
    EXPECT_EQ(cuePlayersInUse(), baseCues + 1);
    kill(h);
    buttons(0, 0);
    EXPECT_EQ(cuePlayersInUse(), baseCues);
    EXPECT_EQ(ply[0]->state, 120);
  }
}

}  // namespace
}  // namespace gmktest
