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

  // The saved-state table's initial values, in its order.
  struct StartState {
    PlRenderState state;
    uint32_t value;
  };
  static constexpr StartState kStartStates[kQxSavedRenderStates] = {
      {PL_RS_ALPHABLENDENABLE, 1}, {PL_RS_SRCBLEND, PL_BLEND_SRCALPHA}, {PL_RS_DESTBLEND, PL_BLEND_INVSRCALPHA},
      {PL_RS_BLENDOP, PL_BLENDOP_ADD}, {PL_RS_ALPHATESTENABLE, 1}, {PL_RS_ALPHAFUNC, PL_CMP_GREATER},
      {PL_RS_ALPHAREF, 0}, {PL_RS_ZENABLE, 1}, {PL_RS_ZFUNC, PL_CMP_LESSEQUAL},
      {PL_RS_ZWRITEENABLE, 1}, {PL_RS_CULLMODE, PL_CULL_CCW},
  };

  void SetUp() override {
    plHeadlessConfigReset();
    qxSetInitHooks(QX_INIT_HOOKS{});
    createDevice();
    ASSERT_EQ(qxInit(device, &params, 4, 4), 0);
    // The saved-state table outlives devices (one slot for the process):
    // every test starts with it, and the device, at the initial values, as
    // in a fresh program.
    for (const StartState& s : kStartStates) plDeviceSetRenderState(device, s.state, s.value);
    qxDeviceStateSave();
    qxDeviceStateRestore();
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
