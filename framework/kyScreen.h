// The screen record: render size, display size, and the mapping of the
// virtual 1280 x 720 frame that all 2D game code uses onto the render target.
#pragma once
#include <cstdint>

#include "platform/plWindow.h"

// Launch flags (kept in KY_SCREEN::flags).
enum : uint32_t {
  kKyLaunchFullScreen = 0x1,   // start in full screen
  kKyLaunchWide = 0x20,        // 16:9 layout; set again from the display's aspect
  kKyLaunchNarrow = 0x40,      // 4:3 layout (with 0x20); set again on a display below 16:11
  kKyLaunchReduced = 0x80,     // reduced render size, 640 wide
  kKyLaunchReducedTall = 0x100,  // reduced render height 528 instead of 480 (only with 0x80)
  kKyLaunch50Fps = 0x200,      // the game runs at 50 frames a second
};

// Formats of the back buffer and the depth buffer, by the device's numbering.
constexpr int32_t kKyFormatX8R8G8B8 = 22;
constexpr int32_t kKyFormatD24S8 = 75;

// The narrowest display aspect that counts as wide.
constexpr float kKyWideAspect = 16.0f / 11.0f;

struct KY_SCREEN {
  float renderWidth = 1280.0f, renderHeight = 720.0f;
  float displayWidth = 1280.0f, displayHeight = 720.0f;
  int32_t widescreen = 1;  // display width / height >= 16/11
  float frameRate = 60.0f;
  float virtualWidth = 1280.0f, virtualHeight = 720.0f;
  float virtualAspect = 1.7777778f;
  // Virtual frame to render target: x' = x * xScale + xOffset, y' = y * yScale + yOffset.
  float xScale = 1.0f, yScale = 1.0f, xOffset = 0.0f, yOffset = 0.0f;
  PlWindowHandle window = 0;
  uint32_t flags = 0;  // launch flags
  int32_t backBufferFormat = kKyFormatX8R8G8B8;
  int32_t depthFormat = kKyFormatD24S8;
  // The part of the virtual frame the display shows; the maxima are exclusive.
  int32_t visibleLeft = 0, visibleTop = 0, visibleRight = 1280, visibleBottom = 720;
};

extern KY_SCREEN kyScreen;

// Fills screen from the display size and the launch flags, and sets the
// layout bits of the flags from the display's aspect (0x20 when wide, 0x60
// otherwise). The window handle is left as it was.
void kyScreenSetup(KY_SCREEN* screen, float displayWidth, float displayHeight, uint32_t flags,
                   int32_t backBufferFormat);
