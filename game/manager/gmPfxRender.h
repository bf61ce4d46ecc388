// The post effects' executors on the render thread (forwarded by the object
// layer's draw-command table) and the quads they draw.
#pragma once
#include <array>
#include <cstdint>

#include "game/manager/gmPfx.h"
#include "game/objects/gmDrawExec.h"
#include "ui/dmScreenCapture.h"

// One pass quad: four pre-transformed vertices (strip order) with four
// texture-coordinate sets.
struct GM_PFX_QUAD {
  DM_BLUR_VERTEX v[4];
};

// The adaptation's time step.
inline constexpr float kGmPfxAdaptTime = 0.05f;

// The bright pass's three quads (full, half and quarter size) into bloom
// target 0.
const std::array<GM_PFX_QUAD, 3>& gmPfxBloomQuads();
// The blur quad with its four coordinate sets, horizontal or vertical.
GM_PFX_QUAD gmPfxBlurQuad(bool vertical);
// The composite shader's pass bits for a frame's pass flags.
uint32_t gmPfxCompositeMix(const uint8_t on[kGmPfxPasses]);

// Executors 9 (shaft target bind), 10 (its restore), 11 (bloom and shaft
// passes) and 12 (tone sequence, composite and output).
void gmPfxExecShaftBegin(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
void gmPfxExecShaftEnd(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
void gmPfxExecPasses(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
void gmPfxExecComposite(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
// Puts the four executors into the forwarding table.
void gmPfxDrawHooksFill(GM_DRAW_HOOKS* hooks);
