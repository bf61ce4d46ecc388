// The texture service: texture lists built from archives the file service
// holds, waited for by every caller of the handle, lent out with references
// and given back through the file service before they go.
#include <gtest/gtest.h>

#include "tests/script/erServiceFixture.h"

namespace {

using namespace svctest;
using er::script::CServiceFile;
using er::script::kServiceFileNumber;
using er::script::kServiceTextureNumber;

constexpr uint32_t kTexSvc = kServiceTextureNumber;

class TextureServiceTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    write("TEX.KYB", textureArchive());
    write("LAYOUT.KYB", layoutArchive());
    ayk::Asm a;
    texPath = a.str("TEX.KYB");
    layoutPath = a.str("LAYOUT.KYB");
    a.L("main").END();
    ASSERT_NO_FATAL_FAILURE(Play(a));
    texFile = OpenFile(texPath);
    ASSERT_NE(texFile, 0u);
  }
  int32_t FileRefs(uint32_t handle) {
    const CServiceFile::CEntry* e = files.FindByHandle(handle);
    return e ? e->references : -1;
  }

  uint32_t texPath = 0, layoutPath = 0, texFile = 0;
};

TEST_F(TextureServiceTest, LoadWaitsForTheListAndEveryCallerOfTheHandleWaitsAlike) {
  std::vector<uint32_t> first{0, texFile};
  EXPECT_EQ(Call(kTexSvc, 0, first), ER_VM_RETRY);
  const uint32_t handle = first[0];
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(FileRefs(texFile), 2);
  std::vector<uint32_t> second{handle, 0};
  EXPECT_EQ(Call(kTexSvc, 0, second), ER_VM_RETRY);
  ER_VM_RESULT r = 0;
  EXPECT_GT(CallUntilDone(kTexSvc, 0, first, &r), 0);
  EXPECT_EQ(r, ER_VM_CONTINUE);
  EXPECT_EQ(Call(kTexSvc, 0, second), ER_VM_CONTINUE);
  EXPECT_EQ(second[0], handle);
  ASSERT_NE(textures.Find(handle), nullptr);
  EXPECT_NE(textures.Find(handle)->texList.TexList(), nullptr);

  // The release goes through the file service, and the entry goes once
  // its textures are back.
  std::vector<uint32_t> rel{handle};
  EXPECT_EQ(Call(kTexSvc, 1, rel), ER_VM_RETRY);
  EXPECT_EQ(FileRefs(texFile), 1);
  EXPECT_GT(CallUntilDone(kTexSvc, 1, rel, &r), 0);
  EXPECT_EQ(textures.Find(handle), nullptr);
  // A handle naming an erased entry: 0, w0 left.
  EXPECT_EQ(Call(kTexSvc, 0, second), 0);
  EXPECT_EQ(second[0], handle);
  EXPECT_EQ(Call(kTexSvc, 1, rel), 0);
  ReleaseAll();
  expectNothingLeft();
}

TEST_F(TextureServiceTest, AListAcquiredTwiceLivesUntilTheLastRelease) {
  std::vector<uint32_t> load{0, texFile};
  ER_VM_RESULT r = 0;
  ASSERT_GT(CallUntilDone(kTexSvc, 0, load, &r), 0);
  const uint32_t handle = load[0];
  EXPECT_EQ(textures.Acquire(4242), nullptr);
  QX_TEXLIST* list = textures.Acquire(handle);
  ASSERT_NE(list, nullptr);
  std::vector<uint32_t> rel{handle};
  EXPECT_EQ(Call(kTexSvc, 1, rel), ER_VM_CONTINUE);
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_NE(textures.Find(handle), nullptr);
  EXPECT_EQ(textures.Find(handle)->texList.TexList(), list);
  textures.Drop(handle);
  EXPECT_EQ(FileRefs(texFile), 1);
  ASSERT_GT(FramesUntil([&] { return textures.Find(handle) == nullptr; }), 0);
  ReleaseAll();
  expectNothingLeft();
}

// Two layouts holding a list that every release gave back drop it in turn:
// its file reference goes back once, and the script's own stays.
TEST_F(TextureServiceTest, AListDroppedByEachHolderGivesItsFileBackOnce) {
  std::vector<uint32_t> load{0, texFile};
  ER_VM_RESULT r = 0;
  ASSERT_GT(CallUntilDone(kTexSvc, 0, load, &r), 0);
  const uint32_t handle = load[0];
  ASSERT_NE(textures.Acquire(handle), nullptr);
  ASSERT_NE(textures.Acquire(handle), nullptr);
  std::vector<uint32_t> none;
  EXPECT_EQ(Call(kTexSvc, 2, none), ER_VM_CONTINUE);
  textures.Drop(handle);
  textures.Drop(handle);
  ASSERT_GT(FramesUntil([&] { return textures.Find(handle) == nullptr; }), 0);
  EXPECT_EQ(FileRefs(texFile), 1);
  ReleaseAll();
  expectNothingLeft();
}

// A file handle that gives no archive, or an archive without a texture
// bundle, makes no entry and leaves the file's references as they were.
TEST_F(TextureServiceTest, NothingToBuildFromMakesNoEntry) {
  const uint32_t layoutFile = OpenFile(layoutPath);
  const struct {
    const char* what;
    uint32_t fileHandle;
  } cases[] = {{"no such file", 4242}, {"no bundle", layoutFile}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t refs = FileRefs(c.fileHandle);
    std::vector<uint32_t> w{0, c.fileHandle};
    EXPECT_EQ(Call(kTexSvc, 0, w), 0);
    EXPECT_EQ(w[0], 0u);
    EXPECT_EQ(textures.EntryCount(), 0u);
    EXPECT_EQ(FileRefs(c.fileHandle), refs);
  }
}

TEST_F(TextureServiceTest, ReleaseAllAndTheServiceReleaseWaitForTheTextures) {
  std::vector<uint32_t> a{0, texFile}, b{0, texFile};
  ER_VM_RESULT r = 0;
  ASSERT_GT(CallUntilDone(kTexSvc, 0, a, &r), 0);
  ASSERT_EQ(Call(kTexSvc, 0, b), ER_VM_RETRY);  // still loading
  std::vector<uint32_t> none;
  EXPECT_EQ(Call(kTexSvc, 2, none), ER_VM_CONTINUE);
  ASSERT_GT(FramesUntil([&] { return textures.EntryCount() == 0; }), 0);
  expectNothingLeft();

  ASSERT_GT(CallUntilDone(kTexSvc, 0, (a = {0, texFile}), &r), 0);
  textures.Release();
  EXPECT_FALSE(textures.IsReady());
  EXPECT_FALSE(textures.IsReleased());
  ASSERT_GT(FramesUntil([&] { return textures.IsReleased(); }), 0);
  EXPECT_FALSE(textures.IsLinked());
  ReleaseAll();
  expectNothingLeft();
}

}  // namespace
