#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyHeap_local.h"
#include "framework/kyModel.h"
#include "framework/kyMotion.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmResTable.h"
#include "tests/support/writers/stages/bossArchiveWriter.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/worlds/gmTestObject.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace gmtest {
namespace {

// Archive members of the fixture.
enum : int32_t { kModelEntry = 0, kMotionEntry = 1, kMotionPackEntry = 2, kEntries = 3 };

class ResModelTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    kyModelRequestsInstall();
    testServicesInstall();
    gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
    ASSERT_NE(gmResTableCreate(16), nullptr);
    KybArchive motions{.members = {{.name = "M0", .data = motionFile(0, 10)}, {.name = "M1", .data = motionFile(0, 5)}}};
    archive = relocated(kybWrite({.members = {{.name = "MODEL.QZ", .data = modelWrite(modelSampleDesc())},
                                               {.name = "RUN.MOT", .data = motionFile(0, 20)},
                                               {.name = "PACK.KYB", .data = kybWrite(motions)}}}));
    heapBase = kyHeapBlocksInUse();
  }
  void TearDown() override {
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) frame();
    EXPECT_EQ(gmObjSysTask(), nullptr);
    gmObjServicesSet({});
    blocks.clear();
    ResourceHarness::TearDown();
  }
  static std::vector<uint8_t> motionFile(float start, float end) {
    MotionDesc m{.start = start, .end = end};
    return modelWrite({.chunks = {motionChunk(m)}});
  }
  RegionBytes& keep(const std::vector<uint8_t>& bytes) {
    blocks.push_back(std::make_unique<RegionBytes>(bytes));
    return *blocks.back();
  }
  KY_ARCHIVE* relocated(const std::vector<uint8_t>& bytes) {
    RegionBytes& r = keep(bytes);
    EXPECT_TRUE(gmKybPrepare(r.as<KY_ARCHIVE>(), r.size()));
    return r.as<KY_ARCHIVE>();
  }
  // Frames until the model is built (at most 6); false when it never is.
  static bool build(GM_MODEL* m) {
    for (int i = 0; i < 6; ++i) {
      if (gmModelPoll(m)) return true;
      frame();
    }
    return false;
  }
  void* entry(int32_t i) { return kyArchiveEntry(archive, uint32_t(i), nullptr); }

  std::vector<std::unique_ptr<RegionBytes>> blocks;
  KY_ARCHIVE* archive = nullptr;
  int32_t heapBase = 0;
};

TEST_F(ResModelTest, SlotsExistOnlyBelowTheCount) {
  EXPECT_NE(gmResSlot(15), nullptr);
  EXPECT_EQ(gmResSlot(16), nullptr);
  EXPECT_EQ(gmResSlot(-1), nullptr);
  gmResTableEnd(false);
  EXPECT_EQ(gmResSlot(0), nullptr);
  GM_RES_SLOT* table = gmResTableCreate(4);
  EXPECT_EQ(gmResSlot(0), table);
}

TEST_F(ResModelTest, AnArchiveEntryIsSharedAndOnlyForgotten) {
  GM_RES_SLOT* slot = gmResSlot(3);
  uint32_t size = 0;
  void* data = gmResArchiveEntry(slot, archive, kMotionEntry, &size);
  ASSERT_EQ(data, entry(kMotionEntry));
  EXPECT_GT(size, 0u);
  EXPECT_EQ(gmResArchiveEntry(slot, archive, kModelEntry), data);  // a filled slot answers with its data
  EXPECT_EQ(slot->refs, 0x8002);
  EXPECT_EQ(slot->size, size);
  gmResRelease(slot);
  EXPECT_EQ(slot->refs, 0x8001);
  gmResRelease(slot);
  EXPECT_EQ(slot->data, nullptr);
  EXPECT_EQ(slot->refs, 0);
  gmResRelease(slot);  // nothing left: nothing happens
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
  EXPECT_EQ(gmResArchiveEntry(nullptr, archive, kMotionEntry), data);
}

TEST_F(ResModelTest, AMissingEntryLeavesTheSlotEmpty) {
  GM_RES_SLOT* slot = gmResSlot(3);
  EXPECT_EQ(gmResArchiveEntry(slot, archive, kEntries), nullptr);
  EXPECT_EQ(slot->data, nullptr);
  EXPECT_EQ(slot->refs, 0);
  EXPECT_EQ(gmResFile(slot, archive, "NONE.BIN"), nullptr);
  EXPECT_EQ(slot->refs, 0);
  EXPECT_EQ(gmResFile(slot, archive, "RUN.MOT"), entry(kMotionEntry));
  EXPECT_EQ(slot->refs, 0x8001);
  gmResRelease(slot);
}

TEST_F(ResModelTest, ADiskFileFetchedThreeTimesIsFreedByTheThirdRelease) {
  write("G_COM/A.BIN", {1, 2, 3, 4, 5});
  GM_RES_SLOT* slot = gmResSlot(0);
  EXPECT_EQ(gmResFile(slot, nullptr, "G_COM/MISSING.BIN"), nullptr);
  EXPECT_EQ(slot->refs, 0);
  void* data = gmResFile(slot, nullptr, "G_COM/A.BIN");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(slot->size, 5u);
  EXPECT_EQ(gmResFile(slot, nullptr, "G_COM/A.BIN"), data);
  EXPECT_EQ(gmResFile(slot, nullptr, "G_COM/A.BIN"), data);
  EXPECT_EQ(slot->refs, 3);
  gmResRelease(slot);
  gmResRelease(slot);
  EXPECT_EQ(slot->data, data);
  gmResRelease(slot);
  EXPECT_EQ(slot->data, nullptr);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
  // Without a slot the data is the caller's.
  void* own = gmResFile(nullptr, nullptr, "G_COM/A.BIN");
  ASSERT_NE(own, nullptr);
  gmResGiveBack(nullptr, own, false);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

TEST_F(ResModelTest, AnArchiveIsRelocatedOnFirstUseWithTheSizeItsSlotKeeps) {
  const std::vector<uint8_t> bytes = kybWrite({.members = {{.name = "A.BIN", .data = {7, 8, 9}}}});
  write("G_COM/A.KYB", bytes);
  RegionBytes& loose = keep(bytes);
  // Not relocated and held by no slot: its size is unknown, so it is not read.
  EXPECT_EQ(gmResArchiveEntry(nullptr, loose.as<KY_ARCHIVE>(), 0), nullptr);
  EXPECT_EQ(loose.data()[0], '#');
  auto* fromDisk = static_cast<KY_ARCHIVE*>(gmResFile(gmResSlot(5), nullptr, "G_COM/A.KYB"));
  ASSERT_NE(fromDisk, nullptr);
  uint32_t size = 0;
  auto* member = static_cast<uint8_t*>(gmResFile(gmResSlot(6), fromDisk, "A.BIN", &size));
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(member[2], 9);
  EXPECT_EQ(gmResSlot(6)->refs, 0x8001);
  gmResRelease(gmResSlot(6));
  gmResRelease(gmResSlot(5));
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

TEST_F(ResModelTest, ABlockThatIsNotAnArchiveGivesNoDataBuildOrBind) {
  RegionBytes& bad = keep({'#', 'K', 'Y', 'X', 0, 0, 0, 0});
  auto* notKyb = bad.as<KY_ARCHIVE>();
  GM_RES_SLOT* slot = gmResSlot(1);
  EXPECT_EQ(gmResArchiveEntry(slot, notKyb, 0), nullptr);
  EXPECT_EQ(gmResFile(slot, notKyb, "RUN.MOT"), nullptr);
  EXPECT_EQ(slot->refs, 0);
  GM_MODEL m{};
  gmModelInit(&m, slot, 0, notKyb, nullptr, 0, 0, 0);
  EXPECT_EQ(m.flags, 0u);
  EXPECT_EQ(m.fileData, nullptr);
  gmModelInit(&m, nullptr, kModelEntry, archive, notKyb, 0, 0, 0);  // a bad texture archive: no build
  EXPECT_EQ(m.flags & (kGmModelBuilding | kGmModelBuilt), 0u);
  gmModelReleaseAnims(&m);
}

TEST_F(ResModelTest, InitBuildsAndTheFirstPollThatSeesItAppliesTheQueuedBinds) {
  GM_RES_SLOT* modelSlot = gmResSlot(0);
  GM_RES_SLOT* motionSlot = gmResSlot(1);
  GM_MODEL m{};
  gmModelInit(&m, modelSlot, kModelEntry, archive, nullptr, 0x4, 0x8, 0);
  EXPECT_EQ(m.flags & (kGmModelBuilding | kGmModelBuilt | kGmModelFileInArchive),
            kGmModelBuilding | kGmModelFileInArchive);
  EXPECT_EQ(modelSlot->refs, 0x8001);
  EXPECT_EQ(m.drawFlagsA, 0x10004u);
  EXPECT_EQ(m.drawFlagsB, 0xAu);
  EXPECT_EQ(m.poseStep, 0.25f);
  EXPECT_EQ(m.texAnimSpeed, 1.0f);
  EXPECT_EQ(m.localMatrix.m[0], 1.0f);
  EXPECT_EQ(m.flashColor[0], 1.0f);
  // Binds before the build: bank 2 first, then bank 0; bank 0 twice (the
  // second replaces the first, which names no entry).
  gmModelLoadMotion(archive, &m, 2, 0, motionSlot, nullptr, kMotionEntry, 8, 4);
  gmModelLoadMotion(archive, &m, 0, 1, nullptr, nullptr, kEntries + 5, 8, 4);
  gmModelLoadMotion(archive, &m, 0, 1, nullptr, nullptr, kMotionPackEntry, 8, 4);
  gmModelLoadTexAnim(archive, &m, 1, nullptr, "RUN.MOT", 0, 8, 4);
  EXPECT_EQ(m.flags & (kGmModelMotionQueued | kGmModelTexAnimQueued), kGmModelMotionQueued | kGmModelTexAnimQueued);
  EXPECT_EQ(m.motion, nullptr);
  EXPECT_EQ(gmModelPoll(&m), 0);
  ASSERT_TRUE(build(&m));
  EXPECT_EQ(m.flags & (kGmModelBuilding | kGmModelBuilt | kGmModelFileInArchive), kGmModelBuilt);
  EXPECT_EQ(m.buildHandle, -1);
  EXPECT_EQ(m.fileData, nullptr);
  EXPECT_EQ(modelSlot->refs, 0);  // the model file was given back
  ASSERT_NE(m.motion, nullptr);
  EXPECT_EQ(m.motion->chunkCapacity, 64);
  EXPECT_EQ(m.motion->materialCapacity, 16);
  EXPECT_NE(m.motion->blendPose, nullptr);  // bank 0's bind asked for the second pose
  EXPECT_EQ(m.motionData[0], entry(kMotionPackEntry));
  EXPECT_EQ(m.motionData[2], entry(kMotionEntry));
  EXPECT_EQ(m.motion->banks[0].count, 2);  // both files of the pack
  EXPECT_LT(m.motion->banks[0].first, m.motion->banks[2].first);  // applied in bank order
  EXPECT_EQ(m.texAnimData[1], entry(kMotionEntry));
  EXPECT_EQ(m.flags & (kGmModelMotionQueued | kGmModelTexAnimQueued), 0u);
  EXPECT_TRUE(m.flags & (kGmModelMotionInArchive << 2));
  EXPECT_EQ(motionSlot->refs, 0x8001);
  // A bind after the build applies at once.
  gmModelLoadMotion(archive, &m, 3, 0, nullptr, "NONE", 0, 8, 4);  // neither in the archive nor on disk
  EXPECT_EQ(m.motionData[3], nullptr);
  EXPECT_FALSE(m.flags & (kGmModelMotionInArchive << 3));
  gmModelReleaseStart(&m);
  EXPECT_TRUE(m.flags & kGmModelReleasing);
  EXPECT_EQ(gmModelReleaseData(&m), 0);
  frame();
  EXPECT_EQ(gmModelReleaseData(&m), 1);
  EXPECT_EQ(m.modelObj, nullptr);
  gmModelReleaseAnims(&m);
  EXPECT_EQ(motionSlot->refs, 0);
  EXPECT_EQ(m.motion, nullptr);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

std::vector<std::pair<uint32_t, uint32_t>> gRequested;  // the shader requests' flag pairs

// Built with other defaults than it is drawn with (as on the stages whose
// lights ask for two parallel lights), a model asks for the shaders of both:
// its draws find theirs. A light count (bits 16-17, 18-19 of flags A) the
// caller gives stands in place of the system's, in the build and the draws.
TEST_F(ResModelTest, AModelAsksForTheShadersOfItsDrawFlagsToo) {
  const KY_MODEL_HOOKS kept = kyModelHooks();
  KY_MODEL_HOOKS hooks = kept;
  hooks.objectRequestShaders = [](const QX_OBJECT*, uint32_t a, uint32_t b) { gRequested.emplace_back(a, b); };
  kyModelHooksSet(hooks);
  const GM_MODEL_DEFAULTS defaults = gmModelDefaults;
  gmModelDefaults.buildFlagsA = 0x20000;
  gmModelDefaults.buildFlagsB = 0x20002;
  const struct {
    uint32_t flagsA;
    int noDefaults;
    std::vector<std::pair<uint32_t, uint32_t>> want;  // the build's, then the draws' when they differ
  } cases[] = {
      {0x4, 0, {{0x20004, 0x2000A}, {0x10004, 0xA}}},
      {0x4, 1, {{0x4, 0x8}}},
      // the stage's build flags handed in: drawn with them, not with three lights
      {0x20004, 0, {{0x20004, 0x2000A}, {0x20004, 0xA}}},
      {0x10004, 0, {{0x10004, 0x2000A}, {0x10004, 0xA}}},  // one parallel light asked for
      {0x40004, 0, {{0x60004, 0x2000A}, {0x50004, 0xA}}},  // a point light: the parallel count is the system's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flagsA << " " << c.noDefaults);
    gRequested.clear();
    GM_MODEL m{};
    gmModelInit(&m, nullptr, kModelEntry, archive, nullptr, c.flagsA, 0x8, c.noDefaults);
    ASSERT_TRUE(build(&m));
    EXPECT_EQ(gRequested, c.want);
    EXPECT_EQ(m.drawFlagsA, c.want.back().first);
    EXPECT_EQ(m.drawFlagsB, c.want.back().second);
    gmModelReleaseStart(&m);
    for (int i = 0; i < 4 && !gmModelReleaseData(&m); ++i) frame();
    gmModelReleaseAnims(&m);
  }
  gmModelDefaults = defaults;
  kyModelHooksSet(kept);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

// A slot's block shorter than a tag (here exactly two bytes long, so that the
// sanitizers see its end) bound as a motion: its tag is never read past the
// block's end, and the bind refuses it.
TEST_F(ResModelTest, ABlockShorterThanATagIsNeverReadPastItsEnd) {
  GM_MODEL m{};
  gmModelInit(&m, gmResSlot(0), kModelEntry, archive, nullptr, 0, 0, 0);
  ASSERT_TRUE(build(&m));
  std::unique_ptr<uint8_t, decltype(&std::free)> tiny(static_cast<uint8_t*>(std::malloc(2)), &std::free);
  ASSERT_NE(tiny, nullptr);
  tiny.get()[0] = '#';
  tiny.get()[1] = 'K';
  GM_RES_SLOT* slot = gmResSlot(2);
  *slot = GM_RES_SLOT{tiny.get(), 2, uint16_t(kGmResInArchive | 1)};
  gmModelLoadMotion(nullptr, &m, 0, 0, slot, nullptr, 0, 8, 4);
  EXPECT_TRUE(m.motion == nullptr || m.motion->banks[0].count == 0);
  gmModelReleaseStart(&m);
  for (int i = 0; i < 4 && !gmModelReleaseData(&m); ++i) frame();
  gmModelReleaseAnims(&m);
  gmResRelease(slot);
  EXPECT_EQ(slot->data, nullptr);
}

TEST_F(ResModelTest, AQueuedSizedBindKeepsItsTableSizes) {
  GM_MODEL m{};
  gmModelInit(&m, nullptr, kModelEntry, archive, nullptr, 0, 0, 0);
  gmModelLoadMotionSized(archive, &m, 0, 0, nullptr, nullptr, kMotionEntry, 384, 8);
  ASSERT_TRUE(build(&m));
  ASSERT_NE(m.motion, nullptr);
  EXPECT_EQ(m.motion->chunkCapacity, 384);
  EXPECT_EQ(m.motion->materialCapacity, 8);
  EXPECT_EQ(m.motionData[0], entry(kMotionEntry));
  gmModelReleaseStart(&m);
  for (int i = 0; i < 4 && !gmModelReleaseData(&m); ++i) frame();
  gmModelReleaseAnims(&m);
}

TEST_F(ResModelTest, CopiesShareTheBuildWithDefaultsOfTheirOwn) {
  GM_MODEL src{};
  gmModelDefaults.setting0 = 3.0f;
  gmModelInit(&src, nullptr, kModelEntry, archive, nullptr, 0, 0, 1);
  EXPECT_EQ(src.drawFlagsA, 0u);  // no defaults merged
  EXPECT_EQ(src.setting[0], 3.0f);
  ASSERT_TRUE(build(&src));
  gmModelLoadMotion(archive, &src, 0, 0, nullptr, nullptr, kMotionEntry, 8, 4);
  src.blend = 0.5f;
  src.colorMul[0] = 0.25f;
  src.baseColor[1] = 0.5f;
  src.flashOn = 1;
  src.setting[2] = 28.0f;
  src.layerBlend[3] = {2, 0.75f};
  src.drawParam = 7;
  src.drawOffsetWord = 9;
  GM_OBJ_WORK* obj = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  GM_MODEL* copy = gmObjAttachModel(nullptr, obj, &src);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(obj->flags & (kGmObjOwnsModel | kGmObjModelCopy), kGmObjOwnsModel | kGmObjModelCopy);
  EXPECT_EQ(copy->modelObj, src.modelObj);
  EXPECT_EQ(copy->flags & kGmModelBuilt, kGmModelBuilt);
  EXPECT_FALSE(copy->flags & kGmModelMotionInArchive);
  EXPECT_EQ(copy->motion, nullptr);
  EXPECT_EQ(copy->motionData[0], nullptr);
  EXPECT_EQ(copy->blend, 0.0f);
  EXPECT_EQ(copy->colorMul[0], 1.0f);
  EXPECT_EQ(copy->baseColor[1], 0.5f);
  EXPECT_EQ(copy->poseStep, 0.0f);
  EXPECT_EQ(copy->blendStep, 0.25f);
  EXPECT_EQ(copy->buildHandle, -1);
  EXPECT_EQ(copy->flashOn, 1);
  EXPECT_EQ(copy->setting[2], 28.0f);
  EXPECT_EQ(copy->layerBlend[3].weight, 0.75f);
  EXPECT_EQ(copy->drawParam, 7u);
  EXPECT_EQ(copy->drawOffsetWord, 9u);
  EXPECT_EQ(gmObjAttachModel(nullptr, obj, &src), copy);  // an owned record is reused
  // A copy is never released: the object ends at once and frees only its record.
  obj->flags |= kGmObjKill;
  frame();
  EXPECT_EQ(gmObjList(), nullptr);
  EXPECT_EQ(src.modelObj != nullptr, true);
  gmModelReleaseStart(&src);
  frame();
  EXPECT_EQ(gmModelReleaseData(&src), 1);
  gmModelReleaseAnims(&src);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

TEST_F(ResModelTest, ACopyMadeWhileTheSourceBuildsBecomesReadyWithIt) {
  GM_RES_SLOT* modelSlot = gmResSlot(0);
  GM_MODEL src{};
  gmModelInit(&src, modelSlot, kModelEntry, archive, nullptr, 0, 0, 0);
  ASSERT_TRUE(src.flags & kGmModelBuilding);
  GM_MODEL copy{};
  GM_MODEL copyOfCopy{};
  gmModelCopy(&src, &copy);
  gmModelCopy(&copy, &copyOfCopy);
  EXPECT_EQ(copy.fileData, nullptr);  // the file stays the source's to give back
  // A bind on the copy before the build is queued and applied when the copy
  // sees the build done, polled before its source is.
  gmModelLoadMotion(archive, &copy, 1, 0, nullptr, nullptr, kMotionEntry, 8, 4);
  EXPECT_EQ(gmModelPoll(&copy), 0);
  ASSERT_TRUE(build(&copy));
  EXPECT_NE(copy.modelObj, nullptr);
  EXPECT_EQ(copy.flags & (kGmModelBuilding | kGmModelBuilt | kGmModelMotionQueued), kGmModelBuilt);
  EXPECT_EQ(copy.buildHandle, -1);
  ASSERT_NE(copy.motion, nullptr);
  EXPECT_EQ(copy.motionData[1], entry(kMotionEntry));
  EXPECT_EQ(modelSlot->refs, 0x8001);  // the copy gave back nothing
  ASSERT_TRUE(build(&src));
  EXPECT_EQ(modelSlot->refs, 0);
  EXPECT_EQ(src.modelObj, copy.modelObj);
  EXPECT_EQ(src.texBuf, copy.texBuf);
  EXPECT_EQ(gmModelPoll(&copyOfCopy), 1);
  EXPECT_EQ(copyOfCopy.modelObj, src.modelObj);
  gmModelReleaseAnims(&copy);
  gmModelReleaseStart(&src);
  for (int i = 0; i < 4 && !gmModelReleaseData(&src); ++i) frame();
  gmModelReleaseAnims(&src);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

TEST_F(ResModelTest, TxbInitLeavesTheAnimationDefaultsAlone) {
  GM_MODEL m{};
  m.poseStep = 0.0f;
  RegionBytes& noBundle = keep({'#', 'T', 'X', 'B'});
  gmModelInitTxb(&m, kModelEntry, archive, nullptr, 0, 0, noBundle.data(), 0);
  EXPECT_EQ(m.poseStep, 0.0f);
  EXPECT_EQ(m.texAnimSpeed, 0.0f);
  EXPECT_EQ(m.blendStep, 0.25f);
  EXPECT_EQ(m.fileData, nullptr);  // no texture names: no build, the file went back
  EXPECT_EQ(m.flags & kGmModelBuilding, 0u);
}

TEST_F(ResModelTest, AKilledObjectWaitsForItsModelsRelease) {
  GM_RES_SLOT* slot = gmResSlot(2);
  GM_OBJ_WORK* obj = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  obj->flags |= kGmObjNoCull;
  auto* m = static_cast<GM_MODEL*>(kyHeapAlloc(sizeof(GM_MODEL), 0));
  *m = GM_MODEL{};
  obj->model = m;
  obj->flags |= kGmObjOwnsModel;
  gmModelInit(m, slot, kModelEntry, archive, nullptr, 0, 0, 0);
  gmModelLoadMotion(nullptr, m, 0, 0, slot, nullptr, 0, 8, 4);  // queued: the slot's data once built
  obj->main = [](GM_OBJ_WORK* o) { o->word[0].i++; };
  frame();
  EXPECT_EQ(obj->word[0].i, 0);  // waits for its model
  for (int i = 0; i < 4 && !obj->word[0].i; ++i) frame();
  EXPECT_GT(obj->word[0].i, 0);
  obj->flags |= kGmObjKill;
  frame();
  EXPECT_EQ(obj->task->main, gmObjReleaseWait);
  for (int i = 0; i < 4 && gmObjList(); ++i) frame();
  EXPECT_EQ(gmObjList(), nullptr);
  EXPECT_EQ(slot->refs, 0);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

// A model that will never be built (its file refused, missing, or its
// texture archive unusable) does not hold back the objects that hold it or
// copies of it: they run their mains from their first frame, and nothing of
// the model is drawn. Given a sound file again, the record builds and an
// object waits for that build once more.
TEST_F(ResModelTest, AnObjectWhoseModelWillNeverBuildRunsWithoutIt) {
  KY_ARCHIVE* cycle = relocated(kybWrite(
      {.members = {{.name = "CYCLE.QZ", .data = bossModelFile(3, {{.id = 0, .parent = 1}, {.id = 1, .parent = 0}})}}}));
  RegionBytes& bad = keep({'#', 'K', 'Y', 'X', 0, 0, 0, 0});
  const struct {
    const char* what;
    KY_ARCHIVE* models;
    int32_t entry;
    KY_ARCHIVE* textures;
  } cases[] = {
      {"nodes in a cycle", cycle, 0, nullptr},
      {"no such entry", archive, kEntries + 3, nullptr},
      {"a texture archive that is none", archive, kModelEntry, bad.as<KY_ARCHIVE>()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GM_MODEL src{};
    gmModelInit(&src, nullptr, c.entry, c.models, c.textures, 0, 0, 0);
    EXPECT_EQ(src.flags & (kGmModelBuilding | kGmModelBuilt), 0u);
    EXPECT_EQ(src.neverBuilt, 1);
    // Binds on it are queued for a build that never comes.
    gmModelLoadMotion(archive, &src, 0, 0, nullptr, nullptr, kMotionEntry, 8, 4);
    GM_OBJ_WORK* objs[2] = {};
    for (GM_OBJ_WORK*& o : objs) {
      o = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
      ASSERT_NE(o, nullptr);
      o->flags |= kGmObjNoCull;
      o->main = [](GM_OBJ_WORK* obj) { obj->word[0].i++; };
      o->move = [](GM_OBJ_WORK* obj) { obj->pos.x += 1.0f; };
      gmObjAttachModel(nullptr, o, &src);
    }
    frame();
    for (GM_OBJ_WORK* o : objs) {
      EXPECT_EQ(o->word[0].i, 1);
      EXPECT_EQ(o->pos.x, 1.0f);
      EXPECT_EQ(gmModelPoll(o->model), 0);  // so it is never drawn
      EXPECT_EQ(o->model->motion, nullptr);
      o->flags |= kGmObjKill;
    }
    for (int i = 0; i < 4 && gmObjList(); ++i) frame();
    EXPECT_EQ(gmObjList(), nullptr);
    gmModelReleaseAnims(&src);
    gmModelReleaseData(&src);
  }
  // The record given a sound file builds, and an object holding it waits.
  GM_MODEL m{};
  gmModelInit(&m, nullptr, kEntries + 3, archive, nullptr, 0, 0, 0);
  ASSERT_EQ(m.neverBuilt, 1);
  gmModelInit(&m, nullptr, kModelEntry, archive, nullptr, 0, 0, 0);
  EXPECT_EQ(m.neverBuilt, 0);
  GM_OBJ_WORK* o = gmObjCreate(0x1500, 4, 0, sizeof(GM_OBJ_WORK));
  ASSERT_NE(o, nullptr);
  o->flags |= kGmObjNoCull;
  o->main = [](GM_OBJ_WORK* obj) { obj->word[0].i++; };
  gmObjAttachModel(nullptr, o, &m);
  EXPECT_EQ(gmModelReady(o->model), 0);
  ASSERT_TRUE(build(&m));
  o->flags |= kGmObjKill;
  for (int i = 0; i < 4 && gmObjList(); ++i) frame();
  gmModelReleaseStart(&m);
  for (int i = 0; i < 4 && !gmModelReleaseData(&m); ++i) frame();
  gmModelReleaseAnims(&m);
  EXPECT_EQ(kyHeapBlocksInUse(), heapBase);
}

}  // namespace
}  // namespace gmtest
