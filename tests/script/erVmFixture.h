// What the script machine's tests share: the heap the threads come from, an
// assembled image placed in a data-region buffer as the file loader places
// a loaded file, a machine set up on it, and captured debug output.
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/plDebug.h"
#include "script/engine/erVm.h"
#include "tests/support/writers/stages/aykAssembler.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace vmtest {

using ayk::F;
using ayk::I;
using ayk::Idx;
using ayk::Ind;
using ayk::Loc;
using ayk::M;
using ayk::R;

inline float asFloat(uint32_t w) { return std::bit_cast<float>(w); }
inline uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

class VmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(1u << 20, 16));
    plDebugCaptureBegin();
  }
  void TearDown() override {
    if (vm) erVmClear(vm.get());
    vm.reset();
    image.reset();
    debug += plDebugCaptureEnd();
    uitest::heapAndTasksStop();
  }

  // Assembles the image, places it and sets a machine up on it (no owner,
  // so natives continue unless a test installs its own hook).
  void Load(const ayk::Asm& a, const ayk::ImageOptions& o = {.entry = nullptr, .G = 36, .Z = 4060}) {
    ayk::ImageOptions opts = o;
    if (!opts.entry) opts.entry = firstLabel;
    bytes = a.image(opts);
    image = std::make_unique<RegionBytes>(bytes);
    ASSERT_EQ(erVmCheckImage(image->data(), image->size()), nullptr);
    vm = std::make_unique<ER_VM_CONTEXT>();
    erVmInit(vm.get(), image->as<ER_AYK_HEADER>(), image->size(), nullptr);
    assembled = &a;
  }
  // A thread at a label.
  ER_VM_THREAD* Start(const char* label) { return erVmNewThread(vm.get(), assembled->addr(label)); }
  int Pass() { return erVmRunAll(vm.get()); }
  uint32_t G(uint32_t g) const { return vm->globals[g]; }
  int32_t Gi(uint32_t g) const { return static_cast<int32_t>(vm->globals[g]); }
  uint32_t Threads() const { return erVmThreadCount(vm.get()); }
  // The pool word at a label plus k.
  uint32_t PoolWord(const char* label, uint32_t k) const {
    return *erVmAddress(vm.get(), nullptr, assembled->addr(label) + k);
  }
  std::string Listing() const { return ayk::disassemble(bytes); }
  std::string Debug() {
    debug += plDebugCaptureEnd();
    plDebugCaptureBegin();
    return debug;
  }

  const char* firstLabel = "main";
  std::vector<uint8_t> bytes;
  std::unique_ptr<RegionBytes> image;
  std::unique_ptr<ER_VM_CONTEXT> vm;
  const ayk::Asm* assembled = nullptr;
  std::string debug;
};

}  // namespace vmtest
