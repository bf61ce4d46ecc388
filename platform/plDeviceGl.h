// Test inspection of the OpenGL device backend: whether a device draws with
// OpenGL, reading pixels back, and the OpenGL state each draw ran with (read
// back from OpenGL and put into the device's numbering). Only tests and tools
// include this.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/plDevice.h"

bool plDeviceIsOpenGl(PlDevice* d);

// The pixels of a render-target surface (the back buffer included) as
// 0xAARRGGBB, rows from the top. False for a device without OpenGL or a
// surface that is no render target.
bool plDeviceGlReadPixels(PlDevice* d, PlSurface* s, std::vector<uint32_t>* pixels, uint32_t* width,
                          uint32_t* height);

// The OpenGL draw calls the device has made. Like draws in a row go to
// OpenGL together, as one call, when something else comes (a change of
// state, a clear, a present, a read-back).
uint64_t plDeviceGlDrawCalls(PlDevice* d);

// What OpenGL held when a draw ran, in the device's numbering.
struct PlGlAppliedState {
  uint32_t alphaBlendEnable;
  uint32_t srcBlend, destBlend, blendOp;
  uint32_t srcBlendAlpha, destBlendAlpha, blendOpAlpha;
  uint32_t zEnable, zFunc, zWriteEnable;
  uint32_t cullMode;  // PL_CULL_*, in the original's winding
  uint32_t fillMode;
  uint32_t colorWriteEnable;
  uint32_t scissorTestEnable;
  uint32_t stencilEnable;
  uint32_t alphaTestEnable, alphaFunc, alphaRef;  // the fragment stage's test
  PlViewport viewport;  // top-left origin, as the device gives it
  // Sampler 0's texture state.
  uint32_t addressU, addressV, magFilter, minFilter, mipFilter;
};
// Called after each draw's state is applied (null: off).
using PlGlDrawObserver = void (*)(const PlGlAppliedState& state, void* user);
void plDeviceGlSetDrawObserver(PlDevice* d, PlGlDrawObserver observer, void* user);
