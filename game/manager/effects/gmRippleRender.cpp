// The water ripples' passes on the render thread: pass 0 (executor 15)
// makes the height field current for the ripple sources; pass 1 (executor
// 16) the normal map from the height field, and the wetness strip: rows just
// out of the water red, rows under it green, and red fading by 1/256 each
// unpaused frame; pass 2 (executor 18) makes the pattern target current for
// the water body. Passes 0 and 2 remember the target they replaced, which
// pass 1 and executor 19 make current again.
#include <algorithm>

#include "framework/kyDevice.h"
#include "framework/kyRenderImmediate.h"
#include "game/manager/effects/gmPfxRender.h"
#include "game/manager/effects/gmRipple.h"
#include "game/manager/effects/gmRippleShader.h"
#include "game/objects/gmDrawExec.h"

namespace {

constexpr KY_COLOR_BYTES kRippleBlack = {0, 0, 0, 255};
constexpr KY_COLOR_BYTES kRippleMidHeight = {128, 128, 128, 255};

// A level clamped to the bottom and lowered to base - 1 when not above it.
int32_t rippleStripClamp(int32_t level, int32_t bottom) {
  const int32_t base = bottom - kGmRippleLevels;
  const int32_t v = std::min(level, bottom);
  return v <= base ? base - 1 : v;
}

void rippleUse(PlDevice* d, const GM_RIPPLE_TARGET& r, int which) {
  plDeviceSetVertexShader(d, r.vs[which]);
  plDeviceSetPixelShader(d, r.ps[which]);
}

// Strip pixels from a to b (one pixel high) in a flat colour.
void rippleStripQuad(PlDevice* d, const GM_RIPPLE_TARGET& r, int32_t a, int32_t b, float red, float green) {
  if (b <= a) return;
  rippleUse(d, r, kGmRippleShColour);
  const float c[4] = {red, green, 0.0f, 1.0f};
  plDeviceSetPixelShaderConstantF(d, 0, c, 1);
  gmPfxPassDraw(d, gmPfxQuad(float(a) - 0.5f, -0.5f, float(b) - 0.5f, 0.5f, 0, 0, 1, 1));
}

void rippleStrip(PlDevice* d, const GM_RIPPLE_PASS1& p) {
  GM_RIPPLE_TARGET& r = *p.ripple;
  const uint16_t stripLevel = p.stripLevel->load();
  if (p.resetRequest) {
    gmPfxBindTarget(&r.strip, PL_CLEAR_TARGET, &kRippleBlack);
  } else if (stripLevel != kGmRippleNoLevel) {
    gmPfxBindTarget(&r.strip, 0, nullptr);
    const int32_t bottom = p.bottom, base = bottom - kGmRippleLevels;
    const int32_t cur = rippleStripClamp(p.current, bottom), prev = rippleStripClamp(stripLevel, bottom);
    if (prev < cur) rippleStripQuad(d, r, (prev - base) / 2, (cur - base) / 2, 1.0f, 0.0f);
    if (cur < bottom) rippleStripQuad(d, r, (cur - base) / 2, (bottom - base) / 2, 0.0f, 1.0f);
    if (!p.paused) {
      // A pass cannot read the target it writes: the strip decays into its
      // copy, which is copied back.
      const GM_PFX_QUAD q = gmPfxQuad(-0.5f, -0.5f, float(r.strip.width) - 0.5f, 0.5f, 0, 0, 1, 1);
      gmPfxBindTarget(&r.stripCopy, 0, nullptr);
      gmPfxPassTexture(d, 0, &r.strip, PL_TEXF_POINT);
      rippleUse(d, r, kGmRippleShDecay);
      gmPfxPassDraw(d, q);
      gmPfxBindTarget(&r.strip, 0, nullptr);
      gmPfxPassTexture(d, 0, &r.stripCopy, PL_TEXF_POINT);
      rippleUse(d, r, kGmRippleShCopy);
      gmPfxPassDraw(d, q);
    }
  }
  p.stripLevel->store(p.current);
  p.resetDone->store(p.resetRequest);
}

}  // namespace

void gmRippleExecPass0(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* p = static_cast<const GM_RIPPLE_PASS0*>(cmd->data);
  if (!p) return;
  // Remembered even when the pass is off, so pass 1 restores the right one.
  gmDrawRippleTarget = kyRenderGetTarget();
  if (!p->enabled0 || !p->height) return;
  gmPfxBindTarget(p->height, PL_CLEAR_TARGET, &kRippleMidHeight);
  kyRenderSetProjection(&p->projection, 0);
  kyViewMatrix = p->view;
}

void gmRippleExecPass2(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* p = static_cast<const GM_RIPPLE_PASS2*>(cmd->data);
  if (!p || !p->pattern) return;
  gmDrawRippleTarget = gmPfxBindTarget(p->pattern, PL_CLEAR_TARGET, &kRippleBlack);
  kyRenderSetProjection(&p->projection, 1);
  kyViewMatrix = p->view;
}

void gmRippleExecPass1(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* p = static_cast<const GM_RIPPLE_PASS1*>(cmd->data);
  PlDevice* d = kyDevice();
  if (!p || !p->ripple || !d) return;
  GM_RIPPLE_TARGET& r = *p->ripple;
  // Pass 0 left the height field current; the target before it comes back.
  KY_RENDER_TARGET* previous = p->enabled0 ? gmDrawRippleTarget : kyRenderGetTarget();
  gmPfxPassBegin(d);
  if (p->enabled0) {
    gmPfxBindTarget(&r.normal, 0, nullptr);
    gmPfxPassTexture(d, 0, &r.height, PL_TEXF_POINT);
    rippleUse(d, r, kGmRippleShNormal);
    const float spacing[4] = {0.2f, -0.2f, 0.0f, 0.0f};
    plDeviceSetPixelShaderConstantF(d, 0, spacing, 1);
    gmPfxPassDraw(d, gmPfxQuad(-0.5f, -0.5f, 255.5f, 255.5f, 0, 0, 1, 1));
  }
  if (p->enabled1 && p->current != kGmRippleNoLevel) rippleStrip(d, *p);
  gmPfxBindTarget(previous, 0, nullptr);
  gmPfxPassEnd(d);
}
