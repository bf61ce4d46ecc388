// The resource objects' frame on the headless recording device: the device
// harness plus a private data folder, the file loader, and the render
// requests that make textures, render targets and shader pairs. frame()
// runs a whole frame as the program does: the file loader's step, the task
// pass, the list swap, then the render thread's part with the requests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyFile.h"
#include "framework/kyShaderRequest.h"
#include "framework/kyTexList.h"
#include "graphics/qxModelLink.h"
#include "platform/plDebug.h"
#include "platform/plFile.h"
#include "tests/ui/uiDeviceHarness.h"

namespace uitest {

class ResourceHarness : public DeviceHarness {
 protected:
  void SetUp() override {
    DeviceHarness::SetUp();
    char tmpl[] = "/tmp/erResourceTestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    plDataRootSet(root.c_str());
    kyFileSysInit(0, 128, 128, 4);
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
    kyFileSysTerm();
    kyTexListHooksSet({});
    for (uint32_t k = 1; k < kKyRenderRequestKinds; ++k) kyRenderRequestHandlerSet(k, nullptr);
    kyDataRelocateReset();
    plDataRootSet(nullptr);
    std::filesystem::remove_all(root);
    DeviceHarness::TearDown();
  }

  void write(const std::string& rel, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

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

  std::filesystem::path root;
  uint32_t baseTextures = 0, baseSurfaces = 0, baseAll = 0;
  int baseTargets = 0;
};

}  // namespace uitest
