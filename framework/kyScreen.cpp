/*
 * Derives the render size, the virtual-frame mapping and the visible range from two inputs: the
 * reduced-size flags and whether the display reaches the wide aspect.
 */
#include "framework/kyScreen.h"

KY_SCREEN kyScreen;

void kyScreenSetup(KY_SCREEN* s, float displayWidth, float displayHeight, uint32_t flags,
                   int32_t backBufferFormat) {
  const bool reduced = (flags & kKyLaunchReduced) != 0;
  s->renderWidth = reduced ? 640.0f : 1280.0f;
  s->renderHeight = reduced ? ((flags & kKyLaunchReducedTall) ? 528.0f : 480.0f) : 720.0f;
  s->displayWidth = displayWidth;
  s->displayHeight = displayHeight;
  // 1280 x 800 gives 1.6 and is wide; 1024 x 768 gives 1.33 and is not.
  const bool wide = displayWidth / displayHeight >= kKyWideAspect;
  s->widescreen = wide ? 1 : 0;
  s->frameRate = (flags & kKyLaunch50Fps) ? 50.0f : 60.0f;
  s->virtualWidth = 1280.0f;
  s->virtualHeight = 720.0f;
  s->virtualAspect = (reduced && !wide) ? 1.3333334f : 1.7777778f;
  if (reduced) {
    // The reduced target shows the 4:3 middle of the frame on a narrow display.
    s->xScale = wide ? 0.5f : 0.6666667f;
    // Virtual x 160 lands on 0 and 1120 on 640, so the middle 960 units fill the reduced target.
    s->xOffset = wide ? 0.0f : -106.66667f;
    s->yScale = s->renderHeight / 720.0f;
  } else {
    s->xScale = 1.0f;
    s->xOffset = 0.0f;
    s->yScale = 1.0f;
  }
  s->yOffset = 0.0f;
  s->flags = flags | (wide ? kKyLaunchWide : (kKyLaunchWide | kKyLaunchNarrow));
  s->backBufferFormat = backBufferFormat;
  s->depthFormat = kKyFormatD24S8;
  // A 4:3 part of a 720-high frame is 960 wide, which leaves 160 on either side.
  s->visibleLeft = wide ? 0 : 160;
  s->visibleRight = wide ? 1280 : 1120;
  s->visibleTop = 0;
  s->visibleBottom = 720;
}
