// The material set-up of a mesh: render states from the header flags and the
// logic block, the material colours with the draw overrides, and the default
// material callback that runs them (and the texture stages) only when the
// material changed since the previous mesh.
#include <cstring>

#include "graphics/qxDevice.h"
#include "graphics/qxFog.h"
#include "graphics/qxMeshSetup.h"
#include "graphics/qxMeshSetup_local.h"
#include "graphics/qxShaderMatrix.h"
#include "graphics/qxShaderTable.h"

namespace {

// The caches of the set-up; qxMaterialResetCache empties them.
struct Cache {
  // All ones marks the cache as empty: a material's flags differ from it unless every bit is set,
  // so the header states get written.
  uint32_t headerFlags = ~0u;
  const QX_COLOR_BLOCK* colors = nullptr;
  const QX_LOGIC_BLOCK* logic = nullptr;
};
Cache cache;
QX_MATERIAL_STATE materialState;

constexpr QX_MATERIAL_COLORS kDefaultColors = {
    {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1.0f};

void rs(PlRenderState state, uint32_t value) { qxSetRenderState(state, value); }

// Cull bits in the draw flags win over the material: 0x40 gives PL_CULL_CCW even for a
// double-sided one, while 0 leaves the choice to the header flag.
uint32_t cullFor(uint32_t drawFlags, uint32_t headerFlags) {
  switch (drawFlags & kQxDrawCullMask) {
    case 0x20: return PL_CULL_NONE;
    case 0x40: return PL_CULL_CCW;
    case 0x60: return PL_CULL_CW;
    default: return (headerFlags & kQxMatDoubleSided) ? PL_CULL_NONE : PL_CULL_CW;
  }
}

// An override applied to n values (mode 1 replace, 2 add, 3 multiply; off
// leaves them).
void applyOverride(float* v, int n, int32_t mode, const float* values) {
  for (int i = 0; i < n; ++i) {
    switch (mode) {
      case QX_OVERRIDE_REPLACE: v[i] = values[i]; break;
      case QX_OVERRIDE_ADD: v[i] += values[i]; break;
      case QX_OVERRIDE_MULTIPLY: v[i] *= values[i]; break;
      default: break;
    }
  }
}

// Starts from the block's own values and lets the draw overrides act on them, so add and multiply
// work on the material's colour, with the specular level already in.
void computeColors(QX_MATERIAL_COLORS* out, uint32_t drawFlags, const QX_COLOR_BLOCK* b) {
  // Without a block the defaults stand and the draw overrides are left out.
  if (!b) {
    *out = kDefaultColors;
    return;
  }
  std::memcpy(out->ambient, b->ambient, sizeof out->ambient);
  std::memcpy(out->diffuse, b->diffuse, sizeof b->diffuse);
  out->diffuse[3] = b->alpha;
  // The level scales the three colour components and not the fourth: 0.5 at level 2 gives 1.0, and
  // without the flag it stays 0.5.
  float level = (b->flags & kQxColorSpecularLevel) ? b->specularLevel : 1.0f;
  for (int i = 0; i < 3; ++i) out->specular[i] = b->specular[i] * level;
  out->specular[3] = b->specular4;
  std::memcpy(out->emission, b->emission, sizeof b->emission);
  out->emission[3] = b->emissionIntensity;
  out->shininess = b->shininess;
  if (!(drawFlags & kQxDrawOverrideAny)) return;

  const QX_OVERRIDES& o = qxGetOverrides();
  if (drawFlags & kQxDrawAmbientOverride) {
    applyOverride(out->ambient, 3, o.ambient.mode, o.ambient.value);
    // Replacing the ambient colour replaces its alpha with 1 too.
    if (o.ambient.mode == QX_OVERRIDE_REPLACE) out->ambient[3] = 1.0f;
  }
  if (drawFlags & kQxDrawDiffuseOverride) applyOverride(out->diffuse, 3, o.diffuse.mode, o.diffuse.value);
  // The material's alpha travels as the fourth diffuse component, so this override is kept apart
  // from the diffuse one, which covers three.
  if (drawFlags & kQxDrawAlphaOverride) applyOverride(&out->diffuse[3], 1, o.alpha.mode, &o.alpha.value);
  // Switching specular off clears all four values and beats a specular override on the same draw.
  if (drawFlags & kQxDrawNoSpecular) {
    for (float& v : out->specular) v = 0.0f;
  } else if (drawFlags & kQxDrawSpecularOverride) {
    applyOverride(out->specular, 3, o.specular.mode, o.specular.value);
    if (o.specular.mode == QX_OVERRIDE_REPLACE) out->specular[3] = 1.0f;
  }
}

}  // namespace

const QX_MATERIAL_STATE& qxMaterialState() { return materialState; }

// Needed whenever the device states may no longer match the cache; qxMaterialCallbackDefault calls
// it when there is no previous material or the set-up is forced.
void qxMaterialResetCache() {
  cache = Cache{};
  qxShaderResetLastKey();
}

void qxMaterialSetHeaderStates(const QX_DRAW_CONTEXT* ctx, uint32_t headerFlags) {
  uint32_t df = ctx->drawFlags;
  rs(PL_RS_CULLMODE, cullFor(df, headerFlags));
  qxFogApply(qxFogIsEnabled() && !(headerFlags & kQxMatNoFog));
  rs(PL_RS_ZWRITEENABLE, (df & kQxDrawNoDepthWrite) ? 0 : (headerFlags & kQxMatNoDepthWrite) ? 0 : 1);
  // Header bits name the channels to leave out, hence the inversion: 0b1000 in the field gives a
  // write mask of 0b0111, and 0 writes all four.
  rs(PL_RS_COLORWRITEENABLE, (df & kQxDrawNoColorWrite) ? 0 : ~(headerFlags >> kQxMatColorMaskShift) & 0xF);
  // Draw flags shape these states but are not cached, so after a change of draw flags alone
  // qxMaterialResetCache has to run before equal header flags are set again.
  cache.headerFlags = headerFlags;
}

namespace {
// Fog off, writes on, alpha blending factors, no alpha test, depth test on.
void qxMaterialSetPlainStates() {
  // These writes bypass the cache, so an ordinary material drawn afterwards needs a reset to be
  // set up in full.
  qxFogApply(0);
  rs(PL_RS_ZWRITEENABLE, 1);
  rs(PL_RS_COLORWRITEENABLE, 15);
  rs(PL_RS_SRCBLEND, PL_BLEND_SRCALPHA);
  rs(PL_RS_BLENDOP, PL_BLENDOP_ADD);
  rs(PL_RS_DESTBLEND, PL_BLEND_INVSRCALPHA);
  rs(PL_RS_SRCBLENDALPHA, PL_BLEND_ONE);
  rs(PL_RS_BLENDOPALPHA, PL_BLENDOP_ADD);
  rs(PL_RS_DESTBLENDALPHA, PL_BLEND_ZERO);
  rs(PL_RS_ALPHATESTENABLE, 0);
  rs(PL_RS_ZENABLE, 1);
  rs(PL_RS_ZFUNC, PL_CMP_LESSEQUAL);
}
}  // namespace

void qxMaterialSetColors(int mode, const QX_DRAW_CONTEXT* ctx, const QX_COLOR_BLOCK* block) {
  QX_MATERIAL_COLORS c;
  computeColors(&c, ctx->drawFlags, block);
  // Mode 0 puts the colours in slot 0 and mode 1 in slot 1, the other slot getting the defaults;
  // another mode, such as the 2 used by the default callback, fills both.
  materialState.colors[0] = mode == 1 ? kDefaultColors : c;
  materialState.colors[1] = mode == 0 ? kDefaultColors : c;
  materialState.selector = static_cast<uint8_t>(mode);
  cache.colors = block;
}

void qxMaterialGetUpload(int selector, QX_MATERIAL_UPLOAD* out) {
  const QX_MATERIAL_COLORS& c = materialState.colors[selector == 1 ? 1 : 0];
  std::memcpy(out->ambient, c.ambient, sizeof out->ambient);
  std::memcpy(out->diffuse, c.diffuse, sizeof out->diffuse);
  std::memcpy(out->specular, c.specular, sizeof out->specular);
  std::memcpy(out->emission, c.emission, sizeof out->emission);
  out->shininess = c.shininess;
}

void qxMaterialUploadInit(QX_MATERIAL_UPLOAD* out) {
  *out = QX_MATERIAL_UPLOAD{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1.0f};
}

void qxMaterialSetLogic(const QX_DRAW_CONTEXT* ctx, const QX_LOGIC_BLOCK* b) {
  // Remembered even when null, so the next material with no logic block compares equal and is
  // skipped.
  cache.logic = b;
  if (!b) return;  // a material without a logic block keeps the states in force
  uint32_t df = ctx->drawFlags;
  if (df & kQxDrawForceBlend) {
    rs(PL_RS_ALPHABLENDENABLE, 1);
    rs(PL_RS_SRCBLENDALPHA, PL_BLEND_ONE);
    rs(PL_RS_BLENDOPALPHA, PL_BLENDOP_ADD);
    rs(PL_RS_DESTBLENDALPHA, PL_BLEND_ZERO);
    struct Preset {
      uint32_t src, dst, op;
    };
    static constexpr Preset kPresets[] = {
        {PL_BLEND_SRCALPHA, PL_BLEND_INVSRCALPHA, PL_BLENDOP_ADD},   // alpha
        {PL_BLEND_SRCALPHA, PL_BLEND_ONE, PL_BLENDOP_ADD},           // additive
        {PL_BLEND_SRCALPHA, PL_BLEND_ONE, PL_BLENDOP_REVSUBTRACT},   // subtractive
    };
    int32_t mode = qxGetOverrides().blendMode;
    // A mode outside 0 to 2 keeps the blend factors already in force, though blending is still
    // switched on.
    if (mode >= 0 && mode < 3) {
      rs(PL_RS_SRCBLEND, kPresets[mode].src);
      rs(PL_RS_DESTBLEND, kPresets[mode].dst);
      rs(PL_RS_BLENDOP, kPresets[mode].op);
    }
    // The forced modes use no blend factor.
    rs(PL_RS_SEPARATEALPHABLENDENABLE, 0);
  } else {
    if (b->flags & kQxLogicBlend) {
      rs(PL_RS_ALPHABLENDENABLE, 1);
      rs(PL_RS_SRCBLEND, b->srcBlend);
      rs(PL_RS_DESTBLEND, b->dstBlend);
      rs(PL_RS_BLENDOP, b->blendOp);
      if (b->flags & kQxLogicSeparateAlpha) {
        rs(PL_RS_SRCBLENDALPHA, b->srcBlendAlpha);
        rs(PL_RS_DESTBLENDALPHA, b->dstBlendAlpha);
        rs(PL_RS_BLENDOPALPHA, b->blendOp);
        rs(PL_RS_SEPARATEALPHABLENDENABLE, 1);
      } else {
        rs(PL_RS_SRCBLENDALPHA, PL_BLEND_ONE);
        rs(PL_RS_DESTBLENDALPHA, PL_BLEND_ZERO);
        rs(PL_RS_BLENDOPALPHA, PL_BLENDOP_ADD);
        rs(PL_RS_SEPARATEALPHABLENDENABLE, 0);
      }
    } else {
      rs(PL_RS_ALPHABLENDENABLE, 0);
      rs(PL_RS_SRCBLEND, PL_BLEND_ONE);
      rs(PL_RS_DESTBLEND, PL_BLEND_ZERO);
      rs(PL_RS_BLENDOP, PL_BLENDOP_ADD);
      rs(PL_RS_SRCBLENDALPHA, PL_BLEND_ONE);
      rs(PL_RS_DESTBLENDALPHA, PL_BLEND_ZERO);
      rs(PL_RS_BLENDOPALPHA, PL_BLENDOP_ADD);
      rs(PL_RS_SEPARATEALPHABLENDENABLE, 0);
    }
    rs(PL_RS_BLENDFACTOR, b->blendFactor);
  }
  if ((ctx->userValue & kQxUserNoAlphaTest) || !(b->flags & kQxLogicAlphaTest)) {
    rs(PL_RS_ALPHATESTENABLE, 0);
  } else {
    rs(PL_RS_ALPHATESTENABLE, 1);
    rs(PL_RS_ALPHAREF, b->alphaRef);
    rs(PL_RS_ALPHAFUNC, b->alphaFunc);
  }
  if ((df & kQxDrawNoDepthTest) || !(b->flags & kQxLogicDepthTest)) {
    rs(PL_RS_ZENABLE, 0);
  } else {
    rs(PL_RS_ZENABLE, 1);
    rs(PL_RS_ZFUNC, b->depthFunc);
  }
}

int32_t qxMaterialCallbackDefault(QX_DRAW_CONTEXT* ctx) {
  // A wireframe pass leaves its fill mode behind, so each run starts by going back to solid.
  rs(PL_RS_FILLMODE, PL_FILL_SOLID);
  uint32_t df = ctx->drawFlags;
  // Special passes draw without textures and take at most the culling from the material; they
  // return before the cache is looked at.
  if (df & kQxDrawSpecialPasses) {
    qxTextureStagesClear();
    qxMaterialSetPlainStates();
    if (df & kQxDrawVectorPasses) return 1;
    const QX_MATERIAL* m = qxCtxMaterial(ctx);
    rs(PL_RS_CULLMODE, cullFor(df, m ? m->flags : 0));
    if ((df & kQxDrawPassMask) == 0x1000) rs(PL_RS_FILLMODE, PL_FILL_WIREFRAME);
    return 1;
  }
  if (ctx->prevMaterial == -1 || ctx->force) {
    qxMaterialResetCache();
  } else if (ctx->prevMaterial == ctx->material) {
    return 1;  // everything is already set
  }
  // Past this point the material is read without a null check, so an entry that is not shaded has
  // to leave here; the result still asks for the mesh to be drawn.
  if (!qxCtxShaded(ctx)) return 1;
  const QX_MATERIAL* m = qxCtxMaterial(ctx);
  if (m->flags != cache.headerFlags) qxMaterialSetHeaderStates(ctx, m->flags);
  // Compared by address, so materials that share a colour or logic block skip that part of the
  // set-up.
  if (m->colors.get() != cache.colors) qxMaterialSetColors(2, ctx, m->colors.get());
  if (m->logic.get() != cache.logic) qxMaterialSetLogic(ctx, m->logic.get());
  if (df & kQxDrawNoTextures) {
    qxShaderMatrices.textureCount = 0;
    qxTextureStagesClear();
  } else {
    // Textures are set again at each change of material; nothing here compares them with the
    // previous ones.
    qxShaderMatrices.textureCount = qxTextureStagesSetup(ctx, m->textures.get(), m->textureCount);
  }
  return 1;
}
