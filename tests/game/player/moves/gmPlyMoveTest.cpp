// The movement step: the sub-steps the attribute word picks and their order
// around the spring timer, the push of the chase stages, the carried test,
// and the online co-op screen-edge hold.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyGround.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plCallLog.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

// A player whose state 5 has the attribute word under test.
struct AttrPlayer : PlyRecord {
  std::array<GM_PLY_STATE_ATTR, kGmPlyStates> attrs{};
  explicit AttrPlayer(uint32_t flags) {
    attrs[5].flags = flags;
    p->attrTbl = attrs.data();
    p->state = 5;
  }
};

class PlyMoveTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    gmObjSys.sysFlags = 0;
    gmObjSys.wind[0] = gmObjSys.wind[1] = 0.0f;
    gmScrollOriginX() = 1000.0f;
    gmScrollOriginY() = 500.0f;
    gmOnlinePlay = 0;
  }
  void TearDown() override {
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
    gmOnlinePlay = 0;
    gmCameraMgr = GM_CAMERA_MGR{};
    gmScrollOriginX() = gmScrollOriginY() = 0.0f;
    plCallLogEnd();
    PlyTest::TearDown();
  }
};

TEST_F(PlyMoveTest, AttributeBitsPickTheirSteps) {
  struct Case {
    uint32_t attr;
    uint32_t status;
    float gs, vx;
    uint16_t angle;
    float wantGs, wantVx;
    uint16_t wantAngle;
  };
  const float a = 0.035400390625f;  // lead's run acceleration
  const Case cases[] = {
      // bit 31: the run step accelerates with right held, from rest.
      {kGmPlyAtRun, 0, 0.0f, 0.0f, 0, a, 0.0f, 0},
      // bit 31 in the cart: the cart runs forward by itself (no input is read).
      {kGmPlyAtRun, kGmPlyStCart, 1.0f, 0.0f, 0, 1.0f + a, 0.0f, 0},
      // bit 30: the air step accelerates velocity x; not while a spring flight runs.
      {kGmPlyAtAir, 0, 0.0f, 1.0f, 0, 0.0f, 1.0625f, 0},
      {kGmPlyAtAir, kGmPlyStSpring, 0.0f, 1.0f, 0, 0.0f, 1.0f, 0},
      // bit 29: roll friction, halved while holding the roll's direction.
      {kGmPlyAtRollFriction, 0, 5.0f, 0.0f, 0, 5.0f - 0.015625f, 0.0f, 0},
      // bit 28: the tilt returns by 0x200.
      {kGmPlyAtPlaneReturn, 0, 0.0f, 0.0f, 0x300, 0.0f, 0.0f, 0x100},
      // No movement bit: only the integration.
      {0, 0, 3.0f, 0.0f, 0x300, 3.0f, 0.0f, 0x300},
  };
  for (const Case& c : cases) {
    AttrPlayer r(c.attr);
    GM_PLY_WORK* p = r.p;
    p->status = c.status;
    p->held = 0x8;
    p->stickStrength = 0x7fff;
    p->obj.groundSpeed = c.gs;
    p->obj.speed.x = c.vx;
    p->obj.angle[2] = c.angle;
    p->obj.moveFlags = kGmMoveGround;
    gmPlyMain(&p->obj);
    EXPECT_FLOAT_EQ(p->obj.groundSpeed, c.wantGs) << std::hex << c.attr << " " << c.status;
    EXPECT_FLOAT_EQ(p->obj.speed.x, c.wantVx) << std::hex << c.attr << " " << c.status;
    EXPECT_EQ(p->obj.angle[2], c.wantAngle) << std::hex << c.attr;
    // Every state is integrated: velocity x moved the player.
    EXPECT_FLOAT_EQ(p->obj.pos.x, p->obj.prevPos.x + p->obj.moveDisp.x);
    EXPECT_FLOAT_EQ(p->obj.moveDisp.x, c.wantVx);
  }
  // bit 27 sets the roll's slope factors; bit 25 holds the co-op spin speed.
  AttrPlayer r(kGmPlyAtRollSlope | kGmPlyAtSpinHold);
  r.p->obj.slopeDeadZone = 0x2000;
  r.p->spinHold = 15.0f;
  gmPlyMain(&r.p->obj);
  EXPECT_FLOAT_EQ(r.p->obj.speed.x, 0.1f);  // in the air the hold speeds up velocity x
  EXPECT_EQ(r.p->obj.slopeDeadZone, 0x1000);
  EXPECT_FLOAT_EQ(r.p->obj.slopeAccelWith, gmPlyParam(0, 0).rollDownhill);
}

// The lead's own table: walking states run the ground step, jumps the air
// step and the return to the plane.
TEST_F(PlyMoveTest, LeadTableWiresWalkAndJump) {
  PlyRecord r;
  r.p->held = 0x8;
  r.p->stickStrength = 0x7fff;
  r.p->state = 1;
  r.p->obj.moveFlags = kGmMoveGround;
  gmPlyMain(&r.p->obj);
  EXPECT_GT(r.p->obj.groundSpeed, 0.0f);
  r.p->state = 17;
  r.p->obj.angle[2] = 0x300;
  r.p->obj.moveFlags = 0x10;
  gmPlyMain(&r.p->obj);
  EXPECT_FLOAT_EQ(r.p->obj.speed.x, 0.0625f);
  EXPECT_EQ(r.p->obj.angle[2], 0x100);
}

TEST_F(PlyMoveTest, SpringTimerEndsTheFlightOnlyAtExactlyZero) {
  struct Case {
    float timer, step;
    float wantTimer;
    bool flightKept;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 0.0f, true},   // already 0: nothing
      {1.0f, 1.0f, 0.0f, false},  // reaches 0
      {0.5f, 1.0f, 0.0f, false},  // below 0 becomes 0
      {2.0f, 1.0f, 1.0f, true},   // still running
      {1.0f, 0.5f, 0.5f, true},   // slowed time
  };
  for (const Case& c : cases) {
    AttrPlayer r(kGmPlyAtAir);
    gmObjSys.timeStep = c.step;
    r.p->status = kGmPlyStSpring;
    r.p->springTimer = c.timer;
    r.p->held = 0x8;
    r.p->obj.speed.x = 1.0f;
    gmPlyMain(&r.p->obj);
    EXPECT_EQ(r.p->springTimer, c.wantTimer) << c.timer;
    EXPECT_EQ((r.p->status & kGmPlyStSpring) != 0, c.flightKept) << c.timer;
    // The air step looked at the flag before the timer ran.
    EXPECT_EQ(r.p->obj.speed.x, 1.0f) << c.timer;
  }
}

TEST_F(PlyMoveTest, IsCarried) {
  struct Case {
    uint32_t status;
    int32_t state;
    int want;
  } cases[] = {{0, 0, 0}, {kGmPlyStCarried, 0, 1}, {0, 31, 1}, {0, 33, 1}, {0, 32, 0}};
  for (const Case& c : cases) {
    PlyRecord r;
    r.p->status = c.status;
    r.p->state = c.state;
    EXPECT_EQ(gmPlyIsCarried(r.p), c.want) << c.state;
  }
}

// The push line is the view origin + 16; the window reaches one base view
// width behind it.
TEST_F(PlyMoveTest, PushWindowAndStateRules) {
  const float line = gmScrollOriginX() + 16.0f;
  struct Case {
    float x;
    int32_t state;
    bool left, air;
    uint32_t mode;
    bool pushed;
    int32_t wantState;
    bool wantLeft;
  };
  const Case cases[] = {
      {line, 1, false, false, 0, true, 1, false},             // at the line
      {line + 1.0f, 1, false, false, 0, false, 1, false},     // ahead of it
      {line - 383.0f, 1, false, false, 0, false, 1, false},   // one view behind: out
      {line - 382.0f, 1, false, false, 0, true, 1, false},
      {line, 4, false, false, 0, true, 1, false},             // look up: stand, whose entry walks on
      {line, 1, true, false, 0, true, 2, true},               // facing left: turn
      {line, 10, true, false, 0, true, 1, false},             // roll: flipped, stand, walking on
      {line, 7, true, false, 0, true, 7, false},              // crouch: turned around
      {line, 1, true, false, 0x4, true, 1, true},             // paired slot 0 (mode 8 clear): pushed, never turned
      {line, 48, false, false, 0, false, 48, false},          // co-op call state
      {line, 17, true, true, 0, true, 17, false},             // airborne: velocity x, turned
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->status = kGmPlyStPush;
    p->pushValue = 4.0f;
    p->state = c.state;
    p->mode = c.mode;
    p->obj.pos.x = c.x;
    if (c.left) p->obj.dispFlags |= kGmDispMirrorX;
    if (c.air) p->obj.moveFlags |= 0x10;
    gmPlyPushStep(p);
    const float v = c.air ? p->obj.speed.x : p->obj.groundSpeed;
    EXPECT_EQ(v == 4.0f, c.pushed) << c.x << " state " << c.state;
    EXPECT_EQ(p->state, c.wantState) << c.x << " state " << c.state;
    EXPECT_EQ(gmPlyFacingLeft(p), c.wantLeft) << c.x << " state " << c.state;
  }
}

TEST_F(PlyMoveTest, PushSkipsTheCarriedThePausedAndTheWrongPartner) {
  PlyRecord lead, partner;
  partner.p->slot = 1;
  gmPlySlotSet(0, lead.p);
  gmPlySlotSet(1, partner.p);
  auto pushed = [&](GM_PLY_WORK* p) {
    p->status |= kGmPlyStPush;
    p->pushValue = 4.0f;
    p->obj.groundSpeed = 0.0f;
    p->obj.pos.x = gmScrollOriginX();
    gmPlyPushStep(p);
    return p->obj.groundSpeed == 4.0f;
  };
  EXPECT_TRUE(pushed(partner.p));
  partner.p->mode = 0x4;  // paired: slot 1 only while the lead's mode 8 is set
  EXPECT_FALSE(pushed(partner.p));
  lead.p->mode = 0x8;
  EXPECT_TRUE(pushed(partner.p));
  lead.p->mode = 0x4 | 0x8;
  EXPECT_FALSE(pushed(lead.p));
  lead.p->mode = 0;
  lead.p->status = kGmPlyStCarried;
  EXPECT_FALSE(pushed(lead.p));
  lead.p->status = 0;
  gmObjSys.sysFlags = kGmSysPaused;
  EXPECT_FALSE(pushed(lead.p));
}

// Two players in online co-op; the view at (1000, 500), the map far away.
class PlyEdgeHoldTest : public PlyMoveTest {
 protected:
  void SetUp() override {
    PlyMoveTest::SetUp();
    gmOnlinePlay = 1;
    gmCameraMgr = GM_CAMERA_MGR{};
    gmCameraMgr.zoom = gmCameraMgr.zoomTarget = 1.0f;
    gmCameraMgr.followChoice = -1;
    gmCameraMgr.lockMode = 1;  // both horizontal edges hold
    gmCameraMgr.limitMode = -1;
    gmMapBounds().left = gmMapBounds().top = 0;
    gmMapBounds().right = gmMapBounds().bottom = 100000;
    partner.p->slot = 1;
    gmPlySlotSet(0, lead.p);
    gmPlySlotSet(1, partner.p);
    lead.p->obj.pos = GM_VEC3{1200.0f, 600.0f, 0.0f};
    partner.p->obj.pos = GM_VEC3{1200.0f, 600.0f, 0.0f};
  }
  void TearDown() override {
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    PlyMoveTest::TearDown();
  }
  PlyRecord lead, partner;
};

TEST_F(PlyEdgeHoldTest, LeftEdgeMarginsAndLag) {
  GM_PLY_WORK* p = partner.p;
  const float X = gmScrollOriginX();
  struct Case {
    float x, lag;
    float wantX, wantLag;
    bool squeezed;
  };
  const Case cases[] = {
      {X + 30.0f, 0.0f, X + 40.0f, 0.0f, false},   // pushed in to the 40-unit margin
      {X + 45.0f, 7.0f, X + 45.0f, 0.0f, false},   // inside: the lag is dropped
      {X + 30.0f, 5.0f, X + 37.0f, 3.0f, false},   // gap 10 over lag 5: 5 + 2 now, lag 3
      {X + 38.0f, 3.0f, X + 40.0f, 0.0f, false},   // gap 2 below the lag: the lag drops to 2 and is taken whole
      {X - 20.0f, 0.0f, X - 20.0f, 60.0f, false},  // between the outer bounds: the lag only
      {X - 30.0f, 0.0f, X - 30.0f, 0.0f, true},    // beyond the outer bound: squeezed
  };
  for (const Case& c : cases) {
    p->obj.pos.x = c.x;
    p->obj.moveDisp.x = 0.0f;
    p->edgeLag[0] = c.lag;
    p->state = 0;
    p->mode = 0;
    gmPlyEdgeHold(p);
    EXPECT_FLOAT_EQ(p->obj.pos.x, c.wantX) << c.x - X;
    EXPECT_FLOAT_EQ(p->obj.moveDisp.x, c.wantX - c.x) << c.x - X;
    EXPECT_FLOAT_EQ(p->edgeLag[0], c.wantLag) << c.x - X;
    EXPECT_EQ(p->state == 31, c.squeezed) << c.x - X;
    EXPECT_EQ((p->mode & kGmPlyMdEdgeHeld) != 0, c.x < X + 40.0f) << c.x - X;
  }
}

TEST_F(PlyEdgeHoldTest, LagIsWorkedOffTwoAFrame) {
  GM_PLY_WORK* p = partner.p;
  const float X = gmScrollOriginX();
  p->obj.pos.x = X + 30.0f;
  p->edgeLag[0] = 10.0f;
  std::vector<float> xs;
  for (int i = 0; i < 6; ++i) {
    gmPlyEdgeHold(p);
    xs.push_back(p->obj.pos.x - X);
  }
  EXPECT_EQ(xs, (std::vector<float>{32.0f, 34.0f, 36.0f, 38.0f, 40.0f, 40.0f}));
  EXPECT_EQ(p->edgeLag[0], 0.0f);
}

TEST_F(PlyEdgeHoldTest, RightEdgeAndMapBoundMargins) {
  GM_PLY_WORK* p = partner.p;
  const float X = gmScrollOriginX();
  const float w0 = gmCameraViewWidth();
  p->obj.pos.x = X + w0 - 30.0f;
  gmPlyEdgeHold(p);
  EXPECT_FLOAT_EQ(p->obj.pos.x, X + w0 - 40.0f);
  // A map bound 10 units left of the view shrinks the margin to 10.
  gmMapBounds().left = int32_t(X) - 10;
  p->obj.pos.x = X + 5.0f;
  gmPlyEdgeHold(p);
  EXPECT_FLOAT_EQ(p->obj.pos.x, X + 10.0f);
}

TEST_F(PlyEdgeHoldTest, WhoIsHeldAndWhoIsSqueezedToTheOther) {
  GM_PLY_WORK* p = partner.p;
  const float X = gmScrollOriginX();
  auto tryAt = [&](float x) {
    p->obj.pos.x = x;
    gmPlyEdgeHold(p);
    return p->obj.pos.x;
  };
  // The followed slot is never held.
  gmCameraMgr.followChoice = 1;
  EXPECT_EQ(tryAt(X + 30.0f), X + 30.0f);
  gmCameraMgr.followChoice = 0;
  EXPECT_EQ(tryAt(X + 30.0f), X + 40.0f);
  // Nor offline, nor from stage 28, nor while carried.
  gmOnlinePlay = 0;
  EXPECT_EQ(tryAt(X + 30.0f), X + 30.0f);
  gmOnlinePlay = 1;
  gmStageNo = 28;
  EXPECT_EQ(tryAt(X + 30.0f), X + 30.0f);
  gmStageNo = 0;
  // Squeezed while the other is carried or warping: no respawn, asked again each frame.
  lead.p->status = kGmPlyStCarried;
  tryAt(X - 30.0f);
  EXPECT_NE(p->state, 31);
  lead.p->status = 0;
  lead.p->state = 73;
  tryAt(X - 30.0f);
  EXPECT_NE(p->state, 31);
  lead.p->state = 0;
  // Then once, with the super form left first.
  p->status |= kGmPlyStSuper;
  tryAt(X - 30.0f);
  EXPECT_EQ(p->status & kGmPlyStSuper, 0u);
  EXPECT_EQ(p->state, 31);
  EXPECT_NE(p->mode & 0x100000u, 0u);
  p->state = 0;
  tryAt(X - 30.0f);
  EXPECT_EQ(p->state, 0);  // mode 0x100000 stops further requests
}

TEST_F(PlyEdgeHoldTest, TopEdgeHoldsTheUpperPlayerAndStopsItsClimb) {
  GM_PLY_WORK* p = partner.p;
  const float Y = gmScrollOriginY();
  gmCameraMgr.followChoice = 0;  // the camera follows the lead: the partner's top edge applies
  p->obj.pos.y = Y + 20.0f;      // above the 30-unit margin, above the lead
  p->obj.speed.y = -3.0f;
  p->obj.groundSpeed = -2.0f;
  p->obj.angle[2] = 0x1000;  // moving left up the slope
  gmPlyEdgeHold(p);
  EXPECT_FLOAT_EQ(p->obj.pos.y, Y + 30.0f);
  EXPECT_NE(p->status & kGmPlyStEdgePushed, 0u);
  EXPECT_EQ(p->obj.speed.y, 0.0f);
  EXPECT_EQ(p->obj.groundSpeed, 0.0f);
  // Below the lead and out of the bottom: squeezed.
  p->status = 0;
  p->obj.pos.y = Y + gmCameraViewHeight() + 20.0f;
  gmPlyEdgeHold(p);
  EXPECT_EQ(p->state, 31);
}

// The lead's normal table names its movement steps by state.
TEST_F(PlyMoveTest, LeadAttributeWordsCarryTheMovementBits) {
  struct Bit {
    uint32_t bit;
    std::vector<int32_t> states;
  };
  const Bit bits[] = {
      {kGmPlyAtRun, {1, 2, 9, 12, 18, 29}},
      {kGmPlyAtAir, {16, 17, 21, 101, 114, 118, 121, 130, 138, 140}},
      {kGmPlyAtRollFriction, {10, 109, 117, 125}},
      {kGmPlyAtPlaneReturn, {16, 17, 20, 21, 101, 118, 125, 130, 138, 142}},
      {kGmPlyAtRollSlope, {106, 123, 124}},
      {kGmPlyAtSpinHold, {53, 54, 55, 56}},
      {kGmPlyAtBoardRun, {}},
  };
  const GM_PLY_STATE_ATTR* t = gmPlyAttrTable(0, 0);
  ASSERT_NE(t, nullptr);
  for (const Bit& b : bits) {
    std::vector<int32_t> got;
    for (int32_t s = 0; s < kGmPlyStates; ++s) {
      if (t[s].flags & b.bit) got.push_back(s);
    }
    EXPECT_EQ(got, b.states) << std::hex << b.bit;
  }
  // The board run belongs to the riding forms' walk and turn.
  const GM_PLY_STATE_ATTR* board = gmPlyAttrTable(0, 3);
  ASSERT_NE(board, nullptr);
  EXPECT_NE(board[1].flags & kGmPlyAtBoardRun, 0u);
  EXPECT_NE(board[2].flags & kGmPlyAtBoardRun, 0u);
}

}  // namespace
