#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/draw/gmPlyBanks.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/wiring/gmPlyStageHooks.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/worlds/gmTestObject.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/plyCharSetWriter.h"

namespace gmtest {
namespace {

class PlyBankTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    kyModelRequestsInstall();
    testServicesInstall();
    gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
    gmObjSys.timeStep = 1.0f;
    gmStageNo = 0;
    gmGameFlags = 0;
    gmMainState = GM_MAIN_STATE{};
    gmCampaignValue[0] = 0;
    gmCampaignValue[1] = 1;
    GM_STAGE_HOOKS h{};
    gmPlyStageHooksFill(&h);
    gmStageHooksSet(h);
    heapBase = kyHeapBlocksInUse();
  }
  void TearDown() override {
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) frame();
    EXPECT_EQ(gmObjSysTask(), nullptr);
    gmStageHooks().charRelease();
    gmStageHooksSet({});
    gmObjServicesSet({});
    gmCampaignValue[0] = gmCampaignValue[1] = -1;
    ResourceHarness::TearDown();
  }
  // The loader's hand-over: each resource into a heap buffer of its own.
  static void store(int kind, const PlyCharSet& set) {
    for (int i = 0; i < kGmPlyResSlots; ++i) {
      if (set[i].empty()) continue;
      void* buf = kyHeapAlloc(uint32_t(set[i].size()), 0);
      ASSERT_NE(buf, nullptr);
      std::memcpy(buf, set[i].data(), set[i].size());
      gmStageHooks().charStore(kind * kGmPlyResSlots + i, buf, uint32_t(set[i].size()));
    }
  }
  // Frames until f() answers 1 (at most 12); false when it never does.
  template <typename F>
  static bool until(F f) {
    for (int i = 0; i < 12; ++i) {
      if (f()) return true;
      frame();
    }
    return false;
  }
  static void stageRelease() {
    gmStageHooks().plyRelease();
    ASSERT_TRUE(until([] { return gmStageHooks().plyReleased(); }));
  }

  int32_t heapBase = 0;
};

TEST_F(PlyBankTest, BuildPollCreateAndFreeInTheLoadersOrder) {
  store(0, plyCharSetWrite({.clipLengths = {10, 20, 30}}));
  store(1, plyCharSetWrite({.lookOne = false}));
  gmStageHooks().plyModelStart();
  EXPECT_EQ(gmPlyBanks[0][0].count, 4);
  EXPECT_EQ(gmPlyBanks[0][1].count, 4);
  EXPECT_EQ(gmPlyBanks[1][1].models, nullptr);  // an empty slot: no bank
  EXPECT_EQ(gmPlyBanks[2][0].models, nullptr);  // no slot of kind 2
  ASSERT_TRUE(until([] { return gmStageHooks().plyModelReady(); }));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(gmPlyBanks[0][0].models[i].flags & kGmModelBuilt);
  EXPECT_TRUE(gmPlyBanks[0][0].models[0].flags & kGmModelOutlinePass);  // the second request below 28

  GM_PLY_WORK* lead = gmPlyWork(gmPlyCreate(0, 0, 0));
  ASSERT_NE(lead, nullptr);
  const KY_MOTION* motion = lead->models[0].motion;
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(lead->models[5].motion, motion);  // the other models share it
  EXPECT_EQ(kyMotionCount(motion), 3);
  float first = 0, last = 0;
  kyMotionRecordFrames(kyMotionRecord(motion, kyMotionId(0, 2)), &first, &last);
  EXPECT_EQ(last, 30.0f);
  EXPECT_EQ(gmPlyRes[0][kGmPlyResMotion].refs, 2);  // the bind holds one

  lead->obj.flags |= kGmObjKill;
  frame();
  frame();
  EXPECT_EQ(gmPlyRes[0][kGmPlyResMotion].refs, 1);
  stageRelease();
  EXPECT_EQ(gmPlyBanks[0][0].models, nullptr);
  for (const auto& kind : gmPlyRes) {
    for (const GM_RES_SLOT& slot : kind) EXPECT_EQ(slot.data, nullptr);
  }
  gmStageHooks().plyReleased();  // polled again: nothing is dropped twice
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

// The partner's tail model runs on a controller of its own, bound to the
// second motion archive (here the partner's list), and shows the idle tail;
// created while the models build, both binds wait for the build.
TEST_F(PlyBankTest, PartnerTailModelHasItsOwnController) {
  store(1, plyCharSetWrite({.clipLengths = {10, 20}}));
  gmCampaignValue[0] = 1;
  gmStageHooks().plyModelStart();
  GM_PLY_WORK* early = gmPlyWork(gmPlyCreate(1, 0, 1));
  ASSERT_NE(early, nullptr);
  EXPECT_NE(early->models[3].flags & kGmModelMotionQueued, 0u);
  EXPECT_EQ(early->models[3].motion, nullptr);
  EXPECT_EQ(early->models[3].motionId[0], uint32_t(kGmPlyTailIdleMotion));
  ASSERT_TRUE(until([] { return gmStageHooks().plyModelReady(); }));
  ASSERT_TRUE(until([early] { return gmModelPoll(&early->models[0]) && gmModelPoll(&early->models[3]); }));
  ASSERT_NE(early->models[3].motion, nullptr);
  EXPECT_NE(early->models[3].motion, early->models[0].motion);

  GM_PLY_WORK* late = gmPlyWork(gmPlyCreate(1, 0, 0));
  ASSERT_NE(late, nullptr);
  const KY_MOTION* tail = late->models[3].motion;
  ASSERT_NE(tail, nullptr);
  EXPECT_NE(tail, late->models[0].motion);
  EXPECT_EQ(late->models[7].motion, late->models[0].motion);  // look 1's models share model 0's
  EXPECT_EQ(late->models[3].motionId[0], uint32_t(kGmPlyTailIdleMotion));
  EXPECT_EQ(gmPlyRes[1][kGmPlyResMotion].refs, 5);  // two binds per partner

  early->obj.flags |= kGmObjKill;
  late->obj.flags |= kGmObjKill;
  frame();
  frame();
  EXPECT_EQ(gmPlyRes[1][kGmPlyResMotion].refs, 1);
  stageRelease();
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

TEST_F(PlyBankTest, TheLateKindHasItsOwnBanks) {
  // Without a late kind the late operations do nothing and answer 1.
  EXPECT_EQ(gmPlyLateKind, -1);
  gmPlyBankBuildLate();
  EXPECT_EQ(gmPlyBankPollLate(), 1);
  EXPECT_EQ(gmPlyBankFreeLate(), 1);

  store(2, plyCharSetWrite());
  gmStageHooks().charRivalSet(2);
  EXPECT_EQ(gmPlyLateKind, 2);
  gmPlyBankBuildLate();
  EXPECT_EQ(gmPlyBanks[2][0].count, 4);
  EXPECT_EQ(gmPlyBanks[0][0].models, nullptr);  // the stage kinds have nothing stored
  ASSERT_TRUE(until(gmPlyBankPollLate));
  gmPlyBankReleaseStartLate();
  ASSERT_TRUE(until(gmPlyBankFreeLate));
  gmPlyResReleaseLate();
  EXPECT_EQ(gmPlyLateKind, -1);
  EXPECT_EQ(gmPlyRes[2][0].data, nullptr);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

// A bank that cannot be allocated is skipped like an empty slot; a motion
// list whose relocation is refused binds nothing and keeps no reference.
TEST_F(PlyBankTest, FailedAllocationAndRefusedMotionListAreSkipped) {
  PlyCharSet set = plyCharSetWrite();
  set[4] = kybWrite({.members = {{.name = "M0.MOT", .data = plyCharMotionFile(10)}}, .count = 4000});
  store(0, set);
  // Fill the heap until no bank array fits.
  std::vector<void*> filler;
  for (uint32_t size = 16u << 20; size >= 256; size /= 2) {
    while (void* p = kyHeapAlloc(size, 0)) filler.push_back(p);
  }
  gmPlyBankBuild();
  EXPECT_EQ(gmPlyBanks[0][0].models, nullptr);
  EXPECT_EQ(gmPlyBankPoll(), 1);
  for (void* p : filler) kyHeapFree(p);

  gmStageHooks().plyModelStart();
  ASSERT_NE(gmPlyBanks[0][0].models, nullptr);
  ASSERT_TRUE(until(gmPlyBankPoll));
  GM_PLY_WORK* lead = gmPlyWork(gmPlyCreate(0, 0, 0));
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->models[0].motionData[0], nullptr);
  EXPECT_EQ(gmPlyRes[0][kGmPlyResMotion].refs, 1);
  lead->obj.flags |= kGmObjKill;
  frame();
  frame();
  stageRelease();
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

}  // namespace
}  // namespace gmtest
