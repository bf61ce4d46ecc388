// The water-ripple target as the block map's water pieces see it: whether
// it exists, the column test of its wetness counters and the draw data it
// hands out each frame. The ripple target installs its view while it exists
// (game/manager/effects/gmRipple.h); null while there is none, so every water piece
// draws without its water pass. Tests may install a recording view.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct KY_RENDER_TARGET;

// What the water pieces bind, in the frame's draw data: the light matrix,
// the wetness strip and the pattern target, the strip's level span
// (2 x strip width) and the bottom level (the water line of the pass).
struct GM_RIPPLE_DRAW_DATA {
  KY_MATRIX lightMatrix;
  const KY_RENDER_TARGET* strip;
  const KY_RENDER_TARGET* pattern;
  int32_t size;
  int32_t bottom;
};

struct GM_RIPPLE_VIEW {
  // 1 when the wetness counter of the row holding level y is not 0.
  int (*columnMarked)(int32_t y);
  // This frame's draw data, or null when the frame's draw list is full.
  GM_RIPPLE_DRAW_DATA* (*drawData)();
};
extern const GM_RIPPLE_VIEW* gmRippleView;

bool gmRippleViewExists();
// 0 without a target.
int gmRippleViewColumnMarked(int32_t y);
// Null without a target.
GM_RIPPLE_DRAW_DATA* gmRippleViewDrawData();
