// Texture stages of a mesh: the material's textures, then the shadow slots,
// then the global slots, on consecutive stages, each with its texture matrix
// and sampler states.
#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/qxDevice.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxMeshSetup_local.h"
#include "graphics/qxShaderMatrix.h"
#include "graphics/qxTexture.h"

namespace {

// Maps v to 1 - v (generated coordinates of the second kind are upside down).
constexpr QX_MATRIX kMirror = {{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}};

void samp(int stage, PlSamplerState s, uint32_t v) { qxSetSamplerState(static_cast<uint32_t>(stage), s, v); }

uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The offsets of an entry at a stage; false when it gets no translation.
bool entryOffsets(int stage, uint32_t drawFlags, const QX_TEXTURE_ENTRY* e, float* u, float* v) {
  if (drawFlags & kQxDrawTexOffset) {
    const QX_TEXOFFSET_OVERRIDE* o = stage < kQxTexOffsetOverrides ? &qxGetOverrides().texOffset[stage] : nullptr;
    int32_t mode = o ? o->mode : QX_OVERRIDE_OFF;
    if (mode >= QX_OVERRIDE_REPLACE && mode <= QX_OVERRIDE_MULTIPLY) {
      // The override is kept per texture kind: an entry of several kinds (or
      // none) has no slot and gets no translation.
      if (!std::has_single_bit(e->kind & kQxTexEntryKindMask)) return false;
      switch (mode) {
        case QX_OVERRIDE_REPLACE: *u = o->u, *v = o->v; break;
        case QX_OVERRIDE_ADD: *u = e->offset[0] + o->u, *v = e->offset[1] + o->v; break;
        default: *u = e->offset[0] * o->u, *v = e->offset[1] * o->v; break;
      }
      return true;
    }
  }
  if (e->kind & kQxTexEntryNoOffset) return false;
  *u = e->offset[0];
  *v = e->offset[1];
  return true;
}

}  // namespace

int qxTextureStageCount() {
  const PlCaps* caps = qxGetCaps();
  int n = caps ? static_cast<int>(caps->maxSimultaneousTextures) : 0;
  return std::clamp(n, 0, kQxShaderTextureMatrices);
}

void qxTextureStagesClear() {
  PlDevice* d = qxGetDevice();
  for (int i = 0, n = qxTextureStageCount(); i < n; ++i) plDeviceSetTexture(d, static_cast<uint32_t>(i), nullptr);
}

void qxTextureStageSetup(int stage, const QX_DRAW_CONTEXT* ctx, const QX_TEXTURE_ENTRY* e) {
  uint32_t n = static_cast<uint32_t>(stage);
  if (!e) {
    qxTextureBind(n, nullptr);
    return;
  }
  if (const QX_TEXINFO* info = e->texInfo.get()) qxTextureBind(n, info);
  else qxTexListBind(n, e->texIndex);

  uint32_t df = ctx->drawFlags;
  QX_MATRIX t;
  qxMatrixIdentity(&t);
  float u = 0, v = 0;
  if ((e->kind & kQxTexEntryKindMask) != kQxTexKindDualParaboloid && entryOffsets(stage, df, e, &u, &v))
    qxMatrixTranslate(&t, &t, u, v, 0.0f);
  if (e->kind & kQxTexEntryScale) qxMatrixScale(&t, &t, e->scale[0], e->scale[1], 1.0f);
  if (e->coordSource == -2 || e->coordSource == -1) {
    QX_MATRIX r;
    if (df & kQxDrawTexMatrix) t = *qxMatrixMultiply(&r, &t, &qxGetOverrides().texMatrix);
    if (e->coordSource == -1) t = *qxMatrixMultiply(&r, &t, &kMirror);
  }
  // Two-component coordinates take their translation from the third row.
  t.m[8] = t.m[12];
  t.m[9] = t.m[13];
  t.m[10] = t.m[14];
  qxShaderSetTextureMatrix(stage, &t);

  samp(stage, PL_SAMP_ADDRESSU, e->addressU);
  samp(stage, PL_SAMP_ADDRESSV, e->addressV);
  samp(stage, PL_SAMP_BORDERCOLOR, e->borderColor);
  const QX_OVERRIDES& o = qxGetOverrides();
  if (const QX_TEXTURE_FILTER* f = o.texFilter ? o.texFilter : e->filter.get()) {
    samp(stage, PL_SAMP_MINFILTER, f->minFilter);
    samp(stage, PL_SAMP_MAGFILTER, f->magFilter);
    samp(stage, PL_SAMP_MIPFILTER, f->mipFilter);
    samp(stage, PL_SAMP_MAXANISOTROPY, f->maxAnisotropy);
  }
  const uint32_t* def = qxDefaultSamplerStates.value;  // states 1-13 at 0-12
  uint32_t maxMip = def[PL_SAMP_MAXMIPLEVEL - 1];
  uint32_t bias = def[PL_SAMP_MIPMAPLODBIAS - 1];
  if (const QX_TEXTURE_LOD* l = o.texLod ? o.texLod : e->lod.get()) {
    maxMip = l->maxMipLevel;
    bias = floatBits(l->mipLodBias);
  }
  samp(stage, PL_SAMP_MAXMIPLEVEL, maxMip);
  samp(stage, PL_SAMP_MIPMAPLODBIAS, bias);
  samp(stage, PL_SAMP_SRGBTEXTURE, def[PL_SAMP_SRGBTEXTURE - 1]);
  samp(stage, PL_SAMP_ELEMENTINDEX, def[PL_SAMP_ELEMENTINDEX - 1]);
  samp(stage, PL_SAMP_DMAPOFFSET, def[PL_SAMP_DMAPOFFSET - 1]);
}

namespace {
// Shadow slot 0-1 / global slot 0-5 at a stage: its matrix, sampler block and
// texture.
void qxShadowStageSetup(int stage, const QX_DRAW_CONTEXT*, int slot) {
  const QX_SHADOW_SLOT* s = qxGetShadowTexture(slot);
  if (!s) return;
  qxShaderSetTextureMatrix(stage, &s->matrix);
  qxSetSamplerStates(static_cast<uint32_t>(stage), &s->sampler);
  plDeviceSetTexture(qxGetDevice(), static_cast<uint32_t>(stage), s->texture);
}

void qxGlobalStageSetup(int stage, const QX_DRAW_CONTEXT*, int slot) {
  const QX_TEXTURE_SLOT* s = qxGetGlobalTexture(slot);
  if (!s) return;
  qxShaderSetTextureMatrix(stage, &s->matrix);
  qxSetSamplerStates(static_cast<uint32_t>(stage), &s->sampler);
  plDeviceSetTexture(qxGetDevice(), static_cast<uint32_t>(stage), s->texture);
}
}  // namespace

int qxTextureStagesSetup(const QX_DRAW_CONTEXT* ctx, const QX_TEXTURE_ENTRY* entries, int count) {
  const int stages = qxTextureStageCount();
  uint32_t mask = qxShaderKindMask(ctx->userValue);
  int i = 0;
  if (i >= stages) return i;
  for (int k = 0; entries && k < count; ++k) {
    if (!(entries[k].kind & mask)) continue;
    qxTextureStageSetup(i, ctx, &entries[k]);
    if (++i == stages) return i;  // no room left for shadows or global slots
  }
  uint32_t shadows = (ctx->drawFlags >> kQxDrawShadowShift) & 3;
  for (int slot = 0; slot < (shadows == 1 ? 1 : shadows == 2 ? 2 : 0) && i < stages; ++slot)
    qxShadowStageSetup(i++, ctx, slot);
  for (int slot = 0; slot < kQxGlobalTextureSlots && i < stages; ++slot)
    if ((ctx->userValue >> (kQxUserGlobalShift + slot)) & 1) qxGlobalStageSetup(i++, ctx, slot);
  PlDevice* d = qxGetDevice();
  for (int s = i; s < stages; ++s) plDeviceSetTexture(d, static_cast<uint32_t>(s), nullptr);
  return i;
}
