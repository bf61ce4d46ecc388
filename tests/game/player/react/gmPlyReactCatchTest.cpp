// Bounces, the catcher's spin and hold, and the catapult on player records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/gmHitBox.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/react/gmPlyReactCatch.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/player/react/gmPlyReactTestFixture.h"
#include "tests/support/worlds/gmTestHolder.h"

namespace gmtest {
namespace {

using PlyCatchTest = PlyReactCueTest;

bool looping(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispLoop) != 0; }
bool springing(const GM_PLY_WORK* p) { return (p->status & kGmPlyStSpring) != 0; }

// The catch picks its pose from the motion it interrupts: 41, 0 and 22 lead to 40, a looping 27 to
// 39, and 43 to 42. Motion 30 is kept, with its loop flag as it stood, which is why it has two
// rows.
TEST_F(PlyCatchTest, CatchPoseFollowsTheInterruptedMotion) {
  struct Case {
    int32_t from;
    bool looped;
    int32_t to;
    bool loops;
  };
  const Case cases[] = {
      {41, false, 40, true}, {0, false, 40, true},  {22, false, 40, true}, {27, true, 39, true},
      {43, false, 42, true}, {30, true, 30, true},  {30, false, 30, false},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    gmPlySetMotion(p, c.from);
    // Forced after the motion is set, so that the row alone decides the flag, whatever
    // gmPlySetMotion left in it.
    if (c.looped)
      p->obj.dispFlags |= kGmDispLoop;
    else
      p->obj.dispFlags &= ~kGmDispLoop;
    gmPlyCatch(p, 4.0f, -6.0f, 10, 0, 8.0f);
    EXPECT_EQ(p->state, 118) << c.from;
    EXPECT_EQ(p->motion, c.to) << c.from;
    EXPECT_EQ(looping(p), c.loops) << c.from << " looped " << c.looped;
    EXPECT_EQ(p->controlLock, 8.0f);
    EXPECT_EQ(p->obj.moveFlags & kGmMoveGround, 0u);
    EXPECT_EQ(p->obj.groundSpeed, 0.0f);
  }
}

// The frame count is spent by gmPlyCatchMain: with 5, the spring flag outlives four calls and goes
// on the fifth. A count of 0 still sets it at the catch and loses it on the first call. The keep
// bit survives if it was already set and keepFlag is 1; keepFlag does not set it by itself, as the
// third row shows.
TEST_F(PlyCatchTest, SpringFlagFramesKeepFlagAndGravity) {
  struct Case {
    int frames, keepFlag;
    bool had80, keeps80;
    int setFrames;  // frames the spring flag survives
  };
  const Case cases[] = {{0, 0, true, false, 0}, {5, 1, true, true, 4}, {5, 1, false, false, 4}, {3, 0, false, false, 2}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    if (c.had80) p->status |= kGmPlyStCatchKeep;
    gmPlyCatch(p, 0.0f, -6.0f, c.frames, c.keepFlag, 0.0f);
    EXPECT_EQ((p->status & kGmPlyStCatchKeep) != 0, c.keeps80) << c.frames << " " << c.keepFlag;
    EXPECT_TRUE(springing(p));
    for (int f = 0; f < c.setFrames; ++f) {
      gmPlyCatchMain(p);
      EXPECT_TRUE(springing(p)) << c.frames << " frame " << f;
    }
    gmPlyCatchMain(p);
    EXPECT_FALSE(springing(p)) << c.frames;
  }

  // Bounces in a row: each multiplies the freshly reloaded gravity.
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  const float base = p->obj.gravity;
  ASSERT_GT(base, 0.0f);
  // No frame runs between the calls. Were the factor applied to the last result, five catches
  // would give 1.1 to the fifth power, about 1.61 times the base.
  for (int i = 0; i < 5; ++i) gmPlyCatch(p, 0.0f, -6.0f, 5, 0, 0.0f);
  EXPECT_FLOAT_EQ(p->obj.gravity, base * 1.1f);

  // Landing ends the bounce with the lock lifted and gravity restored.
  p->obj.moveFlags |= kGmMoveGround;
  gmPlyCatchMain(p);
  EXPECT_EQ(p->state, 0);
  EXPECT_EQ(p->controlLock, 0.0f);
  EXPECT_FLOAT_EQ(p->obj.gravity, base);
}

// With action bit 0x1000 the vertical speed goes into depth, signed against the player's own
// depth: -6 at z 5 gives speed.z -6, and at z -5 it gives 6, so both move towards z 0. The attack
// box must come out as it went in, active or not.
TEST_F(PlyCatchTest, CatchKeepsTheAttackAndTurnsDepthBumpersIntoDepth) {
  struct Case {
    bool attack;
    uint32_t action;
    float z;
    float vz, vy;
  };
  const Case cases[] = {
      {true, 0, 0.0f, 0.0f, -6.0f},
      {false, 0x1000, 5.0f, -6.0f, 0.0f},
      {false, 0x1000, -5.0f, 6.0f, 0.0f},
  };
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    if (c.attack) gmPlySetAttackBox(p);
    p->action |= c.action;
    p->obj.pos.z = c.z;
    gmPlyCatch(p, 0.0f, -6.0f, 5, 0, 0.0f);
    EXPECT_EQ((p->box[kGmPlyBoxAttack].flags & kGmHitActive) != 0, c.attack) << c.z;
    EXPECT_FLOAT_EQ(p->obj.speed.z, c.vz) << c.z;
    EXPECT_FLOAT_EQ(p->obj.speed.y, c.vy) << c.z;
  }
}

// The spin counts 60 frames in word[2]: 59 calls stay in state 117 and the 60th ends it. Leaving
// the ground or a ground speed of zero ends it sooner.
TEST_F(PlyCatchTest, CatcherSpinRunsOutOrBouncesOffTheGround) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  p->obj.moveFlags |= kGmMoveGround;
  gmPlyCatcherSpin(p, 6.0f, 0.0f, 20.0f);
  EXPECT_EQ(p->state, 117);
  EXPECT_EQ(p->motion, 27);
  EXPECT_EQ(p->obj.word[2].i, 60);
  EXPECT_EQ(p->controlLock, 20.0f);
  EXPECT_EQ(cues(), std::vector<std::string>{"Spin"});

  // Given by hand, since a zero ground speed would end the spin on the first call.
  p->obj.groundSpeed = 6.0f;
  for (int f = 0; f < 59; ++f) gmPlyCatcherSpinMain(p);
  EXPECT_EQ(p->state, 117);
  gmPlyCatcherSpinMain(p);
  EXPECT_EQ(p->state, 1);  // back to state 0, whose entry runs a moving player

  // Off the ground: a bounce of 5 frames along the ground speed.
  PlyRecord a;
  GM_PLY_WORK* q = a.p;
  q->obj.moveFlags |= kGmMoveGround;
  gmPlyCatcherSpin(q, 6.0f, 0.0f, 20.0f);
  q->obj.groundSpeed = 6.0f;
  q->obj.moveFlags &= ~kGmMoveGround;
  gmPlyCatcherSpinMain(q);
  EXPECT_EQ(q->state, 118);
  EXPECT_EQ(q->obj.word[2].i, 5);
  EXPECT_EQ(q->controlLock, 0.0f);
  // The same pose the catch gives for a looping 27, which is the spin's motion.
  EXPECT_EQ(q->motion, 39);

  // A stop ends it at once.
  PlyRecord s;
  gmPlyCatcherSpin(s.p, 0.0f, 0.0f, 0.0f);
  s.p->obj.groundSpeed = 0.0f;
  gmPlyCatcherSpinMain(s.p);
  EXPECT_EQ(s.p->state, 0);
}

// The hold lasts while the player is at most 54 away in x and 32 in y, both limits included.
// Beyond either, the player goes to state 0 and both move flags are undone: gravity on,
// kGmMoveNoMap off.
TEST_F(PlyCatchTest, CatcherHoldsWithin54By32) {
  struct Case {
    float dx, dy;
    bool held;
  };
  const Case cases[] = {{54.0f, 0.0f, true}, {54.01f, 0.0f, false}, {-54.0f, 32.0f, true},
                        {0.0f, -32.01f, false}, {0.0f, 0.0f, true}};
  for (const Case& c : cases) {
    GM_STAGE_OBJ_WORK* catcher = testHolderCreate(100.0f, 200.0f);
    ASSERT_NE(catcher, nullptr);
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.dispFlags |= kGmDispMirrorX;
    gmPlyCatcherHold(p, &catcher->obj, 3.0f, -2.0f);
    EXPECT_EQ(p->state, 119);
    EXPECT_EQ(p->motion, 39);
    EXPECT_FALSE(gmPlyFacingLeft(p));
    EXPECT_EQ(p->obj.moveFlags & kGmMoveGravity, 0u);
    EXPECT_NE(p->obj.moveFlags & kGmMoveNoMap, 0u);
    EXPECT_EQ(p->obj.speed.x, 3.0f);
    p->obj.pos.x = 100.0f + c.dx;
    p->obj.pos.y = 200.0f + c.dy;
    gmPlyCatcherHoldMain(p);
    EXPECT_EQ(p->state, c.held ? 119 : 0) << c.dx << " " << c.dy;
    EXPECT_EQ((p->obj.moveFlags & kGmMoveGravity) != 0, !c.held) << c.dx;
    EXPECT_EQ((p->obj.moveFlags & kGmMoveNoMap) != 0, c.held) << c.dx;
    if (c.held) {
      // Caught again by the same catcher: nothing changes.
      p->obj.speed.x = 9.0f;
      gmPlyCatcherHold(p, &catcher->obj, 3.0f, -2.0f);
      // A fresh entry would have written 3 again.
      EXPECT_EQ(p->obj.speed.x, 9.0f);
    }
  }
}

// Loading stops the player and switches gravity off; the two fire values then choose the way out.
// With a at 0 the shot goes up at speed b in state 121, with gravity back; otherwise it runs along
// the ground in state 122, facing by the sign of a.
TEST_F(PlyCatchTest, CatapultLoadsThenFiresUpOrAlong) {
  GM_STAGE_OBJ_WORK* catapult = testHolderCreate(0.0f, 0.0f);
  ASSERT_NE(catapult, nullptr);
  struct Case {
    float a, b;
    int32_t state;
    bool left;
  };
  const Case cases[] = {{0.0f, -12.0f, 121, false}, {8.0f, 0.0f, 122, false}, {-8.0f, 0.0f, 122, true}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->obj.groundSpeed = 4.0f;
    p->obj.flags |= kGmObjDefeated;
    gmPlyCatapultLoad(p, &catapult->obj);
    EXPECT_EQ(p->state, 120);
    EXPECT_EQ(p->motion, 26);
    EXPECT_EQ(p->obj.groundSpeed, 0.0f);
    EXPECT_EQ(p->obj.moveFlags & kGmMoveGravity, 0u);
    EXPECT_EQ(gmObjGet(p->holder), &catapult->obj);
    // Reading the cues also empties them, so the check after the shot sees the shot's cue alone.
    cues();
    gmPlyCatapultFire(p, c.a, c.b);
    EXPECT_EQ(p->state, c.state) << c.a;
    EXPECT_EQ(p->controlLock, 600.0f);
    EXPECT_EQ(cues(), std::vector<std::string>{"Catapult"});
    EXPECT_EQ(p->obj.flags & kGmObjDefeated, 0u);
    EXPECT_NE(p->box[kGmPlyBoxAttack].flags & kGmHitActive, 0u);
    if (c.a == 0.0f) {
      EXPECT_FLOAT_EQ(p->obj.speed.y, c.b);
      EXPECT_NE(p->obj.moveFlags & kGmMoveGravity, 0u);
    } else {
      EXPECT_EQ(gmPlyFacingLeft(p), c.left) << c.a;
      // Speed and ground contact are supplied by hand. The run lasts while the contact flag is set
      // and turns into the bounce of state 118 on the first call without it.
      p->obj.groundSpeed = c.a;
      p->obj.moveFlags |= kGmMoveGround;
      gmPlyCatapultRunMain(p);
      EXPECT_EQ(p->state, 122);  // still on the ground
      p->obj.moveFlags &= ~kGmMoveGround;
      gmPlyCatapultRunMain(p);
      EXPECT_EQ(p->state, 118);
    }
  }
}

}  // namespace
}  // namespace gmtest
