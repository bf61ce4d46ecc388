// The pairing states on two player records stepped frame by frame (the lead
// before the partner): the call and the leap, the handshake, the lift modes,
// the cancel and the tornado rejoin.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/moves/gmPlyStateControl.h"
#include "tests/game/player/coop/gmPlyCoopTestFixture.h"

namespace gmtest {
namespace {

class PlyCoopPairTest : public PlyCoopTest {
 protected:
  void SetUp() override {
    PlyCoopTest::SetUp();
    loadMap();
    gmCameraMgr.zoom = 1.0f;  // the leaps start inside the view
    gmScrollOriginX() = -200.0f;
    gmScrollOriginY() = -100.0f;
  }
  // One frame of both players: state control, then movement.
  void frame() {
    for (GM_PLY_WORK* p : {lead.p, partner.p}) {
      gmPlyStateControl(p);
      gmPlyMain(&p->obj);
    }
  }
  // The lead standing at x 200 facing right, the partner `gap` units left
  // of the point 32 ahead of it (the leap covers gap at 8 a frame).
  void calls(float gap) {
    stand(lead.p, 200.0f);
    stand(partner.p, 232.0f - gap);
    gmPlyChangeState(lead.p, 46);
  }
  static void endMotion(GM_PLY_WORK* p) { p->obj.dispFlags |= kGmDispEnded; }
};

// The lift mode by floor, angle, facing and water; the partner copies it.
TEST_F(PlyCoopPairTest, LiftModes) {
  struct Case {
    bool ground;
    uint16_t angle;
    bool left, water;
    int32_t mode;
  };
  const Case cases[] = {{true, 0, false, false, 0}, {true, 0x3C00, true, false, 1}, {true, 0x3C01, false, false, 2},
                        {false, 0, false, false, 2}, {false, 0, false, true, 3},     {true, 0xC400, false, true, 0}};
  for (const Case& c : cases) {
    stand(lead.p, 200.0f);
    stand(partner.p, 100.0f);
    lead.p->obj.angle[2] = c.angle;
    if (!c.ground) lead.p->obj.moveFlags = kGmMoveFree;
    lead.p->obj.dispFlags = c.left ? kGmDispMirrorX : 0;
    lead.p->status = c.water ? kGmPlyStUnderWater : 0;
    gmPlyChangeState(lead.p, 46);
    EXPECT_EQ(gmPlyCoopMode(lead.p), c.mode) << std::hex << c.angle << " " << c.left << c.water;
    EXPECT_EQ(gmPlyCoopMode(partner.p), c.mode);
    EXPECT_EQ(partner.p->state, 46);
    gmPlyChangeState(lead.p, 0);
    gmPlyChangeState(partner.p, 0);
  }
}

// A leap of 20 frames: the caller does not spin and goes to 47 once motion
// 60 ends. A leap of 40: motion 60 from frame 20, two turns, the hop's peak
// 2.5 frames before the arrival and about 23.9 units up at it; the partner
// arrives 24 units above its grip height and the handshake takes two frames.
TEST_F(PlyCoopPairTest, CallLeapAndHandshake) {
  calls(164.0f);
  EXPECT_EQ(partner.p->obj.word[2].f, 20.0f);
  EXPECT_EQ(lead.p->obj.word[0].u, 0u);
  EXPECT_EQ(gmObjSys.pauseDepth, 1);  // the freeze runs
  frame();
  EXPECT_EQ(lead.p->obj.angle[1], 0);
  endMotion(lead.p);
  frame();
  EXPECT_EQ(lead.p->state, 47);
  gmPlyChangeState(lead.p, 0);
  gmPlyChangeState(partner.p, 0);
  EXPECT_EQ(gmObjSys.pauseDepth, 0);

  calls(324.0f);
  ASSERT_EQ(partner.p->obj.word[2].f, 40.0f);
  EXPECT_EQ(lead.p->obj.word[0].u, 3276u);
  EXPECT_EQ(lead.p->obj.model->motionFrame[0], 20.0f);
  const float ground = lead.p->obj.pos.y;
  float peak = 0.0f;
  int peakFrame = 0;
  uint32_t spun = 0;
  for (int f = 1; f <= 40; ++f) {
    if (f == 40) endMotion(lead.p);
    const uint16_t before = lead.p->obj.angle[1];
    frame();
    if (lead.p->state == 46) spun += uint16_t(lead.p->obj.angle[1] - before);
    const float up = ground - lead.p->obj.pos.y;
    if (up > peak) {
      peak = up;
      peakFrame = f;
    }
    if (f < 40) {
      ASSERT_EQ(partner.p->state, 46) << f;
    }
  }
  EXPECT_NEAR(peak, 24.0f, 0.05f);
  EXPECT_GE(peakFrame, 37);
  EXPECT_LE(peakFrame, 38);
  // 40 steps of 3276 make the two turns; on the arrival frame the angle is
  // set back to 0 instead of taking the last one.
  EXPECT_EQ(spun, 39u * 3276u);
  EXPECT_EQ(lead.p->state, 47);
  EXPECT_NEAR(ground - lead.p->obj.pos.y, 23.9f, 0.05f);
  // The partner arrived beside the lead (22.92 to its right) and waits.
  EXPECT_EQ(partner.p->state, 47);
  EXPECT_NEAR(partner.p->obj.pos.x, lead.p->obj.pos.x + kGmPlyCoopGap, 0.01f);
  EXPECT_TRUE(gmPlyFacingLeft(partner.p));
  EXPECT_NE(partner.p->reaction[1], 0.0f);  // the settle follows in the lift

  // The handshake: the partner shows its arrival, then both lift together.
  frame();
  EXPECT_NE(partner.p->mode & kGmPlyMdCoopArrived, 0u);
  EXPECT_EQ(lead.p->state, 47);
  frame();
  EXPECT_EQ(lead.p->state, 48);
  EXPECT_EQ(partner.p->state, 48);
  EXPECT_NE(lead.p->mode & kGmPlyMdCoopPaired, 0u);
  EXPECT_EQ(partner.p->obj.word[0].u, 2u);  // the settle phase
  // The settle lowers the partner 24 units over 35 frames.
  const float high = partner.p->obj.pos.y;
  for (int f = 0; f < 35; ++f) frame();
  EXPECT_NEAR(partner.p->obj.pos.y - high, 24.0f, 0.01f);
}

// Online the partner calls (50): the lead leaps to the point on the far side
// of it, lands 22.92 to its left facing right, and both meet in the lift
// through the call waits (51).
TEST_F(PlyCoopPairTest, OnlinePartnerCall) {
  gmGameFlags = kGmGfOnline;
  PlyRecord caller(1, 8);  // the partner in its online table
  caller.p->slot = 1;
  gmPlySlotSet(1, caller.p);
  GM_PLY_WORK* q = caller.p;
  const int16_t box[4] = {-6, -12, 6, 13};
  std::memcpy(q->obj.mapBox, box, sizeof(box));
  stand(lead.p, 100.0f);
  stand(q, 300.0f);
  q->obj.dispFlags |= kGmDispMirrorX;  // facing the lead
  gmPlyChangeState(q, 50);
  EXPECT_EQ(lead.p->state, 50);
  EXPECT_EQ(gmObjSys.pauseDepth, 1);  // the leaping lead's freeze
  const int32_t n = lead.p->ringFrames;
  EXPECT_EQ(q->obj.word[2].f, 0.0f);
  int f = 0;
  for (; f < 200 && !(lead.p->state == 48 && q->state == 48); ++f) {
    gmPlyStateControl(lead.p);
    gmPlyMain(&lead.p->obj);
    if (q->motion == 60) endMotion(q);  // a short call ends its motion at once
    gmPlyStateControl(q);
    gmPlyMain(&q->obj);
    if (f + 1 == n) {
      EXPECT_EQ(lead.p->state, 51);
      EXPECT_NEAR(lead.p->obj.pos.x, q->obj.pos.x - kGmPlyCoopGap, 0.01f);
      EXPECT_FALSE(gmPlyFacingLeft(lead.p));
    }
  }
  EXPECT_EQ(lead.p->state, 48);
  EXPECT_EQ(q->state, 48);
  EXPECT_LE(f, n + 3);
  gmPlySlotSet(1, partner.p);
  gmGameFlags = 0;
}

// A waiting player gives up after 120 frames; a cancel falls in the air and
// stands on the ground.
TEST_F(PlyCoopPairTest, GiveUpAndCancel) {
  calls(164.0f);
  gmPlyChangeState(lead.p, 47);
  gmPlyChangeState(partner.p, 16);  // the partner left the pairing: no arrival
  partner.p->stateFunc = nullptr;
  for (int f = 0; f < 120; ++f) {
    gmPlyStateControl(lead.p);
    ASSERT_EQ(lead.p->state, 47) << f;
  }
  gmPlyStateControl(lead.p);
  EXPECT_EQ(lead.p->state, 49);
  EXPECT_EQ(lead.p->motion, 65);
  EXPECT_EQ(gmObjSys.pauseDepth, 0);

  lead.p->obj.moveFlags = kGmMoveFree;
  lead.p->obj.speed.x = 3.0f;
  gmPlyStateControl(lead.p);
  EXPECT_EQ(lead.p->state, 49);
  endMotion(lead.p);
  gmPlyStateControl(lead.p);
  EXPECT_EQ(lead.p->state, 16);
  EXPECT_EQ(lead.p->obj.speed.x, 3.0f);

  gmPlyChangeState(lead.p, 49);
  lead.p->obj.moveFlags = kGmMoveGround;
  gmPlyStateControl(lead.p);
  EXPECT_EQ(lead.p->state, 0);
}

// A caller whose hop motion never ends (its model is not stepped) does not
// hold the pair and the frozen world for good: once the leap and the wait's
// 120 frames have passed it cancels, the freeze ends and the partner, which
// arrived and waits beside it, follows into the cancel. For a short leap (the
// caller only waits for its motion) and a long one (it hops over the leap).
TEST_F(PlyCoopPairTest, ACallWhoseMotionNeverEndsGivesUp) {
  for (const float gap : {164.0f, 324.0f}) {
    SCOPED_TRACE(gap);
    calls(gap);
    const int leap = int(partner.p->obj.word[2].f);
    ASSERT_EQ(gmObjSys.pauseDepth, 1);
    int f = 0;
    for (; f < leap + 120; ++f) frame();
    EXPECT_EQ(lead.p->state, 46);
    EXPECT_EQ(partner.p->state, 47);  // arrived
    EXPECT_EQ(gmObjSys.pauseDepth, 1);
    // The hop lasts the leap and its settle, at least 60 frames.
    const int hop = std::max(leap > 25 ? leap + 35 : 0, 60);
    for (; f < 1000 && lead.p->state == 46; ++f) frame();
    EXPECT_EQ(f, hop + 121);
    EXPECT_EQ(lead.p->state, 49);
    EXPECT_EQ(gmObjSys.pauseDepth, 0);
    frame();
    EXPECT_EQ(partner.p->state, 49);
    gmPlyChangeState(lead.p, 0);
    gmPlyChangeState(partner.p, 0);
  }
}

// A partner that arrived and waits (47) for a caller that leaves the pairing
// by another way (its state changed from outside, as a hit changes it) does
// not wait for ever in the frozen world: it cancels at once, which ends the
// freeze.
TEST_F(PlyCoopPairTest, AWaitWhoseCallerLeftThePairingGivesUp) {
  calls(164.0f);
  int f = 0;
  for (; f < 400 && partner.p->state != 47; ++f) frame();
  ASSERT_EQ(partner.p->state, 47);
  ASSERT_EQ(gmObjSys.pauseDepth, 1);
  gmPlyChangeState(lead.p, 16);
  lead.p->stateFunc = nullptr;
  ASSERT_EQ(lead.p->state, 16);
  gmPlyStateControl(partner.p);
  EXPECT_EQ(partner.p->state, 49);
  EXPECT_EQ(gmObjSys.pauseDepth, 0);
}

// Each lift mode: the ground lift's charge into the spin ball, the air and
// water lifts into the carried flight and swim.
TEST_F(PlyCoopPairTest, LiftByMode) {
  struct Case {
    int32_t mode;
    int32_t leadMotion, leadNext, partnerNext;
  };
  const Case cases[] = {{0, 66, 52, 53}, {2, 63, 58, 58}, {3, 64, 62, 62}};
  for (const Case& c : cases) {
    stand(lead.p, 200.0f);
    stand(partner.p, 222.92f);
    for (GM_PLY_WORK* p : {lead.p, partner.p}) {
      gmPlyCoopMode(p) = c.mode;
      for (float& r : p->reaction) r = 0.0f;
    }
    (void)cues();
    gmPlyChangeState(lead.p, 48);
    gmPlyChangeState(partner.p, 48);
    EXPECT_EQ(cues(), std::vector<std::string>{"Coop02"});
    EXPECT_EQ(lead.p->mode & kGmPlyMdCoopAirLift, c.mode >= 2 ? kGmPlyMdCoopAirLift : 0u);
    endMotion(lead.p);
    endMotion(partner.p);
    rumblesOff();
    frame();
    EXPECT_EQ(lead.p->motion, c.leadMotion) << c.mode;
    EXPECT_TRUE(rumbling(0) && rumbling(1));
    EXPECT_EQ(gmPadVibWork->rec[0].pauseLevel, 2);
    if (c.mode == 0) {
      EXPECT_EQ(cues(), std::vector<std::string>{"Coop04"});
      int f = 0;
      for (; lead.p->state == 48 && f < 200; ++f) frame();
      EXPECT_EQ(f, 66 + 15);
      EXPECT_EQ(lead.p->state, c.leadNext);
      EXPECT_EQ(partner.p->state, c.partnerNext);
      EXPECT_NE(partner.p->obj.dispFlags & kGmDispHidden, 0u);
    } else {
      lead.p->obj.dispFlags &= ~kGmDispEnded;
      partner.p->obj.dispFlags &= ~kGmDispEnded;
      for (int f = 0; f < 30; ++f) frame();
      EXPECT_EQ(lead.p->state, 48);
      endMotion(lead.p);
      endMotion(partner.p);
      frame();
      EXPECT_EQ(lead.p->state, c.leadNext) << c.mode;
      EXPECT_EQ(partner.p->state, c.partnerNext) << c.mode;
      EXPECT_NE(lead.p->mode & kGmPlyMdCoopHangs, 0u);
      EXPECT_EQ(lead.p->coopLook[1], c.mode == 2 ? -24.0f : 60.0f);
    }
    EXPECT_EQ(gmObjSys.pauseDepth, 0);
    gmPlyChangeState(lead.p, 0);
    gmPlyChangeState(partner.p, 0);
  }
}

// The partner's snap onto the grab point above the lead: aimed 17 frames
// into motion 63 to arrive 18 frames later, then held there.
TEST_F(PlyCoopPairTest, PartnerSnapsOntoTheGrabPoint) {
  stand(lead.p, 200.0f);
  stand(partner.p, 222.92f);
  gmPlyCoopMode(lead.p) = gmPlyCoopMode(partner.p) = 2;
  for (float& r : partner.p->reaction) r = 0.0f;
  gmPlyChangeState(partner.p, 48);
  endMotion(partner.p);
  gmPlyStateControl(partner.p);
  ASSERT_EQ(partner.p->motion, 63);
  partner.p->obj.dispFlags &= ~kGmDispEnded;
  partner.p->obj.moveFlags = kGmMoveFree | kGmMoveNoMap;
  for (int f = 0; f < 17 + 18 + 5; ++f) {
    gmPlyStateControl(partner.p);
    gmPlyMain(&partner.p->obj);
  }
  EXPECT_NEAR(partner.p->obj.pos.x, 200.0f - 1.3f, 0.01f);
  EXPECT_NEAR(partner.p->obj.pos.y, kCoopFloorY - 31.5f, 0.01f);
}

// The tornado rejoin: leaps onto the stand point with the tornado's bit
// held meanwhile; carried away, it gives up.
TEST_F(PlyCoopPairTest, TornadoRejoin) {
  static uint32_t bits = 0;
  GM_PLY_HOOKS h{};
  h.tornadoStandPoint = [](float at[3]) {
    at[0] = 400.0f, at[1] = 50.0f, at[2] = 0.0f;
    return int32_t(1);
  };
  h.tornadoRejoinBit = [](int32_t on) { bits = on ? 0x200 : 0; };
  gmPlyHooksSet(h);
  stand(lead.p, 200.0f);
  stand(partner.p, 300.0f);
  gmPlyChangeState(lead.p, 99);
  EXPECT_EQ(bits, 0x200u);
  EXPECT_EQ(gmObjSys.pauseDepth, 1);
  const int32_t n = lead.p->ringFrames;
  EXPECT_EQ(lead.p->obj.word[2].f, float(n));
  for (int f = 0; f < n; ++f) gmPlyStateControl(lead.p);
  EXPECT_EQ(lead.p->state, 0);
  EXPECT_EQ(lead.p->obj.pos.x, 400.0f);
  EXPECT_EQ(bits, 0u);
  EXPECT_EQ(gmObjSys.pauseDepth, 0);

  gmPlyChangeState(lead.p, 100);
  lead.p->status |= kGmPlyStCarried;
  gmStageStatus = 0x400 | 0x100000;
  gmPlyStateControl(lead.p);
  EXPECT_EQ(lead.p->state, 0);
  EXPECT_EQ(bits, 0u);
  EXPECT_EQ(gmStageStatus & 0x400u, 0u);
  gmPlyHooksSet({});
}

}  // namespace
}  // namespace gmtest
