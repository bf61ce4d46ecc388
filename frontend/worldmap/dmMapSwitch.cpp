/*
 * Slides between two map layers placed side by side and blurs the picture while they move. A
 * request first goes through a prepare state that unhides both layers and waits for the render
 * thread, then through the slide, which moves both offsets and at the end hides the layer out of
 * view. The slide switches the blur on and off through the pass's blend value; Begin and End,
 * called around the drawing of the maps, act on it.
 */
#include "frontend/worldmap/dmMapSwitch.h"

#include <algorithm>

#include "frontend/layers/dmLayerDeferred.h"
#include "frontend/worldmap/dmMapLayer.h"
#include "framework/kyDevice.h"
#include "framework/kyRenderImmediate.h"
#include "framework/kyRenderState.h"
#include "framework/kyRenderTarget.h"
#include "platform/plDevice.h"
#include "ui/dmDeferred.h"

// Starts fast and slows toward the end: a quarter of the time gives 1 - 0.75 * 0.75 = 0.4375 of
// the way, and half gives 0.75.
float dmMapSwitchEase(float t) {
  const float u = 1.0f - std::clamp(t, 0.0f, 1.0f);
  return std::clamp(1.0f - u * u, 0.0f, 1.0f);
}

void dmMapSwitchVerticesFill(DM_BLUR_VERTEX sets[2][4], int32_t w, int32_t h) {
  const float hu = 0.5f / static_cast<float>(w), hv = 0.5f / static_cast<float>(h);
  const float corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int s = 0; s < 2; ++s) {
    // The width cancels out: the first set's taps lie 3, 7 and -10 texels from the centre (1.5 /
    // (w / 2) is 3 / w), and the second set's lie twice as far, at 6, 14 and -20. They move along
    // u only, so the blur is horizontal.
    const float scale = static_cast<float>(w) / (s == 0 ? 2.0f : 4.0f);
    const float taps[3] = {1.5f / scale, 3.5f / scale, -5.0f / scale};
    for (int i = 0; i < 4; ++i) {
      DM_BLUR_VERTEX& v = sets[s][i];
      v.x = corner[i][0] * static_cast<float>(w);
      v.y = corner[i][1] * static_cast<float>(h);
      v.z = 0.0f;
      v.rhw = 1.0f;
      v.colour = 0xffffffffu;
      const float u = corner[i][0] + hu, t = corner[i][1] + hv;
      v.tex[0][0] = u;
      v.tex[0][1] = t;
      for (int k = 0; k < 3; ++k) {
        v.tex[k + 1][0] = u + taps[k];
        v.tex[k + 1][1] = t;
      }
    }
  }
}

dmMapSwitchPass::dmMapSwitchPass() {
  textures[0].screenFormat = 1;
  for (er::script::CRenderTexObject& t : textures) {
    t.width = kDmMapRenderWidth;
    t.height = kDmMapRenderHeight;
  }
}

// Stand-in: the switch filters with the capture's blur pair, not the map
// archives' own shader.
int dmMapSwitchPass::Create() {
  if (!IsReleased()) return 0;
  dmMapSwitchVerticesFill(sets, kDmMapRenderWidth, kDmMapRenderHeight);
  for (er::script::CRenderTexObject& t : textures) t.Create();
  const DM_SHADER_CODE code = dmBlurShaderCode();
  shader.SetCode(code.vertexCode, code.vertexSize, code.pixelCode, code.pixelSize);
  shader.Load();
  blend = drawn = 0.0f;
  return 1;
}

void dmMapSwitchPass::Release() {
  textures[0].Release();
  textures[1].Release();
  shader.Release();
}

bool dmMapSwitchPass::IsReady() const { return textures[0].IsReady() && textures[1].IsReady() && shader.IsReady(); }

bool dmMapSwitchPass::IsReleased() const {
  return textures[0].IsReleased() && textures[1].IsReleased() && shader.IsReleased();
}

void dmMapSwitchPass::Begin() {
  if (!IsReady()) {
    drawn = 0.0f;
    return;
  }
  // Latched so that End decides by the same value as Begin, even if blend has changed between the
  // two calls.
  drawn = blend;
  if (drawn <= 0.5f) return;
  kept = kyRenderSetTarget(textures[0].ReadyTarget(), 0, nullptr, 1.0f, 0);
}

void dmMapSwitchPass::End() {
  PlDevice* d = kyDevice();
  if (!IsReady() || drawn <= 0.5f || !d) return;
  plDeviceSetFVF(d, kDmBlurFvf);
  plDeviceSetTextureStageState(d, 0, PL_TSS_COLOROP, PL_TOP_SELECTARG1);
  plDeviceSetTextureStageState(d, 0, PL_TSS_COLORARG1, PL_TA_TEXTURE);
  plDeviceSetTextureStageState(d, 1, PL_TSS_COLOROP, PL_TOP_DISABLE);
  plDeviceSetSamplerState(d, 0, PL_SAMP_MINFILTER, PL_TEXF_LINEAR);
  plDeviceSetSamplerState(d, 0, PL_SAMP_MAGFILTER, PL_TEXF_LINEAR);
  plDeviceSetSamplerState(d, 0, PL_SAMP_ADDRESSU, PL_TADDRESS_CLAMP);
  plDeviceSetSamplerState(d, 0, PL_SAMP_ADDRESSV, PL_TADDRESS_CLAMP);
  plDeviceSetRenderState(d, PL_RS_ALPHABLENDENABLE, 0);
  plDeviceSetRenderState(d, PL_RS_ALPHATESTENABLE, 0);
  plDeviceSetRenderState(d, PL_RS_ZENABLE, 0);
  plDeviceSetRenderState(d, PL_RS_ZWRITEENABLE, 0);
  plDeviceSetRenderState(d, PL_RS_CULLMODE, PL_CULL_NONE);
  shader.Apply();
  // The picture goes back where the maps would have drawn it.
  KY_RENDER_TARGET* first = kyRenderSetTarget(kept, 0, nullptr, 1.0f, 0);
  // The target bound until now is the texture set by Begin, so this draw samples the captured
  // maps.
  kyRenderSetTexture(0, first, 0);
  plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLESTRIP, 2, sets[0], sizeof(DM_BLUR_VERTEX));
  kyRenderSetTexture(0, kept ? kept : &kyDefaultTarget, 0);
  plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLESTRIP, 2, sets[1], sizeof(DM_BLUR_VERTEX));
  kyRenderStateReset();
  dmShaderPassEnd(d);
  kept = nullptr;
}

void dmMapSwitch::Request(bool toEarly) {
  const float target = toEarly ? 1.0f : 0.0f;
  if (!main_) return;
  if (main_->offset == target) return;
  // Repeating the request under way must not restart it.
  if (!IsIdle() && targetSet_ && target == target_) return;
  target_ = target;
  targetSet_ = true;
  start_ = main_->offset;
  if (state.Is(&dmMapSwitch::StateSlide)) {
    // Setting the same state again restarts its frame count, so a reversal at offset 0.6 eases
    // from there back to 0 instead of jumping. During the prepare state, only the target and start
    // change.
    state.Set(&dmMapSwitch::StateSlide);
  } else if (!state.Is(&dmMapSwitch::StatePrepare)) {
    state.Set(&dmMapSwitch::StatePrepare);
  }
}

void dmMapSwitch::StatePrepare() {
  if (state.frame == 0) {
    main_->SetHidden(false);
    early_->SetHidden(false);
    passes.store(0);
    mark.store(0);
  }
  // Both scenes must have been drawn a few times before the slide shows
  // them, then one store through the render thread marks that it caught up.
  if (passes.load() < kDmMapSwitchPasses) {
    dmDeferredCount(&passes);
    return;
  }
  if (mark.load() != -1) {
    // The word makes sure that the store is queued once, however many updates pass before it is
    // carried out.
    if (state.word != 1) {
      state.word = 1;
      gmDeferredStore<int32_t>(&mark, -1);
    }
    return;
  }
  state.word = 0;
  state.Set(&dmMapSwitch::StateSlide);
}

void dmMapSwitch::Place(float offset, bool bothShown) {
  main_->offset = offset;
  // The earlier map stays exactly one unit behind: at offset 0 it lies at -1, out of view, and at
  // offset 1 it lies at 0 and the main map is out.
  early_->offset = offset - 1.0f;
  if (bothShown) {
    main_->SetHidden(false);
    early_->SetHidden(false);
  }
}

void dmMapSwitch::StateSlide() {
  // The last frame is included so that the ease reaches exactly 1 before the layers are settled
  // below.
  if (state.frame <= kDmMapSwitchFrames) {
    const float eased = dmMapSwitchEase(static_cast<float>(state.frame) / kDmMapSwitchFrames);
    Place(start_ + (target_ - start_) * eased, true);
    if (pass_) pass_->blend = 1.0f;
    return;
  }
  const bool mainInView = target_ <= 0.5f;
  Place(mainInView ? 0.0f : 1.0f, false);
  main_->SetHidden(!mainInView);
  early_->SetHidden(mainInView);
  if (pass_) pass_->blend = 0.0f;
  // Forgetting the target lets a later request for the same side through again.
  targetSet_ = false;
  state.Set(nullptr);
}
