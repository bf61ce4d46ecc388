// The next-stage scene: the stage chosen from the stage just played, the
// played flags and the clear bits of both progress records; the decision
// that turns it into a stage start, a special stage, a cut-scene or the
// invitation exit; and the announce and save steps in front of it.
#include <initializer_list>

#include "tests/ui/dmSceneTestSupport.h"
#include "ui/dmAnnounce.h"
#include "ui/dmLayout.h"
#include "ui/dmNextStage.h"

namespace {

using scenetest::clearByMain;
using scenetest::enterSeq;
using scenetest::findTask;
using scenetest::stages;
using scenetest::world;

constexpr uint32_t kSpecial = 0x80;
constexpr uint32_t kCoop = 0x800;

class NextStageTest : public scenetest::SceneTest {};

struct ChooseCase {
  const char* name;
  int stage;
  uint32_t flags = 0;
  int act = -1;
  uint32_t clearedOwn = 0;
  uint32_t clearedPeer = 0;
  std::initializer_list<int> played = {};
  uint16_t word = 0xFFFF;
  int expect;
};

TEST_F(NextStageTest, ChoosesTheNextStage) {
  const uint32_t s17 = stages({17});
  const ChooseCase cases[] = {
      // Stage 17 cleared by both: the stage after; 16 when that one was played in this game.
      {.name = "after 5, 17 cleared", .stage = 5, .clearedOwn = s17, .clearedPeer = s17, .expect = 6},
      {.name = "after 5, 6 played", .stage = 5, .clearedOwn = s17, .clearedPeer = s17, .played = {6}, .expect = 16},
      {.name = "after 16, 17 not replaced", .stage = 16, .clearedOwn = s17, .clearedPeer = s17, .played = {17},
       .expect = 17},
      // Stage 17 not cleared by both: the first uncleared of the zone, then of zones 0-4.
      {.name = "zone 2, first uncleared", .stage = 9, .clearedOwn = stages({8, 9}), .clearedPeer = stages({8, 9}),
       .expect = 10},
      {.name = "zone 2 cleared by one only", .stage = 9, .clearedOwn = stages({8, 9}), .clearedPeer = stages({8}),
       .expect = 9},
      {.name = "zone 2 done, zone 0 first", .stage = 10, .clearedOwn = stages({0, 1, 8, 9, 10, 11}),
       .clearedPeer = stages({0, 1, 8, 9, 10, 11}), .expect = 2},
      {.name = "17 cleared by one only", .stage = 5, .clearedOwn = s17, .expect = 4},
      // The earlier campaign's stages count down.
      {.name = "after 30", .stage = 30, .expect = 29},
      {.name = "after 28", .stage = 28, .expect = 28},
      {.name = "after 32, act 29", .stage = 32, .act = 29, .expect = 29},
      {.name = "after 32, no act", .stage = 32, .expect = 31},
      {.name = "after 33", .stage = 33, .expect = 31},
      {.name = "after 35", .stage = 35, .expect = 28},
      // Stages 26 and 34 after stage 0 was played.
      {.name = "after 26, 0 played", .stage = 26, .played = {0}, .expect = 16},
      {.name = "after 34, 0 played", .stage = 34, .played = {0}, .expect = 29},
      {.name = "after 26", .stage = 26, .clearedOwn = s17, .clearedPeer = s17, .expect = 16},
      // A special stage goes on from the act it was entered from.
      {.name = "special from act 6", .stage = 19, .flags = kSpecial, .act = 6, .clearedOwn = s17,
       .clearedPeer = s17, .expect = 7},
      {.name = "special, no act", .stage = 19, .flags = kSpecial, .clearedOwn = s17, .clearedPeer = s17,
       .expect = 1},
      {.name = "special without the flag", .stage = 19, .clearedOwn = s17, .clearedPeer = s17, .expect = 18},
      // Online co-op: the word from the result screen when it names a stage.
      {.name = "co-op word", .stage = 5, .flags = kCoop, .word = 7, .expect = 7},
      {.name = "co-op word special", .stage = 5, .flags = kCoop, .word = 24, .expect = 24},
      {.name = "co-op no word", .stage = 5, .flags = kCoop, .expect = 6},
      {.name = "co-op no word after 24", .stage = 24, .flags = kCoop, .expect = 0},
  };
  for (const ChooseCase& c : cases) {
    world = scenetest::World{};
    world.stageNo = static_cast<int16_t>(c.stage);
    world.gameFlags = c.flags;
    world.actNo = static_cast<int16_t>(c.act);
    world.clearedMask[0] = c.clearedOwn;
    world.clearedMask[1] = c.clearedPeer;
    world.nextStageWord = c.word;
    for (int p : c.played) world.played[p] = 1;
    EXPECT_EQ(dmNextStageChoose(), c.expect) << c.name;
  }
}

TEST_F(NextStageTest, MarksTheStageJustPlayed) {
  struct Case {
    int stage;
    uint32_t flags;
    int act;
    int marked;  // -1: none
  };
  const Case cases[] = {{5, 0, -1, 5}, {29, 0, -1, 29}, {26, 0, -1, 15}, {34, 0, -1, 30},
                        {20, kSpecial, 9, 9}, {20, 0, 9, -1}, {20, kSpecial, 25, -1}};
  for (const Case& c : cases) {
    world = scenetest::World{};
    world.stageNo = static_cast<int16_t>(c.stage);
    world.gameFlags = c.flags;
    world.actNo = static_cast<int16_t>(c.act);
    dmNextStageChoose();
    for (int s = 0; s < 36; ++s) EXPECT_EQ(world.played[s], s == c.marked ? 1 : 0) << c.stage << " stage " << s;
  }
}

TEST_F(NextStageTest, FirstUnclearedSearchesTheZoneThenAllZones) {
  world.clearedMask[0] = world.clearedMask[1] = stages({0, 1, 2, 3, 4, 12, 13});
  EXPECT_EQ(dmStageFirstUncleared(13), 14);
  EXPECT_EQ(dmStageFirstUncleared(2), 5);
  EXPECT_EQ(dmStageFirstUncleared(17), 16);
  // No zone of its own: the zones from the first.
  EXPECT_EQ(dmStageFirstUncleared(20), 5);
  EXPECT_EQ(dmStageFirstUncleared(-3), 5);
  EXPECT_EQ(dmStageFirstUncleared(32), 32);
  world.clearedMask[0] = world.clearedMask[1] = 0x3FFFF;
  EXPECT_EQ(dmStageFirstUncleared(5), -1);

  EXPECT_EQ(dmBonusStagesCleared(), 0);
  world.clearedMask[0] = world.clearedMask[1] = 0xF0000000u;
  EXPECT_EQ(dmBonusStagesCleared(), 1);
  world.clearedMask[1] = 0x70000000u;
  EXPECT_EQ(dmBonusStagesCleared(), 0);

  EXPECT_EQ(dmStageClearedByMain(12), 0);
  clearByMain(12);
  EXPECT_EQ(dmStageClearedByMain(12), 1);
}

// The whole scene, from its create function to the switch.
struct RunCase {
  const char* name;
  int stage;
  int32_t onlinePlay = 0;
  uint32_t flags = 0;
  uint32_t cleared = 0;                    // in both records
  std::initializer_list<int> mainCleared = {};  // in the main player's record
  int exitCode;
  int started;         // stage of the applied start record
  int startedAct;      // its act number (-1 none)
  int flagsResets;     // gmGameFlagsReset after the start
  int32_t cutscene = -1;
  int stageAfter;      // gmStageNo at the end
};

class NextStageRunTest : public NextStageTest {
 protected:
  // Runs the scene until it switched; returns the frames it took.
  int run() {
    enterSeq(14);
    dmNextStageScene(nullptr);
    int frames = 0;
    while (!gsSeqState.armed && frames < 500) {
      frame();
      ++frames;
    }
    return frames;
  }
};

TEST_F(NextStageRunTest, DecidesTheExit) {
  const uint32_t s17 = stages({17});
  const RunCase cases[] = {
      {.name = "next stage", .stage = 5, .cleared = s17, .exitCode = 0, .started = 6, .startedAct = -1,
       .flagsResets = 1, .stageAfter = 6},
      {.name = "special stage", .stage = 17, .cleared = s17, .exitCode = 3, .started = 18, .startedAct = -1,
       .flagsResets = 1, .stageAfter = 18},
      // Stage 12 not cleared by the main player: its cut-scene first.
      {.name = "cut-scene 1", .stage = 11, .cleared = s17, .exitCode = 2, .started = 11, .startedAct = 11,
       .flagsResets = 0, .cutscene = 1, .stageAfter = 11},
      {.name = "cut-scene 1 again after 17", .stage = 11, .cleared = s17, .mainCleared = {12, 17}, .exitCode = 2,
       .started = 11, .startedAct = 11, .flagsResets = 0, .cutscene = 1, .stageAfter = 11},
      {.name = "no cut-scene once cleared", .stage = 11, .cleared = s17, .mainCleared = {12}, .exitCode = 0,
       .started = 12, .startedAct = -1, .flagsResets = 1, .stageAfter = 12},
      // Online play below stage 28 never gets a cut-scene.
      {.name = "online play", .stage = 11, .onlinePlay = 1, .cleared = s17, .exitCode = 0, .started = 12,
       .startedAct = -1, .flagsResets = 1, .stageAfter = 12},
      // The final cut-scene: stage 31 not cleared by the main player.
      {.name = "final cut-scene", .stage = 32, .exitCode = 2, .started = 32, .startedAct = 32, .flagsResets = 0,
       .cutscene = 4, .stageAfter = 33},
      {.name = "after the final cut-scene", .stage = 33, .exitCode = 0, .started = 31, .startedAct = -1,
       .flagsResets = 1, .stageAfter = 31},
      // Stage 31 cleared by the main player: the final cut-scene once every
      // bonus stage is cleared by both.
      {.name = "bonus stages cleared", .stage = 32, .cleared = 0xF0000000u, .mainCleared = {31}, .exitCode = 2,
       .started = 32, .startedAct = 32, .flagsResets = 0, .cutscene = 4, .stageAfter = 33},
      {.name = "bonus stages open", .stage = 32, .mainCleared = {31}, .exitCode = 0, .started = 31,
       .startedAct = -1, .flagsResets = 1, .stageAfter = 31},
      {.name = "bonus stage", .stage = 30, .exitCode = 0, .started = 29, .startedAct = -1, .flagsResets = 1,
       .stageAfter = 29},
  };
  for (const RunCase& c : cases) {
    world = scenetest::World{};
    gsUserReset(&gsSysRecord.save.player[0]);
    world.stageNo = static_cast<int16_t>(c.stage);
    world.onlinePlay = c.onlinePlay;
    world.gameFlags = c.flags;
    world.clearedMask[0] = world.clearedMask[1] = c.cleared;
    for (int s : c.mainCleared) clearByMain(s);
    run();
    EXPECT_TRUE(gsSeqState.armed) << c.name;
    EXPECT_EQ(gsSeqState.lastExit, c.exitCode) << c.name;
    EXPECT_EQ(gsSeqState.pendingNo, gsSeqTable[14].next[c.exitCode]) << c.name;
    ASSERT_EQ(world.starts.size(), 1u) << c.name;
    EXPECT_EQ(world.starts[0].stageNo, c.started) << c.name;
    EXPECT_EQ(world.starts[0].actNo, c.startedAct) << c.name;
    EXPECT_EQ(world.flagsResets, c.flagsResets) << c.name;
    EXPECT_EQ(world.cutsceneNo, c.cutscene) << c.name;
    EXPECT_EQ(world.scriptManagerGets, c.cutscene >= 0 ? 1 : 0) << c.name;
    EXPECT_EQ(world.stageNo, c.stageAfter) << c.name;
    EXPECT_EQ(findTask("DM_NEXT_STAGE_MAIN"), nullptr) << c.name;
  }
}

TEST_F(NextStageRunTest, OnlineCoopTakesTheWordAndTheSideSwapsThePlayers) {
  world.stageNo = 5;
  world.gameFlags = kCoop;
  world.onlinePlay = 1;
  world.nextStageWord = 9;
  world.value1 = 3;
  world.value2 = 4;
  world.onlineSide = 1;
  run();
  EXPECT_EQ(gsSeqState.lastExit, 0);
  ASSERT_EQ(world.starts.size(), 1u);
  const GS_STAGE_GLOBALS& g = world.starts[0];
  EXPECT_EQ(g.stageNo, 9);
  EXPECT_EQ(g.value1, 4);
  EXPECT_EQ(g.value2, 3);
  EXPECT_EQ(g.onlinePlay, 1);
  EXPECT_EQ(g.gameFlags & kCoop, kCoop);
}

TEST_F(NextStageRunTest, TheTaskAndItsSteps) {
  dmLayoutCommandMode = 1;
  enterSeq(14);
  world.stageNo = 5;
  dmNextStageScene(nullptr);
  EXPECT_EQ(dmLayoutCommandMode, 0);
  KY_TCB* task = findTask("DM_NEXT_STAGE_MAIN");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->priority, 8192);
  EXPECT_EQ(task->userA, 1u);
  EXPECT_EQ(gsTaskHead(task)->pauseLevel, 0);
  // Paused, it waits.
  gsPauseLevel = 3;
  frame(3);
  EXPECT_EQ(dmAnnounceActive(), nullptr);
  gsPauseLevel = -1;
  // The announce object first, the save after it has gone, then the switch.
  frame();
  EXPECT_NE(dmAnnounceActive(), nullptr);
  int frames = 0;
  while (!gsSeqState.armed && frames++ < 500) frame();
  EXPECT_TRUE(gsSeqState.armed);
  EXPECT_EQ(dmAnnounceActive(), nullptr);
  EXPECT_EQ(findTask("DM_NEXT_STAGE_MAIN"), nullptr);
}

TEST_F(NextStageRunTest, AnInvitationCutsTheSceneShort) {
  // Pending from the start: the announcements still run, then exit 1
  // without a save or a stage start.
  world.stageNo = 5;
  world.invite = 1;
  run();
  EXPECT_EQ(gsSeqState.lastExit, 1);
  EXPECT_EQ(gsSeqState.pendingNo, 18);
  EXPECT_TRUE(world.starts.empty());
  EXPECT_EQ(world.played[5], 0);
}

}  // namespace
