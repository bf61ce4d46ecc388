#include <gtest/gtest.h>

#include <cstring>

#include "graphics/qxShaderKey.h"
#include "tests/graphics/qxTestDevice.h"
#include "tests/support/writers/graphics/materialWriter.h"

namespace {

using u128 = unsigned __int128;

u128 value(const ShaderKey& k) { return (u128(k.word[1]) << 64) | k.word[0]; }
ShaderKey keyOf(u128 v) { return ShaderKey{{uint64_t(v), uint64_t(v >> 64)}}; }

// First key bit and width of every field, as the key layout documents them.
struct Layout {
  int bit, width, base;
};
// clang-format off
constexpr Layout kLayout[kQxShaderFieldCount] = {
  {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 2, 0}, {7, 1, 0}, {8, 1, 0}, {9, 1, 0},
  {10, 2, 0}, {12, 2, 0}, {14, 2, 0}, {16, 1, 0}, {17, 2, 0}, {19, 1, 0}, {20, 1, 0}, {21, 1, 0},
  {22, 1, 0}, {23, 1, 0}, {24, 1, 0}, {25, 1, 0},
  {26, 1, 0}, {27, 1, 0}, {28, 1, 0}, {29, 1, 0}, {30, 1, 0}, {31, 1, 0}, {32, 1, 0}, {33, 1, 0},
  {34, 2, 0}, {36, 1, 0}, {37, 1, 0}, {38, 1, 0}, {39, 1, 0}, {40, 1, 0}, {41, 1, 0},
  {42, 3, -3}, {45, 3, -3}, {48, 3, -3}, {51, 3, -3}, {54, 3, -3}, {57, 3, -3}, {60, 3, -3}, {63, 3, -3},
  {66, 6, 0}, {72, 8, 0},
};
// clang-format on

// Every field at its base: the all-zero key.
QX_SHADER_STATE baseState() {
  QX_SHADER_STATE s{};
  for (int& t : s.TEXCOORD) t = -3;
  return s;
}

// The default state's key: 3 in each TEXCOORD field.
u128 defaultKeyValue() {
  u128 v = 0;
  for (int i = 0; i < 8; ++i) v |= u128(3) << (42 + 3 * i);
  return v;
}

bool sameState(const QX_SHADER_STATE& a, const QX_SHADER_STATE& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ShaderKey, EveryFieldInItsBits) {
  for (int i = 0; i < kQxShaderFieldCount; ++i) {
    SCOPED_TRACE(i);
    const Layout& l = kLayout[i];
    EXPECT_EQ(qxShaderFieldBit(i), uint32_t(l.bit));
    EXPECT_EQ(qxShaderFields[i].width, uint32_t(l.width));
    EXPECT_EQ(qxShaderFields[i].base, l.base);
    // Lowest and highest value above the base: exactly the field's bits.
    for (int v : {1, (1 << l.width) - 1}) {
      QX_SHADER_STATE s = baseState();
      qxShaderStateField(s, i) = l.base + v;
      ShaderKey k{};
      ShaderKey r = qxShaderKeyPack(&k, &s);
      EXPECT_TRUE(k == r);
      EXPECT_TRUE(value(k) == u128(v) << l.bit);
      QX_SHADER_STATE back;
      qxShaderKeyUnpack(&back, k);
      EXPECT_TRUE(sameState(back, s));
    }
  }
  EXPECT_EQ(qxShaderFieldBit(kQxShaderFieldCount), 80u);
}

TEST(ShaderKey, LastTexcoordStraddlesTheWords) {
  QX_SHADER_STATE s = baseState();
  s.TEXCOORD[7] = 4;  // 7 above the base: key bits 63, 64, 65
  ShaderKey k = qxShaderKeyPack(nullptr, &s);
  EXPECT_EQ(k.word[0], uint64_t{1} << 63);
  EXPECT_EQ(k.word[1], 3u);
  s.TEXCOORD[7] = -1;  // 2: only bit 64
  k = qxShaderKeyPack(nullptr, &s);
  EXPECT_EQ(k.word[0], 0u);
  EXPECT_EQ(k.word[1], 1u);
  QX_SHADER_STATE back;
  qxShaderKeyUnpack(&back, ShaderKey{{uint64_t{1} << 63, 2}});  // 1 + 4: 5 above the base
  EXPECT_EQ(back.TEXCOORD[7], 2);
  EXPECT_EQ(back.TEXCOORD[6], -3);
  EXPECT_EQ(back.USER_PROFILE, 0);
}

TEST(ShaderKey, DefaultStateAndFallbackKey) {
  QX_SHADER_STATE s;
  std::memset(&s, 0x55, sizeof s);
  qxShaderStateInit(&s);
  EXPECT_TRUE(sameState(s, QX_SHADER_STATE{}));
  ShaderKey k = qxShaderKeyPack(nullptr, &s);
  EXPECT_TRUE(value(k) == defaultKeyValue());
  QX_SHADER_STATE back;
  qxShaderKeyUnpack(&back, k);
  EXPECT_TRUE(sameState(back, QX_SHADER_STATE{}));
  // The zero key is the state whose TEXCOORD fields sit at their base.
  qxShaderKeyUnpack(&back, ShaderKey{});
  EXPECT_TRUE(sameState(back, baseState()));
  // Bits above 80 are not part of any field.
  qxShaderKeyUnpack(&back, ShaderKey{{0, ~uint64_t{0xFFFF}}});
  EXPECT_TRUE(sameState(back, baseState()));
}

TEST(ShaderKey, OrderIsByteWise) {
  struct Case {
    u128 a, b;
    int sign;  // of compare(a, b)
  };
  const Case cases[] = {
      {u128(1) << 8, u128(1) << 0, -1},    // byte 1 against byte 0: byte 0 decides
      {u128(1) << 64, u128(1) << 56, -1},  // low word's top byte comes before the high word
      {u128(0x80), u128(0x01), 1},         // bytes compare unsigned
      {u128(0x0100), u128(0x0100), 0},
      {u128(0), u128(1) << 127, -1},
  };
  for (const Case& c : cases) {
    int r = qxShaderKeyCompare(keyOf(c.a), keyOf(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    int s = qxShaderKeyCompare(keyOf(c.b), keyOf(c.a));
    EXPECT_EQ((s > 0) - (s < 0), -c.sign);
  }
}

TEST(ShaderKey, FieldsOutOfRangeAreMaskedToTheirBits) {
  QX_SHADER_STATE s{};
  s.TEXCOORD[2] = 1;
  s.TEXCOORD[3] = 5;   // one past 4: (5 + 3) & 7 = 0, the base
  s.TEXCOORD[4] = -4;  // one below -3: wraps to 4
  s.USER_PROFILE = 64 + 5;
  s.USER_PROFILE_DRAWOBJ = 7;
  s.SHADOW_COUNT = -1;  // all ones of its 2 bits
  QX_SHADER_STATE back;
  qxShaderKeyUnpack(&back, qxShaderKeyPack(nullptr, &s));
  EXPECT_EQ(back.TEXCOORD[2], 1);
  EXPECT_EQ(back.TEXCOORD[3], -3);
  EXPECT_EQ(back.TEXCOORD[4], 4);
  EXPECT_EQ(back.TEXCOORD[5], 0);
  EXPECT_EQ(back.USER_PROFILE, 5);
  EXPECT_EQ(back.USER_PROFILE_DRAWOBJ, 7);
  EXPECT_EQ(back.SHADOW_COUNT, 3);
  EXPECT_EQ(back.TEX_SAMPLER2D1, 0);
  EXPECT_EQ(back.TEX_USER8, 0);
}

TEST(ShaderKey, DamagedMaterialValuesStayInTheirFields) {
  // A texture-coordinate source and a user profile out of range in the file.
  MaterialBlock bad({.entryFlags = 0x30000000,
                     .textures = {{.kind = 0x2, .coord = 9}, {.kind = 0x4, .coord = 1}},
                     .userProfile = 0x140});
  MaterialBlock good({.entryFlags = 0x30000000,
                      .textures = {{.kind = 0x2, .coord = 1}, {.kind = 0x4, .coord = 1}},
                      .userProfile = 0});
  const uint32_t user = 0xFF << 2;
  QX_SHADER_STATE a, b;
  ASSERT_EQ(qxShaderStateFromMaterialStages(&a, bad.entry(), 0, user, 0, 0, 8), 0);
  ASSERT_EQ(qxShaderStateFromMaterialStages(&b, good.entry(), 0, user, 0, 0, 8), 0);
  // 9 wraps to 1 and 0x140 to 0; the neighbours keep their values.
  EXPECT_TRUE(qxShaderKeyPack(nullptr, &a) == qxShaderKeyPack(nullptr, &b));
  QX_SHADER_STATE back;
  qxShaderKeyUnpack(&back, qxShaderKeyPack(nullptr, &a));
  EXPECT_EQ(back.TEXCOORD[1], 1);
  EXPECT_EQ(back.USER_PROFILE_DRAWOBJ, 0xFF);
}

// ---- Derivation ----------------------------------------------------------------

QX_SHADER_STATE derive(const MaterialDesc& d, uint32_t drawFlags = 0, uint32_t user = 0, uint32_t pass = 0,
                       uint32_t format = 0, uint32_t stages = 8, int* result = nullptr) {
  MaterialBlock m(d);
  QX_SHADER_STATE s;
  std::memset(&s, 0x55, sizeof s);
  int r = qxShaderStateFromMaterialStages(&s, m.entry(), drawFlags, user, pass, format, stages);
  if (result) *result = r;
  return s;
}

TEST(ShaderStateDerivation, MaterialOutsideTheShaderSystem) {
  int r = 0;
  QX_SHADER_STATE s = derive({.entryFlags = 0x20000000, .userProfile = 3}, 0, 0x3FC, 0, 0x18, 8, &r);
  EXPECT_EQ(r, -1);
  EXPECT_TRUE(sameState(s, QX_SHADER_STATE{}));
  s = derive({.noHeader = true}, 0, 0, 0, 0, 8, &r);
  EXPECT_EQ(r, -1);
}

TEST(ShaderStateDerivation, VertexFormat) {
  struct Case {
    uint32_t format, pass;
    int color, colorSpecular, normal, objectSpace, reverse, tfm;
  };
  const Case cases[] = {
      {0x08, 0, 1, 0, 0, 0, 0, 0},      {0x18, 0, 1, 1, 0, 0, 0, 0},
      {0x02, 0, 0, 0, 1, 0, 0, 0},      {0x04, 0, 0, 0, 1, 0, 0, 0},
      {1u << 30, 0, 0, 0, 0, 1, 0, 0},  {1u << 28, 0, 0, 0, 0, 0, 1, 0},
      {0x7000, 0, 0, 0, 0, 0, 0, 1},    {0x7400, 0, 0, 0, 0, 0, 0, 2},
      {0x7400, 0x100, 0, 0, 0, 0, 0, 0},  // the subobject forces the rigid transform
      {0x3400, 0, 0, 0, 0, 0, 0, 0},    {0xF000, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    QX_SHADER_STATE s = derive({}, 0, 0, c.pass, c.format);
    EXPECT_EQ(s.VTX_COLOR, c.color);
    EXPECT_EQ(s.VTX_COLOR_SPECULAR, c.colorSpecular);
    EXPECT_EQ(s.VTX_NORMAL, c.normal);
    EXPECT_EQ(s.VTX_OBJECT_SPACE_NORMAL, c.objectSpace);
    EXPECT_EQ(s.VTX_REVERSE_TANGENT, c.reverse);
    EXPECT_EQ(s.VTX_TFM_MODE, c.tfm);
  }
}

TEST(ShaderStateDerivation, Lighting) {
  const MaterialDesc shiny{.specular = {0, 0.5f, 0}, .specularLevel = 1};
  const MaterialDesc black{.specular = {0, 0, 0}, .specularLevel = 1};
  const MaterialDesc flat{.specular = {1, 1, 1}, .specularLevel = 0};
  struct Case {
    const MaterialDesc* m;
    uint32_t headerFlags, drawFlags;
    int lighting, specular, twoSided, parallel, point;
  };
  const Case cases[] = {
      {&shiny, 0, 0, 1, 1, 0, 0, 0},
      {&black, 0, 0, 1, 0, 0, 0, 0},
      {&flat, 0, 0, 1, 0, 0, 0, 0},
      {&flat, 0, 0x400000, 1, 1, 0, 0, 0},   // forced specular
      {&shiny, 0, 0x400400, 1, 0, 0, 0, 0},  // "no specular" wins over forcing
      {&shiny, 0, 0x80, 0, 1, 0, 0, 0},      // unlit draw: the rest still set
      {&shiny, 0x8, 0x20000 | 0xC0000, 1, 1, 1, 2, 3},
      {&shiny, 0x2 | 0x8, 0x400000 | 0xF0000, 0, 0, 0, 0, 0},  // unlit material
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    MaterialDesc d = *c.m;
    d.headerFlags = c.headerFlags;
    QX_SHADER_STATE s = derive(d, c.drawFlags);
    EXPECT_EQ(s.LIGHTING, c.lighting);
    EXPECT_EQ(s.SPECULAR, c.specular);
    EXPECT_EQ(s.TWOSIDED_LIGHTING, c.twoSided);
    EXPECT_EQ(s.NUM_FRAG_PARALLEL_LIGHT, c.parallel);
    EXPECT_EQ(s.NUM_FRAG_POINT_LIGHT, c.point);
  }
}

TEST(ShaderStateDerivation, MaterialTexturesInEntryOrder) {
  // Normal map (second layout), base, two decals, specular, dual paraboloid,
  // environment mask, modulate.
  MaterialDesc d{.textures = {{0x10000001, 3}, {0x2, 4}, {0x4, 2}, {0x80, 1}, {0x8, -2}, {0x400, 0}, {0x800, 0},
                              {0x10, -1}}};
  QX_SHADER_STATE s = derive(d, 0, 0, 0, 0, 16);
  EXPECT_EQ(s.NORMAL_MAP, 2);
  EXPECT_EQ(s.TEX_BASE, 1);
  EXPECT_EQ(s.DECAL_COUNT, 2);  // the last decal kind wins
  EXPECT_EQ(s.TEX_SPECULAR, 1);
  EXPECT_EQ(s.TEX_DUALPARABOLOID, 1);
  EXPECT_EQ(s.TEX_ENVMASK, 1);
  EXPECT_EQ(s.TEX_MODULATE, 1);
  // The dual paraboloid takes no coordinate slot: the environment mask gets its.
  const int coords[8] = {3, 4, 2, 1, -2, 0, -1, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.TEXCOORD[i], coords[i]) << i;

  // User 1 and 8, add, opacity, shininess; a first normal-map layout.
  d.textures = {{0x1, 1}, {0x200, 1}, {0x20, 1}, {0x40, 1}, {0x1000, 1}, {0x80000, 2}};
  s = derive(d, 0, 0, 0, 0, 16);
  EXPECT_EQ(s.NORMAL_MAP, 1);
  EXPECT_EQ(s.TEX_SHININESS, 1);
  EXPECT_EQ(s.TEX_ADD, 1);
  EXPECT_EQ(s.TEX_OPACITY, 1);
  EXPECT_EQ(s.TEX_USER1, 1);
  EXPECT_EQ(s.TEX_USER8, 1);
  EXPECT_EQ(s.TEX_USER2 + s.TEX_USER7, 0);
  EXPECT_EQ(s.TEXCOORD[5], 2);
  EXPECT_EQ(s.TEXCOORD[6], 0);
}

TEST(ShaderStateDerivation, DisabledAndUnknownKinds) {
  // Every kind that can be disabled, disabled by its user-value bit: none is
  // recorded, yet each counts as examined (the shadow then has no stage).
  MaterialDesc d{.textures = {{0x1, 1}, {0x8, 1}, {0x200, 1}, {0x400, 1}, {0x800, 1}, {0x10, 1}, {0x20, 1}}};
  QX_SHADER_STATE s = derive(d, 0x20000000, 0x3FFFC00, 0, 0, 7);
  QX_SHADER_STATE lit{};
  lit.LIGHTING = 1;
  EXPECT_TRUE(sameState(s, lit));
  d.textures = {{0x40, 1}, {0x1000, 1}, {0x80000, 1}, {0x2, 2}};
  s = derive(d, 0, 0x20000 | 0x40000 | 0x2000000);
  EXPECT_EQ(s.TEX_OPACITY + s.TEX_USER1 + s.TEX_USER8, 0);
  EXPECT_EQ(s.TEX_BASE, 1);  // base and decals cannot be disabled
  EXPECT_EQ(s.TEXCOORD[0], 2);
  // Several kind bits, or none: nothing.
  d.textures = {{0x6, 1}, {0x0, 1}, {0x100000, 1}, {0x100, 4}};
  s = derive(d);
  EXPECT_EQ(s.TEX_BASE, 0);
  EXPECT_EQ(s.DECAL_COUNT, 3);
  EXPECT_EQ(s.TEXCOORD[0], 4);
  EXPECT_EQ(s.TEXCOORD[1], 0);
}

TEST(ShaderStateDerivation, StagesShadowsAndGlobalSlots) {
  auto bases = [](int n) {
    MaterialDesc d;
    for (int i = 0; i < n; ++i) d.textures.push_back({0x1000u << (i % 8), i % 5});
    return d;
  };
  // Ten entries on eight stages: eight examined, no stage left for a shadow.
  QX_SHADER_STATE s = derive(bases(10), 0x20000000, 1u << 26, 0, 0, 8);
  EXPECT_EQ(s.SHADOW_COUNT, 0);
  EXPECT_EQ(s.TEX_SAMPLER2D1, 0);
  EXPECT_EQ(s.TEXCOORD[7], 2);
  // Eight sampled end the walk even with stages to spare.
  s = derive(bases(10), 0x40000000, 0xFC000000u, 0, 0, 12);
  EXPECT_EQ(s.SHADOW_COUNT, 2);  // stages 8 and 9
  EXPECT_EQ(s.TEX_SAMPLER2D1 + s.TEX_SAMPLER2D2, 2);  // 10 and 11
  EXPECT_EQ(s.TEX_SAMPLER3D1 + s.TEX_SAMPLER3D2 + s.TEX_SAMPLERCUBE1 + s.TEX_SAMPLERCUBE2, 0);
  // Two shadows with one stage left: one.
  s = derive(bases(3), 0x40000000, 0, 0, 0, 4);
  EXPECT_EQ(s.SHADOW_COUNT, 1);
  // Shadow bits 3 mean none; the slots fill the stages in their order.
  s = derive(bases(1), 0x60000000, (1u << 27) | (1u << 31), 0, 0, 3);
  EXPECT_EQ(s.SHADOW_COUNT, 0);
  EXPECT_EQ(s.TEX_SAMPLER2D2, 1);
  EXPECT_EQ(s.TEX_SAMPLERCUBE2, 1);
  s = derive(bases(1), 0, (1u << 27) | (1u << 31), 0, 0, 2);
  EXPECT_EQ(s.TEX_SAMPLER2D2, 1);
  EXPECT_EQ(s.TEX_SAMPLERCUBE2, 0);
}

TEST(ShaderStateDerivation, ProfilesAndTexturesOff) {
  MaterialDesc d{.entryFlags = 0x30000000, .textures = {{0x2, 1}}, .userProfile = 42};
  QX_SHADER_STATE s = derive(d, 0x800 | 0x20000000, (0x81u << 2) | (1u << 26) | 0x3);
  EXPECT_EQ(s.TEX_BASE, 0);
  EXPECT_EQ(s.TEXCOORD[0], 0);
  EXPECT_EQ(s.SHADOW_COUNT, 0);
  EXPECT_EQ(s.TEX_SAMPLER2D1, 0);
  EXPECT_EQ(s.USER_PROFILE, 42);  // kept with textures off
  EXPECT_EQ(s.USER_PROFILE_DRAWOBJ, 0x81);
  d.entryFlags = 0x10000000;  // no eighth header word
  s = derive(d);
  EXPECT_EQ(s.USER_PROFILE, 0);
  EXPECT_EQ(s.TEX_BASE, 1);
}

using ShaderStateDevice = QxDeviceTest;

TEST_F(ShaderStateDevice, StageCountIsTheDevicesSimultaneousTextures) {
  ASSERT_EQ(qxGetCaps()->maxSimultaneousTextures, 8u);
  MaterialDesc d;
  for (int i = 0; i < 7; ++i) d.textures.push_back({0x2, 0});
  MaterialBlock m(d);
  QX_SHADER_STATE s;
  ASSERT_EQ(qxShaderStateFromMaterial(&s, m.entry(), 0x40000000, 0, 0, 0), 0);
  EXPECT_EQ(s.SHADOW_COUNT, 1);  // one stage left of eight
}

// ---- Primitive and standard permutations ------------------------------------

TEST(ShaderKey, PrimitiveKey) {
  ShaderKey k{};
  ShaderKey r = qxShaderPrimKey(&k, 1, 1, 1, 1, 1);
  EXPECT_TRUE(k == r);
  u128 want = defaultKeyValue() & ~(u128(7) << 42);
  want |= u128(1) << 0 | u128(1) << 2 | u128(1) << 7 | u128(1) << 8 | u128(1) << 16 | u128(2) << 42;
  EXPECT_TRUE(value(k) == want);
  // Textured without generated coordinates: UV set 0; untextured: specular only.
  EXPECT_TRUE(value(qxShaderPrimKey(nullptr, 0, 0, 0, 1, 0)) == (defaultKeyValue() | u128(1) << 8 | u128(1) << 16));
  EXPECT_TRUE(value(qxShaderPrimKey(nullptr, 0, 0, 0, 0, 1)) == (defaultKeyValue() | u128(1) << 8));
}

TEST(ShaderKey, TheThirtyStandardStatesInOrder) {
  struct Row {
    int lighting, normal, color, texBase, coord0, tfm, specular;
  };
  // clang-format off
  const Row rows[kQxShaderStandardCount] = {
    {0,0,0, 0,0, 0,1}, {0,0,0, 1,0, 0,1}, {0,0,0, 1,-1, 0,1},
    {0,0,1, 0,0, 0,1}, {0,0,1, 1,0, 0,1}, {0,0,1, 1,-1, 0,1},
    {0,1,0, 0,0, 0,1}, {0,1,0, 1,0, 0,1}, {0,1,0, 1,-1, 0,1},
    {0,1,1, 0,0, 0,1}, {0,1,1, 1,0, 0,1}, {0,1,1, 1,-1, 0,1},
    {1,0,0, 0,0, 0,1}, {1,0,0, 1,0, 0,1}, {1,0,0, 1,-1, 0,1},
    {1,0,1, 0,0, 0,1}, {1,0,1, 1,0, 0,1}, {1,0,1, 1,-1, 0,1},
    {1,1,0, 0,0, 0,1}, {1,1,0, 1,0, 0,1}, {1,1,0, 1,-1, 0,1},
    {1,1,1, 0,0, 0,1}, {1,1,1, 1,0, 0,1}, {1,1,1, 1,-1, 0,1},
    {0,0,0, 0,0, 0,0}, {0,0,0, 0,0, 1,0}, {0,0,0, 0,0, 2,0},
    {0,0,1, 0,0, 0,0}, {0,0,1, 0,0, 1,0}, {0,0,1, 0,0, 2,0},
  };
  // clang-format on
  for (int i = 0; i < kQxShaderStandardCount; ++i) {
    SCOPED_TRACE(i);
    const Row& r = rows[i];
    QX_SHADER_STATE want{};
    want.LIGHTING = r.lighting;
    want.VTX_NORMAL = r.normal;
    want.VTX_COLOR = r.color;
    want.TEX_BASE = r.texBase;
    want.TEXCOORD[0] = r.coord0;
    want.VTX_TFM_MODE = r.tfm;
    want.SPECULAR = r.specular;
    QX_SHADER_STATE s;
    qxShaderStandardState(i, &s);
    EXPECT_TRUE(sameState(s, want));
    EXPECT_TRUE(qxShaderStandardKey(i) == qxShaderKeyPack(nullptr, &want));
  }
  for (int i = 0; i < kQxShaderStandardCount; ++i)
    for (int j = i + 1; j < kQxShaderStandardCount; ++j) EXPECT_FALSE(qxShaderStandardKey(i) == qxShaderStandardKey(j));
}

}  // namespace
