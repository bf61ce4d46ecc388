// The player's effect objects on a stage with its effect banks loaded: which
// row each attach function picks, the slot it takes, and the rule it lives by.
#include "game/player/draw/gmPlyEffObj.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyStreak.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmRand.h"
#include "game/player/draw/gmPlyDraw.h"
#include "game/player/base/gmPlyMotion.h"
#include "platform/plCallLog.h"
#include "tests/game/player/draw/gmPlyEffTestFixture.h"
#include "game/player/moves/gmPlyRunMotion.h"

namespace plyeff {
namespace {

// The common row depends on the owner: kind 0 gets 73, 84 with kGmPlyStSuper or 137 with
// kGmPlyMdCoopHold, and kind 2 gets 109. Riding mode A keeps row 73 and only changes the height.
TEST_F(PlyEffTest, JumpBallByKindFormAndMode) {
  // A failed ASSERT inside loadBanks would only leave loadBanks; the wrapper ends the test too, so
  // nothing is attached without its banks.
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  const struct {
    int kind;
    uint32_t status, mode;
    int32_t id;
    float offsetY;  // the instance offset y (the offset rule writes -y)
  } cases[] = {
      {0, 0, 0, 73, 5.0f},
      {0, kGmPlyStSuper, 0, 84, 5.0f},
      {0, 0, kGmPlyMdCoopHold, 137, 5.0f},
      {2, 0, 0, 109, 5.0f},
      {0, kGmPlyStRidingA, 0, 73, -1.0f},
  };
  for (const auto& c : cases) {
    GM_PLY_WORK* p = player(c.kind, 0);
    p->status = c.status;
    p->mode = c.mode;
    GM_EFF_WORK* e = gmPlyAttachJumpBall(p);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_TRUE(common(e, c.id)) << c.id;
    EXPECT_EQ(e->inst.offset.y, c.offsetY) << c.id;
    EXPECT_EQ(e->obj.parentOffset.z, 16.0f);
    EXPECT_EQ(e->obj.pauseLevel, 2);
    EXPECT_EQ(gmPlyEffInSlot(p, kGmPlyEffJumpBall), e);
    // The cases share player slot 0, so the old player and its effects go before the next pass
    // creates a new one.
    killObjects();
  }
  // The partner's ball keeps its row's offset.
  GM_PLY_WORK* q = player(1, 1);
  GM_EFF_WORK* e = gmPlyAttachJumpBall(q);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(common(e, 119));
  // A plain spawn of the same row supplies the expected offset, so this check does not depend on
  // the number stored in the row.
  EXPECT_EQ(e->inst.offset.y, gmEffSpawn(119, nullptr)->inst.offset.y);
}

TEST_F(PlyEffTest, JumpBallLivesWithItsPosesAndFollowsTheMotionFrame) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0);
  // State 17 with motion 26 is a pose the ball lives in. Motion 26 also selects the offset -1
  // instead of the 5 seen in the previous test.
  p->state = 17;
  p->motion = 26;
  p->status = kGmPlyStSuper;
  GM_EFF_WORK* ball = gmPlyAttachJumpBall(p);
  ASSERT_NE(ball, nullptr);
  // A second attach only re-offsets the live ball: motion 26 lowers it.
  ball->inst.offset.y = 99.0f;
  // Null means that no new effect was made, not that the call did nothing: the 99 written just
  // before is replaced.
  EXPECT_EQ(gmPlyAttachJumpBall(p), nullptr);
  EXPECT_EQ(ball->inst.offset.y, -1.0f);
  EXPECT_EQ(countCommon(84), 1);
  // The ball keeps its own time in word[2] and wraps it every 20 frames, so model frame 47 becomes
  // 47 - 2 * 20 = 7.
  p->obj.model->motionFrame[0] = 47.0f;
  fullFrame();
  EXPECT_FALSE(fading(ball));
  EXPECT_EQ(ball->obj.word[2].f, 7.0f);  // 47 mod 20
  // Out of the super form the super ball gives way to the normal one, which
  // takes over its time.
  p->status = 0;
  fullFrame();
  GM_EFF_WORK* normal = gmPlyEffInSlot(p, kGmPlyEffJumpBall);
  ASSERT_NE(normal, nullptr);
  EXPECT_TRUE(common(normal, 73));
  EXPECT_EQ(normal->obj.word[2].f, 7.0f);
  // The hand-over itself took one frame; the super ball is checked to be gone only after this
  // further one.
  fullFrame();
  EXPECT_EQ(countCommon(84), 0);
  // In the jump state but in a motion of none of its poses, the ball fades.
  p->motion = 20;
  fullFrame();
  EXPECT_TRUE(fading(normal));
}

TEST_F(PlyEffTest, DestroyClearsTheSlotOnlyWhileItHoldsTheEffect) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0);
  p->state = 10;
  GM_EFF_WORK* trail = gmPlyAttachSpinTrail(p);
  ASSERT_NE(trail, nullptr);
  EXPECT_EQ(gmPlyAttachSpinTrail(p), nullptr);  // a live trail: nothing
  // An unrelated effect is put in the trail's slot, so the trail is destroyed while the slot holds
  // somebody else's handle. Clearing the slot without comparing would lose that other effect.
  GM_EFF_WORK* other = gmEffSpawn(1, &p->obj);
  p->effSlot[kGmPlyEffSpinTrail] = gmObjHandle(&other->obj);
  trail->obj.flags |= kGmObjKill;
  fullFrame();
  fullFrame();
  EXPECT_EQ(gmPlyEffInSlot(p, kGmPlyEffSpinTrail), other);
  // The counterpart: this ball is still the one in its slot when it dies, so the slot must end up
  // empty.
  GM_EFF_WORK* ball = gmPlyAttachSpinBall(p, 0);
  ASSERT_NE(ball, nullptr);
  ball->obj.flags |= kGmObjKill;
  fullFrame();
  fullFrame();
  EXPECT_FALSE(p->effSlot[kGmPlyEffSpinBall]);
}

TEST_F(PlyEffTest, SpinTrailFadesTheFrameAfterItsStates) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(1, 1);
  p->state = 10;
  GM_EFF_WORK* trail = gmPlyAttachSpinTrail(p);
  ASSERT_NE(trail, nullptr);
  EXPECT_TRUE(common(trail, 120));
  EXPECT_EQ(trail->inst.offset.y, -4.0f);  // the partner outside its co-op states
  // The trail survives a change between any of these four states. Each one gets a full frame,
  // because the effect looks at its owner's state when it is updated and not when the state is
  // written.
  for (int32_t s : {10, 53, 56, 117}) {
    p->state = s;
    fullFrame();
    EXPECT_FALSE(fading(trail)) << s;
  }
  p->state = 0;
  fullFrame();
  EXPECT_TRUE(fading(trail));
}

TEST_F(PlyEffTest, FootstepsFollowTheWaterCase) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));  // zone kind 0
  GM_PLY_WORK* p = player(0, 0, 200, 300);
  p->motion = 20;
  // World y grows downward, so the player at 300 is 100 below the line. Without kGmPlyStUnderWater
  // the step is still the dry one: depth alone does not choose the under-water effect.
  gmWaterLevel = 200;
  GM_EFF_WORK* dry = gmPlyEffStepWalk(p);
  ASSERT_NE(dry, nullptr);
  EXPECT_TRUE(common(dry, 58));
  fullFrame();
  EXPECT_FALSE(fading(dry));
  // Diving below the line ends the step and starts the under-water one.
  p->status |= kGmPlyStUnderWater;
  // One frame does both halves of the change: the dry step starts to fade and its slot already
  // holds the zone's column 32.
  fullFrame();
  EXPECT_TRUE(fading(dry));
  GM_EFF_WORK* wet = gmPlyEffInSlot(p, kGmPlyEffFootstep);
  ASSERT_NE(wet, nullptr);
  EXPECT_TRUE(zone(wet, 32));
  fullFrame();
  EXPECT_FALSE(fading(wet));
  // Within 4 units of the line is not deep.
  p->obj.pos.y = 203.9f;
  // The depth is 203.9 - 200 = 3.9, just inside the limit of 4, so the common step returns
  // although the under-water flag is still set.
  fullFrame();
  EXPECT_TRUE(fading(wet));
  EXPECT_TRUE(common(gmPlyEffInSlot(p, kGmPlyEffFootstep), 58));
  // A step of another motion ends, and none in riding mode A.
  p->motion = 21;
  fullFrame();
  EXPECT_TRUE(fading(gmPlyEffInSlot(p, kGmPlyEffFootstep)) || !gmPlyEffInSlot(p, kGmPlyEffFootstep));
  p->status |= kGmPlyStRidingA;
  EXPECT_EQ(gmPlyEffStepRun(p), nullptr);
}

TEST_F(PlyEffTest, StagesPastTheTablesHaveNoZoneEffects) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(4));  // zone kind 1
  GM_PLY_WORK* p = player(0, 0);
  p->motion = 20;
  EXPECT_TRUE(zone(gmPlyEffStepWalk(p), 70));
  killObjects();
  p = player(0, 0);
  // Only gmStageNo changes here; the banks of stage 4 stay loaded. The stage kind becomes -1, and
  // the step falls back to the common row 58 instead of reading a zone table.
  for (int16_t stage : {42, 47}) {
    gmStageNo = stage;
    EXPECT_EQ(gmPlyStageKind(), -1);
    // The slot still refers to the footstep of the previous pass, so the handle is emptied to give
    // both stages the same start.
    p->effSlot[kGmPlyEffFootstep] = GM_OBJ_HANDLE{};
    EXPECT_TRUE(common(gmPlyEffStepWalk(p), 58)) << stage;
    EXPECT_EQ(gmPlyEffBrakeSpray(p) != nullptr, true);
  }
}

TEST_F(PlyEffTest, BurnerModesAndTimes) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  // Kinds 0 and 1 have no burner, so the call must answer null for them whatever the mode.
  for (int kind : {0, 1}) EXPECT_EQ(gmPlyAttachBurner(player(kind, kind), 0, 0, 0), nullptr);
  GM_PLY_WORK* r = player(2, 2);
  r->motion = 20;
  GM_EFF_WORK* b0 = gmPlyAttachBurner(r, 0, 0, 0);
  ASSERT_NE(b0, nullptr);
  EXPECT_TRUE(common(b0, 105));
  EXPECT_EQ(b0->obj.flags & kGmObjFollowParent, 0u);
  EXPECT_EQ(gmPlyAttachBurner(r, 0, 0, 0), nullptr);  // same mode: it stays
  // The second argument is the mode and the third the life time in frames. Another mode replaces
  // the live burner: the old one is marked to be killed next, and the slot passes to the new one
  // at once.
  GM_EFF_WORK* b1 = gmPlyAttachBurner(r, 1, 3, 0);
  ASSERT_NE(b1, nullptr);
  EXPECT_TRUE(common(b1, 106));
  EXPECT_NE(b0->obj.flags & kGmObjKillNext, 0u);
  EXPECT_EQ(gmPlyEffInSlot(r, kGmPlyEffBurner), b1);
  // A time of 3 ends it on the third frame.
  fullFrame();
  fullFrame();
  EXPECT_EQ(b1->obj.flags & (kGmObjKill | kGmObjKillNext), 0u);
  fullFrame();
  EXPECT_NE(b1->obj.flags & (kGmObjKill | kGmObjKillNext), 0u);
  // Lets the timed burner disappear completely, so the next attach does not meet it in the slot.
  for (int i = 0; i < 3; ++i) fullFrame();
  // Time 0 lives as long as its motions or states.
  GM_EFF_WORK* b = gmPlyAttachBurner(r, 0, 0, 0);
  ASSERT_NE(b, nullptr);
  // Thirty frames is ten times the limit used above. Motion 20 holds the flame all that time,
  // which shows that 0 means no timer and not a timer that has run out.
  for (int i = 0; i < 30; ++i) fullFrame();
  EXPECT_EQ(b->obj.flags & (kGmObjKill | kGmObjKillNext), 0u);
  // Motion 0 no longer holds the flame, so state 14 has to do it alone; either condition is
  // enough. State 15 satisfies neither, and the burner ends on the next frame.
  r->motion = 0;
  r->state = 14;  // mode 0's state keeps it
  fullFrame();
  EXPECT_EQ(b->obj.flags & (kGmObjKill | kGmObjKillNext), 0u);
  r->state = 15;
  fullFrame();
  EXPECT_NE(b->obj.flags & (kGmObjKill | kGmObjKillNext), 0u);
}

TEST_F(PlyEffTest, InvincibilitySparklesEvery15And70Frames) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0);
  // Far longer than the 70 frames run below, so the timer cannot end the sparkles before it is set
  // to 0 by hand.
  p->invincibleTimer = 600.0f;
  GM_EFF_WORK* holder = gmPlyEffInvincible(p);
  ASSERT_NE(holder, nullptr);
  GM_EFF_WORK* glow = gmPlyEffInvincibleGlow(p);
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(countCommon(46), 1);
  EXPECT_EQ(countCommon(45), 1);
  for (int i = 0; i < 70; ++i) fullFrame();
  // Creation gives one sparkle at once, then 70 / 15 gives 4 whole periods, so 5 in all. The
  // glow's period fits exactly once, so it has 2. The counts include the earlier ones, which must
  // still be alive.
  EXPECT_EQ(countCommon(46), 1 + 4);  // frames 15, 30, 45, 60
  EXPECT_EQ(countCommon(45), 1 + 1);  // frame 70
  // Bit 0x4 of extra hides the sparkles but does not end them. Ending is left to the timer, which
  // also kills the two objects that spawn them.
  p->extra |= 0x4;
  fullFrame();
  EXPECT_NE(findCommon(46)->obj.dispFlags & kGmDispHidden, 0u);
  p->invincibleTimer = 0.0f;
  fullFrame();
  EXPECT_TRUE(fading(findCommon(46)));
  EXPECT_NE(holder->obj.flags & kGmObjKill, 0u);
  EXPECT_NE(glow->obj.flags & kGmObjKill, 0u);  // the glow ends with the timer too
}

TEST_F(PlyEffTest, BarrierLayersAndTheirBreak) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  // The barrier is broken in both passes by clearing its status flag. Bit 0x2 of extra suppresses
  // only the burst of row 6; the two layers end the same way with or without it.
  for (uint32_t hidden : {0u, 0x2u}) {
    GM_PLY_WORK* p = player(0, 0);
    p->status = kGmPlyStBarrier;
    gmPlyEffBarrier(p);
    // gmPlyEffBarrier makes two effects and the test keeps no pointer from it, so the layers are
    // found by their rows, 4 outside and 5 inside.
    GM_EFF_WORK* outer = findCommon(4);
    GM_EFF_WORK* inner = findCommon(5);
    ASSERT_TRUE(outer && inner);
    fullFrame();
    // The main2 callback tells the layers' phase: it is replaced by gmObjKillAfterMotion once the
    // barrier is lost, so they play their motion out instead of vanishing.
    EXPECT_EQ(outer->obj.main2 == gmObjKillAfterMotion, false);
    p->extra = hidden;
    p->status = 0;
    fullFrame();
    EXPECT_EQ(outer->obj.main2, gmObjKillAfterMotion);
    EXPECT_EQ(inner->obj.main2, gmObjKillAfterMotion);
    EXPECT_EQ(countCommon(6), hidden ? 0 : 1) << hidden;
    // Takes the player out of slot 0 before the objects are killed, because the next pass creates
    // another one there.
    gmPlySlotSet(0, nullptr);
    killObjects();
  }
}

TEST_F(PlyEffTest, LockOnMarkerOnTheTargetThenItsFade) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  // Static, because the player keeps a pointer to the table. Only state 17 gets check bit 0x10;
  // the other entries stay zero.
  static GM_PLY_STATE_ATTR attrs[kGmPlyStates] = {};
  attrs[17].checkMask = 0x10;
  GM_PLY_WORK* p = player(0, 0);
  p->attrTbl = attrs;
  p->state = 17;
  GM_OBJ_WORK* t = gmObjCreate(0x1500, 3, 2, sizeof(GM_OBJ_WORK));
  t->kind = 2;
  t->flags |= kGmObjNoCull;
  static GM_HIT_BOX box;
  // The marker sits at the middle of the box: x is (-10 + 14) / 2 = 2 and y is (-30 + 2) / 2 =
  // -14, the two offsets expected below.
  gmHitBoxSet(&box, -10, -30, 14, 2, -8, 8);
  t->boxes = &box;
  t->boxCount = 1;
  p->target = gmObjHandle(t);
  GM_EFF_WORK* mark = gmPlyLockOn(p);
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(common(mark, 101));
  EXPECT_EQ(gmObjGet(mark->obj.parent), t);
  EXPECT_EQ(mark->obj.parentOffset.x, 2.0f);
  EXPECT_EQ(mark->obj.parentOffset.y, -14.0f);
  EXPECT_EQ(mark->inst.camIndex, 11);
  // Drawn, the marker keeps its size by the distance from the stage camera's
  // eye (world y grows downward); without a camera the scale is left alone.
  const GM_VEC3 at{0.0f, 0.0f, 0.0f};
  ASSERT_EQ(gmCameraCreate(0, &at, 0, 0x1000), 0);
  GM_CAMERA* cam = gmCameraGet(0);
  // The marker's draw finds its camera through this global index, so the old value is kept and
  // restored after the scale checks.
  const int32_t camBefore = gmObjSys.camIndex;
  gmObjSys.camIndex = 0;
  mark->obj.pos = GM_VEC3{30.0f, -40.0f, 0.0f};
  struct EyeCase {
    GM_VEC3 eye;
    float scale;
  };
  // The marker at y -40 is at 40 in the camera's axes, so these eyes are 512, 256, 128 and 0 away.
  // The scale is the distance over 256, giving 2, 1 and 0.5; at distance 0 it is 1, so the marker
  // does not collapse.
  for (const EyeCase& c : {EyeCase{{30.0f, 40.0f, 512.0f}, 2.0f}, EyeCase{{30.0f, 40.0f, -256.0f}, 1.0f},
                           EyeCase{{30.0f, 40.0f + 128.0f, 0.0f}, 0.5f}, EyeCase{{30.0f, 40.0f, 0.0f}, 1.0f}}) {
    cam->eye = c.eye;
    mark->obj.draw(&mark->obj);
    EXPECT_FLOAT_EQ(mark->obj.scale.x, c.scale) << c.eye.y << " " << c.eye.z;
    EXPECT_FLOAT_EQ(mark->obj.scale.z, c.scale);
  }
  gmObjSys.camIndex = -1;
  // 3 is a marker value that none of the distances above produces, so it shows that the draw did
  // not write the scale.
  mark->obj.scale = GM_VEC3{3.0f, 3.0f, 3.0f};
  mark->obj.draw(&mark->obj);
  EXPECT_EQ(mark->obj.scale.x, 3.0f);
  mark->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  gmCameraTaskEnd();
  gmObjSys.camIndex = camBefore;
  fullFrame();
  EXPECT_EQ(mark->obj.flags & kGmObjKill, 0u);
  // The homing runs: the marker ends and the fading one takes its place.
  p->status |= 0x80;
  fullFrame();
  EXPECT_NE(mark->obj.flags & kGmObjKill, 0u);
  GM_EFF_WORK* fade = findCommon(100);
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->obj.parentOffset.y, -14.0f);
  EXPECT_EQ(fade->obj.draw, mark->obj.draw);  // the fading marker keeps the placement
  // The box belongs to the test, so the target lets go of it before the fixture destroys the
  // object.
  t->boxes = nullptr;
  t->boxCount = 0;
}

TEST_F(PlyEffTest, ScatterStepsTheMainSequenceThreeTimes) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0, 100, 200);
  gmRandSeed = 12345;
  // The test steps a copy of the seed in the order x, y, z that the effect must use. Equal seeds
  // afterwards show that exactly three steps were taken; an extra one would shift every later
  // random value of the main sequence.
  uint32_t seed = 12345;
  // The mask gives 0 to 31, so x and y are spread over -15 to 16. The depth below is 4 to 35 and
  // thus stays positive.
  const float dx = float(int32_t(gmRandStep(seed) & 0x1f) - 15);
  const float dy = float(int32_t(gmRandStep(seed) & 0x1f) - 15);
  const float dz = float(int32_t(gmRandStep(seed) & 0x1f) + 4);
  GM_EFF_WORK* e = gmPlyEffScatter(p);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(common(e, 103));
  EXPECT_EQ(gmRandSeed, seed);
  EXPECT_EQ(e->obj.pos.x, 100.0f + dx);
  EXPECT_EQ(e->obj.pos.y, 200.0f + dy);
  EXPECT_EQ(e->obj.pos.z, dz);
  p->status |= kGmPlyStUnderWater;
  EXPECT_TRUE(common(gmPlyEffScatter(p), 104));
}

TEST_F(PlyEffTest, DashRingGrowsFadesAndHandsOverAfterTheSuperForm) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0);
  p->motion = 28;
  p->status = kGmPlyStSuper;
  p->obj.dispFlags |= kGmDispMirrorX;  // facing left: depth negated
  GM_EFF_WORK* ring = gmPlyEffDashRing(p);
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(common(ring, 90));
  // Written by the offset rule: (x, -y, z) in world axes, else (-z, -y, x).
  const bool world = (ring->obj.dispFlags & 0x400000u) != 0;
  // Display flag 0x400000 tells which axes the row uses. With it the mirrored depth stands in z as
  // -14; without it the rule writes -z into x, so the same depth reads 14.
  EXPECT_EQ(world ? ring->inst.offset.z : ring->inst.offset.x, world ? -14.0f : 14.0f);
  EXPECT_EQ(ring->inst.offset.y, -2.0f);
  const float scale = ring->obj.scale.x;
  fullFrame();
  // A frame adds 0.05 to the scale and takes one from the remaining time in word[2], which goes
  // from 15 to 14.
  EXPECT_FLOAT_EQ(ring->obj.scale.x, scale + 0.05f);
  EXPECT_EQ(ring->obj.word[2].f, 14.0f);
  // Out of the super form the normal ring takes its scale and time (and,
  // made within the object pass, runs its first frame at once).
  p->status = 0;
  fullFrame();
  GM_EFF_WORK* normal = gmPlyEffInSlot(p, kGmPlyEffDashRing);
  ASSERT_NE(normal, nullptr);
  EXPECT_TRUE(common(normal, 78));
  // The time drops by two in this one frame, 14 to 12, because both rings count; the scale grows
  // only once, from + 0.05 to + 0.1.
  EXPECT_EQ(normal->obj.word[2].f, 12.0f);
  EXPECT_FLOAT_EQ(normal->obj.scale.x, scale + 0.1f);
  // It fades out when its 15 frames have run.
  for (int i = 0; i < 11; ++i) fullFrame();
  EXPECT_FALSE(fading(normal));
  // 12 frames were left at the hand-over. After the 11 above one remains, and this one uses it up.
  fullFrame();
  EXPECT_TRUE(fading(normal));
}

TEST_F(PlyEffTest, TopRunFollowsTheFacing) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  EXPECT_EQ(gmPlyEffTopRun(player(2, 2)), nullptr);
  GM_PLY_WORK* p = player(0, 0);
  p->motion = 22;
  GM_EFF_WORK* right = gmPlyEffTopRun(p);
  ASSERT_NE(right, nullptr);
  EXPECT_TRUE(common(right, 56));
  fullFrame();
  EXPECT_FALSE(fading(right));
  // Turning round does not flip the effect: the right-hand row 56 fades, and row 55 for the left
  // is spawned in the same frame.
  p->obj.dispFlags |= kGmDispMirrorX;
  fullFrame();
  EXPECT_TRUE(fading(right));
  GM_EFF_WORK* left = findCommon(55);
  ASSERT_NE(left, nullptr);
  // State 110 only hides the effect, which stays alive. It takes a motion other than 22 to end it.
  p->state = 110;
  fullFrame();
  EXPECT_NE(left->obj.dispFlags & kGmDispHidden, 0u);
  p->motion = 21;
  fullFrame();
  EXPECT_TRUE(fading(left));
}

TEST_F(PlyEffTest, SpinBallTypesAndTheSuperHandOver) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  // For kind 0 the type selects row 73, 77 or 139, and only type 2 is raised, by 9. Row 73 is also
  // the jump ball's, but here it keeps offset 0.
  const struct {
    int kind;
    int32_t type;
    int32_t id;
    float offsetY;
  } cases[] = {{0, 0, 73, 0.0f}, {0, 1, 77, 0.0f}, {0, 2, 139, 9.0f}, {1, 1, 121, -4.0f}, {2, 0, 109, 0.0f}};
  for (const auto& c : cases) {
    GM_PLY_WORK* p = player(c.kind, c.kind);
    GM_EFF_WORK* e = gmPlyAttachSpinBall(p, c.type);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_TRUE(common(e, c.id)) << c.id;
    EXPECT_EQ(e->inst.offset.y, c.offsetY) << c.id;
    EXPECT_EQ(gmPlyAttachSpinBall(p, c.type), nullptr);  // a live ball: nothing
    gmPlySlotSet(c.kind, nullptr);
    killObjects();
  }
  GM_PLY_WORK* p = player(0, 0);
  // State 10 keeps the ball alive, so the first change below comes from the form alone: type 1 is
  // row 86 in the super form and 77 outside it. The ball fades only when the state changes too.
  p->state = 10;
  p->status = kGmPlyStSuper;
  GM_EFF_WORK* ball = gmPlyAttachSpinBall(p, 1);
  ASSERT_TRUE(common(ball, 86));
  fullFrame();
  EXPECT_FALSE(fading(ball));
  p->status = 0;
  fullFrame();
  EXPECT_TRUE(common(gmPlyEffInSlot(p, kGmPlyEffSpinBall), 77));
  p->state = 0;
  fullFrame();
  EXPECT_TRUE(fading(gmPlyEffInSlot(p, kGmPlyEffSpinBall)));
}

TEST_F(PlyEffTest, PlainEffectsByZoneAndTheirStates) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(4));  // zone kind 1
  GM_PLY_WORK* p = player(0, 0);
  p->state = 9;
  GM_EFF_WORK* spray = gmPlyEffBrakeSpray(p);
  EXPECT_TRUE(zone(spray, 68));
  GM_EFF_WORK* dust = gmPlyEffBrakeDust(p);
  EXPECT_TRUE(common(dust, 14));
  EXPECT_EQ(dust->obj.parentOffset.z, 16.0f);
  // The state moves on before any frame has run, so the next frame finds the spray out of its
  // state 9 and the take-off effect within its own.
  p->state = 17;
  GM_EFF_WORK* takeoff = gmPlyEffTakeoff(p);
  EXPECT_TRUE(zone(takeoff, 30));
  fullFrame();
  EXPECT_TRUE(fading(spray));  // out of state 9
  EXPECT_FALSE(fading(takeoff));
  // The dust does not watch its owner, so unlike the spray it is not tied to state 9.
  EXPECT_NE(dust->obj.main2, gmEffFollowParent);  // no watcher
  // Under water: no spray and no take-off; riding mode A: no dust.
  p->status = kGmPlyStUnderWater;
  EXPECT_EQ(gmPlyEffBrakeSpray(p), nullptr);
  EXPECT_EQ(gmPlyEffTakeoff(p), nullptr);
  p->status = kGmPlyStRidingA;
  EXPECT_EQ(gmPlyEffBrakeDust(p), nullptr);
  EXPECT_EQ(gmPlyEffBalance(player(2, 2)), nullptr);
}

TEST_F(PlyEffTest, NamedEffectsRunOrAreLogged) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* r = player(2, 2);
  // Motion 20 is one that both the walking step and burner mode 0 live in.
  r->motion = 20;
  plCallLogBegin();
  gmPlyEffect(r, "gmPlyEffStepWalk");
  gmPlyEffect(r, "gmPlyAttachBurner");
  gmPlyEffect(r, "gmPlyEffFlight");
  gmPlyEffect(r, "gmPlyEffReaction3");
  // Three of the four names run and leave an effect behind, which the checks below look up. Only
  // the Reaction3 call reaches the log, as its name followed by 2.
  const std::vector<std::string> log = plCallLogEnd();
  EXPECT_TRUE(common(gmPlyEffInSlot(r, kGmPlyEffFootstep), 58));
  EXPECT_TRUE(common(gmPlyEffInSlot(r, kGmPlyEffBurner), 105));
  EXPECT_EQ(countCommon(132), 1);  // facing right
  EXPECT_EQ(log, (std::vector<std::string>{"gmPlyEffReaction3 2"}));
}

TEST_F(PlyEffTest, StateBoundEffectsLiveWhileTheirPoses) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));  // zone kind 0
  gmWaterLevel = 100;
  using Attach = GM_EFF_WORK* (*)(GM_PLY_WORK*);
  const struct {
    const char* name;
    Attach attach;
    // Zone columns are stored as -(column + 1), so that column 0 would still be negative: 67
    // becomes -68, and the check turns it back with 68 - 1 = 67.
    int32_t id;  // common row, or -(zone column + 1)
    // The pose the effect must survive a frame in. The end pair is the pose that ends it, and some
    // rows change only half of it: the wake stays in state 29 and ends through motion 56.
    int32_t state, motion;
    float speedX;
    int32_t endState, endMotion;
  } cases[] = {
      {"hold", gmPlyEffDashHold, 74, 12, 0, 0, 10, 0},
      {"charge", gmPlyEffDashCharge, 75, 11, 0, 0, 10, 0},
      {"push back", gmPlyEffPushBack, 96, 129, 0, 0, 129, 0},
      {"wake", gmPlyEffWaterRunWake, -(67 + 1), 29, 0, 0, 29, 56},
      {"swim trail", gmPlyEffSwimTrail, 126, 36, 0, 0, 37, 0},
      {"carry pull", gmPlyEffCarryPull, 124, 62, 114, 0, 62, 0},
      {"coop power", gmPlyEffCoopPower, 156, 79, 70, 0, 81, 70},
  };
  for (const auto& c : cases) {
    GM_PLY_WORK* p = player(0, 0, 200, 300);
    p->state = c.state;
    p->motion = c.motion;
    GM_EFF_WORK* e = c.attach(p);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_TRUE(c.id >= 0 ? common(e, c.id) : zone(e, -c.id - 1)) << c.name;
    fullFrame();
    EXPECT_FALSE(fading(e)) << c.name;
    p->state = c.endState;
    p->motion = c.endMotion;
    // The push back effect keeps its state 129 in this table, so it is the horizontal speed that
    // has to end it.
    if (c.attach == gmPlyEffPushBack) p->obj.speed.x = 1.0f;
    fullFrame();
    EXPECT_TRUE(fading(e)) << c.name;
    gmPlySlotSet(0, nullptr);
    killObjects();
  }
  // Deep under water the spin dash dust is the zone's own.
  GM_PLY_WORK* p = player(0, 0, 200, 300);
  // The player is at 300 with the line at 100, so it is deep as well as flagged. Both dash effects
  // then take zone columns, 33 and 34, instead of the common rows 74 and 75.
  p->status = kGmPlyStUnderWater;
  EXPECT_TRUE(zone(gmPlyEffDashHold(p), 33));
  EXPECT_TRUE(zone(gmPlyEffDashCharge(p), 34));
  // The swim trail needs the water: above the line it fades.
  p->status = 0;
  p->state = 36;
  GM_EFF_WORK* trail = gmPlyEffSwimTrail(p);
  // Smaller y is higher, so 99 is just above the line at 100. State 36 still holds, which leaves
  // the water as the reason for the fade.
  p->obj.pos.y = 99.0f;
  fullFrame();
  EXPECT_TRUE(fading(trail));
}

TEST_F(PlyEffTest, LandDustByZoneKind) {
  // Stages 0, 4 and 5 each use a different zone column, while stage 16 has no landing dust and the
  // call answers null.
  const struct {
    int16_t stage;
    int32_t column;  // -1: none
  } cases[] = {{0, 2}, {4, 11}, {5, 35}, {16, -1}};
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(loadBanks(c.stage));
    GM_PLY_WORK* p = player(0, 0);
    GM_EFF_WORK* e = gmPlyEffLandDust(p);
    if (c.column < 0) {
      EXPECT_EQ(e, nullptr) << c.stage;
    } else {
      EXPECT_TRUE(zone(e, c.column)) << c.stage;
    }
    gmPlySlotSet(0, nullptr);
    killObjects();
    // The next pass loads other banks, so the common, zone and boss banks must be released first.
    // The release is spread over frames, and && asks a later step only once the earlier ones have
    // answered 1. The effects were killed before, as they draw from these banks.
    ASSERT_TRUE(until([] {
      return gmEffCommonReleaseStep() == 1 && gmEffZoneReleaseStep() == 1 && gmEffBossReleasePoll() == 1;
    }));
  }
}

TEST_F(PlyEffTest, WaterLineEffects) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0, 200, 300);
  EXPECT_EQ(gmPlyEffSurfaceSplash(p), nullptr);  // no water
  gmWaterLevel = 200;
  GM_EFF_WORK* splash = gmPlyEffSurfaceSplash(p);
  ASSERT_NE(splash, nullptr);
  // The splash appears on the water line, not at the player 100 units below it.
  EXPECT_EQ(splash->obj.pos.y, 200.0f);
  // A bubble rises from the player to 8 below the line, then ends.
  GM_EFF_WORK* bubble = gmPlyEffBubble(p);
  ASSERT_NE(bubble, nullptr);
  EXPECT_FALSE(bubble->obj.parent);
  // The limit of 200 frames keeps a bubble that never ends from hanging the test. On the way up it
  // must not pass the line, and its sideways speed stays within 0.5.
  for (int i = 0; i < 200 && !(bubble->obj.flags & kGmObjKill); ++i) {
    fullFrame();
    EXPECT_GE(bubble->obj.pos.y, 200.0f);
    EXPECT_GE(bubble->obj.speed.x, -0.5f);
    EXPECT_LE(bubble->obj.speed.x, 0.5f);
  }
  EXPECT_NE(bubble->obj.flags & kGmObjKill, 0u);
  EXPECT_LE(bubble->obj.pos.y, 208.0f);
  // The countdown digit: 27 + n, the partner's 113 + n; it ends when the
  // player leaves the water.
  GM_EFF_WORK* digit = gmPlyEffAirCount(p, 3);
  // The digit selects the row: 27 + 3 = 30 here, and 113 + 0 = 113 for the partner below.
  EXPECT_TRUE(common(digit, 30));
  EXPECT_TRUE(common(gmPlyEffAirCount(player(1, 1, 200, 300), 0), 113));
  p->airLimit = 1800.0f;
  p->airTimer = 1200.0f;
  fullFrame();
  EXPECT_EQ(digit->obj.flags & kGmObjKill, 0u);
  // 150 is above the line at 200, so the digit is killed at once, although the timer has not
  // changed.
  p->obj.pos.y = 150.0f;
  fullFrame();
  EXPECT_NE(digit->obj.flags & kGmObjKill, 0u);
}

TEST_F(PlyEffTest, DashEffectsTurnTowardTheirWay) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0, 200, 300);
  p->obj.speed = GM_VEC3{0, -4, 0};  // straight up: a quarter turn
  GM_EFF_WORK* dash = gmPlyEffAirDash(p);
  ASSERT_NE(dash, nullptr);
  // A full turn is 0x10000. In world axes the quarter turn is written to angle[2] as it is;
  // otherwise it goes negated into angle[0], 0x10000 - 0x4000 = 0xc000.
  if (dash->obj.dispFlags & 0x400000u) { EXPECT_EQ(dash->inst.angle[2], 0x4000); }
  else EXPECT_EQ(dash->inst.angle[0], 0xc000);
  // The homing dash aims at the target's box centre and ends with state 19.
  GM_OBJ_WORK* t = gmObjCreate(0x1500, 3, 2, sizeof(GM_OBJ_WORK));
  t->kind = 2;
  t->flags |= kGmObjNoCull;
  // Level with the player and 100 to its right, with a box centred on the object, so the aim angle
  // is 0 in both axis layouts.
  t->pos = GM_VEC3{300, 300, 0};
  static GM_HIT_BOX box;
  gmHitBoxSet(&box, -10, -10, 10, 10, -8, 8);
  t->boxes = &box;
  t->boxCount = 1;
  p->target = gmObjHandle(t);
  p->state = 19;
  // Two effects come from this call, rows 36 and 37, so both are looked up by row.
  gmPlyEffHomingDash(p);
  GM_EFF_WORK* aim = findCommon(36);
  ASSERT_NE(aim, nullptr);
  if (aim->obj.dispFlags & 0x400000u) { EXPECT_EQ(aim->inst.angle[2], 0); }
  else EXPECT_EQ(aim->inst.angle[0], 0);
  EXPECT_EQ(findCommon(37)->obj.parentOffset.z, 32.0f);
  p->state = 0;
  fullFrame();
  EXPECT_EQ(aim->obj.main2, gmObjKillAfterMotion);
  t->boxes = nullptr;
  t->boxCount = 0;
  // Leaving the super form on the cart: the revert stands at the cart.
  p->status = kGmPlyStCart;
  p->cartMatrix.m[12] = 40.0f;
  // The matrix has y pointing up while object positions have it pointing down, so -50 here becomes
  // 50 in the effect's position.
  p->cartMatrix.m[13] = -50.0f;
  GM_EFF_WORK* revert = gmPlyEffRevert(p);
  ASSERT_NE(revert, nullptr);
  EXPECT_EQ(revert->obj.pos.x, 40.0f);
  EXPECT_EQ(revert->obj.pos.y, 50.0f);
  EXPECT_EQ(revert->obj.flags & kGmObjFollowParent, 0u);
}

TEST_F(PlyEffTest, SuperAuraVariantsHandTheSlotOn) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0);
  EXPECT_EQ(gmPlyEffSuperAuraRun(p), nullptr);  // only in the super form
  p->status = kGmPlyStSuper;
  GM_EFF_WORK* base = gmPlyEffSuperAura(p);
  EXPECT_TRUE(common(base, 0));
  GM_EFF_WORK* run = gmPlyEffSuperAuraRun(p);
  ASSERT_TRUE(common(run, 3));
  EXPECT_EQ(gmPlyEffSuperAuraRun(p), nullptr);  // already in the slot
  GM_EFF_WORK* air = gmPlyEffSuperAuraAir(p);
  ASSERT_TRUE(common(air, 145));
  // The air variant consists of two effects and returns only the first, so the second has to be
  // found by its row.
  GM_EFF_WORK* air2 = findCommon(146);
  ASSERT_NE(air2, nullptr);
  fullFrame();
  EXPECT_TRUE(fading(run));  // the slot went to the air variant
  EXPECT_FALSE(fading(air));
  EXPECT_FALSE(fading(air2));
  // The stand variant of an airborne owner turns toward its way by 0x200.
  GM_EFF_WORK* stand = gmPlyEffSuperAuraStand(p);
  ASSERT_NE(stand, nullptr);
  p->obj.speed = GM_VEC3{0, -4, 0};
  fullFrame();
  EXPECT_TRUE(fading(air));
  EXPECT_TRUE(fading(air2));
  // An upward speed stands for a quarter turn, 0x4000, but one frame turns the effect by a single
  // step of 0x200.
  EXPECT_EQ(stand->inst.angle[2], 0x200);
  // Bit 0x80 of extra hides the aura while the form lasts; it does not end it.
  p->extra |= 0x80;
  fullFrame();
  EXPECT_NE(stand->obj.dispFlags & kGmDispHidden, 0u);
  // Out of the super form every layer fades.
  p->status = 0;
  fullFrame();
  EXPECT_TRUE(fading(stand));
  EXPECT_TRUE(fading(base));
  // No air variant from stage 28 on.
  p->status = kGmPlyStSuper;
  gmStageNo = 28;
  // The form is super again, so the stage number alone makes this null.
  EXPECT_EQ(gmPlyEffSuperAuraAir(p), nullptr);
}

TEST_F(PlyEffTest, RollDustAndWaterRunFollowTheWater) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));  // zone kind 0
  gmWaterLevel = 200;
  GM_PLY_WORK* p = player(0, 0, 200, 300);
  p->state = 10;
  GM_EFF_WORK* dry = gmPlyEffRollDust(p);
  ASSERT_TRUE(common(dry, 57));
  fullFrame();
  EXPECT_FALSE(fading(dry));
  p->status |= kGmPlyStUnderWater;
  fullFrame();
  EXPECT_TRUE(fading(dry));
  GM_EFF_WORK* wet = nullptr;
  // The replacement dust is spawned by the running effect and not returned, so the object list is
  // searched for column 31. The kind is tested before zone looks at the object, since other kinds
  // are not a GM_EFF_WORK.
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
    if (o->kind == kGmEffKind && zone(reinterpret_cast<GM_EFF_WORK*>(o), 31)) wet = reinterpret_cast<GM_EFF_WORK*>(o);
  ASSERT_NE(wet, nullptr);
  EXPECT_EQ(wet->obj.word[0].i, 1);
  p->state = 0;
  fullFrame();
  EXPECT_TRUE(fading(wet));
  // The water-run splash: by speed band, on the water line.
  GM_PLY_WORK* q = player(1, 1, 300, 202);
  q->obj.moveFlags |= kGmMoveGround;
  q->obj.groundSpeed = 0.5f;
  EXPECT_EQ(gmPlyEffWaterRun(q), nullptr);  // too slow
  q->obj.groundSpeed = 2.0f;
  GM_EFF_WORK* slow = gmPlyEffWaterRun(q);
  ASSERT_TRUE(zone(slow, 36));
  EXPECT_EQ(slow->obj.pos.y, 200.0f);
  // Only the size of the speed counts: 5 to the left is in the faster band and swaps column 36 for
  // 35 in the same slot.
  q->obj.groundSpeed = -5.0f;
  fullFrame();
  EXPECT_TRUE(fading(slow));
  GM_EFF_WORK* fast = gmPlyEffInSlot(q, kGmPlyEffWaterRun);
  ASSERT_TRUE(zone(fast, 35));
  q->obj.pos.y = 204.0f;  // 4 below the line: off the water
  fullFrame();
  EXPECT_TRUE(fading(fast));
}

TEST_F(PlyEffTest, DashReleaseFadesAfterItsTimerOrEndsWithTheRoll) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  struct Case {
    int leaveAt;  // frame the owner leaves the roll; -1 never
    int frames;
    bool killed, fades;
  };
  // Without leaving the roll, the effect is untouched at frame 29 and fades at frame 30. Leaving
  // in frame 5 kills it in that same frame, without a fade. Frames count from 1, so -1 never
  // matches.
  for (const Case& c : {Case{-1, 29, false, false}, Case{-1, 30, false, true}, Case{5, 5, true, false}}) {
    GM_PLY_WORK* p = player(0, 0);
    p->state = 10;
    // Spawned by name, so no pointer comes back and the effect is looked up by row 54.
    gmPlyEffect(p, "gmPlyEffDashRelease");
    GM_EFF_WORK* e = findCommon(54);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->obj.parentOffset.z, 16.0f);
    for (int f = 1; f <= c.frames; ++f) {
      if (f == c.leaveAt) p->state = 0;
      fullFrame();
    }
    EXPECT_EQ((e->obj.flags & kGmObjKill) != 0, c.killed) << c.frames;
    EXPECT_EQ(fading(e), c.fades) << c.frames;
    gmPlySlotSet(0, nullptr);
    killObjects();
  }
}

TEST_F(PlyEffTest, SuperSparkleWheneverTheStateTimerIsZero) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  // A streak slot counts as used while it has life left. The slots are global, so they are cleared
  // before the first count and again at the end.
  auto streaks = [] {
    int n = 0;
    for (int i = 0; i < kKyStreakSlots; ++i) n += kyStreakSlot(i)->life > 0.0f;
    return n;
  };
  kyStreakClear();
  GM_PLY_WORK* p = player(0, 0);
  EXPECT_EQ(gmPlyEffSuperSparkle(p), nullptr);  // normal form: nothing
  EXPECT_EQ(streaks(), 0);
  p->status |= kGmPlyStSuper;
  // The first press (not yet a charge motion) starts over whatever the timer held.
  p->motion = 27;
  p->obj.timer = 7.0f;
  EXPECT_TRUE(common(gmPlyEffSuperSparkle(p), 88));
  EXPECT_EQ(p->obj.timer, 20.0f);
  EXPECT_EQ(streaks(), 1);
  // While charging the timer must run out first.
  p->motion = 28;
  // No frame has run since the timer was set to 20, so it still blocks the next sparkle. The test
  // sets it to 0 by hand instead of waiting.
  EXPECT_EQ(gmPlyEffSuperSparkle(p), nullptr);
  p->obj.timer = 0.0f;
  p->obj.dispFlags |= kGmDispMirrorX;
  EXPECT_TRUE(common(gmPlyEffSuperSparkle(p), 87));  // facing left
  EXPECT_EQ(streaks(), 2);
  kyStreakClear();
}

TEST_F(PlyEffTest, RivalRunMotionsCarryTheirBurnerMode) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* r = runner(2, 2);
  // Speeds are taken relative to the player's own thresholds, just past entry 4 for the top run
  // and entry 2 for the jog, so the test does not repeat the table's numbers.
  const float* t = r->runThreshold;
  // From 21 the top run takes mode 1, from 20 the jog mode 0.
  r->obj.groundSpeed = t[4] + 0.1f;
  r->runBoostTimer = 30.0f;
  gmPlySetMotion(r, 21);
  // Marks the current motion as finished by hand, so the update can go on to motion 22 without
  // frames being played.
  r->obj.dispFlags |= kGmDispEnded;
  gmPlyUpdateRunMotion(r);
  ASSERT_EQ(r->motion, 22);
  GM_EFF_WORK* top = gmPlyEffInSlot(r, kGmPlyEffBurner);
  EXPECT_TRUE(common(top, 106));
  gmPlySetMotion(r, 20);
  r->obj.groundSpeed = t[2] + 0.01f;
  r->runBoostTimer = 0.0f;
  gmPlyUpdateRunMotion(r);
  ASSERT_EQ(r->motion, 21);
  EXPECT_TRUE(common(gmPlyEffInSlot(r, kGmPlyEffBurner), 105));
  EXPECT_NE(top->obj.flags & kGmObjKillNext, 0u);
  // The run motion setter picks the flame for the motion it sets.
  for (int m : {0, 1}) {
    killObjects();
    r = runner(2, 2);
    // 0.01 on either side of the first threshold: just below it the chosen motion has no flame,
    // just above it has one.
    r->obj.groundSpeed = m ? r->runThreshold[0] + 0.01f : r->runThreshold[0] - 0.01f;
    gmPlySetRunMotion(r);
    EXPECT_EQ(gmPlyEffInSlot(r, kGmPlyEffBurner) != nullptr, m == 1) << r->motion;
  }
}

TEST_F(PlyEffTest, CoopBallsAndBarrierAreDrawnAtTheOwnerWithTheWobble) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0);
  p->mode |= kGmPlyMdCoopHold;
  p->state = 53;
  p->motion = 26;
  GM_EFF_WORK* jump = gmPlyAttachJumpBall(p);
  GM_EFF_WORK* ball = gmPlyAttachSpinBall(p, 2);
  GM_EFF_WORK* trail = gmPlyAttachSpinTrail(p);
  ASSERT_TRUE(common(jump, 137) && common(ball, 139) && common(trail, 138));
  p->status |= kGmPlyStBarrier;
  gmPlyEffBarrier(p);
  GM_EFF_WORK* outer = findCommon(4);
  GM_EFF_WORK* inner = findCommon(5);
  ASSERT_TRUE(outer && inner);
  // The owner moves after its effects did; the draw catches up.
  p->obj.pos = GM_VEC3{260, 280, 4};
  p->obj.angle[2] = 0x1234;
  p->coopValue[2] = 3.2f;
  // The draws are called directly and no frame runs, so only their own placement can bring the
  // effects to the new position.
  for (GM_EFF_WORK* e : {jump, ball, trail, outer, inner}) e->obj.draw(&e->obj);
  EXPECT_EQ(jump->obj.pos.x, 260.0f);
  EXPECT_EQ(jump->obj.pos.z, 4.0f + 16.0f);
  EXPECT_EQ(jump->obj.angle[2], 0x1234);
  EXPECT_FLOAT_EQ(ball->inst.offset.y, 9.0f + 3.2f);    // (0, -9 - wobble, 0)
  // The trail follows a reduced wobble, 3.2 / 3.2 = 1, while the ball above takes the full 3.2.
  EXPECT_FLOAT_EQ(trail->inst.offset.y, 1.5625f + 1.0f);  // (0, -1.5625 - wobble / 3.2, 0)
  EXPECT_FLOAT_EQ(outer->obj.pos.y, 280.0f - 3.2f);
  // The inner layer moves by the reduced wobble too, so it rises 1 while the outer one rises 3.2.
  // World y grows downward, hence the minus.
  EXPECT_FLOAT_EQ(inner->obj.pos.y, 280.0f - 1.0f);
  EXPECT_EQ(inner->obj.pos.z, 4.0f + 15.0f);
  // Turned by the gravity angle: a quarter turn moves the lift onto x.
  p->obj.moveAngle = 0x4000;
  // The lift of 3.2 now shows sideways and y returns to the owner's 280. The absolute value leaves
  // open to which side it goes.
  outer->obj.draw(&outer->obj);
  EXPECT_NEAR(std::fabs(outer->obj.pos.x - 260.0f), 3.2f, 1e-4f);
  EXPECT_NEAR(outer->obj.pos.y, 280.0f, 1e-4f);
}

TEST_F(PlyEffTest, RunFootstepStandsBackWhileThePushStageRuns) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0);
  p->motion = 22;
  gmStageNo = 47;
  GM_EFF_WORK* step = gmPlyEffStepRun(p);
  ASSERT_TRUE(common(step, 57));
  const GM_VEC3 base = step->inst.offset;
  p->status |= kGmPlyStPush;
  fullFrame();
  // During the push on stage 47 the footstep is moved to -1472 in x. When the push ends, x goes
  // back to 0.
  EXPECT_EQ(step->inst.offset.x, -1472.0f);
  EXPECT_EQ(step->inst.offset.y, 0.0f);
  step->inst.offset.y = 5.0f;  // set once: later frames leave it alone
  fullFrame();
  EXPECT_EQ(step->inst.offset.y, 5.0f);
  p->status &= ~kGmPlyStPush;
  fullFrame();
  EXPECT_EQ(step->inst.offset.x, 0.0f);
  // Elsewhere the push leaves the footstep where its row put it.
  killObjects();
  gmStageNo = 0;
  p = player(0, 0);
  p->motion = 22;
  p->status |= kGmPlyStPush;
  step = gmPlyEffStepRun(p);
  ASSERT_NE(step, nullptr);
  fullFrame();
  // base was read from the footstep made on stage 47 before its push, so equality means that the
  // push flag has no effect on stage 0.
  EXPECT_EQ(step->inst.offset.x, base.x);
}

TEST_F(PlyEffTest, FlightSwimAndCoopEffectsLiveWhileTheirPoses) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  using Attach = GM_EFF_WORK* (*)(GM_PLY_WORK*);
  struct Case {
    const char* what;
    Attach attach;
    int kind;
    bool left;
    int32_t id;
    // A row may end through only half of its pose. The flight effect and its tail are opposites in
    // state 58: motion 111 ends the first and is the one the second lives in.
    int state, motion;       // a pose it lives in
    int leftState, leftMotion;  // a pose it ends in
  };
  const Case cases[] = {
      {"flight", gmPlyEffFlight, 1, true, 131, 58, 0, 58, 111},
      {"flight right", gmPlyEffFlight, 1, false, 132, 34, 0, 44, 0},
      {"tail", gmPlyEffFlightTail, 1, true, 133, 58, 111, 58, 0},
      {"spark", gmPlyEffCoopSpark, 0, false, 135, 46, 62, 46, 63},
      {"burst 1", gmPlyEffCoopBurst1, 0, false, 155, 88, 0, 79, 0},
      {"burst 2", gmPlyEffCoopBurst2, 0, false, 153, 79, 0, 77, 0},
  };
  for (const Case& c : cases) {
    GM_PLY_WORK* p = player(c.kind, c.kind);
    if (c.left) p->obj.dispFlags |= kGmDispMirrorX;
    p->state = c.state;
    p->motion = c.motion;
    GM_EFF_WORK* e = c.attach(p);
    ASSERT_TRUE(common(e, c.id)) << c.what;
    fullFrame();
    EXPECT_FALSE(fading(e)) << c.what;
    p->state = c.leftState;
    p->motion = c.leftMotion;
    fullFrame();
    EXPECT_TRUE(fading(e)) << c.what;
    killObjects();
  }
  // The lead's co-op effects are the lead's alone.
  GM_PLY_WORK* partner = player(1, 1);
  // The kind is what refuses here: the partner gets null from these four whatever its pose.
  for (Attach a : {gmPlyEffCoopSpark, gmPlyEffCoopGlow, gmPlyEffCoopBurst1, gmPlyEffCoopBurst2})
    EXPECT_EQ(a(partner), nullptr);
}

TEST_F(PlyEffTest, FlightCountShowsTheFlapsUntilTheyChange) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  // The effect is attached to the lead but shows the partner's flapCount, so both players must
  // exist.
  GM_PLY_WORK* lead = player(0, 0);
  GM_PLY_WORK* partner = player(1, 1);
  lead->motion = 111;
  // The values sit on the edges of the bands: up to 2 flaps is row 160, 3 and 4 are row 161, and 5
  // or more is row 162.
  for (int32_t flaps : {0, 2, 3, 4, 5, 7}) {
    partner->flapCount = flaps;
    GM_EFF_WORK* e = gmPlyEffFlightCount(lead);
    ASSERT_TRUE(common(e, flaps < 3 ? 160 : flaps < 5 ? 161 : 162)) << flaps;
    EXPECT_EQ(e->obj.dispFlags & 0x10000u, 0u);
    fullFrame();
    EXPECT_FALSE(fading(e)) << flaps;
    // Any change ends the effect, even one that stays in its band, such as 3 to 4.
    partner->flapCount = flaps + 1;
    fullFrame();
    EXPECT_TRUE(fading(e)) << flaps;
  }
}

TEST_F(PlyEffTest, CoopGlowSwellsThenFadesAfter80Frames) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0);
  GM_EFF_WORK* e = gmPlyEffCoopGlow(p);
  ASSERT_TRUE(common(e, 154));
  EXPECT_EQ(e->obj.scale.x, 0.25f);
  for (int f = 0; f < 9; ++f) fullFrame();
  // The first stretch adds 0.25 a frame: 0.25 + 9 * 0.25 = 2.5, which is the start of the next
  // one.
  EXPECT_FLOAT_EQ(e->obj.scale.x, 0.25f + 9 * 0.25f);
  for (int f = 9; f < 59; ++f) fullFrame();
  // From 2.5 the next 50 frames add 0.508 each, 25.4 in all, so the scale is 27.9 at frame 59. The
  // tolerance covers the rounding of so many small additions.
  EXPECT_NEAR(e->obj.scale.x, 2.5f + 50 * 0.508f, 1e-3f);
  for (int f = 59; f < 79; ++f) fullFrame();
  // The last stretch adds 0.36 a frame, 7.2 over 20 frames, reaching 35.1 at frame 79. The fade
  // starts one frame later.
  EXPECT_NEAR(e->obj.scale.x, 2.5f + 25.4f + 20 * 0.36f, 1e-3f);
  EXPECT_FALSE(fading(e));
  fullFrame();
  EXPECT_TRUE(fading(e));
}

TEST_F(PlyEffTest, SwimBubblesTiltWithThePitchUnderWater) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  gmWaterLevel = 100;
  for (bool left : {true, false}) {
    GM_PLY_WORK* p = player(0, 0, 200, 300);
    if (left) p->obj.dispFlags |= kGmDispMirrorX;
    p->swimPitch = 0x800;
    GM_EFF_WORK* e = gmPlyEffSwimBubbles(p);
    ASSERT_TRUE(common(e, left ? 127 : 128));
    fullFrame();
    // The tilt is mirrored with the facing: to the left it is the pitch itself, to the right its
    // negative, 0x10000 - 0x800 = 0xf800.
    EXPECT_EQ(e->inst.angle[2], left ? 0x800 : 0xf800) << left;
    p->obj.pos.y = 90;  // above the line
    fullFrame();
    EXPECT_TRUE(fading(e));
    killObjects();
  }
}

TEST_F(PlyEffTest, CoopRollDustOutlastsItsTimerOnlyWhileSlow) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0);
  p->motion = 67;
  p->obj.moveFlags |= kGmMoveGround;
  // Negative on purpose: the test for a slow roll goes by the size of the speed, so -5 counts as
  // fast.
  p->obj.groundSpeed = -5.0f;
  GM_EFF_WORK* fast = gmPlyEffCoopRoll(p);
  ASSERT_TRUE(common(fast, 143));
  EXPECT_EQ(fast->obj.parentOffset.z, 16.0f);
  for (int f = 0; f < 15; ++f) fullFrame();
  EXPECT_FALSE(fading(fast));
  fullFrame();
  EXPECT_TRUE(fading(fast));  // the timer ran out at speed 5
  p->obj.groundSpeed = 2.0f;
  GM_EFF_WORK* slow = gmPlyEffCoopRoll(p);
  // Twice as long as the fast dust lasted. At speed 2 the timer running out does not end it, so
  // only leaving the ground does.
  for (int f = 0; f < 30; ++f) fullFrame();
  EXPECT_FALSE(fading(slow));
  p->obj.moveFlags &= ~kGmMoveGround;  // off the floor
  fullFrame();
  EXPECT_TRUE(fading(slow));
}

TEST_F(PlyEffTest, Reaction3PairFollowsTheSlopeBand) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(8));  // zone row 2
  // Skips killed and fading effects, because a replaced pair is still in the object list while it
  // fades and would otherwise be taken for the current one.
  auto live = [](int32_t column) -> GM_EFF_WORK* {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      auto* e = reinterpret_cast<GM_EFF_WORK*>(o);
      if (o->kind == kGmEffKind && !(o->flags & kGmObjKill) && !fading(e) && zone(e, column)) return e;
    }
    return nullptr;
  };
  GM_PLY_WORK* p = player(0, 0);
  p->state = 160;
  // The gentle band reaches 0x1900 to either side and includes the limit: this angle still gives
  // columns 6 and 8, while 0x1901 below gives the steep pair, 7 and 9.
  p->obj.angle[2] = uint16_t(-0x1900);  // still gentle
  ASSERT_NE(gmPlyEffReaction3(p), nullptr);
  GM_EFF_WORK* a = live(6);
  GM_EFF_WORK* b = live(8);
  ASSERT_TRUE(a && b);
  // The second leans -0x1c71 past its row's own tilt.
  GM_EFF_WORK* row = gmEffSpawnZone(8, &p->obj, 2);
  ASSERT_NE(row, nullptr);
  // The extra spawn only supplies the row's own tilt. Killing it at once keeps live(8) from
  // finding it instead of the real effect.
  row->obj.flags |= kGmObjKill;
  // The difference is cut to 16 bits so that it wraps like an angle. Outside world axes the turn
  // is stored negated in angle[0], so the operands change places.
  const uint16_t lean = (b->obj.dispFlags & 0x400000u) ? uint16_t(b->inst.angle[2] - row->inst.angle[2])
                                                       : uint16_t(row->inst.angle[0] - b->inst.angle[0]);
  EXPECT_EQ(lean, uint16_t(-0x1c71));
  fullFrame();
  EXPECT_TRUE(live(6) && live(8));
  p->obj.angle[2] = 0x1901;  // steep: the pair of the new band takes over once
  fullFrame();
  EXPECT_TRUE(fading(a) && fading(b));
  EXPECT_TRUE(live(7) && live(9));
  EXPECT_EQ(live(6), nullptr);
  // State 53 keeps the pair just as 160 does; state 0 ends both effects.
  p->state = 53;
  fullFrame();
  EXPECT_TRUE(live(7) && live(9));
  p->state = 0;
  fullFrame();
  EXPECT_EQ(live(7), nullptr);
  EXPECT_EQ(live(9), nullptr);
}

TEST_F(PlyEffTest, BarrierAuraAndBurnerShareTheOwnersFixedCamera) {
  ASSERT_NO_FATAL_FAILURE(loadBanks(0));
  GM_PLY_WORK* p = player(0, 0);
  p->status = kGmPlyStBarrier | kGmPlyStSuper;
  gmPlyEffBarrier(p);
  GM_EFF_WORK* aura = gmPlyEffSuperAura(p);
  GM_PLY_WORK* r = player(2, 2);
  r->motion = 20;
  GM_EFF_WORK* burner = gmPlyAttachBurner(r, 0, 0, 0);
  GM_EFF_WORK* barrier = findCommon(4);
  ASSERT_TRUE(barrier && aura && burner);
  for (GM_PLY_WORK* q : {p, r}) {
    // With no rotation in the node, a point attached to it is moved by the translation alone,
    // which keeps the expected positions simple.
    qxMatrixIdentity(&q->nodeMatrix);
    q->nodeMatrix.m[12] = 100.0f;
    q->nodeMatrix.m[13] = -50.0f;
    q->nodeMatrix.m[14] = 3.0f;
    q->status |= kGmPlyStFixedCamera;
  }
  struct Case {
    GM_EFF_WORK* e;
    // The barrier and the aura use a point 16 above the node, -(-50 + 16) = 34. The burner's point
    // adds nothing, -(-50) = 50.
    float y;  // the node's y (-50) plus the point's, negated
  };
  for (const Case& c : {Case{barrier, 34.0f}, Case{aura, 34.0f}, Case{burner, 50.0f}}) {
    c.e->obj.draw(&c.e->obj);
    EXPECT_EQ(c.e->inst.camIndex, kGmPlyFixedCamera);
    EXPECT_EQ(c.e->inst.drawKey, kGmPlyFixedLayer);
    EXPECT_EQ(c.e->obj.pos.x, 100.0f);
    EXPECT_EQ(c.e->obj.pos.y, c.y);
    EXPECT_EQ(c.e->obj.pos.z, 3.0f);
  }
  // Back on the stage's camera and the default layer.
  p->status &= ~kGmPlyStFixedCamera;
  // The earlier draw left the fixed camera and layer in the instance, so this one has to write
  // both back, not just skip setting them.
  barrier->obj.draw(&barrier->obj);
  EXPECT_EQ(barrier->inst.camIndex, gmObjSys.camIndex);
  EXPECT_EQ(barrier->inst.drawKey, 0u);
  EXPECT_EQ(barrier->obj.pos.y, p->obj.pos.y);
}

}  // namespace
}  // namespace plyeff
