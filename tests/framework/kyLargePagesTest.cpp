// The memory region keeps small pages, the heap's area and the draw lists
// too, whatever the system's default: a large page's first touch commits
// 2 MiB, which a run without data never fills.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "platform/plRegion.h"

namespace {

// The flags of the mapping in /proc/self/smaps that holds p ("" when none).
std::string vmFlagsAt(const void* p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long lo = 0, hi = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %n", &lo, &hi, &used) == 2 && used > 0) {
      inside = at >= lo && at < hi;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line + " ";
    }
  }
  return "";
}

bool smallPagesOnly(const void* p) {
  const std::string flags = vmFlagsAt(p);
  return flags.find(" hg ") == std::string::npos && flags.find(" nh ") != std::string::npos;
}

TEST(LargePages, TheHeapTheDrawListsAndOtherBlocksKeepSmallPages) {
  if (access("/sys/kernel/mm/transparent_hugepage/enabled", R_OK) != 0) GTEST_SKIP() << "no large pages here";
  ASSERT_TRUE(plRegionInit());
  ASSERT_EQ(kyHeapInit(8u << 20), 1);
  ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x300000), 1);
  kyDrawRingReset();
  void* block = kyHeapAlloc(64, 0);
  void* drawn = kyDrawAlloc(64);
  auto* plain = static_cast<uint8_t*>(kyAlignedAlloc(6u << 20));
  ASSERT_NE(block, nullptr);
  ASSERT_NE(drawn, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(smallPagesOnly(block)) << vmFlagsAt(block);
  EXPECT_TRUE(smallPagesOnly(drawn)) << vmFlagsAt(drawn);
  EXPECT_TRUE(smallPagesOnly(plain + (3u << 20))) << vmFlagsAt(plain + (3u << 20));
  kyAlignedFree(plain);
  kyHeapFree(block);
  kyDrawMemTerm();
  kyHeapTerm();
}

}  // namespace
