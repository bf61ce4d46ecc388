// Zone-boss parts on their own: the part-state switch, a new part's looks,
// the common step's order and timers, the flash, moves and turns, the hit
// callbacks, node and override tables, the beam and the destroy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyRand.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "game/bosses/common/gmBossBeam.h"
#include "framework/gsTask.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/common/parts/gmBossPartHit.h"
#include "game/bosses/common/parts/gmBossPartMove.h"
#include "game/bosses/common/gmBossPinChild.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmStageObj.h"
#include "shell/gmMathUtil.h"
#include "tests/game/bosses/common/gmBossTestFixture.h"
#include "tests/support/harness/renderThreadMode.h"

namespace bosstest {
namespace {

// Google Test cases that build one boss part at a time, set its work fields by hand, run the part
// functions either directly or through whole frames, and compare the state left behind. The hooks
// handed to the parts are plain function pointers, so what they see goes into globals that the
// tests read back. BossPartTest clears the call log and the main counter before each test, while
// the tests that use the step and destroy records reset those themselves. The beam has a fixture
// of its own, which plays the recorded draw commands into a probe instead of drawing them.
std::vector<std::string> gPartLog;

// The six loggers only push their own name, so one vector comparison checks which callbacks ran,
// how often and in what order.
void logEnter0(GM_OBJ_WORK*) { gPartLog.push_back("enter0"); }
void logEnter1(GM_OBJ_WORK*) { gPartLog.push_back("enter1"); }
void logEnter2(GM_OBJ_WORK*) { gPartLog.push_back("enter2"); }
void logLeave0(GM_OBJ_WORK*) { gPartLog.push_back("leave0"); }
void logLeave1(GM_OBJ_WORK*) { gPartLog.push_back("leave1"); }
void logLeave2(GM_OBJ_WORK*) { gPartLog.push_back("leave2"); }
int gPartMains = 0;
// Counts the call and then runs the common step, so a part given this main still behaves as a
// normal one.
void countMain(GM_OBJ_WORK* o) {
  ++gPartMains;
  gmBossPartUpdate(o);
}

class BossPartTest : public BossTest {
 protected:
  void SetUp() override {
    BossTest::SetUp();
    gPartLog.clear();
    gPartMains = 0;
  }
  // A part without a model at (x, y).
  static GM_OBJ_WORK* part(float x = 100.0f, float y = 200.0f, GM_OBJ_FUNC main = gmZoneBossPartUpdateCb) {
    // The size asked for is that of the whole GM_BOSS_WORK, not just the stage object, because
    // gmBossWork reads the boss fields from the same object.
    GM_STAGE_OBJ_WORK* so = gmStageObjCreate(nullptr, x, y, sizeof(GM_BOSS_WORK), 0x1500);
    if (!so) return nullptr;
    so->obj.flags |= kGmObjNoCull;
    gmBossPartInit(main, gmZoneBossPartDrawCb, &so->obj, gmBossPartDestroyCb);
    return &so->obj;
  }
};

// A change runs the old state's leave, then the new state's enter, and stores the new index. Each
// case sets a starting state, asks for another and compares the calls and the final index.
TEST_F(BossPartTest, PartStateChangeFollowsItsTables) {
  // Static because the part stores only the table pointers, and the killed parts are still there
  // when the test body ends.
  static const GM_OBJ_FUNC enter[] = {logEnter0, logEnter1, logEnter2};
  static const GM_OBJ_FUNC leave[] = {logLeave0, logLeave1, logLeave2};
  // Entry 0 is null and entry 1 the shared no-op; both must be accepted as "nothing to do on
  // entering".
  static const GM_OBJ_FUNC enterGaps[] = {nullptr, gmObjNop, logEnter2};
  struct Case {
    const char* name;
    const GM_OBJ_FUNC* enter;
    const GM_OBJ_FUNC* leave;
    // The number of table entries, the state the part starts in, and the state asked for.
    int32_t count, current, n;
    std::vector<std::string> log;
    int32_t after;
  };
  // Valid states run from 0 to count - 1, so with a count of 3 the requests 3, 7 and -1 leave
  // state 0 alone and call nothing. A missing table skips only its own half: 2 to 0 without enter
  // functions still logs leave2 and ends in 0.
  const Case cases[] = {
      {"switch", enter, leave, 3, 0, 1, {"leave0", "enter1"}, 1},
      {"to the current state", enter, leave, 3, 1, 1, {}, 1},
      {"to the count", enter, leave, 3, 0, 3, {}, 0},
      {"beyond the count", enter, leave, 3, 0, 7, {}, 0},
      {"negative", enter, leave, 3, 0, -1, {}, 0},
      {"no enter table", nullptr, leave, 3, 2, 0, {"leave2"}, 0},
      {"no leave table", enter, nullptr, 3, 2, 0, {"enter0"}, 0},
      {"null and nop entries", enterGaps, nullptr, 3, 2, 1, {}, 1},
      {"null entry then a real one", enterGaps, leave, 3, 1, 2, {"leave1", "enter2"}, 2},
      {"no states", enter, leave, 0, 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GM_OBJ_WORK* o = part();
    ASSERT_NE(o, nullptr);
    // Written straight into the work so the part begins in the wanted state without any enter
    // function having run.
    gmBossWork(o)->states = GM_BOSS_PART_STATES{c.enter, c.leave, c.count, c.current};
    gPartLog.clear();
    gmBossPartSetState(o, c.n);
    EXPECT_EQ(gPartLog, c.log);
    EXPECT_EQ(gmBossWork(o)->states.current, c.after);
    // Only marks the part for removal. No frame runs inside the loop, so each case works on a
    // fresh object.
    o->flags |= kGmObjKill;
  }
}

TEST_F(BossPartTest, ANewPartIsSuspendedAndHiddenUntilShown) {
  GM_OBJ_WORK* o = part(100.0f, 200.0f, countMain);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->flags & kGmObjNoMain2);
  EXPECT_TRUE(o->dispFlags & kGmDispHidden);
  EXPECT_TRUE(o->dispFlags & kGmDispRenderState);
  EXPECT_EQ(o->main2, countMain);
  EXPECT_EQ(o->draw, gmZoneBossPartDrawCb);
  EXPECT_EQ(o->task->destroy, gmBossPartDestroyCb);
  EXPECT_EQ(gmBossPartOf(o), gmBossWork(o));
  // Three frames with the suspend flag still set must not reach the main once; after the two flags
  // are cleared, the next three frames call it once each.
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(gPartMains, 0);
  o->flags &= ~kGmObjNoMain2;
  o->dispFlags &= ~kGmDispHidden;
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(gPartMains, 3);
  // Only objects made parts read as parts.
  GM_STAGE_OBJ_WORK* plain = gmStageObjCreate(nullptr, 0.0f, 0.0f, sizeof(GM_BOSS_WORK), 0x1500);
  ASSERT_NE(plain, nullptr);
  // This object has the same size and kind as a part but never went through gmBossPartInit, so the
  // size alone does not make a part.
  EXPECT_EQ(gmBossPartOf(&plain->obj), nullptr);
  EXPECT_EQ(gmBossPartOf(nullptr), nullptr);
}

// What the update hook finds when it is called, before the rest of the step has changed anything.
struct StepSeen {
  GM_VEC3 pos;
  uint16_t angle;
  bool boxOn;
};
std::vector<StepSeen> gStepSeen;
void stepHook(GM_OBJ_WORK* o) {
  gStepSeen.push_back({o->pos, o->angle[1], (gmStageObj(o)->box[0].flags & kGmHitActive) != 0});
}

// One call of the common step has to run the hook first, then the move and turn, then the timers.
// The hook's snapshots are compared with the part's state after the call to prove that order.
TEST_F(BossPartTest, TheCommonStepRunsHookMoveTurnTimersAndFlashInOrder) {
  GM_OBJ_WORK* o = part();
  ASSERT_NE(o, nullptr);
  GM_BOSS_WORK* w = gmBossWork(o);
  gStepSeen.clear();
  w->update = stepHook;
  const QX_VECTOR to{110.0f, 200.0f, 0.0f};
  // A length of one frame makes the move land within the first step, so the hook's 100 and the
  // final 110 tell before from after.
  ASSERT_EQ(gmBossPartMoveTo(o, &to, 1, 0), 1);
  ASSERT_EQ(gmBossPartRotateTo(o, 0x100, 1, 1), 1);
  // A box-off timer of 3 turns the first box of both sets back on in step 4.
  w->so.box[0].flags &= ~kGmHitActive;
  w->so.box2[0].flags &= ~kGmHitActive;
  w->stateBits |= kGmBossPartBoxOff | kGmBossPartNoDamage;
  // A timer of N ends in step N + 1: the box timer of 3 ends in step 4, the damage timer of 1 in
  // step 2. The bits set above must go with the timers, since it is the bits that are tested and
  // cleared.
  w->boxOffTimer = 3;
  w->noDamageTimer = 1;
  gmBossPartUpdate(o);
  ASSERT_EQ(gStepSeen.size(), 1u);
  // The hook ran before the move and the turn of its own step.
  EXPECT_FLOAT_EQ(gStepSeen[0].pos.x, 100.0f);
  EXPECT_EQ(gStepSeen[0].angle, 0);
  EXPECT_FLOAT_EQ(o->pos.x, 110.0f);
  EXPECT_EQ(o->angle[1], 0x100);
  // The checks stand before the update, so in pass `step` they see the result of step - 1. The
  // no-damage bit is thus still up in pass 2 and gone in pass 3.
  for (int step = 2; step <= 4; ++step) {
    SCOPED_TRACE(step);
    EXPECT_FALSE(w->so.box[0].flags & kGmHitActive);
    EXPECT_EQ((w->stateBits & kGmBossPartNoDamage) != 0, step <= 2);
    gmBossPartUpdate(o);
  }
  EXPECT_TRUE(w->so.box[0].flags & kGmHitActive);
  EXPECT_TRUE(w->so.box2[0].flags & kGmHitActive);
  EXPECT_FALSE(w->stateBits & kGmBossPartBoxOff);
  EXPECT_EQ(w->boxOffTimer, 0);
  // The hook saw the box off in step 4: the timers come after it.
  EXPECT_FALSE(gStepSeen.back().boxOn);
}

TEST_F(BossPartTest, TheFlashPulsesTwiceInGreyAndEndsOnThe63rdStep) {
  GM_OBJ_WORK* o = part();
  ASSERT_NE(o, nullptr);
  GM_BOSS_WORK* w = gmBossWork(o);
  gmBossPartStartFlash(o, 1.0f);
  EXPECT_EQ(w->flash.pulses, 2);
  // 30 steps of 2184 make 65520, 16 short of a full turn of 65536, and the 31st passes it. This
  // fits the counts below: one pulse is left after step 31, two pulses fill 62 steps, and the flag
  // drops on the step after.
  EXPECT_EQ(w->flash.step, 2184);
  EXPECT_FLOAT_EQ(gmObjFlashColor[0], 0.8f);
  EXPECT_FLOAT_EQ(gmObjFlashColor[2], 0.8f);
  for (int step = 1; step <= 62; ++step) {
    gmBossPartUpdate(o);
    ASSERT_TRUE(w->stateBits & kGmBossPartFlashing) << step;
    if (step == 31) {
      EXPECT_EQ(w->flash.pulses, 1);
    }
  }
  gmBossPartUpdate(o);
  EXPECT_FALSE(w->stateBits & kGmBossPartFlashing);
  EXPECT_EQ(w->flash.active, 0);
}

// The move functions are called directly, without the common step, so each call advances exactly
// one frame.
TEST_F(BossPartTest, MovesLandEaseAndAreRefusedWhilePinned) {
  GM_OBJ_WORK* o = part(0.0f, 0.0f);
  ASSERT_NE(o, nullptr);
  GM_BOSS_WORK* w = gmBossWork(o);
  // A 3-4-5 triangle: the direction is (0.6, 0.8), so a distance of 25 along it must give x 15 and
  // y 20.
  const QX_VECTOR far{30.0f, 40.0f, 0.0f};  // 50 away
  struct Case {
    const char* name;
    int32_t n, steps;
    int ease;
    float along;  // distance from the start after `steps`
  };
  // A straight move covers length * steps / n: 50 * 5 / 10 = 25 and 50 * 2 / 8 = 12.5. The eased
  // midpoint comes from the ease function itself, whose own values are pinned down after the loop.
  const Case cases[] = {
      {"one frame lands", 1, 1, 0, 50.0f},
      {"eased midpoint", 10, 5, 1, gmBossCosEase(50.0f, 10, 5)},
      {"straight midpoint", 10, 5, 0, 25.0f},
      {"straight quarter", 8, 2, 0, 12.5f},
      {"eased end", 10, 10, 1, 50.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->pos = GM_VEC3{0.0f, 0.0f, 0.0f};
    // The midpoint cases stop with frames left over, so the next case also shows that a new move
    // may replace one still running.
    ASSERT_EQ(gmBossPartMoveTo(o, &far, c.n, c.ease), 1);
    for (int i = 0; i < c.steps; ++i) gmBossPartMoveStep(o);
    EXPECT_NEAR(o->pos.x, 0.6f * c.along, 1e-4f);
    EXPECT_NEAR(o->pos.y, 0.8f * c.along, 1e-4f);
    // moveLength 0 is the mark of no move running; it must be reached exactly on the landing
    // frame.
    EXPECT_EQ(w->moveLength == 0, c.steps >= c.n);
  }
  // The eased share at frame i of n: the angle truncated before the cosine.
  EXPECT_FLOAT_EQ(gmBossCosEase(50.0f, 10, 5), 50.0f * (1.0f - qxCosAngle(16383)) / 2.0f);
  // A third of the half turn 32768 is 10922.67, cut to 10922.
  EXPECT_FLOAT_EQ(gmBossCosEase(50.0f, 3, 1), 50.0f * (1.0f - qxCosAngle(10922)) / 2.0f);
  // A move whose target is its start leaves the position where it is until
  // it lands.
  o->pos = GM_VEC3{5.0f, 5.0f, 0.0f};
  const QX_VECTOR here{5.0f, 5.0f, 0.0f};
  ASSERT_EQ(gmBossPartMoveTo(o, &here, 3, 1), 1);
  // Pushed off the start by hand, so a step that wrote the position would show up as 5 instead of
  // 9.
  o->pos.x = 9.0f;
  gmBossPartMoveStep(o);
  EXPECT_FLOAT_EQ(o->pos.x, 9.0f);
  gmBossPartMoveStep(o);
  gmBossPartMoveStep(o);
  EXPECT_FLOAT_EQ(o->pos.x, 5.0f);
  // Pinned: refused, nothing changes.
  w->stateBits |= kGmBossPartPinned;
  EXPECT_EQ(gmBossPartMoveTo(o, &far, 4, 0), 0);
  EXPECT_EQ(w->moveLength, 0);
  // The refused call must not store its target either, or a later step could pick it up.
  EXPECT_FALSE(w->moveTarget.x == far.x);
  gmBossPartMoveStep(o);
  EXPECT_FLOAT_EQ(o->pos.x, 5.0f);
}

// Angles are 16-bit and wrap, while the turn's delta is a wider signed number, so it can hold the
// way round and even a full turn.
TEST_F(BossPartTest, TurnsEaseTheChosenWayRound) {
  GM_OBJ_WORK* o = part();
  ASSERT_NE(o, nullptr);
  struct Case {
    const char* name;
    uint16_t start, target;
    int positive;
    int32_t delta;
    uint16_t mid;  // after half the frames (of 8)
  };
  // From 0xF000 to 0x1000 the positive way is 0x2000 through the wrap, and the negative way is
  // 0x2000 - 0x10000 = -57344. With equal angles the positive way is no turn at all, the negative
  // one a whole circle. The casts to uint16_t wrap the midpoints just as the stored angle does.
  const Case cases[] = {
      {"positive to the same angle", 0x1234, 0x1234, 1, 0, 0x1234},
      {"negative to the same angle", 0x1234, 0x1234, 0, -0x10000,
       uint16_t(0x1234 + qxTruncInt(gmBossCosEase(-65536.0f, 8, 4)))},
      {"positive across the wrap", 0xF000, 0x1000, 1, 0x2000, uint16_t(0xF000 + qxTruncInt(gmBossCosEase(8192.0f, 8, 4)))},
      {"negative across the wrap", 0xF000, 0x1000, 0, 0x2000 - 0x10000,
       uint16_t(0xF000 + qxTruncInt(gmBossCosEase(-57344.0f, 8, 4)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->angle[1] = c.start;
    ASSERT_EQ(gmBossPartRotateTo(o, c.target, 8, c.positive), 1);
    EXPECT_EQ(gmBossWork(o)->turnDelta, c.delta);
    for (int i = 0; i < 4; ++i) gmBossPartRotateStep(o);
    EXPECT_EQ(o->angle[1], c.mid);
    for (int i = 0; i < 4; ++i) gmBossPartRotateStep(o);
    // The last frame must give the target exactly, whatever the truncated steps before it added up
    // to.
    EXPECT_EQ(o->angle[1], c.target);
    EXPECT_EQ(gmBossWork(o)->turnLength, 0);
  }
  // The negative full turn passes the far side of the circle.
  o->angle[1] = 0;
  gmBossPartRotateTo(o, 0, 8, 0);
  for (int i = 0; i < 4; ++i) gmBossPartRotateStep(o);
  // Half of -65536 is -32768, which reads as 0x8000 in 16 bits; the tolerance allows for the
  // truncated ease angle.
  EXPECT_NEAR(int(o->angle[1]), 0x8000, 64);
}

TEST_F(BossPartTest, HitsCountOutsideTheNoDamageTimerUpTo65535) {
  GM_OBJ_WORK* o = part();
  ASSERT_NE(o, nullptr);
  GM_BOSS_WORK* w = gmBossWork(o);
  GM_HIT_BOX* own = &w->so.box[0];
  GM_HIT_BOX other{};
  // A contact raises its event bit but does not count as a hit.
  gmBossPartOnContact(&w->so.box[1], &other);
  EXPECT_EQ(w->eventBits, kGmBossEventContact);
  EXPECT_EQ(w->hitCount, 0);
  w->eventBits = 0;
  w->stateBits |= kGmBossPartNoDamage;
  w->noDamageTimer = 1;
  // During the no-damage time the hit is dropped whole: no count and no event bit.
  gmBossPartOnDamage(own, &other);
  EXPECT_EQ(w->hitCount, 0);
  EXPECT_EQ(w->eventBits, 0u);
  // Two steps, because a timer of 1 still protects after the first one.
  gmBossPartUpdate(o);
  gmBossPartUpdate(o);  // the timer ran out
  gmBossPartOnDamage(own, &other);
  EXPECT_EQ(w->hitCount, 1);
  EXPECT_EQ(w->eventBits, kGmBossEventDamage);
  // The first hit brings the count to 65535 and the second must leave it there; a 16-bit count
  // that wrapped would read 0.
  w->hitCount = 65534;
  gmBossPartOnDamage(own, &other);
  gmBossPartOnDamage(own, &other);
  EXPECT_EQ(w->hitCount, 65535);
  // A box whose owner is no part is left alone.
  GM_HIT_BOX stray{};
  // The zero-initialised box has no owner, so both callbacks must return without touching any
  // work.
  gmBossPartOnDamage(&stray, &other);
  gmBossPartOnContact(&stray, &other);
}

TEST_F(BossPartTest, TheAttackBoxServesBothSides) {
  GM_OBJ_WORK* o = part();
  ASSERT_NE(o, nullptr);
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  for (int strong : {0, 1}) {
    // The first pair is passed larger value first, 20 then -20, yet must be stored as xMin -20 and
    // xMax 20. The second pass sets the same boxes again, so the strength has to be replaced, from
    // 3 to 4.
    gmBossPartSetAttackBox(o, 20, -20, -8, 8, -30, 30, gmBossPartOnContact, strong);
    const GM_HIT_BOX& b = so->box[1];
    EXPECT_EQ(b.strength, strong ? 4 : 3);
    EXPECT_EQ(b.xMin, -20);
    EXPECT_EQ(b.xMax, 20);
    EXPECT_EQ(b.zMax, 30);
    EXPECT_TRUE(b.flags & kGmHitActive);
    EXPECT_TRUE(b.flags & kGmHitOnce);
    EXPECT_EQ(b.onAttack, gmBossPartOnContact);
    EXPECT_EQ(so->box2[1].onAttack, gmBossPartOnContact);
    EXPECT_EQ(so->box2[1].strength, b.strength);
    // The object's collide callback has to be this one as well, since the attack box is also kept
    // in the second set.
    EXPECT_EQ(o->collide, gmStageObjRegSecondBoxes);
  }
}

// The steps build on each other: the tables are made first, then an override is written by hand,
// then the pinned child takes over that same entry, and last the attack box follows a node.
TEST_F(BossPartTest, NodeAndOverrideTablesAndThePinnedChild) {
  GM_OBJ_WORK* o = part();
  ASSERT_NE(o, nullptr);
  GM_BOSS_WORK* w = gmBossWork(o);
  const int32_t nodes[] = {4, 9, 2};
  // -9 is neither a node nor an index here, so a slot that was never written shows.
  int32_t out[3] = {-9, -9, -9};
  gmBossPartAddNodeTable(o, out, nodes, 3);
  EXPECT_EQ(w->nodeList.first, &w->nodeTable);
  EXPECT_EQ(w->nodeTable.count, 3);
  EXPECT_EQ(w->nodeTable.entries[1].node, 9);
  EXPECT_EQ(out[2], 2);
  gmBossPartInitNodeTable(o, out, nodes, 3);
  EXPECT_EQ(w->overrides.count, 3);
  EXPECT_EQ(w->overrides.capacity, 3);
  EXPECT_EQ(w->overrides.entries[2].node, 2);
  // Override entries start switched off; setting a matrix is what enables them.
  EXPECT_EQ(w->overrides.entries[2].enabled, 0);
  // The caller gets the entry's index, not the node number: node 9 sits in entry 1.
  EXPECT_EQ(out[1], 1);
  KY_MATRIX m;
  qxMatrixTranslation(&m, 1.0f, 2.0f, 3.0f);
  gmBossPartSetNodeMatrix(o, 1, &m);
  gmBossPartSetNodeMatrix(o, 3, &m);  // beyond the table: nothing
  // A reference into the table, so the checks after the pin see the child's changes to this same
  // entry. It holds only while the table's block stays in place.
  const GM_BOSS_NODE_OVERRIDE_ENTRY& e = w->overrides.entries[1];
  EXPECT_EQ(e.mode, kGmBossOverrideOnTop);
  EXPECT_EQ(e.flags, kGmBossOverrideRelative | kGmBossOverrideSlotParent);
  EXPECT_EQ(e.enabled, 1);
  EXPECT_FLOAT_EQ(e.matrix.m[13], 2.0f);
  // The pinned child writes entry 1 from node-table entry 0: a plain replace.
  w->nodeTable.entries[0].world = m;
  GM_BOSS_PIN_CHILD_WORK* child = gmBossPartPinChild(o, 1, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(e.mode, kGmBossOverrideReplace);
  EXPECT_FALSE(e.flags & kGmBossOverrideRelative);
  EXPECT_EQ(child->enabled, 1);
  EXPECT_FLOAT_EQ(child->eff.obj.pos.y, -2.0f);  // one follow step: the node's place
  // The attack box's offset to node-table entry 0, for both sides.
  gmBossPartBoxToNode(o, 0);
  // The offset is the node's place minus the part's, which stands at (100, 200, 0): 1 - 100 = -99,
  // -2 - 200 = -202 and 3 - 0 = 3.
  EXPECT_FLOAT_EQ(w->so.box[1].offset[0], 1.0f - 100.0f);
  EXPECT_FLOAT_EQ(w->so.box[1].offset[1], -2.0f - 200.0f);
  EXPECT_FLOAT_EQ(w->so.box2[1].offset[2], 3.0f);
  gmBossPartBoxToNode(o, 5);  // beyond the table: nothing
  EXPECT_FLOAT_EQ(w->so.box[1].offset[0], -99.0f);
}

// The destroy's work as the object still holds it, seen from a destroy
// callback around the common one.
struct Destroyed {
  bool parent, pinned;
  GM_BOSS_NODE_ENTRY* nodeEntries;
  GM_BOSS_NODE_OVERRIDE_ENTRY* overrideEntries;
};
// Filled by the callback, because the work cannot be read any more once the object is gone.
Destroyed gDestroyed{};
void watchedDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  GM_BOSS_WORK* w = gmBossWork(o);
  // The common destroy goes first and the copy after it, so the record shows what it left behind
  // while the object's memory is still valid.
  gmBossPartDestroy(head);
  gDestroyed = {gmObjGet(o->parent) != nullptr, (w->stateBits & kGmBossPartPinned) != 0, w->nodeTable.entries,
                w->overrides.entries};
}

TEST_F(BossPartTest, TheDestroyLetsGoOfEverythingThePartHeld) {
  GM_OBJ_WORK* parent = part();
  GM_OBJ_WORK* o = part();
  ASSERT_TRUE(parent && o);
  GM_BOSS_WORK* w = gmBossWork(o);
  // Takes the place of the callback that gmBossPartInit installed; the common destroy still runs
  // from inside it.
  o->task->destroy = watchedDestroy;
  const int32_t nodes[] = {1, 2};
  gmBossPartAddNodeTable(o, nullptr, nodes, 2);
  gmBossPartInitNodeTable(o, nullptr, nodes, 2);
  o->parent = gmObjHandle(parent);
  w->stateBits |= kGmBossPartPinned;
  ASSERT_NE(gmBossPartPinChild(o, 0, 0), nullptr);
  // Preset to the opposite of what is expected, so the checks also fail if the callback never
  // runs.
  gDestroyed = Destroyed{true, true, w->nodeTable.entries, w->overrides.entries};
  // Taken before the kill: afterwards `o` may point to freed memory, while the handle simply
  // resolves to null.
  const GM_OBJ_HANDLE h = gmObjHandle(o);
  o->flags |= kGmObjKill;
  for (int i = 0; i < 5 && gmObjGet(h); ++i) frame();
  EXPECT_EQ(gmObjGet(h), nullptr);
  // The parent was never killed, so a handle that resolves to nothing means the part dropped it.
  EXPECT_FALSE(gDestroyed.parent);
  EXPECT_FALSE(gDestroyed.pinned);
  EXPECT_EQ(gDestroyed.nodeEntries, nullptr);
  EXPECT_EQ(gDestroyed.overrideEntries, nullptr);
  // The sanitizer build checks that the tables' blocks were freed.
}

// Reseeding with the same number replays the same draws, so the test can predict the values each
// function takes and the state it leaves the generator in.
TEST_F(BossPartTest, ScatterAndTiltDrawFromTheRunTimeGeneratorInOrder) {
  kySrand(321);
  // A braced list is evaluated left to right, so r[0] is certain to be the first draw.
  const float r[3] = {float(kyRand()) / 32768.0f, float(kyRand()) / 32768.0f, float(kyRand()) / 32768.0f};
  const uint32_t after = kyRandSeed();
  kySrand(321);
  // The z size is 0, yet the scatter must still draw for that axis, or every later random value
  // would shift.
  const GM_VEC3 centre{10.0f, 20.0f, 30.0f}, size{64.0f, 32.0f, 0.0f};
  gmBossSpawnEffectScatter(&centre, &size, 82);
  EXPECT_EQ(kyRandSeed(), after) << "three draws";
  // The tilt: h from the first draw, the azimuth from the second.
  QX_VECTOR axis;
  // Turns the draw into degrees and then into 16-bit angle units, about 182.04 to the degree: 0.5
  // gives 180 degrees and, truncated, 32767.
  gmDirFromAngle(&axis, qxTruncInt(r[1] * 360.0f * 182.04443359375f), r[0]);
  QX_QUATERNION want;
  qxQuatFromAxisAngle(&want, axis.x, axis.y, axis.z, 3640);
  kySrand(321);
  QX_QUATERNION got;
  gmBossRandomTilt(&got);
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
  EXPECT_FLOAT_EQ(got.z, want.z);
  EXPECT_FLOAT_EQ(got.w, want.w);
  // A rotation quaternion's w is the cosine of half its angle, here half of 3640.
  EXPECT_NEAR(got.w, qxCosAngle(1820), 1e-6f);
}

TEST_F(BossPartTest, LayerBlendTurnsOnAllFourLayers) {
  GM_OBJ_WORK* o = part();
  ASSERT_NE(o, nullptr);
  // The part was created without a model, so the buffer in its own work serves as one; the pointer
  // is taken back at the end.
  o->model = &gmBossWork(o)->modelBuf;
  gmBossSetLayerBlend(o);
  EXPECT_EQ(o->model->layerBlendOn, 1);
  for (const GM_MODEL_LAYER& l : o->model->layerBlend) {
    EXPECT_EQ(l.mode, 2);
    EXPECT_FLOAT_EQ(l.weight, 0.5f);
  }
  o->model = nullptr;
}

// --- the beam, as the render thread gets it ---

struct BeamSeen {
  uint32_t key;
  int32_t handler;
  KY_PRIM_BATCH batch;
  std::vector<GM_BOSS_BEAM_VERTEX> vertices;
};
std::vector<BeamSeen> gBeamSeen;
// Copies what it needs instead of keeping pointers, as the checks run after the draw list has been
// played. Only handler -14 carries a primitive batch, so the data of other commands is left
// unread.
void beamProbe(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  BeamSeen s{cmd->key, cmd->handler, {}, {}};
  if (cmd->handler == -14) {
    s.batch = *static_cast<const KY_PRIM_BATCH*>(cmd->data);
    const auto* v = static_cast<const GM_BOSS_BEAM_VERTEX*>(s.batch.vertices);
    s.vertices.assign(v, v + s.batch.count);
  }
  gBeamSeen.push_back(s);
}

class BossBeamTest : public BossTest {
 protected:
  void TearDown() override {
    kyDrawHandlerSet(gmDrawDispatch);
    kyDrawExecutorSet(14, saved14);
    BossTest::TearDown();
  }
  // The commands of key 0 recorded since the last swap.
  std::vector<BeamSeen> recorded() {
    // The render thread has to be idle before this thread swaps the lists and plays one itself.
    uitest::renderThreadSync();
    gBeamSeen.clear();
    kyDrawListSwap();
    kyDrawListAcquire();
    saved14 = kyDrawExecutorGet(14);
    // The same probe goes in as the general handler and as executor 14, so callbacks and
    // primitives land in one list in the order they were recorded.
    kyDrawHandlerSet(beamProbe);
    kyDrawExecutorSet(14, beamProbe);
    kyDrawExecute(0, 0, 0);
    kyDrawExecutorSet(14, saved14);
    kyDrawHandlerSet(gmDrawDispatch);
    return gBeamSeen;
  }
  KY_DRAW_EXECUTOR saved14 = nullptr;
};

TEST_F(BossBeamTest, ABeamIsOneAdditiveStripUnderTheViewMatrix) {
  // Not a real texture list: the address is only carried through and compared, and must not be
  // dereferenced.
  auto* tex = reinterpret_cast<QX_TEXLIST*>(uintptr_t(0x1000));
  const GM_VEC3 end{100.0f, -40.0f, 5.0f}, start{100.0f, 0.0f, 5.0f};  // 40 up
  // Throws away whatever was recorded before, so the refused beams can be checked against an empty
  // list.
  recorded();
  EXPECT_EQ(gmBossDrawBeam(&end, &start, 16.0f, nullptr, 0.0f), 0);
  EXPECT_EQ(gmBossDrawBeam(&start, &start, 16.0f, tex, 8.0f), 0) << "a beam of no length";
  EXPECT_TRUE(recorded().empty());
  ASSERT_EQ(gmBossDrawBeam(&end, &start, 16.0f, tex, 8.0f), 1);
  const std::vector<BeamSeen> seen = recorded();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].handler, kGmCmdCallback);  // the view matrix
  EXPECT_EQ(seen[1].handler, -14);
  EXPECT_EQ(seen[2].handler, kGmCmdCallback);  // the pop
  for (const BeamSeen& s : seen) EXPECT_EQ(s.key, 0u);
  const KY_PRIM_BATCH& b = seen[1].batch;
  // 20 segments need 21 cross rows of two vertices each.
  EXPECT_EQ(b.count, 42);
  EXPECT_EQ(b.kind, 4);
  EXPECT_EQ(b.primType, 1);
  EXPECT_EQ(b.texList, tex);
  EXPECT_EQ(b.texIndex, 0);
  // The factors are compared with those of the preset itself, so the test holds no copy of their
  // values.
  KY_PRIM_BATCH additive{};
  kyBlendPreset(1, &additive);
  EXPECT_EQ(b.dstFactor, additive.dstFactor);
  EXPECT_EQ(b.srcFactor, additive.srcFactor);
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  // Depth: to the point one step (2 units) beyond the end, whose z is 5.
  EXPECT_FLOAT_EQ(b.depth, (cam ? cam->eye.z : 0.0f) - 5.0f);
  ASSERT_EQ(seen[1].vertices.size(), 42u);
  for (int i = 0; i <= 20; ++i) {
    SCOPED_TRACE(i);
    // Each row stores its u = 0 vertex at the even index and its u = 1 vertex right after it.
    const GM_BOSS_BEAM_VERTEX& l = seen[1].vertices[size_t(2 * i)];
    const GM_BOSS_BEAM_VERTEX& r = seen[1].vertices[size_t(2 * i + 1)];
    EXPECT_EQ(l.u, 0.0f);
    EXPECT_EQ(r.u, 1.0f);
    // v rises by 1/20 per row and starts at the scroll divided by the beam's length, 8 / 40: it
    // runs from 0.2 at row 0 to 1.2 at row 20.
    EXPECT_FLOAT_EQ(l.v, float(i) * 0.05f + 8.0f / 40.0f);
    EXPECT_EQ(l.colour, 0xFFFFFFFFu);
    // Up the screen (draw y = 2i), 8 to either side across it.
    EXPECT_FLOAT_EQ(l.y, 2.0f * float(i));
    // Taken without its sign, so only the full width of 16 counts and not which edge lies to the
    // left.
    EXPECT_FLOAT_EQ(std::fabs(l.x - r.x), 16.0f);
    EXPECT_FLOAT_EQ(l.z, 5.0f);
  }
}

}  // namespace
}  // namespace bosstest
