// The object layer's test frame: the heap and the default task pool, the
// object system made as a stage makes it, recording services, one task pass
// per frame. TearDown shuts the object system down and checks that nothing
// is left on the heap.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyTask.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjSys.h"
#include "platform/plCallLog.h"
#include "tests/support/worlds/gmTestObject.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace gmtest {

class ObjSysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(4u << 20, 64));
    testServicesInstall();
    gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
    ASSERT_NE(gmObjSysTask(), nullptr);
  }
  void TearDown() override {
    plCallLogEnd();
    gmObjSys.hookObjPre = gmObjSys.hookObjPost = gmObjSys.hookCollide = gmObjSys.hookMapCollide = nullptr;
    gmObjSys.hookPre = gmObjSys.hookPost = gmObjSys.hookDrawOrder = nullptr;
    gmObjSys.sysFlags &= ~(kGmSysStop | kGmSysKeepResTable | kGmSysPaused | kGmSysPauseRequested);
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) frame();
    EXPECT_EQ(gmObjSysTask(), nullptr);
    EXPECT_EQ(gmObjHandleLive(), 0u);
    gmObjServicesSet({});
    uitest::heapAndTasksStop();
  }
  static void frame() { kyTaskManagerRun(kyDefaultTaskManager); }
  // The lines one frame writes.
  static std::vector<std::string> logFrame() {
    plCallLogBegin();
    frame();
    return plCallLogEnd();
  }
  static int listLength() {
    int n = 0;
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) ++n;
    return n;
  }
};

}  // namespace gmtest
