// The heap against a plain first-fit model: a list of blocks in address order,
// searched block by block from either end. A long seeded run of allocations,
// frees, double frees and foreign frees must give the same pointer, the same
// refusal and the same blocks and counts after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "platform/plDebug.h"
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif

namespace {

// Zeroes the data of the heap's single free block. Under AddressSanitizer the
// heap keeps free data poisoned, so it is opened for the write and closed again.
void zeroFreeData(uint8_t* data, size_t n) {
#if defined(ASAN_POISON_MEMORY_REGION)
  ASAN_UNPOISON_MEMORY_REGION(data, n);
  std::memset(data, 0, n);
  if (kyHeapPoisoned()) ASAN_POISON_MEMORY_REGION(data, n);
#else
  std::memset(data, 0, n);
#endif
}

// Offsets are data offsets from the area start; sizes are negative in use.
class FirstFitModel {
 public:
  explicit FirstFitModel(uint32_t capacity) : capacity_(capacity) { reset(); }

  void reset() {
    blocks_ = {{64, static_cast<int32_t>(capacity_)}};
    inUse_ = 0;
  }

  // Data offset of the new block, or 0 for no room.
  uint32_t alloc(uint64_t size, bool fromHigh) {
    uint64_t n = size == 0 ? 64 : (size + 63) & ~uint64_t{63};
    if (n > capacity_) return 0;
    size_t count = blocks_.size();
    for (size_t k = 0; k < count; ++k) {
      size_t i = fromHigh ? count - 1 - k : k;
      Block& b = blocks_[i];
      if (b.size < 0 || static_cast<uint64_t>(b.size) < n) continue;
      ++inUse_;
      if (static_cast<uint64_t>(b.size) <= n + 64) {
        b.size = -b.size;
        return b.offset;
      }
      // Two blocks with a tail and a head (64 bytes) between them.
      const uint32_t used = static_cast<uint32_t>(n);
      const uint32_t rest = static_cast<uint32_t>(b.size) - used - 64;
      const uint32_t offset = b.offset;
      b.size = fromHigh ? static_cast<int32_t>(rest) : -static_cast<int32_t>(used);
      Block second = fromHigh ? Block{offset + rest + 64, -static_cast<int32_t>(used)}
                              : Block{offset + used + 64, static_cast<int32_t>(rest)};
      blocks_.insert(blocks_.begin() + static_cast<long>(i) + 1, second);
      return fromHigh ? second.offset : offset;
    }
    return 0;
  }

  // Data bytes of the block at offset; 0 when there is none.
  uint32_t sizeAt(uint32_t offset) const {
    for (const Block& b : blocks_)
      if (b.offset == offset) return static_cast<uint32_t>(b.size < 0 ? -b.size : b.size);
    return 0;
  }

  // False when offset is not a block in use.
  bool release(uint32_t offset) {
    size_t i = 0;
    while (i < blocks_.size() && blocks_[i].offset != offset) ++i;
    if (i == blocks_.size() || blocks_[i].size > 0) return false;
    --inUse_;
    blocks_[i].size = -blocks_[i].size;
    if (i + 1 < blocks_.size() && blocks_[i + 1].size > 0) {
      blocks_[i].size += blocks_[i + 1].size + 64;
      blocks_.erase(blocks_.begin() + static_cast<long>(i) + 1);
    }
    if (i > 0 && blocks_[i - 1].size > 0) {
      blocks_[i - 1].size += blocks_[i].size + 64;
      blocks_.erase(blocks_.begin() + static_cast<long>(i));
    }
    return true;
  }

  struct Block {
    uint32_t offset;
    int32_t size;
  };
  const std::vector<Block>& blocks() const { return blocks_; }
  int32_t inUse() const { return inUse_; }

 private:
  uint32_t capacity_;
  std::vector<Block> blocks_;
  int32_t inUse_ = 0;
};

std::string refusal(void* p) {
  char line[96];
  std::snprintf(line, sizeof line, "kyHeapFree: %p is not a heap block in use; not freed\n", p);
  return line;
}

struct HeapRun {
  uint32_t heapSize;
  uint32_t seed;
  int steps;
  size_t liveTarget;  // frees win over allocations above this many live blocks
  bool fillsUp;       // the run must meet allocations that find no room
};

void PrintTo(const HeapRun& run, std::ostream* os) {
  *os << run.heapSize << " bytes, seed " << run.seed;
}

class KyHeapFirstFit : public ::testing::TestWithParam<HeapRun> {
 protected:
  void TearDown() override { kyHeapTerm(); }
};

TEST_P(KyHeapFirstFit, EveryStepMatchesTheModel) {
  const HeapRun run = GetParam();
  ASSERT_EQ(kyHeapInit(run.heapSize), 1);
  uint8_t* start = kyHeapAreaStart();
  FirstFitModel model(kyHeapCapacity());
  // The area may hold records of earlier heaps: start from zeroed data so a
  // foreign pointer meets only what this run wrote.
  zeroFreeData(start + 64, kyHeapCapacity());

  std::mt19937 rng(run.seed);
  auto below = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  std::vector<uint32_t> live;       // data offsets in use
  std::vector<uint32_t> freed;      // recently freed offsets not handed out since
  std::vector<void*> fallback;      // kyNew blocks that found no room in the heap
  int noRoom = 0, refused = 0;

  auto forget = [](std::vector<uint32_t>& v, uint32_t offset) { std::erase(v, offset); };
  auto remember = [&freed](uint32_t offset) {
    if (freed.size() == 256) freed.erase(freed.begin());
    freed.push_back(offset);
  };
  auto compare = [&](int step) {
    std::vector<KY_HEAP_BLOCK> got;
    ASSERT_TRUE(kyHeapWalk(got)) << "step " << step;
    const auto& want = model.blocks();
    ASSERT_EQ(got.size(), want.size()) << "step " << step;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].data - start, want[i].offset) << "step " << step << " block " << i;
      ASSERT_EQ(got[i].size, want[i].size) << "step " << step << " block " << i;
    }
    ASSERT_EQ(kyHeapBlocksInUse(), model.inUse()) << "step " << step;
    ASSERT_EQ(kyHeapCapacity(), run.heapSize - 128) << "step " << step;
  };
  // Frees p through one of the heap's free calls; want is the model's verdict.
  // kyDelete sends pointers outside the area to the aligned allocator, so
  // those go to the heap's own free only.
  auto freeAndCheck = [&](void* p, bool want, int step) {
    auto* b = static_cast<uint8_t*>(p);
    const bool inArea = b >= start && b < start + run.heapSize;
    plDebugCaptureBegin();
    switch (below(3)) {
      case 0: kyHeapFree(p); break;
      case 1: inArea ? kyDelete(p) : kyHeapFree(p); break;
      default: gmMemFree(p); break;
    }
    std::string out = plDebugCaptureEnd();
    EXPECT_EQ(out, want ? "" : refusal(p)) << "step " << step;
    if (!want) ++refused;
  };

  for (int step = 0; step < run.steps; ++step) {
    if (below(1000) == 0) {  // now and then a reset with many free blocks to forget
      kyHeapReset();
      model.reset();
      live.clear();
      freed.clear();
      // Blocks in use before the reset left heads behind that still read as
      // in use; this run's foreign pointers must meet only what it wrote.
      zeroFreeData(start + 64, kyHeapCapacity());
      compare(step);
      if (HasFatalFailure()) return;
      continue;
    }
    const uint32_t what = below(100);
    const bool wantFree = !live.empty() && (live.size() > run.liveTarget ? what < 60 : what < 30);
    if (what >= 96 && !freed.empty()) {  // double free
      uint32_t offset = freed[below(static_cast<uint32_t>(freed.size()))];
      ASSERT_FALSE(model.release(offset));
      freeAndCheck(start + offset, false, step);
    } else if (what >= 92 && !live.empty()) {  // foreign pointers
      const uint32_t offset = live[below(static_cast<uint32_t>(live.size()))];
      const uint32_t lastTail = run.heapSize - 64;
      uint32_t pOffset = 0;
      switch (below(4)) {
        case 0: pOffset = offset + 1 + below(63); break;                              // not 64-aligned
        case 1: pOffset = std::min(offset + 64 * (1 + below(4)), lastTail); break;  // inside a block or past it
        case 2: pOffset = 0; break;                                                   // in front of the first block
        default: pOffset = lastTail; break;
      }
      int local = 0;
      void* p = below(8) == 0 ? static_cast<void*>(&local) : start + pOffset;  // or another object altogether
      if (p == &local || !model.release(pOffset)) {
        freeAndCheck(p, false, step);
      } else {  // an inner pointer that is itself the start of a live block
        freeAndCheck(p, true, step);
        forget(live, pOffset);
        remember(pOffset);
      }
    } else if (what >= 90) {  // fallback blocks and null go back without a word
      plDebugCaptureBegin();
      if (!fallback.empty()) {
        kyDelete(fallback.back());
        fallback.pop_back();
      }
      kyHeapFree(nullptr);
      EXPECT_EQ(plDebugCaptureEnd(), "") << "step " << step;
    } else if (wantFree) {
      size_t k = below(static_cast<uint32_t>(live.size()));
      uint32_t offset = live[k];
      ASSERT_TRUE(model.release(offset));
      freeAndCheck(start + offset, true, step);
      live[k] = live.back();
      live.pop_back();
      remember(offset);
    } else {
      uint32_t size = 0;
      switch (below(6)) {
        case 0: size = below(200); break;
        case 1: size = 64 * (1 + below(16)); break;
        case 2: size = 1 + below(8192); break;
        case 3: size = 1 + below(65536); break;
        case 4: size = kyHeapCapacity() - 64 * below(4) + 64 * below(2); break;  // around the whole heap
        default: size = below(2) ? 0xFFFFFFFFu : 200000 + below(400000); break;
      }
      const int modes[] = {0, 1, 2, 3, 4, -1};
      const int mode = modes[below(6)];
      const bool viaNew = below(4) == 0 && size < (1u << 20);  // the fallback must be able to serve
      const bool fromHigh = !viaNew && (mode == 1 || mode == 3);
      const uint32_t want = model.alloc(size, fromHigh);
      uint8_t* p = static_cast<uint8_t*>(viaNew ? kyNew(size) : kyHeapAlloc(size, mode));
      if (!want) {
        if (size <= 65536) ++noRoom;
        if (viaNew) {
          ASSERT_NE(p, nullptr);
          EXPECT_FALSE(p >= start && p < start + run.heapSize) << "step " << step << ": no room means the fallback";
          fallback.push_back(p);
        } else {
          EXPECT_EQ(p, nullptr) << "step " << step;
        }
      } else {
        ASSERT_EQ(p - start, want) << "step " << step << " size " << size << " mode " << mode;
        live.push_back(want);
        forget(freed, want);
        // Data as a program leaves it: a head read inside it is never in use.
        std::memset(p, 0x11, model.sizeAt(want));
      }
    }
    compare(step);
    if (HasFatalFailure()) return;
  }
  for (void* p : fallback) kyDelete(p);
  EXPECT_GT(refused, run.steps / 20);
  if (run.fillsUp) {
    EXPECT_GT(noRoom, run.steps / 100) << "the run never filled the heap";
  }
}

INSTANTIATE_TEST_SUITE_P(HeapSizes, KyHeapFirstFit,
                         ::testing::Values(HeapRun{256, 1, 2000, 4, true},          // room for one block
                                           HeapRun{64 << 10, 2, 10000, 40, true},   // full most of the time
                                           HeapRun{1 << 20, 3, 15000, 120, true},   // fills up now and then
                                           HeapRun{16 << 20, 4, 12000, 300, false},
                                           HeapRun{0x8000000, 5, 6000, 600, false}),
                         [](const ::testing::TestParamInfo<HeapRun>& info) {
                           return "Bytes" + std::to_string(info.param.heapSize);
                         });

}  // namespace
