// The frame control's trail step and the cart ride's two callbacks, on a
// player record outside the object system.
#include <algorithm>
#include <cmath>

#include "game/objects/gmMapCollide.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/base/gmPlyHooks.h"
#include "tests/game/player/gmPlyTestFixture.h"
#include "game/player/moves/gmPlyCartStates.h"

namespace {

class PlyTrailTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    for (int slot = 0; slot < 3; ++slot) gmPlyTrailSlotReset(slot);
  }
  void TearDown() override {
    gmPlyHooksSet({});
    gmPlyTrailSlotReset(0);
  }
  // One frame's movement from (10, 10) by (dx, dy).
  static void moved(GM_PLY_WORK* p, float dx, float dy) {
    p->obj.prevPos = GM_VEC3{10.0f, 10.0f, 0.0f};
    p->obj.pos = GM_VEC3{10.0f + dx, 10.0f + dy, 0.0f};
  }
};

TEST_F(PlyTrailTest, VectorPointsBackAndIsCappedAt9) {
  struct Case {
    float dx, dy;
    uint32_t status;
    int32_t state;
    float vx, vy, length;
  };
  const Case cases[] = {
      {3.0f, -4.0f, 0, 0, -3.0f, -4.0f, 5.0f},           // y up: a rise gives a negative y
      {12.0f, 16.0f, 0, 0, -5.4f, 7.2f, 9.0f},           // capped
      {3.0f, -4.0f, kGmPlyStSuper, 0, -3.0f, -4.0f, 2.5f},  // halved in super form
      {3.0f, -4.0f, 0, 126, -3.0f, -4.0f, 0.0f},          // the gear ride passes none
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.moveFlags |= kGmMoveGround;
    p->motion = 21;
    p->status = c.status;
    p->state = c.state;
    moved(p, c.dx, c.dy);
    const GM_PLY_TRAIL_STEP t = gmPlyTrailStep(p);
    EXPECT_FLOAT_EQ(t.vec[0], c.vx) << c.dx;
    EXPECT_FLOAT_EQ(t.vec[1], c.vy) << c.dx;
    EXPECT_FLOAT_EQ(t.vec[2], -0.25f * std::min(9.0f, std::sqrt(c.dx * c.dx + c.dy * c.dy)));
    EXPECT_FLOAT_EQ(t.length, c.length) << c.dx << " " << c.status << " " << c.state;
    EXPECT_FALSE(t.release);  // running on the ground keeps the trail
  }
  // The chase boss's push points the vector straight back.
  GM_PLY_HOOKS hooks{};
  hooks.bossChaseMode = [] { return int32_t{1}; };
  gmPlyHooksSet(hooks);
  PlyRecord r;
  r.p->motion = 21;
  r.p->status = kGmPlyStPush;
  moved(r.p, 3.0f, -4.0f);
  const GM_PLY_TRAIL_STEP t = gmPlyTrailStep(r.p);
  EXPECT_EQ(t.vec[0], -1.0f);
  EXPECT_EQ(t.vec[1], 0.0f);
  EXPECT_EQ(t.length, 5.0f);
}

// By motion: which ones stretch and which release the trail; the walk
// lowers the factor for good; in the air the trail is always released.
TEST_F(PlyTrailTest, MotionsStretchAndRelease) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.moveFlags |= kGmMoveGround;
  moved(p, 3.0f, -4.0f);
  struct Step {
    int32_t motion;
    bool ground;
    float speedX;
    float length;
    bool release;
  };
  const Step steps[] = {
      {21, true, 0.0f, 5.0f, false},
      {0, true, 0.0f, 0.0f, true},
      {20, true, 0.0f, 3.25f, true},
      {22, true, 0.0f, 3.25f, false},  // the walk's factor stays
      {22, false, 0.0f, 3.25f, true},
      {44, false, 0.0f, 3.25f, true},  // new: stretched while rising
      {44, false, 2.0f, 3.25f, true},  // not new: the flag stays until a change with speed
      {0, false, 0.0f, 0.0f, true},
      {44, false, 2.0f, 3.25f, true},  // new, with speed: the flag goes
      {44, false, 2.0f, 0.0f, true},
  };
  int i = 0;
  for (const Step& s : steps) {
    p->motion = s.motion;
    p->obj.speed.x = s.speedX;
    if (s.ground) p->obj.moveFlags |= kGmMoveGround;
    else p->obj.moveFlags &= ~kGmMoveGround;
    const GM_PLY_TRAIL_STEP t = gmPlyTrailStep(p);
    EXPECT_FLOAT_EQ(t.length, s.length) << "step " << i;
    EXPECT_EQ(t.release, s.release) << "step " << i;
    ++i;
  }
  // Falling in motion 44 passes none.
  p->motion = 0;
  gmPlyTrailStep(p);
  p->motion = 44;
  moved(p, 3.0f, 4.0f);
  EXPECT_EQ(gmPlyTrailStep(p).length, 0.0f);
}

class PlyCartTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    saved = gmObjSys.hookMapCollide;
    // The map turns the slope by gTurn and the gravity to gGravity.
    gmObjSys.hookMapCollide = [](GM_OBJ_WORK* o) {
      o->angle[2] = static_cast<uint16_t>(o->angle[2] + gTurn);
      o->moveAngle = gGravity;
      o->pos.x += 2.0f;
    };
  }
  void TearDown() override { gmObjSys.hookMapCollide = saved; }
  GM_OBJ_FUNC saved = nullptr;
  static inline int32_t gTurn = 0;
  static inline uint16_t gGravity = 0;
};

// A fast cart leaves the ground instead of following a sharp bend; a slow
// one follows, at most 0x400 a frame while it stands in the cart.
TEST_F(PlyCartTest, BendLeavesOrFollows) {
  struct Case {
    float speed;
    int32_t turn;
    uint16_t gravity;
    uint32_t inCart;
    bool leaves;
    uint16_t angle;
  };
  const Case cases[] = {
      {5.0f, 0x2000, 0, kGmMoveWasGround, true, 0x1000},
      {3.0f, 0x2000, 0, kGmMoveWasGround, false, 0x1400},
      {3.0f, 0x2000, 0, 0, false, 0x3000},                  // not standing in it: the map's angle
      {5.0f, 0x0300, 0, kGmMoveWasGround, false, 0x1300},    // a gentle bend is followed
      {5.0f, 0x4001, 0, kGmMoveWasGround, false, 0x1400},    // past 0x4000 forward: followed
      {-5.0f, 0x2000, 0, kGmMoveWasGround, false, 0x1400},   // backward a forward bend is followed
      {-5.0f, -0x2000, 0, kGmMoveWasGround, true, 0x1000},   // and a backward one left
      {0.0f, -0x1000, 0, kGmMoveWasGround, false, 0x0c00},   // standing: never remembered
      {3.0f, -0x4000, 0x4000, kGmMoveWasGround, false, 0xd000},  // the gravity turned with the slope
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    GM_OBJ_WORK& o = p->obj;
    o.moveFlags = kGmMoveGround | c.inCart;
    o.groundSpeed = c.speed;
    o.angle[2] = 0x1000;
    o.pos.x = 50.0f;
    p->cartSaved[0] = 0x1000;
    p->cartSaved[1] = 0;
    gTurn = c.turn;
    gGravity = c.gravity;
    gmPlyCartMapCollide(&o);
    EXPECT_EQ(o.angle[2], c.angle) << c.speed << " " << c.turn;
    EXPECT_EQ((p->extra & kGmPlyExCartLeft) != 0, c.leaves) << c.speed << " " << c.turn;
    EXPECT_EQ(gmPlyOnGround(p), !c.leaves);
    EXPECT_EQ(o.pos.x, c.leaves ? 50.0f : 52.0f);
    EXPECT_EQ(o.moveAngle, c.leaves ? 0 : c.gravity);
  }
}

// The frame status on the cart: the angles are saved before the gravity
// snaps to the quarter turn of the slope (or, in the air, of the heading),
// the slope turning back so that slope plus gravity stays; contacts age.
TEST_F(PlyCartTest, FrameStatusAgesContactsAndSnapsTheGravity) {
  struct Case {
    bool ground;
    uint16_t angle, heading;
    uint16_t gravity, angleAfter;
  };
  for (const Case c : {Case{true, 0x3000, 0, 0x4000, 0xf000}, Case{false, 0x1000, 0x9000, 0x8000, 0x9000},
                       Case{true, 0x1000, 0x9000, 0x0000, 0x1000}}) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    GM_OBJ_WORK& o = p->obj;
    p->status = kGmPlyStCart;
    o.moveFlags = c.ground ? kGmMoveGround : 0;
    o.angle[2] = c.angle;
    o.moveAngle = 0;
    p->cartHeading = c.heading;
    o.mapHits = 0xa5;
    p->extra = 0x8;
    gmPlyFrameStatus(&o);
    EXPECT_EQ(p->cartSaved[0], c.angle);
    EXPECT_EQ(p->cartSaved[1], 0);
    EXPECT_EQ(o.mapHits, 0x50u);
    EXPECT_EQ(p->extra, 0x10u);
    EXPECT_EQ(o.moveAngle, c.gravity) << c.ground << " " << c.angle;
    EXPECT_EQ(o.angle[2], c.angleAfter) << c.ground << " " << c.angle;
  }
}

TEST_F(PlyCartTest, AttackBoxWhileMoving) {
  struct Case {
    bool ground;
    float speed;
    uint32_t status;
    int32_t state;
    bool on;
  };
  const Case cases[] = {{false, 0.0f, 0, 0, true},     {true, 300.0f, 0, 0, true},
                        {true, -300.0f, 0, 0, true},    {true, 256.0f, 0, 0, false},
                        {false, 0.0f, kGmPlyStCarried, 0, false}, {false, 0.0f, 0, 22, false}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.moveFlags = c.ground ? kGmMoveGround : 0;
    p->obj.groundSpeed = c.speed;
    p->status = c.status;
    p->state = c.state;
    p->box[kGmPlyBoxAttack].flags = c.on ? 0 : kGmHitActive;
    gmPlyCartCollide(&p->obj);
    EXPECT_EQ((p->box[kGmPlyBoxAttack].flags & kGmHitActive) != 0, c.on) << c.ground << " " << c.speed;
  }
}

}  // namespace
