// The water ripples' own pixel shaders (shader assembly, assembled once):
// the normal map from the height field, the strip's flat colour and its
// decay. They share the post effects' pass-through vertex shader.
#pragma once
#include <cstdint>

#include "game/manager/effects/gmPfxShader.h"

enum GmRippleShader : int32_t {
  kGmRippleShNormal = 0,  // c0 = (0.2, -0.2, 0, 0): texel spacing
  kGmRippleShColour,      // c0 = the colour
  kGmRippleShDecay,       // red - 1/256, saturated; alpha 1
  kGmRippleShCopy,        // the texture as it is
  kGmRippleShaderCount,
};

GM_PFX_SHADER_CODE gmRippleShaderCode(int32_t which);
