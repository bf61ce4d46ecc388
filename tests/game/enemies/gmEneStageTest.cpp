// The enemies' stage routines on a synthetic stage: loaded through the real
// loader, the resource sequence and the per-stage rows register each kind's
// own model sets once, they build on the headless device, and the unload
// queues them so nothing is left behind.
#include <gtest/gtest.h>

#include "game/enemies/gmEneHari.h"
#include "game/enemies/gmEneMereon.h"
#include "game/enemies/gmEneStage.h"
#include "game/enemies/gmEneUri.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageRes.h"
#include "tests/game/objects/gmStageTestFixture.h"

namespace gmtest {
namespace {

struct EneStageCase {
  int32_t stage;
  bool uri, mereon;
};

class EneStageTest : public StageDeviceTest, public ::testing::WithParamInterface<EneStageCase> {};

bool setBuilt(GM_MODEL* set, int32_t count) {
  if (!set || count < 1) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!(set[i].flags & kGmModelBuilt)) return false;
  return true;
}

TEST_P(EneStageTest, KindsRegisterTheirSetsOnceAndReleaseThem) {
  const EneStageCase c = GetParam();
  GM_STAGE_HOOKS h = stageTestHooks();
  gmEneStageHooksFill(&h);
  gmStageHooksSet(h);
  stageFixtureWrite(data.root, stageLoadPaths(c.stage, 0, 1));
  const uint16_t chars[2] = {0, 1};
  ASSERT_NE(gmLoadStart(c.stage, chars), nullptr);
  ASSERT_TRUE(until([] { return gmLoadIsFinished() == 1; }, 4000));
  gmLoadEnd();

  gmResRegisterLoaded();
  gmStageSubsysStart();
  const int32_t rowsBefore = gmModelSetRows();
  gmStageBuildStart();
  // Each kind's sets stand in the registry exactly once.
  std::vector<GM_MODEL*> sets;
  for (int32_t i = rowsBefore; i < gmModelSetRows(); ++i) sets.push_back(gmModelSetRow(i)->models);
  const auto rowsOf = [&](GM_MODEL* m) { return m ? std::count(sets.begin(), sets.end(), m) : 0; };
  EXPECT_EQ(rowsOf(gmEneHariModels(0)), 1);
  EXPECT_EQ(rowsOf(gmEneUriSet(false)), c.uri ? 1 : 0);
  EXPECT_EQ(rowsOf(gmEneUriSet(true)), c.uri ? 1 : 0);
  EXPECT_EQ(rowsOf(gmEneMereonModels(0)), c.mereon ? 1 : 0);
  EXPECT_EQ(rowsOf(gmEneMereonModels(1)), c.mereon ? 1 : 0);

  ASSERT_TRUE(until([] { return (gmStageSubsysReady() & gmStageBuildPoll()) == 1; }));
  struct Set {
    GM_MODEL* models;
    int32_t count;
  };
  std::vector<Set> own;
  const auto keep = [&](GM_MODEL* m, int32_t count) {
    if (m) own.push_back({m, count});
  };
  int32_t n = 0;
  GM_MODEL* m = gmEneHariModels(0, &n);
  keep(m, n);
  m = gmEneUriSet(false, &n);
  keep(m, n);
  m = gmEneUriSet(true, &n);
  keep(m, n);
  m = gmEneMereonModels(0, &n);
  keep(m, n);
  m = gmEneMereonModels(1, &n);
  keep(m, n);
  EXPECT_EQ(own.size(), 1u + (c.uri ? 2u : 0u) + (c.mereon ? 2u : 0u));
  for (const Set& s : own) EXPECT_TRUE(setBuilt(s.models, s.count));

  // The unload queues one release row per set it registered.
  killObjects();
  gmStageBuildRelease();
  for (const Set& s : own) {
    int32_t rows = 0;
    for (int32_t i = 0; i < gmModelSetRows(); ++i) {
      const GM_MODEL_SET* r = gmModelSetRow(i);
      if (r->models == s.models && r->state == kGmSetRelease) ++rows;
    }
    EXPECT_EQ(rows, 1);
  }
  EXPECT_EQ(gmEneHariModels(0), nullptr);
  EXPECT_EQ(gmEneUriSet(false), nullptr);
  EXPECT_EQ(gmEneMereonModels(0), nullptr);
  gmStageSubsysRelease();
  ASSERT_TRUE(until([] { return (gmStageSubsysReleasePoll() & gmStageBuildReleasePoll()) == 1; }));
  gmLoadFreeCommon();
  gmLoadFreeStage();
  EXPECT_EQ(gmModelSetRows(), 0);
  expectNothingLeft();
}

// 28: the Hari from the sequence and the Mereon from the stage's row, both
// routine (28, n) calls; 4: the Hari and the Uri of the later campaign.
INSTANTIATE_TEST_SUITE_P(Stages, EneStageTest,
                         ::testing::Values(EneStageCase{28, false, true}, EneStageCase{4, true, false}));

// A call that names no routine (a boss stage's, or past the stage's count)
// registers nothing.
TEST(EneStageRoutines, UnknownCallsDoNothing) {
  for (const auto& [stage, n] : {std::pair{3, 2}, std::pair{29, 1}, std::pair{35, 1}, std::pair{-1, 0}}) {
    gmEneStageSetup(stage, n, 0);
    EXPECT_EQ(gmModelSetRows(), 0) << stage << " " << n;
  }
}

}  // namespace
}  // namespace gmtest
