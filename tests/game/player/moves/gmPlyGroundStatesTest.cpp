// The ground states driven directly: entry, a frame of the state's callback,
// and the motion ends the motion step would report.
#include <string>
#include <vector>

#include "game/objects/gmDraw.h"
#include "game/objects/gmMapCollide.h"
#include "game/player/moves/gmPlyGroundStates.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "platform/plCallLog.h"
#include "tests/game/player/gmPlyTestFixture.h"

namespace {

class PlyGroundStateTest : public PlyTest {
 protected:
  // Enters a state from `from` on the ground.
  static void enter(GM_PLY_WORK* p, int32_t state, int32_t from = 0) {
    p->state = from;
    p->obj.moveFlags |= kGmMoveGround;
    gmPlyChangeState(p, state);
  }
  // Ends the current motion and runs the state's frame callback once.
  static void endMotion(GM_PLY_WORK* p) {
    p->obj.dispFlags |= kGmDispEnded;
    p->stateFunc(p);
  }
};

// The idle cycle: completions of motion 0, then 2 / 3 / 4 / 5 / 6 / 7, with
// each kind's counts; the super form plays 4 at once and stays on 5.
TEST_F(PlyGroundStateTest, IdleCycleCountsByKindAndForm) {
  struct Case {
    int kind;
    bool super;
    int standLoops, idleA, idleB;  // -1: never reached
  };
  const Case cases[] = {{0, false, 8, 10, 3}, {1, false, 8, 3, 3}, {2, false, 2, 3, 4}, {0, true, 8, -1, -1}};
  for (const Case& c : cases) {
    PlyRecord r(c.kind);
    GM_PLY_WORK* p = r.p;
    if (c.super) p->status |= kGmPlyStSuper;
    enter(p, 0);
    ASSERT_EQ(p->motion, 0);
    for (int i = 1; i < c.standLoops; ++i) endMotion(p);
    EXPECT_EQ(p->motion, 0) << c.kind;
    endMotion(p);
    EXPECT_EQ(p->motion, c.super ? 4 : 2) << c.kind;
    if (c.super) {
      endMotion(p);
      EXPECT_EQ(p->motion, 5);
      for (int i = 0; i < 10; ++i) endMotion(p);
      EXPECT_EQ(p->motion, 5);  // motion 5 loops on
      continue;
    }
    endMotion(p);
    EXPECT_EQ(p->motion, 3);
    EXPECT_NE(p->obj.dispFlags & kGmDispLoop, 0u);
    for (int i = 1; i < c.idleA; ++i) endMotion(p);
    EXPECT_EQ(p->motion, 3) << c.kind;
    endMotion(p);
    EXPECT_EQ(p->motion, 4);
    endMotion(p);
    EXPECT_EQ(p->motion, 5);
    for (int i = 1; i < c.idleB; ++i) endMotion(p);
    EXPECT_EQ(p->motion, 5) << c.kind;
    endMotion(p);
    EXPECT_EQ(p->motion, 6);
    endMotion(p);
    EXPECT_EQ(p->motion, 7);
  }
}

TEST_F(PlyGroundStateTest, IdleTurnsToFaceRightAndStandEntryWalksWhenMoving) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.dispFlags |= kGmDispMirrorX;
  enter(p, 0);
  for (int i = 0; i < 8; ++i) endMotion(p);
  EXPECT_EQ(p->motion, 2);
  EXPECT_FALSE(gmPlyFacingLeft(p));
  EXPECT_NE(p->status & kGmPlyStTurning, 0u);

  PlyRecord m;
  m.p->obj.groundSpeed = 1.0f;
  enter(m.p, 0);
  EXPECT_EQ(m.p->state, 1);
  EXPECT_EQ(m.p->prevState, 0);
  EXPECT_EQ(m.p->motion, 19);  // the run motion by speed
}

// A wall push in the idle switches to the push motion facing the movement,
// and back to the stand motion when it stops.
TEST_F(PlyGroundStateTest, IdlePushMotion) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  enter(p, 0);
  p->mode |= kGmPlyMdPushing;
  p->obj.moveDisp.x = -1.0f;
  p->stateFunc(p);
  EXPECT_EQ(p->motion, 59);
  EXPECT_TRUE(gmPlyFacingLeft(p));
  p->mode &= ~kGmPlyMdPushing;
  p->stateFunc(p);
  EXPECT_EQ(p->motion, 0);
  EXPECT_EQ(gmPlyCounter(p), 0);
}

TEST_F(PlyGroundStateTest, TurnEndsInStandAndASecondTurnEndsBoth) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  enter(p, 2);
  EXPECT_EQ(p->motion, 8);
  EXPECT_NE(p->status & kGmPlyStKeepHalfTurn, 0u);
  endMotion(p);
  EXPECT_EQ(p->state, 0);
  EXPECT_TRUE(gmPlyFacingLeft(p));  // toggled once, when the turn motion ends
  EXPECT_EQ(p->bodyTurnAngle, 0);

  PlyRecord t;
  GM_PLY_WORK* q = t.p;
  enter(q, 2);
  gmPlyChangeState(q, 2);  // a turn request during the turn
  EXPECT_EQ(q->state, 0);
  EXPECT_EQ(q->prevState, 2);
  EXPECT_EQ(q->status & (kGmPlyStTurning | kGmPlyStKeepHalfTurn | kGmPlyStMotionAfterTurn), 0u);

  // Out of a brake or a run the turn plays motions 10 and 9 without the body turn.
  for (int m : {24, 21}) {
    PlyRecord b;
    gmPlySetMotion(b.p, m);
    enter(b.p, 2);
    EXPECT_EQ(b.p->motion, m == 24 ? 10 : 9);
    EXPECT_EQ(b.p->status & kGmPlyStKeepHalfTurn, 0u);
  }
}

// Brake: 23 -> 24 while the input stays against the speed, then the turn;
// releasing the input plays 25 and returns to walking or standing.
TEST_F(PlyGroundStateTest, BrakeSequence) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.groundSpeed = 5.0f;
  p->held = kGmPlyLeft;
  enter(p, 9, 1);
  EXPECT_EQ(p->motion, 23);
  endMotion(p);
  EXPECT_EQ(p->motion, 24);
  p->obj.dispFlags &= ~kGmDispEnded;
  p->stateFunc(p);
  EXPECT_EQ(p->state, 9);
  p->obj.groundSpeed = 0.0f;
  p->stateFunc(p);
  EXPECT_EQ(p->state, 2);

  for (float speed : {0.0f, 2.0f}) {
    PlyRecord b;
    GM_PLY_WORK* q = b.p;
    q->obj.groundSpeed = 5.0f;
    q->held = kGmPlyLeft;
    enter(q, 9, 1);
    q->held = 0;
    q->stateFunc(q);
    EXPECT_EQ(q->motion, 25);
    q->obj.groundSpeed = speed;
    endMotion(q);
    EXPECT_EQ(q->state, speed != 0.0f ? 1 : 0);
  }
}

TEST_F(PlyGroundStateTest, CrouchAndLookUpSequences) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.groundSpeed = 0.4f;
  enter(p, 7);
  EXPECT_EQ(p->obj.groundSpeed, 0.0f);  // the entry always stops
  EXPECT_EQ(p->motion, 15);
  p->obj.groundSpeed = 1.0f;  // pushed while crouching: a roll
  p->stateFunc(p);
  EXPECT_EQ(p->state, 10);
  EXPECT_NE(p->obj.moveFlags & kGmMoveKeepSpeed, 0u);

  PlyRecord c;
  enter(c.p, 6);
  endMotion(c.p);
  EXPECT_EQ(c.p->state, 7);
  c.p->extra |= 0x200000;  // walking out of a crouch
  c.p->held = kGmPlyRight;
  c.p->stateFunc(c.p);
  EXPECT_EQ(c.p->state, 1);

  PlyRecord u;
  enter(u.p, 3);
  endMotion(u.p);
  EXPECT_EQ(u.p->state, 4);
  EXPECT_EQ(u.p->motion, 12);
  u.p->obj.groundSpeed = 0.5f;
  u.p->stateFunc(u.p);
  EXPECT_EQ(u.p->state, 1);
}

// The turn toward the input while walking (the walking dust is an effect
// object: its test runs beside the effect banks).
TEST_F(PlyGroundStateTest, WalkTurn) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.groundSpeed = 1.0f;
  enter(p, 1);
  for (int i = 0; i < 130; ++i) p->stateFunc(p);
  p->obj.dispFlags |= kGmDispMirrorX;
  p->held = kGmPlyRight;
  p->stateFunc(p);
  EXPECT_FALSE(gmPlyFacingLeft(p));
}

TEST_F(PlyGroundStateTest, LedgeAndPushStates) {
  PlyRecord r(2);
  GM_PLY_WORK* p = r.p;
  enter(p, 15);
  EXPECT_EQ(p->motion, 35);
  p->mode |= kGmPlyMdPushing;
  p->obj.moveDisp.x = 2.0f;
  p->stateFunc(p);
  EXPECT_EQ(p->state, 0);
  EXPECT_EQ(p->motion, 59);

  PlyRecord w;
  enter(w.p, 18);
  EXPECT_EQ(w.p->motion, 17);
  endMotion(w.p);
  EXPECT_EQ(w.p->motion, 18);
  EXPECT_NE(w.p->obj.dispFlags & kGmDispLoop, 0u);
  PlyRecord partner(1);
  enter(partner.p, 18);
  EXPECT_EQ(partner.p->motion, -1);  // no push motion for the partner below stage 28
}

}  // namespace
