// The carried flight on two player records: the flight laws frame by frame,
// the propeller speed, and the partner's and the lead's states 58 to 61.
#include <algorithm>
#include <string>
#include <vector>

#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/player/coop/gmPlyCoopFlight.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/moves/gmPlyStateControl.h"
#include "tests/game/player/coop/gmPlyCoopTestFixture.h"

namespace gmtest {
namespace {

struct LawRow {
  const char* name;
  uint16_t held, pressed;
  float ax, vx, ay, vy;
  int32_t flaps;
  float wantAx, wantVx, wantAy, wantVy;
  int32_t wantFlaps;
};

class PlyCoopFlightTest : public PlyCoopTest {
 protected:
  void SetUp() override {
    PlyCoopTest::SetUp();
    gmCoopPermission = 0x7;
  }
  void TearDown() override {
    gmPlyFreeCuePlayers(partner.p);
    PlyCoopTest::TearDown();
  }
  void setLaw(const LawRow& r) {
    GM_PLY_WORK* p = partner.p;
    lead.p->held = r.held;
    lead.p->pressed = r.pressed;
    p->swimDrift[0] = r.ax;
    p->swimDrift[1] = r.ay;
    p->obj.speed.x = r.vx;
    p->obj.speed.y = r.vy;
    p->flapCount = r.flaps;
  }
  void expectLaw(const LawRow& r) {
    SCOPED_TRACE(r.name);
    GM_PLY_WORK* p = partner.p;
    EXPECT_FLOAT_EQ(p->swimDrift[0], r.wantAx);
    EXPECT_FLOAT_EQ(p->obj.speed.x, r.wantVx);
    EXPECT_FLOAT_EQ(p->swimDrift[1], r.wantAy);
    EXPECT_FLOAT_EQ(p->obj.speed.y, r.wantVy);
    EXPECT_EQ(p->flapCount, r.wantFlaps);
  }
  // The pair in the air, 90 units over the floor: the partner flying in 58,
  // the lead hanging below it.
  void fly() {
    loadMap();
    for (GM_PLY_WORK* p : {lead.p, partner.p}) {
      p->obj.moveFlags = 0;
      p->obj.model->motionFrame[0] = 5.0f;
    }
    partner.p->obj.pos = partner.p->obj.prevPos = GM_VEC3{100.0f, kCoopFloorY - 130.0f, 0.0f};
    lead.p->obj.pos = lead.p->obj.prevPos = GM_VEC3{100.0f, kCoopFloorY - 90.0f, 0.0f};
    partner.p->mode |= kGmPlyMdCoopHangs | kGmPlyMdCoopPaired;
    lead.p->mode |= kGmPlyMdCoopPaired;
    gmPlyChangeState(partner.p, 58);
    gmPlyChangeState(lead.p, 58);
  }
  void frame() {
    gmPlyStateControl(lead.p);
    gmPlyStateControl(partner.p);
    lead.p->pressed = partner.p->pressed = 0;
  }
};

// The normal law: steering, reversal, release, the flap and its limit.
TEST_F(PlyCoopFlightTest, FlightLaw) {
  const LawRow rows[] = {
      {"right from rest", kGmPlyRight, 0, 0, 0, 0, 0, 0, 0.002f, 0.027f, 0.002f, 0.003f, 0},
      {"right at the limits", kGmPlyRight, 0, 0.1f, 2.5f, 0.2f, 1.0f, 0, 0.1f, 2.5f, 0.2f, 1.2f, 0},
      {"right wins over left", kGmPlyRight | kGmPlyLeft, 0, 0, 0, 0, 0, 0, 0.002f, 0.027f, 0.002f, 0.003f, 0},
      {"left from rest", kGmPlyLeft, 0, 0, 0, 0, 0, 0, -0.002f, -0.027f, 0.002f, 0.003f, 0},
      {"reversal", kGmPlyRight, 0, -0.1f, -1.0f, 0, 0, 0, 0.0f, -0.8f, 0.002f, 0.003f, 0},
      {"release", 0, 0, 0.05f, 1.0f, 0, 0, 0, 0.04f, 1.03f, 0.002f, 0.003f, 0},
      {"seventh flap", 0, 0x1000, 0, 0, 0.2f, 1.0f, 6, 0, 0, 0.198f, -4.602f, 7},
      {"eighth press sinks", 0, 0x2000, 0, 0, 0.2f, 1.0f, 7, 0, 0, 0.2f, 1.2f, 7},
      {"sink held at 1.0 before the drift", 0, 0, 0, 0, 0.2f, 1.2f, 0, 0, 0, 0.2f, 1.2f, 0},
  };
  for (const LawRow& r : rows) {
    setLaw(r);
    gmPlyCarryFlyStep(lead.p);
    expectLaw(r);
  }
}

// The forced run steers the speed relative to the run: 0.5 with it, 10
// against it, and never further behind the run than the limit.
TEST_F(PlyCoopFlightTest, ForcedFlightLaw) {
  struct Row {
    const char* name;
    float f;
    uint16_t held;
    float vx, ax, wantVx, wantAx;
  } const rows[] = {
      {"with the run", 3.0f, kGmPlyRight, 3.0f, 0, 3.0054f, 0.0004f},
      {"held at the limit", 3.0f, kGmPlyRight, 3.5f, 0.02f, 3.5f, 0.02f},
      {"against the run", 3.0f, kGmPlyLeft, 3.0f, 0, 2.942f, -0.008f},
      {"falls back to the run", 3.0f, 0, 3.6f, 0, 3.5f, 0},
      {"not behind the run by more than 10", 3.0f, kGmPlyLeft, -7.0f, -0.4f, -7.0f, -0.4f},
      {"no run", 0.0f, 0, 0.3f, 0, 0.2f, 0},
  };
  partner.p->status |= kGmPlyStPush;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    partner.p->pushValue = r.f;
    lead.p->held = r.held;
    partner.p->obj.speed.x = r.vx;
    partner.p->swimDrift[0] = r.ax;
    gmPlyCarryFlyStepForced(lead.p);
    EXPECT_FLOAT_EQ(partner.p->obj.speed.x, r.wantVx);
    EXPECT_FLOAT_EQ(partner.p->swimDrift[0], r.wantAx);
  }
}

// Tired: 1.8 for the first 60 frames of the steering player's timer, then
// 5.4; the pair sinks at 3.6.
TEST_F(PlyCoopFlightTest, TiredLaw) {
  GM_PLY_WORK* p = partner.p;
  p->obj.speed.y = 2.4f;
  float fastest = 0.0f;
  for (int i = 1; i <= 60; ++i) {
    gmPlyCarryTiredStep(lead.p);
    fastest = std::max(fastest, p->obj.speed.x);
    EXPECT_FLOAT_EQ(p->obj.speed.y, 3.6f);
  }
  EXPECT_FLOAT_EQ(fastest, 1.8f);
  EXPECT_EQ(lead.p->obj.word[2].i, 60);
  gmPlyCarryTiredStep(lead.p);
  EXPECT_FLOAT_EQ(p->obj.speed.x, 1.84f);
  // Facing left the partner drifts left; moving right it brakes by c.
  p->obj.dispFlags |= kGmDispMirrorX;
  p->swimDrift[0] = 0.02f;
  gmPlyCarryTiredStep(lead.p);
  EXPECT_FLOAT_EQ(p->obj.speed.x, 0.0f);
}

TEST_F(PlyCoopFlightTest, PropellerSpeed) {
  struct Row {
    int32_t state;
    float vx, vy, speed, want;
  } const rows[] = {
      {58, 0, -1.5f, 1.0f, 1.04f},  {58, 0, -1.0f, 1.5f, 1.48f}, {58, 0, -2.0f, 1.99f, 2.0f},
      {58, 0, 0.5f, 1.0f, 1.0f},    {62, 2.5f, 0, 1.0f, 1.04f},  {62, 0, -2.5f, 1.0f, 1.04f},
      {62, 1.5f, 1.5f, 1.5f, 1.48f}, {34, 0, -3.0f, 1.5f, 1.48f},
  };
  GM_PLY_WORK* p = partner.p;
  for (const Row& r : rows) {
    p->state = r.state;
    p->obj.speed.x = r.vx;
    p->obj.speed.y = r.vy;
    p->propellerSpeed = r.speed;
    gmPlyPropSpeedStep(p);
    EXPECT_FLOAT_EQ(p->propellerSpeed, r.want) << r.state << " " << r.vx << " " << r.vy;
  }
}

// Seven flaps lift the pair; the eighth press does nothing; once sinking
// the partner tires.
TEST_F(PlyCoopFlightTest, SevenFlapsThenTired) {
  gmPlyAllocCuePlayers(partner.p);
  cues();
  fly();
  ASSERT_EQ(partner.p->state, 58);
  ASSERT_EQ(lead.p->state, 58);
  EXPECT_EQ(partner.p->motion, 107);
  EXPECT_EQ(lead.p->motion, 80);
  EXPECT_EQ(cues(), std::vector<std::string>{"VntProp"});
  for (int i = 0; i < 8; ++i) {
    lead.p->pressed = 0x1000;
    frame();
    EXPECT_EQ(partner.p->flapCount, std::min(i + 1, 7));
  }
  EXPECT_EQ(partner.p->motion, 111);
  int frames = 0;
  while (partner.p->state == 58 && frames < 200) {
    frame();
    ++frames;
  }
  ASSERT_EQ(partner.p->state, 60);
  EXPECT_EQ(partner.p->motion, 109);
  EXPECT_EQ(lead.p->state, 58);
  frame();
  EXPECT_FLOAT_EQ(partner.p->obj.speed.y, 3.6f);
  // The lead's legs: drawn up 90 units over the floor, dangling higher up.
  EXPECT_EQ(lead.p->motion, 86);
  lead.p->obj.pos.y -= 100.0f;
  gmPlyChangeState(lead.p, 58);
  EXPECT_EQ(lead.p->motion, 84);
}

// Turning against the facing keeps the flight's kind: the fresh flight turns
// in 59, the tired one in the tired turn 61 and comes back tired.
TEST_F(PlyCoopFlightTest, TiredPartnerTurnsTired) {
  for (int32_t from : {58, 60}) {
    SCOPED_TRACE(from);
    fly();
    gmPlyChangeState(partner.p, from);
    frame();
    ASSERT_EQ(partner.p->state, from);
    const uint16_t against = gmPlyFacingLeft(partner.p) ? kGmPlyRight : kGmPlyLeft;
    lead.p->held = partner.p->held = against;
    frame();
    EXPECT_EQ(partner.p->state, from + 1);
    EXPECT_EQ(partner.p->motion, from == 60 ? 110 : 108);
    lead.p->held = partner.p->held = 0;
  }
}

// Offline the lead's pad steers even when the partner has a pad of its
// own; online the partner's own pad steers.
TEST_F(PlyCoopFlightTest, SteeringSource) {
  fly();
  lead.p->held = kGmPlyRight;
  partner.p->held = kGmPlyLeft;
  frame();
  EXPECT_GT(partner.p->obj.speed.x, 0.0f);
  EXPECT_EQ(gmPlyCoopSteering(partner.p), lead.p);
  gmGameFlags |= kGmGfOnline;
  EXPECT_EQ(gmPlyCoopSteering(partner.p), partner.p);
  gmStageNo = 28;
  EXPECT_EQ(gmPlyCoopSteering(partner.p), lead.p);
}

// Water with the stage's water lift turns into the carried swim with the
// chain reset; without it the partner flies alone and the lead falls.
TEST_F(PlyCoopFlightTest, IntoWater) {
  fly();
  partner.p->airChain = 3;
  partner.p->status |= kGmPlyStUnderWater;
  frame();
  EXPECT_EQ(partner.p->state, 62);
  EXPECT_EQ(partner.p->airChain, 0);

  partner.p->status &= ~kGmPlyStUnderWater;
  fly();
  gmCoopPermission = kGmCoopGround | kGmCoopAir;
  partner.p->status |= kGmPlyStUnderWater;
  frame();
  EXPECT_EQ(partner.p->state, 34);
  frame();
  EXPECT_EQ(lead.p->state, 16);
  EXPECT_GT(lead.p->carryFlightTimer, 0.0f);
}

// The flight's effects on the partner: the propeller wind by facing when the
// flight motion starts, the flap tail on the first flap of a run, and a puff
// of the new count on every flap.
TEST_F(PlyCoopFlightTest, PropellerWindFlapAndPuff) {
  EffSpawns spawns;
  fly();
  EXPECT_EQ(spawns.take(partner.p), std::vector<int32_t>{132});  // facing right
  const std::vector<std::vector<int32_t>> perFlap = {{134, 160}, {160}, {161}, {161}, {162}};
  for (const std::vector<int32_t>& want : perFlap) {
    lead.p->pressed = 0x1000;
    frame();
    EXPECT_EQ(spawns.take(partner.p), want) << partner.p->flapCount;
  }
  EXPECT_TRUE(spawns.take(lead.p).empty());
  // When the flap has played out the flight motion and its wind come back.
  partner.p->obj.dispFlags |= kGmDispEnded;
  frame();
  EXPECT_EQ(partner.p->motion, 107);
  EXPECT_EQ(spawns.take(partner.p), std::vector<int32_t>{132});
  gmPlyFlipFacing(partner.p);
  partner.p->motion = 0;
  gmPlyChangeState(partner.p, 58);
  EXPECT_EQ(spawns.take(partner.p), std::vector<int32_t>{131});  // facing left
}

// A carrier that moved over 28 units in a frame drops the lead.
TEST_F(PlyCoopFlightTest, TeleportDropsTheLead) {
  fly();
  partner.p->obj.moveDisp = GM_VEC3{20.0f, 20.0f, 0.0f};
  frame();
  EXPECT_EQ(lead.p->state, 16);
  EXPECT_EQ(lead.p->mode & kGmPlyMdCoopHangs, 0u);
}

// The tall box: the pair collides as one and lands in the partner's own
// flight.
TEST_F(PlyCoopFlightTest, TallBoxLanding) {
  partner.p->extra |= kGmPlyExCoopTallBox;
  fly();
  const int16_t want[4] = {-10, -12, 10, 48};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(partner.p->obj.mapBox[i], want[i]);
  EXPECT_EQ(partner.p->obj.moveFlags & kGmMoveNoMap, 0u);
  lead.p->obj.moveFlags |= kGmMoveGround;  // the hanging lead ignores ground with the tall box
  partner.p->obj.moveFlags |= kGmMoveGround;
  frame();
  EXPECT_EQ(lead.p->state, 58);
  EXPECT_EQ(partner.p->state, 34);
}

// Jump off: offline the co-op button, online a jump button.
TEST_F(PlyCoopFlightTest, JumpOff) {
  for (bool online : {false, true}) {
    SCOPED_TRACE(online);
    gmGameFlags = online ? kGmGfOnline : 0;
    fly();
    lead.p->obj.speed.x = 2.0f;
    lead.p->pressed = online ? 0x4000 : 0x1000;  // the other button does nothing
    gmPlyStateControl(lead.p);
    if (!online) { EXPECT_EQ(lead.p->state, 58); }
    else EXPECT_EQ(lead.p->state, 16);  // online the co-op button lets go
    fly();
    lead.p->pressed = online ? 0x1000 : 0x4000;
    gmPlyStateControl(lead.p);
    EXPECT_EQ(lead.p->state, 17);
    EXPECT_FLOAT_EQ(lead.p->obj.speed.x, 0.0f);
    EXPECT_FLOAT_EQ(lead.p->obj.speed.y, -0.8f * lead.p->jumpSpeed);
    EXPECT_NE(lead.p->status & kGmPlyStNotJump, 0u);
  }
}

// The turn: the partner raises the turning flag, the lead follows into its
// hang turn and the partner drops the flag; pitches ease to level by 0x400
// (partner) and 0x300 (lead) a frame; both end facing left in 58.
TEST_F(PlyCoopFlightTest, Turn) {
  fly();
  partner.p->swimPitch = 0x500;
  lead.p->swimPitch = -0x500;
  gmPlyChangeState(partner.p, 59);
  EXPECT_EQ(partner.p->motion, 108);
  frame();
  EXPECT_EQ(lead.p->state, 59);
  EXPECT_EQ(lead.p->motion, 81);
  EXPECT_EQ(partner.p->mode & kGmPlyMdCoopTurning, 0u);
  EXPECT_EQ(partner.p->swimPitch, 0x100);
  frame();
  EXPECT_EQ(partner.p->swimPitch, 0);
  EXPECT_EQ(lead.p->swimPitch, -0x200);
  EXPECT_EQ(lead.p->mode & kGmPlyMdCoopTurning, 0u);
  partner.p->obj.dispFlags |= kGmDispEnded;
  lead.p->obj.dispFlags |= kGmDispEnded;
  frame();
  EXPECT_EQ(lead.p->state, 58);
  EXPECT_EQ(partner.p->state, 58);
  EXPECT_TRUE(gmPlyFacingLeft(lead.p));
  EXPECT_TRUE(gmPlyFacingLeft(partner.p));
}

}  // namespace
}  // namespace gmtest
