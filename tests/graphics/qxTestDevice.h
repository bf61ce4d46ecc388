// A headless device with the graphics library started on it, for the tests
// of the device state and the textures.
#pragma once
#include <gtest/gtest.h>

#include "graphics/qxDevice.h"
#include "platform/plDevice.h"
#include "platform/plDeviceRecord.h"

class QxDeviceTest : public ::testing::Test {
 protected:
  // Caps of the next device: shader model 3 unless a test says otherwise.
  static void setShaderVersions(uint32_t vs, uint32_t ps) {
    plHeadlessConfig().caps.vertexShaderVersion = vs;
    plHeadlessConfig().caps.pixelShaderVersion = ps;
  }

  void createDevice() {
    params = PlPresentParams{};
    params.backBufferWidth = 1280;
    params.backBufferHeight = 720;
    params.windowed = true;
    params.enableAutoDepthStencil = true;
    params.autoDepthStencilFormat = PL_FMT_D24S8;
    ASSERT_TRUE(plSucceeded(plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &params, &device)));
  }

  void SetUp() override {
    plHeadlessConfigReset();
    qxSetInitHooks(QX_INIT_HOOKS{});
    createDevice();
    ASSERT_EQ(qxInit(device, &params, 4, 4), 0);
  }

  void TearDown() override {
    qxSetInitHooks(QX_INIT_HOOKS{});
    if (device) plDeviceRelease(device);
    device = nullptr;
    plHeadlessConfigReset();
  }

  PlStateMirror& mirror() { return plDeviceRecord(device).state; }
  uint32_t rs(PlRenderState s) { return mirror().renderState[s]; }
  uint32_t samp(uint32_t stage, PlSamplerState s) { return mirror().samplerState[stage][s]; }

  // A 2D texture made straight on the device.
  PlTexture* makeTexture(uint32_t w = 4, uint32_t h = 4) {
    PlTexture* t = nullptr;
    EXPECT_TRUE(plSucceeded(plDeviceCreateTexture(device, w, h, 1, 0, PL_FMT_A8R8G8B8, PL_POOL_MANAGED, &t)));
    return t;
  }

  PlPresentParams params{};
  PlDevice* device = nullptr;
};
