/*
 * Checks the order in which a stage's subsystems and model sets start and release. The stage
 * clients are replaced by logging callbacks and several hooks write to the same call log, so one
 * list of strings shows the sequence. A test sets gmResStage, takes the load log, polls over
 * frames until both halves are ready, then does the same for the unload.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "game/objects/gmEff.h"
#include "game/objects/gmStageRes.h"
#include "tests/game/objects/gmStageTestFixture.h"

namespace gmtest {
namespace {

// Indexed by client id, so the order has to match GM_STAGE_CLIENT_ID; a missing name would pass a
// null pointer to append.
const char* const kClientNames[kGmClientCount] = {"map",   "mapfar", "deco",    "water",    "layers",  "hud",
                                                  "gameover", "pause", "ring",  "postfx", "startmsg", "stageobj"};

// The line is built with append: GCC 12 misreads "std::string + const char*"
// here as an out-of-bounds copy once the file shares a batch.
void logClientCall(const char* what, int id) {
  std::string line(what);
  line.append(" ").append(kClientNames[id]);
  plCallLog(line);
}

// Id is a template argument, so the lambdas need no capture. The second and fourth callbacks
// return 1 at once and log nothing, which leaves only starts and releases in the log.
template <int Id>
GM_STAGE_CLIENT loggingClient() {
  return GM_STAGE_CLIENT{[] { logClientCall("start", Id); },
                         [] { return 1; },
                         [] { logClientCall("release", Id); },
                         [] { return 1; }};
}

template <int... Ids>
void installClients(std::integer_sequence<int, Ids...>) {
  (gmStageClientSet(GM_STAGE_CLIENT_ID(Ids), loggingClient<Ids>()), ...);
}

class StageResTest : public StageDeviceTest {
 protected:
  // The base set-up comes first because it installs its own hooks and creates the resource table
  // that place() writes into. The hooks start from stageTestHooks() to retain the ones that keep
  // and free buffers.
  void SetUp() override {
    StageDeviceTest::SetUp();
    installClients(std::make_integer_sequence<int, kGmClientCount>{});
    GM_STAGE_HOOKS h = stageTestHooks();
    h.plyModelStart = [] { plCallLog("ply start"); };
    h.plyRelease = [] { plCallLog("ply release"); };
    h.routine[kGmPartEnemies] = [](int32_t, int32_t n, int32_t r) {
      plCallLog("ene " + std::to_string(n) + (r ? " release" : ""));
    };
    h.routine[kGmPartGimmicks1] = [](int32_t, int32_t n, int32_t r) {
      plCallLog("gmk1 " + std::to_string(n) + (r ? " release" : ""));
    };
    h.scriptStop = [] { plCallLog("script stop"); };
    h.gmkLandBuild = [] { plCallLog("land"); };
    h.gmkLandRelease = [] { plCallLog("land release"); };
    gmStageHooksSet(h);
    // Every common gimmick slot holds a one-model archive.
    const std::vector<uint8_t> models = stageModelArchive({0});
    for (int32_t s : kGmCommonGimmickSets) place(s, models);
  }
  // The base tear-down resets the hooks but not the clients.
  void TearDown() override {
    gmStageClientsReset();
    StageDeviceTest::TearDown();
  }
  // The log closes before a frame runs, so it holds just the calls made inside the two start
  // functions.
  static std::vector<std::string> loadSteps() {
    plCallLogBegin();
    gmStageSubsysStart();
    gmStageBuildStart();
    return plCallLogEnd();
  }
  static std::vector<std::string> unloadSteps() {
    plCallLogBegin();
    gmStageBuildRelease();
    gmStageSubsysRelease();
    return plCallLogEnd();
  }
};

TEST_F(StageResTest, SequenceOrderOnAnAct) {
  gmResStage = 4;
  EXPECT_EQ(loadSteps(), (std::vector<std::string>{"ply start", "start hud", "start gameover", "start ring", "start map",
                                                   "start mapfar", "start deco", "start water", "start layers",
                                                   "gmk1 0", "ene 0", "ene 1", "land", "gmk1 0"}));
  // The common gimmick sets, with the four extra ones below stage 28.
  for (int32_t s : kGmCommonGimmickSets) EXPECT_NE(gmModelSetKept(s), nullptr) << s;
  // The single & calls both polls on each try; && would skip the build poll while the subsystems
  // are still pending.
  ASSERT_TRUE(until([] { return (gmStageSubsysReady() & gmStageBuildPoll()) == 1; }));
  // The clients release in the reverse of their start order, with "ply release" last. Map and
  // water start above but log no release.
  EXPECT_EQ(unloadSteps(),
            (std::vector<std::string>{"script stop", "land release", "gmk1 0 release", "ene 0 release", "ene 1 release",
                                      "gmk1 0 release", "release layers", "release deco",
                                      "release mapfar", "release ring", "release gameover", "release hud",
                                      "ply release"}));
  EXPECT_EQ(gmStageReleaseStarted, 1);
  // The kept sets are gone from the lookup at once, before the frames that finish the release.
  EXPECT_EQ(gmModelSetKeptCount(), 0);
  ASSERT_TRUE(until([] { return (gmStageSubsysReleasePoll() & gmStageBuildReleasePoll()) == 1; }));
}

TEST_F(StageResTest, CampaignStagesSkipTheExtraSetsAndAddThePauseMenu) {
  gmResStage = 28;
  const auto load = loadSteps();
  EXPECT_NE(std::find(load.begin(), load.end(), "start pause"), load.end());
  // One enemy routine from the sequence (0); stage 28's row runs the next
  // one (1), so the enemies can tell the two apart.
  EXPECT_EQ(std::count(load.begin(), load.end(), "ene 0"), 1);
  EXPECT_EQ(std::count(load.begin(), load.end(), "ene 1"), 1);
  EXPECT_EQ(gmModelSetKept(2036) != nullptr, true);
  for (int32_t s : {2269, 2274, 2276, 2280}) EXPECT_EQ(gmModelSetKept(s), nullptr) << s;
  // Registered with the default light mask: 1 from stage 28.
  ASSERT_TRUE(until([] { return (gmStageSubsysReady() & gmStageBuildPoll()) == 1; }));
  int32_t n = 0;
  GM_MODEL* spring = gmModelSetKept(1942, &n);
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->lightMask & 0xFFu, 1u);
  unloadSteps();
  EXPECT_EQ(gmModelSetRows(), kGmCommonGimmickSetsCampaign);  // stage 28's own slots hold nothing here
  ASSERT_TRUE(until([] { return (gmStageSubsysReleasePoll() & gmStageBuildReleasePoll()) == 1; }));
}

TEST_F(StageResTest, BossAndSpecialStagesSkipTheEnemyRoutinesAndTheMap) {
  // The enemies column is the sum over both routine numbers, so stage 5 expects 2. The map column
  // also serves for deco; stage 20 starts neither but still starts mapfar.
  const struct {
    int32_t stage;
    int enemies, map, mapFar;
  } cases[] = {{3, 0, 1, 1}, {20, 0, 0, 1}, {5, 2, 1, 1}};
  for (const auto& c : cases) {
    gmResStage = c.stage;
    const auto load = loadSteps();
    EXPECT_EQ(std::count(load.begin(), load.end(), "ene 0") + std::count(load.begin(), load.end(), "ene 1"),
              c.enemies)
        << c.stage;
    EXPECT_EQ(std::count(load.begin(), load.end(), "start map"), c.map) << c.stage;
    EXPECT_EQ(std::count(load.begin(), load.end(), "start deco"), c.map) << c.stage;
    EXPECT_EQ(std::count(load.begin(), load.end(), "start mapfar"), c.mapFar) << c.stage;
    ASSERT_TRUE(until([] { return (gmStageSubsysReady() & gmStageBuildPoll()) == 1; }));
    unloadSteps();
    // The release has to finish before the next pass loads another stage into the same globals and
    // slots.
    ASSERT_TRUE(until([] { return (gmStageSubsysReleasePoll() & gmStageBuildReleasePoll()) == 1; }));
  }
}

}  // namespace
}  // namespace gmtest
