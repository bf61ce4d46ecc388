// Shared set-up of the layout player tests: the player's pools at their
// start-up sizes (for every test that plays layouts), and the LayoutFixture
// of the player's own tests: the heap, draw lists, the DRAW task manager
// and the pools; layout files from the fixture writer, relocated in
// data-region blocks.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "framework/kyScreen.h"
#include "platform/plRegion.h"
#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/harness/uiFrameEnv.h"
#include "ui/dmLayout.h"

namespace uitest {
// The layout player's pools at their start-up sizes, with no globals left
// from an earlier layout.
inline void layoutPoolsStart() {
  dmLayoutPoolsCreate(512, 768, 256, 32);
  dmLayoutClearGlobals();
}
inline void layoutPoolsStop() {
  dmLayoutPoolsFree();
  dmLayoutClearGlobals();
}
}  // namespace uitest

class LayoutFixture {
 protected:
  void layoutSetUp() {
    ASSERT_TRUE(plRegionInit());
    ASSERT_EQ(kyHeapInit(16u << 20), 1);
    ASSERT_NO_FATAL_FAILURE(uitest::drawListsStart());
    kyRenderExecutorsInstall();
    uitest::layoutPoolsStart();
    dmLayoutTexList = nullptr;
    kyScreen = KY_SCREEN{};
  }
  void layoutTearDown() {
    uitest::layoutPoolsStop();
    uitest::drawListsStop();
    kyHeapTerm();
  }

  // A relocated copy of the file, kept for the test's length.
  const DM_LAYOUT_FILE* load(const KyaFile& f) {
    files.push_back(std::make_unique<RegionBytes>(kyaWrite(f)));
    RegionBytes& b = *files.back();
    EXPECT_EQ(dmLayoutRelocate(b.data(), b.size()), 1);
    return b.as<DM_LAYOUT_FILE>();
  }

  // Closes the recording list and carries out its key-0x1000000 commands
  // and the DRAW tasks, as a render pass does.
  static void renderPass() {
    kyDrawListSwap();
    kyDrawListAcquire();
    kyRenderFrameReset();
    kyRenderStateNewPass();
    uitest::renderPassDraw();
  }

  std::vector<std::unique_ptr<RegionBytes>> files;
};

// Key and channel helpers.
inline KyaChannel chan(uint32_t length, std::vector<KyaKey> keys) {
  return KyaChannel{length, std::move(keys)};
}
// A segment showing a quad of the given rectangle at a fixed position.
inline KyaSegment quadAt(float x, float y, float z, float half = 10.0f, uint32_t length = 60) {
  KyaSegment s;
  s.length = length;
  s.left = -half, s.top = -half, s.right = half, s.bottom = half;
  s.transform = KyaBlock{0, {chan(0, {}), chan(length, {{0, 0, kyaPos(x, y, z)}})}};
  return s;
}
