// The casino flippers and kicker: the turn, the launch and its scale, the
// catch and the flip in the gimmick test world, the kicker and its gate,
// and the pinball enemy's bounce.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gimmicks/casino/gmGmkFlipper.h"
#include "game/objects/gmEvtLayer.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Checks the casino flippers and the kicker, from the bare launch arithmetic up to contact in a
// running stage. The arithmetic needs no world; the other tests share a fixture that begins stage
// 4 if none is running, restarts it, and spawns one gimmick at (kFlipX, kFlipY). The lead is then
// put beside it and the world stepped until they touch, or the gimmick's own function is called
// directly. Results are read from the logged player calls, the cues and the gimmick's angle,
// target and state. A gimmick is killed before the next one takes its spot.
constexpr float kFlipX = 640.0f;
constexpr float kFlipY = 1150.0f;

// The expected launches fit 3 + |a| / 4 sideways and 10.5 + |a| / 10 upwards, the latter held to
// 13. So 20 gives 8 and 12.5, while 36 gives 12 and 13, not 14.1. On a right flipper a is negative
// and the sideways speed is mirrored.
TEST(GmkFlipperRulesTest, LaunchAndFactors) {
  const struct {
    float a;
    bool right;
    float bx, by;
  } launches[] = {
      {0.0f, false, 3.0f, -10.5f}, {20.0f, false, 8.0f, -12.5f}, {25.0f, false, 9.25f, -13.0f},
      {36.0f, false, 12.0f, -13.0f}, {-20.0f, true, -8.0f, -12.5f}, {-40.0f, true, -13.0f, -13.0f},
  };
  for (const auto& c : launches) {
    float bx = 0, by = 0;
    gmGmkFlipperLaunch(c.a, c.right, &bx, &by);
    EXPECT_FLOAT_EQ(bx, c.bx) << c.a;
    EXPECT_FLOAT_EQ(by, c.by) << c.a;
  }
  // The byte is a signed percentage added to 1 and floored at 0: 27 gives 1.27, and -101 gives 0
  // rather than -0.01, which would reverse the launch.
  const struct {
    int8_t p;
    float f;
  } factors[] = {{0, 1.0f}, {27, 1.27f}, {-50, 0.5f}, {-100, 0.0f}, {-101, 0.0f}, {-128, 0.0f}, {127, 2.27f}};
  for (const auto& c : factors) EXPECT_FLOAT_EQ(gmGmkFlipperFactor(c.p), c.f) << int(c.p);
}

class GmkFlipperTest : public GmkWorld {
 protected:
  // p0 and p1 are the launch percentages, gate the kicker's score gate in thousands. Returns null
  // when nothing was spawned.
  GM_GMK_FLIPPER* make(uint16_t type, uint16_t flags = 0, uint8_t p0 = 0, uint8_t p1 = 0, uint8_t gate = 0) {
    if (!started) begin(4);
    restart();
    GmkRec r;
    r.type = type;
    r.x = kFlipX;
    r.y = kFlipY;
    r.flags = flags;
    r.p[0] = p0;
    r.p[1] = p1;
    r.p[2] = gate;
    put(1, 400.0f);
    GM_OBJ_WORK* o = spawn(r);
    return o ? gmGmkWork<GM_GMK_FLIPPER>(o) : nullptr;
  }
  // Clears the state and buttons a former case left on the lead; a state still at 119 would pass
  // for a fresh catch.
  void at(float x, float y) {
    ply[0]->state = 0;
    ply[0]->pressed = ply[0]->held = 0;
    put(0, x, y);
  }
};

TEST_F(GmkFlipperTest, TurnTakesASixthOfTheRestEachFrame) {
  GM_GMK_FLIPPER* w = make(kGmGmkKickerType);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  // Reached on the 6th frame, whatever is left.
  w->target = 0x8000 + kGmGmkFlipperSwing;
  w->turnFrames = 0;
  uint16_t a = 0x8000;
  for (int f = 1; f <= 6; ++f) {
    const int done = gmGmkFlipperTurn(w);
    // The int16_t cast makes the distance signed, so the turn goes the shorter way. A truncated
    // sixth of the rest only creeps towards the target, which is why the 6th call has to set it
    // outright.
    if (f < 6) a = uint16_t(a + int16_t(w->target - a) / 6);
    EXPECT_EQ(o->angle[2], f < 6 ? a : w->target) << f;
    EXPECT_EQ(done, f == 6) << f;
  }
  // Across the 16-bit wrap the short way round.
  o->angle[2] = 0xFFF0;
  w->target = 0x0020;
  w->turnFrames = 0;
  // The distance from 0xFFF0 to 0x0020 wraps to 48, a sixth of it is 8, and 0xFFF0 + 8 is 0xFFF8.
  gmGmkFlipperTurn(w);
  EXPECT_EQ(o->angle[2], 0xFFF8);
  kill(gmObjHandle(o));
}

TEST_F(GmkFlipperTest, CaughtPlayersRideAndLaunchOrDipByThePivot) {
  const struct {
    const char* name;
    uint16_t type;
    float offset;  // from the flipper, along its length
    uint8_t p0, p1;
    uint16_t flags;
  } cases[] = {
      {"left, at the tip", 171, 30.0f, 0, 0, 0},
      {"left, scaled", 171, 30.0f, 50, uint8_t(-50), 0x3},
      {"right, at the tip", 172, -30.0f, 0, 0, 0},
      {"left, by the pivot: a dip", 171, 2.0f, 0, 0, 0},
      {"right, by the pivot: a dip", 172, -2.0f, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GM_GMK_FLIPPER* w = make(c.type, c.flags, c.p0, c.p1);
    ASSERT_NE(w, nullptr);
    const GM_OBJ_HANDLE h = gmObjHandle(&w->so.obj);
    // Land on the surface from above.
    at(kFlipX + c.offset, kFlipY - 10.0f);
    for (int i = 0; i < 3 && ply[0]->state != 119; ++i) step();
    ASSERT_EQ(ply[0]->state, 119);
    ASSERT_EQ(lines("ply catcherHold").size(), 1u);
    // The resting surface falls 26 in 48 along the flipper. At offset 30 that is 16.25 down, and
    // the lead rides 9 above it: 1150 + 16.25 - 9 = 1157.25.
    const float h0 = float(28 - 2) / 48.0f * std::fabs(c.offset);
    EXPECT_FLOAT_EQ(ply[0]->obj.pos.y, kFlipY + h0 - 9.0f);
    step();
    ply[0]->pressed = 0x1000;
    step();
    ply[0]->pressed = 0;
    // This close to the pivot a press gives no bounce and no cue; only the target moves, one swing
    // to the other side of rest.
    const bool dip = std::fabs(c.offset) < 4.0f;
    if (dip) {
      EXPECT_TRUE(lines("ply catchBounce").empty());
      EXPECT_TRUE(cues().empty());
      EXPECT_EQ(w->target, uint16_t(c.type == 171 ? w->rest - kGmGmkFlipperSwing : w->rest + kGmGmkFlipperSwing));
    } else {
      float bx = 0, by = 0;
      gmGmkFlipperLaunch(c.offset, c.type == 172, &bx, &by);
      // In the scaled case offset 30 launches at 10.5 and -13, and the factors 1.5 and 0.5 make
      // that 15.75 and -6.5. The record holds unsigned bytes, so the cast is needed to read 206 as
      // -50 again.
      const float vx = gmGmkFlipperFactor(int8_t(c.p0)) * bx, vy = gmGmkFlipperFactor(int8_t(c.p1)) * by;
      EXPECT_EQ(lines("ply catchBounce"),
                std::vector<std::string>{"ply catchBounce 0 " + gmkFmt(vx) + " " + gmkFmt(vy) + " 5 " +
                                         std::to_string(c.flags & 1) + ((c.flags & 2) ? " 30" : " 0")});
      EXPECT_EQ(cues(), std::vector<std::string>{"Casino2"});
      EXPECT_EQ(lines("eff c 19").size(), 1u);
      // Back at rest once the flip is done.
      steps(14);
      EXPECT_EQ(w->so.obj.angle[2], w->rest);
    }
    kill(h);
  }
}

TEST_F(GmkFlipperTest, PlayerBelowTheSurfaceBouncesOff) {
  GM_GMK_FLIPPER* w = make(171, 0x1);
  ASSERT_NE(w, nullptr);
  at(kFlipX - 6.0f, kFlipY + 12.0f);
  ply[0]->obj.speed.x = 3.0f;
  step();
  // Set again so that the second frame also starts with a sideways speed for the bounce to drop.
  ply[0]->obj.speed.x = 3.0f;
  step();
  // On the pivot side the horizontal speed is dropped.
  EXPECT_EQ(lines("ply catchBounce"), std::vector<std::string>{"ply catchBounce 0 0 2 5 1 0"});
  kill(gmObjHandle(&w->so.obj));
}

TEST_F(GmkFlipperTest, KickerKicksSidewaysAndItsGateGivesRingsUntilTheScoreOpensIt) {
  const struct {
    const char* name;
    uint16_t flags;
    uint8_t gate;
    float dx;
    const char* spin;
    bool rings;
  } cases[] = {
      {"from the right", 0, 0, 4.0f, "21 0 12", false},
      {"level: right", 0, 0, 0.0f, "21 0 12", false},
      {"from the left", 0, 0, -4.0f, "-21 0 12", false},
      {"long hold", 0x2, 0, -4.0f, "-21 0 180", false},
      {"gated, from the right", 0, 3, 4.0f, "-21 0 12", true},
      {"gated, from the left", 0, 3, -4.0f, "-21 0 12", false},
  };
  // Without a gate the lead is thrown towards the side it is on, level counting as right. Behind a
  // shut gate it goes left from either side, and only contact from the right gives rings. Flag 0x2
  // raises the last number from 12 to 180.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GM_GMK_FLIPPER* w = make(kGmGmkKickerType, c.flags, 0, 0, c.gate);
    ASSERT_NE(w, nullptr);
    ply[0]->score = 0;
    at(kFlipX + c.dx, kFlipY + 20.0f);
    steps(2);
    EXPECT_EQ(lines("ply catcherSpin"), std::vector<std::string>{"ply catcherSpin 0 " + std::string(c.spin)});
    EXPECT_EQ(lines("ply addRings 999").size(), c.rings ? 1u : 0u);
    const auto cs = cues();
    EXPECT_EQ(std::count(cs.begin(), cs.end(), "Casino2"), 1);
    kill(gmObjHandle(&w->so.obj));
  }
  // The gate opens at gate x 1000: inert at angle 0 from then on.
  GM_GMK_FLIPPER* w = make(kGmGmkKickerType, 0, 0, 0, 3);
  put(0, 400.0f);
  // One point short of 3 * 1000, so the two checks pin the boundary: reaching the score is enough.
  ply[0]->score = 2999;
  steps(2);
  EXPECT_NE(w->state, nullptr);
  ply[0]->score = 3000;
  steps(2);
  EXPECT_EQ(w->state, nullptr);
  EXPECT_EQ(w->so.obj.angle[2], 0);
  restart();
  at(kFlipX + 4.0f, kFlipY + 20.0f);
  steps(3);
  EXPECT_TRUE(lines("ply").empty());
  kill(gmObjHandle(&w->so.obj));
}

TEST_F(GmkFlipperTest, PinballEnemyBouncesOffTheTop) {
  GM_GMK_FLIPPER* w = make(171);
  ASSERT_NE(w, nullptr);
  // A bounce negates vy and keeps vx at least 0.0625 in size with its sign, 0 counting as
  // positive: -0.01 becomes -0.0625, while 2 stays 2. A dy of 0 still counts as the top.
  const struct {
    uint16_t type;
    float dy, vx, vy;
    float outVx, outVy;
  } cases[] = {
      {338, -4.0f, 0.0f, 3.0f, 0.0625f, -3.0f},
      {338, 0.0f, -0.01f, 2.0f, -0.0625f, -2.0f},
      {338, -4.0f, 2.0f, 3.0f, 2.0f, -3.0f},
      {338, 4.0f, 0.0f, 3.0f, 0.0f, 3.0f},  // below the flipper: untouched
      {337, -4.0f, 0.0f, 3.0f, 0.0f, 3.0f},
  };
  for (const auto& c : cases) {
    GM_EVT_REC& rec = keptRec();
    rec.type = c.type;
    GM_STAGE_OBJ_WORK enemy{};
    enemy.obj.kind = kGmObjKindEnemy;
    enemy.rec = &rec;
    enemy.obj.pos = GM_VEC3{kFlipX + 10.0f, kFlipY + c.dy, 0.0f};
    enemy.obj.speed = GM_VEC3{c.vx, c.vy, 0.0f};
    GM_HIT_BOX other{};
    other.owner = &enemy.obj;
    // No step runs around this call, so a changed speed is the handler's doing alone. It can reach
    // the enemy only through other.owner, and the type only through the record.
    gmGmkFlipperTouch(&w->so.box[2], &other);
    EXPECT_FLOAT_EQ(enemy.obj.speed.x, c.outVx) << c.type << " " << c.dy;
    EXPECT_FLOAT_EQ(enemy.obj.speed.y, c.outVy) << c.type << " " << c.dy;
  }
  kill(gmObjHandle(&w->so.obj));
}

}  // namespace
}  // namespace gmktest
