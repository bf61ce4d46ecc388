#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/objects/gmHitBox.h"
#include "tests/game/objects/gmObjTestFixture.h"

namespace gmtest {
namespace {

struct HitCall {
  char side;  // 'A' attack, 'D' defence
  GM_HIT_BOX* self;
  GM_HIT_BOX* other;
};
std::vector<HitCall> gHitCalls;
bool gCancelInAttack;

void recordAttack(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  gHitCalls.push_back({'A', self, other});
  if (gCancelInAttack) gmHitCancel(self, other);
}
void recordDefence(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  gHitCalls.push_back({'D', self, other});
}

class HitPassTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    gHitCalls.clear();
    gCancelInAttack = false;
    attacker = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
    defender = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
    a = box(attacker, 0, 1u << 1);
    d = box(defender, 1, 0);
    defender->pos.x = 10.0f;  // the two boxes share the edge x = 10
  }
  // A 10 x 10 box from the owner's position, attacking groups `attacks`.
  static GM_HIT_BOX box(GM_OBJ_WORK* owner, uint8_t group, uint8_t attacks) {
    GM_HIT_BOX b{};
    gmHitBoxInit(&b, 0, 0, 10, 10);
    b.owner = owner;
    b.flags = kGmHitActive;
    b.group = group;
    b.hitGroups = attacks;
    b.attackMask = 1;
    b.onAttack = recordAttack;
    b.onDefence = recordDefence;
    return b;
  }
  // Registers the boxes and runs two passes: boxes are tested by the pass of
  // the frame after their registration.
  static void pass(std::initializer_list<GM_HIT_BOX*> boxes) {
    for (GM_HIT_BOX* b : boxes) gmHitBoxRegister(b);
    gmHitPass();
    gmHitPass();
  }
  int attacks() const {
    int n = 0;
    for (const HitCall& c : gHitCalls) n += c.side == 'A';
    return n;
  }

 public:
  GM_OBJ_WORK* attacker = nullptr;
  GM_OBJ_WORK* defender = nullptr;
  GM_HIT_BOX a{}, d{};
};

TEST_F(HitPassTest, EdgeCasesOfAPair) {
  struct Case {
    const char* what;
    std::function<void(HitPassTest&)> setup;
    int hits;
  } cases[] = {
      {"shared edge", [](HitPassTest&) {}, 1},
      {"apart", [](HitPassTest& t) { t.defender->pos.x = 11.0f; }, 0},
      {"apart but overlap not tested", [](HitPassTest& t) {
         t.defender->pos.x = 500.0f;
         t.d.flags |= kGmHitNoOverlapTest;
       }, 1},
      {"strength 2 against resistance 3", [](HitPassTest& t) {
         t.a.strength = 2;
         t.d.resistance = 3;
       }, 0},
      {"strength 3 against resistance 3", [](HitPassTest& t) {
         t.a.strength = 3;
         t.d.resistance = 3;
       }, 1},
      {"guarded", [](HitPassTest& t) { t.d.guardMask = 1; }, 0},
      {"has hit against was hit", [](HitPassTest& t) {
         t.a.flags |= kGmHitHasHit;
         t.d.flags |= kGmHitWasHit;
       }, 0},
      {"attacker refuses", [](HitPassTest& t) { t.a.accept = [](GM_HIT_BOX*, GM_HIT_BOX*) { return 0; }; }, 0},
      {"defender refuses", [](HitPassTest& t) { t.d.accept = [](GM_HIT_BOX*, GM_HIT_BOX*) { return 0; }; }, 0},
      {"same owner", [](HitPassTest& t) { t.d.owner = t.attacker; }, 0},
      {"disabled defender", [](HitPassTest& t) { t.d.flags |= kGmHitDisabled; }, 0},
      {"defeated defender", [](HitPassTest& t) { t.defender->flags |= kGmObjDefeated; }, 0},
      {"dying attacker", [](HitPassTest& t) { t.attacker->flags |= kGmObjKill; }, 0},
      {"group not attacked", [](HitPassTest& t) { t.a.hitGroups = 1u << 2; }, 0},
      {"group 8 never registers", [](HitPassTest& t) { t.d.group = 8; }, 0},
  };
  // Each case on a fresh pair: the fixture's own set-up serves the first, and
  // the last set-up is left for the fixture's tear-down. (Setting up again over
  // a live one would start a second heap under the first pair's blocks.)
  for (const Case& c : cases) {
    c.setup(*this);
    pass({&a, &d});
    EXPECT_EQ(attacks(), c.hits) << c.what;
    ObjSysTest::TearDown();
    SetUp();
  }
}

// A callback may move any object: the pairs tested after it see the boxes
// where they are then. Here the first attacker's hit knocks the defender
// away (at its defence and, in the second case, already at the attacker's
// accept test), so the second attacker, standing where it was, misses it;
// unmoved, both hit.
TEST_F(HitPassTest, PairsAfterACallbackSeeTheBoxesItMoved) {
  static GM_OBJ_WORK* knocked;
  struct Case {
    const char* what;
    GM_HIT_FUNC onDefence;
    GM_HIT_ACCEPT accept;
    int hits;
  } cases[] = {
      {"unmoved", recordDefence, nullptr, 2},
      {"knocked away at its defence",
       [](GM_HIT_BOX* self, GM_HIT_BOX* other) {
         recordDefence(self, other);
         knocked->pos.x += 1000.0f;
       },
       nullptr, 1},
      {"knocked away at the accept test", recordDefence,
       [](GM_HIT_BOX*, GM_HIT_BOX*) {
         knocked->pos.x += 1000.0f;
         return 1;
       },
       1},
  };
  for (const Case& c : cases) {
    knocked = defender;
    GM_OBJ_WORK* second = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
    GM_HIT_BOX a2 = box(second, 0, 1u << 1);
    d.flags |= kGmHitStay;
    d.onDefence = c.onDefence;
    a.accept = c.accept;
    gmHitBoxRegister(&a);
    gmHitBoxRegister(&a2);
    gmHitBoxRegister(&d);
    gmHitListSwap();
    gmHitPass();
    EXPECT_EQ(attacks(), c.hits) << c.what;
    ObjSysTest::TearDown();
    SetUp();
  }
}

TEST_F(HitPassTest, BoxesAreTestedOneFrameAfterRegistration) {
  gmHitBoxRegister(&a);
  gmHitBoxRegister(&d);
  EXPECT_EQ(gmHitListFilled(), 2);
  gmHitPass();
  EXPECT_TRUE(gHitCalls.empty());
  gmHitPass();
  ASSERT_EQ(gHitCalls.size(), 2u);
  EXPECT_EQ(gHitCalls[0].side, 'A');
  EXPECT_EQ(gHitCalls[0].self, &a);
  EXPECT_EQ(gHitCalls[1].side, 'D');
  EXPECT_EQ(gHitCalls[1].self, &d);
  // The marks: 0x10000 became 0x200 at the end of the pass, 0x100 stays.
  EXPECT_EQ(a.flags & (kGmHitHitNow | kGmHitHasHit), kGmHitHasHit);
  EXPECT_TRUE(d.flags & kGmHitWasHit);
}

TEST_F(HitPassTest, MarkSuppressionFlags) {
  struct Case {
    uint32_t aFlags, dFlags;
    bool aMarked, dMarked;
  } cases[] = {
      {0, 0, true, true},
      {kGmHitNoAttackMark, 0, false, true},
      {0, kGmHitNoAttackMark, false, true},
      {0, kGmHitNoDefenceMark, true, false},
      {kGmHitOnce, 0, false, false},
  };
  for (const Case& c : cases) {
    a.flags = kGmHitActive | c.aFlags;
    d.flags = kGmHitActive | c.dFlags;
    pass({&a, &d});
    EXPECT_EQ((a.flags & kGmHitHasHit) != 0, c.aMarked) << c.aFlags << " " << c.dFlags;
    EXPECT_EQ((d.flags & kGmHitWasHit) != 0, c.dMarked) << c.aFlags << " " << c.dFlags;
  }
}

TEST_F(HitPassTest, OncePerContactCallsOnTheFirstFrameOfEachContact) {
  a.flags |= kGmHitOnce;
  for (int i = 0; i < 10; ++i) {
    gmHitBoxRegister(&a);
    gmHitBoxRegister(&d);
    gmHitPass();
  }
  EXPECT_EQ(attacks(), 1);
  gmHitBoxRegister(&a);  // a frame without contact ...
  gmHitPass();
  gmHitPass();
  EXPECT_FALSE(a.flags & kGmHitContact);
  gmHitBoxRegister(&a);  // ... then contact again
  gmHitBoxRegister(&d);
  gmHitPass();
  gmHitPass();
  EXPECT_EQ(attacks(), 2);
}

TEST_F(HitPassTest, AnAttackerWithoutStayReachesOnlyItsFirstDefender) {
  GM_OBJ_WORK* second = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  second->pos.x = 5.0f;
  GM_HIT_BOX d2 = box(second, 1, 0);
  pass({&a, &d, &d2});
  EXPECT_EQ(attacks(), 1);
  gHitCalls.clear();
  a.flags = kGmHitActive | kGmHitStay;
  d.flags = d2.flags = kGmHitActive;
  pass({&a, &d, &d2});
  EXPECT_EQ(attacks(), 2);
  EXPECT_TRUE(a.flags & kGmHitHasHit);  // set at the end of the pass
}

TEST_F(HitPassTest, ACancelledHitRestoresTheFlagsAndCountsAsNoHit) {
  GM_OBJ_WORK* second = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  GM_HIT_BOX d2 = box(second, 1, 0);
  gCancelInAttack = true;
  pass({&a, &d, &d2});
  // Both defenders were reached, no defence callback ran, no mark is left.
  EXPECT_EQ(attacks(), 2);
  EXPECT_EQ(gHitCalls.size(), 2u);
  EXPECT_FALSE(a.flags & (kGmHitHitNow | kGmHitHasHit));
  EXPECT_FALSE(d.flags & kGmHitWasHit);
}

TEST_F(HitPassTest, The161stRegistrationIsIgnored) {
  for (int i = 0; i < 161; ++i) gmHitBoxRegister(&a);
  EXPECT_EQ(gmHitListFilled(), 160);
  a.flags = 0;
  gmHitListSwap();
  gmHitBoxRegister(&a);  // inactive
  EXPECT_EQ(gmHitListFilled(), 0);
}

TEST_F(HitPassTest, ForgottenBoxesLeaveBothLists) {
  gmHitBoxRegister(&a);
  gmHitBoxRegister(&d);
  gmHitListSwap();
  gmHitBoxRegister(&a);
  gmHitListsForget(attacker, nullptr, 0);
  EXPECT_EQ(gmHitListTested(), 2);  // forgotten entries go at the next swap
  gmHitPass();
  EXPECT_TRUE(gHitCalls.empty());
  EXPECT_EQ(gmHitListTested(), 0);
}

TEST_F(HitPassTest, WorldCorners) {
  GM_HIT_BOX b{};
  gmHitBoxSet(&b, 6, 10, -2, -4, 1, -1);
  b.owner = attacker;
  attacker->pos = {100.6f, 50.2f, 3.0f};
  struct Case {
    const char* what;
    uint32_t boxFlags, ownerDisp, sysFlags;
    uint16_t moveAngle;
    float scaleX, axis;
    int32_t x, y, z;
    uint16_t w, h;
  } cases[] = {
      {"plain", 0, 0, 0, 0, 1, 1, 98, 46, 2, 8, 14},
      {"owner mirrored in x", 0, kGmDispMirrorX, 0, 0, 1, 1, 94, 46, 2, 8, 14},
      {"box and owner mirrored", kGmHitMirrorX, kGmDispMirrorX, 0, 0, 1, 1, 98, 46, 2, 8, 14},
      {"owner mirrored in y", 0, kGmDispMirrorY, 0, 0, 1, 1, 98, 40, 2, 8, 14},
      {"quarter turn", kGmHitTurns, 0, 0, 0x4000, 1, 1, 90, 48, 2, 14, 8},
      {"half turn inverts the mirror bits", kGmHitTurns, 0, 0, 0x8000, 1, 1, 94, 40, 2, 8, 14},
      {"angle without the turning flag", 0, 0, 0, 0x4000, 1, 1, 98, 46, 2, 8, 14},
      {"owner scale", 0, 0, 0, 0, 2, 1, 96, 46, 2, 16, 14},
      {"axis scale", 0, 0, 0, 0, 1, 3.2f, 94, 38, 0, 25, 44},
      {"axis scale off by system flag", 0, 0, kGmSysUnscaledBoxes, 0, 1, 3.2f, 98, 46, 2, 8, 14},
      {"axis scale off by display flag", 0, kGmDispNoAxisScale, 0, 0, 1, 3.2f, 98, 46, 2, 8, 14},
      {"absolute", kGmHitAbsolute, kGmDispMirrorX, 0, 0, 2, 1, 8, 16, -1, 8, 14},
      {"absolute mirrored", kGmHitAbsolute | kGmHitMirrorX, 0, 0, 0, 1, 1, 4, 16, -1, 8, 14},
  };
  for (const Case& c : cases) {
    b.flags = c.boxFlags;
    b.offset[0] = (c.boxFlags & kGmHitAbsolute) ? 10.5f : 0.0f;
    b.offset[1] = (c.boxFlags & kGmHitAbsolute) ? 20.5f : 0.0f;
    attacker->dispFlags = c.ownerDisp;
    attacker->moveAngle = c.moveAngle;
    attacker->scale.x = c.scaleX;
    gmObjSys.sysFlags = c.sysFlags;
    for (float& s : gmObjSys.axisScale) s = c.axis;
    int32_t x, y, z;
    uint16_t w, h;
    gmHitBoxGetMin(&b, &x, &y, &z);
    gmHitBoxGetSize(&b, &w, &h, nullptr);
    EXPECT_EQ(x, c.x) << c.what;
    EXPECT_EQ(y, c.y) << c.what;
    EXPECT_EQ(z, c.z) << c.what;
    EXPECT_EQ(w, c.w) << c.what;
    EXPECT_EQ(h, c.h) << c.what;
    // The pair tests read the same corners: against a box holding it, the
    // overlap's middle is the box's own, rounded up.
    GM_HIT_BOX all{};
    gmHitBoxInit(&all, -30000, -30000, 30000, 30000);
    EXPECT_EQ(gmHitBoxOverlapMidX(&b, &all), std::ceil((2.0 * c.x + c.w) / 2.0)) << c.what;
    EXPECT_EQ(gmHitBoxOverlapMidY(&b, &all), std::ceil((2.0 * c.y + c.h) / 2.0)) << c.what;
  }
  for (float& s : gmObjSys.axisScale) s = 1.0f;
  float p[3];
  b.flags = 0;
  b.offset[0] = 1.0f;
  gmHitBoxGetPos(&b, p);
  EXPECT_EQ(p[0], 101.6f);
  gmHitBoxGetMin(&b, nullptr, nullptr, nullptr);  // every output may be null
}

TEST_F(HitPassTest, OverlapMiddlesRoundTowardTheEarlierEdge) {
  GM_HIT_BOX p{}, q{};
  gmHitBoxInit(&p, 0, 0, 10, 3);
  gmHitBoxInit(&q, 5, 0, 20, 4);
  EXPECT_EQ(gmHitBoxOverlapMidX(&p, &q), 8.0f);  // m1 = 5 is the lower: 7.5 up
  EXPECT_EQ(gmHitBoxOverlapMidX(&q, &p), 7.0f);  // m1 = 10 is the higher: 7.5 down
  EXPECT_EQ(gmHitBoxOverlapMidY(&p, &q), 2.0f);  // 0 and 3 left (the 0s tie): 1.5 up
  EXPECT_EQ(gmRectOverlap(&p, &q), 1);
  q.offset[0] = 11.0f;
  EXPECT_EQ(gmRectOverlap(&p, &q), 0);
  EXPECT_EQ(gmHitBoxOverlap(&a, &d), 1);
  d.flags |= kGmHitDisabled;
  EXPECT_EQ(gmHitBoxOverlap(&a, &d), 0);
}

}  // namespace
}  // namespace gmtest
