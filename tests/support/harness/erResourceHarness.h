// The resource objects' frame on the headless recording device: the device
// harness plus a private data folder, the file loader, and the render
// requests that make textures, render targets and shader pairs. frame()
// runs a whole frame as the program does: the file loader's step, the task
// pass, the list swap, then the render thread's part with the requests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyFile.h"
#include "framework/kyShaderRequest.h"
#include "framework/kyTexList.h"
#include "graphics/qxModelLink.h"
#include "platform/plDebug.h"
#include "platform/plFile.h"
#include "tests/support/harness/uiDataFolder.h"
#include "tests/support/harness/uiDeviceHarness.h"

namespace uitest {

class ResourceHarness : public DeviceHarness {
 protected:
  void SetUp() override {
    DeviceHarness::SetUp();
    ASSERT_NO_FATAL_FAILURE(data.startTemp());
    kyDataRelocateReset();
    kyTexListRequestsInstall();
    qxModelLinkInstall();
    kyShaderRequestsInstall();
    baseTextures = plDeviceLiveCount(device, PL_RTYPE_TEXTURE);
    baseSurfaces = plDeviceLiveCount(device, PL_RTYPE_SURFACE);
    baseAll = plDeviceLiveCount(device);
    baseTargets = kyRenderTargetRegistryCount();
  }
  void TearDown() override {
    data.stop();
    kyTexListHooksSet({});
    for (uint32_t k = 1; k < kKyRenderRequestKinds; ++k) kyRenderRequestHandlerSet(k, nullptr);
    kyDataRelocateReset();
    DeviceHarness::TearDown();
  }

  void write(const std::string& rel, const std::vector<uint8_t>& bytes) { data.write(rel, bytes); }

  static void fullFrame() {
    kyFileUpdate();
    frame();
  }
  // Frames until done() holds (at most limit); the count, -1 when it never did.
  template <typename F>
  static int framesUntil(F done, int limit = 12) {
    for (int i = 1; i <= limit; ++i) {
      fullFrame();
      if (done()) return i;
    }
    return -1;
  }

  // Nothing the tests made is left on the device or in the registry.
  void expectNothingLeft() {
    EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_TEXTURE), baseTextures);
    EXPECT_EQ(plDeviceLiveCount(device, PL_RTYPE_SURFACE), baseSurfaces);
    EXPECT_EQ(plDeviceLiveCount(device), baseAll);
    EXPECT_EQ(kyRenderTargetRegistryCount(), baseTargets);
  }

  DataFolder data;
  uint32_t baseTextures = 0, baseSurfaces = 0, baseAll = 0;
  int baseTargets = 0;
};

}  // namespace uitest
