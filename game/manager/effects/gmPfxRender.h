// The post effects' executors on the render thread (forwarded by the object
// layer's draw-command table) and the quads they draw.
#pragma once
#include <array>
#include <cstdint>

#include "game/manager/effects/gmPfx.h"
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

// Pass helpers the ripple passes share (render thread): a quad from (x0, y0)
// to (x1, y1) (already moved by half a pixel) with coordinate set 0 from
// (u0, v0) to (u1, v1); a target made current without a stale depth surface;
// the pass state around the passes (depth surface, shaders, depth test); a
// target's texture on a stage, clamped; a quad drawn.
GM_PFX_QUAD gmPfxQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);
KY_RENDER_TARGET* gmPfxBindTarget(KY_RENDER_TARGET* t, uint32_t clearFlags, const KY_COLOR_BYTES* colour);
void gmPfxPassBegin(PlDevice* d);
void gmPfxPassEnd(PlDevice* d);
void gmPfxPassTexture(PlDevice* d, uint32_t stage, const KY_RENDER_TARGET* t, uint32_t filter);
void gmPfxPassDraw(PlDevice* d, const GM_PFX_QUAD& q);

// Executors 9 (shaft target bind), 10 (its restore), 11 (bloom and shaft
// passes) and 12 (tone sequence, composite and output).
void gmPfxExecShaftBegin(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
void gmPfxExecShaftEnd(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
void gmPfxExecPasses(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
void gmPfxExecComposite(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
// Puts the four executors into the forwarding table.
void gmPfxDrawHooksFill(GM_DRAW_HOOKS* hooks);

// The same executors under the names the special stage's draw kinds call
// them by: the passes before the composite, the composite, the shaft
// target's restore after its sources and its bind.
inline constexpr KY_DRAW_EXECUTOR gmPfxDrawPre = gmPfxExecPasses;
inline constexpr KY_DRAW_EXECUTOR gmPfxDrawComposite = gmPfxExecComposite;
inline constexpr KY_DRAW_EXECUTOR gmPfxDrawPost = gmPfxExecShaftEnd;
inline constexpr KY_DRAW_EXECUTOR gmPfxTargetBegin = gmPfxExecShaftBegin;
