// The gimmick calls of the carrying reactions as they stand in: the log
// lines, the jet column's segment count, and ride steps that answer what
// their source says while the player has a holder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gimmicks/gmGmkGravity.h"
#include "game/gimmicks/gmGmkJet.h"
#include "game/gimmicks/gmGmkPlyStandIn.h"
#include "game/gimmicks/gmGmkPushRock.h"
#include "game/gimmicks/gmGmkLightRing.h"
#include "game/gimmicks/gmGmkReactStandIn.h"
#include "game/player/gmPlyHooks.h"
#include "game/player/gmPlyWork.h"
#include "platform/plCallLog.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/support/gmTestAnswers.h"

namespace gmtest {
namespace {

TEST(GmkReactStandInTest, JetColumnSegmentsByTheFirstFlagSet) {
  struct Case {
    uint32_t flags;
    int32_t count;
  };
  // The lowest set bit that has a count of its own decides. 0x44 holds 0x4 and 0x40 and gives 4,
  // 0x60 gives 7 by its 0x20, and 0x7E gives 3 because 0x2 comes before all the higher bits. No
  // bit, or 0x80 alone, falls back to 3.
  const Case cases[] = {{0x0, 3},  {0x1, 3},  {0x2, 3},  {0x4, 4},  {0x8, 5},  {0x10, 6},
                        {0x20, 7}, {0x40, 8}, {0x80, 3}, {0x44, 4}, {0x7E, 3}, {0x60, 7}};
  for (const Case& c : cases) EXPECT_EQ(gmGmkJetSegCount(c.flags), c.count) << c.flags;
}

TEST(GmkReactStandInTest, FilledIntoThePlayersHooks) {
  GM_PLY_HOOKS h{};
  gmGmkPlyHooksFill(&h);
  EXPECT_EQ(h.gravitySet, gmGmkGravitySet);
  EXPECT_EQ(h.bigRockSway, gmGmkRockWobbleStart);
  EXPECT_EQ(h.bigRockRoll, gmGmkRockRollStart);
  EXPECT_EQ(h.lightRingSwing, gmGmkLightRingHoldStep);
  EXPECT_EQ(h.jetWallSegments, gmGmkJetSegCount);
  EXPECT_EQ(h.cardRideStep, gmGmkCardRideStep);
  EXPECT_NE(h.waterSliderStart, nullptr);
  // Null slots answer neutrally.
  gmPlyHooksSet(GM_PLY_HOOKS{});
  // The flag is chosen so that the two answers differ: gmGmkJetSegCount gives 8 for 0x40, so a 3
  // can only come from the fallback for an empty slot.
  EXPECT_EQ(gmPlyHookJetWallSegments(0x40), 3);
  EXPECT_EQ(gmPlyHookCardRideStep(nullptr), 0);
  EXPECT_EQ(gmPlyHookLightRingSwing(nullptr), 0);
}

class GmkReactStandInObjTest : public ObjSysTest {
 protected:
  // The answer source is set for the whole program, so it is taken out before the scripted answers
  // behind it are dropped.
  void TearDown() override {
    gmGmkReactStandInAnswers(nullptr);
    testAnswersReset();
    ObjSysTest::TearDown();
  }
};

TEST_F(GmkReactStandInObjTest, LogsAndScriptedRideSteps) {
  auto owner = std::make_unique<GM_PLY_WORK>();
  GM_PLY_WORK* p = owner.get();
  p->slot = 1;
  GM_OBJ_WORK* card = gmObjCreate(0x1200, 1, 2, sizeof(GM_OBJ_WORK));
  ASSERT_NE(card, nullptr);
  plCallLogBegin();
  // The step logs its line before it looks at the holder or the source, so this refused call and
  // the next one count among the five lines expected at the end. The 1 in each line is the
  // player's slot.
  EXPECT_EQ(gmGmkCardRideStep(p), 0);  // no holder
  p->holder = gmObjHandle(card);
  EXPECT_EQ(gmGmkCardRideStep(p), 0);  // no source: the ride ends
  gmGmkReactStandInAnswers(testAnswer);
  // The script answers 1 twice and then 0, which gives the three results 1, 1, 0 below.
  testAnswerRepeat("gmGmkCardRideStep", 1, 2, 0);
  std::vector<int32_t> answers;
  for (int i = 0; i < 3; ++i) answers.push_back(gmGmkCardRideStep(p));
  EXPECT_EQ(answers, (std::vector<int32_t>{1, 1, 0}));
  EXPECT_EQ(plCallLogEnd(), (std::vector<std::string>{
                                "gmGmkCardRideStep 1", "gmGmkCardRideStep 1",
                                "gmGmkCardRideStep 1", "gmGmkCardRideStep 1", "gmGmkCardRideStep 1"}));
  card->flags |= kGmObjKill;
}

}  // namespace
}  // namespace gmtest
