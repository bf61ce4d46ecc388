/*
 * Finds the built permutation for a key, binds its two shaders and sends the draw's constants
 * through the entry's handles. Mesh draws come in through qxShaderSelectKey, which remembers the
 * last key and sends lights and shadow colours only when the key differs; its caller then sends
 * the material constants. Primitive draws go through qxShaderSelectPrim, which sends its whole set
 * on each call. Both record their result in qxShaderTable.current and turn to the fallback
 * permutation when the search fails. User uniforms are only stored when set, and reach the shaders
 * with the next qxShaderSetMaterialConstants.
 */
#include "graphics/qxShaderSelect.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "graphics/qxCamera.h"
#include "graphics/qxDevice.h"
#include "graphics/qxFog.h"
#include "graphics/qxLight.h"
#include "graphics/qxShaderMatrix.h"
#include "graphics/qxShaderTable.h"
#include "graphics/qxShaderTable_local.h"

namespace {
void qxShaderSetPrimMaterial(const QX_SHADER_ENTRY* entry, const QX_PRIM_MATERIAL* material);

// Zero until set. The rows lie one after another, so the upload can pass the first row as the
// start of a single run of vectors.
float userUniforms[kQxUserUniforms][4];

// Setters that skip what the shader lacks.
void setInt(PlConstantTable* t, PlConstantHandle h, int32_t v) {
  if (h) plConstantTableSetInt(t, qxGetDevice(), h, v);
}
void setFloat(PlConstantTable* t, PlConstantHandle h, float v) {
  if (h) plConstantTableSetFloat(t, qxGetDevice(), h, v);
}
void setFloats(PlConstantTable* t, PlConstantHandle h, const float* v, uint32_t n) {
  if (h) plConstantTableSetFloatArray(t, qxGetDevice(), h, v, n);
}
void setVector(PlConstantTable* t, PlConstantHandle h, const float* v4) {
  if (h) plConstantTableSetVector(t, qxGetDevice(), h, v4);
}
void setVectors(PlConstantTable* t, PlConstantHandle h, const float* v4, uint32_t n) {
  // Here n counts vectors of four floats, not floats. A count of zero makes no device call.
  if (h && n) plConstantTableSetVectorArray(t, qxGetDevice(), h, v4, n);
}
void setMatrix(PlConstantTable* t, PlConstantHandle h, const QX_MATRIX* m) {
  if (h) plConstantTableSetMatrix(t, qxGetDevice(), h, m->m);
}
void setMatrices(PlConstantTable* t, PlConstantHandle h, const QX_MATRIX* m, uint32_t n) {
  if (h && n) plConstantTableSetMatrixArray(t, qxGetDevice(), h, m->m, n);
}

void setLight(PlConstantTable* t, const QX_LIGHT_HANDLES& h, const QX_LIGHT_PARAMS& l) {
  setVector(t, h.ambient, l.ambient);
  setVector(t, h.diffuse, l.diffuse);
  setVector(t, h.specular, l.specular);
  setVector(t, h.position, l.position);
  setVector(t, h.halfVector, l.halfVector);
  setVector(t, h.spotDirection, l.spotDirection);
  setFloat(t, h.spotExponent, l.spotExponent);
  setFloat(t, h.spotCutoff, l.spotCutoff);
  setFloat(t, h.spotCosCutoff, l.spotCosCutoff);
  setFloat(t, h.constantAttenuation, l.constantAttenuation);
  setFloat(t, h.linearAttenuation, l.linearAttenuation);
  setFloat(t, h.quadraticAttenuation, l.quadraticAttenuation);
}

// Groups first .. first+count-1 take params[0..count-1]; the run stops at the
// first group the shader does not have, and at the eighth group.
void setLightRun(PlConstantTable* t, const QX_LIGHT_HANDLES* groups, int first, int count,
                 const QX_LIGHT_PARAMS* params) {
  // With first 6 and count 4, only groups 6 and 7 are filled, from params[0] and params[1]; the
  // other two lights are dropped.
  for (int i = 0; i < count && first + i < kQxShaderLights; ++i) {
    if (!groups[first + i].element) return;
    setLight(t, groups[first + i], params[i]);
  }
}

void setFogMembers(PlConstantTable* t, const QX_FOG_HANDLES& h) {
  setVector(t, h.color, qxFogGetColor());
  setFloat(t, h.density, qxFogGetDensity());
  setFloat(t, h.start, qxFogGetStart());
  setFloat(t, h.end, qxFogGetEnd());
  setFloat(t, h.scale, qxFogGetScale());
}

// The material to both tables with its light-model product: global ambient
// times the material ambient, plus the emission scaled by its intensity.
void setMaterialAndProduct(const QX_SHADER_ENTRY* e, const QX_MATERIAL_UPLOAD& u) {
  qxShaderSetMaterial(e->vertexTable, &e->vs.material, &u);
  qxShaderSetMaterial(e->pixelTable, &e->ps.material, &u);
  const QX_RGBA& a = *qxGetAmbientLight();
  const float* em = u.emission;
  // Each colour channel is global ambient times material ambient plus emission times its
  // intensity, which is held in emission[3]. With 0.2, 0.5, 0.4 and 0.5 that is 0.1 + 0.2 = 0.3.
  // Alpha takes no emission, since that slot holds the intensity.
  const float product[4] = {a.r * u.ambient[0] + em[0] * em[3], a.g * u.ambient[1] + em[1] * em[3],
                            a.b * u.ambient[2] + em[2] * em[3], a.a * u.ambient[3]};
  setVector(e->vertexTable, e->vs.frontLightModelProduct, product);
  setVector(e->pixelTable, e->ps.frontLightModelProduct, product);
}

const QX_MATRIX kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

}  // namespace

// ---- Selection ------------------------------------------------------------------

QX_SHADER_ENTRY* qxShaderCurrent() { return qxShaderTable.current; }

void qxShaderBindEntry(const QX_SHADER_ENTRY* e) {
  plDeviceSetVertexShader(qxGetDevice(), e->vertexShader);
  plDeviceSetPixelShader(qxGetDevice(), e->pixelShader);
}

namespace {
// Binds the fallback permutation's shaders, or none when it is not built.
void qxShaderSelectFallback() {
  // The search covers only built entries, so a fallback that is still pending also ends with null
  // shaders. Lights, shadow colours and material are not sent on this path.
  const QX_SHADER_ENTRY* e = qxShaderFind(qxShaderTable.fallbackKey);
  plDeviceSetVertexShader(qxGetDevice(), e ? e->vertexShader : nullptr);
  plDeviceSetPixelShader(qxGetDevice(), e ? e->pixelShader : nullptr);
  // What draws through the fallback draws where it belongs: its matrices
  // are those of this draw, not whatever an earlier draw left.
  if (e) {
    qxShaderSetFog(e);
    qxShaderSetMatrices(e);
  }
}
}  // namespace

void qxShaderResetLastKey() { qxShaderTable.lastKey = ShaderKey{{~0ull, ~0ull}}; }

QX_SHADER_ENTRY* qxShaderSelectKey(ShaderKey key, uint32_t drawFlags, int* keyChanged) {
  QX_SHADER_TABLE& t = qxShaderTable;
  bool changed = !(key == t.lastKey);
  if (keyChanged) *keyChanged = changed;
  if (changed) {
    // Recorded before the lookup, for hits and misses alike, so a repeated miss does not search
    // for the same key again. qxShaderRegister resets it, which lets a permutation built later be
    // found.
    t.lastKey = key;
    t.current = qxShaderFind(key);
    if (!t.current) {
      qxShaderSelectFallback();
      return nullptr;
    }
    qxShaderBindEntry(t.current);
    qxShaderSetLights(t.current);
    qxShaderSetShadowColors(t.current, drawFlags);
  } else if (!t.current) {
    // The fallback is chosen anew even for a repeated key, because its fog and matrices belong to
    // the current draw.
    qxShaderSelectFallback();
    return nullptr;
  }
  // Sent even when the key is unchanged: fog and matrices can differ between two draws that share
  // a permutation.
  qxShaderSetFog(t.current);
  qxShaderSetMatrices(t.current);
  return t.current;
}

QX_SHADER_ENTRY* qxShaderSelectPrim(int lighting, int vertexNormal, int vertexColor, int textured,
                                    int generatedCoords, const QX_PRIM_MATERIAL* material) {
  ShaderKey key;
  qxShaderPrimKey(&key, lighting, vertexNormal, vertexColor, textured, generatedCoords);
  QX_SHADER_ENTRY* e = qxShaderFind(key);
  qxShaderTable.current = e;
  if (!e) {
    qxShaderSelectFallback();
    return nullptr;
  }
  qxShaderBindEntry(e);
  qxShaderSetLights(e);
  // The fog switch is applied first, because qxShaderSetFog reads the fog values through the
  // getters at the moment it is called.
  qxFogApply(qxFogIsEnabled());
  qxShaderSetFog(e);
  qxShaderSetMatrices(e);
  qxShaderSetPrimMaterial(e, material);
  // qxShaderSetMaterialConstants writes through the same handle, so without this line a matrix
  // from an earlier material could stay in the vertex table and act on the primitive's
  // coordinates.
  if (textured) setMatrix(e->vertexTable, e->vs.textureMatrix, &kIdentity);
  return e;
}

void qxSetUserUniform(uint32_t n, float x, float y, float z, float w) {
  if (n >= kQxUserUniforms) return;
  userUniforms[n][0] = x;
  userUniforms[n][1] = y;
  userUniforms[n][2] = z;
  userUniforms[n][3] = w;
}

// The pointer leads into the live array, so a later qxSetUserUniform for the same n shows through
// it.
const float* qxGetUserUniform(uint32_t n) { return n < kQxUserUniforms ? userUniforms[n] : nullptr; }

// ---- Uploads ----------------------------------------------------------------------

void qxShaderSetLights(const QX_SHADER_ENTRY* e) {
  const QX_SHADER_CONFIG& c = *qxShaderGetConfig();
  const QX_LIGHT_SELECTION& sel = *qxLightSelection();
  // Each count is held between 0 and the configured maximum, and a negative one becomes 0. With 3
  // parallel lights chosen and a maximum of 2, p is 2.
  int p = std::max(0, std::min(sel.directionalCount, c.MAX_PARALLEL_LIGHT));
  int n = std::max(0, std::min(sel.pointCount, c.MAX_POINT_LIGHT));
  int s = std::max(0, std::min(sel.spotCount, c.MAX_SPOT_LIGHT));
  if (p + n + s >= 1) {
    // The selection stores all chosen parallel lights, then the point
    // lights, then the spots: each kind starts after all of the one before,
    // however many of those the configuration takes.
    const QX_LIGHT_PARAMS* parallel = &sel.params[0];
    // These offsets use the selection's own counts, not p and n. With 3 parallel and 2 point
    // lights chosen, points start at params[3] and spots at params[5], even if p is only 2.
    const QX_LIGHT_PARAMS* point = &sel.params[sel.directionalCount];
    const QX_LIGHT_PARAMS* spot = &sel.params[sel.directionalCount + sel.pointCount];
    struct Side {
      PlConstantTable* table;
      PlConstantHandle source;
      const QX_LIGHT_HANDLES* groups;
    };
    // The shader's groups are packed by the counts taken, unlike the selection. With p = 2 and n =
    // 1, parallel lights fill groups 0 and 1, the point light group 2, and spots start at group 3.
    for (const Side& side : {Side{e->vertexTable, e->vs.lightSource, e->vs.lights},
                             Side{e->pixelTable, e->ps.lightSource, e->ps.lights}}) {
      if (!side.source) continue;
      setLightRun(side.table, side.groups, 0, p, parallel);
      setLightRun(side.table, side.groups, p, n, point);
      setLightRun(side.table, side.groups, p + n, s, spot);
    }
  }
  // Sent outside the test above, so that zero counts also reach the shader and replace those of an
  // earlier draw.
  setInt(e->vertexTable, e->vs.numParallelLight, p);
  setInt(e->vertexTable, e->vs.numPointLight, n);
  setInt(e->vertexTable, e->vs.numSpotLight, s);
  // The fall-off arrays are indexed from 0 within each kind, not by light group, so they take no
  // offset.
  if (n >= 1) {
    setFloats(e->vertexTable, e->vs.pointLightFallOffEnd, sel.pointEnd, n);
    setFloats(e->vertexTable, e->vs.pointLightFallOffScale, sel.pointScale, n);
    setFloats(e->pixelTable, e->ps.pointLightFallOffEnd, sel.pointEnd, n);
    setFloats(e->pixelTable, e->ps.pointLightFallOffScale, sel.pointScale, n);
  }
  if (s >= 1) {
    setFloats(e->vertexTable, e->vs.spotLightFallOffEnd, sel.spotEnd, s);
    setFloats(e->vertexTable, e->vs.spotLightFallOffScale, sel.spotScale, s);
    setFloats(e->vertexTable, e->vs.spotLightAngleScale, sel.spotConeScale, s);
  }
}

void qxShaderSetMaterial(PlConstantTable* t, const QX_MATERIAL_HANDLES* h, const QX_MATERIAL_UPLOAD* u) {
  setVector(t, h->ambient, u->ambient);
  setVector(t, h->diffuse, u->diffuse);
  setVector(t, h->specular, u->specular);
  setVector(t, h->emission, u->emission);
  setFloat(t, h->shininess, u->shininess);
}

void qxShaderSetShadowColors(const QX_SHADER_ENTRY* e, uint32_t drawFlags) {
  // Bits 29 and 30 as a number from 0 to 3: 0x20000000 gives 1 and 0x40000000 gives 2. The value 3
  // matches neither test below and sends nothing.
  uint32_t shadows = (drawFlags >> 29) & 3;
  if (shadows == 1 || shadows == 2)
    setFloats(e->pixelTable, e->ps.texShadowColor, qxGetShadowTexture(0)->colors, 3);
  if (shadows == 2) setFloats(e->pixelTable, e->ps.texShadow2Color, qxGetShadowTexture(1)->colors, 3);
}

void qxShaderSetFog(const QX_SHADER_ENTRY* e) {
  if (e->vs.fog) setFogMembers(e->vertexTable, e->vs.fogMembers);
  setFogMembers(e->pixelTable, e->ps.fogMembers);
}

void qxShaderSetMatrices(const QX_SHADER_ENTRY* e) {
  const QX_SHADER_MATRICES& m = qxShaderMatrices;
  PlConstantTable* t = e->vertexTable;
  setMatrix(t, e->vs.modelViewMatrix, &m.modelView);
  setMatrix(t, e->vs.normalMatrix, &m.normal);
  setMatrix(t, e->vs.modelViewProjectionMatrix, &m.modelViewProjection);
  // Clamped while still signed, since a negative count cast to unsigned would become huge. A
  // result of 0 makes setMatrices skip both bone arrays.
  uint32_t bones = static_cast<uint32_t>(std::clamp(m.boneCount, 0, kQxShaderBoneMatrices));
  setMatrices(t, e->vs.modelViewBoneMatrix, m.boneModelView, bones);
  setMatrices(t, e->vs.modelViewBoneNormalMatrix, m.boneNormal, bones);
  // Projection is read from the camera at upload time; the other matrices here come from
  // qxShaderMatrices.
  setMatrix(t, e->vs.projectionMatrix, qxGetProjection());
}

void qxShaderSetMaterialConstants(const QX_SHADER_ENTRY* e, const QX_MATERIAL_UPLOAD* upload,
                                  uint32_t kindSummary, const float* levels, uint32_t levelCount,
                                  int32_t textureMatrixCount) {
  setMaterialAndProduct(e, *upload);
  // Texture levels: the kinds in texture-entry order; o counts the entries
  // present, whether or not their kind has a level uniform.
  struct Kind {
    uint32_t bit;
    PlConstantHandle ps;
    PlConstantHandle vs;
  };
  // The row order must match the order of a material's texture entries, which is not bit order:
  // 0x80 and 0x100 come straight after 0x4. Rows without handles stay because their entries still
  // take a place. For summary 0x8A, bit 0x2 takes levels[0], 0x80 takes levels[1], and 0x8 uses up
  // levels[2] without sending it.
  const Kind kinds[] = {
      {0x1, nullptr, nullptr},
      {0x2, e->ps.texBaseAlpha, nullptr},
      {0x4, e->ps.texDecalAlpha[0], nullptr},
      {0x80, e->ps.texDecalAlpha[1], nullptr},
      {0x100, e->ps.texDecalAlpha[2], nullptr},
      {0x8, nullptr, nullptr},
      {0x200, e->ps.texShininessLevel, nullptr},
      {0x400, e->ps.texDualParaboloidLevel, nullptr},
      {0x800, nullptr, nullptr},
      {0x10, nullptr, nullptr},
      {0x20, e->ps.texAddLevel, nullptr},
      {0x40, nullptr, nullptr},
      {0x1000, e->ps.texUserParam[0], e->vs.texUserParam[0]},
      {0x2000, e->ps.texUserParam[1], e->vs.texUserParam[1]},
      {0x4000, e->ps.texUserParam[2], e->vs.texUserParam[2]},
      {0x8000, e->ps.texUserParam[3], e->vs.texUserParam[3]},
      {0x10000, e->ps.texUserParam[4], e->vs.texUserParam[4]},
      {0x20000, e->ps.texUserParam[5], e->vs.texUserParam[5]},
      {0x40000, e->ps.texUserParam[6], e->vs.texUserParam[6]},
      {0x80000, e->ps.texUserParam[7], e->vs.texUserParam[7]},
  };
  // qxShaderSelectMesh sizes its level array by the same constant, so a kind added here without
  // raising it would stop the build.
  static_assert(std::size(kinds) == kQxTextureKindCount);
  uint32_t o = 0;
  for (const Kind& k : kinds) {
    if (!(kindSummary & k.bit)) continue;
    // The summary word comes from the model file: an entry it claims but the
    // material does not have sends nothing.
    if (levels && o < levelCount) {
      setFloat(e->pixelTable, k.ps, levels[o]);
      setFloat(e->vertexTable, k.vs, levels[o]);
    }
    // Advances even when nothing was sent; otherwise later kinds would read the level of the wrong
    // texture entry.
    ++o;
  }
  // Nothing changes the dual-paraboloid matrix: it stays the identity.
  setMatrix(e->pixelTable, e->ps.dualParaboloidMatrix, &kIdentity);
  int32_t users = qxShaderGetConfig()->MAX_USER_UNIFORM;
  if (users > 0) {
    // The sign was tested above, before the cast. A configured count above kQxUserUniforms is cut
    // to the array's size, which keeps the upload from reading past its end.
    uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(users), kQxUserUniforms);
    setVectors(e->vertexTable, e->vs.userUniform, userUniforms[0], n);
    setVectors(e->pixelTable, e->ps.userUniform, userUniforms[0], n);
  }
  if (textureMatrixCount > 0) {
    // Limited to the matrices qxShaderMatrices holds. A count of 0 or less skips this block,
    // leaving the tables' texture matrices as they were.
    uint32_t n = static_cast<uint32_t>(std::min(textureMatrixCount, kQxShaderTextureMatrices));
    setMatrices(e->vertexTable, e->vs.textureMatrix, qxShaderMatrices.texture, n);
    setMatrices(e->pixelTable, e->ps.textureMatrix, qxShaderMatrices.texture, n);
  }
}

namespace {
// The primitive material as an upload record, its light-model product and a
// base-texture alpha of 1.
void qxShaderSetPrimMaterial(const QX_SHADER_ENTRY* e, const QX_PRIM_MATERIAL* m) {
  // One specular level becomes a grey colour. Emission is black, so the light-model product is
  // just global ambient times material ambient: 0.2 and 0.5 give 0.1.
  float s = m->specular;
  QX_MATERIAL_UPLOAD u = {{m->ambient[0], m->ambient[1], m->ambient[2], 1.0f},
                          {m->diffuse[0], m->diffuse[1], m->diffuse[2], m->diffuse[3]},
                          {s, s, s, 1.0f},
                          {0.0f, 0.0f, 0.0f, 1.0f},
                          255.0f};
  setMaterialAndProduct(e, u);
  // Primitives do not go through the texture level walk, so the base alpha it would send is set
  // here.
  setFloat(e->pixelTable, e->ps.texBaseAlpha, 1.0f);
}
}  // namespace
