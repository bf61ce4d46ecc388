// The co-op spin ball on two player records: the launch, the roll and its
// wall hits, the jump's landing, the skim, the wobble, and the partner
// riding inside and popping out.
#include <string>
#include <vector>

#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmRand.h"
#include "game/player/coop/gmPlyCoopBall.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/moves/gmPlyStateControl.h"
#include "tests/game/player/coop/gmPlyCoopTestFixture.h"
#include "game/player/moves/gmPlyAirStates.h"

namespace gmtest {
namespace {

std::vector<int32_t> gTrophies;

class PlyCoopBallTest : public PlyCoopTest {
 protected:
  void SetUp() override {
    PlyCoopTest::SetUp();
    gTrophies.clear();
    GM_GAME_HOOKS h{};
    h.trophyEvent = [](int32_t e) { gTrophies.push_back(e); };
    gmGameHooksSet(h);
  }
  void TearDown() override {
    gmGameHooksSet(GM_GAME_HOOKS{});
    PlyCoopTest::TearDown();
  }
  // The lead launched from the lift (facing right unless `left`), the
  // partner inside.
  void launch(bool left = false) {
    stand(lead.p, 200.0f);
    stand(partner.p, 222.92f);
    if (left) lead.p->obj.dispFlags |= kGmDispMirrorX;
    gmPlyChangeState(lead.p, 52);
    gmPlyChangeState(partner.p, 53);
  }
  // The lead lands and rolls.
  void land() {
    lead.p->obj.moveFlags |= kGmMoveGround;
    gmPlyStateControl(lead.p);
    ASSERT_EQ(lead.p->state, 53);
  }
  void frame() {
    gmPlyStateControl(lead.p);
    gmPlyStateControl(partner.p);
  }
};

// The launch: 6 units ahead, 15 along the facing, 4 up; the partner's
// barrier borrowed; the strike box; the achievement event.
TEST_F(PlyCoopBallTest, Launch) {
  partner.p->status |= kGmPlyStBarrier;
  launch(true);
  GM_PLY_WORK* p = lead.p;
  EXPECT_EQ(p->obj.pos.x, 194.0f);
  EXPECT_EQ(p->obj.groundSpeed, -15.0f);
  EXPECT_EQ(p->spinHold, 15.0f);
  EXPECT_EQ(p->obj.speed.y, -4.0f);
  EXPECT_NE(p->mode & kGmPlyMdCoopHold, 0u);
  EXPECT_NE(p->status & kGmPlyStBarrier, 0u);
  EXPECT_EQ(p->obj.word[0].u, 0x4u);
  const GM_HIT_BOX& a = p->box[kGmPlyBoxAttack];
  EXPECT_EQ(a.xMin, -20);
  EXPECT_EQ(a.xMax, 20);
  EXPECT_EQ(a.yMin, -27);
  EXPECT_EQ(a.yMax, 13);
  EXPECT_NE(a.flags & kGmHitActive, 0u);
  EXPECT_EQ(p->box[kGmPlyBoxBody].resistance, 255);
  EXPECT_EQ(gTrophies, std::vector<int32_t>{6});
  // The partner hides inside and follows.
  EXPECT_NE(partner.p->obj.dispFlags & kGmDispHidden, 0u);
  frame();
  EXPECT_EQ(partner.p->obj.pos.x, p->obj.pos.x);
  // The landing rolls at 15, with the cue and both pads pulsed.
  (void)cues();
  rumblesOff();
  land();
  EXPECT_EQ(p->obj.groundSpeed, -15.0f);
  EXPECT_EQ(cues(), std::vector<std::string>{"Sspin"});
  EXPECT_TRUE(rumbling(0) && rumbling(1));
  EXPECT_EQ(p->box[kGmPlyBoxBody].resistance, 3);
  // The end gives the borrowed barrier back.
  gmPlyChangeState(p, 57);
  EXPECT_EQ(p->status & kGmPlyStBarrier, 0u);
}

// Three wall hits use up the hold: the ball ends in the frame of the third,
// with "Coop05", and both players get the first lift's cooldown when it
// separates.
TEST_F(PlyCoopBallTest, ThreeWallHitsEndTheBall) {
  launch();
  land();
  (void)cues();
  for (int hit = 1; hit <= 3; ++hit) {
    lead.p->obj.moveFlags |= kGmMoveWallAhead;
    frame();
    lead.p->obj.moveFlags &= ~kGmMoveWallAhead;
    EXPECT_EQ(lead.p->spinHold, 15.0f - 5.0f * float(hit));
    EXPECT_EQ(lead.p->state, hit < 3 ? 53 : 57) << hit;
    if (hit < 3) {
      EXPECT_EQ(lead.p->obj.groundSpeed, -2.5f);
    }
  }
  EXPECT_EQ(cues(), std::vector<std::string>{"Coop05"});
  EXPECT_EQ(lead.p->motion, 68);
  // The partner sees the lead's motion 68 and pops out.
  EXPECT_EQ(partner.p->state, 57);
  EXPECT_EQ(partner.p->obj.dispFlags & kGmDispHidden, 0u);
  lead.p->obj.dispFlags |= kGmDispEnded;
  partner.p->obj.dispFlags |= kGmDispEnded;
  lead.p->carryFlightTimer = partner.p->carryFlightTimer = 0.0f;
  gmPlyStateControl(lead.p);
  EXPECT_EQ(lead.p->state, 16);
  EXPECT_EQ(lead.p->carryFlightTimer, 90.0f);
  EXPECT_EQ(partner.p->carryFlightTimer, 90.0f);
  gmPlyStateControl(partner.p);
  EXPECT_EQ(partner.p->state, 16);
  EXPECT_EQ(partner.p->obj.speed.x, -0.5f);
  EXPECT_EQ(partner.p->obj.speed.y, -1.0f);
  EXPECT_EQ(lead.p->mode & kGmPlyMdCoopHold, 0u);
}

// A co-op press during the launch is kept on the partner and ends the ball
// on the first rolling frame.
TEST_F(PlyCoopBallTest, PressInTheLaunchEndsOnTheFirstRoll) {
  launch();
  lead.p->pressed = 0x4000;
  gmPlyStateControl(lead.p);
  lead.p->pressed = 0;
  EXPECT_EQ(lead.p->state, 52);
  EXPECT_NE(partner.p->mode & kGmPlyMdCoopEndReq, 0u);
  land();
  gmPlyStateControl(lead.p);
  EXPECT_EQ(lead.p->state, 57);
}

// The co-op jump's landing keeps at most 15 and never runs against the
// facing.
TEST_F(PlyCoopBallTest, JumpLanding) {
  struct Case {
    bool left;
    float vx, gs, want;
  };
  const Case cases[] = {{false, 18.0f, 4.0f, 15.0f}, {false, 6.0f, 9.0f, 9.0f}, {false, -3.0f, -2.0f, 0.0f},
                        {true, -18.0f, 0.0f, -15.0f}, {true, 2.0f, 1.0f, 0.0f}};
  for (const Case& c : cases) {
    launch(c.left);
    land();
    gmPlyChangeState(lead.p, 54);
    EXPECT_EQ(lead.p->stateFunc, gmPlyFallMainCoop);
    lead.p->obj.moveFlags |= kGmMoveGround;
    lead.p->obj.angle[2] = 0;
    lead.p->obj.speed.x = c.vx;
    lead.p->obj.speed.y = 1.0f;
    lead.p->obj.groundSpeed = c.gs;
    gmPlyFallMainCoop(lead.p);
    EXPECT_EQ(lead.p->state, 53);
    EXPECT_FLOAT_EQ(lead.p->obj.groundSpeed, c.want) << c.vx << " " << c.gs;
  }
}

// The skim: a wall starts a co-op jump at -2.5 with no upward speed; in
// online play either player's jump button jumps.
TEST_F(PlyCoopBallTest, Skim) {
  gmWaterLevel = 100;
  launch();
  land();
  lead.p->obj.prevPos.y = 100.0f - 13.0f - 5.0f;
  lead.p->obj.pos.y = 100.0f - 13.0f + 2.0f;
  gmPlyStateControl(lead.p);
  ASSERT_EQ(lead.p->state, 56);
  EXPECT_EQ(lead.p->obj.pos.y, 87.0f);
  lead.p->obj.moveFlags |= kGmMoveWallAhead;
  gmPlyStateControl(lead.p);
  EXPECT_EQ(lead.p->state, 54);
  EXPECT_EQ(lead.p->obj.speed.x, -2.5f);
  EXPECT_EQ(lead.p->obj.speed.y, 0.0f);
  EXPECT_EQ(lead.p->spinHold, 10.0f);

  for (bool online : {false, true}) {
    gmGameFlags = online ? kGmGfOnline : 0;
    gmPlyChangeState(lead.p, 56);
    lead.p->obj.moveFlags &= ~(kGmMoveWallAhead | kGmMoveGround);
    partner.p->pressed = 0x1000;
    partner.p->held = 0x1000;
    gmPlyStateControl(lead.p);
    EXPECT_EQ(lead.p->state, online ? 54 : 56) << online;
    if (online) {
      // The partner's held button keeps the jump high.
      lead.p->obj.speed.y = -3.0f;
      gmPlyFallMainCoop(lead.p);
      EXPECT_EQ(lead.p->status & 0x4u, 0u);
    }
    partner.p->pressed = partner.p->held = 0;
  }
  gmGameFlags = 0;
}

// The wobble: a hop of 2.5 + 0.2 x (gmRand & 7) after a 1-in-4 draw, rising
// by a velocity that loses 0.4 a frame; each bounce halves it until it stops.
TEST_F(PlyCoopBallTest, Wobble) {
  launch();
  land();
  // A seed whose first draw starts a hop.
  uint32_t seed = 1;
  for (;; ++seed) {
    uint32_t s = seed;
    if ((gmRandStep(s) & 3) == 0) break;
  }
  gmRandSeed = seed;
  uint32_t s = seed;
  gmRandStep(s);
  const float amp = 2.5f + 0.2f * float(gmRandStep(s) & 7);
  frame();
  EXPECT_FLOAT_EQ(lead.p->coopValue[0], amp);
  EXPECT_FLOAT_EQ(lead.p->coopValue[2], amp);
  EXPECT_FLOAT_EQ(lead.p->coopValue[1], amp - 0.4f);
  float lastAmp = amp;
  int bounces = 0;
  for (int f = 0; f < 200 && lead.p->coopValue[0] != 0.0f; ++f) {
    frame();
    const float a = lead.p->coopValue[0];
    if (a != lastAmp) {
      ++bounces;
      if (a != 0.0f) {
        EXPECT_FLOAT_EQ(a, lastAmp * 0.5f);
        EXPECT_EQ(lead.p->coopValue[2], 0.0f);
      }
      lastAmp = a;
    }
    EXPECT_GE(lead.p->coopValue[2], 0.0f);
  }
  EXPECT_EQ(lead.p->coopValue[0], 0.0f);
  EXPECT_GE(bounces, 3);  // 2.5 .. 3.9 halves three times below 0.5
  for (float v : lead.p->coopValue) EXPECT_EQ(v, 0.0f);
}

// The partner inside: a dead lead takes it along to 23 (no fall speed when
// the lead drowned), a lead carried otherwise to 30.
TEST_F(PlyCoopBallTest, PartnerFollowsTheLeadsFate) {
  struct Case {
    int32_t leadState;
    bool drowned;
    int32_t want;
  };
  for (const Case c : {Case{23, true, 23}, Case{23, false, 23}, Case{151, false, 30}}) {
    launch();
    land();
    lead.p->status |= kGmPlyStCarried;
    lead.p->state = c.leadState;
    lead.p->airTimer = c.drowned ? lead.p->airLimit + 1.0f : 0.0f;
    gmPlyStateControl(partner.p);
    EXPECT_EQ(partner.p->state, c.want) << c.leadState;
    if (c.want == 23 && c.drowned) {
      EXPECT_EQ(partner.p->obj.speed.y, 0.0f);
    }
    lead.p->status &= ~kGmPlyStCarried;
    partner.p->status &= ~kGmPlyStCarried;
    lead.p->state = 0;
    gmPlyChangeState(partner.p, 0);
  }
}

}  // namespace
}  // namespace gmtest
