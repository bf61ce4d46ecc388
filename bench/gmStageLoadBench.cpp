// Stage loading: assembling stage 6's load list (both character lists) and
// issuing its 116 requests, then ending the loader; and one step of the
// model-set registry over 64 rows of 20 models whose builds are still
// pending (every model is polled, nothing pops).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "framework/gsTask.h"
#include "framework/kyFile.h"
#include "framework/kyMalloc.h"
#include "framework/kyRenderRequest.h"
#include "framework/kyTask.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageLoad.h"
#include "platform/plFile.h"
#include "platform/plRegion.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/stages/stageFixture.h"

namespace {

void stageListIssue(benchmark::State& state) {
  plRegionInit();
  kyHeapInit(16u << 20);
  kyTaskManagerCreate(64, 64);
  // mkdtemp replaces the X's in place, so this has to be a writable array and holds the real
  // folder name afterwards.
  char dir[] = "/tmp/gmStageLoadBenchXXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const uint16_t chars[2] = {0, 1};
  GM_LOAD_LIST parts[kGmLoadParts];
  // The list is assembled once outside the timing just to learn its paths, from which the fixture
  // files are written; gmLoadStart is what the loop times.
  gmLoadListOrder(6, chars, 1, false, parts);
  std::vector<std::string> paths;
  for (const GM_LOAD_LIST& l : parts)
    for (int32_t i = 0; i < l.count; ++i) paths.push_back(l.desc[i].path);
  stageFixtureWrite(dir, paths);
  plDataRootSet(dir);
  kyFileSysInit(0, 128, 128, 4);
  for (auto _ : state) {
    gmLoadStart(6, chars);
    benchmark::DoNotOptimize(gmLoadWork->count);
    gmLoadEnd();
    // The task pass after each end is timed too, so the figure covers start, end and one run of
    // the manager.
    kyTaskManagerRun(kyDefaultTaskManager);
  }
  // The file system ends before its data root is unset and the folder removed; the heap, set up
  // before the task manager, goes last.
  kyFileSysTerm();
  plDataRootSet(nullptr);
  std::filesystem::remove_all(dir);
  kyTaskManagerDestroy(kyDefaultTaskManager);
  kyHeapTerm();
}
BENCHMARK(stageListIssue);

void registryStep(benchmark::State& state) {
  plRegionInit();
  kyHeapInit(16u << 20);
  gmResTableCreate(4);
  KybArchive a;
  for (int i = 0; i < 20; ++i) a.members.push_back({.name = kybMemberName("M", i), .data = {0, 0, 0, 0}});
  RegionBytes file(kybWrite(a));
  GM_RES_SLOT* slot = gmResSlot(0);
  // The slot is filled by hand and points into the bytes held by file, a local that outlives the
  // gmResTableEnd call below.
  slot->data = file.data();
  slot->size = file.size();
  slot->refs = kGmResInArchive | 1;
  // A request nobody carries out keeps every model building.
  const KY_REQUEST_TICKET pending = kyRenderRequest(17, nullptr, 0);
  for (int r = 0; r < 64; ++r) {
    GM_MODEL* models = gmModelSetRegister(0, file.as<KY_ARCHIVE>(), nullptr, 0, 0, nullptr);
    // Row r is taken to be the one just registered, which holds only if the registry was empty at
    // the start; the gmModelSetReset below keeps that true for a repeated call.
    GM_MODEL_SET* row = gmModelSetRow(r);
    row->state = kGmSetBuilt;
    // With next equal to count (20 of 20) no model is left to start, and all 1,280 models wait on
    // the one shared ticket, so each step finds the same work.
    row->next = row->count;
    for (int m = 0; m < row->count; ++m) {
      models[m].flags = kGmModelBuilding;
      models[m].buildHandle = pending;
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(gmModelSetBuild());
  // The model arrays are freed while the rows still hold their pointers, so this comes before the
  // reset and before the heap ends.
  for (int r = 0; r < 64; ++r) kyHeapFree(gmModelSetRow(r)->models);
  gmModelSetReset();
  gmResTableEnd(false);
  kyHeapTerm();
}
BENCHMARK(registryStep);

}  // namespace
