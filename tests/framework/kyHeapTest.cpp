#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>
#include <vector>

#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "platform/plDebug.h"
#include "platform/plRegion.h"
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif

namespace {

constexpr uint32_t kStartUpSize = 0x8000000;
constexpr uint32_t kCapacity = kStartUpSize - 128;  // L - 64 with L = 128 MB - 64

std::vector<KY_HEAP_BLOCK> blocks() {
  std::vector<KY_HEAP_BLOCK> b;
  EXPECT_TRUE(kyHeapWalk(b)) << "block links do not point back";
  return b;
}

std::vector<int32_t> sizes() {
  std::vector<int32_t> s;
  for (const KY_HEAP_BLOCK& b : blocks()) s.push_back(b.size);
  return s;
}

uint8_t* u8(void* p) { return static_cast<uint8_t*>(p); }

class KyHeap : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(kyHeapInit(kStartUpSize), 1); }
  void TearDown() override { kyHeapTerm(); }
  uint8_t* lowData() { return kyHeapAreaStart() + 64; }
  uint8_t* lastTail() { return kyHeapAreaStart() + kStartUpSize - 64; }
};

TEST_F(KyHeap, FreshHeapIsOneFreeBlockOfTheCapacity) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(kyHeapAreaStart()) % 64, 0u);
  EXPECT_EQ(kyHeapCapacity(), kCapacity);
  auto b = blocks();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].data, lowData());
  EXPECT_EQ(b[0].size, static_cast<int32_t>(kCapacity));
  EXPECT_TRUE(plRegionContains(kyHeapAreaStart())) << "relocated data must be able to live in the heap";
}

TEST_F(KyHeap, ModesTakeFromTheirEnd) {
  struct Case {
    int mode;
    bool high;
  };
  for (Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, true}, Case{4, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.mode);
    uint8_t* p = u8(kyHeapAlloc(1, c.mode));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kyHeapBlocksInUse(), 1);
    if (c.high) {
      EXPECT_EQ(p + 64, lastTail()) << "the topmost 64 bytes";
      EXPECT_EQ(sizes(), (std::vector<int32_t>{static_cast<int32_t>(kCapacity - 128), -64}));
    } else {
      EXPECT_EQ(p, lowData());
      EXPECT_EQ(sizes(), (std::vector<int32_t>{-64, static_cast<int32_t>(kCapacity - 128)}));
    }
    kyHeapFree(p);
    EXPECT_EQ(sizes(), std::vector<int32_t>{static_cast<int32_t>(kCapacity)});
    EXPECT_EQ(kyHeapBlocksInUse(), 0);
  }
}

TEST_F(KyHeap, SizesRoundUpToWholeAlignedBlocks) {
  for (uint32_t size : {0u, 1u, 63u, 64u, 65u, 1000u, 65536u}) {
    SCOPED_TRACE(size);
    uint8_t* p = u8(kyHeapAlloc(size, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    int32_t want = static_cast<int32_t>(size == 0 ? 64 : kyAlignUp(size, 64));
    EXPECT_EQ(blocks()[0].size, -want) << "an empty request still gets a block that reads as in use";
    kyHeapFree(p);
  }
  EXPECT_EQ(kyHeapAlloc(kCapacity + 1, 0), nullptr);
  EXPECT_EQ(kyHeapAlloc(0xFFFFFFFFu, 1), nullptr) << "no wrap-around when rounding up";
  void* all = kyHeapAlloc(kCapacity, 1);
  ASSERT_EQ(all, lowData());
  EXPECT_EQ(kyHeapAlloc(1, 0), nullptr);
  EXPECT_EQ(kyHeapAlloc(1, 1), nullptr);
  kyHeapFree(all);
}

// A free block of 256 bytes between fences, at either end of the search.
TEST_F(KyHeap, RestOf64OrLessGoesWithTheBlock) {
  struct Case {
    int mode;
    uint32_t request;
    std::vector<int32_t> hole;  // the 256-byte hole afterwards, in address order
  };
  const Case cases[] = {
      {0, 192, {-256}},      {0, 193, {-256}},     {0, 256, {-256}},
      {0, 128, {-128, 64}},  {1, 192, {-256}},     {1, 128, {64, -128}},
      {0, 129, {-256}}, {1, 64, {128, -64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " request " << c.request);
    bool high = c.mode == 1;
    uint8_t* hole = u8(kyHeapAlloc(256, c.mode));
    void* fence = kyHeapAlloc(64, c.mode);
    kyHeapFree(hole);
    uint8_t* p = u8(kyHeapAlloc(c.request, c.mode));
    auto s = sizes();
    // Low end: hole, fence, rest.  High end: rest, fence, hole.
    std::vector<int32_t> got = high ? std::vector<int32_t>(s.begin() + 2, s.end())
                                    : std::vector<int32_t>(s.begin(), s.end() - 2);
    EXPECT_EQ(got, c.hole);
    bool split = c.hole.size() == 2;
    EXPECT_EQ(p, high && split ? hole + 256 - kyAlignUp(c.request, 64) : hole);
    kyHeapFree(p);
    kyHeapFree(fence);
    ASSERT_EQ(sizes(), std::vector<int32_t>{static_cast<int32_t>(kCapacity)});
  }
}

TEST_F(KyHeap, SearchPassesOverCloseFreeBlocksThatAreTooSmall) {
  // Holes of 64, 128 and 256 bytes a few hundred bytes apart, met in that
  // order from the end searched, between blocks kept in use.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    std::vector<void*> holes;
    for (uint32_t size : {64u, 128u, 256u}) {
      ASSERT_NE(kyHeapAlloc(64, mode), nullptr);
      holes.push_back(kyHeapAlloc(size, mode));
    }
    ASSERT_NE(kyHeapAlloc(64, mode), nullptr);
    for (void* h : holes) kyHeapFree(h);
    EXPECT_EQ(kyHeapAlloc(65, mode), holes[1]) << "the 64-byte hole comes first but is too small";
    EXPECT_EQ(kyHeapAlloc(129, mode), holes[2]);
    EXPECT_EQ(kyHeapAlloc(64, mode), holes[0]);
    kyHeapReset();
  }
}

TEST_F(KyHeap, EveryFreeOrderOfThreeNeighboursMergesToOneBlock) {
  for (int mode : {0, 1}) {
    std::array<int, 3> order{0, 1, 2};
    do {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " order " << order[0] << order[1] << order[2]);
      void* p[3] = {kyHeapAlloc(64, mode), kyHeapAlloc(4096, mode), kyHeapAlloc(200, mode)};
      ASSERT_EQ(kyHeapBlocksInUse(), 3);
      for (int i : order) {
        kyHeapFree(p[i]);
        blocks();  // links stay consistent after every merge
      }
      EXPECT_EQ(kyHeapBlocksInUse(), 0);
      EXPECT_EQ(sizes(), std::vector<int32_t>{static_cast<int32_t>(kCapacity)});
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_F(KyHeap, BadFreesAreRefusedWithoutHarm) {
  uint8_t* a = u8(kyHeapAlloc(256, 0));
  uint8_t* b = u8(kyHeapAlloc(256, 0));
  uint8_t* c = u8(kyHeapAlloc(64, 1));
  kyHeapFree(a);  // a is now a free block
  int onStack = 0;
  uint8_t* merged = u8(kyHeapAlloc(64, 0));  // first 64 bytes of a's hole ...
  uint8_t* mergedAway = merged + 128;        // ... and the data of the 64-byte hole behind it
  kyHeapFree(merged);                        // the two merge again: mergedAway's head is stale
  const std::vector<int32_t> before = sizes();
  const int32_t inUse = kyHeapBlocksInUse();
  struct Case {
    const char* what;
    void* p;
  };
  const Case cases[] = {
      {"double free", a},
      {"stale head of a merged block", mergedAway},
      {"inside a live block", b + 64},
      {"not 64-aligned", b + 1},
      {"below the first block", kyHeapAreaStart()},
      {"the last tail", lastTail()},
      {"outside the area", &onStack},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    plDebugCaptureBegin();
    kyHeapFree(k.p);
    std::string out = plDebugCaptureEnd();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("kyHeapFree"), std::string::npos) << out;
    EXPECT_EQ(sizes(), before);
    EXPECT_EQ(kyHeapBlocksInUse(), inUse);
  }
  plDebugCaptureBegin();
  kyHeapFree(nullptr);
  EXPECT_EQ(plDebugCaptureEnd(), "");
  kyHeapFree(b);
  kyHeapFree(c);
  plDebugCaptureBegin();
  kyHeapFree(c);  // last block in use, freed twice: the count must not go below 0
  EXPECT_NE(plDebugCaptureEnd(), "");
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  EXPECT_EQ(sizes(), std::vector<int32_t>{static_cast<int32_t>(kCapacity)});
}

// The heap keeps its records beside the area: an overrun over the 64 bytes
// between two blocks (or a program that writes there on purpose) cannot
// mislead a free into merging over whatever it wrote.
TEST_F(KyHeap, BytesWrittenBetweenBlocksChangeNothing) {
  uint8_t* a = u8(kyHeapAlloc(256, 0));
  uint8_t* b = u8(kyHeapAlloc(256, 0));
  uint8_t* c = u8(kyHeapAlloc(256, 0));
  kyHeapFree(b);
  const std::vector<int32_t> before = sizes();
  for (uint8_t* gap : {a + 256, b + 256, c + 256}) {  // each block's tail and the next one's head
#if defined(ASAN_UNPOISON_MEMORY_REGION)
    ASAN_UNPOISON_MEMORY_REGION(gap, 64);
#endif
    std::fill(gap, gap + 64, uint8_t{0x40});
#if defined(ASAN_POISON_MEMORY_REGION)
    if (kyHeapPoisoned()) ASAN_POISON_MEMORY_REGION(gap, 64);
#endif
  }
  EXPECT_EQ(sizes(), before);
  plDebugCaptureBegin();
  kyHeapFree(a);
  EXPECT_EQ(sizes(), (std::vector<int32_t>{576, -256, static_cast<int32_t>(kCapacity) - 960}));
  kyHeapFree(c);
  EXPECT_EQ(plDebugCaptureEnd(), "");
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  EXPECT_EQ(sizes(), std::vector<int32_t>{static_cast<int32_t>(kCapacity)});
}

TEST_F(KyHeap, ResetForgetsEveryBlock) {
  void* a = kyHeapAlloc(100, 0);
  kyHeapAlloc(100, 1);
  kyHeapReset();
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  EXPECT_EQ(sizes(), std::vector<int32_t>{static_cast<int32_t>(kCapacity)});
  plDebugCaptureBegin();
  kyHeapFree(a);  // its head is the area's first head again, now free
  EXPECT_NE(plDebugCaptureEnd(), "");
}

TEST(KyHeapNewDelete, EveryPointerGoesBackWhereItCameFrom) {
  ASSERT_TRUE(plRegionInit());
  const uint64_t regionBefore = plRegionBytesInUse();
  void* early = kyNew(100);  // before the heap exists: from the aligned allocator
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(early) % 64, 0u);
  EXPECT_GT(plRegionBytesInUse(), regionBefore);

  ASSERT_EQ(kyHeapInit(kStartUpSize), 1);
  const uint64_t withHeap = plRegionBytesInUse();
  void* fromHeap = kyNew(100);
  EXPECT_EQ(fromHeap, kyHeapAreaStart() + 64);
  void* empty = kyNew(0);
  EXPECT_EQ(empty, kyHeapAreaStart() + 64 + 128 + 64) << "an empty request is one block of 64";
  void* top = kyHeapAlloc(1, 1);
  EXPECT_EQ(u8(top) + 64, kyHeapAreaStart() + kStartUpSize - 64);
  void* tooBig = kyNew(kCapacity + 64);  // no room: falls back
  ASSERT_NE(tooBig, nullptr);
  EXPECT_FALSE(u8(tooBig) >= kyHeapAreaStart() && u8(tooBig) < kyHeapAreaStart() + kStartUpSize);
  EXPECT_GE(plRegionBytesInUse(), withHeap + kCapacity + 64);
  EXPECT_EQ(kyHeapBlocksInUse(), 3);

  plDebugCaptureBegin();
  kyDelete(early);
  kyDelete(tooBig);
  kyDelete(top);
  kyDelete(fromHeap);
  kyDelete(empty);
  kyDelete(nullptr);
  EXPECT_EQ(plDebugCaptureEnd(), "");
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  EXPECT_EQ(sizes(), std::vector<int32_t>{static_cast<int32_t>(kCapacity)});
  kyHeapTerm();
  EXPECT_EQ(plRegionBytesInUse(), regionBefore);
  EXPECT_EQ(kyHeapAlloc(64, 0), nullptr) << "no heap after kyHeapTerm";
}

TEST(KyHeapNewDelete, GmMemFreeIsTheHeapFree) {
  ASSERT_EQ(kyHeapInit(kStartUpSize), 1);
  gmMemFree(kyHeapAlloc(64, 1));
  gmMemFree(nullptr);
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  kyHeapTerm();
}

TEST(KyHeapAlign, AlignUp) {
  struct Case {
    uint32_t value, alignment, want;
  };
  for (Case c : {Case{0x7C, 16, 0x80}, Case{0x80, 16, 0x80}, Case{0, 64, 0}, Case{1, 64, 64}, Case{65, 64, 128},
                 Case{0x7D, 2, 0x7E}, Case{0x7C, 2, 0x7C}})
    EXPECT_EQ(kyAlignUp(c.value, c.alignment), c.want) << c.value << " to " << c.alignment;
}

// A reservation that fails above a limit, counting its tries. The offset
// hands out a start that is not 64-aligned.
struct FakeReserve {
  static inline size_t limit = 0;
  static inline size_t offset = 0;
  static inline int tries = 0;
  static void* reserve(size_t size) {
    ++tries;
    if (size > limit) return nullptr;
    return u8(plRegionAlloc(size + offset, 64)) + offset;
  }
  static void release(void* p) { plRegionFree(u8(p) - offset); }
};

class KyHeapStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeReserve::tries = 0;
    FakeReserve::offset = 0;
    kyHeapSetReserve(FakeReserve::reserve, FakeReserve::release);
  }
  void TearDown() override {
    kyHeapTerm();
    kyHeapSetReserve(nullptr, nullptr);
  }
};

TEST_F(KyHeapStartUp, ShrinksByOneKilobyteUntilItFits) {
  FakeReserve::limit = kStartUpSize - 3000;
  ASSERT_EQ(kyHeapInit(kStartUpSize), 1);
  EXPECT_EQ(FakeReserve::tries, 4);
  EXPECT_EQ(kyHeapAreaSize(), kStartUpSize - 3 * 1024u);
  EXPECT_EQ(kyHeapCapacity(), ((kStartUpSize - 3 * 1024u - 64) & ~63u) - 64);
}

TEST_F(KyHeapStartUp, UnalignedStartMovesUp) {
  FakeReserve::limit = kStartUpSize;
  FakeReserve::offset = 16;
  ASSERT_EQ(kyHeapInit(kStartUpSize), 1);
  uint8_t* start = kyHeapAreaStart();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % 64, 0u);
  // 48 bytes lost in front, then (size - 64) brought down to 64.
  EXPECT_EQ(kyHeapCapacity(), ((kStartUpSize - 48 - 64) & ~63u) - 64);
  void* top = kyHeapAlloc(64, 1);
  void* low = kyHeapAlloc(64, 0);
  EXPECT_EQ(low, start + 64);
  kyDelete(top);
  kyDelete(low);
  EXPECT_EQ(blocks().size(), 1u);
}

TEST_F(KyHeapStartUp, GivesUpAtTheFloor) {
  FakeReserve::limit = kKyHeapFloor - 1;
  plDebugCaptureBegin();
  EXPECT_EQ(kyHeapInit(kStartUpSize), 0);
  std::string out = plDebugCaptureEnd();
  EXPECT_NE(out.find("kyHeapInit: could not reserve"), std::string::npos) << out;
  EXPECT_EQ(FakeReserve::tries, static_cast<int>((kStartUpSize - kKyHeapFloor) / 1024 + 1));
  EXPECT_EQ(kyHeapCapacity(), 0u);
  EXPECT_EQ(kyHeapAlloc(64, 0), nullptr);
  void* p = kyNew(64);  // the fallback still serves
  EXPECT_NE(p, nullptr);
  kyDelete(p);

  FakeReserve::tries = 0;
  FakeReserve::limit = 0;
  EXPECT_EQ(kyHeapInit(1 << 20), 0) << "a request below the floor gets one try";
  EXPECT_EQ(FakeReserve::tries, 1);
}

TEST(KyHeapThreads, AllocAndFreeFromSeveralThreads) {
  ASSERT_EQ(kyHeapInit(kStartUpSize), 1);
  auto worker = [](int seed) {
    std::vector<void*> live;
    uint32_t r = static_cast<uint32_t>(seed);
    for (int i = 0; i < 4000; ++i) {
      r = r * 1103515245u + 12345u;
      if (live.size() < 32 && (r >> 16) % 3) {
        live.push_back(kyHeapAlloc(64 + (r >> 20) % 4096, static_cast<int>((r >> 8) & 1)));
      } else if (!live.empty()) {
        kyHeapFree(live[(r >> 16) % live.size()]);
        live.erase(live.begin() + static_cast<long>((r >> 16) % live.size()));
      }
    }
    for (void* p : live) kyHeapFree(p);
  };
  std::thread t1(worker, 1), t2(worker, 2), t3(worker, 3);
  t1.join();
  t2.join();
  t3.join();
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  EXPECT_EQ(sizes(), std::vector<int32_t>{static_cast<int32_t>(kCapacity)});
  kyHeapTerm();
}

}  // namespace

namespace {

// Blocks of one thread, each filled with its own byte: a block handed out
// twice, or records written by two threads at once, shows up as a changed
// byte or a broken walk.
class TaggedBlocks {
 public:
  explicit TaggedBlocks(uint32_t seed) : r_(seed) {}
  ~TaggedBlocks() {
    while (!live_.empty()) drop();
  }
  TaggedBlocks(const TaggedBlocks&) = delete;
  TaggedBlocks& operator=(const TaggedBlocks&) = delete;
  // One allocation or free; false when a block was not as it was left.
  bool step() {
    r_ = r_ * 1103515245u + 12345u;
    if (live_.size() < 24 && (r_ >> 16) % 3) {
      const uint32_t size = 64 + (r_ >> 20) % 2048;
      auto* p = static_cast<uint8_t*>(kyHeapAlloc(size, static_cast<int>((r_ >> 8) & 1)));
      if (!p) return false;
      const auto tag = static_cast<uint8_t>(r_ >> 24);
      std::fill(p, p + size, tag);
      live_.push_back({p, size, tag});
      return true;
    }
    return live_.empty() || drop();
  }

 private:
  struct Block {
    uint8_t* p;
    uint32_t size;
    uint8_t tag;
  };
  bool drop() {
    const Block b = live_.back();
    live_.pop_back();
    const bool intact = std::all_of(b.p, b.p + b.size, [&b](uint8_t v) { return v == b.tag; });
    kyHeapFree(b.p);
    return intact;
  }
  uint32_t r_;
  std::vector<Block> live_;
};

// After a long run on one thread the lock enters without a locked
// instruction; other threads arriving while that thread is inside must
// withdraw that and wait for it. Here that thread spends most of its time
// inside, walking a few thousand blocks, so the others meet it there.
TEST(KyHeapThreads, ThreadsArrivingWhileTheLockLeansTowardsAnother) {
  ASSERT_EQ(kyHeapInit(kStartUpSize), 1);
  std::vector<void*> scattered;
  for (int i = 0; i < 4000; ++i) scattered.push_back(kyHeapAlloc(64, i % 2));
  for (size_t i = 0; i < scattered.size(); i += 2) kyHeapFree(scattered[i]);
  std::thread([] { kyHeapFree(kyHeapAlloc(64, 0)); }).join();  // withdraws a lean left from before
  const KY_HEAP_LOCK_LEANS before = kyHeapLockLeans();
  constexpr int kRounds = 10;
  int leantRounds = 0;
  {
    TaggedBlocks mine(7);
    bool intact = true;
    std::vector<KY_HEAP_BLOCK> walked;
    for (int round = 0; round < kRounds && intact; ++round) {
      // Alone until the lock leans this way (the run it needs grows with
      // each withdrawal, up to 65536 acquisitions; each look takes the lock).
      const uint32_t leans = kyHeapLockLeans().leans;
      for (int i = 0; i < 300000 && kyHeapLockLeans().leans == leans; ++i) {
      }
      if (kyHeapLockLeans().leans != leans) ++leantRounds;
      // Two more threads arrive while this one keeps walking and allocating.
      // The first step of either withdraws the lean; from then on this
      // thread only allocates and leaves gaps (the lock is not fair), so that
      // they finish soon.
      std::atomic<int> arrived{0};
      std::atomic<int> running{2};
      std::atomic<bool> othersIntact{true};
      auto other = [&arrived, &running, &othersIntact](uint32_t seed) {
        TaggedBlocks theirs(seed);
        for (int i = 0; i < 500; ++i) {
          if (!theirs.step()) othersIntact = false;
          if (i == 0) ++arrived;
        }
        --running;
      };
      std::thread a(other, 100u + round), b(other, 200u + round);
      while (arrived.load() == 0 && intact) intact = kyHeapWalk(walked) && mine.step();
      while (running.load() > 0 && intact) {
        intact = mine.step();
        std::this_thread::yield();
      }
      a.join();
      b.join();
      intact = intact && kyHeapWalk(walked);
      EXPECT_TRUE(othersIntact) << "round " << round;
    }
    EXPECT_TRUE(intact);
  }
  const KY_HEAP_LOCK_LEANS after = kyHeapLockLeans();
  if (after.leans != 0) {  // 0 where the lock cannot lean
    EXPECT_EQ(leantRounds, kRounds);
    EXPECT_GE(after.withdrawals - before.withdrawals, static_cast<uint32_t>(kRounds));
  }
  for (size_t i = 1; i < scattered.size(); i += 2) kyHeapFree(scattered[i]);
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  EXPECT_EQ(sizes(), std::vector<int32_t>{static_cast<int32_t>(kCapacity)});
  kyHeapTerm();
}

}  // namespace

// Under AddressSanitizer a freed block's data and every head and tail record
// are poisoned: a read through a stale pointer, or past a block's end into its
// tail, is reported where it happens instead of reading whatever lies there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KY_HEAP_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KY_HEAP_TEST_ASAN)
#define KY_HEAP_TEST_ASAN 1
#endif

class KyHeapDeathTest : public KyHeap {
 protected:
  void SetUp() override {
    kyHeapPoisonSet(1);
    KyHeap::SetUp();
  }
  void TearDown() override {
    KyHeap::TearDown();
    kyHeapPoisonSet(kKyHeapPoisonDefault);
  }
};

TEST_F(KyHeapDeathTest, StaleAndOverrunningReadsAreReported) {
#if !defined(KY_HEAP_TEST_ASAN)
  GTEST_SKIP() << "needs the AddressSanitizer build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(kyHeapPoisoned());
  volatile uint8_t* p = u8(kyHeapAlloc(200, 0));
  volatile uint8_t* kept = u8(kyHeapAlloc(64, 0));
  p[0] = 1;
  p[255] = 2;  // the whole 256-byte block is the caller's
  EXPECT_DEATH(static_cast<void>(p[256]), "use-after-poison") << "the tail record";
  EXPECT_DEATH(static_cast<void>(p[-1]), "use-after-poison") << "the head record";
  kyHeapFree(const_cast<uint8_t*>(p));
  EXPECT_DEATH(static_cast<void>(p[0]), "use-after-poison") << "a freed block";
  EXPECT_DEATH(static_cast<void>(p[100] = 3), "use-after-poison") << "a write to a freed block";
  kept[63] = 4;  // a neighbour still in use stays open
  // Handed out again, the same bytes are open again.
  volatile uint8_t* again = u8(kyHeapAlloc(256, 0));
  ASSERT_EQ(again, p);
  again[0] = 5;
  again[255] = 6;
  kyHeapReset();
  EXPECT_DEATH(static_cast<void>(kept[0]), "use-after-poison") << "a block forgotten by the reset";
#endif
}
