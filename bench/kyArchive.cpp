// Relocating "#KYB" archives and finding their members.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"

namespace {

std::string memberName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "STAGE\\MEMBER%04d.DDS", i);
  return name;
}

std::vector<uint8_t> archiveOf(int members) {
  KybArchive spec;
  for (int i = 0; i < members; ++i)
    spec.members.push_back({.name = memberName(i), .data = std::vector<uint8_t>(64, static_cast<uint8_t>(i))});
  return kybWrite(spec);
}

// One pass of relocation over a fresh copy each time (the copy is not timed).
template <int (*Relocate)(void*, uint32_t)>
void BM_Relocate(benchmark::State& state) {
  const auto file = archiveOf(static_cast<int>(state.range(0)));
  RegionBytes block(file);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(block.data(), file.data(), file.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(Relocate(block.data(), block.size()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

int relocateOnly(void* block, uint32_t size) {
  return kyArchiveRelocate(static_cast<KY_ARCHIVE*>(block), size);
}

BENCHMARK_TEMPLATE(BM_Relocate, relocateOnly)->Arg(100)->Arg(1000);
BENCHMARK_TEMPLATE(BM_Relocate, kyDataRelocate)->Arg(100)->Arg(1000);

// Finds every member by base name in turn: on average half the archive is scanned.
void BM_FindByName(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  RegionBytes block(archiveOf(n));
  kyDataRelocate(block.data(), block.size());
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(memberName(i).substr(6));  // behind "STAGE\"
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kyArchiveFind(block.as<KY_ARCHIVE>(), names[next].c_str(), nullptr));
    if (++next == names.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindByName)->Arg(100)->Arg(1000);

// A name that is not there: the whole archive is scanned.
void BM_FindMissing(benchmark::State& state) {
  RegionBytes block(archiveOf(static_cast<int>(state.range(0))));
  kyDataRelocate(block.data(), block.size());
  for (auto _ : state) benchmark::DoNotOptimize(kyArchiveFind(block.as<KY_ARCHIVE>(), "ABSENT.DDS", nullptr));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindMissing)->Arg(1000);

// Walks all members of one extension with `after`; each step rescans for `after`.
void BM_FindExtWalk(benchmark::State& state) {
  RegionBytes block(archiveOf(static_cast<int>(state.range(0))));
  kyDataRelocate(block.data(), block.size());
  for (auto _ : state) {
    void* at = nullptr;
    while ((at = kyArchiveFindExt(block.as<KY_ARCHIVE>(), "DDS", at, nullptr))) benchmark::DoNotOptimize(at);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindExtWalk)->Arg(100)->Arg(1000);

}  // namespace
