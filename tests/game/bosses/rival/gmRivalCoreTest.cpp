// The rival's shared routines on a real rival in stage 7: guard and blink,
// the body sizes, the contact box's lane test through the hit pass, holding
// the pace, the attached effects, the streak, and the weighted picks.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/kyStreak.h"
#include "game/bosses/rival/gmBossChaseParam.h"
#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/rival/gmRandPick.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyWork.h"
#include "tests/support/worlds/gmBossWorld.h"
#include "tests/support/worlds/gmTestObject.h"

namespace {

using bosstest::BossWorld;

// Each case gets a live rival from the boss world and calls the shared routines on it directly,
// then reads back its fields or the globals. The routines share state through globals such as the
// scroll, the chase parameters and the effect hook, so what a case writes there has to be undone
// before the next one.
class RivalCoreTest : public BossWorld {
 protected:
  // The globals outlive the fixture, so they go back to their defaults here, and the hook comes
  // off so it stops recording spawns. The base teardown runs last.
  void TearDown() override {
    gmGmkScroll = GM_GMK_SCROLL{};
    gmBossChaseParam = GM_BOSS_CHASE_PARAM{};
    gmEffSpawnNoteSet(nullptr);
    BossWorld::TearDown();
  }
  // The stage has to be set up before the spawn. ASSERT can't be used in a function that returns a
  // value, so a null is only reported here and each caller asserts on it again.
  GM_PLY_WORK* rival() {
    bossStage(7);
    GM_PLY_WORK* r = gmBossSpawnRival(nullptr, nullptr);
    EXPECT_NE(r, nullptr);
    return r;
  }
  // Runs the blink out through the rival's own early callback.
  static void endBlink(GM_PLY_WORK* r) {
    // The cap of 400 calls keeps a timer that never reaches zero from hanging the test.
    for (int i = 0; i < 400 && r->hurtTimer != 0.0f; ++i) gmRivalPreMain(&r->obj);
  }
};

TEST_F(RivalCoreTest, GuardAndBlinkNeverStack) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  GM_HIT_BOX& body = r->box[kGmPlyBoxBody];
  // Without a blink both take effect at once.
  gmRivalSetGuard(r);
  EXPECT_EQ(body.resistance, 255);
  EXPECT_TRUE(r->mode & kGmRivalNoHoming);
  EXPECT_TRUE(body.flags & kGmHitActive);
  // Reads 1 while the body itself stands at 255, so this global is not a copy of the box's
  // resistance.
  EXPECT_EQ(gmRivalResistance, 1);
  gmRivalSetVulnerable(r);
  EXPECT_EQ(body.resistance, 1);
  EXPECT_FALSE(r->mode & kGmRivalNoHoming);

  // A null call stands for a plain hit. The value in after is the resistance expected once the
  // blink has run out: a guard or vulnerable request made during the blink shows only then.
  struct Case {
    const char* what;
    void (*during)(GM_PLY_WORK*);
    int16_t after;
  };
  const Case cases[] = {
      {"a hit during the blink", nullptr, 1},
      {"guard during the blink", gmRivalSetGuard, 255},
      {"vulnerable during the blink", gmRivalSetVulnerable, 1},
  };
  for (const Case& c : cases) {
    // Must come before the timer is set, since a request made while the blink runs does not reach
    // the box until it ends.
    gmRivalSetVulnerable(r);
    r->hurtTimer = 20.0f;  // a hit: blink, guarded while it runs
    body.resistance = 255;
    if (c.during) c.during(r);
    EXPECT_EQ(body.resistance, 255) << c.what;
    endBlink(r);
    EXPECT_EQ(body.resistance, c.after) << c.what;
    // The blink must not end on a hidden frame, or the rival would stay invisible.
    EXPECT_FALSE(r->obj.dispFlags & kGmDispHidden) << c.what;
  }
}

TEST_F(RivalCoreTest, BodyGrowsInSixteenStepsAndTakesTheProbesOnlyThen) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  gmRivalSetBody(r, 0);
  EXPECT_EQ(r->obj.mapBox[3], 13);
  EXPECT_EQ(r->obj.mapProbe[0], 2);
  // Each call moves a bound by one unit: the bottom goes 13 + 15 = 28, one short of its goal,
  // while the left edge has already gone from -6 to -14.
  for (int i = 1; i <= 15; ++i) gmRivalGrowBody(r);
  EXPECT_EQ(r->obj.mapBox[3], 28);
  EXPECT_EQ(r->obj.mapBox[0], -14);
  EXPECT_EQ(r->obj.mapProbe[0], 2) << "probes wait for all four bounds";
  gmRivalGrowBody(r);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r->obj.mapBox[i], gmRivalBodies[1].box[i]) << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r->obj.mapProbe[i], gmRivalBodies[1].probe[i]) << i;
  // Going back to the small body takes effect in one call, box and probes together.
  gmRivalSetBody(r, 0);
  EXPECT_EQ(r->obj.mapBox[0], -6);
  EXPECT_EQ(r->obj.mapProbe[15], 2);
}

int gDefenceHits = 0;
void countDefence(GM_HIT_BOX*, GM_HIT_BOX*) { ++gDefenceHits; }

TEST_F(RivalCoreTest, ContactMeetsOnlyTheSameLaneAndOnlyOnce) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  GM_OBJ_WORK* t = gmtest::testObjCreate("target");
  ASSERT_NE(t, nullptr);
  GM_HIT_BOX other{};
  other.owner = t;
  // Group 2 matches the contact box's hitGroups, 0x44, which has bits 2 and 6 set.
  other.group = 2;
  other.guardMask = 0;
  other.resistance = 1;
  other.flags = kGmHitActive;
  other.onDefence = countDefence;
  gmHitBoxSet(&other, -8, -8, 8, 8, -500, 500);
  gmRivalSetContactBox(r);
  GM_HIT_BOX& c = r->box[kGmPlyBoxTouch];
  EXPECT_EQ(c.onAttack, gmRivalLaneTest);
  EXPECT_EQ(c.hitGroups, 0x44);
  // One frame of hit testing: both boxes are registered afresh, and the swap has to come between
  // registering and the pass.
  auto pass = [&] {
    gmHitListsReset();
    gmHitBoxRegister(&c);
    gmHitBoxRegister(&other);
    gmHitListSwap();
    gmHitPass();
  };
  // Both objects share one position, so the boxes overlap and only the lane flag can decide the
  // result.
  r->obj.pos = {500.0f, 300.0f, 0.0f};
  t->pos = r->obj.pos;
  r->obj.flags |= kGmObjLayer1;
  t->flags &= ~kGmObjLayer1;
  gDefenceHits = 0;
  // A cancelled contact must leave both boxes as they were, still active, so that the same pair
  // can meet in the next pass.
  const uint32_t before = c.flags, otherBefore = other.flags;
  pass();
  EXPECT_EQ(gDefenceHits, 0) << "other lane: cancelled";
  EXPECT_EQ(c.flags, before);
  EXPECT_EQ(other.flags, otherBefore);
  t->flags |= kGmObjLayer1;
  pass();
  EXPECT_EQ(gDefenceHits, 1);
  EXPECT_FALSE(c.flags & kGmHitActive);
  pass();
  EXPECT_EQ(gDefenceHits, 1) << "off until a state turns it on";
  // The box registered above is a local, so the lists must drop it before the function returns.
  gmHitListsReset();
  t->flags |= kGmObjKill;
}

TEST_F(RivalCoreTest, KeepPaceTable) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  gmObjSys.timeStep = 1.0f;
  // Words 45 to 47 hold the near pace's place, step and margin, and 32 to 34 the same three for
  // the far pace.
  gmBossChaseParam.w[45].f = 320.0f;
  gmBossChaseParam.w[46].f = 0.25f;
  gmBossChaseParam.w[47].f = 2.0f;
  gmBossChaseParam.w[32].f = 408.0f;
  gmBossChaseParam.w[33].f = 0.5f;
  gmBossChaseParam.w[34].f = 8.0f;
  // e is how far the rival is behind its place, negative when ahead. For e 0.5 and v 4.4, one step
  // gives 4.65, which is cut to scroll + e = 4.5 so that it doesn't overshoot.
  struct Case {
    float scroll, e, v, want;
    bool far;
  };
  const Case cases[] = {
      {4.0f, 0.05f, 9.0f, 4.0f, false},     // on the place: the scroll speed
      {4.0f, 10.0f, 4.0f, 4.25f, false},    // behind: one step faster
      {4.0f, 0.5f, 4.4f, 4.5f, false},      // never past the place
      {4.0f, 50.0f, 5.9f, 6.0f, false},     // at most scroll + margin
      {4.0f, -10.0f, 4.0f, 3.75f, false},   // ahead: one step slower
      {4.0f, -10.0f, 2.1f, 2.0f, false},    // not below scroll - margin
      {4.0f, -1.0f, 3.1f, 3.0f, false},     // nor past the place
      {14.0f, 50.0f, 14.9f, 15.0f, false},  // clamped to 15
      {-14.0f, -2.0f, -16.5f, -15.0f, false},
      {4.0f, 30.0f, 4.0f, 4.5f, true},      // the far pace: its own step
      {4.0f, -30.0f, -4.6f, -4.0f, true},   // its own margin (4 - 8)
  };
  for (const Case& c : cases) {
    gmGmkScroll.speed = c.scroll;
    const float x = c.far ? 408.0f : 320.0f;
    // Solved for the position: the place in view coordinates less e, so a positive e puts the
    // rival to the left of it.
    r->obj.pos.x = gmRivalViewLeft() + x - c.e;
    for (bool air : {false, true}) {
      if (air)
        r->obj.moveFlags |= kGmMoveNoGroundXY;
      else
        r->obj.moveFlags &= ~kGmMoveNoGroundXY;
      // In the air the pace goes into speed.x, on the ground into groundSpeed. The other one holds
      // 77 to show that it is never written.
      float& v = air ? r->obj.speed.x : r->obj.groundSpeed;
      float& untouched = air ? r->obj.groundSpeed : r->obj.speed.x;
      v = c.v;
      untouched = 77.0f;
      if (c.far)
        gmRivalKeepPaceFar(r);
      else
        gmRivalKeepPace(r);
      EXPECT_NEAR(v, c.want, 1e-4f) << "e " << c.e << " v " << c.v << " air " << air;
      EXPECT_EQ(untouched, 77.0f);
    }
  }
}

std::vector<std::pair<char, int32_t>> gEffNotes;

TEST_F(RivalCoreTest, AttachedEffectsByZone) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  const int16_t stage = gmStageNo;
  gmStageNo = 7;
  for (int n = 0; n <= 6; ++n) EXPECT_EQ(gmRivalEffectId(n), 107 + n) << n;
  for (int16_t s : {int16_t(16), int16_t(2)}) {
    gmStageNo = s;
    // This set has six ids of its own, and n 6 reuses the one for n 1.
    const int32_t want[7] = {167, 168, 169, 170, 171, 172, 168};
    for (int n = 0; n <= 6; ++n) EXPECT_EQ(gmRivalEffectId(n), want[n]) << "stage " << s << " n " << n;
  }
  EXPECT_EQ(gmRivalEffectId(7), -1);
  gmStageNo = 7;
  gEffNotes.clear();
  gmEffSpawnNoteSet([](char bank, int32_t id, GM_OBJ_WORK*, const GM_VEC3*) { gEffNotes.push_back({bank, id}); });
  // An empty handle makes sure that the first end call has nothing to act on.
  gmRivalAttached = GM_OBJ_HANDLE{};
  gmRivalEndEffect(r);
  EXPECT_TRUE(gEffNotes.empty()) << "nothing held: nothing ends";
  GM_OBJ_WORK* e = gmRivalSpawnEffect(r, 2);
  // The note is sent even when no effect object comes back, so this check holds with or without
  // the bank.
  ASSERT_EQ(gEffNotes.size(), 1u);
  EXPECT_EQ(gEffNotes[0], std::make_pair('x', int32_t(109)));
  if (e) {  // only when the stage's extra bank is loaded
    EXPECT_EQ(gmObjGet(gmRivalAttached), e);
    // The effect keeps its own n, from which the end call picks the closing effect: 2 leads to id
    // 112, which is n 5 in this stage.
    EXPECT_EQ(e->word[0].i, 2);
    gmRivalEndEffect(r);
    ASSERT_EQ(gEffNotes.size(), 2u);
    EXPECT_EQ(gEffNotes[1].second, 112);
    EXPECT_EQ(gmObjGet(gmRivalAttached), nullptr);
  }
  gmRivalAttached = GM_OBJ_HANDLE{};
  gmStageNo = stage;
}

TEST_F(RivalCoreTest, StreakDescriptorInFieldOrder) {
  GM_PLY_WORK* r = rival();
  ASSERT_NE(r, nullptr);
  KY_STREAK_DESC d;
  gmRivalStreakDesc(&d, &r->obj);
  EXPECT_EQ(d.kind, 1);
  EXPECT_EQ(d.life, 100.0f);
  // The descriptor points at the live position instead of holding a copy, so the object must
  // outlive its use.
  EXPECT_EQ(d.source, &r->obj.pos);
  for (int c = 0; c < 4; ++c) {
    const float* f = &d.color[c][0][0];
    // Three RGBA colours in a row, all white, with alpha falling from 1 through 0.5 to 0.
    const float want[12] = {1, 1, 1, 1, 1, 1, 1, 0.5f, 1, 1, 1, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(f[i], want[i]) << c << " " << i;
  }
  EXPECT_EQ(d.sourceKind, 3);
  EXPECT_EQ(d.startDelay, 0.0f);
  EXPECT_EQ(d.growth, 5.0f);
  EXPECT_EQ(d.radiusEnd, 0.0f);
  for (float w : d.width) EXPECT_EQ(w, 8.0f);
  EXPECT_EQ(d.displacement[0], 10.0f);
  EXPECT_EQ(d.displacement[1], -10.0f);
  EXPECT_EQ(d.blending, 1u);
  EXPECT_EQ(d.noDepthWrite, 1);
  EXPECT_EQ(d.depthTest, 0);
  EXPECT_EQ(d.position[0], 0.0f);
  gmRivalStreakStart(r);
  // Passes by not crashing: a null rival must be tolerated.
  gmRivalStreakStart(nullptr);
}

TEST(RivalRandPick, PercentAndFirstFittingPair) {
  EXPECT_EQ(gmRandPercent(0u), 0);
  EXPECT_EQ(gmRandPercent(0xFFFu << 16), 100);
  EXPECT_EQ(gmRandPercent(0xF0000FFFu), 0) << "only bits 16-27 count";
  // 1352 of 4095 is 33.02 percent, which comes out as 33.
  EXPECT_EQ(gmRandPercent(1352u << 16), 33);
  // Pairs of limit and value. The first pair whose limit is at least r wins, so r 33 still takes
  // 22.
  const int32_t pairs[] = {0, 11, 33, 22, 100, 33};
  // Seeds whose next step gives r 0, r 33 and r 100.
  for (int32_t want : {0, 33, 100}) {
    // The pick steps the seed before reading it, so the search looks for the seed one step ahead
    // of the wanted percentage.
    uint32_t seed = 0;
    for (uint32_t s = 0; s < 1u << 20; ++s) {
      uint32_t n = s;
      gmRandStep(n);
      if (gmRandPercent(n) == want) {
        seed = s;
        break;
      }
    }
    gmRandSeed = seed;
    const int32_t got = gmRandPick(pairs, 3);
    EXPECT_EQ(got, want == 0 ? 11 : want == 33 ? 22 : 33) << want;
    // The first pick moved the seed on, so it is set again to draw the same r with only the pair
    // {0, 11} on offer.
    gmRandSeed = seed;
    EXPECT_EQ(gmRandPick(pairs, 1), want == 0 ? 11 : 0) << "none fits: 0";
  }
  gmRandSeed = 0;
}

}  // namespace
