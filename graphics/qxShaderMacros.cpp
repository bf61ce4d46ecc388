// The 96 macro definitions that specialise the shader sources for one
// permutation: the configuration, the state's switches and the sampler and
// texture-coordinate assignment of its textures.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/qxShaderTable.h"

namespace {

// Name strings in macro order, with the prefix each row range takes.
constexpr const char* kNames[kQxShaderMacroCount] = {
    // 0-14 "QXD_PROF_": the configuration
    "NORMALIZE_VTX_NORMAL", "RESCALE_NORMAL", "VTX_SPECULAR", "MAX_PARALLEL_LIGHT", "MAX_POINT_LIGHT",
    "MAX_SPOT_LIGHT", "LIGHT_AMBIENT", "POINTLIGHT_DISTATTEN", "SPOTLIGHT_DISTATTEN", "CALC_VTX_BINORMAL",
    "FOG_MODEL", "DISTANCE_FOG", "FRAG_FOG", "MAX_USER_UNIFORM", "NO_SCALE_ENVELOPE",
    // 15-77 "QXD_OPT_": the state
    "VTX_COLOR", "VTX_COLOR_SPECULAR", "VTX_NORMAL", "VTX_OBJECT_SPACE_NORMAL", "VTX_REVERSE_TANGENT",
    "VTX_TFM_MODE", "LIGHTING", "SPECULAR", "TWOSIDED_LIGHTING", "TANGENT_SPACE", "FRAG_LIGHTING",
    "NUM_FRAG_PARALLEL_LIGHT", "NUM_FRAG_POINT_LIGHT", "TEX_NORMAL", "NORMALMAP_AXLY", "TEXCOORD_NORMAL",
    "TEX_BASE", "TEXCOORD_BASE", "TEX_DECAL", "TEXCOORD_DECAL", "TEX_DECAL2", "TEXCOORD_DECAL2", "TEX_DECAL3",
    "TEXCOORD_DECAL3", "TEX_SPECULAR", "TEXCOORD_SPECULAR", "TEX_SHININESS", "TEXCOORD_SHININESS",
    "TEX_DUALPARABOLOID", "TEX_ENVMASK", "TEXCOORD_ENVMASK", "TEX_MODULATE", "TEXCOORD_MODULATE", "TEX_ADD",
    "TEXCOORD_ADD", "TEX_OPACITY", "TEXCOORD_OPACITY", "TEX_USER1", "TEXCOORD_USER1", "TEX_USER2",
    "TEXCOORD_USER2", "TEX_USER3", "TEXCOORD_USER3", "TEX_USER4", "TEXCOORD_USER4", "TEX_USER5",
    "TEXCOORD_USER5", "TEX_USER6", "TEXCOORD_USER6", "TEX_USER7", "TEXCOORD_USER7", "TEX_USER8",
    "TEXCOORD_USER8", "TEX_SHADOW", "TEX_SHADOW2", "TEX_SAMPLER2D1", "TEX_SAMPLER2D2", "TEX_SAMPLER3D1",
    "TEX_SAMPLER3D2", "TEX_SAMPLERCUBE1", "TEX_SAMPLERCUBE2", "MAX_TEXCOORD", "MAX_TEXMAP",
    // 78-95 no prefix
    "QXD_USER_PROFILE", "QXD_USER_PROFILE_DRAWOBJ", "QXD_USER_PROFILE_01", "QXD_USER_PROFILE_02",
    "QXD_USER_PROFILE_04", "QXD_USER_PROFILE_08", "QXD_USER_PROFILE_10", "QXD_USER_PROFILE_20",
    "QXD_USER_PROFILE_40", "QXD_USER_PROFILE_80", "QXD_USER_PROFILE_DRAWOBJ_01", "QXD_USER_PROFILE_DRAWOBJ_02",
    "QXD_USER_PROFILE_DRAWOBJ_04", "QXD_USER_PROFILE_DRAWOBJ_08", "QXD_USER_PROFILE_DRAWOBJ_10",
    "QXD_USER_PROFILE_DRAWOBJ_20", "QXD_USER_PROFILE_DRAWOBJ_40", "QXD_USER_PROFILE_DRAWOBJ_80",
};

const char* prefix(int row) { return row < 15 ? "QXD_PROF_" : row < 78 ? "QXD_OPT_" : ""; }

constexpr size_t kLongestValue = 12;  // "-2147483648" and its terminator

constexpr size_t textNeed() {
  size_t n = 0;
  for (int i = 0; i < kQxShaderMacroCount; ++i) {
    size_t len = 0;
    while (kNames[i][len]) ++len;
    n += (i < 15 ? 9 : i < 78 ? 8 : 0) + len + 1 + kLongestValue;
  }
  return n;
}
static_assert(textNeed() <= kQxShaderMacroTextBytes, "the macro text area must hold every permutation");

// Computes the 96 values in macro order.
void macroValues(const QX_SHADER_CONFIG& c, const QX_SHADER_STATE& s, int32_t v[kQxShaderMacroCount]) {
  int n = 0;
  auto put = [&](int32_t x) { v[n++] = x; };
  // The configuration, in macro order (not the record's).
  for (int32_t x : {c.NORMALIZE_VTX_NORMAL, c.RESCALE_NORMAL, c.VTX_SPECULAR, c.MAX_PARALLEL_LIGHT,
                    c.MAX_POINT_LIGHT, c.MAX_SPOT_LIGHT, c.LIGHT_AMBIENT, c.POINTLIGHT_DISTATTEN,
                    c.SPOTLIGHT_DISTATTEN, c.CALC_VTX_BINORMAL, c.FOG_MODEL, c.DISTANCE_FOG, c.FRAG_FOG,
                    c.MAX_USER_UNIFORM, c.NO_SCALE_ENVELOPE})
    put(x);
  for (int i = 0; i <= 8; ++i) put(qxShaderStateField(s, i));
  put(s.NORMAL_MAP != 0);
  put(s.NUM_FRAG_PARALLEL_LIGHT > 0 || s.NUM_FRAG_POINT_LIGHT > 0);
  put(s.NUM_FRAG_PARALLEL_LIGHT);
  put(s.NUM_FRAG_POINT_LIGHT);

  // E: material textures placed so far (and the TEXCOORD slot of the next);
  // D: next free sampler; F: highest coordinate source used.
  // A state can place more material textures than there are TEXCOORD slots
  // (a third decal counts three slots however many decals were sampled), so
  // a texture past the eighth reads the vertex's first UV set instead of
  // whatever follows the array.
  auto texcoord = [&](int e) { return e < 8 ? s.TEXCOORD[e] : 0; };
  int32_t e = 0, f = -1;
  if (s.NORMAL_MAP != 0) {
    put(0);
    put(s.NORMAL_MAP == 2);
    put(s.TEXCOORD[0]);
    e = 1;
    f = std::max(-1, s.TEXCOORD[0]);
  } else {
    put(-1);
    put(0);
    put(0);
  }
  // A material texture that takes the sampler `sampler` and the next slot.
  auto material = [&](bool on, int32_t sampler) {
    if (!on) {
      put(-1);
      put(0);
      return false;
    }
    put(sampler);
    put(texcoord(e));
    f = std::max(f, texcoord(e));
    ++e;
    return true;
  };
  material(s.TEX_BASE != 0, e);
  for (int k = 0; k < 3; ++k) material(k < s.DECAL_COUNT, e);
  material(s.TEX_SPECULAR != 0, e);
  material(s.TEX_SHININESS != 0, e);
  // The dual-paraboloid map takes a sampler but no coordinates: from here on
  // the sampler index runs one ahead of the slot index.
  int32_t d = e;
  if (s.TEX_DUALPARABOLOID != 0) {
    put(e);
    d = e + 1;
  } else {
    put(-1);
  }
  for (int32_t on : {s.TEX_ENVMASK, s.TEX_MODULATE, s.TEX_ADD, s.TEX_OPACITY, s.TEX_USER1, s.TEX_USER2,
                     s.TEX_USER3, s.TEX_USER4, s.TEX_USER5, s.TEX_USER6, s.TEX_USER7, s.TEX_USER8})
    if (material(on != 0, d)) ++d;
  switch (s.SHADOW_COUNT) {
    case 1:
      put(d);
      put(-1);
      d += 1;
      break;
    case 2:
      put(d);
      put(d + 1);
      d += 2;
      break;
    default:
      put(-1);
      put(-1);
      break;
  }
  for (int i = 0; i < 6; ++i) {
    if (qxShaderStateField(s, kQxShaderFieldSampler + i) != 0) put(d++);
    else put(-1);
  }
  put(f + 1);
  put(d);
  put(s.USER_PROFILE);
  put(s.USER_PROFILE_DRAWOBJ);
  // The bit macros carry the bit's value, not 0 or 1.
  for (int bit = 0; bit < 8; ++bit) put(s.USER_PROFILE & (1 << bit));
  for (int bit = 0; bit < 8; ++bit) put(s.USER_PROFILE_DRAWOBJ & (1 << bit));
}

}  // namespace

int qxShaderBuildMacros(char* text, size_t textBytes, PlShaderMacro* macros, const QX_SHADER_STATE* state) {
  int32_t values[kQxShaderMacroCount];
  macroValues(*qxShaderGetConfig(), *state, values);
  size_t used = 0;
  // Each text is written only where it fits whole; a short area ends the list.
  auto add = [&](const char* fmt, auto... args) -> const char* {
    if (used >= textBytes) return nullptr;
    int n = std::snprintf(text + used, textBytes - used, fmt, args...);
    if (n < 0 || size_t(n) >= textBytes - used) return nullptr;
    const char* at = text + used;
    used += size_t(n) + 1;
    return at;
  };
  for (int i = 0; i < kQxShaderMacroCount; ++i) {
    const char* name = add("%s%s", prefix(i), kNames[i]);
    const char* value = name ? add("%d", values[i]) : nullptr;
    if (!value) {
      macros[i] = PlShaderMacro{nullptr, nullptr};
      return -1;
    }
    macros[i] = PlShaderMacro{name, value};
  }
  macros[kQxShaderMacroCount] = PlShaderMacro{nullptr, nullptr};
  return static_cast<int>(used);
}
