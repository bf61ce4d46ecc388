// The Snow: hit points and knock-back, the stun that resumes the step it
// cut, trigger areas (only the first Snow answers, rearmed after the
// recover), the run's length, the arm's hold, the patrol's stomp and the
// debris' random yaw.
#include <gtest/gtest.h>

#include "game/enemies/gmEneSnow.h"
#include "game/objects/gmRand.h"
#include "tests/support/worlds/gmEneRunner.h"

namespace enetest {
namespace {

// These tests place a Snow in the runner's world and steer it either by checks tied to frame
// numbers or by spawning objects directly and stepping frames. Hits are delivered by calling the
// hit helper, and trigger contacts by handing the player's box to a search box's defence handler,
// so a reaction can be read at once, before the next frame runs. The short clips set up here keep
// the stomp, wind-up, swing and recover steps brief. Objects are flagged for deletion and frames
// run afterwards, so that one case does not meet the leftovers of another.
struct EneSnowTest : EneRunTest {
  void SetUp() override {
    EneRunTest::SetUp();
    // walk, stomp, run, wind-up, arm, swing, recover: a pair each.
    kindClips(kGmEneSnowMotionSlot, {60, 60, 20, 20, 30, 30, 10, 10, 20, 20, 10, 10, 10, 10}, 2);
  }
  static GM_ENE_SNOW* snow(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_SNOW*>(o); }
  // Passes the contact on only while the search box is active, so a disarmed trigger stays silent
  // here as it would to a real touch.
  void touch(GM_OBJ_WORK* t) {
    GM_HIT_BOX* b = &gmStageObj(t)->box[kGmEneBoxSearch];
    if (b->flags & kGmHitActive) b->onDefence(b, &plyBox[0]);
  }
  static bool triggerArmed(GM_OBJ_WORK* t) { return gmStageObj(t)->box[kGmEneBoxSearch].flags & kGmHitActive; }
  // The handle gives null once the object is gone, as it may be after the co-op hold case, so the
  // kill flag is only set on a live object. The frames that follow let the deletion happen before
  // the next case spawns its own Snow.
  void end(GM_OBJ_HANDLE h) {
    if (GM_OBJ_WORK* o = gmObjGet(h)) o->flags |= kGmObjKill;
    for (int i = 0; i < 3; ++i) frame();
  }
};

TEST_F(EneSnowTest, HitsCostOneTwoInSuperFormAndAllInTheCoopHoldAndKnockThePlayerBack) {
  struct Case {
    const char* name;
    float dx;
    uint32_t status, mode;
    int32_t motion;
    // A Snow starts with 3 hit points: a plain hit leaves 3 - 1 = 2, the super form leaves 3 - 2 =
    // 1, and the co-op hold takes all of them.
    int hitsLeft;  // 0: destroyed
    float knock;
  } cases[] = {
      {"plain hit from the right", 30, 0, 0, 0, 2, 6.0f},
      {"plain hit from the left", -30, 0, 0, 0, 2, -6.0f},
      {"in motion 31", 30, 0, 0, 31, 2, 4.0f},
      {"super form", 30, 0x4000, 0, 0, 1, 6.0f},
      {"co-op hold", 30, 0, 0x400, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EneRow row{"hit", kGmEneSnowType, evtRec(kGmEneSnowType, 0, -100, 0, 200)};
    row.script = {{.frame = 0, .slot = 0, .x = c.dx, .y = 0, .status = c.status, .mode = c.mode, .rel = true}};
    row.checks = {{1, "SnowPatrol",
                   [this, c](EneRunTest&, GM_OBJ_WORK* o) {
                     // The motion must be set before the hit, because the knock-back is chosen at
                     // that moment: 31 gives 4 instead of 6.
                     ply[0]->motion = c.motion;
                     hit(o);
                     EXPECT_EQ(snow(o)->hitsLeft, std::max(c.hitsLeft, 0));
                     if (c.hitsLeft > 0) {
                       EXPECT_STREQ(gmEneStateName(o), "SnowStunned");
                       // The sign follows the side the player stands on, so a player at +30 is
                       // pushed right and one at -30 left, away from the Snow.
                       EXPECT_FLOAT_EQ(ply[0]->obj.speed.x, c.knock);
                     } else {
                       // One of the three flags is enough, since the object may be at different
                       // stages of its removal.
                       EXPECT_TRUE(o->flags & (kGmObjDefeated | kGmObjKill | kGmObjKillNext));
                     }
                   }}};
    end(run(row));
    // The player outlives the Snow of each case, so motion 31 or a knock-back speed left here
    // would carry over into the next one.
    ply[0]->motion = 0;
    ply[0]->obj.speed = GM_VEC3{0, 0, 0};
  }
}

TEST_F(EneSnowTest, StunFreezesSixteenFramesThenResumesWithTheSavedSpeed) {
  // The hit lands in frame 1, the stun is still on in frame 17, 16 frames later, and the patrol is
  // back in frame 18.
  EneRow row{"stun", kGmEneSnowType, evtRec(kGmEneSnowType, 0, -100, 0, 200)};
  row.script = {{.frame = 0, .slot = 0, .x = 30, .y = 0, .rel = true}};
  row.checks = {
      {1, "SnowPatrol",
       [this](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_FLOAT_EQ(o->speed.x, -0.875f);
         hit(o);
         EXPECT_FLOAT_EQ(o->speed.x, 0.0f);
         // A second hit while stunned keeps what the first one saved.
         hit(o);
         // Both hits cost a point, 3 - 1 - 1 = 1. Had the second also saved the speed, it would
         // have saved 0 and the Snow would stand still after the stun.
         EXPECT_EQ(snow(o)->hitsLeft, 1);
       }},
      {17, "SnowStunned", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_TRUE(o->dispFlags & 0x10); }},
      {18, "SnowPatrol",
       [](EneRunTest&, GM_OBJ_WORK* o) {
         EXPECT_FLOAT_EQ(o->speed.x, -0.875f);
         EXPECT_FALSE(o->dispFlags & 0x10);
       }},
  };
  end(run(row));
}

TEST_F(EneSnowTest, OnlyTheFirstSnowAnswersATriggerWhichRearmsAfterTheRecover) {
  // The elements are unsigned bytes, so the negative offset needs the cast; a bare -32 in the
  // braces would not compile. The first byte, 0, is the offset added to the trigger's x when the
  // run's length is worked out.
  const uint8_t area[4] = {0, uint8_t(-32), 32, 32};
  GM_OBJ_WORK* first = gmEvtSpawnObj(kGmEneSnowType, 1000, 1000, 0, nullptr, 0);
  GM_OBJ_WORK* second = gmEvtSpawnObj(kGmEneSnowType, 1400, 1000, 0, nullptr, 0);
  GM_OBJ_WORK* trig = gmEvtSpawnObj(kGmEneSnowTriggerType, 1200, 1000, 0, area, 0);
  ASSERT_TRUE(first && second && trig);
  // A handle shows whether the Snow still exists, which the raw pointer cannot, and the loop below
  // checks it before the pointer is used again.
  GM_OBJ_HANDLE hf = gmObjHandle(first);
  touch(trig);
  // Placed with no range, it faces right from the start and runs at once.
  EXPECT_STREQ(gmEneStateName(first), "SnowRun");
  EXPECT_STREQ(gmEneStateName(second), "SnowPatrol");
  EXPECT_FALSE(gmEneFacesLeft(first));
  // At 2 units a frame, the distance of 1200 - 1032 = 168 takes 84 frames, which is why the count
  // is half the distance.
  EXPECT_FLOAT_EQ(first->speed.x, 2.0f);
  // (1200 + 0) - (1000 + 32), halved.
  EXPECT_EQ(snow(first)->count, 84);
  EXPECT_FALSE(triggerArmed(trig));
  // The run, the wind-up, the arm (30 frames for byte 9 = 0), the swing and
  // the recover; the trigger rearms the frame after.
  int rearmed = 0;
  // Zero stands for not yet rearmed. If the trigger never comes back, the loop stops after 300
  // frames and the comparison below fails.
  for (int f = 0; f < 300 && !rearmed; ++f) {
    frame();
    ASSERT_NE(gmObjGet(hf), nullptr);
    if (triggerArmed(trig)) rearmed = f;
  }
  // Only a lower bound of 114 frames: the wind-up, swing and recover clips come on top of the run
  // and the hold.
  EXPECT_GT(rearmed, 84 + 30);
  EXPECT_STREQ(gmEneStateName(first), "SnowPatrol");
  for (GM_OBJ_WORK* o : {first, second, trig}) o->flags |= kGmObjKill;
  frame();
}

TEST_F(EneSnowTest, FacingAwayItTurnsOnTheSpotThenRuns) {
  const uint8_t area[4] = {0, uint8_t(-32), 32, 32};
  // With this range and no flags the Snow starts out facing left, away from the trigger at 1300,
  // unlike one placed without parameters.
  const uint8_t range[4] = {uint8_t(-100), 0, 200, 0};
  GM_OBJ_WORK* s = gmEvtSpawnObj(kGmEneSnowType, 1000, 1000, 0, range, 0);
  GM_OBJ_WORK* trig = gmEvtSpawnObj(kGmEneSnowTriggerType, 1300, 1000, 0, area, 0);
  ASSERT_TRUE(s && trig);
  ASSERT_TRUE(gmEneFacesLeft(s));
  touch(trig);
  EXPECT_STREQ(gmEneStateName(s), "SnowTurnToRun");
  // The facing changes at once while the yaw still holds the old half turn, so the two disagree
  // until the turn ends.
  EXPECT_FALSE(gmEneFacesLeft(s));
  EXPECT_EQ(s->angle[1], 0x8000);
  // 16 steps of 2048 bring the yaw round to 0.
  for (int i = 0; i < 15; ++i) frame();
  // After 15 steps the yaw has moved 30720 of 32768, so one step of 2048 is left.
  EXPECT_STREQ(gmEneStateName(s), "SnowTurnToRun");
  frame();
  EXPECT_STREQ(gmEneStateName(s), "SnowRun");
  EXPECT_EQ(s->angle[1], 0);
  for (GM_OBJ_WORK* o : {s, trig}) o->flags |= kGmObjKill;
  frame();
}

TEST_F(EneSnowTest, RunningSwingingOrStunnedSnowsIgnoreTheTriggerAndItStaysArmed) {
  const uint8_t area[4] = {0, uint8_t(-32), 32, 32};
  GM_OBJ_WORK* s = gmEvtSpawnObj(kGmEneSnowType, 1000, 1000, 0, nullptr, 0);
  GM_OBJ_WORK* trig = gmEvtSpawnObj(kGmEneSnowTriggerType, 1020, 1000, 0, area, 0);
  ASSERT_TRUE(s && trig);
  for (int32_t phase : {2, 3}) {
    // The phase is written by hand while the state stays SnowPatrol, so the refusal can only come
    // from the phase.
    snow(s)->phase = phase;
    touch(trig);
    EXPECT_TRUE(triggerArmed(trig));
    EXPECT_STREQ(gmEneStateName(s), "SnowPatrol");
  }
  // Back to 0, so that the stun alone explains the next refusal.
  snow(s)->phase = 0;
  hit(s);
  touch(trig);
  EXPECT_TRUE(triggerArmed(trig));
  EXPECT_STREQ(gmEneStateName(s), "SnowStunned");
  // Long enough to outlast the 16 frames of the stun.
  for (int i = 0; i < 20; ++i) frame();
  // Close by: the run time comes out at or below 0, straight to the wind-up.
  touch(trig);
  // Measured from where the Snow was placed, 1020 - (1000 + 32) = -12, so there is no distance
  // left to run.
  EXPECT_STREQ(gmEneStateName(s), "SnowWindUp");
  for (GM_OBJ_WORK* o : {s, trig}) o->flags |= kGmObjKill;
  frame();
}

TEST_F(EneSnowTest, ArmHeldForByte9FramesOr30) {
  for (auto [byte9, hold] : {std::pair{uint8_t(0), 30}, {uint8_t(9), 9}}) {
    SCOPED_TRACE(int(byte9));
    EneRow row{"arm", kGmEneSnowType, evtRec(kGmEneSnowType, 0, -100, 0, 200, byte9)};
    row.checks = {{1, "SnowPatrol",
                   [this](EneRunTest&, GM_OBJ_WORK* o) {
                     GM_HIT_BOX* search = &gmStageObj(o)->box[kGmEneBoxSearch];
                     // Touching the Snow's own search box needs no trigger object and leads to the
                     // wind-up without a run.
                     search->onDefence(search, &plyBox[0]);
                   }},
                  {2, "SnowWindUp", endClip},
                  {3, "SnowArm", [hold = hold](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_EQ(snow(o)->count, hold); }},
                  {3 + hold, "SnowArm"},
                  {4 + hold, "SnowSwing",
                   [](EneRunTest&, GM_OBJ_WORK* o) {
                     EXPECT_TRUE(snow(o)->swingBox.flags & kGmHitActive);
                     // Setting this bit by hand ends the swing on the next frame instead of
                     // waiting for its clip. With a hold of 9 the swing is seen in frame 13 and
                     // the recover in frame 14.
                     o->dispFlags |= 0x8u;
                   }},
                  {5 + hold, "SnowRecover",
                   [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_FALSE(snow(o)->swingBox.flags & kGmHitActive); }}};
    end(run(row));
  }
}

TEST_F(EneSnowTest, PatrolStompsAndTurnsAtItsBound) {
  // Moved onto its left bound in frame 1, the Snow stomps in frame 2 with its speed already
  // reversed. The clip is still running in frame 12, where it is ended by hand, and the patrol
  // goes on to the right.
  EneRow row{"stomp", kGmEneSnowType, evtRec(kGmEneSnowType, 0, -100, 0, 200)};
  row.checks = {
      {1, "SnowPatrol", [](EneRunTest&, GM_OBJ_WORK* o) { o->pos.x = snow(o)->leftBound; }},
      {2, "SnowStomp", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_FLOAT_EQ(o->speed.x, 0.875f); }},
      {12, "SnowStomp", endClip},
      {13, "SnowPatrol", [](EneRunTest&, GM_OBJ_WORK* o) { EXPECT_FALSE(gmEneFacesLeft(o)); }},
  };
  end(run(row));
}

TEST_F(EneSnowTest, DebrisTakesItsYawFromTheSharedRandomSequence) {
  const uint32_t seed = gmRandSeed;
  const uint16_t want = uint16_t(gmRand());
  // Drawing the expected value moved the sequence on, so the seed is put back before the spawn;
  // otherwise the debris would take the number after it.
  gmRandSeed = seed;
  GM_OBJ_WORK* d = gmEvtSpawnObj(kGmEneSnowDebrisType, 1000, 1000, 0, nullptr, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->angle[1], want);
  EXPECT_TRUE(gmStageObj(d)->stageFlags & 0x8000);
  d->flags |= kGmObjKill;
  frame();
}

}  // namespace
}  // namespace enetest
