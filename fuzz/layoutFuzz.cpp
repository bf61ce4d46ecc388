// "KYA" layouts as the loader hands them over: relocation, then what the
// layout objects and clips do with a file: an instance per track and per
// object (with its siblings), advanced over several frames and segment ends,
// evaluated, collected, sorted and drawn on the headless device (as a DRAW
// task or as recorded primitive batches).
#include <algorithm>

#include "framework/kyDraw.h"
#include "framework/kyScreen.h"
#include "fuzz/fuzzSupport.h"
#include "ui/dmLayout.h"

namespace {

constexpr uint32_t kMaxInstances = 6;
// Frame steps as the game's owners take them: single frames, a pause, a
// slowed step, and jumps far past every segment's end.
constexpr float kSteps[] = {1.0f, 0.0f, 0.5f, 1.0f, 13.25f, 1.0f, 400.0f, 1.0f, 1.0e6f, 1.0f};

void play(DM_LAYOUT_NODE* node) {
  if (!node) return;
  for (float dt : kSteps) {
    dmLayoutAdvance(node, dt);
    dmLayoutEval(node);
    dmLayoutCollect(node);
    dmLayoutIsDone(node);
  }
  dmLayoutFindNode(node, 0);
  dmLayoutFindObjNode(node, 1);
  dmLayoutSetTime(node, 2.5f);
  dmLayoutEval(node);
  dmLayoutCollect(node);
  dmLayoutSortDrawList();
  dmLayoutSubmit();
  dmLayoutDrawCount = 0;
  fuzzRenderPass();
  dmLayoutUncollect(node);
  dmLayoutDestroy(node);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  static const bool started = [] {
    fuzzDeviceStart();
    dmLayoutPoolsCreate(512, 768, 256, 32);
    dmLayoutClearGlobals();
    kyScreen = KY_SCREEN{};
    return true;
  }();
  (void)started;
  FuzzInput input;
  FuzzRegionCopy block(data, size);
  // A refused file reaches the player too (an archive lookup finds it all
  // the same): creation must refuse it. The player takes no size, so it
  // reads the header of whatever it is given.
  const bool relocated = dmLayoutRelocate(block.data(), block.size()) == 1;
  const auto* file = block.as<DM_LAYOUT_FILE>();
  if (!relocated) {
    if (size < sizeof(DM_LAYOUT_FILE)) return 0;
    if (dmLayoutCreate(file, 0, 0) || dmLayoutCreateObjEx(file, 0, 0, 1)) __builtin_trap();
    return 0;
  }
  // Both ways of drawing, chosen by the file's size: a DRAW task that draws
  // the collected items, or primitive batches recorded on the game thread.
  dmLayoutCommandMode = int32_t(size & 1);
  dmLayoutCommandKey = kKyDrawKeyFirst;
  for (uint32_t t = 0; t < std::min(file->trackCount, kMaxInstances); ++t) play(dmLayoutCreate(file, int32_t(t), 0));
  for (uint32_t o = 0; o < std::min(file->objectCount, kMaxInstances); ++o)
    play(dmLayoutCreateObjEx(file, int32_t(o), 0, o & 1));
  // Nothing may outlive its file.
  dmLayoutPoolsReset();
  return 0;
}
