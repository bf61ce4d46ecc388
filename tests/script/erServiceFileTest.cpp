// The file service: shared opens by path constant, entries inside archives
// by index and by name, the reference-counted lookups the other services
// use, and loads that cannot finish answering 0 instead of keeping the
// script waiting.
#include <gtest/gtest.h>

#include "framework/kyHeap_local.h"
#include "tests/script/erServiceFixture.h"

namespace {

using namespace svctest;
using er::script::CServiceFile;
using er::script::kServiceFileNumber;

constexpr uint32_t kFileSvc = kServiceFileNumber;

class FileServiceTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    write("ARC.KYB", layoutArchive());
  }
  int32_t Refs(uint32_t handle) {
    const CServiceFile::CEntry* e = files.FindByHandle(handle);
    return e ? e->references : -1;
  }
};

// Two threads run the same open of one path constant: one entry, one
// handle, two references; the open waits for the load.
TEST_F(FileServiceTest, ThreadsOpeningOnePathConstantShareOneEntry) {
  ayk::Asm a;
  const uint32_t path = a.str("ARC.KYB");
  a.L("main").PUSH2(I(path), I(0)).NATIVE(I(0xFF020000)).POP2(M(20), R(1)).INC(M(21)).END();
  Play(a);
  player->StartEvent(er::script::kScriptEventStart);
  player->StartEvent(er::script::kScriptEventStart);
  EXPECT_EQ(G(21), 0u) << "a new file retries at least once";
  ASSERT_GT(FramesUntil([&] { return G(21) == 2; }), 0) << ayk::disassemble(assembled.image());
  const uint32_t handle = G(20);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(files.EntryCount(), 1u);
  EXPECT_EQ(Refs(handle), 2);
  EXPECT_NE(files.PeekData(handle), nullptr);

  // A loaded file continues at once; the same text at another address is another file.
  std::vector<uint32_t> w{0, path};
  EXPECT_EQ(Call(kFileSvc, 0, w), ER_VM_CONTINUE);
  EXPECT_EQ(w[0], handle);
  EXPECT_EQ(Refs(handle), 3);

  // Closes: the entry lives until the last; an unknown handle continues.
  for (int32_t left : {2, 1}) {
    std::vector<uint32_t> c{handle};
    EXPECT_EQ(Call(kFileSvc, 1, c), ER_VM_CONTINUE);
    EXPECT_EQ(Refs(handle), left);
  }
  std::vector<uint32_t> c{handle};
  Call(kFileSvc, 1, c);
  EXPECT_EQ(files.FindByHandle(handle), nullptr);
  std::vector<uint32_t> unknown{handle};
  EXPECT_EQ(Call(kFileSvc, 1, unknown), ER_VM_CONTINUE);
  // A retry whose entry was closed meanwhile gives up.
  std::vector<uint32_t> retry{handle, path};
  EXPECT_EQ(Call(kFileSvc, 0, retry), 0);
}

TEST_F(FileServiceTest, EqualTextAtAnotherAddressIsAnotherEntry) {
  ayk::Asm a;
  const uint32_t p1 = a.str("ARC.KYB");
  const uint32_t p2 = a.str("ARC.KYB");
  a.L("main").END();
  Play(a);
  const uint32_t h1 = OpenFile(p1);
  const uint32_t h2 = OpenFile(p2);
  EXPECT_NE(h1, 0u);
  EXPECT_NE(h2, 0u);
  EXPECT_NE(h1, h2);
  EXPECT_EQ(files.EntryCount(), 2u);
}

// Entries of entries resolve through both parents, which outlive them.
TEST_F(FileServiceTest, SubEntriesResolveThroughTheirParentsAndKeepThemAlive) {
  ayk::Asm a;
  const uint32_t path = a.str("ARC.KYB");
  const uint32_t name = a.str("INNER.KYA");
  a.L("main").END();
  Play(a);

  // An entry asked for while its parent loads waits for it.
  std::vector<uint32_t> open{0, path};
  ASSERT_EQ(Call(kFileSvc, 0, open), ER_VM_RETRY);
  const uint32_t parent = open[0];
  std::vector<uint32_t> sub{0, parent, 1};
  ER_VM_RESULT r = 0;
  EXPECT_EQ(Call(kFileSvc, 3, sub), ER_VM_RETRY);
  const uint32_t inner = sub[0];
  ASSERT_NE(inner, 0u);
  EXPECT_EQ(files.PeekData(inner), nullptr);
  ASSERT_GT(CallUntilDone(kFileSvc, 3, sub, &r), 0);
  EXPECT_EQ(r, ER_VM_CONTINUE);

  std::vector<uint32_t> named{0, inner, name};
  EXPECT_EQ(Call(kFileSvc, 4, named), ER_VM_CONTINUE);
  const uint32_t leaf = named[0];
  auto* archive = static_cast<const KY_ARCHIVE*>(files.PeekData(parent));
  ASSERT_NE(archive, nullptr);
  auto* innerArchive = static_cast<const KY_ARCHIVE*>(kyArchiveEntry(archive, 1, nullptr));
  EXPECT_EQ(files.PeekData(inner), innerArchive);
  EXPECT_EQ(files.PeekData(leaf), kyArchiveFind(innerArchive, "INNER.KYA", nullptr));
  EXPECT_NE(files.PeekData(leaf), nullptr);
  EXPECT_EQ(Refs(parent), 2);
  EXPECT_EQ(Refs(inner), 2);

  // The path entry closed first stays for its entries; the last close takes all.
  std::vector<uint32_t> c{parent};
  Call(kFileSvc, 1, c);
  c = {inner};
  Call(kFileSvc, 1, c);
  EXPECT_EQ(files.PeekData(leaf), kyArchiveFind(innerArchive, "INNER.KYA", nullptr));
  EXPECT_EQ(files.EntryCount(), 3u);
  c = {leaf};
  Call(kFileSvc, 1, c);
  EXPECT_EQ(files.EntryCount(), 0u);

  // An unknown parent: result 0, w0 left alone.
  std::vector<uint32_t> orphan{0, 4242, 0};
  EXPECT_EQ(Call(kFileSvc, 3, orphan), 0);
  EXPECT_EQ(orphan[0], 0u);
  EXPECT_EQ(files.EntryCount(), 0u);
}

// No path, a path the loader refuses and a missing file: the open answers
// 0 (the thread goes on), says so once, and the entry gives no data.
TEST_F(FileServiceTest, OpensThatCannotLoadAnswerZeroOnce) {
  ayk::Asm a;
  const uint32_t missing = a.str("NONE.KYB");
  const uint32_t outside = a.str("../ARC.KYB");
  a.L("main").END();
  Play(a);
  const struct {
    const char* what;
    uint32_t address;
    const char* says;
  } cases[] = {
      {"missing", missing, "CServiceFile: NONE.KYB: the file could not be loaded\n"},
      {"outside the data", outside, "CServiceFile: ../ARC.KYB: the file could not be loaded\n"},
      {"address 0", 0, "CServiceFile: (no path): the file could not be loaded\n"},
      {"local address", 0x70000004u, "CServiceFile: (no path): the file could not be loaded\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Debug();
    debug.clear();
    std::vector<uint32_t> w{0, c.address};
    ER_VM_RESULT r = ER_VM_RETRY;
    const int frames = CallUntilDone(kFileSvc, 0, w, &r);
    EXPECT_GE(frames, 0);
    EXPECT_EQ(r, 0);
    ASSERT_NE(w[0], 0u);
    EXPECT_EQ(files.AcquireData(w[0]), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Call(kFileSvc, 0, w), 0);
    std::vector<uint32_t> sub{0, w[0], 0};
    EXPECT_EQ(Call(kFileSvc, 3, sub), 0) << "an entry of a failed file gives up too";
    // One line of the service's own (the loader may say more).
    const std::string log = Debug();
    EXPECT_NE(log.find(c.says), std::string::npos) << log;
    EXPECT_EQ(log.find("CServiceFile"), log.rfind("CServiceFile")) << log;
  }
}

TEST_F(FileServiceTest, TakeAcquireAndAdoptData) {
  ayk::Asm a;
  const uint32_t path = a.str("ARC.KYB");
  a.L("main").END();
  Play(a);

  // Acquire while loading: a reference, no data.
  std::vector<uint32_t> open{0, path};
  ASSERT_EQ(Call(kFileSvc, 0, open), ER_VM_RETRY);
  const uint32_t handle = open[0];
  EXPECT_EQ(files.AcquireData(handle), nullptr);
  EXPECT_EQ(Refs(handle), 2);
  EXPECT_EQ(files.AcquireData(999), nullptr);
  ER_VM_RESULT r = 0;
  ASSERT_GT(CallUntilDone(kFileSvc, 0, open, &r), 0);

  // Take on a sub-entry changes nothing.
  std::vector<uint32_t> sub{0, handle, 0};
  ASSERT_EQ(Call(kFileSvc, 3, sub), ER_VM_CONTINUE);
  EXPECT_EQ(files.TakeData(sub[0]), nullptr);
  EXPECT_EQ(files.EntryCount(), 2u);
  EXPECT_EQ(Refs(handle), 3);
  std::vector<uint32_t> c{sub[0]};
  Call(kFileSvc, 1, c);
  EXPECT_EQ(Refs(handle), 2);

  // Take on the path entry: the archive is the caller's, the entry gone.
  void* data = files.TakeData(handle);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(files.FindByHandle(handle), nullptr);
  EXPECT_EQ(files.TakeData(handle), nullptr);
  EXPECT_NE(kyArchiveEntry(static_cast<KY_ARCHIVE*>(data), 0, nullptr), nullptr);

  // Adopted data is ready at once and stays the caller's.
  EXPECT_EQ(files.AdoptData(nullptr), 0u);
  const uint32_t adopted = files.AdoptData(data);
  ASSERT_NE(adopted, 0u);
  EXPECT_EQ(files.PeekData(adopted), data);
  c = {adopted};
  Call(kFileSvc, 1, c);
  EXPECT_EQ(files.EntryCount(), 0u);
  kyHeapFree(data);
}

TEST_F(FileServiceTest, CloseAllAndReleaseGiveEveryArchiveBack) {
  ayk::Asm a;
  const uint32_t p1 = a.str("ARC.KYB");
  a.L("main").END();
  Play(a);
  const int32_t blocks = kyHeapBlocksInUse();
  ASSERT_NE(OpenFile(p1), 0u);
  std::vector<uint32_t> none;
  EXPECT_EQ(Call(kFileSvc, 2, none), ER_VM_CONTINUE);
  EXPECT_EQ(files.EntryCount(), 0u);
  EXPECT_EQ(kyHeapBlocksInUse(), blocks);
  // The service's release gives back what is loading too.
  std::vector<uint32_t> open{0, p1};
  ASSERT_EQ(Call(kFileSvc, 0, open), ER_VM_RETRY);
  files.Release();
  EXPECT_TRUE(files.IsReleased());
  EXPECT_FALSE(files.IsLinked());
  EXPECT_EQ(files.EntryCount(), 0u);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(kyHeapBlocksInUse(), blocks);
}

}  // namespace
