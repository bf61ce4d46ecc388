// File and texture-list objects over the real file loader and render
// requests: relocation by kind, the modes, release while loading, reloading,
// failed loads, the texture list's load and release, and one whole life.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/kyHeap_local.h"
#include "tests/support/writers/media/gbixWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/media/txbWriter.h"
#include "tests/support/harness/erResourceHarness.h"
#include "ui/dmScreenCapture.h"
#include "ui/erFileObject.h"
#include "ui/erRenderTexObject.h"

using er::script::CFileObject;
using er::script::CTexListObject;

namespace {

class FileObjectTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    plDebugCaptureBegin();  // failures say so; keep the log quiet
    baseBlocks = kyHeapBlocksInUse();
  }
  void TearDown() override {
    plDebugCaptureEnd();
    ResourceHarness::TearDown();
  }
  static bool inUse(const KY_FILE_REQUEST* r) { return r && r != kKyFileNoRequest && r->inUse; }
  int32_t baseBlocks = 0;
};

// A texture archive: the bundle names two library-format images.
std::vector<uint8_t> textureArchive() {
  const std::vector<uint8_t> image = gbixWrite({}, std::vector<uint8_t>(32, 7));
  return kybWrite({.members = {
                       {.name = "OBJ.TXB", .data = txbWrite({.textures = {{.name = "a.gbx"}, {.name = "b.gbx"}}})},
                       {.name = "A.GBX", .data = image},
                       {.name = "B.GBX", .data = image},
                   }});
}

int gTaggedCalls = 0;

TEST_F(FileObjectTest, ArchivesRelocateWithTheirMembersOtherDataByItsTag) {
  ASSERT_EQ(kyDataRelocateRegister("TAG", [](void* block, uint32_t) {
              ++gTaggedCalls;
              static_cast<uint8_t*>(block)[0] = '!';
              return 1;
            }),
            1);
  std::vector<uint8_t> tagged = {'#', 'T', 'A', 'G', 1, 2, 3, 4};
  write("ARC.KYB", kybWrite({.members = {{.name = "in.bin", .data = tagged}, {.name = "x.bin", .data = {9}}}}));
  write("DATA.BIN", tagged);
  write("PLAIN.BIN", {'#', 'K', 'Y', 'X', 5, 6});

  gTaggedCalls = 0;
  CFileObject arc, data, plain;
  EXPECT_TRUE(arc.Open("ARC.KYB", 0));
  EXPECT_TRUE(data.Open("DATA.BIN", 0));
  EXPECT_TRUE(plain.Open("PLAIN.BIN", 0));
  ASSERT_GT(framesUntil([&] { return arc.IsReady() && data.IsReady() && plain.IsReady(); }), 0);

  // The archive: relocated in place, its member relocated by its own tag.
  auto* a = static_cast<KY_ARCHIVE*>(arc.Data());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(arc.Data())[0], '!');
  KY_ARCHIVE_ENTRY* entry = nullptr;
  auto* member = static_cast<uint8_t*>(kyArchiveFind(a, "IN.BIN", &entry));
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member[0], '!');
  // The tagged file went through the tag's function; unknown data is left as it is.
  EXPECT_EQ(gTaggedCalls, 2);
  EXPECT_EQ(static_cast<uint8_t*>(data.Data())[0], '!');
  EXPECT_EQ(std::memcmp(plain.Data(), "#KYX", 4), 0);
  EXPECT_EQ(plain.Size(), 6u);
  EXPECT_EQ(plain.PollTask(), nullptr);  // the polling task ended with the load
}

TEST_F(FileObjectTest, KeepModeLeavesTheDataToItsOwnerAndModeOneLoadsHigh) {
  write("A.BIN", std::vector<uint8_t>(3000, 1));
  CFileObject keep, high;
  keep.Open("A.BIN", er::script::kFileModeKeep);
  high.Open("A.BIN", er::script::kFileModeHeapHigh);
  ASSERT_TRUE(high.Request());
  EXPECT_EQ(high.Request()->heapMode, 1);
  EXPECT_EQ(keep.Request()->heapMode, 0);
  // Only that request: the loader's mode is back to 0 afterwards.
  CFileObject after;
  after.Open("A.BIN", 0);
  EXPECT_EQ(after.Request()->heapMode, 0);
  ASSERT_GT(framesUntil([&] { return keep.IsReady() && high.IsReady() && after.IsReady(); }), 0);

  void* kept = keep.Data();
  ASSERT_NE(kept, nullptr);
  const int32_t blocks = kyHeapBlocksInUse();
  keep.Release();
  EXPECT_TRUE(keep.IsReleased());
  EXPECT_FALSE(keep.IsReady());
  EXPECT_EQ(keep.Data(), nullptr);
  EXPECT_EQ(keep.Mode(), er::script::kFileModeKeep);
  EXPECT_EQ(kyHeapBlocksInUse(), blocks);  // still allocated
  kyHeapFree(kept);
  high.Release();
  after.Release();
  EXPECT_EQ(kyHeapBlocksInUse(), baseBlocks);
}

TEST_F(FileObjectTest, ReleaseWhileLoadingEndsTheRequestAndItsTask) {
  write("A.BIN", std::vector<uint8_t>(5000, 2));
  CFileObject f;
  f.Open("A.BIN", 0);
  const KY_FILE_REQUEST* request = f.Request();
  KY_TCB* task = f.PollTask();
  ASSERT_TRUE(inUse(request));
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(f.IsReady() == false && f.IsReleased() == false);  // loading
  EXPECT_EQ(task->userA, 0u);
  EXPECT_EQ(task->userB, 2u);
  EXPECT_EQ(task->priority, 0);
  EXPECT_STREQ(task->name, "");

  f.Release();
  EXPECT_TRUE(f.IsReleased());
  EXPECT_FALSE(f.IsFailed());
  EXPECT_EQ(f.PollTask(), nullptr);
  EXPECT_EQ(task->main, kyTaskEndedMain());
  EXPECT_FALSE(inUse(request));
  EXPECT_EQ(kyHeapBlocksInUse(), baseBlocks);  // the loader's buffer went with the request
  for (int i = 0; i < 3; ++i) fullFrame();
  EXPECT_TRUE(f.IsReleased());
  EXPECT_FALSE(f.IsReady());
  EXPECT_EQ(kyDefaultTaskManager->inUse, 0);
}

TEST_F(FileObjectTest, LoadOnAReadyObjectFreesTheOldDataFirst) {
  write("A.BIN", std::vector<uint8_t>(3000, 3));
  CFileObject f;
  f.Open("A.BIN", 0);
  ASSERT_GT(framesUntil([&] { return f.IsReady(); }), 0);
  EXPECT_EQ(kyHeapBlocksInUse(), baseBlocks + 1);
  EXPECT_TRUE(f.Load());
  // The old buffer is gone; the new request holds the only one.
  EXPECT_EQ(kyHeapBlocksInUse(), baseBlocks + 1);
  EXPECT_FALSE(f.IsReady());
  EXPECT_FALSE(f.IsReleased());
  EXPECT_EQ(f.Data(), nullptr);
  ASSERT_GT(framesUntil([&] { return f.IsReady(); }), 0);
  EXPECT_EQ(kyHeapBlocksInUse(), baseBlocks + 1);
  // Deleting a ready object frees its data.
  { CFileObject doomed; }
  auto g = std::make_unique<CFileObject>();
  g->Open("A.BIN", 0);
  ASSERT_GT(framesUntil([&] { return g->IsReady(); }), 0);
  g.reset();
  f.Release();
  EXPECT_EQ(kyHeapBlocksInUse(), baseBlocks);
}

// A load that cannot finish ends its request at once and leaves the object
// failed: not ready, nothing held, no task; the queue goes on.
TEST_F(FileObjectTest, FailedLoadsEndTheirRequestAndReportTheFailure) {
  write("GOOD.BIN", std::vector<uint8_t>(100, 4));
  // An archive whose entry table lies outside the file.
  write("BAD.KYB", kybWrite({.members = {{.name = "a.bin", .data = {1, 2, 3}}}, .entryOffset = 0x7FFFFFF0u}));
  write("EMPTYBUF.BIN", std::vector<uint8_t>(100, 5));

  enum How { kMissing, kDamagedArchive, kNoBuffer };
  const struct {
    How how;
    const char* path;
    const char* says;
  } cases[] = {{kMissing, "NONE.BIN", "could not be read"},
               {kDamagedArchive, "BAD.KYB", "archive is damaged"},
               {kNoBuffer, "EMPTYBUF.BIN", "no data"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    plDebugCaptureEnd();
    plDebugCaptureBegin();
    CFileObject f, next;
    f.Open(c.path, 0);
    next.Open("GOOD.BIN", 0);
    KY_FILE_REQUEST* request = const_cast<KY_FILE_REQUEST*>(f.Request());
    ASSERT_TRUE(inUse(request));
    if (c.how == kNoBuffer) {
      // The loader finishes, but the buffer is gone by the time the object looks.
      kyFileUpdate();
      ASSERT_EQ(request->state, kKyFileLoaded);
      kyHeapFree(request->buffer);
      request->buffer = nullptr;
    }
    ASSERT_GT(framesUntil([&] { return f.IsFailed(); }), 0);
    const std::string log = plDebugCaptureEnd();
    plDebugCaptureBegin();
    EXPECT_NE(log.find(std::string(c.path) + ": "), std::string::npos) << log;
    EXPECT_NE(log.find(c.says), std::string::npos) << log;
    EXPECT_FALSE(f.IsReady());
    EXPECT_TRUE(f.IsReleased());
    EXPECT_EQ(f.Data(), nullptr);
    EXPECT_EQ(f.PollTask(), nullptr);
    EXPECT_EQ(f.Request(), nullptr);
    EXPECT_FALSE(inUse(request));
    // The file behind it still loads.
    ASSERT_GT(framesUntil([&] { return next.IsReady(); }), 0);
    // Failed stays failed until released or loaded again.
    fullFrame();
    EXPECT_TRUE(f.IsFailed());
    f.Release();
    EXPECT_FALSE(f.IsFailed());
    EXPECT_TRUE(f.IsReleased());
    next.Release();
    EXPECT_EQ(kyHeapBlocksInUse(), baseBlocks);
  }

  // A new load after the file appears succeeds.
  CFileObject f;
  f.Open("LATE.BIN", 0);
  ASSERT_GT(framesUntil([&] { return f.IsFailed(); }), 0);
  write("LATE.BIN", {1, 2, 3});
  EXPECT_TRUE(f.Load());
  EXPECT_FALSE(f.IsFailed());
  ASSERT_GT(framesUntil([&] { return f.IsReady(); }), 0);
  EXPECT_NE(f.Data(), nullptr);
}

TEST_F(FileObjectTest, LoadWithoutALoaderRequestFailsAtOnce) {
  kyFileSysTerm();  // no loader: no request
  CFileObject f;
  EXPECT_FALSE(f.Open("A.BIN", 0));
  EXPECT_TRUE(f.IsFailed());
  EXPECT_TRUE(f.IsReleased());
  EXPECT_EQ(f.PollTask(), nullptr);
  kyFileSysInit(0, 128, 128, 4);
}

// --- texture-list objects ---

class TexListObjectTest : public FileObjectTest {};

TEST_F(TexListObjectTest, LoadsReleasesAndRefusesASecondLoadWhileHeld) {
  RegionBytes archive(textureArchive());
  ASSERT_EQ(kyDataRelocate(archive.data(), archive.size()), 1);
  CTexListObject t;
  EXPECT_TRUE(t.IsReleased());
  t.Release();  // nothing held: nothing happens
  EXPECT_EQ(t.State(), 0u);
  t.SetArchive(archive.as<KY_ARCHIVE>());
  EXPECT_TRUE(t.Load());
  EXPECT_EQ(t.State(), er::script::kTexListHeld);
  KY_TCB* task = t.PollTask();
  ASSERT_NE(task, nullptr);
  EXPECT_FALSE(t.Load());  // refused while loading
  EXPECT_EQ(t.PollTask(), task);
  t.Release();  // not ready: nothing
  EXPECT_EQ(t.State(), er::script::kTexListHeld);

  // Frame 1 publishes the request and the render thread carries it out;
  // frame 2's poll sees it done.
  ASSERT_EQ(framesUntil([&] { return t.IsReady(); }), 2);
  EXPECT_NE(t.TexList(), nullptr);
  EXPECT_EQ(t.PollTask(), nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), baseTextures + 2);
  EXPECT_FALSE(t.Load());  // refused while ready

  t.Release();
  EXPECT_FALSE(t.IsReady());
  EXPECT_FALSE(t.IsReleased());
  EXPECT_EQ(t.TexList(), nullptr);
  ASSERT_NE(t.PollTask(), nullptr);
  ASSERT_EQ(framesUntil([&] { return t.IsReleased(); }), 2);
  EXPECT_EQ(t.PollTask(), nullptr);
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), baseTextures);
  EXPECT_EQ(kyHeapBlocksInUse(), baseBlocks);
}

// The whole life of a screen's resources, frame by frame, with the file
// loader and the request ring underneath: load an archive, build its
// textures and a render texture, draw with both, release, wait, delete.
TEST_F(TexListObjectTest, WholeLifeLeavesNothingBehind) {
  write("SCREEN/TEX.KYB", textureArchive());
  auto* file = new CFileObject();
  auto* list = new CTexListObject();
  auto* target = new er::script::CRenderTexObject();
  target->width = 64;
  target->height = 32;

  file->Open("SCREEN/TEX.KYB", 0);
  EXPECT_TRUE(target->Create());
  bool listStarted = false;
  dmScreenQuad quad;
  int frames = 0;
  for (; frames < 20 && !(list->IsReady() && target->IsReady()); ++frames) {
    if (file->IsReady() && !listStarted) {
      list->SetArchive(static_cast<KY_ARCHIVE*>(file->Data()));
      listStarted = list->Load();
    }
    fullFrame();
  }
  ASSERT_TRUE(list->IsReady());
  ASSERT_TRUE(target->IsReady());
  EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), baseTextures + 3);

  // Draw: a quad with the list's first texture, one with the render texture.
  dmScreenQuad::Init(&quad);
  quad.pass.batch.texList = list->TexList();
  quad.pass.batch.texIndex = 0;
  dmScreenQuad::Draw(&quad);
  dmScreenQuad other;
  dmScreenQuad::Init(&other);
  other.SetTarget(target->Target());
  dmScreenQuad::Draw(&other);
  fullFrame();
  ASSERT_EQ(rec().draws.size(), 2u);
  EXPECT_NE(rec().draws[0].state.texture[0], 0u);
  EXPECT_EQ(rec().draws[1].state.texture[0], plResourceHandle(target->Target()->texture[0]));

  // Teardown: release, keep running frames until released, delete.
  list->Release();
  target->Release();
  file->Release();
  EXPECT_TRUE(file->IsReleased());
  EXPECT_GT(framesUntil([&] { return list->IsReleased() && target->IsReleased(); }), 0);
  delete list;
  delete target;
  delete file;
  fullFrame();
  expectNothingLeft();
  EXPECT_EQ(kyHeapBlocksInUse(), baseBlocks);
  EXPECT_EQ(kyDefaultTaskManager->inUse, 0);
}

}  // namespace
