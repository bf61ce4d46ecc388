// Forms of the player: the super form and its return, the slow mode, the
// cart ride, the transformation's conditions and the super form's ring drain.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/player/wiring/gmPlyCallbacks.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/moves/gmPlyIntegrate.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plCallLog.h"
#include "tests/game/player/gmPlyTestFixture.h"
#include "game/player/moves/gmPlyCartStates.h"

namespace {

// Builds player records, calls the form functions on them directly and checks what is left behind:
// form number, tables, flags, hit boxes, music and rings. Most tests walk a table of cases, giving
// each case a fresh record. The functions also read and write globals such as gmGameFlags,
// gmStageFlags, gmStageNo, gmRingCount and gmMusicState, so a test sets the ones it depends on
// before the call. The fixture clears the music state around each test and empties both player
// slots afterwards. A change of form is checked through expectFormInUse, which compares the record
// with the tables looked up for its kind.
class PlyFormsTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    gmMusicState = 0;
  }
  // Records are locals of the test bodies, so a slot left filled would point at a record that is
  // gone by the next test.
  void TearDown() override {
    gmMusicState = 0;
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
    plCallLogEnd();
  }
  // The form's tables and parameters are the ones in use.
  static void expectFormInUse(const GM_PLY_WORK* p, int32_t form, const char* what) {
    // The tables are compared by address, so equal contents in another table would not pass. The
    // kind comes from the record because one form number can belong to different kinds. Of the
    // parameters, runTop alone stands for the set.
    EXPECT_EQ(p->form, form) << what;
    EXPECT_EQ(p->stateTbl, gmPlyStateTable(p->kind, form)) << what;
    EXPECT_EQ(p->attrTbl, gmPlyAttrTable(p->kind, form)) << what;
    EXPECT_EQ(p->runTop, gmPlyParam(p->kind, form).runTop) << what;
  }
};

TEST_F(PlyFormsTest, FormRulesOfTheSuperFormAndTheSlowMode) {
  enum Op { kTransform, kRevert, kEnterSlow, kLeaveSlow };
  struct Case {
    const char* what;
    Op op;
    int kind;
    uint32_t status, extra, gameFlags;
    int32_t form;
  };
  // The flags alone select the form: plain 0 or super 1, cart 5 or 6, slow 7 or 8. Number 8 serves
  // twice, as the slow super form of kind 0 and as the slow form of the online partner, who
  // returns to 9 instead of 0.
  const Case cases[] = {
      {"super", kTransform, 0, 0, 0, 0, 1},
      {"super on riding mode A", kTransform, 0, kGmPlyStRidingA, 0, 0, 4},
      {"super on the cart", kTransform, 0, kGmPlyStCart, 0, 0, 6},
      {"super in slow mode", kTransform, 0, 0, 0x40000, 0, 8},
      {"back", kRevert, 0, kGmPlyStSuper, 0, 0, 0},
      {"back on the cart", kRevert, 0, kGmPlyStSuper | kGmPlyStCart, 0, 0, 5},
      {"back in slow mode", kRevert, 0, kGmPlyStSuper, 0x40000, 0, 7},
      {"slow", kEnterSlow, 0, 0, 0, 0, 7},
      {"slow super", kEnterSlow, 0, kGmPlyStSuper, 0, 0, 8},
      {"slow online partner", kEnterSlow, 1, 0, 0, kGmGfOnline, 8},
      {"leave slow", kLeaveSlow, 0, 0, 0x40000, 0, 0},
      {"leave slow super", kLeaveSlow, 0, kGmPlyStSuper, 0x40000, 0, 1},
      {"leave slow online partner", kLeaveSlow, 1, 0, 0x40000, kGmGfOnline, 9},
  };
  for (const Case& c : cases) {
    gmGameFlags = c.gameFlags;
    PlyRecord r(c.kind);
    GM_PLY_WORK* p = r.p;
    // Just the flags are set. A "back" case never went through gmPlyTransformSuper, so the revert
    // has to work from the status bit and not from an earlier form.
    p->status = c.status;
    p->extra = c.extra;
    switch (c.op) {
      case kTransform: gmPlyTransformSuper(p); break;
      case kRevert: gmPlyRevertForm(p); break;
      case kEnterSlow: gmPlyEnterSlowMode(p); break;
      case kLeaveSlow: gmPlyLeaveSlowMode(p); break;
    }
    expectFormInUse(p, c.form, c.what);
    // A transformation ends super and a revert ends plain, whatever the start. The slow mode must
    // carry the bit through unchanged: "slow super" starts with it and keeps it, "slow" starts
    // without it and gains none.
    const bool super = c.op == kTransform || (c.op != kRevert && (c.status & kGmPlyStSuper));
    EXPECT_EQ((p->status & kGmPlyStSuper) != 0, super) << c.what;
    if (c.op == kEnterSlow || c.op == kLeaveSlow) {
      EXPECT_EQ((p->extra & 0x40000u) != 0, c.op == kEnterSlow) << c.what;
    }
  }
}

TEST_F(PlyFormsTest, TransformationSetsUpTheFormAndItsSongOnlyForSlotZero) {
  struct Case {
    int slot;
    int16_t stage;
    bool song;
  };
  const Case cases[] = {{0, 0, true}, {0, 25, false}, {1, 0, false}};
  for (const Case& c : cases) {
    gmStageNo = c.stage;
    gmMusicState = 0;
    gmStageFlags = 0;
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    p->slot = uint8_t(c.slot);
    // These five bits are seeded so that their clearing shows. The mask 0x9f below is 0x8f plus
    // 0x10, so the expected 0x10 means all five went and the airborne bit came.
    p->obj.moveFlags = 0x8f;
    gmPlyTransformSuper(p);
    EXPECT_EQ(p->obj.moveFlags & 0x9fu, 0x10u);  // airborne, nothing else of 0x8f
    EXPECT_NE(p->obj.flags & kGmObjDefeated, 0u);
    EXPECT_EQ(p->superDrainTimer, FLT_MAX);  // no drain until the transformation ends
    EXPECT_NE(gmStageFlags & kGmPlyStageSuperActive, 0u);
    EXPECT_EQ((gmMusicState & kGmMusicOver0Super) != 0, c.song) << c.slot << " " << c.stage;
    // Back again: the super song ends, or the invincibility song takes over.
    p->invincibleTimer = c.slot == 0 && c.stage == 0 ? 0.0f : 10.0f;
    // The timer has to be set before the revert, which picks the next song from it. Slot 0 on
    // stage 0 has 0 frames left and gets no song; slot 0 on stage 25 has 10 and gets the
    // invincibility song, though the super song was refused there; slot 1 also has 10 but stays
    // silent.
    gmPlyRevertForm(p);
    EXPECT_EQ(gmMusicState & kGmMusicOver0Super, 0u);
    EXPECT_EQ((gmMusicState & kGmMusicOver0Invincible) != 0, c.slot == 0 && c.stage == 25);
  }
}

// One ring every 60 frames; the last ring ends the form, two leave one.
TEST_F(PlyFormsTest, SuperDrain) {
  PlyRecord r;
  GM_PLY_WORK* p = r.p;
  gmPlyTransformSuper(p);
  // Counting down from the FLT_MAX left by the transformation would never reach zero, so the timer
  // is started by hand.
  p->superDrainTimer = kGmPlySuperDrainFrames;  // the transformation's end
  gmRingCount = 2;
  // The 59th call still leaves 2 rings; the 60th takes one and reloads the timer with 60.
  for (int f = 1; f <= 59; ++f) gmPlySuperDrain(p);
  EXPECT_EQ(gmRingCount, 2);
  gmPlySuperDrain(p);
  EXPECT_EQ(gmRingCount, 1);
  EXPECT_NE(p->status & kGmPlyStSuper, 0u);
  EXPECT_EQ(p->superDrainTimer, 60.0f);
  for (int f = 1; f <= 60; ++f) gmPlySuperDrain(p);
  EXPECT_EQ(gmRingCount, 0);
  // The call that takes the last ring also reverts the form, with no separate gmPlyRevertForm.
  EXPECT_EQ(p->status & kGmPlyStSuper, 0u);
  EXPECT_EQ(p->form, 0);
  // Out of the super form nothing is drained.
  gmRingCount = 5;
  // A timer at zero would be due at once, so the untouched 5 rings show that the status bit is
  // what stops the drain.
  p->superDrainTimer = 0.0f;
  gmPlySuperDrain(p);
  EXPECT_EQ(gmRingCount, 5);
}

TEST_F(PlyFormsTest, CanTransformOnlyTheFreeLeadWithFiftyRings) {
  struct Case {
    const char* what;
    int kind;
    int16_t rings;
    uint32_t status, stageFlags, gameFlags;
    float flight, cooldown;
    int expect;
  };
  constexpr uint32_t kAllowed = kGmPlyGameSuperAllowed;
  // Each refused row differs from the first in a single input, so a failure points at one rule.
  // The ring limit is inclusive: 50 passes, 49 does not.
  const Case cases[] = {
      {"lead, 50 rings", 0, 50, 0, 0, kAllowed, 0, 0, 1},
      {"49 rings", 0, 49, 0, 0, kAllowed, 0, 0, 0},
      {"partner", 1, 50, 0, 0, kAllowed, 0, 0, 0},
      {"not allowed in this game", 0, 50, 0, 0, 0, 0, 0, 0},
      {"special stage", 0, 50, 0, 0, kAllowed | kGmGfSpecial, 0, 0, 0},
      {"stage blocks it", 0, 50, 0, kGmPlyStageNoTransform, kAllowed, 0, 0, 0},
      {"goal run", 0, 50, kGmPlyStGoalRun, 0, kAllowed, 0, 0, 0},
      {"carried", 0, 50, kGmPlyStCarried, 0, kAllowed, 0, 0, 0},
      {"already super", 0, 50, kGmPlyStSuper, 0, kAllowed, 0, 0, 0},
      {"carry flight", 0, 50, 0, 0, kAllowed, 1, 0, 0},
      {"link cooldown", 0, 50, 0, 0, kAllowed, 0, 0.5f, 0},
  };
  for (const Case& c : cases) {
    PlyRecord r(c.kind);
    r.p->status = c.status;
    r.p->carryFlightTimer = c.flight;
    r.p->linkCooldown = c.cooldown;
    gmRingCount = c.rings;
    gmStageFlags = c.stageFlags;
    gmGameFlags = c.gameFlags;
    EXPECT_EQ(gmPlyCanTransform(r.p), c.expect) << c.what;
  }
  // The globals still hold the last row, with 50 rings and the transformation allowed, so the
  // refusal comes from the null pointer.
  EXPECT_EQ(gmPlyCanTransform(nullptr), 0);
}

TEST_F(PlyFormsTest, CartRideStartAndEnd) {
  for (const bool super : {false, true}) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    if (super) p->status |= kGmPlyStSuper;
    p->obj.dispFlags |= kGmDispMirrorX;  // faces left: turned to the cart's way
    p->state = 111;
    GM_OBJ_WORK cart{};
    cart.pos = GM_VEC3{300.0f, 200.0f, -4.0f};
    // The last four arguments are the map box as left, top, right and bottom; they must reach
    // mapBox unchanged.
    gmPlyCartRideStart(&cart, p, -10, -20, 10, 4);
    // It was in the cart's idle state: back in it, idling on the cart.
    EXPECT_EQ(p->motion, 135);
    // This reference, like those to the boxes below, stays bound to the live record, so the checks
    // after gmPlyCartRideEnd read the new values through it.
    const GM_OBJ_WORK& o = p->obj;
    expectFormInUse(p, super ? 6 : 5, "on the cart");
    EXPECT_NE(p->status & kGmPlyStCart, 0u);
    EXPECT_NE(p->mode & 0x40000000u, 0u);
    EXPECT_EQ(o.moveFlags & 0x400001u, 0x400001u);
    EXPECT_EQ(o.moveFlags & (0x40000u | kGmMoveNoMap), 0u);
    EXPECT_EQ(o.pos.x, 300.0f);
    EXPECT_EQ(o.pos.y, 200.0f);
    EXPECT_EQ(o.pos.z, -4.0f);
    EXPECT_EQ(o.collide, gmPlyCartCollide);
    EXPECT_EQ(o.mapCollide, gmPlyCartMapCollide);
    EXPECT_FALSE(gmPlyFacingLeft(p));
    EXPECT_EQ(p->state, 111);
    const int16_t rect[4] = {-10, -20, 10, 4};
    EXPECT_TRUE(std::equal(rect, rect + 4, o.mapBox));
    const uint8_t probes[16] = {3, 4, 3, 4, 3, 4, 3, 4, 3, 3, 3, 3, 3, 3, 3, 3};
    EXPECT_TRUE(std::equal(probes, probes + 16, o.mapProbe));
    // The boxes stand on the rectangle's bottom edge (y1 = 4).
    const GM_HIT_BOX& touch = p->box[kGmPlyBoxTouch];
    const GM_HIT_BOX& body = p->box[kGmPlyBoxBody];
    const GM_HIT_BOX& attack = p->box[kGmPlyBoxAttack];
    // Measured from the edge at 4, the touch box reaches 32 up (4 - 32 = -28), while the body and
    // attack boxes span 48 to 16 above it (-44 to -12).
    EXPECT_EQ(touch.yMin, -28);
    EXPECT_EQ(touch.yMax, 4);
    EXPECT_EQ(body.xMin, -8);
    EXPECT_EQ(body.yMin, -44);
    EXPECT_EQ(body.yMax, -12);
    EXPECT_EQ(attack.xMin, -16);
    EXPECT_EQ(attack.yMin, -44);
    EXPECT_EQ(attack.yMax, -12);
    EXPECT_EQ(attack.flags & kGmHitActive, 0u);

    // Gravity and angle are made nonzero so that their reset shows. The gravity is a global, so a
    // leftover would outlive this record and reach the next pass of the loop.
    gmPlyCartGravity = 0x1234;
    p->obj.moveAngle = 0x4000;
    gmPlyCartRideEnd(p);
    expectFormInUse(p, super ? 1 : 0, "off the cart");
    EXPECT_EQ(p->status & kGmPlyStCart, 0u);
    EXPECT_EQ(p->mode & 0x40000000u, 0u);
    EXPECT_NE(o.moveFlags & 0x40000u, 0u);
    EXPECT_EQ(o.collide, nullptr);
    EXPECT_EQ(o.mapCollide, nullptr);
    // The ride's end restores a standard box and standard probes, not the cart's values; the body
    // box then ends at this box's bottom, 13.
    const int16_t stdRect[4] = {-6, -12, 6, 13};
    EXPECT_TRUE(std::equal(stdRect, stdRect + 4, o.mapBox));
    const uint8_t stdProbes[16] = {2, 4, 2, 4, 2, 4, 2, 4, 1, 1, 1, 1, 1, 1, 2, 2};
    EXPECT_TRUE(std::equal(stdProbes, stdProbes + 16, o.mapProbe));
    EXPECT_EQ(touch.yMin, -19);
    EXPECT_EQ(body.yMax, 13);
    EXPECT_EQ(attack.xMin, -16);
    EXPECT_EQ(attack.yMin, -19);
    EXPECT_EQ(attack.flags & kGmHitActive, 0u);
    EXPECT_EQ(o.moveAngle, 0);
    EXPECT_EQ(gmPlyCartGravity, 0);
  }
}

TEST_F(PlyFormsTest, ClearPowerUpsAtTheActsEnd) {
  PlyRecord lead, partner(1);
  // gmPlyClearPowerUps is given the lead alone, so the partner has to be registered in slot 1 to
  // be reached.
  partner.p->slot = 1;
  gmPlySlotSet(0, lead.p);
  gmPlySlotSet(1, partner.p);
  GM_PLY_WORK* p = lead.p;
  gmPlyTransformSuper(p);
  p->hurtTimer = 30.0f;
  p->invincibleTimer = 500.0f;
  p->obj.dispFlags |= kGmDispHidden;
  // The hold is set on the lead, yet the 0x40000 mark is expected on the partner and must stay off
  // the lead.
  p->mode |= kGmPlyMdCoopHold;
  gmPlyClearPowerUps(p);
  EXPECT_EQ(p->status & kGmPlyStSuper, 0u);
  EXPECT_EQ(p->obj.dispFlags & kGmDispHidden, 0u);
  EXPECT_EQ(p->hurtTimer, 0.0f);
  EXPECT_EQ(p->invincibleTimer, 0.0f);
  EXPECT_EQ(p->box[kGmPlyBoxBody].resistance, 255);
  EXPECT_NE(p->status & kGmPlyStActDone, 0u);
  EXPECT_NE(partner.p->mode & 0x40000u, 0u);  // the lead marks the held partner
  EXPECT_EQ(p->mode & 0x40000u, 0u);
  // Push on and off.
  gmPlySetPush(p, 3.5f, 1);
  EXPECT_NE(p->status & kGmPlyStPush, 0u);
  EXPECT_EQ(p->pushValue, 3.5f);
  // The value is passed again with the switch off; it must be zeroed, not stored.
  gmPlySetPush(p, 3.5f, 0);
  EXPECT_EQ(p->status & kGmPlyStPush, 0u);
  EXPECT_EQ(p->pushValue, 0.0f);
}

// Leaving the super form in the air in a run motion shows motion 42; on the
// ground, or in the card ride, the motion goes on.
TEST_F(PlyFormsTest, RevertKeepMotionInTheAir) {
  struct Case {
    bool ground;
    int32_t motion, state, after;
  };
  // Motions 21 and 22 change to 42 in the air. The other rows each break one condition: state 139
  // is the card ride, the fourth row is on the ground, and motion 5 is no run motion.
  const Case cases[] = {{false, 21, 0, 42}, {false, 22, 16, 42}, {false, 21, 139, 21}, {true, 21, 0, 21},
                        {false, 5, 0, 5}};
  for (const Case& c : cases) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    gmPlyTransformSuper(p);
    // Motion and state are written after the transformation so that nothing it sets can replace
    // the case's values.
    p->motion = c.motion;
    p->state = c.state;
    // The transformation leaves the player airborne, so the ground case has to set the flag again.
    if (c.ground) p->obj.moveFlags |= kGmMoveGround;
    else p->obj.moveFlags &= ~kGmMoveGround;
    gmPlyRevertKeepMotion(p);
    EXPECT_EQ(p->motion, c.after) << c.motion << " " << c.state << " " << c.ground;
    // The form is left in every case, whether or not the motion was replaced.
    EXPECT_EQ(p->form, 0);
  }
}

}  // namespace
