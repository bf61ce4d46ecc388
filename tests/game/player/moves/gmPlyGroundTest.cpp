// Ground control: the run step's cap, fade, braking, friction and slope
// pull; the push, cart and board variants; the roll steps.
#include <gtest/gtest.h>

#include "game/manager/base/gmGameGlobals.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/moves/gmPlyGround.h"
#include "graphics/qxMath.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

constexpr float kA = 0.035400390625f;  // the lead's run acceleration
constexpr float kD = 0.125f;           // and deceleration
constexpr float kT = 3.6f;             // run control threshold, 0.4 x 9

enum Pad { kNone = 0, kLeft = 0x4, kRight = 0x8 };

void steer(GM_PLY_WORK* p, int pad, int32_t stick = 0x7fff) {
  p->held = uint16_t(pad);
  p->stickStrength = pad == kLeft ? -stick : pad == kRight ? stick : 0;
}

class PlyGroundTest : public PlyTest {
 protected:
  void TearDown() override { gmStageNo = 0; }
};

TEST_F(PlyGroundTest, RunCapFollowsTheStickAndTheSlope) {
  struct Case {
    int32_t stick;
    uint16_t angle;
    float want;
  };
  const float bonus = qxSinAngle(0x1000) * 2.0f;  // sin x slope top-speed bonus
  const Case cases[] = {
      {0x7fff, 0, 9.0f},              // the stick's magnitude counts up to 0x7000
      {0x7000, 0, 9.0f},
      {0x3800, 0, 4.5f},
      {0x7fff, 0x1000, 9.0f + bonus},  // a slope of 0x0001..0x7fff raises the cap
      {0x7fff, 0x7f00, 9.0f + qxSinAngle(0x7f00) * 2.0f},
      {0x7fff, 0xf000, 9.0f},          // 0x8001..0xffff never do
      {0x7fff, 0x9000, 9.0f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    steer(r.p, kRight, c.stick);
    r.p->obj.angle[2] = c.angle;
    r.p->obj.groundSpeed = 20.0f;  // above any cap: the step lands on it
    gmPlyRunStep(r.p);
    EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, c.want) << std::hex << c.stick << " " << c.angle;
  }
}

TEST_F(PlyGroundTest, CoastingRightKeepsTheRaisedCapLeftLetsItFall) {
  PlyRecord right, left;
  right.p->speedCapNow = left.p->speedCapNow = 12.0f;
  right.p->obj.groundSpeed = 10.0f;
  left.p->obj.groundSpeed = -10.0f;
  gmPlyRunStep(right.p);
  gmPlyRunStep(left.p);
  EXPECT_EQ(right.p->speedCapNow, 12.0f);
  EXPECT_EQ(left.p->speedCapNow, 12.0f - kD);
  gmPlyRunStep(left.p);
  EXPECT_EQ(left.p->speedCapNow, 12.0f - 2.0f * kD);
}

TEST_F(PlyGroundTest, ReversalBrakesAndTheFade) {
  struct Case {
    const char* what;
    void (*step)(GM_PLY_WORK*);
    uint32_t status;
    float lock;
    float gs;
    int pad;
    float want;
  };
  const float fade = kA - 0.5f * 0.96875f * kA;  // r = 0.5 at 6.3 between 3.6 and 9
  const Case cases[] = {
      {"run, right from -2", gmPlyRunStep, 0, 0.0f, -2.0f, kRight, (-2.0f + kD * 1.3f) + kA},
      {"run, left from 2", gmPlyRunStep, 0, 0.0f, 2.0f, kLeft, (2.0f - kD * 1.3f) - kA},
      {"run, control lock: no braking", gmPlyRunStep, 0, 5.0f, -2.0f, kRight, -2.0f + kA},
      {"run, control lock: no fade", gmPlyRunStep, 0, 5.0f, 6.3f, kRight, 6.3f + kA},
      {"run, fade at r 0.5", gmPlyRunStep, 0, 0.0f, 6.3f, kRight, 6.3f + fade},
      {"run, under water", gmPlyRunStep, kGmPlyStUnderWater, 0.0f, -2.0f, kRight, (-2.0f + kD * 0.5f * 1.3f) + kA * 0.5f},
      {"push, left from 2", gmPlyPushRunStep, kGmPlyStPush, 0.0f, 2.0f, kLeft, (2.0f - kD) - kA},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->status = c.status;
    r.p->controlLock = c.lock;
    r.p->obj.groundSpeed = c.gs;
    steer(r.p, c.pad);
    c.step(r.p);
    EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, c.want) << c.what;
  }
}

TEST_F(PlyGroundTest, IdleFrictionBandAndSlopePull) {
  struct Case {
    uint16_t angle;
    float gs;
    bool faceLeft;
    float want;
  };
  const float w = gmPlyParam(0, 0).runSlopeFactor;
  auto downhill = [&](uint16_t a, float gs) {
    return (gs - qxCosAngle(a) * w * 0.4f) + qxSinAngle(a) * w;
  };
  const Case cases[] = {
      {0, 3.0f, false, 3.0f - kD},                       // flat: the deceleration
      {0x0020, 3.0f, false, 3.0f - kD},                  // within -0x20..0x20 counts as flat
      {0x1000, 3.0f, false, downhill(0x1000, 3.0f)},     // down the slope it faces: cos friction, then the pull
      {0x1000, 0.5f, false, 0.5f - kD + qxSinAngle(0x1000) * w},  // slow: the plain deceleration
      {0x1000, 3.0f, true, 3.0f - kD},                   // facing away: no pull
      {0xf000, 3.0f, false, 3.0f - kD},                  // up the slope
      {0x20ff, 3.0f, false, 3.0f - kD},                  // the band ends at 0x20ff; beyond the threshold: no pull
      {0x2100, 3.0f, false, 3.0f},                       // outside the band: no friction
      {0xe000, 3.0f, false, 3.0f - kD},                  // and starts at -0x2000
      {0xdf00, 3.0f, false, 3.0f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->obj.angle[2] = c.angle;
    r.p->obj.groundSpeed = c.gs;
    r.p->obj.speed.x = 40.0f;
    if (c.faceLeft) r.p->obj.dispFlags |= 0x1;
    gmPlyRunStep(r.p);
    EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, c.want) << std::hex << c.angle << " " << c.gs;
    if (c.angle == 0) {
      EXPECT_EQ(r.p->obj.speed.x, 9.0f) << "velocity x clamped to the cap";
    }
    EXPECT_EQ(r.p->idleInput, 0);
  }
}

TEST_F(PlyGroundTest, KeepSpeedFlagSparesOneIdleStep) {
  PlyRecord r;
  r.p->status = kGmPlyStKeepSpeed;
  r.p->obj.groundSpeed = 12.0f;
  r.p->obj.angle[2] = 0x1000;  // on a slope it faces down: no pull this step either
  const float cap = 9.0f + qxSinAngle(0x1000) * 2.0f;
  gmPlyRunStep(r.p);
  EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, cap);  // still clamped to the cap
  EXPECT_EQ(r.p->status & kGmPlyStKeepSpeed, 0u);
  gmPlyRunStep(r.p);
  const float w = gmPlyParam(0, 0).runSlopeFactor;
  EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, (cap - qxCosAngle(0x1000) * w * 0.4f) + qxSinAngle(0x1000) * w);
}

TEST_F(PlyGroundTest, KeptSpeedCapHoldsAboveTheTopSpeed) {
  struct Case {
    float kept, gs;
    float wantGs, wantKept;
  };
  const Case cases[] = {
      {12.0f, 13.0f, 12.0f, 12.0f},  // faster than the kept cap: it holds
      {12.0f, 11.0f, 11.0f, 11.0f},  // slower: the kept cap falls to the speed
      {12.0f, 8.0f, 8.0f + kA - (8.0f - kT) / (9.0f - kT) * 0.96875f * kA, 12.0f},  // below the top speed: unused
  };
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->keptSpeedCap = c.kept;
    r.p->obj.groundSpeed = c.gs;
    steer(r.p, kRight);
    gmPlyRunStep(r.p);
    EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, c.wantGs) << c.gs;
    EXPECT_FLOAT_EQ(r.p->keptSpeedCap, c.wantKept) << c.gs;
  }
}

TEST_F(PlyGroundTest, PushVariants) {
  // The run step with the push on: right held caps at the push value + 2.
  PlyRecord run;
  run.p->status = kGmPlyStPush;
  run.p->pushValue = 3.0f;
  run.p->obj.groundSpeed = 20.0f;
  steer(run.p, kRight);
  gmPlyRunStep(run.p);
  EXPECT_EQ(run.p->obj.groundSpeed, 5.0f);
  // The push run step holds right in the window around the push value
  // (a kept cap well above it: the step's cap is the kept cap + 2).
  struct Case {
    int16_t stage;
    float gs;
    float lo, hi;  // the result lies in (lo, hi]
  };
  const Case cases[] = {
      {4, 0.0f, 4.0f, 4.01f},  // raised to push value + window low (5 - 1)
      {4, 9.0f, 6.0f, 6.04f},  // held to push value + window high (5 + 1)
      {28, 0.0f, 8.4f, 8.41f},  // from stage 28: 8.4 .. 8.7
      {28, 9.0f, 8.7f, 8.71f},
  };
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    PlyRecord r;
    r.p->status = kGmPlyStPush;
    r.p->pushValue = 5.0f;
    r.p->pushLow = -1.0f;
    r.p->pushHigh = 1.0f;
    r.p->keptSpeedCap = 20.0f;
    r.p->obj.groundSpeed = c.gs;
    steer(r.p, kRight);
    gmPlyPushRunStep(r.p);
    EXPECT_GT(r.p->obj.groundSpeed, c.lo) << c.stage << " " << c.gs;
    EXPECT_LE(r.p->obj.groundSpeed, c.hi) << c.stage << " " << c.gs;
    EXPECT_EQ(r.p->keptSpeedCap, 22.0f);
  }
  gmStageNo = 0;
  // Idle and walking right: friction, then at least the push value less one.
  PlyRecord walk;
  walk.p->status = kGmPlyStPush;
  walk.p->pushValue = 5.0f;
  walk.p->state = 1;
  walk.p->obj.groundSpeed = 2.0f;
  gmPlyPushRunStep(walk.p);
  EXPECT_EQ(walk.p->obj.groundSpeed, 4.0f);
  EXPECT_EQ(walk.p->keptSpeedCap, 2.0f);  // grows by 2 each step
}

TEST_F(PlyGroundTest, CartRunsForwardAndSparesOneClamp) {
  PlyRecord r;
  r.p->status = kGmPlyStCart;
  r.p->obj.groundSpeed = 1.0f;
  gmPlyCartRunStep(r.p);
  EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, 1.0f + kA);
  r.p->action = 0x40000;  // held
  gmPlyCartRunStep(r.p);
  EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, 1.0f + kA);
  r.p->action = 0;
  r.p->status |= kGmPlyStKeepSpeed;
  r.p->obj.groundSpeed = 11.0f;
  gmPlyCartRunStep(r.p);
  EXPECT_EQ(r.p->obj.groundSpeed, 11.0f);
  EXPECT_EQ(r.p->status & kGmPlyStKeepSpeed, 0u);
  gmPlyCartRunStep(r.p);
  EXPECT_EQ(r.p->obj.groundSpeed, 9.0f);
  // A kept cap lets the cart run above the top speed.
  r.p->keptSpeedCap = 12.0f;
  r.p->obj.groundSpeed = 12.0f;
  gmPlyCartRunStep(r.p);
  EXPECT_EQ(r.p->obj.groundSpeed, 12.0f);
}

TEST_F(PlyGroundTest, BoardRunStep) {
  PlyRecord r(0, 3);
  const GM_PLY_PARAM& prm = gmPlyParam(0, 3);
  r.p->obj.groundSpeed = -1.0f;
  steer(r.p, kRight);
  gmPlyBoardRunStep(r.p);
  // Reversal brakes by the plain board deceleration.
  EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, (-1.0f + prm.boardDecel) + prm.boardAccel);
  EXPECT_EQ(r.p->obj.slopeDeadZone, 0x1000);
  EXPECT_EQ(r.p->obj.slopeAccelWith, prm.ridingSlope);
  // No stick: the cap falls by the deceleration from the last one.
  steer(r.p, kNone);
  r.p->speedCapNow = 4.0f;
  r.p->obj.groundSpeed = 6.0f;
  gmPlyBoardRunStep(r.p);
  EXPECT_FLOAT_EQ(r.p->speedCapNow, 4.0f - prm.boardDecel);
  EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, (4.0f - prm.boardDecel) - prm.boardDecel);
}

TEST_F(PlyGroundTest, RollFrictionHalvedOrDoubled) {
  struct Case {
    float gs;
    int pad;
    float lock;
    int32_t state;
    float want;
  };
  const float f = 0.03125f;
  const Case cases[] = {
      {5.0f, kRight, 0.0f, 10, 5.0f - f * 0.5f},   // holding the roll's direction
      {-5.0f, kLeft, 0.0f, 10, -5.0f + f * 0.5f},
      {5.0f, kNone, 0.0f, 10, 5.0f - f * 2.0f},    // no input
      {5.0f, kLeft, 0.0f, 10, 5.0f - f * 2.0f},    // against it
      {5.0f, kNone, 3.0f, 10, 5.0f},               // control lock: none
  };
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->state = c.state;
    r.p->controlLock = c.lock;
    r.p->obj.groundSpeed = c.gs;
    steer(r.p, c.pad);
    gmPlyRollFriction(r.p);
    EXPECT_FLOAT_EQ(r.p->obj.groundSpeed, c.want) << c.gs << " pad " << c.pad << " lock " << c.lock;
    EXPECT_EQ(r.p->obj.slopeAccelWith, c.lock > 0.0f ? 0.0f : gmPlyParam(0, 0).rollDownhill);
  }
  // The forced roll's own slope factor; the cart steering holds no roll.
  PlyRecord forced;
  forced.p->state = 109;
  gmPlyRollSlope(forced.p);
  EXPECT_EQ(forced.p->obj.slopeAccelWith, gmPlyParam(0, 0).rollSlope109);
  EXPECT_EQ(forced.p->obj.slopeAccelAgainst, gmPlyParam(0, 0).rollSlope109);
  PlyRecord cart;
  cart.p->status = kGmPlyStCart;
  cart.p->triggerBalance = 100;
  cart.p->obj.groundSpeed = 5.0f;
  gmPlyRollFriction(cart.p);
  EXPECT_FLOAT_EQ(cart.p->obj.groundSpeed, 5.0f - f * 2.0f);
}

}  // namespace
