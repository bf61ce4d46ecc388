/*
 * Drives the file loader against real files in a temporary directory, both through its request
 * queue and through the synchronous load. Queue tests write files with known bytes, create
 * requests, step them with kyFileUpdate and compare the buffers and states with what was written.
 * The fixture builds the data root, heap and loader afresh around each test and takes them down in
 * reverse dependence, ending with a check that no heap block is left. Settings such as the step
 * budget and injected read errors are global, so they have to be put back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/kyFile.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "platform/plDebug.h"
#include "platform/plFile.h"
#include "platform/plRegion.h"

namespace fs = std::filesystem;

namespace {

class FileLoader : public ::testing::Test {
 protected:
  fs::path root;

  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/kyFileTestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    plDataRootSet(root.c_str());
    ASSERT_EQ(kyHeapInit(32u << 20), 1);
    kyFileSysInit(0, 128, 128, 4);
    plDebugCaptureBegin();  // failures are expected to say so; keep the log quiet
  }

  // The order matters: kyFileSysTerm frees the buffers of requests a test still holds, so the
  // block count is taken after it and before the heap itself goes. The step budget is restored
  // here because some tests lower it.
  void TearDown() override {
    plDebugCaptureEnd();
    kyFileSysTerm();
    EXPECT_EQ(kyHeapBlocksInUse(), 0);  // every buffer the loader allocated came back
    kyHeapTerm();
    plFileSetStepBudget(8u << 20);
    plDataRootSet(nullptr);
    fs::remove_all(root);
  }

  // Byte i is seed + 7 * i modulo 256, so files written with different seeds differ at every
  // index. Writing the same path again replaces the file, which the shrinking test relies on.
  std::vector<uint8_t> write(const std::string& rel, size_t size, uint8_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), size);
    return bytes;
  }

  // Compares only the file's own bytes, not the zeroed tail up to readSize. A null buffer gives
  // false, so this can be asked of a failed request too.
  static bool holds(const KY_FILE_REQUEST* r, const std::vector<uint8_t>& bytes) {
    return r->buffer && std::memcmp(r->buffer, bytes.data(), bytes.size()) == 0;
  }

  // Steps until the request leaves the queue; the number of steps taken.
  static int stepUntilDone(KY_FILE_REQUEST* r, int limit = 50) {
    int steps = 0;
    // The limit turns a request that never finishes into a failed state check in the caller
    // instead of a hang.
    while (r->state != kKyFileLoaded && r->state != kKyFileFailed && steps < limit) {
      kyFileUpdate();
      ++steps;
    }
    return steps;
  }
};

TEST_F(FileLoader, CompletesInCreationOrderOnePerStep) {
  auto a = write("A.BIN", 3000);
  auto b = write("DIR/B.BIN", 5000, 9);
  KY_FILE_REQUEST* ra = kyFileRequest("A.BIN", nullptr, nullptr);
  KY_FILE_REQUEST* rb = kyFileRequest("DIR\\B.BIN", nullptr, nullptr);
  ASSERT_NE(ra, kKyFileNoRequest);
  ASSERT_NE(rb, kKyFileNoRequest);
  EXPECT_STREQ(rb->path, "DIR/B.BIN");
  EXPECT_EQ(ra->state, kKyFileLoading);  // the queue was idle
  EXPECT_EQ(rb->state, kKyFileQueued);

  kyFileUpdate();
  EXPECT_EQ(ra->state, kKyFileLoaded);
  EXPECT_EQ(rb->state, kKyFileLoading);  // started in the step where the first completed
  EXPECT_TRUE(holds(ra, a));
  // Reads are rounded up to 2048-byte sectors: 3000 bytes take 2 sectors, 4096 bytes, and the 5000
  // bytes of B take 3, which is 6144.
  EXPECT_EQ(ra->readSize, 4096u);
  EXPECT_EQ(ra->sectors, 2u);
  EXPECT_EQ(ra->loadedBytes, 4096u);
  EXPECT_EQ(ra->ownsBuffer, 1);

  kyFileUpdate();
  EXPECT_EQ(rb->state, kKyFileLoaded);
  EXPECT_TRUE(holds(rb, b));
  EXPECT_EQ(rb->readSize, 6144u);
  kyFileRelease(ra);
  kyFileRelease(rb);
}

TEST_F(FileLoader, ZeroesTheRoundedTailOfTheRead) {
  auto a = write("A.BIN", 3000);
  // A caller's buffer needs room for the rounded read, 4096 bytes here, not just the 3000 of the
  // file. The 0xEE fill proves that the 1096 zeros behind the data were written by the loader.
  auto* mine = static_cast<uint8_t*>(kyAlignedAlloc(4096));
  std::memset(mine, 0xEE, 4096);
  KY_FILE_REQUEST* r = kyFileRequest("A.BIN", mine, nullptr);
  EXPECT_EQ(r->ownsBuffer, 0);
  stepUntilDone(r);
  ASSERT_EQ(r->state, kKyFileLoaded);
  EXPECT_EQ(r->buffer, mine);
  EXPECT_TRUE(holds(r, a));
  EXPECT_EQ(std::vector<uint8_t>(mine + 3000, mine + 4096), std::vector<uint8_t>(1096, 0));
  kyFileRelease(r);  // the caller's buffer stays the caller's
  kyAlignedFree(mine);
}

TEST_F(FileLoader, FailedRequestsDoNotHoldUpTheOnesBehind) {
  auto a = write("A.BIN", 100);
  auto c = write("C.BIN", 200);
  write(std::string(kKyFilePathMax, 'P'), 10);  // what a cut path would load
  KY_FILE_REQUEST* ra = kyFileRequest("A.BIN", nullptr, nullptr);
  KY_FILE_REQUEST* missing = kyFileRequest("MISSING.BIN", nullptr, nullptr);
  KY_FILE_REQUEST* refused = kyFileRequest("../ESCAPE.BIN", nullptr, nullptr);
  // One character over kKyFilePathMax: cut at the limit, it would name the file of P's written
  // above and load the wrong data instead of failing.
  KY_FILE_REQUEST* tooLong = kyFileRequest((std::string(kKyFilePathMax, 'P') + "Q").c_str(), nullptr, nullptr);
  KY_FILE_REQUEST* rc = kyFileRequest("C.BIN", nullptr, nullptr);

  kyFileUpdate();  // A completes, the three failures are passed over, C starts
  EXPECT_EQ(ra->state, kKyFileLoaded);
  EXPECT_EQ(missing->state, kKyFileFailed);
  EXPECT_EQ(refused->state, kKyFileFailed);
  EXPECT_EQ(tooLong->state, kKyFileFailed);
  EXPECT_EQ(tooLong->buffer, nullptr);
  EXPECT_EQ(rc->state, kKyFileLoading);
  kyFileUpdate();
  EXPECT_EQ(rc->state, kKyFileLoaded);
  EXPECT_TRUE(holds(rc, c));

  // A request that fails at creation does not stop the next one either.
  KY_FILE_REQUEST* alone = kyFileRequest("GONE.BIN", nullptr, nullptr);
  EXPECT_EQ(alone->state, kKyFileFailed);
  KY_FILE_REQUEST* next = kyFileRequest("A.BIN", nullptr, nullptr);
  EXPECT_EQ(next->state, kKyFileLoading);
  kyFileReleaseAll();
  // Ending the capture is what hands over its text; a new one is begun so that TearDown has one to
  // end.
  EXPECT_NE(plDebugCaptureEnd().find("\"MISSING.BIN\" failed"), std::string::npos);
  plDebugCaptureBegin();
}

TEST_F(FileLoader, RetriesReadErrorsAFewTimes) {
  auto a = write("A.BIN", 100);
  auto b = write("B.BIN", 100, 5);
  struct Case {
    int injected;
    int16_t state;
  };
  // The first try is not counted as a retry: kKyFileReadRetries errors still end in a load, one
  // more makes the request fail.
  for (Case c : {Case{kKyFileReadRetries, kKyFileLoaded}, Case{kKyFileReadRetries + 1, kKyFileFailed}, Case{-1, kKyFileFailed}}) {
    SCOPED_TRACE(c.injected);
    plFileInjectReadErrors("A.BIN", c.injected);
    KY_FILE_REQUEST* ra = kyFileRequest("A.BIN", nullptr, nullptr);
    KY_FILE_REQUEST* rb = kyFileRequest("B.BIN", nullptr, nullptr);
    stepUntilDone(ra);
    EXPECT_EQ(ra->state, c.state);
    EXPECT_EQ(ra->state == kKyFileLoaded, holds(ra, a));
    stepUntilDone(rb);
    EXPECT_EQ(rb->state, kKyFileLoaded);
    EXPECT_TRUE(holds(rb, b));
    kyFileReleaseAll();
    // TearDown does not clear injected errors, so any left over would reach later loads of the
    // same path.
    plFileInjectReadErrors("A.BIN", 0);
  }
}

TEST_F(FileLoader, AFileThatShrinksUnderALoadIsReadAgain) {
  write("A.BIN", 10000);
  // The read is rounded to 10240 bytes, so at 4096 a step it is still under way after the first
  // update, when the file is replaced.
  plFileSetStepBudget(4096);
  KY_FILE_REQUEST* r = kyFileRequest("A.BIN", nullptr, nullptr);
  kyFileUpdate();
  EXPECT_EQ(r->state, kKyFileLoading);
  // Seed 3 makes each byte differ from the old file's, so anything kept from the first read would
  // show up in the comparison.
  auto smaller = write("A.BIN", 5000, 3);
  stepUntilDone(r);
  ASSERT_EQ(r->state, kKyFileLoaded);  // never completed short with the old size
  EXPECT_EQ(r->readSize, 6144u);
  EXPECT_TRUE(holds(r, smaller));
  kyFileRelease(r);
}

TEST_F(FileLoader, ReleaseStopsFreesOrLeavesATakenBuffer) {
  write("BIG.BIN", 100000);
  write("A.BIN", 10);
  plFileSetStepBudget(4096);
  KY_FILE_REQUEST* big = kyFileRequest("BIG.BIN", nullptr, nullptr);
  KY_FILE_REQUEST* a = kyFileRequest("A.BIN", nullptr, nullptr);
  kyFileUpdate();
  ASSERT_EQ(big->state, kKyFileLoading);
  // The one block is BIG.BIN's buffer; a request still waiting in the queue has none yet.
  EXPECT_EQ(kyHeapBlocksInUse(), 1);
  kyFileRelease(big);  // stops the read and frees its buffer
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  stepUntilDone(a);
  ASSERT_EQ(a->state, kKyFileLoaded);

  // Setting buffer to null before the release is how a caller takes ownership; the block then has
  // to be freed with kyHeapFree.
  void* taken = a->buffer;
  a->buffer = nullptr;
  kyFileRelease(a);  // frees nothing: the buffer is the caller's now
  EXPECT_EQ(kyHeapBlocksInUse(), 1);
  kyHeapFree(taken);
  kyFileRelease(a);  // twice: ignored
  kyFileRelease(kKyFileNoRequest);
  kyFileRelease(nullptr);
}

TEST_F(FileLoader, PoolOf128) {
  write("A.BIN", 10);
  std::vector<KY_FILE_REQUEST*> held;
  for (int i = 0; i < 128; ++i) {
    held.push_back(kyFileRequest("A.BIN", nullptr, nullptr));
    ASSERT_NE(held.back(), kKyFileNoRequest) << i;
  }
  EXPECT_EQ(kyFileRequest("A.BIN", nullptr, nullptr), kKyFileNoRequest);
  // This opens the only free slot in the pool, so the next request must come back at the same
  // address.
  kyFileRelease(held[5]);
  KY_FILE_REQUEST* again = kyFileRequest("A.BIN", nullptr, nullptr);
  EXPECT_EQ(again, held[5]);
  // One request completes per step and 127 are ahead of this one, so the default limit of 50 would
  // be too low.
  stepUntilDone(again, 200);  // queued behind all the others
  EXPECT_EQ(held.back()->state, kKyFileLoaded);
  EXPECT_EQ(again->state, kKyFileLoaded);
}

TEST_F(FileLoader, HeapModeAndTaggedRequests) {
  auto a = write("A.BIN", 100);
  void* low = kyHeapAlloc(64, 0);
  kyFileSetHeapMode(5);  // taken & 3
  KY_FILE_REQUEST* r = kyFileRequestTagged(2, "A.BIN", nullptr, nullptr);
  // Put back before the check below: the request keeps the mode that was set when it was created.
  kyFileSetHeapMode(0);
  EXPECT_EQ(r->heapMode, 1);
  // The tag sits above the low 16 bits, which are all ones: tag 2 gives 0x2FFFF.
  EXPECT_EQ(r->binder, 2 * 65536 + 0xFFFF);
  stepUntilDone(r);
  ASSERT_EQ(r->state, kKyFileLoaded);
  EXPECT_TRUE(holds(r, a));
  EXPECT_GT(r->buffer, low);  // from the high end of the heap
  kyFileRelease(r);
  kyHeapFree(low);
}

TEST_F(FileLoader, SynchronousLoad) {
  auto a = write("DIR/A.BIN", 3000);
  void* low = kyHeapAlloc(64, 0);

  void* heapBuf = nullptr;
  // The lookup ignores case and accepts backslashes. Unlike readSize, the result is the exact file
  // size, not rounded to sectors.
  EXPECT_EQ(kyFileLoad("dir\\a.bin", &heapBuf, 1), 3000u);
  ASSERT_NE(heapBuf, nullptr);
  EXPECT_EQ(std::memcmp(heapBuf, a.data(), a.size()), 0);
  EXPECT_GT(heapBuf, low);  // heap mode 1: the high end
  EXPECT_EQ(kyHeapBlocksInUse(), 2);
  kyHeapFree(heapBuf);

  void* alignedBuf = nullptr;
  EXPECT_EQ(kyFileLoad("DIR/A.BIN", &alignedBuf, kKyFileLoadAligned), 3000u);
  ASSERT_NE(alignedBuf, nullptr);
  EXPECT_EQ(kyHeapBlocksInUse(), 1);  // not from the heap
  EXPECT_TRUE(plRegionContains(alignedBuf));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(alignedBuf) % 64, 0u);
  EXPECT_EQ(std::memcmp(alignedBuf, a.data(), a.size()), 0);
  kyAlignedFree(alignedBuf);

  // A non-null pointer passed in is used as the destination. The vector has exactly 3000 bytes, so
  // a read rounded to sectors would overrun it.
  std::vector<uint8_t> mine(3000);
  void* given = mine.data();
  EXPECT_EQ(kyFileLoad("DIR/A.BIN", &given, 0), 3000u);
  EXPECT_EQ(mine, a);

  void* none = nullptr;
  EXPECT_EQ(kyFileLoad("MISSING.BIN", &none, 0), 0u);
  // A single error is enough here: the synchronous load does not retry as queued requests do.
  plFileInjectReadErrors("DIR/A.BIN", 1);
  EXPECT_EQ(kyFileLoad("DIR/A.BIN", &none, kKyFileLoadAligned), 0u);
  EXPECT_EQ(none, nullptr);  // freed what it allocated
  EXPECT_EQ(kyFileLoad("DIR/A.BIN", &none, 0), 3000u);  // the injection was used up
  kyHeapFree(none);
  kyHeapFree(low);
}

TEST_F(FileLoader, NothingWithoutTheLoader) {
  kyFileSysTerm();
  write("A.BIN", 10);
  EXPECT_EQ(kyFileRequest("A.BIN", nullptr, nullptr), kKyFileNoRequest);
  kyFileUpdate();
  void* buf = nullptr;
  EXPECT_EQ(kyFileLoad("A.BIN", &buf, 0), 10u);  // the synchronous load needs no set-up
  kyHeapFree(buf);
  kyFileSysInit(0, 0, 0, 0);  // counts below 1 are taken as 1
  KY_FILE_REQUEST* r = kyFileRequest("A.BIN", nullptr, nullptr);
  EXPECT_NE(r, kKyFileNoRequest);
  // With the pool down to one slot, held by r, a second request is refused.
  EXPECT_EQ(kyFileRequest("A.BIN", nullptr, nullptr), kKyFileNoRequest);
}

TEST_F(FileLoader, SoundHookRunsBetweenServerAndRequestSteps) {
  // Static so that the hook's lambda can reach it without a capture; it is set to 0 below because
  // it outlives a single run of the test.
  static int calls;
  calls = 0;
  kyFileSetHooks({.soundStep = [] { ++calls; }});
  kyFileUpdate();
  kyFileUpdate();
  EXPECT_EQ(calls, 2);
  kyFileSetHooks({});
  kyFileUpdate();
  EXPECT_EQ(calls, 2);
}

}  // namespace
