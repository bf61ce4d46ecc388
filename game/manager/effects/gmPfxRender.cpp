// The post effects' render-thread side: the executors the object layer's
// draw-command table forwards to (9 shaft target bind, 10 its restore, 11
// the passes, 12 the composite and output). They read only the frame's draw
// records and the manager's targets and shaders, which stay built while a
// frame that uses them can still be drawn.
#include "game/manager/effects/gmPfxRender.h"

#include <cstring>

#include "framework/kyDevice.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "game/manager/effects/gmPfx.h"
#include "game/manager/effects/gmPfxShader.h"
#include "graphics/qxTexture.h"
#include "platform/plDevice.h"
#include "ui/dmScreenCapture.h"

namespace {

constexpr KY_COLOR_BYTES kPfxClear = {0, 0, 0, 0};
constexpr KY_COLOR_BYTES kPfxBlack = {0, 0, 0, 255};
constexpr KY_COLOR_BYTES kPfxWhite = {255, 255, 255, 255};

// The shaft target bind: what was current before it, and whether it bound.
KY_RENDER_TARGET* gPfxShaftPrevious = nullptr;
bool gPfxShaftBound = false;

// A quad from (x0, y0) to (x1, y1) (already moved by half a pixel) with
// coordinate set 0 from (u0, v0) to (u1, v1); the other sets zero.
GM_PFX_QUAD pfxQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
  GM_PFX_QUAD q{};
  const float xs[2] = {x0, x1}, ys[2] = {y0, y1}, us[2] = {u0, u1}, vs[2] = {v0, v1};
  for (int i = 0; i < 4; ++i) {
    DM_BLUR_VERTEX& v = q.v[i];
    v.x = xs[i & 1];
    v.y = ys[i >> 1];
    v.z = 0.0f;
    v.rhw = 1.0f;
    v.colour = 0xFFFFFFFFu;
    v.tex[0][0] = us[i & 1];
    v.tex[0][1] = vs[i >> 1];
  }
  return q;
}

// A quad over the rectangle (x, y, w, h), texture 0..1.
GM_PFX_QUAD pfxRect(const int32_t rect[4]) {
  const float x0 = float(rect[0]) - 0.5f, y0 = float(rect[1]) - 0.5f;
  return pfxQuad(x0, y0, x0 + float(rect[2]), y0 + float(rect[3]), 0.0f, 0.0f, 1.0f, 1.0f);
}

// A quad over a whole w x h target, texture 0..1.
GM_PFX_QUAD pfxFull(int32_t w, int32_t h) {
  return pfxQuad(-0.5f, -0.5f, float(w) - 0.5f, float(h) - 0.5f, 0.0f, 0.0f, 1.0f, 1.0f);
}

// The depth surface bound when the passes began, put back when they end.
PlSurface* gPfxSavedDepth = nullptr;

// Makes the target current (null: the back buffer) and returns the previous
// one. The passes' targets have no depth surface of their own: the one left
// bound from an earlier target would bound the drawn area to its own size,
// so none is bound while they are drawn into.
KY_RENDER_TARGET* pfxBind(KY_RENDER_TARGET* t, uint32_t clearFlags = 0, const KY_COLOR_BYTES* colour = nullptr) {
  PlDevice* d = kyDevice();
  if (d && t && !t->depth) plDeviceSetDepthStencilSurface(d, nullptr);
  return kyRenderSetTarget(t, clearFlags, colour, 1.0f, 0);
}

void pfxDraw(PlDevice* d, const GM_PFX_QUAD& q) {
  plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLESTRIP, 2, q.v, sizeof(DM_BLUR_VERTEX));
}

void pfxSampler(PlDevice* d, uint32_t stage, uint32_t filter, uint32_t addressU, uint32_t addressV) {
  plDeviceSetSamplerState(d, stage, PL_SAMP_MINFILTER, filter);
  plDeviceSetSamplerState(d, stage, PL_SAMP_MAGFILTER, filter);
  plDeviceSetSamplerState(d, stage, PL_SAMP_MIPFILTER, PL_TEXF_NONE);
  plDeviceSetSamplerState(d, stage, PL_SAMP_ADDRESSU, addressU);
  plDeviceSetSamplerState(d, stage, PL_SAMP_ADDRESSV, addressV);
}

// Binds a target's texture (null: the back buffer's record) to a stage.
void pfxTexture(PlDevice* d, uint32_t stage, const KY_RENDER_TARGET* t, uint32_t filter) {
  kyRenderSetTexture(stage, t ? t : &kyDefaultTarget, 0);
  pfxSampler(d, stage, filter, PL_TADDRESS_CLAMP, PL_TADDRESS_CLAMP);
}

void pfxUse(PlDevice* d, const GM_PFX_SHADER& s) {
  plDeviceSetVertexShader(d, s.vs);
  plDeviceSetPixelShader(d, s.ps);
}

// Sets a named constant through the shader's table (its register when the
// table has no such name).
void pfxConst(PlDevice* d, const GM_PFX_SHADER& s, uint32_t c, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  PlConstantHandle h = s.table ? plConstantTableGetByName(s.table, nullptr, kGmPfxConstName[c]) : nullptr;
  if (h)
    plConstantTableSetVector(s.table, d, h, v);
  else
    plDeviceSetPixelShaderConstantF(d, c, v, 1);
}

void pfxStateBegin(PlDevice* d) {
  if (gPfxSavedDepth) plRelease(gPfxSavedDepth);
  gPfxSavedDepth = nullptr;
  plDeviceGetDepthStencilSurface(d, &gPfxSavedDepth);
  plDeviceSetFVF(d, kDmBlurFvf);
  kyBlitStateSet();
  plDeviceSetRenderState(d, PL_RS_ALPHATESTENABLE, 0);
  plDeviceSetRenderState(d, PL_RS_ALPHABLENDENABLE, 0);
  plDeviceSetRenderState(d, PL_RS_ZENABLE, 0);
  plDeviceSetRenderState(d, PL_RS_ZWRITEENABLE, 0);
}

// The graphics library's shaders and depth state again.
void pfxStateEnd(PlDevice* d) {
  if (gPfxSavedDepth) {
    plDeviceSetDepthStencilSurface(d, gPfxSavedDepth);
    plRelease(gPfxSavedDepth);
    gPfxSavedDepth = nullptr;
  }
  dmShaderPassEnd(d);
}

// --- bloom and shafts ---

void pfxBloom(PlDevice* d, const GM_PFX_PASS_REC& r, const GM_PFX_MANAGER& m) {
  pfxBind(r.bloom[0], PL_CLEAR_TARGET, &kPfxClear);
  pfxTexture(d, 0, gmDrawPfxSceneTarget(), PL_TEXF_LINEAR);
  const GM_PFX_SHADER& bright = m.shaders[kGmPfxShBright];
  pfxUse(d, bright);
  pfxConst(d, bright, kGmPfxCBloom, r.bloomThreshold, 1.0f, 0.0f, 0.0f);
  for (const GM_PFX_QUAD& q : gmPfxBloomQuads()) pfxDraw(d, q);
  const GM_PFX_SHADER& blur = m.shaders[kGmPfxShBlur];
  pfxUse(d, blur);
  for (int pass = 0; pass < 2; ++pass) {
    pfxBind(r.bloom[1 - pass]);
    pfxTexture(d, 0, r.bloom[pass], PL_TEXF_LINEAR);
    pfxDraw(d, gmPfxBlurQuad(pass == 1));
  }
}

void pfxShafts(PlDevice* d, const GM_PFX_PASS_REC& r, const GM_PFX_MANAGER& m) {
  pfxBind(r.shaft[1]);
  pfxTexture(d, 0, r.shaft[0], PL_TEXF_LINEAR);
  const GM_PFX_SHADER& s = m.shaders[kGmPfxShShaft];
  pfxUse(d, s);
  pfxConst(d, s, kGmPfxCGodray, r.godrayCentreX, r.godrayCentreY, r.godrayLength, 0.0f);
  pfxDraw(d, pfxQuad(-0.5f, -0.5f, 511.5f, 255.5f, 0.0f, 0.0f, 1.0f, 1.0f));
}

// --- composite ---

void pfxCompositeConsts(PlDevice* d, const GM_PFX_SHADER& s, const GM_PFX_COMPOSITE_REC& r) {
  const GM_PFX_VALUES& v = r.values;
  const float w = r.screenW > 0 ? float(r.screenW) : 1.0f, h = r.screenH > 0 ? float(r.screenH) : 1.0f;
  pfxConst(d, s, kGmPfxCMerge, v.bloomWeight, v.godrayStrength, 0.0f, 0.0f);
  const float white2 = v.toneWhite * v.toneWhite;
  pfxConst(d, s, kGmPfxCTone, v.toneKey, white2 != 0.0f ? 1.0f / white2 : 0.0f, 0.0f, 0.0f);
  pfxConst(d, s, kGmPfxCSepia, v.sepiaCr, v.sepiaCb, 0.0f, 0.0f);
  pfxConst(d, s, kGmPfxCFakeBlur0, v.fakeBlurX / w, v.fakeBlurY / h, v.fakeBlurBlend, v.fakeBlurZoom);
  pfxConst(d, s, kGmPfxCFakeBlur1, v.fakeBlurCentreX, v.fakeBlurCentreY, r.scrollU, r.scrollV);
}

// The distortion map entry the frame reads (null: none, the white 1 x 1).
PlBaseTexture* pfxDistortTexture(const GM_PFX_COMPOSITE_REC& r) {
  const GM_PFX_VALUES& v = r.values;
  if (r.distortMap && v.distortIndex >= 0 && v.distortIndex < r.distortMap->count)
    return qxTexInfoTexture(&r.distortMap->entries[v.distortIndex]);
  return nullptr;
}

// The distortion map entry (the white 1 x 1 when none) on stage 5.
void pfxDistortMap(PlDevice* d, const GM_PFX_COMPOSITE_REC& r) {
  const GM_PFX_VALUES& v = r.values;
  PlBaseTexture* tex = pfxDistortTexture(r);
  if (tex)
    plDeviceSetTexture(d, 5, tex);
  else
    kyRenderSetTexture(5, &r.manager->white, 0);
  pfxSampler(d, 5, PL_TEXF_LINEAR, v.distortWrapU ? PL_TADDRESS_CLAMP : PL_TADDRESS_WRAP,
             v.distortWrapV ? PL_TADDRESS_CLAMP : PL_TADDRESS_WRAP);
}

// `s` when a pass into `t` can draw into it as its second target: of t's
// size and not multisampled (else null).
PlSurface* pfxSecondTarget(PlSurface* s, const KY_RENDER_TARGET& t) {
  PlSurfaceDesc desc{};
  if (!s || plSurfaceGetDesc(s, &desc) != kPlOk) return nullptr;
  if (desc.multiSampleType != 0 || int32_t(desc.width) != t.width || int32_t(desc.height) != t.height) return nullptr;
  return s;
}

// The composite of the passes in `mix` over rect of dest. With the fake
// blur, `trail` is the previous picture it reads; `alsoInto` (a surface of
// dest's size) takes the same picture in the same pass.
void pfxComposite(PlDevice* d, const GM_PFX_COMPOSITE_REC& r, uint32_t mix, KY_RENDER_TARGET* dest,
                  const int32_t rect[4], const KY_RENDER_TARGET* trail = nullptr, PlSurface* alsoInto = nullptr) {
  const GM_PFX_MANAGER& m = *r.manager;
  pfxBind(dest);
  if (alsoInto) plDeviceSetRenderTarget(d, 1, alsoInto);
  pfxTexture(d, 0, gmDrawPfxSceneTarget(), PL_TEXF_POINT);
  if (mix & kGmPfxMixBloom) pfxTexture(d, 1, &m.bloom[0], PL_TEXF_LINEAR);
  if (mix & kGmPfxMixShaft) pfxTexture(d, 2, &m.shaft[1], PL_TEXF_LINEAR);
  if (mix & kGmPfxMixTone) pfxTexture(d, 3, &m.adapted, PL_TEXF_POINT);
  bool plainMap = false;
  if ((mix & kGmPfxMixFakeBlur) && trail) {
    pfxTexture(d, 4, trail, PL_TEXF_LINEAR);
    pfxDistortMap(d, r);
    plainMap = pfxDistortTexture(r) == nullptr;
  }
  // Without a map the composite that takes the white one as a constant.
  const int32_t slot = plainMap ? kGmPfxShCompositePlainMap + int32_t(mix & ~uint32_t(kGmPfxMixFakeBlur))
                                : kGmPfxShComposite + int32_t(mix);
  const GM_PFX_SHADER& s = m.shaders[slot];
  pfxUse(d, s);
  pfxCompositeConsts(d, s, r);
  pfxDraw(d, pfxRect(rect));
  if (alsoInto) plDeviceSetRenderTarget(d, 1, nullptr);
}

// Log luminance of the tone target, the reductions and the adaptation.
void pfxAdaptation(PlDevice* d, const GM_PFX_COMPOSITE_REC& r) {
  GM_PFX_MANAGER& m = *r.manager;
  const GM_PFX_SHADER& logLum = m.shaders[kGmPfxShLogLum];
  pfxBind(&m.lum[0]);
  pfxTexture(d, 0, &m.tone, PL_TEXF_POINT);
  pfxUse(d, logLum);
  pfxDraw(d, pfxFull(512, 512));
  const GM_PFX_SHADER& avg = m.shaders[kGmPfxShAverage];
  pfxUse(d, avg);
  for (int i = 1; i < kGmPfxLumChain; ++i) {
    const int32_t size = kGmPfxLumSize[i];
    pfxBind(&m.lum[i]);
    pfxTexture(d, 0, &m.lum[i - 1], PL_TEXF_POINT);
    GM_PFX_QUAD q = pfxFull(size, size);
    for (DM_BLUR_VERTEX& v : q.v) v.tex[1][0] = v.tex[1][1] = 1.0f / float(size);
    pfxDraw(d, q);
  }
  const GM_PFX_SHADER& flat = m.shaders[kGmPfxShFlat];
  if (r.toneChanged) {
    // Restart: the adapted value is the new one.
    pfxBind(&m.adapted);
    pfxTexture(d, 0, &m.lum[kGmPfxLumChain - 1], PL_TEXF_POINT);
    pfxUse(d, flat);
    pfxDraw(d, pfxFull(1, 1));
    if (r.toneAck) r.toneAck->store(0);
    return;
  }
  if (r.skip) return;
  // The 4 x 4 chain target, read no more this frame, takes the new value;
  // it is then copied into the adapted target (a target cannot be read and
  // written by one pass).
  const GM_PFX_SHADER& adapt = m.shaders[kGmPfxShAdapt];
  pfxBind(&m.lum[kGmPfxLumChain - 2]);
  pfxTexture(d, 0, &m.adapted, PL_TEXF_POINT);
  pfxTexture(d, 1, &m.lum[kGmPfxLumChain - 1], PL_TEXF_POINT);
  pfxUse(d, adapt);
  pfxConst(d, adapt, kGmPfxCTime, kGmPfxAdaptTime, 0.0f, 0.0f, 0.0f);
  pfxDraw(d, pfxFull(4, 4));
  pfxBind(&m.adapted);
  pfxTexture(d, 0, &m.lum[kGmPfxLumChain - 2], PL_TEXF_POINT);
  pfxUse(d, flat);
  pfxDraw(d, pfxFull(1, 1));
}

// Copies src into dst over the rectangle (x, y, w, h) of dst.
void pfxCopy(PlDevice* d, const GM_PFX_MANAGER& m, KY_RENDER_TARGET* src, KY_RENDER_TARGET* dst, const int32_t rect[4],
             uint32_t filter) {
  pfxBind(dst);
  pfxTexture(d, 0, src, filter);
  pfxUse(d, m.shaders[kGmPfxShFlat]);
  pfxDraw(d, pfxRect(rect));
}

}  // namespace

// ---------------------------------------------------------------------------

const std::array<GM_PFX_QUAD, 3>& gmPfxBloomQuads() {
  static const std::array<GM_PFX_QUAD, 3> quads = {pfxQuad(15.5f, 15.5f, 255.5f, 150.5f, 0, 0, 1, 1),
                                                   pfxQuad(31.5f, 166.5f, 151.5f, 234.0f, 0, 0, 1, 1),
                                                   pfxQuad(47.5f, 250.0f, 107.5f, 283.75f, 0, 0, 1, 1)};
  return quads;
}

GM_PFX_QUAD gmPfxBlurQuad(bool vertical) {
  GM_PFX_QUAD q = pfxQuad(-0.5f, -0.5f, 255.0f, 299.25f, 0.0f, 0.0f, 0.998047f, 0.585449f);
  const float near = vertical ? 0.0017152f : 0.0058479f;
  const float far = vertical ? 0.0040021f : 0.0136452f;
  const float mirror = vertical ? -0.0057173f : -0.0194931f;
  const int axis = vertical ? 1 : 0;
  for (DM_BLUR_VERTEX& v : q.v) {
    std::memcpy(v.tex[1], v.tex[0], sizeof v.tex[0]);
    std::memcpy(v.tex[2], v.tex[0], sizeof v.tex[0]);
    v.tex[1][axis] += near;
    v.tex[2][axis] += far;
    v.tex[3][0] = v.tex[3][1] = 0.0f;
    v.tex[3][axis] = mirror;
  }
  return q;
}

GM_PFX_QUAD gmPfxQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
  return pfxQuad(x0, y0, x1, y1, u0, v0, u1, v1);
}

KY_RENDER_TARGET* gmPfxBindTarget(KY_RENDER_TARGET* t, uint32_t clearFlags, const KY_COLOR_BYTES* colour) {
  return pfxBind(t, clearFlags, colour);
}

void gmPfxPassBegin(PlDevice* d) {
  pfxStateBegin(d);
}

void gmPfxPassEnd(PlDevice* d) {
  pfxStateEnd(d);
}

void gmPfxPassTexture(PlDevice* d, uint32_t stage, const KY_RENDER_TARGET* t, uint32_t filter) {
  pfxTexture(d, stage, t, filter);
}

void gmPfxPassDraw(PlDevice* d, const GM_PFX_QUAD& q) {
  pfxDraw(d, q);
}

void gmPfxExecShaftBegin(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* r = static_cast<const GM_PFX_PASS_REC*>(cmd->data);
  gPfxShaftBound = false;
  if (!r || !r->on[kGmPfxGodray]) return;
  gPfxShaftPrevious = pfxBind(r->shaft[0], PL_CLEAR_TARGET, &kPfxBlack);
  // The shaft sources drawn next are hidden by the scene as it was drawn:
  // the shaft target borrows the scene target's depth surface, not cleared.
  const KY_RENDER_TARGET* scene = gmDrawPfxSceneTarget();
  PlSurface* depth = scene ? scene->depth : kyDefaultTarget.depth;
  if (PlDevice* d = kyDevice()) plDeviceSetDepthStencilSurface(d, depth);
  gPfxShaftBound = true;
}

void gmPfxExecShaftEnd(const KY_DRAW_CMD*, uint32_t, uint32_t) {
  if (!gPfxShaftBound) return;
  pfxBind(gPfxShaftPrevious);
  gPfxShaftBound = false;
}

void gmPfxExecPasses(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* r = static_cast<const GM_PFX_PASS_REC*>(cmd->data);
  PlDevice* d = kyDevice();
  if (!r || !r->manager || !d) return;
  if (!r->on[kGmPfxBloom] && !r->on[kGmPfxGodray]) return;
  KY_RENDER_TARGET* previous = kyRenderGetTarget();
  pfxStateBegin(d);
  if (r->on[kGmPfxBloom]) pfxBloom(d, *r, *r->manager);
  if (r->on[kGmPfxGodray]) pfxShafts(d, *r, *r->manager);
  pfxBind(previous);
  pfxStateEnd(d);
}

uint32_t gmPfxCompositeMix(const uint8_t on[kGmPfxPasses]) {
  uint32_t mix = 0;
  if (on[kGmPfxBloom]) mix |= kGmPfxMixBloom;
  if (on[kGmPfxGodray]) mix |= kGmPfxMixShaft;
  if (on[kGmPfxTone]) mix |= kGmPfxMixTone;
  if (on[kGmPfxSepia]) mix |= kGmPfxMixSepia;
  if (on[kGmPfxFakeBlur]) mix |= kGmPfxMixFakeBlur;
  return mix;
}

void gmPfxExecComposite(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  const auto* r = static_cast<const GM_PFX_COMPOSITE_REC*>(cmd->data);
  PlDevice* d = kyDevice();
  if (!r || !r->manager || !d) return;
  GM_PFX_MANAGER& m = *r->manager;
  pfxStateBegin(d);
  uint32_t mix = gmPfxCompositeMix(r->on);
  // A held frame (paused) keeps the adapted luminance: the luminance chain
  // is drawn only when the adaptation moves or restarts.
  if ((mix & kGmPfxMixTone) && (!r->skip || r->toneChanged)) {
    const int32_t toneRect[4] = {0, 0, 512, 512};
    pfxComposite(d, *r, mix & (kGmPfxMixBloom | kGmPfxMixShaft), &m.tone, toneRect);
    pfxAdaptation(d, *r);
  }
  // The output: the picture copy, the back buffer when the copy has its
  // size and no capture runs; while a capture runs, its destination when
  // it has one (the capture command then shows it on the screen).
  KY_RENDER_TARGET* output = &m.copy;
  if (r->values.captureOn && r->captureTarget)
    output = r->captureTarget;
  else if (m.copy.width == kyDefaultTarget.width && m.copy.height == kyDefaultTarget.height && !r->values.captureOn)
    output = nullptr;
  const bool blur = (mix & kGmPfxMixFakeBlur) != 0;
  if (blur && r->blurChanged) {
    // Switched on: white map, no feedback this frame, A and B start plain.
    pfxBind(&m.white, PL_CLEAR_TARGET, &kPfxWhite);
    mix &= ~kGmPfxMixFakeBlur;
  }
  const bool shrink = r->on[kGmPfxShrink] && !gmPfxShrinkSwitch;
  const int32_t outW = output ? output->width : kyDefaultTarget.width;
  const int32_t outH = output ? output->height : kyDefaultTarget.height;
  int32_t rect[4] = {0, 0, outW, outH};
  if (shrink) gmPfxShrinkRect(outW, outH, rect);
  // The fake blur's pair of trail targets take turns: the frame's picture
  // is drawn into the one the feedback does not read, and becomes the one
  // read next unless the frame holds the trail still.
  KY_RENDER_TARGET* drawn = m.blurTrailInA ? &m.blurB : &m.blurA;
  bool outputDrawn = false;
  if (blur) {
    KY_RENDER_TARGET* trail = m.blurTrailInA ? &m.blurA : &m.blurB;
    const int32_t full[4] = {0, 0, drawn->width, drawn->height};
    // Unshrunk and of the trail's size, the output takes the same picture
    // in the same pass; else the trail is copied into it.
    PlSurface* alsoInto = nullptr;
    if (!shrink) alsoInto = pfxSecondTarget(output ? output->surface[0] : kyDefaultTarget.surface[0], *drawn);
    outputDrawn = alsoInto != nullptr;
    pfxComposite(d, *r, mix, drawn, full, trail, alsoInto);
    if (!r->skip || r->blurChanged) m.blurTrailInA = drawn == &m.blurA ? 1 : 0;
    if (r->blurChanged && r->blurAck) r->blurAck->store(0);
  }
  if (shrink) {
    pfxBind(output);
    const uint32_t flags = r->values.shrinkClear ? (PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER) : PL_CLEAR_ZBUFFER;
    plDeviceClear(d, 0, nullptr, flags, 0xFF000000u, 1.0f, 0);
  }
  if (outputDrawn)
    pfxBind(output);  // what follows draws over the output
  else if (blur)
    pfxCopy(d, m, drawn, output, rect, shrink ? PL_TEXF_LINEAR : PL_TEXF_POINT);
  else
    pfxComposite(d, *r, mix, output, rect);
  pfxStateEnd(d);
}

void gmPfxDrawHooksFill(GM_DRAW_HOOKS* hooks) {
  hooks->pass[9] = gmPfxExecShaftBegin;
  hooks->pass[10] = gmPfxExecShaftEnd;
  hooks->pass[11] = gmPfxExecPasses;
  hooks->pass[12] = gmPfxExecComposite;
}
