// Looking up the constant handles of a built permutation: which uniforms the
// uploads need follows from the permutation's state and the configuration;
// the shader decides which of them exist.
#include "graphics/qxShaderTable.h"

namespace {
// Declared ahead because the helpers below call it before its definition. Both must stay in this
// unnamed namespace to be the same function.
PlConstantHandle qxShaderGetConstant(PlConstantTable* table, PlConstantHandle parent, const char* name);

// Pairs a member name in the shader with the handle field it fills, so one loop can look up a
// whole light.
struct LightMember {
  const char* name;
  PlConstantHandle QX_LIGHT_HANDLES::*slot;
};
// The strings are looked up by name at run time; one that does not match the shader's member just
// leaves its handle null.
const LightMember kLightMembers[] = {
    {"ambient", &QX_LIGHT_HANDLES::ambient},
    {"diffuse", &QX_LIGHT_HANDLES::diffuse},
    {"specular", &QX_LIGHT_HANDLES::specular},
    {"position", &QX_LIGHT_HANDLES::position},
    {"halfVector", &QX_LIGHT_HANDLES::halfVector},
    {"spotDirection", &QX_LIGHT_HANDLES::spotDirection},
    {"spotExponent", &QX_LIGHT_HANDLES::spotExponent},
    {"spotCutoff", &QX_LIGHT_HANDLES::spotCutoff},
    {"spotCosCutoff", &QX_LIGHT_HANDLES::spotCosCutoff},
    {"constantAttenuation", &QX_LIGHT_HANDLES::constantAttenuation},
    {"linearAttenuation", &QX_LIGHT_HANDLES::linearAttenuation},
    {"quadraticAttenuation", &QX_LIGHT_HANDLES::quadraticAttenuation},
};
// Adding or dropping a row stops the build until this count is changed as well.
static_assert(sizeof(kLightMembers) / sizeof(kLightMembers[0]) == 12);

// Entry k belongs to state field kQxShaderFieldTexUser1 + k, so the order matters.
const char* const kTexUserParams[8] = {"u_TexUser1Param", "u_TexUser2Param", "u_TexUser3Param", "u_TexUser4Param",
                                       "u_TexUser5Param", "u_TexUser6Param", "u_TexUser7Param", "u_TexUser8Param"};

// A null parent makes this a lookup of a top-level constant.
PlConstantHandle get(PlConstantTable* t, const char* name) { return qxShaderGetConstant(t, nullptr, name); }

// u_FrontMaterial and its members (all null without it).
void materialHandles(PlConstantTable* t, PlConstantHandle* material, QX_MATERIAL_HANDLES* m) {
  *material = get(t, "u_FrontMaterial");
  *m = QX_MATERIAL_HANDLES{};
  // The return has to come before the member lookups: with a null parent, "ambient" would be
  // searched for as a top-level constant instead of a member.
  if (!*material) return;
  m->ambient = qxShaderGetConstant(t, *material, "ambient");
  m->diffuse = qxShaderGetConstant(t, *material, "diffuse");
  m->specular = qxShaderGetConstant(t, *material, "specular");
  m->emission = qxShaderGetConstant(t, *material, "emission");
  m->shininess = qxShaderGetConstant(t, *material, "shininess");
}

// When fog is not wanted the table is not asked at all, and the handle and its members end up
// null.
void fogHandles(PlConstantTable* t, bool wanted, PlConstantHandle* fog, QX_FOG_HANDLES* f) {
  *fog = wanted ? get(t, "u_Fog") : nullptr;
  *f = QX_FOG_HANDLES{};
  if (!*fog) return;
  f->color = qxShaderGetConstant(t, *fog, "color");
  f->density = qxShaderGetConstant(t, *fog, "density");
  f->start = qxShaderGetConstant(t, *fog, "start");
  f->end = qxShaderGetConstant(t, *fog, "end");
  f->scale = qxShaderGetConstant(t, *fog, "scale");
}

// u_LightSource: up to eight elements with their members; the groups after
// the first missing element stay zero.
void lightHandles(PlConstantTable* t, bool wanted, PlConstantHandle* source, QX_LIGHT_HANDLES lights[]) {
  // Clearing all the slots first means that each early exit below leaves null handles and not
  // those of an earlier lookup.
  for (int i = 0; i < kQxShaderLights; ++i) lights[i] = QX_LIGHT_HANDLES{};
  *source = wanted ? get(t, "u_LightSource") : nullptr;
  if (!*source) return;
  PlConstantDesc desc{};
  uint32_t count = 1;
  if (plFailed(plConstantTableGetDesc(t, *source, &desc, &count))) return;
  // The shader may declare fewer elements than there are slots. An array of 3 fills lights[0] to
  // lights[2] and leaves the others null.
  uint32_t elements = desc.elements < uint32_t(kQxShaderLights) ? desc.elements : uint32_t(kQxShaderLights);
  for (uint32_t i = 0; i < elements; ++i) {
    PlConstantHandle el = plConstantTableGetElement(t, *source, i);
    if (!el) break;
    lights[i].element = el;
    // Each member is resolved below its own element. One the shader does not use stays null
    // without affecting the other members.
    for (const LightMember& m : kLightMembers) lights[i].*m.slot = qxShaderGetConstant(t, el, m.name);
  }
}

// The named constant (a member of parent when parent is set), or null when it
// is absent or the compiler gave it no registers.
PlConstantHandle qxShaderGetConstant(PlConstantTable* table, PlConstantHandle parent, const char* name) {
  PlConstantHandle h = plConstantTableGetByName(table, parent, name);
  if (!h) return nullptr;
  PlConstantDesc desc{};
  uint32_t count = 1;
  // A failed description counts as an absent constant, so callers have a single test to make: the
  // null handle.
  if (plFailed(plConstantTableGetDesc(table, h, &desc, &count)) || desc.registerCount == 0) return nullptr;
  return h;
}
}  // namespace

// Reads both constant tables from the entry, so they must be in place before the call. The two
// handle sets are cleared first, and a lookup skipped by a condition below therefore leaves null.
void qxShaderGetHandles(QX_SHADER_ENTRY* entry, const QX_SHADER_STATE* state) {
  const QX_SHADER_CONFIG& c = *qxShaderGetConfig();
  const QX_SHADER_STATE& s = *state;
  PlConstantTable* vt = entry->vertexTable;
  PlConstantTable* pt = entry->pixelTable;
  QX_SHADER_VS_HANDLES& v = entry->vs;
  QX_SHADER_PS_HANDLES& p = entry->ps;
  v = QX_SHADER_VS_HANDLES{};
  p = QX_SHADER_PS_HANDLES{};

  // The two matrix sets exclude each other. Mode 0 takes combined matrices; the other modes take
  // bone matrices and a separate projection.
  if (s.VTX_TFM_MODE == 0) {
    v.modelViewMatrix = get(vt, "u_ModelViewMatrix");
    v.normalMatrix = get(vt, "u_NormalMatrix");
    v.modelViewProjectionMatrix = get(vt, "u_ModelViewProjectionMatrix");
  } else {
    v.modelViewBoneMatrix = get(vt, "u_ModelViewBoneMatrix");
    v.modelViewBoneNormalMatrix = get(vt, "u_ModelViewBoneNormalMatrix");
    v.projectionMatrix = get(vt, "u_ProjectionMatrix");
  }
  // Any texture field (normal map .. global slots) asks for texture matrices.
  bool textured = false;
  // One nonzero field is enough: a base texture alone (field 12) already asks for the matrices in
  // both shaders.
  for (int i = 11; i <= 35; ++i) textured |= qxShaderStateField(s, i) != 0;
  if (textured) {
    v.textureMatrix = get(vt, "u_TextureMatrix");
    p.textureMatrix = get(pt, "u_TextureMatrix");
  }

  // One parallel or point light counted for the pixel shader moves the light model product there.
  // With LIGHTING set it is looked up in exactly one of the two tables.
  bool fragLights = s.NUM_FRAG_PARALLEL_LIGHT >= 1 || s.NUM_FRAG_POINT_LIGHT >= 1;
  // Adds the configured maxima, not the lights in use. Maxima of 0, 0 and 0 skip u_LightSource in
  // both shaders; 2, 0 and 0 ask both for it.
  bool anyLights = c.MAX_PARALLEL_LIGHT + c.MAX_POINT_LIGHT + c.MAX_SPOT_LIGHT >= 1;

  materialHandles(vt, &v.frontMaterial, &v.material);
  if (s.LIGHTING && !fragLights) v.frontLightModelProduct = get(vt, "u_FrontLightModelProduct");
  // The vertex shader is asked for fog only when FRAG_FOG is 0, the pixel shader whenever there is
  // a fog model. With FOG_MODEL 1 and FRAG_FOG 1 only the pixel side gets handles.
  fogHandles(vt, c.FOG_MODEL != 0 && c.FRAG_FOG == 0, &v.fog, &v.fogMembers);
  lightHandles(vt, anyLights, &v.lightSource, v.lights);

  materialHandles(pt, &p.frontMaterial, &p.material);
  if (s.LIGHTING && fragLights) p.frontLightModelProduct = get(pt, "u_FrontLightModelProduct");
  fogHandles(pt, c.FOG_MODEL != 0, &p.fog, &p.fogMembers);
  lightHandles(pt, anyLights, &p.lightSource, p.lights);

  v.numParallelLight = get(vt, "u_NumParallelLight");
  v.numPointLight = get(vt, "u_NumPointLight");
  v.numSpotLight = get(vt, "u_NumSpotLight");
  // Point light fall-off is looked up in both shaders, spot light fall-off below in the vertex
  // shader alone.
  if (c.MAX_POINT_LIGHT >= 1) {
    v.pointLightFallOffEnd = get(vt, "u_PointLightFallOffEnd");
    v.pointLightFallOffScale = get(vt, "u_PointLightFallOffScale");
    p.pointLightFallOffEnd = get(pt, "u_PointLightFallOffEnd");
    p.pointLightFallOffScale = get(pt, "u_PointLightFallOffScale");
  }
  if (c.MAX_SPOT_LIGHT >= 1) {
    v.spotLightFallOffEnd = get(vt, "u_SpotLightFallOffEnd");
    v.spotLightFallOffScale = get(vt, "u_SpotLightFallOffScale");
    v.spotLightAngleScale = get(vt, "u_SpotLightAngleScale");
  }

  if (s.TEX_BASE) p.texBaseAlpha = get(pt, "u_TexBaseAlpha");
  const char* const decals[3] = {"u_TexDecalAlpha", "u_TexDecal2Alpha", "u_TexDecal3Alpha"};
  // Bounded by the array as well as by the state. A DECAL_COUNT of 2 fills handles 0 and 1 and
  // leaves handle 2 null.
  for (int k = 0; k < 3 && k < s.DECAL_COUNT; ++k) p.texDecalAlpha[k] = get(pt, decals[k]);
  if (s.TEX_SHININESS) p.texShininessLevel = get(pt, "u_TexShininessLevel");
  if (s.TEX_DUALPARABOLOID) p.texDualParaboloidLevel = get(pt, "u_TexDualParaboloidLevel");
  if (s.TEX_ADD) p.texAddLevel = get(pt, "u_TexAddLevel");
  // The counts build on each other: 1 asks for the first colour, 2 for both.
  if (s.SHADOW_COUNT >= 1) p.texShadowColor = get(pt, "u_TexShadowColor");
  if (s.SHADOW_COUNT == 2) p.texShadow2Color = get(pt, "u_TexShadow2Color");
  // k links the state field, the name and the handle slot. The third user texture has k = 2 and
  // reads "u_TexUser3Param" into slot 2 of both shaders.
  for (int k = 0; k < 8; ++k) {
    if (!qxShaderStateField(s, kQxShaderFieldTexUser1 + k)) continue;
    v.texUserParam[k] = get(vt, kTexUserParams[k]);
    p.texUserParam[k] = get(pt, kTexUserParams[k]);
  }
  // Looked up whatever the state says; a shader without it gives null.
  p.dualParaboloidMatrix = get(pt, "u_DualParaboloidMatrix");
  if (c.MAX_USER_UNIFORM != 0) {
    v.userUniform = get(vt, "u_UserUniform");
    p.userUniform = get(pt, "u_UserUniform");
  }
}
