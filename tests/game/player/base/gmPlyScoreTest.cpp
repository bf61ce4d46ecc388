// Rings, lives and score: the counters' caps and extra lives, the enemy
// chain and its popups, and the item boxes' effects on both players.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/manager/base/gmMain.h"
#include "game/manager/screens/gmScorePopup.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/player/react/gmPlyItems.h"
#include "game/player/base/gmPlyScore.h"
#include "game/player/base/gmPlyState.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/game/player/gmPlyTestFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace {

// Ring tests choose the play mode and the game flags through globals, and the last row of a table
// leaves its values there, so both go back to 0 after each test.
class PlyRingTest : public PlyTest {
 protected:
  void TearDown() override {
    gmPlayMode = 0;
    gmGameFlags = 0;
  }
};

TEST_F(PlyRingTest, CountersCapsAndExtraLives) {
  struct Case {
    const char* what;
    int16_t rings;
    uint16_t total, threshold;
    int32_t lives;
    int32_t n;
    int32_t playMode;
    uint32_t gameFlags;
    int16_t ringsAfter;
    uint16_t totalAfter, thresholdAfter;
    int32_t livesAfter;
  };
  // Lives follow the rings in hand, not the total: in "one hundred" the total is already 500, but
  // the life comes when the rings go from 95 to 100. Each hundred crossed gives one life and moves
  // the threshold on by 100, so 80 + 250 = 330 crosses 100, 200 and 300, for three lives and a
  // threshold of 400. On a special stage the one life comes from crossing 50, and the threshold
  // stays where it was.
  const Case cases[] = {
      {"three hundreds at once", 80, 80, 100, 3, 250, 0, 0, 330, 330, 400, 6},
      {"one hundred", 95, 500, 100, 3, 5, 0, 0, 100, 505, 200, 4},
      {"short of it", 95, 500, 100, 3, 4, 0, 0, 99, 504, 100, 3},
      {"none past 900", 950, 950, 1000, 3, 49, 0, 0, 999, 999, 1000, 3},
      {"900 is the last", 850, 850, 900, 3, 100, 0, 0, 950, 950, 1000, 4},
      {"caps", 999, 9998, 1000, 999, 5, 0, 0, 999, 9999, 1000, 999},
      {"never below 0", 10, 5, 100, 3, -20, 0, 0, 0, 0, 100, 3},
      {"play mode 1: counters only", 80, 80, 100, 3, 250, 1, 0, 330, 330, 100, 3},
      {"special stage: 50", 45, 45, 100, 3, 10, 0, kGmGfSpecial, 55, 55, 100, 4},
      {"special stage: from 50 none", 50, 50, 100, 3, 60, 0, kGmGfSpecial, 110, 110, 100, 3},
  };
  for (const Case& c : cases) {
    // Every counter is set again for each row, so no row builds on the one before.
    gmMainState.rings = c.rings;
    gmMainState.ringTotal = c.total;
    gmMainState.nextLifeRings = c.threshold;
    gmMainState.lives = c.lives;
    gmPlayMode = c.playMode;
    gmGameFlags = c.gameFlags;
    gmStageNo = c.gameFlags ? 18 : 0;
    gmPlyAddRings(c.n);
    EXPECT_EQ(gmMainState.rings, c.ringsAfter) << c.what;
    EXPECT_EQ(gmMainState.ringTotal, c.totalAfter) << c.what;
    EXPECT_EQ(gmMainState.nextLifeRings, c.thresholdAfter) << c.what;
    EXPECT_EQ(gmMainState.lives, c.livesAfter) << c.what;
  }
  // A dropped ring takes one from both counters, never below 0.
  gmMainState.rings = 1;
  // The second drop finds no rings in hand but still takes one from the total: rings 1, 0, 0 and
  // total 7, 6, 5.
  gmMainState.ringTotal = 7;
  gmPlyDropRing();
  gmPlyDropRing();
  EXPECT_EQ(gmMainState.rings, 0);
  EXPECT_EQ(gmMainState.ringTotal, 5);
}

TEST_F(PlyRingTest, ExtraLifeInPlayModeOneOnlyOnSpecialStages) {
  struct Case {
    int32_t playMode;
    int16_t stage;
    int32_t lives, after;
  };
  // Stages 17 and 25 lie just outside the range 18 to 24 in which play mode 1 still gives a life.
  // Play mode 0 gives one on an ordinary stage too, up to the cap of 999.
  const Case cases[] = {{0, 0, 3, 4}, {0, 0, 999, 999}, {1, 0, 3, 3}, {1, 17, 3, 3},
                        {1, 18, 3, 4}, {1, 24, 3, 4},   {1, 25, 3, 3}};
  for (const Case& c : cases) {
    gmPlayMode = c.playMode;
    gmStageNo = c.stage;
    gmMainState.lives = c.lives;
    gmPlyAddLife();
    EXPECT_EQ(gmMainState.lives, c.after) << c.playMode << " " << c.stage;
  }
}

// Popups are objects, so these tests run on the object system's fixture instead of the player's
// and have to reset the player globals themselves.
class PlyEnemyScoreTest : public gmtest::ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    plyTestGlobalsReset();
    gmMusicState = 0;
  }
  // Takes the tail of the object list for a popup without checking its type, so it must be called
  // right after a scoring call, before another object is made. Null when the list is empty.
  static const GM_SCORE_POPUP* lastPopup() {
    return gmObjSys.objTail ? reinterpret_cast<const GM_SCORE_POPUP*>(gmObjSys.objTail) : nullptr;
  }
};

// In one jump: 100, 200, 400, 800 and then 1600 for every further enemy,
// times 4 in super form; the popup grows and shakes with the chain.
TEST_F(PlyEnemyScoreTest, ChainInTheAirAndItsPopups) {
  for (const bool super : {false, true}) {
    PlyRecord r;
    GM_PLY_WORK* p = r.p;
    if (super) p->status |= kGmPlyStSuper;
    p->obj.moveFlags &= ~kGmMoveGround;
    // The chains are globals and outlive the player record, so the super pass would otherwise
    // start at the end of the first pass's chain.
    gmMainState.defeatChain[0] = gmMainState.defeatChain[1] = 0;
    const int32_t points[6] = {100, 200, 400, 800, 1600, 1600};
    const float scales[6] = {1.0f, 1.0f, 1.2f, 1.5f, 2.0f, 2.0f};
    const int32_t styles[6] = {0, 0, 1, 2, 3, 3};
    int32_t total = 0;
    // The score adds up over the chain: 100 + 200 + 400 + 800 + 1600 + 1600 = 4700, or 18800 in
    // super form. The popup's scale and shake come from the place in the chain, not from the
    // points, so they are the same in both passes.
    for (int i = 0; i < 6; ++i) {
      gmPlyEnemyScore(&p->obj, 50.0f, 80.0f);
      total += points[i] * (super ? 4 : 1);
      EXPECT_EQ(p->score, total) << i;
      const GM_SCORE_POPUP* pop = lastPopup();
      ASSERT_NE(pop, nullptr);
      EXPECT_EQ(pop->obj.scale.x, scales[i]) << i;
      EXPECT_EQ(pop->shakeKind, styles[i]) << i;
      EXPECT_EQ(pop->obj.pos.x, 50.0f);
    }
    // On the ground the chain restarts.
    p->obj.moveFlags |= kGmMoveGround;
    // Being on the ground sets the chain to 0 before the points are chosen, so this enemy is worth
    // the first step again, and the chain is still 0 afterwards.
    gmPlyEnemyScore(&p->obj, 0.0f, 0.0f);
    EXPECT_EQ(gmMainState.defeatChain[0], 0);
    EXPECT_EQ(p->score, total + (super ? 400 : 100));
  }
}

// A slot's chain goes on from the longer of the two.
TEST_F(PlyEnemyScoreTest, ChainContinuesFromTheOtherSlot) {
  PlyRecord partner(1);
  partner.p->slot = 1;
  partner.p->obj.moveFlags &= ~kGmMoveGround;
  // The partner's own chain is shorter, so it takes over the 3: the fourth step pays 800, and 4 is
  // stored in the partner's slot.
  gmMainState.defeatChain[0] = 3;
  gmPlyEnemyScore(&partner.p->obj, 0.0f, 0.0f);
  EXPECT_EQ(gmMainState.defeatChain[1], 4);
  EXPECT_EQ(partner.p->score, 800);
  // At the cap the chain stops counting but still pays the top 1600.
  gmMainState.defeatChain[1] = 9999;
  gmPlyEnemyScore(&partner.p->obj, 0.0f, 0.0f);
  EXPECT_EQ(gmMainState.defeatChain[1], 9999);
  // The rival counts no chain.
  PlyRecord rival(2);
  // In the air and with a chain of 9999 in slot 1, the rival still gets the first step's 100.
  rival.p->slot = 2;
  rival.p->obj.moveFlags &= ~kGmMoveGround;
  gmPlyEnemyScore(&rival.p->obj, 0.0f, 0.0f);
  EXPECT_EQ(rival.p->score, 100);
  // A plain score: popup at scale 1, style 0.
  gmPlyAddScore(1000, partner.p, 5.0f, 6.0f);
  // 800 and 1600 from the two enemies above, plus the plain 1000, which is added as given with no
  // chain factor.
  EXPECT_EQ(partner.p->score, 800 + 1600 + 1000);
  EXPECT_EQ(lastPopup()->obj.scale.x, 1.0f);
  EXPECT_EQ(lastPopup()->shakeKind, 0);
}

// Puts two players in the slots, through which an item taken by one reaches the other. The slots
// point at records owned by the fixture, so TearDown empties them before the records go.
class PlyItemTest : public PlyTest {
 protected:
  void SetUp() override {
    PlyTest::SetUp();
    gmMusicState = 0;
    lead.p->slot = 0;
    partner.p->slot = 1;
    gmPlySlotSet(0, lead.p);
    gmPlySlotSet(1, partner.p);
  }
  void TearDown() override {
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
    gmMusicState = 0;
    plCallLogEnd();
  }
  PlyRecord lead{0}, partner{1};
};

TEST_F(PlyItemTest, SpeedUpDoublesBothPlayersForNineHundredFrames) {
  gmPlyItemSpeedUp(partner.p);
  for (GM_PLY_WORK* w : {lead.p, partner.p}) {
    EXPECT_EQ(w->speedUpTimer, kGmPlySpeedUpFrames);
    // Compared with the parameter table of the player's own kind, since the two players are of
    // different kinds.
    EXPECT_EQ(w->runAccel, 2.0f * gmPlyParam(w->kind, 0).runAccel);
  }
  // A carried other player is left out.
  PlyRecord r;
  r.p->slot = 0;
  gmPlySlotSet(0, r.p);
  r.p->status |= kGmPlyStCarried;
  // Cleared so that the second call starts as fresh as the first. The player who takes the item is
  // not the carried one here.
  partner.p->speedUpTimer = 0.0f;
  gmPlyItemSpeedUp(partner.p);
  EXPECT_EQ(r.p->speedUpTimer, 0.0f);
}

TEST_F(PlyItemTest, InvincibilityStartsEffectsOnlyWhenNotRunning) {
  plCallLogBegin();
  gmPlyItemInvincible(lead.p);
  // The sparkle holders and the glow are effect objects (their own tests).
  EXPECT_TRUE(plCallLogEnd().empty());
  EXPECT_EQ(lead.p->invincibleTimer, kGmPlyInvincibleFrames);
  EXPECT_EQ(partner.p->invincibleTimer, kGmPlyInvincibleFrames);
  EXPECT_NE(gmMusicState & kGmMusicOver0Invincible, 0u);
  // Again while it runs: the timers restart, no new effects.
  lead.p->invincibleTimer = 5.0f;
  plCallLogBegin();
  gmPlyItemInvincible(lead.p);
  EXPECT_TRUE(plCallLogEnd().empty());
  EXPECT_EQ(lead.p->invincibleTimer, kGmPlyInvincibleFrames);
  // A super player keeps its song.
  gmMusicState = 0;
  // The super player is the partner, not the one who takes the item: one of the pair in super form
  // is enough to keep the song.
  partner.p->status |= kGmPlyStSuper;
  gmPlyItemInvincible(lead.p);
  EXPECT_EQ(gmMusicState & kGmMusicOver0Invincible, 0u);
}

TEST_F(PlyItemTest, TenRingsNeedAFreeLeadOffline) {
  struct Case {
    const char* what;
    uint32_t gameFlags;
    bool lead;
    uint32_t leadStatus;
    int16_t after;
  };
  // The partner opens the box, but offline the lead's state decides. The status word is replaced
  // as a whole for each row, so each flag is tested alone. The online row has no lead at all and
  // still gives the rings.
  const Case cases[] = {
      {"lead free", 0, true, 0, 10},
      {"no lead", 0, false, 0, 0},
      {"lead carried", 0, true, kGmPlyStCarried, 0},
      {"lead's act finished", 0, true, kGmPlyStActDone, 0},
      {"lead walks to a point", 0, true, kGmPlyStWalkToPoint, 0},
      {"lead in its goal run", 0, true, kGmPlyStGoalRun, 0},
      {"online: always", kGmGfOnline, false, 0, 10},
  };
  for (const Case& c : cases) {
    gmGameFlags = c.gameFlags;
    gmRingCount = 0;
    lead.p->status = c.leadStatus;
    gmPlySlotSet(0, c.lead ? lead.p : nullptr);
    gmPlyItemTenRings(partner.p);
    EXPECT_EQ(gmRingCount, c.after) << c.what;
  }
}

TEST_F(PlyItemTest, BarrierForBothPlayersWithOneCue) {
  uitest::recordingAudioStart();
  gmPlyItemBarrier(lead.p);
  EXPECT_EQ(uitest::cuesStarted(), std::vector<std::string>{"Barrier"});
  EXPECT_NE(lead.p->status & kGmPlyStBarrier, 0u);
  EXPECT_NE(partner.p->status & kGmPlyStBarrier, 0u);
  // Begins a new record, so the cue of the first barrier is not counted again below.
  plAudioRecordBegin();
  gmPlyItemBarrier(lead.p);  // already has one: no second cue
  EXPECT_TRUE(uitest::cuesStarted().empty());
  uitest::recordingAudioStop();
}

TEST_F(PlyItemTest, DoubleMoveAndBreath) {
  // Puts the lead in a waiting state with the hit and map flags already set, to show what the
  // start of the move clears, keeps or sets again.
  lead.p->state = 33;
  lead.p->mode |= 0x8;
  lead.p->obj.flags |= kGmObjDefeated;
  lead.p->obj.moveFlags |= kGmMoveNoMap;
  lead.p->obj.pos = GM_VEC3{40.0f, 60.0f, 0.0f};
  gmPlyStartDoubleMove(lead.p, 7);
  EXPECT_EQ(lead.p->state, 76);
  EXPECT_EQ(partner.p->state, 87);
  EXPECT_EQ(lead.p->mode & 0x8u, 0u);
  // The wait's gravity comes back; the start state then holds the lead out
  // of the hits and off the map.
  EXPECT_NE(lead.p->obj.moveFlags & kGmMoveGravity, 0u);
  EXPECT_NE(lead.p->obj.flags & kGmObjDefeated, 0u);
  EXPECT_NE(lead.p->obj.moveFlags & kGmMoveNoMap, 0u);
  EXPECT_EQ(partner.p->doublePoint[0], 40.0f);  // no target object: the player's position
  EXPECT_EQ(partner.p->doublePoint[1], 60.0f);
  // Either player carried: nothing.
  lead.p->state = partner.p->state = 0;
  partner.p->status |= kGmPlyStCarried;
  gmPlyStartDoubleMove(lead.p, 7);
  EXPECT_EQ(lead.p->state, 0);
  // The breath resets the air timer, the pair's both.
  lead.p->airTimer = partner.p->airTimer = 500.0f;
  gmPlyBreathe(lead.p);
  EXPECT_EQ(lead.p->airTimer, 0.0f);
  EXPECT_EQ(partner.p->airTimer, 500.0f);
  lead.p->airTimer = 500.0f;
  // With this mode bit the breath reaches the partner too, whose timer still stands at 500 from
  // the call without it.
  lead.p->mode |= 0x4;
  gmPlyBreathe(lead.p);
  EXPECT_EQ(lead.p->airTimer, 0.0f);
  EXPECT_EQ(partner.p->airTimer, 0.0f);
}

TEST_F(PlyItemTest, FindLocalByThePadOfTheStage) {
  // The pads run against the slot order, so a search that went by slot instead of pad would return
  // the wrong player.
  lead.p->padIndex = 2;
  partner.p->padIndex = 1;
  gmStagePlayerPad = 1;
  EXPECT_EQ(gmPlyFindLocal(), partner.p);
  gmStagePlayerPad = 2;
  EXPECT_EQ(gmPlyFindLocal(), lead.p);
  // No player has pad 3 or -1, and a search without a match gives null, so callers have to allow
  // for that.
  gmStagePlayerPad = 3;
  EXPECT_EQ(gmPlyFindLocal(), nullptr);
  gmStagePlayerPad = -1;
  EXPECT_EQ(gmPlyFindLocal(), nullptr);
  gmStagePlayerPad = 0;
}

}  // namespace
