// The snow balls in the gimmick test world: the growth, the push of two
// players and the friction, the cue and the pulses of the pushers' pads,
// who is hurt and who is rolled up, and the rolling ball's trigger by
// direction, its speeds, its burst and its cull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkSnowBall.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Tests the pushed ball and the rolling ball, which share one work type and are told apart by the
// record's type. Pushing and touching are staged without real contact: the fixture writes the
// player's state, holder and speed, or calls a hit box's callback itself, and the tests then read
// the ball's fields and the recorded cues, effects and player calls. Cases that share a ball or a
// player put back what they changed, since the next case starts from it.
constexpr float kBallX = 800.0f;

class GmkSnowBallTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    begin(4);
  }
  // Restarts the records first, so that cues and lines counted later belong to this ball alone. At
  // most four parameter bytes are used, and the ones not given keep the record's defaults. The
  // result is null when nothing was spawned, so callers check it before use.
  GM_GMK_SNOW_BALL* make(uint16_t type, uint16_t flags = 0, std::vector<uint8_t> p = {}) {
    restart();
    GmkRec r;
    r.type = type;
    r.x = kBallX;
    r.y = kGmkFloorY - 40.0f;
    r.flags = flags;
    for (size_t i = 0; i < p.size() && i < 4; ++i) r.p[i] = p[i];
    GM_OBJ_WORK* o = spawn(r);
    return o ? gmGmkWork<GM_GMK_SNOW_BALL>(o) : nullptr;
  }
  // The ball knows a pusher by state 155 together with a holder handle that points to it; the
  // player's ground speed is then the strength of the push. release() has to clear all three
  // again.
  void push(int slot, GM_GMK_SNOW_BALL* w, float speed) {
    ply[slot]->state = 155;
    ply[slot]->holder = w->so.obj.handle;
    ply[slot]->obj.groundSpeed = speed;
  }
  void release(int slot) {
    ply[slot]->state = 0;
    ply[slot]->holder = {};
    ply[slot]->obj.groundSpeed = 0.0f;
  }
  // Calls the defence callback of box 2 directly with a box that has only its owner set, so the
  // outcome depends on the player's and the ball's fields and not on whether boxes overlap.
  void touch(GM_GMK_SNOW_BALL* w, int slot) {
    GM_HIT_BOX other{};
    other.owner = &ply[slot]->obj;
    GM_HIT_BOX& own = w->so.box[2];
    own.onDefence(&own, &other);
  }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return int(std::count(v.begin(), v.end(), s));
  }
};

TEST_F(GmkSnowBallTest, GrowsWithTheDistanceUpToItsCap) {
  // The growth is the share of the circumference rolled, times 6.67: 2 units at radius 32 are 2 /
  // 201.06, which adds about 0.066. The sign of the distance does not count.
  EXPECT_FLOAT_EQ(gmGmkSnowBallGrow(32.0f, 2.0f, 72.0f), 32.0f + 2.0f / (32.0f * 6.2831855f) * 6.6666665f);
  EXPECT_FLOAT_EQ(gmGmkSnowBallGrow(32.0f, -2.0f, 72.0f), gmGmkSnowBallGrow(32.0f, 2.0f, 72.0f));
  // Uncapped, this step would add about 0.05 and end near 72.04, so the exact 72 shows the clamp.
  EXPECT_EQ(gmGmkSnowBallGrow(71.99f, 3.5f, 72.0f), 72.0f);
  EXPECT_EQ(gmGmkSnowBallGrow(61.99f, 3.5f, 62.0f), 62.0f);
  EXPECT_EQ(gmGmkSnowBallGrow(40.0f, 0.0f, 72.0f), 40.0f);
  // The cap by layout flag 0x1.
  GM_GMK_SNOW_BALL* w = make(kGmGmkSnowBallType, 0x1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->maxRadius, 62.0f);
  EXPECT_EQ(w->radius, 32.0f);
  kill(gmObjHandle(&w->so.obj));
  w = make(kGmGmkSnowBallType);
  EXPECT_EQ(w->maxRadius, 72.0f);
  kill(gmObjHandle(&w->so.obj));
}

TEST_F(GmkSnowBallTest, TwoPushersSpeedsSummedThenFriction) {
  // Its view margin widened by 16 x 64 (parameter byte 8): it rolls far.
  GM_GMK_SNOW_BALL* w = make(kGmGmkSnowBallType, 0, {0, 0, 16});
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  steps(20);  // settles on the floor
  EXPECT_TRUE(cues().empty());
  push(0, w, 2.0f);
  push(1, w, 3.0f);
  // The two speeds add up to 5, but the first frame gives the ball just one push step; the cap is
  // reached over the 100 frames further down.
  step();
  EXPECT_FLOAT_EQ(o->groundSpeed, kGmGmkSnowBallPushStep);
  // The cue starts with the roll, and the pushers' pads pulse at once.
  EXPECT_EQ(count(cues(), "SnowBall01"), 1);
  step();
  EXPECT_EQ(motors(0).low, kGmGmkRumbleStrength);
  EXPECT_EQ(motors(1).low, kGmGmkRumbleStrength);
  // Here the word is an integer counter, at 59 in the second frame of the push. The rolling ball
  // keeps a float distance in the same word.
  EXPECT_EQ(o->word[2].i, 59);
  steps(100);
  ASSERT_EQ(gmObjGet(h), o);
  EXPECT_EQ(o->groundSpeed, kGmGmkSnowBallPushCap);
  EXPECT_GT(w->radius, 32.0f);
  // Box 1 and the rest entry change places: while the ball rolls the box is active and the entry
  // has no owner, and at rest it is the other way round.
  EXPECT_TRUE(w->so.box[1].flags & kGmHitActive);
  EXPECT_EQ(w->rest.owner, nullptr);
  // Without pushers it slows by 1/64 a frame; at rest its cue is freed.
  release(0);
  release(1);
  const float before = o->groundSpeed;
  step();
  EXPECT_FLOAT_EQ(o->groundSpeed, before - 0.015625f);
  // With the step before, 231 frames take off at most 231 / 64, about 3.6. A push cap above that
  // would need a longer wait here.
  steps(230);
  ASSERT_EQ(gmObjGet(h), o);
  EXPECT_EQ(o->groundSpeed, 0.0f);
  EXPECT_EQ(o->cue, nullptr);
  EXPECT_EQ(w->rest.owner, o);
  EXPECT_FALSE(w->so.box[1].flags & kGmHitActive);
  kill(gmObjHandle(o));
}

TEST_F(GmkSnowBallTest, WhoIsHurt) {
  GM_GMK_SNOW_BALL* w = make(kGmGmkSnowBallType);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  GM_HIT_BOX& atk = w->so.box[1];
  GM_OBJ_WORK enemy{};
  enemy.kind = kGmObjKindEnemy;
  const struct {
    const char* name;
    // The limit for players is 1.75 in either direction, so 1.74 spares them and -1.75 hurts. An
    // enemy is hurt even at 0.5.
    float v;
    GM_OBJ_WORK* other;
    int32_t state;
    bool standing;
    int want;
  } cases[] = {
      {"enemy, slow ball", 0.5f, &enemy, 0, false, 1},
      {"player, slow ball", 1.74f, nullptr, 0, false, 0},
      {"player, fast ball", -1.75f, nullptr, 0, false, 1},
      {"player rolled up", 3.0f, nullptr, 156, false, 0},
      {"player standing on it", 3.0f, nullptr, 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    o->groundSpeed = c.v;
    GM_OBJ_WORK* x = c.other ? c.other : &ply[0]->obj;
    ply[0]->state = c.state;
    ply[0]->obj.rideOn = c.standing ? o->handle : GM_OBJ_HANDLE{};
    const uint32_t mf = ply[0]->obj.moveFlags;
    // Standing on the ball takes both the ride handle and the ground flag, so the case sets the
    // two together.
    if (c.standing) ply[0]->obj.moveFlags |= kGmMoveGround;
    GM_HIT_BOX other{};
    other.owner = x;
    EXPECT_EQ(atk.accept(&atk, &other), c.want);
    ply[0]->obj.moveFlags = mf;
  }
  ply[0]->state = 0;
  ply[0]->obj.rideOn = {};
  o->groundSpeed = 0.0f;
  kill(gmObjHandle(o));
}

TEST_F(GmkSnowBallTest, RolledUpFallingOntoItOrRunOver) {
  GM_GMK_SNOW_BALL* w = make(kGmGmkSnowBallType);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  GM_OBJ_WORK& p = ply[0]->obj;
  const struct {
    const char* name;
    float dx, dy, vy, v;
    bool ground, rides;
    // The call expected in the record, or null for none. Its numbers are the player's slot, the
    // ball's radius and a speed: 4 for a ball at 2 that rolls toward the player, 0 when it rolls
    // away or rests.
    const char* line;
  } cases[] = {
      {"falling within r + 13", 0.0f, -44.0f, 1.0f, 0.0f, false, false, "ply snowBallCatch 0 32 0"},
      {"falling, too far", 0.0f, -45.0f, 1.0f, 0.0f, false, false, nullptr},
      {"rising", 0.0f, -20.0f, -1.0f, 0.0f, false, false, nullptr},
      {"run over from the left", 10.0f, 0.0f, 0.0f, 2.0f, true, true, "ply snowBallCatch 0 32 4"},
      {"run over from the right", -10.0f, 0.0f, 0.0f, -2.0f, true, true, "ply snowBallCatch 0 32 -4"},
      {"rolling away", -10.0f, 0.0f, 0.0f, 2.0f, true, true, "ply snowBallCatch 0 32 0"},
      {"on a ball at rest", 10.0f, 0.0f, 0.0f, 0.0f, true, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case compares the whole list of catch lines, so a line left from the case before would
    // make it fail.
    restart();
    const uint32_t mf = p.moveFlags;
    p.moveFlags = c.ground ? (mf | kGmMoveGround) : (mf & ~kGmMoveGround);
    // The catch distance for a falling player is radius 32 + 13 = 45, itself excluded: 44 above
    // the centre is caught, 45 is not.
    p.pos = GM_VEC3{o->pos.x + c.dx, o->pos.y + c.dy, p.pos.z};
    p.speed.y = c.vy;
    p.rideOn = c.rides ? o->handle : GM_OBJ_HANDLE{};
    o->groundSpeed = c.v;
    ply[0]->state = 0;
    touch(w, 0);
    const std::vector<std::string> want = c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{};
    EXPECT_EQ(lines("ply snowBallCatch"), want);
    p.moveFlags = mf;
    p.rideOn = {};
    p.speed.y = 0.0f;
  }
  o->groundSpeed = 0.0f;
  ply[0]->state = 0;
  ply[0]->holder = {};
  put(0, 600.0f);
  kill(gmObjHandle(o));
}

TEST_F(GmkSnowBallTest, TheRollingBallGoesOnlyTheSetWay) {
  const struct {
    const char* name;
    // The low two bits choose the way the player must pass: 0 right, 1 left, 2 down, 3 up. 0x4
    // makes the ball roll right instead of left, 0x8 hides it until then, and 0x30 picks 1.5, 2.5,
    // 4 or 5 as its speed. So 0x15 is left through, rolling right at 2.5.
    uint16_t flags;
    float dx, dy;
    bool rolls;
    float speed;
    const char* burst;
  } cases[] = {
      {"right through, rolls left slowly", 0x00, 2.0f, 0.0f, true, -1.5f, "eff z 41"},
      {"right through, wrong way", 0x00, -2.0f, 0.0f, false, 0.0f, nullptr},
      {"left through, rolls right", 0x15, -2.0f, 0.0f, true, 2.5f, "eff z 42"},
      {"down through", 0x22, 0.0f, 2.0f, true, -4.0f, "eff z 41"},
      {"up through, hidden till then", 0x3F, 0.0f, -2.0f, true, 5.0f, "eff z 42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GM_GMK_SNOW_BALL* w = make(kGmGmkRollingSnowBallType, c.flags, {0xF0, 0xF0, 32, 32});
    ASSERT_NE(w, nullptr);
    GM_OBJ_WORK* o = &w->so.obj;
    EXPECT_EQ((o->dispFlags & kGmDispHidden) != 0, (c.flags & 0x8) != 0);
    EXPECT_TRUE(o->moveFlags & kGmMoveNoMoveCb);
    // The way through is read from the player's movement in the frame, not from its position,
    // which is 100 units left of the ball in every case.
    ply[0]->obj.moveDisp = GM_VEC3{c.dx, c.dy, 0.0f};
    put(0, kBallX - 100.0f);
    touch(w, 0);
    EXPECT_EQ(!(o->moveFlags & kGmMoveNoMoveCb), c.rolls);
    if (c.rolls) {
      EXPECT_EQ(o->groundSpeed, c.speed);
      EXPECT_FALSE(o->dispFlags & kGmDispHidden);
      // The player's distance at the touch, 800 - 700, is how far the ball must roll before it may
      // be culled.
      EXPECT_EQ(o->word[2].f, 100.0f);
      EXPECT_EQ(lines(c.burst).size(), 1u);
      EXPECT_EQ(count(cues(), "SnowBall01"), 1);
      EXPECT_FALSE(w->so.box[2].flags & kGmHitActive);
      // Never culled until it has rolled the player's distance.
      const int frames = int(std::ceil(100.0f / std::fabs(c.speed)));
      // At speed 1.5 the count is 67: after 66 frames the ball has rolled 99 units and is still
      // kept, and two frames later it is past 100.
      steps(frames - 1);
      EXPECT_TRUE(o->flags & kGmObjNoCull);
      steps(2);
      EXPECT_FALSE(o->flags & kGmObjNoCull);
      EXPECT_GT(w->radius, 32.0f);
    }
    ply[0]->obj.moveDisp = GM_VEC3{};
    put(0, 600.0f);
    kill(gmObjHandle(o));
  }
}

}  // namespace
}  // namespace gmktest
