// The world above the kit as the small scenes between stages see it, for
// their tests: fake shell and kit hook tables over one plain record (stage
// globals, flag word, played flags, exchanged progress, lobby flags), the
// save records, a heap and the default task pool, and the sequencer standing
// in a given entry.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "framework/kyTask.h"
#include "platform/plCallLog.h"
#include "platform/plOnline.h"
#include "platform/plRegion.h"
#include "shell/gsSeq.h"
#include "shell/gsStageStart.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"
#include "tests/support/harness/uiFrameEnv.h"
#include "ui/dmKitHooks.h"

namespace scenetest {

struct World {
  // Game manager.
  int16_t stageNo = 0;
  int16_t actNo = -1;
  int32_t playMode = 0;
  int32_t playValue = 0;
  int16_t value1 = 0;
  int16_t value2 = 1;
  int32_t onlinePlay = 0;
  uint32_t gameFlags = 0;
  uint16_t nextStageWord = 0xFFFF;
  int flagsResets = 0;
  std::vector<GS_STAGE_GLOBALS> starts;  // every stage start stored
  // Cut-scene scripting.
  int scriptManagerGets = 0;
  int32_t cutsceneNo = -1;
  // Front end.
  int played[36] = {};
  int worldMapStarts = 0;
  // Online play.
  uint32_t openMask[2] = {1, 1};
  uint32_t clearedMask[2] = {0, 0};
  uint32_t netFlags[2] = {0, 0};
  int matching = 0;
  int invite = 0;
  int onlineSide = 0;
};

inline World world;

inline void log(const std::string& line) {
  plCallLog(line);
}

inline GS_SYS_HOOKS sysHooks() {
  GS_SYS_HOOKS h{};
  h.stageNo = [] { return static_cast<int>(world.stageNo); };
  h.gameFlags = [] { return world.gameFlags; };
  h.netOpenMask = [](int slot) { return slot == 0 || slot == 1 ? world.openMask[slot] : 0u; };
  h.stageStartStore = [](const GS_STAGE_GLOBALS& g) {
    log("stageStart(" + std::to_string(g.stageNo) + ")");
    world.starts.push_back(g);
    world.stageNo = g.stageNo;
    world.actNo = g.actNo;
    world.playMode = g.playMode;
    world.playValue = g.playValue;
    world.value1 = g.value1;
    world.value2 = g.value2;
    world.onlinePlay = g.onlinePlay;
    world.gameFlags = g.gameFlags;
  };
  return h;
}

inline DM_KIT_HOOKS kitHooks() {
  DM_KIT_HOOKS h{};
  h.stageGlobalsGet = [](GS_STAGE_GLOBALS* g) {
    g->stageNo = world.stageNo;
    g->actNo = world.actNo;
    g->playMode = world.playMode;
    g->playValue = world.playValue;
    g->value1 = world.value1;
    g->value2 = world.value2;
    g->onlinePlay = world.onlinePlay;
    g->gameFlags = world.gameFlags;
  };
  h.stageNoSet = [](int stage) { world.stageNo = static_cast<int16_t>(stage); };
  h.gameFlagsSet = [](uint32_t flags) { world.gameFlags = flags; };
  h.gameFlagsReset = [] {
    log("gmGameFlagsReset");
    ++world.flagsResets;
  };
  h.nextStageWord = [] { return world.nextStageWord; };
  h.scriptManagerGet = [] { ++world.scriptManagerGets; };
  h.cutsceneNoSet = [](int32_t n) { world.cutsceneNo = n; };
  h.worldMapStart = [] {
    log("dmWorldMapStart");
    ++world.worldMapStarts;
  };
  h.playedStage = [](int stage) { return stage >= 0 && stage < 36 ? world.played[stage] : 0; };
  h.playedStageSet = [](int stage) {
    if (stage >= 0 && stage < 36) world.played[stage] = 1;
  };
  h.matchingActive = [] { return world.matching; };
  h.invitePending = [] { return world.invite; };
  h.onlineSide = [] { return world.onlineSide; };
  h.netFlagBoth = [](int n) { return (world.netFlags[0] & world.netFlags[1] & (1u << n)) ? 1 : 0; };
  h.netFlagSet = [](int n) {
    world.netFlags[0] |= 1u << n;
    world.netFlags[1] |= 1u << n;
  };
  h.netClearedMask = [](int slot) { return slot == 0 || slot == 1 ? world.clearedMask[slot] : 0u; };
  return h;
}

// Bit mask of the listed stages.
inline uint32_t stages(std::initializer_list<int> list) {
  uint32_t m = 0;
  for (int s : list) m |= 1u << s;
  return m;
}

// Marks a stage cleared in the main player's offline results.
inline void clearByMain(int stage) {
  GS_SAVE_DATA& r = gsSysRecord.save.player[0];
  gsUserRecordScore(1000, 0, &r.stage[0][gsUserRecordSlot(stage)]);
}

// A fresh world behind both hook tables, both save records reset, the main
// player on pad 0 and the sub player on pad 1.
inline void installWorld() {
  world = World{};
  gsSysSetHooks(sysHooks());
  dmKitSetHooks(kitHooks());
  gsUserReset(&gsSysRecord.save.player[0]);
  gsUserReset(&gsSysRecord.save.player[1]);
  gsMainPadIndex = 0;
  gsSubPadIndex = 1;
}

inline void removeWorld() {
  dmKitSetHooks(DM_KIT_HOOKS{});
  gsSysSetHooks(GS_SYS_HOOKS{});
}

// The sequencer standing in `entry`, nothing pending.
inline void enterSeq(int entry) {
  gsSeqState = GS_SEQ_STATE{};
  gsSeqState.table = gsSeqTable;
  gsSeqState.count = kGsSeqEntryCount;
  gsSeqState.current = &gsSeqTable[entry];
  gsSeqState.currentNo = static_cast<int16_t>(entry);
  gsSeqState.pendingNo = -1;
}

using uitest::findTask;

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(8u << 20, 128));
    gsPauseLevel = -1;
    installWorld();
    plCallLogBegin();
  }
  void TearDown() override {
    plCallLogEnd();
    removeWorld();
    uitest::heapAndTasksStop();
  }

  static void frame(int n = 1) {
    for (int i = 0; i < n; ++i) kyTaskManagerRun(kyDefaultTaskManager);
  }
};

}  // namespace scenetest
