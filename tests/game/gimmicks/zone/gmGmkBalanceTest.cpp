// The balance land: tilt toward the rider, tipping, the homing flip into a
// spring pad, the springs and the float on the water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/gimmicks/zone/gmGmkBalance.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

using GmkBalanceTest = GmkWorld;

GM_GMK_BALANCE* bal(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_BALANCE>(o); }

// The player of the slot stands on the platform at (dx, dy) from it.
void ride(GmkWorld& w, int slot, GM_OBJ_WORK* o, float dx, float dy = 0.0f) {
  // Both ends of the riding link are written by hand: rideOn on the player, solid.rider on the
  // platform. solid.rider holds one handle, so a second call for another player would replace the
  // first.
  GM_OBJ_WORK& p = w.ply[slot]->obj;
  p.pos.x = o->pos.x + dx;
  p.pos.y = o->pos.y + dy;
  p.rideOn = o->handle;
  gmStageObj(o)->solid.rider = p.handle;
}

TEST(GmkBalanceSpring, PowerIsHalfTheByteClampedAndTheSpringPointsAwayFromItsFace) {
  struct Case {
    int8_t p6;
    uint16_t angle;
    float vx, vy;
  };
  // The speeds fit 7.5 + 1.5 * half, with half kept in 0 to 7: byte 4 gives 7.5 + 1.5 * 2 = 10.5,
  // 14 gives 18, 20 is cut back to the same 18 and -4 counts as 0. Angle 0 fires toward +y, which
  // is down, 0x8000 up and 0x4000 toward -x.
  const Case cases[] = {
      {20, 0, 0.0f, 18.0f},  {-4, 0, 0.0f, 7.5f},        {4, 0, 0.0f, 10.5f},
      {14, 0, 0.0f, 18.0f},  {20, 0x8000, 0.0f, -18.0f}, {0, 0x4000, -7.5f, 0.0f},
  };
  for (const Case& c : cases) {
    // Both start at 1, so a component expected to be 0 passes just when the function has written
    // it.
    float vx = 1.0f, vy = 1.0f;
    gmGmkBalanceSpringSpeed(c.p6, c.angle, &vx, &vy);
    EXPECT_NEAR(vx, c.vx, 1e-4f) << int(c.p6) << " " << c.angle;
    EXPECT_NEAR(vy, c.vy, 1e-4f) << int(c.p6) << " " << c.angle;
  }
}

TEST_F(GmkBalanceTest, AcceptPlayerWantsTwoOwnersAndAPlayer) {
  begin();
  GM_OBJ_WORK* o = spawn(GmkRec{.type = kGmGmkBalanceType, .x = 900.0f, .y = 1000.0f});
  ASSERT_NE(o, nullptr);
  // A copy, so clearing its owner further down leaves the live object's box as it was.
  GM_HIT_BOX mine = gmStageObj(o)->box[2];
  GM_HIT_BOX player{}, thing{}, none{};
  player.owner = &ply[0]->obj;
  thing.owner = o;
  EXPECT_EQ(gmGmkAcceptPlayer(&mine, &player), 1);
  EXPECT_EQ(gmGmkAcceptPlayer(&mine, &thing), 0);
  EXPECT_EQ(gmGmkAcceptPlayer(&mine, &none), 0);
  mine.owner = nullptr;
  EXPECT_EQ(gmGmkAcceptPlayer(&mine, &player), 0);
}

TEST_F(GmkBalanceTest, FloatsTenAboveTheWater) {
  run(GmkRow{
      .name = "float",
      .rec = {.type = kGmGmkBalanceType, .x = 900.0f, .y = 1000.0f},
      .setup = [](GmkWorld&) { water(1100); },
      .frames = 3,
      .expect =
          [](GmkWorld&, GM_OBJ_WORK* o) {
            ASSERT_NE(o, nullptr);
            // It starts at 1000, 90 above its resting height of 1100 - 10, and has to be there and
            // at rest after three frames.
            EXPECT_FLOAT_EQ(o->pos.y, 1090.0f);
            EXPECT_EQ(o->speed.y, 0.0f);
            water(kGmNoWater);
          },
  });
}

TEST_F(GmkBalanceTest, TiltsTowardItsRiderInQuarterSteps) {
  begin();
  GM_OBJ_WORK* o = spawn(GmkRec{.type = kGmGmkBalanceType, .x = 900.0f, .y = 1000.0f});
  ASSERT_NE(o, nullptr);
  GM_GMK_BALANCE* w = bal(o);
  // 30 right, collision box right edge 10: w = 11, t = 2, target 3640.
  ply[0]->obj.mapBox[2] = 10;
  ride(*this, 0, o, 30.0f, 10.0f);
  std::vector<int32_t> tilts;
  for (int i = 0; i < 20 && w->tilt != 3640; ++i) {
    const int32_t before = w->tilt;
    gmGmkBalanceTilt(w);
    // The slide follows the tilt from before the step, hence the saved value: on the first pass
    // that is 0, so the rider moves by (0, 2).
    EXPECT_NEAR(ply[0]->obj.rideDisp.x, qxSinAngle(uint16_t(before)) * 2.0f, 1e-5f);
    EXPECT_NEAR(ply[0]->obj.rideDisp.y, qxCosAngle(uint16_t(before)) * 2.0f, 1e-5f);
    tilts.push_back(w->tilt);
  }
  EXPECT_EQ(w->target, 3640);
  ASSERT_GE(tilts.size(), 3u);
  // Each step takes a quarter of what is left: 3640 / 4 = 910, then 2730 / 4 = 682 with the
  // fraction dropped.
  EXPECT_EQ(tilts[0], 910);
  EXPECT_EQ(tilts[1], 910 + 682);
  EXPECT_EQ(tilts.back(), 3640);
  // Steps have a floor of 182: at 2992 a quarter of the remaining 648 would be just 162. The last
  // step may be shorter, so the tilt can land on 3640.
  for (size_t i = 1; i < tilts.size(); ++i) EXPECT_GE(tilts[i] - tilts[i - 1], std::min(182, 3640 - tilts[i - 1]));
  EXPECT_EQ(o->angle[2], 3640);
  EXPECT_EQ(o->drawOffset.y, 1.0f);
  const std::vector<std::string> effs = lines("eff");
  EXPECT_GE(std::count(effs.begin(), effs.end(), "eff z 38"), 1);
  ply[0]->obj.rideOn = {};
}

TEST_F(GmkBalanceTest, TwoRidersTipItUnlessFlagTwoAndTheTipSwingsBackToLevel) {
  for (uint16_t flags : {uint16_t(0), uint16_t(2)}) {
    begin();
    GM_OBJ_WORK* o = spawn(GmkRec{.type = kGmGmkBalanceType, .x = 900.0f, .y = 1000.0f, .flags = flags});
    ASSERT_NE(o, nullptr);
    GM_GMK_BALANCE* w = bal(o);
    // Starts tilted, so that levelling out shows as a value under 1000 in the flag 2 case.
    w->tilt = 1000;
    ride(*this, 0, o, 20.0f);
    // The second rider is linked by its own rideOn alone; solid.rider still names player 0.
    ply[1]->obj.rideOn = o->handle;
    gmGmkBalanceTilt(w);
    if (flags) {
      EXPECT_EQ(w->modeStep, gmGmkBalanceTilt);
      EXPECT_EQ(w->target, 0) << "levels out";
      EXPECT_LT(w->tilt, 1000);
    } else {
      EXPECT_EQ(w->modeStep, gmGmkBalanceTipStep);
      EXPECT_EQ(w->so.solid.owner, nullptr);
      EXPECT_FALSE(w->so.box[2].flags & kGmHitActive);
      EXPECT_TRUE(w->so.stageFlags & 0x8000);
      // -2048, pulled back by 128 a frame: a pendulum about level that
      // ends exactly at 0 and becomes a platform again.
      int frames = 0;
      uint16_t lowest = 0;
      while (w->modeStep == gmGmkBalanceTipStep && frames < 5000) {
        gmGmkBalanceTipStep(w);
        // Angles are 16 bit, so the negative side reads above 0x8000; negating gives the depth,
        // 0xE000 becoming 0x2000.
        if (o->angle[0] > 0x8000) lowest = std::max<uint16_t>(lowest, uint16_t(-o->angle[0]));
        ++frames;
      }
      EXPECT_EQ(w->modeStep, gmGmkBalanceTilt);
      EXPECT_EQ(o->angle[0], 0);
      EXPECT_GT(lowest, 0x2000);
      EXPECT_EQ(w->so.solid.owner, o);
    }
    ply[0]->obj.rideOn = {};
    ply[1]->obj.rideOn = {};
    end();
  }
}

TEST_F(GmkBalanceTest, HomingHitFlipsItIntoASpringPad) {
  for (bool mirrored : {false, true}) {
    begin();
    GM_OBJ_WORK* o = spawn(GmkRec{.type = kGmGmkBalanceType, .x = 900.0f, .y = 1000.0f, .flags = 0x1, .p = {20, 5}});
    ASSERT_NE(o, nullptr);
    GM_GMK_BALANCE* w = bal(o);
    GM_PLY_WORK* p = ply[0];
    const uint32_t disp = p->obj.dispFlags;
    p->obj.dispFlags = mirrored ? (disp | kGmDispMirrorX) : (disp & ~kGmDispMirrorX);
    GM_HIT_BOX& b = w->so.box[2];
    p->state = 0;
    // The handler is called directly with the same boxes both times, so the player's state
    // decides: 0 is ignored, 19 flips.
    b.onDefence(&b, &p->box[kGmPlyBoxAttack]);
    EXPECT_EQ(w->modeStep, gmGmkBalanceTilt) << "only the homing attack flips it";
    p->state = 19;
    b.onDefence(&b, &p->box[kGmPlyBoxAttack]);
    EXPECT_EQ(lines("ply rebound"), std::vector<std::string>{"ply rebound 0"});
    // Speed and acceleration have opposite signs and mirroring the player swaps both, yet either
    // way the turn has to end at 0x8000.
    EXPECT_EQ(w->flipSpeed, mirrored ? 2048 : -2048);
    EXPECT_EQ(w->flipAccel, mirrored ? -112 : 112);
    int frames = 0;
    while (w->modeStep == gmGmkBalanceFlipStep && frames < 200) {
      gmGmkBalanceFlipStep(w);
      ++frames;
    }
    EXPECT_EQ(o->angle[2], 0x8000);
    EXPECT_EQ(w->modeStep, nullptr);
    const std::vector<std::string> started = cues();
    EXPECT_EQ(std::count(started.begin(), started.end(), "Bl_land02"), 1);
    EXPECT_EQ(b.accept, gmGmkAcceptPlayer);
    EXPECT_EQ(b.yMin, -16);
    EXPECT_EQ(w->so.solid.width, 72);
    EXPECT_FALSE(w->so.box[0].flags & kGmHitActive);
    // Upside down the spring fires straight up, with the record's flag and lock.
    restart();
    b.onDefence(&b, &p->box[kGmPlyBoxBody]);
    // Byte 20 is cut to the full 18, and the angle 0x8000 turns it upward: 0 and -18.
    EXPECT_EQ(lines("ply springLaunch"), std::vector<std::string>{"ply springLaunch 0 0 -18 1 5 -1 0"});
    p->state = 0;
    p->obj.dispFlags = disp;
    end();
  }
}

}  // namespace
}  // namespace gmktest
