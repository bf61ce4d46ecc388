// The stage loader's test frame: the heap and task pool, a data folder with
// the file loader on it, recording stage hooks (the character archive table
// and the special-stage map keep what they are given, so nothing leaks), and
// helpers that write a stage's files and run frames until it is loaded.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyFile.h"
#include "framework/kyFileNames.h"
#include "framework/kyMalloc.h"
#include "framework/kyTask.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "platform/plCallLog.h"
#include "tests/support/writers/stages/stageFixture.h"
#include "tests/support/harness/uiDataFolder.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace gmtest {

// What the recording hooks were given.
struct StageHookLog {
  std::vector<int32_t> charRows;
  std::vector<void*> charBuffers;
  std::vector<void*> ssBuffers;
};
inline StageHookLog gStageHookLog;

inline void stageHooksFreeKept() {
  for (void* p : gStageHookLog.charBuffers) kyFileNoteGone(p), kyHeapFree(p);
  for (void* p : gStageHookLog.ssBuffers) kyHeapFree(p);
  gStageHookLog.charBuffers.clear();
  gStageHookLog.ssBuffers.clear();
}

inline GM_STAGE_HOOKS stageTestHooks() {
  GM_STAGE_HOOKS h{};
  h.charStore = [](int32_t row, void* buffer, uint32_t) {
    gStageHookLog.charRows.push_back(row);
    gStageHookLog.charBuffers.push_back(buffer);
  };
  h.charRelease = [] {
    for (void* p : gStageHookLog.charBuffers) kyFileNoteGone(p), kyHeapFree(p);
    gStageHookLog.charBuffers.clear();
  };
  h.charReleaseList = [](int32_t list) {
    auto& rows = gStageHookLog.charRows;
    auto& buffers = gStageHookLog.charBuffers;
    for (size_t i = rows.size(); i-- > 0;) {
      if (rows[i] / 5 != list || i >= buffers.size()) continue;
      kyFileNoteGone(buffers[i]);
      kyHeapFree(buffers[i]);
      buffers.erase(buffers.begin() + std::ptrdiff_t(i));
      rows.erase(rows.begin() + std::ptrdiff_t(i));
    }
  };
  h.ssMapTake = [](int32_t, void* buffer, uint32_t) { gStageHookLog.ssBuffers.push_back(buffer); };
  h.ssMapRelease = [] {
    for (void* p : gStageHookLog.ssBuffers) kyHeapFree(p);
    gStageHookLog.ssBuffers.clear();
  };
  return h;
}

// Every path of a stage's load list, in load order.
inline std::vector<std::string> stageLoadPaths(int32_t stage, uint16_t lead, uint16_t partner, int32_t language = 1,
                                               bool keyboard = false) {
  const uint16_t chars[2] = {lead, partner};
  GM_LOAD_LIST parts[kGmLoadParts];
  gmLoadListOrder(stage, chars, language, keyboard, parts);
  std::vector<std::string> paths;
  for (const GM_LOAD_LIST& l : parts)
    for (int32_t i = 0; i < l.count; ++i) paths.push_back(l.desc[i].path);
  return paths;
}

class StageLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(32u << 20, 64));
    gsPauseLevel = -1;
    folder.startTemp();
    gStageHookLog = StageHookLog{};
    gmStageHooksSet(stageTestHooks());
    ASSERT_NE(gmResTableCreate(kGmResSlotLoadedMax), nullptr);
  }
  void TearDown() override {
    gmLoadEnd();
    frame();
    gmLoadFreeCommon();
    gmLoadFreeStage();
    stageHooksFreeKept();
    for (int32_t i = 0; i < kGmStageCount; ++i) gmStageListsReplace(i, nullptr);
    gmResTableEnd(false);
    gmStageHooksSet({});
    folder.stop();
    uitest::heapAndTasksStop();
  }
  static void frame() {
    kyFileUpdate();
    kyTaskManagerRun(kyDefaultTaskManager);
  }
  // Frames until the loader is finished; false when it never is.
  static bool runLoader(int frames = 4000) {
    for (int i = 0; i < frames; ++i) {
      if (gmLoadIsFinished()) return true;
      frame();
    }
    return gmLoadIsFinished() != 0;
  }
  void writeStage(int32_t stage, uint16_t lead, uint16_t partner, const StageFixtureOptions& o = {}) {
    stageFixtureWrite(folder.root, stageLoadPaths(stage, lead, partner), o);
  }

  uitest::DataFolder folder;
};

}  // namespace gmtest

#include "framework/kyModel.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjSys.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/writers/common/regionBytes.h"

namespace gmtest {

// Stage resources on the headless device: the object system with the real
// effect-instance services, a resource table of every stage slot and the
// recording stage hooks. Blocks handed to slots by hand are kept here.
class StageDeviceTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    kyModelRequestsInstall();
    GM_OBJ_SERVICES s{};
    gmEffInstServicesFill(&s);
    gmObjServicesSet(s);
    gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
    ASSERT_NE(gmResTableCreate(kGmResSlotLoadedMax), nullptr);
    gStageHookLog = StageHookLog{};
    gmStageHooksSet(stageTestHooks());
    gmResStage = 0;
    gmStageWaterLevel = kGmNoWater;
    if (uitest::RenderThreadMode::wanted()) renderThreadStart();
  }
  // The render side on a thread of its own from the next frame on
  // (tests/support/harness/renderThreadMode.h), and back on the test thread.
  void renderThreadStart() {
    if (uitest::gRenderThread) return;
    renderThread = std::make_unique<uitest::RenderThreadMode>();
    renderThread->start();
    uitest::gRenderThread = renderThread.get();
  }
  void renderThreadStop() {
    if (!renderThread) return;
    uitest::gRenderThread = nullptr;
    renderThread->stop();
    renderThread.reset();
  }
  void TearDown() override {
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) frame();
    gmModelSetReset();
    gmLoadEnd();
    frame();
    gmLoadFreeCommon();
    gmLoadFreeStage();
    stageHooksFreeKept();
    gmResTableEnd(false);
    gmObjServicesSet({});
    gmStageHooksSet({});
    gmStageWaterLevel = kGmNoWater;
    blocks.clear();
    renderThreadStop();
    ResourceHarness::TearDown();
  }
  // A block placed in a resource slot by hand (borrowed, one reference).
  void* place(int32_t slot, const std::vector<uint8_t>& bytes) {
    blocks.push_back(std::make_unique<RegionBytes>(bytes));
    GM_RES_SLOT* s = gmResSlot(slot);
    s->data = blocks.back()->data();
    s->size = uint32_t(bytes.size());
    s->refs = kGmResInArchive | 1;
    return s->data;
  }
  // Ends every object (the object system stays).
  static void killObjects() {
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) o->flags |= kGmObjKill;
    for (int i = 0; i < 10 && gmObjList(); ++i) fullFrame();
  }
  // Frames until done() holds; false when it never does.
  template <typename F>
  static bool until(F done, int limit = 400) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      fullFrame();
    }
    return done();
  }

  std::vector<std::unique_ptr<RegionBytes>> blocks;
  std::unique_ptr<uitest::RenderThreadMode> renderThread;
};

}  // namespace gmtest
