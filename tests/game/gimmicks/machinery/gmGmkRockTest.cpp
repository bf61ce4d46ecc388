// The rolling boulder and the rock dropper in the gimmick test world: the
// trigger column and the landing, the roll rules as a table, the hop, the
// boulder giving up, the dropper's period and the rock's rest in its holder,
// and a rock whose holder is gone.
#include <gtest/gtest.h>

#include "game/gimmicks/machinery/gmGmkRock.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/play/gmPadVib.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

// Drives boulders and dropper rocks through the gimmick world, partly by stepping whole frames and
// partly by calling a state function directly on prepared fields. A test begins the stage, spawns
// a record, finds the object the gimmick made, then reads its state pointer, holder handle, boxes
// and recorded cues. The direct calls bypass the world's step, so those tests set the ground flag
// and the random seed themselves. Random numbers come from the shared gmRandSeed, which has to be
// set just before the call that draws from it.
constexpr float kRockX = 1000.0f;

// The gimmick doubles both bytes, so the defaults 50 and 2 mean a keep distance of 100 and a speed
// threshold of 4. The height of 300 above the standing line leaves a player on the ground inside
// the trigger column, which reaches 500 down.
GmkRec boulderRec(uint8_t keep = 50, uint8_t threshold = 2, float y = kGmkStandY - 300.0f) {
  GmkRec r;
  r.type = kGmGmkRockHolderBoulderType;
  r.x = kRockX;
  r.y = y;
  r.p[0] = keep;
  r.p[1] = threshold;
  return r;
}

class GmkRockTest : public GmkWorld {
 protected:
  void TearDown() override {
    // Players are settled while the world still exists, and left alone if the test never reached
    // begin().
    if (started) settlePlayers();
    GmkWorld::TearDown();
  }
  static GM_GMK_BOULDER* boulder() {
    GM_OBJ_WORK* o = gmGmkFind(kGmObjKindOther, kGmGmkBoulderType);
    return o ? gmGmkWork<GM_GMK_BOULDER>(o) : nullptr;
  }
  // A seed whose next gmRand is (or is not) a multiple of 10.
  static uint32_t seedFor(bool hop) {
    for (uint32_t s = 1;; ++s) {
      // gmRandStep advances its argument, so a copy is stepped and s stays the seed from before
      // the draw.
      uint32_t t = s;
      if ((gmRandStep(t) % 10 == 0) == hop) return s;
    }
  }
};

TEST_F(GmkRockTest, ThePartnerBeneathTriggersTheDropAndTheLandingStartsTheRoll) {
  begin();
  ASSERT_NE(spawn(boulderRec()), nullptr);
  GM_GMK_BOULDER* w = boulder();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  const GM_HIT_BOX& column = w->so.box[2];
  EXPECT_EQ(column.yMin, -40);
  EXPECT_EQ(column.yMax, 500);
  EXPECT_NE(gmObjGet(w->holder), nullptr);
  // The holder sits on a multiple of 32.
  EXPECT_EQ(std::fmod(gmObjGet(w->holder)->pos.y, 32.0f), 0.0f);
  steps(3);
  // A null state is the hanging boulder: with nobody in the column, three frames change nothing.
  EXPECT_EQ(w->state, nullptr);
  // The partner passes beneath: the holder lets go, the boulder falls.
  put(1, kRockX);
  steps(2);
  // The partner is moved clear before the landing, as the box has by now shrunk from a trigger
  // column to an attack box around the boulder.
  put(1, 576.0f);
  EXPECT_EQ(w->state, gmGmkBoulderFall);
  EXPECT_EQ(gmObjGet(w->holder), nullptr);
  EXPECT_EQ(w->so.box[2].yMax, 40);
  EXPECT_EQ(w->so.box[2].attackMask, 2);
  EXPECT_NE(o->flags & kGmObjNoCull, 0u);
  EXPECT_EQ(lines("eff z 47").size(), 1u);
  // The limit of 200 frames turns a boulder that never lands into a failed assertion instead of an
  // endless loop.
  for (int i = 0; i < 200 && w->state == gmGmkBoulderFall; ++i) step();
  ASSERT_EQ(w->state, gmGmkBoulderRoll);
  EXPECT_EQ(cues(), (std::vector<std::string>{"BigRock1", "BigRock2"}));
  // The displacement may be passing through zero on this frame, so a pending step counts as
  // shaking too.
  EXPECT_EQ(gmCameraShakeState.disp.y != 0.0f || gmCameraShakeState.step.y != 0.0f, true);
  EXPECT_EQ(lines("eff z 35").size(), 1u);
}

TEST_F(GmkRockTest, RollRulesByTheLeadsPlaceAndSpeed) {
  begin();
  ASSERT_NE(spawn(boulderRec(50, 2)), nullptr);  // keep 100, threshold 4
  GM_GMK_BOULDER* w = boulder();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  struct Case {
    const char* name;
    int32_t direction;
    float leadDx, leadSpeed, from, to;
    bool vibrating;
  };
  // In the names, g is the lead's speed. With g 6 the far limit is 14, the near limit 8.5 and the
  // limit inside the keep distance 4.5. Slowing takes 0.1875 a frame: 4.6 becomes 4.4125, while
  // 5.0 is cut straight to 4.5. A lead at speed 2 is under the threshold of 4, so the slow rule
  // applies at any of these speeds. Leftward rows mirror the sign of the result.
  const Case cases[] = {
      {"passed: toward 8", 1, -100, 6, 7.9f, 8.0f, false},
      {"passed going left", 2, 100, 6, -7.9f, -8.0f, false},
      {"slow lead: 0.125 up to 16", 1, 200, 2, 0.0f, 0.125f, false},
      {"slow lead at the cap", 1, 200, 2, 15.95f, 16.0f, false},
      {"far: 0.9375", 1, 400, 6, 0.0f, 0.9375f, false},
      {"far: up to g + 8", 1, 400, 6, 13.5f, 14.0f, false},
      {"near, farther than keep: up to g + 2.5", 1, 150, 6, 8.4f, 8.5f, true},
      {"near, closer than keep: slowing", 1, 50, 6, 4.6f, 4.4125f, true},
      {"near, closer than keep: at most g - 1.5", 1, 50, 6, 5.0f, 4.5f, true},
      {"keep 100: 250 away is still near", 1, 250, 6, 8.4f, 8.5f, true},
      {"near going left", 2, -150, 6, -8.4f, -8.5f, true},
  };
  gmRandSeed = seedFor(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rumble and its flag outlast a call, so a near case would otherwise make the next quiet one
    // look as if it vibrated.
    gmGmkRumbleStop(0);
    w->vibrating = 0;
    w->direction = c.direction;
    w->hopOffset = 0.0f;
    ply[0]->obj.pos.x = o->pos.x + c.leadDx;
    ply[0]->obj.groundSpeed = c.leadSpeed;
    o->groundSpeed = c.from;
    o->moveFlags |= kGmMoveGround;
    // The roll draws from gmRand, so the seed is set again for each case to keep a hop from
    // starting.
    gmRandSeed = seedFor(false);
    gmGmkBoulderRoll(w);
    EXPECT_FLOAT_EQ(o->groundSpeed, c.to);
    EXPECT_EQ(w->vibrating != 0, c.vibrating);
    EXPECT_EQ(gmPadVibWork->rec[0].priority, c.vibrating ? 0x4000 : 0);
  }
  // The direction is chosen once, by the slope under it.
  w->direction = 0;
  // Direction 0 means not chosen yet. An angle of 0x9000, just past the half turn 0x8000, gives 2,
  // the leftward roll.
  o->angle[2] = 0x9000;
  gmGmkBoulderRoll(w);
  EXPECT_EQ(w->direction, 2);
  // The last case left the lead near the boulder on its left, so the roll just made rumbles again
  // and has to be stopped.
  gmGmkRumbleStop(0);
  w->vibrating = 0;
}

TEST_F(GmkRockTest, AHopRisesTwoAFrameToItsHeightAndLandsWithTheCues) {
  begin();
  ASSERT_NE(spawn(boulderRec(50, 2)), nullptr);
  GM_GMK_BOULDER* w = boulder();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->direction = 1;
  ply[0]->obj.pos.x = o->pos.x - 100.0f;  // passed: no rumble
  const uint32_t seed = seedFor(true);
  // The draws are replayed on a copy to predict the hop: the first, a multiple of 10, starts it,
  // and the low four bits of the second add 0 to 15 to 32, so the height lies between -32 and -47.
  uint32_t t = seed;
  gmRandStep(t);
  const float height = -float(32 + (gmRandStep(t) & 15));
  // The seed goes back to its value before the replay, so the boulder makes the same two draws.
  gmRandSeed = seed;
  o->moveFlags |= kGmMoveGround;
  gmGmkBoulderRoll(w);
  EXPECT_EQ(w->hopHeight, height);
  EXPECT_EQ(w->hopOffset, -2.0f);
  float lowest = 0.0f;
  int frames = 0;
  restart();
  for (; frames < 100 && w->hopOffset < 0.0f; ++frames) {
    // No map collision runs between these direct calls, so the ground flag is renewed for each
    // one.
    o->moveFlags |= kGmMoveGround;
    gmGmkBoulderRoll(w);
    lowest = std::min(lowest, w->hopOffset);
  }
  // Rising in steps of 2 may pass the height by less than one step: for -33 the offset goes from
  // -32 to -34, which is still above -35.
  EXPECT_LE(lowest, height);
  EXPECT_GT(lowest, height - 2.0f);
  EXPECT_EQ(w->hopOffset, 0.0f);
  EXPECT_EQ(cues(), (std::vector<std::string>{"BigRock1", "BigRock2"}));
}

TEST_F(GmkRockTest, AFallingBoulderGivesUp512BelowTheLead) {
  begin();
  ASSERT_NE(spawn(boulderRec()), nullptr);
  GM_GMK_BOULDER* w = boulder();
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->state = gmGmkBoulderFall;
  o->flags |= kGmObjNoCull;
  // Without the ground flag the fall cannot count as a landing, which leaves the distance to the
  // lead as the way out of this state.
  o->moveFlags &= ~kGmMoveGround;
  o->pos.y = ply[0]->obj.pos.y + 512.0f;
  gmGmkBoulderFall(w);
  EXPECT_EQ(w->state, gmGmkBoulderFall);
  // The limit is strict: at exactly 512 below it keeps falling, at 513 it stops, may be culled
  // again and no longer meets the map.
  o->pos.y += 1.0f;
  gmGmkBoulderFall(w);
  EXPECT_EQ(w->state, nullptr);
  EXPECT_EQ(o->flags & kGmObjNoCull, 0u);
  EXPECT_NE(o->moveFlags & kGmMoveNoMap, 0u);
}

TEST_F(GmkRockTest, TheDropperSpawnsARockEveryPeriodIntoItsHolder) {
  begin();
  struct Case {
    uint8_t byte6;
    int32_t period, wait;
  };
  // The period is byte 6 times 60 frames. A period of 120 gives the rock a rest of 30, one of 60
  // gives none.
  for (const Case& c : {Case{1, 60, 0}, Case{2, 120, 30}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.period);
    GmkRec r;
    r.type = kGmGmkRockDropperType;
    r.x = kRockX;
    r.y = kGmkStandY - 200.0f;
    r.p[0] = c.byte6;
    r.p[1] = 16;  // the rocks start 32 up, the holder 32 below the dropper
    GM_OBJ_WORK* d = spawn(r);
    ASSERT_NE(d, nullptr);
    GM_GMK_ROCK_DROPPER* w = gmGmkWork<GM_GMK_ROCK_DROPPER>(d);
    EXPECT_EQ(w->period, c.period);
    GM_OBJ_WORK* h = gmObjGet(w->holder);
    ASSERT_NE(h, nullptr);
    // The holder's height is cut down to a multiple of 32: a sum of 1010 would give 31.56, then
    // 31, so 992.
    EXPECT_EQ(h->pos.y, std::trunc((r.y + 32.0f) / 32.0f) * 32.0f);
    EXPECT_NE(h->flags & kGmObjNoCull, 0u);
    EXPECT_EQ(gmObjGet(h->parent), d);
    // The first rock comes on the first step.
    step();
    GM_OBJ_WORK* rock = gmGmkFind(kGmObjKindOther, kGmGmkDropRockType);
    ASSERT_NE(rock, nullptr);
    GM_GMK_DROP_ROCK* rw = gmGmkWork<GM_GMK_DROP_ROCK>(rock);
    EXPECT_NEAR(rock->pos.y, r.y - 32.0f, 0.5f);  // spawned there, one step of its fall
    EXPECT_EQ(rock->gravity, kGmGmkDropRockGravity);
    EXPECT_EQ(rock->fallSpeedMax, kGmGmkDropRockFallCap);
    EXPECT_EQ(rw->wait, c.wait);
    EXPECT_EQ(gmObjGet(rw->holder), h);
    if (c.period == 0) {
      // A rock every frame.
      step();
      int rocks = 0;
      // Passing the last rock found makes the search go on after it.
      for (GM_OBJ_WORK* o = gmGmkFind(kGmObjKindOther, kGmGmkDropRockType); o;
           o = gmGmkFind(kGmObjKindOther, kGmGmkDropRockType, o)) {
        ++rocks;
      }
      EXPECT_EQ(rocks, 2);
    } else {
      // It lands in the holder, rests, then the holder tips.
      const GM_OBJ_HANDLE rh = gmObjHandle(rock);
      // The handle is tested before rw is read, since the rock's work may be gone if the rock was
      // removed.
      for (int i = 0; i < 200 && gmObjGet(rh) && rw->state == gmGmkDropRockFall; ++i) step();
      ASSERT_EQ(rw->state, gmGmkDropRockWait);
      EXPECT_EQ(rock->pos.y, h->pos.y + 24.0f);
      int rest = 0;
      for (; rest < 100 && rw->state == gmGmkDropRockWait; ++rest) step();
      // A wait of 0 still takes one step, because the waiting state has to run once before it can
      // tip the holder.
      EXPECT_EQ(rest, std::max(c.wait, 1));
      EXPECT_EQ(rw->state, gmGmkDropRockTumble);
      EXPECT_EQ(gmObjGet(rw->holder), nullptr);
      EXPECT_EQ(cues(), (std::vector<std::string>{"BigRock4", "BigRock5"}));
    }
    // Objects are flagged here and removed by the steps that follow, so the next pointers stay
    // good during the walk. A rock left over would be found first in the next case.
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next)
      if (o->kind == kGmObjKindOther) o->flags |= kGmObjKill;
    steps(2);
    restart();
  }
}

TEST_F(GmkRockTest, ARockWhoseHolderIsGoneFallsOnWithoutTipping) {
  begin();
  GmkRec r;
  r.type = kGmGmkRockDropperType;
  r.x = kRockX;
  r.y = kGmkStandY - 200.0f;
  r.p[0] = 1;
  GM_OBJ_WORK* d = spawn(r);
  ASSERT_NE(d, nullptr);
  step();
  GM_OBJ_WORK* rock = gmGmkFind(kGmObjKindOther, kGmGmkDropRockType);
  ASSERT_NE(rock, nullptr);
  GM_GMK_DROP_ROCK* rw = gmGmkWork<GM_GMK_DROP_ROCK>(rock);
  // The holder goes while the rock is still in the air, so its handle no longer resolves when the
  // rock gets there.
  kill(gmGmkWork<GM_GMK_ROCK_DROPPER>(d)->holder);
  restart();
  // Forty frames stay inside the 60-frame period, so no second rock joins in.
  steps(40);
  EXPECT_EQ(rw->state, gmGmkDropRockAway);
  EXPECT_TRUE(cues().empty());
}

}  // namespace
}  // namespace gmktest
