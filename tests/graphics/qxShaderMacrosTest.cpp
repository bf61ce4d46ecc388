/*
 * Checks how a shader state and the current configuration become the list of name and definition
 * pairs for the shader compiler. Each test starts from an initialised state, sets a few fields,
 * builds the list and looks the results up by macro name. The configuration isn't passed to the
 * builder: it comes from the last table init, which the fixture runs before each test, so a test
 * that needs other values must init again before it builds. The tests cover names and order,
 * sampler and coordinate numbering, profile bits and the limits of the text area.
 */
#include <cstring>
#include <map>
#include <string>

#include "qxShaderTestSupport.h"

namespace {

// Holds one build result. The map keeps its own copies of the strings, so lookups don't depend on
// pointers into the text area.
struct Macros {
  char text[kQxShaderMacroTextBytes];
  PlShaderMacro list[kQxShaderMacroCount + 1];
  int used;
  std::map<std::string, std::string> byName;
  // An absent name gives a marker that matches no expected value, so a misspelt macro fails its
  // check instead of reading as empty.
  std::string operator[](const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? "<missing>" : it->second;
  }
};

Macros build(const QX_SHADER_STATE& s) {
  Macros m;
  m.used = qxShaderBuildMacros(m.text, sizeof m.text, m.list, &s);
  // Stops at the first null name, so a list that ends early gives a shorter map.
  for (int i = 0; i < kQxShaderMacroCount && m.list[i].name; ++i) m.byName[m.list[i].name] = m.list[i].definition;
  return m;
}

QX_SHADER_STATE defaultState() {
  QX_SHADER_STATE s;
  qxShaderStateInit(&s);
  return s;
}

}  // namespace

// The exact names in order with their prefixes, the end pair, and the text
// size of a permutation with the start-up configuration.
TEST_F(QxShaderTest, MacroNamesOrderAndPrefixes) {
  Macros m = build(defaultState());
  // The size counts names, values and terminators: 2092 name characters, 124 value characters (96
  // plus a minus sign for each of 28 unused textures) and 192 zero bytes make 2408. Renaming a
  // macro or widening a default value changes it.
  EXPECT_EQ(m.used, 2408);
  const char* expected[kQxShaderMacroCount] = {
      "QXD_PROF_NORMALIZE_VTX_NORMAL", "QXD_PROF_RESCALE_NORMAL", "QXD_PROF_VTX_SPECULAR",
      "QXD_PROF_MAX_PARALLEL_LIGHT", "QXD_PROF_MAX_POINT_LIGHT", "QXD_PROF_MAX_SPOT_LIGHT", "QXD_PROF_LIGHT_AMBIENT",
      "QXD_PROF_POINTLIGHT_DISTATTEN", "QXD_PROF_SPOTLIGHT_DISTATTEN", "QXD_PROF_CALC_VTX_BINORMAL",
      "QXD_PROF_FOG_MODEL", "QXD_PROF_DISTANCE_FOG", "QXD_PROF_FRAG_FOG", "QXD_PROF_MAX_USER_UNIFORM",
      "QXD_PROF_NO_SCALE_ENVELOPE", "QXD_OPT_VTX_COLOR", "QXD_OPT_VTX_COLOR_SPECULAR", "QXD_OPT_VTX_NORMAL",
      "QXD_OPT_VTX_OBJECT_SPACE_NORMAL", "QXD_OPT_VTX_REVERSE_TANGENT", "QXD_OPT_VTX_TFM_MODE", "QXD_OPT_LIGHTING",
      "QXD_OPT_SPECULAR", "QXD_OPT_TWOSIDED_LIGHTING", "QXD_OPT_TANGENT_SPACE", "QXD_OPT_FRAG_LIGHTING",
      "QXD_OPT_NUM_FRAG_PARALLEL_LIGHT", "QXD_OPT_NUM_FRAG_POINT_LIGHT", "QXD_OPT_TEX_NORMAL",
      "QXD_OPT_NORMALMAP_AXLY", "QXD_OPT_TEXCOORD_NORMAL", "QXD_OPT_TEX_BASE", "QXD_OPT_TEXCOORD_BASE",
      "QXD_OPT_TEX_DECAL", "QXD_OPT_TEXCOORD_DECAL", "QXD_OPT_TEX_DECAL2", "QXD_OPT_TEXCOORD_DECAL2",
      "QXD_OPT_TEX_DECAL3", "QXD_OPT_TEXCOORD_DECAL3", "QXD_OPT_TEX_SPECULAR", "QXD_OPT_TEXCOORD_SPECULAR",
      "QXD_OPT_TEX_SHININESS", "QXD_OPT_TEXCOORD_SHININESS", "QXD_OPT_TEX_DUALPARABOLOID", "QXD_OPT_TEX_ENVMASK",
      "QXD_OPT_TEXCOORD_ENVMASK", "QXD_OPT_TEX_MODULATE", "QXD_OPT_TEXCOORD_MODULATE", "QXD_OPT_TEX_ADD",
      "QXD_OPT_TEXCOORD_ADD", "QXD_OPT_TEX_OPACITY", "QXD_OPT_TEXCOORD_OPACITY", "QXD_OPT_TEX_USER1",
      "QXD_OPT_TEXCOORD_USER1", "QXD_OPT_TEX_USER2", "QXD_OPT_TEXCOORD_USER2", "QXD_OPT_TEX_USER3",
      "QXD_OPT_TEXCOORD_USER3", "QXD_OPT_TEX_USER4", "QXD_OPT_TEXCOORD_USER4", "QXD_OPT_TEX_USER5",
      "QXD_OPT_TEXCOORD_USER5", "QXD_OPT_TEX_USER6", "QXD_OPT_TEXCOORD_USER6", "QXD_OPT_TEX_USER7",
      "QXD_OPT_TEXCOORD_USER7", "QXD_OPT_TEX_USER8", "QXD_OPT_TEXCOORD_USER8", "QXD_OPT_TEX_SHADOW",
      "QXD_OPT_TEX_SHADOW2", "QXD_OPT_TEX_SAMPLER2D1", "QXD_OPT_TEX_SAMPLER2D2", "QXD_OPT_TEX_SAMPLER3D1",
      "QXD_OPT_TEX_SAMPLER3D2", "QXD_OPT_TEX_SAMPLERCUBE1", "QXD_OPT_TEX_SAMPLERCUBE2", "QXD_OPT_MAX_TEXCOORD",
      "QXD_OPT_MAX_TEXMAP", "QXD_USER_PROFILE", "QXD_USER_PROFILE_DRAWOBJ", "QXD_USER_PROFILE_01",
      "QXD_USER_PROFILE_02", "QXD_USER_PROFILE_04", "QXD_USER_PROFILE_08", "QXD_USER_PROFILE_10",
      "QXD_USER_PROFILE_20", "QXD_USER_PROFILE_40", "QXD_USER_PROFILE_80", "QXD_USER_PROFILE_DRAWOBJ_01",
      "QXD_USER_PROFILE_DRAWOBJ_02", "QXD_USER_PROFILE_DRAWOBJ_04", "QXD_USER_PROFILE_DRAWOBJ_08",
      "QXD_USER_PROFILE_DRAWOBJ_10", "QXD_USER_PROFILE_DRAWOBJ_20", "QXD_USER_PROFILE_DRAWOBJ_40",
      "QXD_USER_PROFILE_DRAWOBJ_80"};
  for (int i = 0; i < kQxShaderMacroCount; ++i) {
    // Stops at the first mismatch, since one inserted macro would shift all the names after it.
    ASSERT_STREQ(m.list[i].name, expected[i]) << i;
  }
  // Index 96 is one past the last macro, which is why the list has an extra element.
  EXPECT_EQ(m.list[96].name, nullptr);
  EXPECT_EQ(m.list[96].definition, nullptr);
  // The configuration in macro order.
  EXPECT_EQ(m["QXD_PROF_NORMALIZE_VTX_NORMAL"], "1");
  EXPECT_EQ(m["QXD_PROF_MAX_PARALLEL_LIGHT"], "2");
  EXPECT_EQ(m["QXD_PROF_FOG_MODEL"], "1");
  EXPECT_EQ(m["QXD_PROF_MAX_USER_UNIFORM"], "7");
  // No textures: every TEX_ macro -1, no coordinates, no samplers.
  for (const auto& [name, value] : m.byName) {
    // A prefix test. The underscore after TEX keeps the TEXCOORD macros out, whose unused value is
    // 0 and not -1.
    if (name.rfind("QXD_OPT_TEX_", 0) == 0) EXPECT_EQ(value, "-1") << name;
  }
  EXPECT_EQ(m["QXD_OPT_MAX_TEXCOORD"], "0");
  EXPECT_EQ(m["QXD_OPT_MAX_TEXMAP"], "0");
}

// Normal map (source 3), base (4), two decals (2, 1), specular (-2), dual
// paraboloid, environment mask (0), modulate (-1), two shadows, global slots
// 1 and 5.
TEST_F(QxShaderTest, MacroSamplerAndCoordinateAssignment) {
  QX_SHADER_STATE s = defaultState();
  s.NORMAL_MAP = 1;
  s.TEX_BASE = 1;
  s.DECAL_COUNT = 2;
  s.TEX_SPECULAR = 1;
  s.TEX_DUALPARABOLOID = 1;
  s.TEX_ENVMASK = 1;
  s.TEX_MODULATE = 1;
  s.SHADOW_COUNT = 2;
  s.TEX_SAMPLER2D1 = 1;
  s.TEX_SAMPLERCUBE1 = 1;
  // Slots are handed out in macro order to the enabled textures that take coordinates. The dual
  // paraboloid takes sampler 5 but no slot, so the environment mask gets the sixth value, 0, and
  // modulate the seventh, -1. The last value, -3, is left unused.
  const int32_t coords[8] = {3, 4, 2, 1, -2, 0, -1, -3};
  std::memcpy(s.TEXCOORD, coords, sizeof coords);
  Macros m = build(s);
  const std::pair<const char*, const char*> expected[] = {
      {"TEX_NORMAL", "0"},        {"NORMALMAP_AXLY", "0"},     {"TEXCOORD_NORMAL", "3"}, {"TANGENT_SPACE", "1"},
      {"TEX_BASE", "1"},          {"TEXCOORD_BASE", "4"},      {"TEX_DECAL", "2"},       {"TEXCOORD_DECAL", "2"},
      {"TEX_DECAL2", "3"},        {"TEXCOORD_DECAL2", "1"},    {"TEX_DECAL3", "-1"},     {"TEXCOORD_DECAL3", "0"},
      {"TEX_SPECULAR", "4"},      {"TEXCOORD_SPECULAR", "-2"}, {"TEX_SHININESS", "-1"},  {"TEX_DUALPARABOLOID", "5"},
      {"TEX_ENVMASK", "6"},       {"TEXCOORD_ENVMASK", "0"},   {"TEX_MODULATE", "7"},    {"TEXCOORD_MODULATE", "-1"},
      {"TEX_ADD", "-1"},          {"TEXCOORD_ADD", "0"},       {"TEX_SHADOW", "8"},      {"TEX_SHADOW2", "9"},
      {"TEX_SAMPLER2D1", "10"},   {"TEX_SAMPLER2D2", "-1"},    {"TEX_SAMPLERCUBE1", "11"},
      {"MAX_TEXCOORD", "5"},      {"MAX_TEXMAP", "12"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(m[std::string("QXD_OPT_") + name], value) << name;
  // The second normal-map layout; one shadow.
  s.NORMAL_MAP = 2;
  // Samplers are numbered without gaps: dropping the second shadow moves the first global 2D
  // sampler from 10 to 9.
  s.SHADOW_COUNT = 1;
  Macros m2 = build(s);
  EXPECT_EQ(m2["QXD_OPT_NORMALMAP_AXLY"], "1");
  EXPECT_EQ(m2["QXD_OPT_TEX_SHADOW"], "8");
  EXPECT_EQ(m2["QXD_OPT_TEX_SHADOW2"], "-1");
  EXPECT_EQ(m2["QXD_OPT_TEX_SAMPLER2D1"], "9");
}

// The suffixes are hexadecimal masks and each macro holds the masked value, not 0 or 1. So 5 gives
// 1 and 4, and 130 gives 2 under _02 and 128 under _80.
TEST_F(QxShaderTest, MacroUserProfilesCarryTheBitValues) {
  QX_SHADER_STATE s = defaultState();
  s.USER_PROFILE = 5;
  s.USER_PROFILE_DRAWOBJ = 130;
  s.NUM_FRAG_POINT_LIGHT = 2;
  Macros m = build(s);
  EXPECT_EQ(m["QXD_USER_PROFILE"], "5");
  EXPECT_EQ(m["QXD_USER_PROFILE_01"], "1");
  EXPECT_EQ(m["QXD_USER_PROFILE_02"], "0");
  EXPECT_EQ(m["QXD_USER_PROFILE_04"], "4");
  EXPECT_EQ(m["QXD_USER_PROFILE_DRAWOBJ"], "130");
  EXPECT_EQ(m["QXD_USER_PROFILE_DRAWOBJ_02"], "2");
  EXPECT_EQ(m["QXD_USER_PROFILE_DRAWOBJ_80"], "128");
  EXPECT_EQ(m["QXD_USER_PROFILE_DRAWOBJ_01"], "0");
  // Only the point light count was set; fragment lighting is expected to follow from it.
  EXPECT_EQ(m["QXD_OPT_FRAG_LIGHTING"], "1");
  EXPECT_EQ(m["QXD_OPT_NUM_FRAG_POINT_LIGHT"], "2");
}

// Values of any width are written whole; a text area too small for them is
// refused, never overrun.
TEST_F(QxShaderTest, MacroTextsFitTheirArea) {
  QX_SHADER_CONFIG c{};
  int32_t* fields = &c.NORMALIZE_VTX_NORMAL;
  // INT32_MIN is the longest int32 in decimal, 11 characters with its sign. The 15 fields match
  // the 15 QXD_PROF_ macros.
  for (int i = 0; i < 15; ++i) fields[i] = INT32_MIN;
  init(c, 64);
  QX_SHADER_STATE s = defaultState();
  s.DECAL_COUNT = 3;  // three coordinate slots from one state field
  s.TEX_BASE = s.TEX_SPECULAR = s.TEX_SHININESS = s.TEX_ENVMASK = s.TEX_MODULATE = s.TEX_ADD = 1;
  s.TEX_OPACITY = s.TEX_USER8 = 1;
  Macros m = build(s);
  // Must hold before the cast below, which would turn a -1 into a huge size.
  ASSERT_GT(m.used, 0);
  EXPECT_LE(size_t(m.used), sizeof m.text);
  EXPECT_EQ(m["QXD_PROF_MAX_USER_UNIFORM"], "-2147483648");
  // Textures past the eighth coordinate slot read the first UV set.
  EXPECT_EQ(m["QXD_OPT_TEX_USER8"], "10");
  // Samplers run from base at 0 through three decals to user 8 at 10. User 8 is also the eleventh
  // texture to ask for coordinates, so no slot is left for it.
  EXPECT_EQ(m["QXD_OPT_TEXCOORD_USER8"], "0");

  char small[200];
  // Only the first 100 bytes are offered to the builder; the rest keep this pattern and reveal a
  // write past the limit.
  std::memset(small, 0x5A, sizeof small);
  PlShaderMacro list[kQxShaderMacroCount + 1];
  EXPECT_EQ(qxShaderBuildMacros(small, 100, list, &s), -1);
  for (size_t i = 100; i < sizeof small; ++i) ASSERT_EQ(small[i], 0x5A) << i;
  // The list has no initial values, so this count relies on a refused build still ending it with a
  // null name.
  int n = 0;
  while (list[n].name) ++n;
  EXPECT_LT(n, kQxShaderMacroCount);
  for (int i = 0; i < n; ++i) EXPECT_LT(list[i].definition, small + 100);
}
