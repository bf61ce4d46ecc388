/*
 * Decorations are created one at a time from a replaceable table row, and their behaviours are
 * then checked without drawing. A test copies a row, changes the fields it cares about and spawns
 * it through the type's creator. It then calls the behaviour functions directly or steps whole
 * frames. Many behaviours read gmDecoPost (shared, saved, counterMode), so those fields are set
 * before the spawn or step that depends on them. SetUp starts the post task and resets the stage
 * globals the behaviours read, while cues and particle bursts are recorded for comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/manager/scenery/gmDeco.h"
#include "game/manager/scenery/gmFlare.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmRand.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace {

constexpr int32_t kTestType = 3;  // a plain type whose row the tests replace

// The burst hook captures nothing, so what it sees has to go to a namespace-scope list. SetUp
// empties the list before each test.
std::vector<std::string> gBursts;

class DecoTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    uitest::recordingAudioStart();
    gmStageNo = 4;
    gmGameFlags = 0;
    gmStageFrame = 0;
    gmMainState.status = 0;
    gmPlayerObjects[0] = gmPlayerObjects[1] = nullptr;
    gBursts.clear();
    GM_GAME_HOOKS h{};
    // A burst becomes one line of text: the kind, the position truncated to whole units, then size
    // and strength cut to three characters. A size of 0.3 prints as 0.300000 and is kept as "0.3",
    // which spares the tests exact float comparisons.
    h.plyParticleBurst = [](int32_t kind, const float pos[3], float size, float strength) {
      gBursts.push_back(std::to_string(kind) + " " + std::to_string(int(pos[0])) + " " +
                        std::to_string(int(pos[1])) + " " + std::to_string(int(pos[2])) + " " +
                        std::to_string(size).substr(0, 3) + " " + std::to_string(strength).substr(0, 3));
    };
    gmGameHooksSet(h);
    gmDecoPostCreate();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // post task. TearDown still runs in that case.
    ASSERT_NE(gmDecoPost.task, nullptr);
  }
  void TearDown() override {
    // The replacement row is withdrawn while the fixture that owns desc_ still exists.
    gmDecoDescSet(kTestType, nullptr);
    gmDecoPostEnd();
    // This frame runs after the post task was told to end but before the hooks and the recorder
    // are taken away, so work done in it still finds them.
    frame();
    gmGameHooksSet({});
    uitest::recordingAudioStop();
    gmStageNo = 0;
    ObjSysTest::TearDown();
  }
  // A neutral row of the given kind with the given callbacks.
  static GM_DECO_DESC row(GM_DECO_KIND kind) {
    // Fields other than the kind keep the values of the table's row, so a test states just the
    // ones it depends on.
    GM_DECO_DESC d = gmDecoDescTable[kTestType];
    d.kind = kind;
    return d;
  }
  // Returns null when the type has no creator or the creator makes no object. Each call rewrites
  // desc_ and rec_, so after a second spawn they describe the newer decoration, and the record's x
  // starts again from 17.
  GM_DECO_WORK* spawn(const GM_DECO_DESC& d, float x = 300.0f, float y = 200.0f) {
    desc_ = d;
    gmDecoDescSet(kTestType, &desc_);
    rec_ = GM_DECO_REC{17, 3, uint16_t(kTestType)};
    GM_DECO_CREATE create = gmDecoTypeTable[kTestType];
    if (!create) return nullptr;
    GM_OBJ_WORK* obj = create(&rec_, x, y, 0);
    return obj ? gmDecoWork(obj) : nullptr;
  }
  // Both are members rather than locals of spawn because the record is written again long after
  // creation, when the decoration is removed.
  GM_DECO_DESC desc_{};
  GM_DECO_REC rec_{};
};

TEST_F(DecoTest, TableHas280RowsWith14UnusedAndTheBehavioursByType) {
  // A null creator marks an unused type. Its row is skipped by the checks below and merely
  // counted.
  int nulls = 0;
  for (int t = 0; t < kGmDecoTypes; ++t) {
    if (!gmDecoTypeTable[t]) {
      ++nulls;
      continue;
    }
    EXPECT_EQ(gmDecoDescTable[t].destroy, gmDecoDestroy) << t;
    EXPECT_EQ(gmDecoViewTable[t], 64) << t;
  }
  EXPECT_EQ(nulls, 14);
  const struct {
    int type;
    GM_OBJ_FUNC main;
    GM_HIT_FUNC hit;
    GM_OBJ_FUNC draw;
  } cases[] = {
      {68, gmDecoPuff, nullptr, gmDecoDraw},
      {17, nullptr, gmDecoHitSwing, gmDecoDraw},
      {170, nullptr, gmDecoHitCounter, gmDecoDrawGhost},
      {183, gmDecoShutter, nullptr, gmDecoDrawMirror},
      {186, gmDecoSpinAnim, gmDecoHitSpin, gmDecoDraw},
      {196, gmDecoSpinTurn, gmDecoHitSpin2, gmDecoDraw},
      {213, gmDecoBob, nullptr, gmDecoDrawNodeSel},
      {209, gmDecoWalkerStart, gmDecoHitWalker, gmDecoDraw},
      {14, nullptr, nullptr, gmFlareDrawDeco},
      {47, nullptr, nullptr, gmDecoDrawEnv2},
  };
  for (const auto& c : cases) {
    const GM_DECO_DESC& d = gmDecoDescTable[c.type];
    EXPECT_EQ(d.main, c.main) << c.type;
    EXPECT_EQ(d.hit, c.hit) << c.type;
    EXPECT_EQ(d.draw, c.draw) << c.type;
    // A type that takes hits has boxes.
    if (c.hit) {
      EXPECT_GT(d.boxW, 0) << c.type;
    }
  }
}

TEST_F(DecoTest, CreationFromTheRow) {
  GM_DECO_DESC d = row(kGmDecoPlain);
  d.dx = 5.0f;
  d.dy = -6.0f;
  d.depth = -40.0f;
  d.disp = 0x3;
  d.view = 32;
  d.angle = 0x1234;
  d.objByte = 0x7F;
  d.userA = 11;
  d.userB = 22;
  GM_DECO_WORK* w = spawn(d);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->obj;
  EXPECT_EQ(o->kind, 4);
  // The row's offsets are added to the spawn point: 300 + 5 = 305 and 200 - 6 = 194. The depth
  // goes to z unchanged.
  EXPECT_FLOAT_EQ(o->pos.x, 305.0f);
  EXPECT_FLOAT_EQ(o->pos.y, 194.0f);
  EXPECT_FLOAT_EQ(o->pos.z, -40.0f);
  // The two low display bits end up as a scale of -1 on x and y and are cleared from the display
  // flags, so the flip is not carried in both places.
  EXPECT_FLOAT_EQ(o->scale.x, -1.0f);
  EXPECT_FLOAT_EQ(o->scale.y, -1.0f);
  EXPECT_EQ(o->dispFlags & 0x3u, 0u);
  // The row's view of 32 is added to the 64 that gmDecoViewTable holds for the type; it does not
  // replace it.
  EXPECT_EQ(o->viewMargin, 32 + 64);
  EXPECT_EQ(o->angle[2], 0x1234);
  EXPECT_EQ(o->moveFlags & 0x2100u, 0x2100u);
  EXPECT_EQ(o->word[0].u & 0xFFu, 0x7Fu);
  EXPECT_EQ(w->userA, 11);
  EXPECT_EQ(w->userB, 22);
  // The record is consumed while the decoration lives and handed back after.
  EXPECT_EQ(rec_.x, 255);
  // The kill flag is acted on by the object system as frames run, so the record's x is checked
  // after a few frames and not at once.
  o->flags |= kGmObjKill;
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(rec_.x, 17);
}

TEST_F(DecoTest, WideOnlyRowsAreConsumedWithoutTheGameFlag) {
  GM_DECO_DESC d = row(kGmDecoPlain);
  d.flags = kGmDecoWide;
  EXPECT_EQ(spawn(d), nullptr);
  // Although no object was made, the record is still marked with 255. The next spawn writes a new
  // record, so the second half starts from an unconsumed one.
  EXPECT_EQ(rec_.x, 255);
  gmGameFlags = 0x20;
  EXPECT_NE(spawn(d), nullptr);
}

TEST_F(DecoTest, NeverCulledRowsAndTheCampaignKeepNoObjectByte) {
  GM_DECO_DESC d = row(kGmDecoPlain);
  d.flags = kGmDecoNoCull;
  d.objByte = 5;
  // The row asks for object byte 5, but on this stage the low byte of word 0 has to stay 0.
  gmStageNo = 28;
  GM_DECO_WORK* w = spawn(d);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->obj.flags & kGmObjNoCull, kGmObjNoCull);
  EXPECT_EQ(w->obj.word[0].u & 0xFFu, 0u);
}

TEST_F(DecoTest, BoxShapes) {
  // With a width of 40 and a height of 30, the plain box spans half the width to each side and
  // reaches from -30 to 0 in y. The quarter flag exchanges the sides: x runs over the height, 0 to
  // 30, and y over half the width each way, -20 to 20. The centred box halves both, giving 20 and
  // 15.
  const struct {
    GM_DECO_KIND kind;
    uint32_t flags;
    int16_t x1, y1, x2, y2;
  } cases[] = {
      {kGmDecoBox, 0, -20, -30, 20, 0},
      {kGmDecoBox, kGmDecoQuarter, 0, -20, 30, 20},
      {kGmDecoCentredBox, 0, -20, -15, 20, 15},
  };
  for (const auto& c : cases) {
    GM_DECO_DESC d = row(c.kind);
    d.boxW = 40;
    d.boxH = 30;
    d.flags = c.flags;
    d.hit = gmDecoHitSpin;
    GM_DECO_WORK* w = spawn(d);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->obj.boxCount, 2u);
    for (const GM_HIT_BOX& b : w->boxes) {
      EXPECT_EQ(b.xMin, c.x1);
      EXPECT_EQ(b.yMin, c.y1);
      EXPECT_EQ(b.xMax, c.x2);
      EXPECT_EQ(b.yMax, c.y2);
      EXPECT_EQ(b.zMin, -500);
      EXPECT_EQ(b.zMax, 500);
      EXPECT_EQ(b.flags & 0x484u, 0x484u);
      EXPECT_EQ(b.onDefence, gmDecoHitSpin);
    }
    EXPECT_EQ(w->obj.flags & kGmObjDefeated, 0u);
  }
}

TEST_F(DecoTest, GridEffectsSnapTo64UnitCells) {
  // 130 lies 2 units past the second multiple of 64, and 70 lies 6 past the first, so the
  // decoration moves to 128 and 64.
  GM_DECO_WORK* w = spawn(row(kGmDecoGridEffect), 130.0f, 70.0f);
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->obj.pos.x, 128.0f);
  EXPECT_FLOAT_EQ(w->obj.pos.y, 64.0f);
}

TEST_F(DecoTest, PuffEvery101Frames) {
  GM_DECO_DESC d = row(kGmDecoBare);
  d.main = gmDecoPuff;
  d.depth = 7.0f;
  GM_DECO_WORK* w = spawn(d, 300.0f, 50.0f);
  ASSERT_NE(w, nullptr);
  // Without this flag the object could be culled before the long run of frames is over.
  w->obj.flags |= kGmObjNoCull;
  // The first burst comes on the first frame, so a period of 101 puts the three at frames 1, 102
  // and 203. One frame fewer would give two bursts. The burst appears 90 above the decoration (50
  // - 90 = -40) at the row's depth.
  for (int i = 0; i < 203; ++i) frame();
  EXPECT_EQ(gBursts, (std::vector<std::string>{"1 300 -40 7 0.3 1.0", "1 300 -40 7 0.3 1.0", "1 300 -40 7 0.3 1.0"}));
}

TEST_F(DecoTest, SpinsDecayToZeroFromEitherSign) {
  GM_DECO_WORK* w = spawn(row(kGmDecoPlain));
  ASSERT_NE(w, nullptr);
  for (GM_OBJ_FUNC spin : {gmDecoSpinTurn, gmDecoSpinAnim}) {
    for (int s : {7, -7}) {
      w->userB = s;
      w->obj.angle[1] = 0;
      int steps = 0;
      // Each call moves userB one step toward zero, so a speed of 7 takes seven calls. The limit
      // of 100 ends the loop if the speed never arrives at zero.
      while (w->userB != 0 && steps < 100) {
        spin(&w->obj);
        ++steps;
      }
      EXPECT_EQ(steps, 7) << s;
      // The angle is kept here because the extra call at speed 0 has to leave both the speed and
      // the angle as they are.
      const uint16_t angle = w->obj.angle[1];
      spin(&w->obj);
      EXPECT_EQ(w->userB, 0) << s;
      EXPECT_EQ(w->obj.angle[1], angle) << s;
      // truncate(speed / 5 x 182.04443) for speeds 7 down to 1.
      if (spin == gmDecoSpinTurn) {
        // The steps add 254, 218, 182, 145, 109, 72 and 36, which is 1016. Each step is truncated
        // before it is added, and toward zero, so the negative spin gives the exact opposite,
        // wrapped to 16 bits.
        EXPECT_EQ(angle, uint16_t(s > 0 ? 1016 : -1016)) << s;
      }
    }
  }
}

TEST_F(DecoTest, HitSpinTakesTheHitterSpeedAndPlaysTheCardCue) {
  GM_DECO_DESC d = row(kGmDecoBox);
  d.boxW = d.boxH = 32;
  d.hit = gmDecoHitSpin;
  d.userA = 2;
  GM_DECO_WORK* w = spawn(d);
  ASSERT_NE(w, nullptr);
  // The type is changed after creation, so the handler sees 186 while the object still comes from
  // the test row.
  w->type = 186;
  GM_OBJ_WORK hitter{};
  GM_HIT_BOX hb{};
  hb.owner = &hitter;
  hitter.speed.x = 20.0f;
  gmDecoHitSpin(&w->boxes[0], &hb);
  // The spin is the hitter's speed times userA: 20 x 2 = 40. This speed starts no cue.
  EXPECT_EQ(w->userB, 40);
  EXPECT_TRUE(uitest::cuesStarted().empty());
  // With this flag the ground speed is read in place of speed.x, which is still 20: -31 x 2 = -62.
  // The faster hit also plays the cue.
  hitter.moveFlags = kGmMoveNoGroundXY;
  hitter.groundSpeed = -31.0f;
  gmDecoHitSpin(&w->boxes[0], &hb);
  EXPECT_EQ(w->userB, -62);
  EXPECT_EQ(uitest::cuesStarted(), std::vector<std::string>{"Cards5"});
}

TEST_F(DecoTest, BobFollowsTheStageFrameAndAPeriodOf0StaysPut) {
  GM_DECO_WORK* w = spawn(row(kGmDecoPlain), 300.0f, 200.0f);
  ASSERT_NE(w, nullptr);
  // The upper half of userB is the height of the bob, 8, and the lower half its period in frames,
  // 120. Frame 30 is therefore at the peak, 200 + 8, and frame 150 is one whole period later with
  // the same result.
  w->userB = (8 << 16) | 120;
  gmStageFrame = 30;  // a quarter period
  gmDecoBob(&w->obj);
  EXPECT_NEAR(w->obj.pos.y, 208.0f, 1e-3f);
  gmStageFrame = 150;
  gmDecoBob(&w->obj);
  EXPECT_NEAR(w->obj.pos.y, 208.0f, 1e-3f);
  // A period of 0 has no phase, so y returns to the spawn height although the stage frame is still
  // 150.
  w->userB = 8 << 16;
  gmDecoBob(&w->obj);
  EXPECT_FLOAT_EQ(w->obj.pos.y, 200.0f);
}

TEST_F(DecoTest, CounterOwnGrowsWhileTheSharedCounterIsSet) {
  GM_DECO_WORK* w = spawn(row(kGmDecoPlain));
  ASSERT_NE(w, nullptr);
  gmDecoPost.shared[0] = 1;
  // 300 calls are more than the counter can count, which shows that it stops at 254 and does not
  // wrap.
  for (int i = 0; i < 300; ++i) gmDecoCounterOwn(&w->obj);
  EXPECT_EQ(w->counter, 254);
  EXPECT_EQ(w->obj.flags & kGmObjNoCull, kGmObjNoCull);
  // While this status bit is set the counter keeps its value even with the switch off. Once the
  // bit is cleared, the next call drops it from 254 straight to 0 and removes the no-cull flag.
  gmMainState.status = 0x1000;  // held
  gmDecoPost.shared[0] = 0;
  gmDecoCounterOwn(&w->obj);
  EXPECT_EQ(w->counter, 254);
  gmMainState.status = 0;
  gmDecoCounterOwn(&w->obj);
  EXPECT_EQ(w->counter, 0);
  EXPECT_EQ(w->obj.flags & kGmObjNoCull, 0u);
  // Flag 0x20 reads shared counter 1.
  w->flags = kGmDecoShared1;
  // Shared counter 0 is off here, so the growth can come from counter 1 alone. The step is 1
  // whatever the shared value, here 3.
  gmDecoPost.shared[1] = 3;
  gmDecoCounterOwn(&w->obj);
  EXPECT_EQ(w->counter, 1);
}

TEST_F(DecoTest, ShutterPlaysItsReachCueOncePerReach) {
  GM_DECO_WORK* w = spawn(row(kGmDecoPlain));
  ASSERT_NE(w, nullptr);
  w->type = 183;
  // userA is the count at which the shutter has reached its end. Three calls take the counter from
  // 0 to 3, and the fourth adds no second cue.
  w->userA = 3;
  gmDecoPost.counterMode = 2;
  gmDecoPost.shared[0] = 1;
  for (int i = 0; i < 3; ++i) gmDecoShutter(&w->obj);
  EXPECT_EQ(w->counter, 3);
  EXPECT_EQ(gmDecoPost.shared[0], 3);  // the shared counter follows its own
  gmDecoShutter(&w->obj);
  EXPECT_EQ(uitest::cuesStarted(), std::vector<std::string>{"Shutter2"});
  // Putting the counter back below its reach lets the cue play again. Two calls follow, to show
  // that it still plays once for that reach.
  w->counter = 2;
  gmDecoShutter(&w->obj);
  gmDecoShutter(&w->obj);
  EXPECT_EQ(uitest::cuesStarted(), (std::vector<std::string>{"Shutter2", "Shutter2"}));
}

TEST_F(DecoTest, CounterDecorationsTakeSavedCountersAndGiveThemBackBeforeARestart) {
  gmDecoPost.counterMode = 1;
  // The counter is taken from the last slot, and the slot is zeroed, so a saved value is handed
  // out once.
  gmDecoPost.saved[3] = 9;
  gmDecoPost.shared[0] = 1;
  GM_DECO_WORK* w = spawn(row(kGmDecoCounter));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->counter, 10);  // taken, then one shutter step while the switch is on
  EXPECT_EQ(gmDecoPost.saved[3], 0);
  w->counter = 12;
  gmDecoCountersRestore();
  EXPECT_EQ(gmDecoPost.saved[0], 1);
  EXPECT_EQ(gmDecoPost.saved[1], 1);
  // The counter of 12 goes back into slot 2, not into slot 3 where it was taken from. The
  // decoration is hidden at once and removed over the following frames, which frees its record.
  EXPECT_EQ(gmDecoPost.saved[2], 12);
  EXPECT_EQ(w->obj.dispFlags & kGmDispHidden, kGmDispHidden);
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(rec_.x, 17);
}

TEST_F(DecoTest, CounterModeTwoByThePlayersSide) {
  gmDecoPost.counterMode = 2;
  gmDecoPost.shared[0] = 40;
  GM_OBJ_WORK player{};
  gmPlayerObjects[0] = &player;
  // The decoration at 300 is still ahead of a player at 100 and starts partway. With the player at
  // 900 it has been passed, and it starts at the full 254.
  player.pos.x = 100.0f;
  GM_DECO_WORK* ahead = spawn(row(kGmDecoCounter), 300.0f);
  ASSERT_NE(ahead, nullptr);
  EXPECT_GE(ahead->counter, 24);
  player.pos.x = 900.0f;
  GM_DECO_WORK* behind = spawn(row(kGmDecoCounter), 300.0f);
  ASSERT_NE(behind, nullptr);
  EXPECT_EQ(behind->counter, 254);
  // The player is a local of this test, so the global pointer is dropped before TearDown runs
  // another frame.
  gmPlayerObjects[0] = nullptr;
}

TEST_F(DecoTest, SwitchVisibility) {
  GM_DECO_WORK* w = spawn(row(kGmDecoPlain));
  ASSERT_NE(w, nullptr);
  const struct {
    uint32_t flags;
    int word;
  } cases[] = {{0, 0}, {kGmDecoShared1, 1}, {kGmDecoShared2, 2}};
  for (const auto& c : cases) {
    w->flags = c.flags;
    gmDecoPost.shared[c.word] = 0;
    gmDecoSwitchVisible(&w->obj);
    EXPECT_EQ(w->obj.dispFlags & 0x1020u, 0x1020u);
    gmDecoPost.shared[c.word] = 1;
    gmDecoSwitchVisible(&w->obj);
    EXPECT_EQ(w->obj.dispFlags & 0x1020u, 0u);
    // Back to 0, so that in the next case the word chosen by the flag is the only one of the three
    // that can show the decoration.
    gmDecoPost.shared[c.word] = 0;
  }
}

TEST_F(DecoTest, SwingsOnlyAboveTheirThresholds) {
  const struct {
    GM_HIT_FUNC hit;
    float speed;
    bool swings;
  } cases[] = {
      {gmDecoHitSwing, 0.45f, false},
      {gmDecoHitSwing, 0.55f, true},
      {gmDecoHitSwing, -0.55f, true},
      {gmDecoHitSwing2, 3.9f, false},
      {gmDecoHitSwing2, 4.1f, true},
  };
  // A new decoration is made for each case, because a swing leaves main2 set. The pairs of speeds
  // enclose the thresholds: between 0.45 and 0.55 for the first handler, in either direction, and
  // between 3.9 and 4.1 for the second.
  for (const auto& c : cases) {
    GM_DECO_WORK* w = spawn(row(kGmDecoPlain));
    ASSERT_NE(w, nullptr);
    GM_OBJ_WORK hitter{};
    GM_HIT_BOX hb{};
    hb.owner = &hitter;
    hitter.speed.x = c.speed;
    GM_HIT_BOX self{};
    self.owner = &w->obj;
    c.hit(&self, &hb);
    EXPECT_EQ(w->obj.main2 == gmDecoSwingBack, c.swings) << c.speed;
  }
}

TEST_F(DecoTest, WalkersStartAndWalkByTheSeededSequence) {
  GM_DECO_WORK* w = spawn(row(kGmDecoPlain));
  ASSERT_NE(w, nullptr);
  gmRandSeed = 12345;
  // This copy of the seed is stepped with the same generator and in the same order as the walker
  // draws: the facing, the x target, then the y speed. An added or reordered draw in the walker
  // breaks the expectations below.
  uint32_t seed = 12345;
  const bool mirrored = (gmRandStep(seed) & 1u) != 0;
  gmDecoWalkerStart(&w->obj);
  EXPECT_FLOAT_EQ(w->obj.speed.x, mirrored ? -0.125f : 0.125f);
  EXPECT_EQ(w->obj.scale.x < 0.0f, mirrored);
  EXPECT_EQ(w->obj.main2, gmDecoWalk);
  // Near the start the target is ((r mod 7) - 3) / 128.
  const float target = (float(gmRandStep(seed) % 7u) - 3.0f) / 128.0f;
  // The remainder is made signed before 3 is subtracted, as an unsigned 0 - 3 would wrap. The
  // result runs from -3/32 to 3/32.
  const float vy = float(int32_t(gmRandStep(seed) % 7u) - 3) * 0.03125f;
  gmDecoWalk(&w->obj);
  EXPECT_FLOAT_EQ(w->obj.speed.x, target);
  EXPECT_FLOAT_EQ(w->obj.speed.y, vy);
}

TEST_F(DecoTest, APushedWalkerRunsAwayThenRests) {
  GM_DECO_WORK* w = spawn(row(kGmDecoPlain), 300.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK hitter{};
  // The hitter stands 20 to the left of the decoration, so the walker runs to the right at 2.
  hitter.pos.x = 280.0f;
  GM_HIT_BOX hb{};
  hb.owner = &hitter;
  GM_HIT_BOX self{};
  self.owner = &w->obj;
  gmDecoHitWalker(&self, &hb);
  EXPECT_FLOAT_EQ(w->obj.speed.x, 2.0f);
  EXPECT_EQ(w->obj.main2, gmDecoWalkTurn);
  // The distance run is written by hand instead of being walked. It is far enough to end the run
  // and stop the walker.
  w->obj.moveDisp.x = 130.0f;
  gmDecoWalkTurn(&w->obj);
  EXPECT_EQ(w->obj.main2, gmDecoWalkRest);
  EXPECT_FLOAT_EQ(w->obj.speed.x, 0.0f);
  // The rest lasts 180 calls: the first 179 keep the state and the next one starts the walk.
  for (int i = 0; i < 179; ++i) gmDecoWalkRest(&w->obj);
  EXPECT_EQ(w->obj.main2, gmDecoWalkRest);
  gmDecoWalkRest(&w->obj);
  EXPECT_EQ(w->obj.main2, gmDecoWalk);
  EXPECT_FLOAT_EQ(w->obj.speed.x, -0.125f);  // back toward the start
}

TEST_F(DecoTest, PostTaskClearOfTheFrameEnvironmentTextures) {
  int texture = 0;
  for (int i = 0; i < 2; ++i) {
    gmDecoPost.envDrawn[i] = 1;
    // The address of a local serves as a non-null value here. It is compared and cleared, never
    // read as a texture.
    gmDecoPost.envTex[i] = reinterpret_cast<PlTexture*>(&texture);
  }
  gmDecoPostClearCb(nullptr);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(gmDecoPost.envDrawn[i].load(), 0) << i;
    EXPECT_EQ(gmDecoPost.envTex[i].load(), nullptr) << i;
  }
  // The stage start clears them too.
  gmDecoPost.envDrawn[1] = 1;
  gmDecoPostCreate();
  EXPECT_EQ(gmDecoPost.envDrawn[1].load(), 0);
}

}  // namespace

namespace {

TEST_F(DecoTest, GlowSpritesByKindAndOnlyOnceTheTexturesAreReady) {
  const struct {
    int type;
    uint32_t color;
    float size;
    float yAdd;
  } cases[] = {{14, 0xFFF0B9FF, 40, 0},  {109, 0xFFF0B9FF, 40, 0}, {15, 0xFF353FFF, 40, 0},
               {16, 0xACEE54FF, 40, 0},  {110, 0xACEE54FF, 40, 0}, {54, 0xFF976CFF, 40, 0},
               {255, 0xFFFFFFFF, 200, 10}};
  for (const auto& c : cases) {
    GM_FLARE_QUAD q;
    ASSERT_EQ(gmFlareQuadBuild(&q, c.type, GM_VEC3{100, 50, -3}, 1.0f, 2.0f, 255), 1) << c.type;
    EXPECT_EQ(q.color, c.color) << c.type;
    EXPECT_EQ(q.blend, 1);
    // The sprite's centre is at x 110 and its half width is half the size, so 40 spans 90 to 130.
    // The y scale of 2 makes the half height equal to the size: 40 + 40 = 80 for the small glows
    // and 40 + 10 + 200 = 250 for type 255.
    EXPECT_FLOAT_EQ(q.v[0][0], 110.0f - c.size * 0.5f) << c.type;
    EXPECT_FLOAT_EQ(q.v[3][0], 110.0f + c.size * 0.5f) << c.type;
    EXPECT_FLOAT_EQ(q.v[0][1], 40.0f + c.yAdd + c.size) << c.type;  // y scale 2
    EXPECT_FLOAT_EQ(q.v[0][2], -3.0f);
  }
  GM_FLARE_QUAD q;
  // Type 17 has no glow, so nothing is built for it. The draw below uses a type that has one, and
  // gives 0 because the texture list is null.
  EXPECT_EQ(gmFlareQuadBuild(&q, 17, GM_VEC3{}, 1, 1, 255), 0);
  gmFlareTexList = nullptr;
  EXPECT_EQ(gmFlareDraw(14, GM_VEC3{}, 2, 1, 1, 255), 0);
}

}  // namespace

#include <set>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageLoad.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageFixture.h"

namespace {

// Forgets the registry's rows and frees their model arrays (nothing builds
// them without a device here).
void decoSetsForget() {
  // The set holds each pointer once, so rows that share an array do not free it twice. The
  // registry is reset last, since the arrays are found through its rows.
  std::set<GM_MODEL*> arrays;
  for (int32_t i = 0; i < gmModelSetRows(); ++i) arrays.insert(gmModelSetRow(i)->models);
  for (GM_MODEL* m : arrays) kyHeapFree(m);
  gmModelSetReset();
}

TEST_F(DecoTest, ModelSetsByZoneKindAndAModelForTheRow) {
  RegionBytes arc(stageDecoArchive());
  ASSERT_GE(kyArchiveRelocateAll(arc.data(), arc.size()), 0);
  gmStageArchives().deco = {arc.data(), arc.size()};
  const struct {
    int stage;
    int rows;
    int copies;
  } cases[] = {{4, 1, 0}, {28, 2, 2}, {30, 2, 2}, {29, 1, 0}, {18, 0, 0}};
  for (const auto& c : cases) {
    // Rows of the previous stage would otherwise be counted with the new ones.
    decoSetsForget();
    gmStageNo = int16_t(c.stage);
    gmDecoLoadModels();
    EXPECT_EQ(gmModelSetRows(), c.rows) << c.stage;
    EXPECT_EQ(gmDecoArchive.mainCount, c.rows ? 4 : 0) << c.stage;
    EXPECT_EQ(gmDecoArchive.copyCount, c.copies) << c.stage;
    if (c.copies) {
      EXPECT_EQ(gmModelSetRow(1)->drawFlags & 0x04000010u, 0x04000010u);
    }
  }
  decoSetsForget();
  gmStageNo = 4;
  gmDecoLoadModels();
  GM_DECO_DESC d = row(kGmDecoPlain);
  d.model = 2;
  d.key = 7;
  GM_DECO_WORK* w = spawn(d);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->obj.model, nullptr);
  EXPECT_EQ(w->obj.model->drawKey, 7u);
  d.model = 4;  // past the set: no model
  // The set has four models, 0 to 3, so index 4 still creates the decoration but leaves its model
  // null.
  EXPECT_EQ(spawn(d)->obj.model, nullptr);
  gmDecoReleaseModels();
  EXPECT_EQ(gmDecoArchive.mainSet, nullptr);
  // The decoration is removed before the model arrays are freed, as its model came from them.
  w->obj.flags |= kGmObjKill;
  for (int i = 0; i < 4; ++i) frame();
  decoSetsForget();
  // The archive bytes belong to this test, so the global entry must not outlive them.
  gmStageArchives().deco = {};
}

}  // namespace

#include <cstring>

#include "graphics/qxModelFormat.h"
#include "graphics/qxObject.h"
#include "platform/plRegion.h"

namespace {

// The node filter of the node-selecting decorations: a mesh of a plain,
// shader or long-header material whose texture is not the selected one is
// skipped, whatever the flag of those three it carries.
TEST(DecoNodeFilter, SkipsMeshesOfAnotherTexture) {
  ASSERT_TRUE(plRegionInit());
  // The three parts share one region block because they refer to each other by region position,
  // not by pointer: the entry leads to the material, and the material to its texture entry.
  struct Block {
    QX_MATERIAL_ENTRY entry;
    QX_MATERIAL material;
    QX_TEXTURE_ENTRY texture;
  };
  auto* b = static_cast<Block*>(plRegionAlloc(sizeof(Block), 16));
  ASSERT_NE(b, nullptr);
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  b->entry.header.pos = plRegionPos(&b->material);
  b->material.textureCount = 1;
  b->material.textures.pos = plRegionPos(&b->texture);
  b->texture.texIndex = 3;
  QX_DRAW_CONTEXT ctx{};
  ctx.materialEntry = &b->entry;
  for (uint32_t flags : {0u, 0x10000000u, 0x20000000u}) {
    b->entry.flags = flags;
    // The selected index travels in the user pointer itself. The mesh has texture 3 and the
    // selection is 2, so the callback returns 0 and the mesh is skipped.
    EXPECT_EQ(gmDecoDrawNodeCb(&ctx, reinterpret_cast<void*>(intptr_t(2))), 0) << flags;
  }
  plRegionFree(b);
}

}  // namespace
