// The tornado in the gimmick world: its boss checks, creation with its crew,
// the entry points the players and the bosses call, steering and the
// damage phases.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/gimmicks/gmGmkHooks.h"
#include "game/gimmicks/gmGmkTornado.h"
#include "game/objects/gmStageObj.h"
#include "tests/support/gmGmkWorld.h"

namespace gmktest {
namespace {

// The boss part list as the tornado sees it: part 0 with these hit points,
// or none.
struct BossPart {
  // The hook is a plain function pointer with no room for a context, so a test passes its values
  // to find() through these statics. They outlive a test, which is why TearDown sets live back to
  // false.
  static inline bool live = false;
  static inline int32_t hp = 0;
  static int32_t find(int32_t id, int32_t* out) {
    // On a miss the output is left unwritten, so a caller may read it only after a result of 1.
    if (!live || id != 0) return 0;
    *out = hp;
    return 1;
  }
};

class GmkTornadoTest : public GmkWorld {
 protected:
  void SetUp() override {
    GmkWorld::SetUp();
    savedHooks = gmGmkHooks();
    // The whole table is copied and one slot replaced, so the other hooks of the world keep
    // working.
    GM_GMK_HOOKS h = savedHooks;
    h.bossPartHitPoints = BossPart::find;
    gmGmkHooksSet(h);
  }
  void TearDown() override {
    gmGmkHooksSet(savedHooks);
    BossPart::live = false;
    GmkWorld::TearDown();
  }
  GM_GMK_HOOKS savedHooks{};
  // The tornado at (x, y) in stage 12 (its crew boards it at creation).
  GM_GMK_TORNADO* tornadoAt(float x = 800.0f, float y = 900.0f) {
    GM_OBJ_WORK* o = spawn(GmkRec{.type = 583, .x = x, .y = y});
    return o ? gmGmkWork<GM_GMK_TORNADO>(o) : nullptr;
  }
  // A placed toucher of object kind `kind` with layout type `type`.
  GM_OBJ_WORK* toucher(uint16_t kind, uint16_t type) {
    // Creation gets a pointer to this record. A deque does not move its elements when it grows at
    // the end, so the pointers given for earlier touchers stay valid; a vector could move them.
    recs.push_back(GM_EVT_REC{});
    recs.back().type = type;
    GM_STAGE_OBJ_WORK* so = gmStageObjCreate(&recs.back(), 0.0f, 0.0f, sizeof(GM_STAGE_OBJ_WORK), 0x1500);
    if (so) so->obj.kind = kind;
    return so ? &so->obj : nullptr;
  }
  std::deque<GM_EVT_REC> recs;
};

TEST_F(GmkTornadoTest, BossChecksReadPartZerosHitPoints) {
  struct Case {
    const char* name;
    bool live;
    int32_t hp;
    int32_t beaten, lastHit;
  };
  // Both checks need a live part: the first case has 0 hit points but no part, and answers 0
  // twice. With a part, beaten means 0 or less and last hit means 1 or less, so a beaten boss
  // passes both.
  const Case cases[] = {
      {"no part", false, 0, 0, 0},    {"two left", true, 2, 0, 0}, {"last hit", true, 1, 0, 1},
      {"none left", true, 0, 1, 1},   {"below zero", true, -1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BossPart::live = c.live;
    BossPart::hp = c.hp;
    EXPECT_EQ(gmGmkTornadoBossBeaten(), c.beaten);
    EXPECT_EQ(gmGmkTornadoBossLastHit(), c.lastHit);
  }
}

TEST_F(GmkTornadoTest, CreateSeatsTheCrewAndIsTheOnlyOne) {
  begin(12);
  restart();
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gmGmkTornado(), w);
  EXPECT_EQ(lines("ply "), std::vector<std::string>{"ply tornadoEnter 1 154"});
  EXPECT_EQ(ply[1]->state, 154);
  // Creation itself moves the lead: 42 right of the tornado's x of 800 and 32 above its y of 900,
  // y growing downward.
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.x, 842.0f);
  EXPECT_FLOAT_EQ(ply[0]->obj.pos.y, 868.0f);
  EXPECT_FLOAT_EQ(w->scrollSpeed, 1.0f);
  EXPECT_EQ(w->notStage12, 0);
  EXPECT_EQ(spawn(GmkRec{.type = 583, .x = 400.0f}), nullptr) << "a second tornado";
  // Without its collision shape the solid has no owner.
  EXPECT_EQ(w->so.solid.owner, nullptr);
}

TEST_F(GmkTornadoTest, EntryPointsWithoutATornadoDoNothing) {
  begin(12);
  float p[3] = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(gmGmkTornadoRiderPoint(p), 0);
  // A failed query must leave the caller's point as it was, so the old value is checked along with
  // the 0.
  EXPECT_EQ(p[0], 1.0f);
  EXPECT_EQ(gmGmkTornadoCanBoard(), 0);
  EXPECT_EQ(gmGmkTornadoIsPilotless(), 0);
  EXPECT_EQ(gmGmkTornadoCallAllowed(), 0);
  const float off[3] = {-128.0f, 96.0f, 0.0f};
  gmGmkTornadoSetCourse(off, 3.0f, 1);
  gmGmkTornadoCatchLead();
  gmGmkTornadoKeepUnderLead();
  EXPECT_TRUE(lines("ply ").empty());
}

// The last argument adds the catch request to the course request, which is made either way. The
// speed is cut to 15 at the top, so 20 becomes 15 while 4 passes unchanged.
TEST_F(GmkTornadoTest, SetCourseCapsTheSpeedAndRequests) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt();
  ASSERT_NE(w, nullptr);
  const float off[3] = {-128.0f, 64.0f, 0.0f};
  gmGmkTornadoSetCourse(off, 20.0f, 0);
  EXPECT_FLOAT_EQ(w->scrollSpeed, 15.0f);
  EXPECT_FLOAT_EQ(w->courseOffset[0], -128.0f);
  EXPECT_FLOAT_EQ(w->courseOffset[1], 64.0f);
  EXPECT_EQ(w->status & (kGmTornadoReqCourse | kGmTornadoReqCatch), kGmTornadoReqCourse);
  gmGmkTornadoSetCourse(off, 4.0f, 1);
  EXPECT_FLOAT_EQ(w->scrollSpeed, 4.0f);
  EXPECT_TRUE(w->status & kGmTornadoReqCatch);
}

// A hit takes two steps. The accept call only notes a bit in the status and returns 0; the phase
// step then turns the bit into a shake, provided the phase is 0, and clears it.
TEST_F(GmkTornadoTest, BodyNotesHitsAndShakesOnlyFromPhaseZero) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt();
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* name;
    uint16_t kind, type;
    int32_t phaseBefore;
    uint32_t noted;
    int32_t phaseAfter;
  };
  const Case cases[] = {
      {"enemy 751: heavy", kGmObjKindEnemy, 751, 0, kGmTornadoHitHeavy, kGmTornadoPhaseShakeHeavy},
      {"enemy 749: nothing", kGmObjKindEnemy, 749, 0, 0, 0},
      {"other enemy: light", kGmObjKindEnemy, 700, 0, kGmTornadoHitLight, kGmTornadoPhaseShakeLight},
      {"effect: light", 5, 0, 0, kGmTornadoHitLight, kGmTornadoPhaseShakeLight},
      {"light hit mid-dash", kGmObjKindEnemy, 700, kGmTornadoPhaseDashRun, kGmTornadoHitLight,
       kGmTornadoPhaseDashRun},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->status = 0;
    // The status and both phases are set anew for each case, or the shake begun by one case would
    // keep the next from starting in phase 0.
    w->phase = w->prevPhase = c.phaseBefore;
    GM_OBJ_WORK* t = toucher(c.kind, c.type);
    ASSERT_NE(t, nullptr);
    GM_HIT_BOX other{};
    other.owner = t;
    EXPECT_EQ(gmGmkTornadoBodyAccept(&w->so.box[0], &other), 0) << "the body never takes the contact";
    EXPECT_EQ(w->status, c.noted);
    gmGmkTornadoPhaseStep(w);
    EXPECT_EQ(w->phase, c.phaseAfter);
    // The bits are used up even in the dash case, where no shake starts. A hit taken during a dash
    // is therefore dropped and not held back until the dash ends.
    EXPECT_EQ(w->status & (kGmTornadoHitLight | kGmTornadoHitHeavy), 0u);
  }
}

TEST_F(GmkTornadoTest, CockpitRefusesALeadReachingInFromBehind) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_HIT_BOX& cockpit = w->so.box[2];
  GM_HIT_BOX& lead = ply[0]->box[kGmPlyBoxTouch];
  const int16_t left = lead.xMin;
  // Taking the box's left offset away puts the left edge of the lead's box exactly at 804,
  // whatever the width of the box. The tornado stands at 800, so an edge 4 ahead of it is accepted
  // and one 3 ahead is refused.
  ply[0]->obj.pos.x = 804.0f - float(left);
  EXPECT_EQ(gmGmkTornadoCockpitAccept(&cockpit, &lead), 1);
  ply[0]->obj.pos.x = 803.0f - float(left);
  EXPECT_EQ(gmGmkTornadoCockpitAccept(&cockpit, &lead), 0);
  ply[1]->obj.pos.x = 700.0f;
  EXPECT_EQ(gmGmkTornadoCockpitAccept(&cockpit, &ply[1]->box[kGmPlyBoxTouch]), 1) << "the partner always";
}

TEST_F(GmkTornadoTest, KeepsUnderTheLead) {
  begin(12);
  GM_GMK_TORNADO* w = tornadoAt(800.0f, 900.0f);
  ASSERT_NE(w, nullptr);
  GM_OBJ_WORK* o = &w->so.obj;
  // The state is set by hand so that the result does not depend on the one creation left the lead
  // in.
  ply[0]->state = 0;
  struct Case {
    const char* name;
    bool standing;
    float leadX;
    float x, dispX;
  };
  // A standing lead is kept 38 to 48 ahead of the tornado by moving the tornado itself: at 830 it
  // goes to 830 - 38 = 792, at 860 to 860 - 48 = 812, and at 844 the gap of 44 already fits. With
  // the lead off, the position stays and only the displacement is set. The scroll speed of 1 is
  // taken off the push, so that 31 + 1 and -33 + 1 come to 32 either way.
  const Case cases[] = {
      {"standing, at +30: under it at -38", true, 830.0f, 792.0f, 0.0f},
      {"standing, at +44: stays", true, 844.0f, 800.0f, 0.0f},
      {"standing, at +60: under it at -48", true, 860.0f, 812.0f, 0.0f},
      {"off, far ahead: push 31 (32 - speed)", false, 900.0f, 800.0f, 31.0f},
      {"off, far behind: push -33", false, 600.0f, 800.0f, -33.0f},
      {"off, in between: no push", false, 843.0f, 800.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->pos.x = 800.0f;
    o->disp.x = 0.0f;
    w->status = c.standing ? kGmTornadoLeadOn : 0u;
    ply[0]->obj.pos.x = c.leadX;
    gmGmkTornadoKeepUnderLead();
    EXPECT_FLOAT_EQ(o->pos.x, c.x);
    EXPECT_FLOAT_EQ(o->disp.x, c.dispX);
  }
}

}  // namespace
}  // namespace gmktest
