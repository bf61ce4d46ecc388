// The far map's lights: a light record in one of three forms (a table light
// of kind, colour and direction; a point light; the ambient colour) that the
// render thread loads into the graphics library's slots. Lights are set
// afresh every render pass, so owners apply their records in each pass that
// draws with them.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

// Forms of a far-map light.
enum : int32_t {
  kGmMapLightParallel = 1,  // a table light: colour and direction
  kGmMapLightPoint = 3,     // colour, position and range
  kGmMapLightAmbient = 19,  // the ambient colour (no slot)
};

struct GM_MAP_LIGHT {
  int32_t kind;
  int32_t slot;  // 0..7; not read for the ambient colour
  QX_RGBA colour;
  float intensity;
  QX_VECTOR vec;  // direction (parallel) or position (point)
  float range;    // point lights: the fall-off end
};

// Render thread: loads the light into its slot and switches it on, or sets
// the ambient colour. A slot of 8 or more, or another kind, does nothing.
void gmMapLightApply(const GM_MAP_LIGHT& light);
