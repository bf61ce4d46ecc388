// The mode's small modules: the message box's close, the graphics-pass
// module over fake passes, the course texture record and the run's fade.
#include <gtest/gtest.h>

#include "game/manager/effects/gmSnap.h"
#include "shell/gsBuiltinArchive.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "graphics/qxTexture.h"
#include "tests/support/writers/media/txbWriter.h"
#include "tests/special_stage/ssTestFixture.h"
#include "ui/dmFade.h"
#include "ui/dmMsgBox.h"

namespace {

class SsModules : public sstest::SsFrame {
 protected:
  void TearDown() override {
    dmMsgBoxSetFrameArchive(nullptr);
    frameArchive.reset();
    SsFrame::TearDown();
  }
  // The box's own files, its frame and a message of kind 0.
  void boxFiles() {
    frameArchive = std::make_unique<RegionBytes>(gsBuiltinArchiveBytes());
    ASSERT_EQ(kyDataRelocate(frameArchive->data(), frameArchive->size()), 1);
    dmMsgBoxSetFrameArchive(frameArchive->as<KY_ARCHIVE>());
    for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(data.root, f);
    msgFixtureStore(data.root, {msgFilePath("PAUSE001", gsLanguage), msgFileWrite({.width = 500, .height = 80})});
  }
  std::unique_ptr<RegionBytes> frameArchive;
};

TEST_F(SsModules, TheBoxCloseLeavesAShownOrReleasingBoxAlone) {
  ASSERT_NO_FATAL_FAILURE(boxFiles());
  ssMsgBoxCreate();
  dmMsgBox* box = ssMsgBoxGet();
  ASSERT_NE(box, nullptr);
  ssMsgBoxBuild();
  ASSERT_TRUE(frameUntil([] { return ssMsgBoxIsBuilt() != 0; }));
  // Opening: asked to close.
  ASSERT_TRUE(box->OpenKind(0, kDmMsgSelectOk, 0, 0));
  ssMsgBoxClose();
  ASSERT_TRUE(frameUntil([&] { return box->IsClosed(); }));
  EXPECT_EQ(box->Result(), kDmMsgResultClosed);
  // Shown: left alone.
  ASSERT_TRUE(box->OpenKind(0, kDmMsgSelectOk, 0, 0));
  ASSERT_TRUE(frameUntil([&] { return box->IsShowing(); }));
  ssMsgBoxClose();
  for (int f = 0; f < 30; ++f) frame();
  EXPECT_TRUE(box->IsShowing());
  EXPECT_EQ(box->Result(), kDmMsgResultPending);
  // Releasing: left alone.
  ssMsgBoxRelease();
  ssMsgBoxClose();
  EXPECT_TRUE(box->InReleaseState());
  ASSERT_TRUE(frameUntil([] { return ssMsgBoxIsReleased() != 0; }));
  ssMsgBoxDelete();
  EXPECT_EQ(ssMsgBoxGet(), nullptr);
}

// A box the loop left open is closed before the first release pair starts.
TEST_F(SsModules, TheReleaseListClosesAnOpenBoxFirst) {
  ASSERT_NO_FATAL_FAILURE(boxFiles());
  static int closedAtFirstPair = -1;
  closedAtFirstPair = -1;
  ssReleasePairs[0].start = [] { closedAtFirstPair = ssMsgBoxGet()->IsClosed() ? 1 : 0; };
  ASSERT_TRUE(build());
  dmMsgBox* box = ssMsgBoxGet();
  ASSERT_TRUE(box->OpenKind(0, kDmMsgSelectOk, 0, 0));
  ASSERT_TRUE(frameUntil([&] { return box->IsShowing(); }));
  ssReadyRelease();
  ASSERT_TRUE(frameUntil([] { return !ssReadyReleaseInst; }));
  EXPECT_EQ(closedAtFirstPair, 1);
  EXPECT_EQ(ssMsgBoxGet(), nullptr);
}

// Fake passes: each busy for `busy` polls after its build or release.
struct FakePass final : ss::gr::CPass {
  void Build() override {
    busyLeft = busy;
    ready = true;
    ++builds;
  }
  void Release() override {
    busyLeft = busy;
    ready = false;
    ++releases;
  }
  bool IsBusy() const override { return busyLeft-- > 0; }
  bool IsReady() const override { return ready; }
  int busy = 0;
  mutable int busyLeft = 0;
  bool ready = false;
  int builds = 0, releases = 0;
};
FakePass* gPasses[3];
KY_REQUEST_TICKET gLoadJob = -1;
// A request kind without a handler: carried out (and done) by the next
// render pass.
constexpr uint32_t kLoadJobKind = 17;
int gSnapReleases = 0;

TEST_F(SsModules, TheGraphicsModuleWaitsForItsPassesAndTheSnapshotLoad) {
  SS_GFX_PASSES passes{};
  passes.create = [](int32_t n) -> ss::gr::CPass* {
    gPasses[n] = new FakePass();
    gPasses[n]->busy = n == kSsGfxShadow ? 3 : 0;
    return gPasses[n];
  };
  passes.snapLoad = [](GM_SNAP_TARGET* t) -> KY_REQUEST_TICKET {
    EXPECT_EQ(t, gmSnapTarget());
    return gLoadJob;
  };
  passes.snapRelease = [](GM_SNAP_TARGET*) -> KY_REQUEST_TICKET {
    ++gSnapReleases;
    return -1;
  };
  ssGfxPassesSet(passes);
  gSnapReleases = 0;
  ssGfxCreate();
  ASSERT_NE(gmSnapTarget(), nullptr);
  ASSERT_EQ(ssGfxPass(kSsGfxReflect), gPasses[2]);
  // A queued render request stands for the target's load job.
  gLoadJob = kyRenderRequest(kLoadJobKind, nullptr, 0);
  ASSERT_GE(gLoadJob, 0);
  ssGfxBuild();
  for (FakePass* p : gPasses) EXPECT_EQ(p->builds, 1);
  int polls = 0;
  while (!ssGfxIsBuilt() && polls < 10) ++polls;
  EXPECT_EQ(polls, 10);  // the load job has not run
  frame();  // the render pass carries it out
  EXPECT_EQ(ssGfxIsBuilt(), 1);
  ssGfxRelease();
  for (FakePass* p : gPasses) EXPECT_EQ(p->releases, 1);
  EXPECT_EQ(gSnapReleases, 1);
  polls = 0;
  while (!ssGfxIsReleased() && polls < 10) ++polls;
  EXPECT_EQ(polls, 3);  // the shadow pass's job
  ssGfxDelete();
  EXPECT_EQ(gmSnapTarget(), nullptr);
  EXPECT_EQ(ssGfxExists(), 0);
}

TEST_F(SsModules, WithoutPassesTheModuleIsBuiltAndReleasedAtOnce) {
  ssGfxCreate();
  ssGfxBuild();
  EXPECT_EQ(ssGfxIsBuilt(), 1);
  ssGfxRelease();
  EXPECT_EQ(ssGfxIsReleased(), 1);
  ssGfxDelete();
}

// The course textures: ready with no list; with the special stage's flag a
// bundle's list is loaded (without a device the load completes at once);
// the release gives it back.
TEST_F(SsModules, TheCourseTextureRecord) {
  EXPECT_EQ(ssCourseTexIsReady(), 1);
  EXPECT_EQ(ssCourseTexGet(), nullptr);
  auto take = [](const std::vector<uint8_t>& bytes, int32_t position) {
    void* block = kyHeapAlloc(static_cast<uint32_t>(bytes.size()), 0);
    std::memcpy(block, bytes.data(), bytes.size());
    ASSERT_EQ(kyArchiveRelocateAll(block, static_cast<uint32_t>(bytes.size())), 1);
    ssCourseTexTake(position, block, static_cast<uint32_t>(bytes.size()));
  };
  const std::vector<uint8_t> textures =
      kybWrite({.members = {{.name = "SS_MAP.TXB", .data = txbWrite({.textures = {{.name = "a.dds"}, {.name = "b.dds"}}})}}});
  // Without the flag the list is not set up.
  take(kybWrite({.members = {{.name = "MAP", .data = {1}}}}), 0);
  take(textures, 1);
  EXPECT_EQ(ssCourseTexIsReady(), 1);
  EXPECT_EQ(ssCourseTexGet(), nullptr);
  // With it the stage waits for the list.
  gmGameFlags = kGmGfSpecial;
  take(textures, 1);
  ASSERT_TRUE(frameUntil([] { return ssCourseTexIsReady() != 0; }));
  ASSERT_NE(ssCourseTexGet(), nullptr);
  EXPECT_EQ(ssCourseTexGet()->count, 2);
  // A second file without a bundle holds nothing up.
  take(kybWrite({.members = {{.name = "X", .data = {1}}}}), 1);
  EXPECT_EQ(ssCourseTexIsReady(), 1);
  EXPECT_EQ(ssCourseTexGet(), nullptr);
  take(textures, 1);
  ssCourseTexRelease();
  EXPECT_EQ(ssCourseTexArchive(0), nullptr);
  EXPECT_EQ(ssCourseTexArchive(1), nullptr);
  EXPECT_TRUE(frameUntil([] { return ssCourseTexIsReleased() != 0; }));
  EXPECT_EQ(ssCourseTexIsReady(), 1);
}

TEST_F(SsModules, TheRunsFadeOutEndsARunningFadeThenFadesToBlack) {
  dmFadeStart(kDmFadeInFromWhite, 0, 32.0f);
  frame();
  ssFadeOutStart();
  const DM_FADE* fade = dmFadeRecord();
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->length, 60.0f);
  EXPECT_EQ(fade->end[0], 0.0f);
  EXPECT_EQ(fade->end[3], 255.0f);
  for (int f = 0; f < 70; ++f) frame();
  EXPECT_EQ(dmFadeIsDone(), 1);
  dmFadeEnd();
  frame();
}

}  // namespace
