// The gimmick light: a parallel light with an active word, which the
// breakable ground, the gears and the spikes fill for the built-in stage
// lighting (gmGmkZoneLights.h sets them by zone).
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

struct GM_GMK_LIGHT {
  QX_RGBA color;
  float intensity;
  QX_VECTOR direction;
  int32_t active;
};
