// The boss test world itself: a boss stage through the real load path, a
// two-part sample fight run to its end by runUntil with the scripted player,
// the trace a failing wait shows, two runs compared, and the recorders.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmResTable.h"
#include "shell/gsSysInit.h"
#include "tests/game/bosses/common/gmBossSampleFight.h"

namespace bosstest {
namespace {

class BossWorldTest : public BossWorld {
 protected:
  // The sample fight's stage, the arena placed at (700, stand - 40).
  GM_OBJ_HANDLE sampleStart(uint32_t gameSeed = 7, uint32_t crtSeed = 9) {
    bossStage(11, sampleArchive());
    if (!started) return {};
    sampleTypesRegister();
    seed(gameSeed, crtSeed);
    restartRecorders();
    const GM_OBJ_HANDLE arena = gmObjHandle(gmEvtSpawnObj(kSampleArenaType, 700.0f, gmktest::kGmkStandY - 40.0f,
                                                          0, nullptr, 0));
    traceColumn("left", [arena] {
      const GM_OBJ_WORK* o = gmObjGet(arena);
      return o ? std::to_string(reinterpret_cast<const SampleArena*>(o)->hitsLeft) : std::string("-");
    });
    return arena;
  }
  static SampleArena* arenaOf(GM_OBJ_HANDLE h) { return reinterpret_cast<SampleArena*>(gmObjGet(h)); }
  static GM_OBJ_WORK* child(GM_OBJ_HANDLE h, int i) {
    SampleArena* a = arenaOf(h);
    return a ? gmObjGet(a->group.children[i]) : nullptr;
  }
  // The whole fight: three hits from above, each after the body is back in
  // its idle state; true when the arena ended.
  bool fight(GM_OBJ_HANDLE arena) {
    if (!runUntil([&] { return arenaOf(arena) && arenaOf(arena)->shown; }, 10, "shown")) return false;
    for (int hit = kSampleHits; hit > 0; --hit) {
      GM_OBJ_WORK* body = child(arena, 0);
      if (!body) return false;
      if (!runUntil([&] { return gmBossWork(body)->states.current == 0 && !(gmBossWork(body)->stateBits & kGmBossPartNoDamage); },
                    200, "idle")) {
        return false;
      }
      attack(0, &gmStageObj(body)->box[0], BossSide::Above);
      if (!runUntil([&] { return !arenaOf(arena) || arenaOf(arena)->hitsLeft < hit; }, 4, "hit")) return false;
    }
    return runUntil([&] { return gmObjGet(arena) == nullptr; }, 10, "arena gone");
  }
};

TEST_F(BossWorldTest, TheStageLoadsItsBossArchiveThroughItsOwnSetUp) {
  bossStage(11, sampleArchive());
  ASSERT_TRUE(started);
  int32_t models = 0;
  ASSERT_NE(gmBossModelSet(&models), nullptr);
  EXPECT_EQ(models, 2);
  EXPECT_TRUE(gmModelPoll(bossModel(0)));
  // Stage 11's first motion row (slot 1913) holds entry 2, the body's bank.
  EXPECT_NE(gmResSlot(1913)->data, nullptr);
  EXPECT_NE(gmResSlot(1921)->data, nullptr);
  EXPECT_EQ(bossArchivePath(4), nullptr);
}

TEST_F(BossWorldTest, TheSampleFightRunsToItsEnd) {
  const GM_OBJ_HANDLE arena = sampleStart();
  ASSERT_TRUE(gmObjGet(arena));
  ASSERT_TRUE(runUntil([&] { return arenaOf(arena)->shown; }, 10, "shown"));
  GM_OBJ_WORK* body = child(arena, 0);
  GM_OBJ_WORK* cap = child(arena, 1);
  ASSERT_TRUE(body && cap);
  const GM_OBJ_HANDLE bodyH = gmObjHandle(body), capH = gmObjHandle(cap);
  // Spawned from the list: the cap 64 above, its parameter its extra.
  EXPECT_FLOAT_EQ(body->pos.x, 700.0f);
  ticks(2);
  // The cap sits on the body's node 9, which the body's node table records.
  GM_VEC3 node{};
  ASSERT_TRUE(gmBossNodePos(&gmBossWork(body)->nodeTable, 0, &node));
  EXPECT_FLOAT_EQ(cap->pos.x, node.x);
  EXPECT_FLOAT_EQ(cap->pos.y, node.y);
  EXPECT_LT(node.y, body->pos.y - 30.0f) << "node 9 stands 40 above the root";
  ASSERT_TRUE(fight(arena));
  EXPECT_EQ(gmObjGet(bodyH), nullptr);
  EXPECT_EQ(gmObjGet(capH), nullptr);
  EXPECT_EQ(events("trophy"), std::vector<std::string>{"trophy 2"});
  EXPECT_EQ(int(lines("eff x 82").size()), kSampleHits);
  // Each hit's hurt state ran its motion out before the next.
  int hurt = 0;
  for (const std::string& row : trace()) hurt += row.find("756:s1") != std::string::npos;
  EXPECT_GE(hurt, 2 * (kSampleHurtFrames - 2));
}

TEST_F(BossWorldTest, AWaitThatNeverHoldsFailsWithTheTrace) {
  const GM_OBJ_HANDLE arena = sampleStart();
  ASSERT_TRUE(gmObjGet(arena));
  note("marker event");
  EXPECT_NONFATAL_FAILURE(runUntil([] { return false; }, 5, "never"), "756:s0 h0");
  EXPECT_NONFATAL_FAILURE(runUntil([] { return false; }, 1, "never"), "marker event");
  EXPECT_NONFATAL_FAILURE(runUntil([] { return false; }, 1, "never"), "left=3");
}

TEST_F(BossWorldTest, TwoRunsWithTheSameSeedsGiveTheSameTraceAndDigests) {
  std::vector<std::string> traces[2];
  std::vector<uint64_t> runDigests[2];
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const GM_OBJ_HANDLE arena = sampleStart(11, 23);
    ASSERT_TRUE(fight(arena));
    traces[run] = trace();
    runDigests[run] = digests();
  }
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_EQ(runDigests[0], runDigests[1]);
  // Another seed of the run-time generator gives another digest.
  const GM_OBJ_HANDLE arena = sampleStart(11, 24);
  ASSERT_TRUE(fight(arena));
  EXPECT_NE(digests(), runDigests[0]);
}

TEST_F(BossWorldTest, RecordersSeeScoreCameraLimitsRowsAndCues) {
  bossStage(11, sampleArchive());
  ASSERT_TRUE(started);
  ply[0]->score += 1000;
  gmCameraSetZoomTarget(1.3f, 1.3f);
  gmCameraMgr.lockMode = 1;
  gmGmkSpawnCameraLimit(kGmGmkEdgeRight);
  gmStageHooks().boss(kGmBossFinalRelease);  // row 4 with nothing loaded: nothing to give back
  gsSndPlayCue(nullptr, "Boss0_03", 0);
  tick();
  // The stage-kind mark is made only while the lead is in super form.
  const uint16_t marks = gsStageMarks[0];
  gsMarkStageKindCleared();
  form(0, PlyForm{.super = true});
  tick();
  gsMarkStageKindCleared();
  tick();
  char mark[32];
  std::snprintf(mark, sizeof mark, "mark 0 0x%x", unsigned(marks | 0x4));
  EXPECT_EQ(events("mark 0"), std::vector<std::string>{mark});
  form(0, PlyForm{});
  EXPECT_EQ(events("score"), std::vector<std::string>{"score 0 +1000"});
  EXPECT_EQ(events("limit"), std::vector<std::string>{"limit 763 0x4 0 0 0 0"});
  EXPECT_EQ(events("row"), std::vector<std::string>{"row release 4"});
  EXPECT_EQ(events("track"), std::vector<std::string>{"track 1"});
  EXPECT_EQ(events("zoom"), std::vector<std::string>{"zoom 1.3 1.3"});
  EXPECT_EQ(events("cue"), std::vector<std::string>{"cue Boss0_03"});
}

}  // namespace
}  // namespace bosstest
