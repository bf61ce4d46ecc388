/*
 * Turns a shader permutation's state into a 128-bit key and back, and derives states from a
 * material, from the primitive drawer's choices or from a standard index. Packing and unpacking
 * both follow the widths and bases in qxShaderFields, so that table alone decides where a field
 * sits in the key. The derivations start from an initialised state, set the fields that apply and
 * leave the packing to qxShaderKeyPack. Material derivation also hands out texture stages in
 * order: first the material's entries, then shadows, then the global slots.
 */
#include "graphics/qxShaderKey.h"

#include <cstring>

#include "framework/kyRel32.h"
#include "graphics/qxDevice.h"
#include "graphics/qxShaderTable.h"

namespace {

using u128 = unsigned __int128;

// word[1] is the high half. This must mirror the split at the end of qxShaderKeyPack.
u128 keyValue(const ShaderKey& k) { return (static_cast<u128>(k.word[1]) << 64) | k.word[0]; }

}  // namespace

// Fields are also reached by index, as an array of 4-byte values. These checks stop the build when
// a change to the structure moves a field away from its index constant.
static_assert(offsetof(QX_SHADER_STATE, TEX_USER1) == 4 * kQxShaderFieldTexUser1);
static_assert(offsetof(QX_SHADER_STATE, TEX_SAMPLER2D1) == 4 * kQxShaderFieldSampler);
static_assert(offsetof(QX_SHADER_STATE, TEXCOORD) == 4 * kQxShaderFieldTexcoord);
static_assert(offsetof(QX_SHADER_STATE, USER_PROFILE_DRAWOBJ) == 4 * 45);

namespace {

// Evaluated at compile time, so the assertion further down can check the table.
constexpr uint32_t totalWidth() {
  uint32_t bits = 0;
  for (const QX_SHADER_FIELD& f : qxShaderFields) bits += f.width;
  return bits;
}

}  // namespace

// Adds the widths of the fields before i. If the first three were 2, 1 and 3 bits wide, field 2
// would start at bit 3. An index of 0 or less gives 0, one past the end the full width.
uint32_t qxShaderFieldBit(int i) {
  uint32_t bit = 0;
  for (int j = 0; j < i && j < kQxShaderFieldCount; ++j) bit += qxShaderFields[j].width;
  return bit;
}

// ---- Packing -------------------------------------------------------------------

void qxShaderStateInit(QX_SHADER_STATE* state) { *state = QX_SHADER_STATE{}; }

// Goes from the last field to the first, shifting the key up each time, so field 0 ends in the
// lowest bits. out may be null; the key is returned either way.
ShaderKey qxShaderKeyPack(ShaderKey* out, const QX_SHADER_STATE* state) {
  u128 key = 0;
  for (int i = kQxShaderFieldCount - 1; i >= 0; --i) {
    const QX_SHADER_FIELD& f = qxShaderFields[i];
    uint64_t mask = (uint64_t{1} << f.width) - 1;
    // Storing the distance from the base lets a field hold negative values: with base -1, the
    // value -1 is stored as 0. The mask cuts values too large for the field, so 5 in 2 bits with
    // base 0 becomes 1.
    int64_t value = static_cast<int64_t>(qxShaderStateField(*state, i)) - f.base;
    key = (key << f.width) | (static_cast<uint64_t>(value) & mask);
  }
  ShaderKey k{{static_cast<uint64_t>(key), static_cast<uint64_t>(key >> 64)}};
  if (out) *out = k;
  return k;
}

// Takes the fields from the low end in ascending order, the reverse of packing, and adds each base
// back. Values that fitted their fields return unchanged.
void qxShaderKeyUnpack(QX_SHADER_STATE* state, ShaderKey key) {
  u128 v = keyValue(key);
  for (int i = 0; i < kQxShaderFieldCount; ++i) {
    const QX_SHADER_FIELD& f = qxShaderFields[i];
    uint64_t mask = (uint64_t{1} << f.width) - 1;
    qxShaderStateField(*state, i) = static_cast<int32_t>(static_cast<uint64_t>(v) & mask) + f.base;
    v >>= f.width;
  }
}

// Orders keys by their bytes in memory, which is not numeric order on a little-endian machine: a
// low word of 256 sorts before 1. Sorting and searching must both use this comparison.
int qxShaderKeyCompare(const ShaderKey& a, const ShaderKey& b) { return std::memcmp(&a, &b, sizeof(ShaderKey)); }

// ---- Derivation ----------------------------------------------------------------

namespace {

// Changing a field's width means changing kQxShaderKeyBits too, and keys packed with the old
// widths no longer match.
static_assert(totalWidth() == kQxShaderKeyBits);

// Layouts read here (the model records own them): words of the material
// header, bytes of the colour block and of a texture entry.
constexpr size_t kHeaderFlags = 0;
// This word and the one for the textures are followed through kyRelAt to another block; the
// texture count and the user profile are plain values.
constexpr size_t kHeaderColorBlock = 2 * 4;
constexpr size_t kHeaderTextureCount = 5 * 4;
constexpr size_t kHeaderTextures = 6 * 4;
constexpr size_t kHeaderUserProfile = 7 * 4;
constexpr uint32_t kHeaderUnlit = 0x2;
constexpr uint32_t kHeaderTwoSided = 0x8;
constexpr size_t kColorSpecularRgb = 36;
constexpr size_t kColorSpecularLevel = 72;
constexpr size_t kTextureEntryBytes = 64;
constexpr size_t kTextureKind = 0;
constexpr size_t kTextureCoordSource = 2 * 4;

// Copying the bytes avoids any demand on the alignment or type of the record.
uint32_t readU32(const uint8_t* p, size_t at) {
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}

float readF32(const uint8_t* p, size_t at) {
  float v;
  std::memcpy(&v, p + at, 4);
  return v;
}

// Texture kinds in the order a material stores its texture entries: the
// field each sets, the value written and the user-value bit that disables it
// (0: cannot be disabled).
struct TextureKind {
  uint32_t kind;
  int field;
  // Lets several kinds share a field: the three decal kinds all write field 13, with 1, 2 and 3.
  int32_t value;
  uint32_t disableBit;
};

// clang-format off
constexpr TextureKind kTextureKinds[] = {
  //  kind     field                        value  disabled by
  {0x00001, 11,                             1,     0x00400},    // normal map (2: second layout)
  {0x00002, 12,                             1,     0},          // base
  {0x00004, 13,                             1,     0},          // decal
  {0x00080, 13,                             2,     0},          // second decal
  {0x00100, 13,                             3,     0},          // third decal
  {0x00008, 14,                             1,     0x00800},    // specular
  {0x00200, 15,                             1,     0x01000},    // shininess
  {0x00400, 16,                             1,     0x02000},    // dual paraboloid
  {0x00800, 17,                             1,     0x04000},    // environment mask
  {0x00010, 18,                             1,     0x08000},    // modulate
  {0x00020, 19,                             1,     0x10000},    // add
  {0x00040, 20,                             1,     0x20000},    // opacity
  {0x01000, kQxShaderFieldTexUser1 + 0,     1,     0x0040000},  // user 1
  {0x02000, kQxShaderFieldTexUser1 + 1,     1,     0x0080000},
  {0x04000, kQxShaderFieldTexUser1 + 2,     1,     0x0100000},
  {0x08000, kQxShaderFieldTexUser1 + 3,     1,     0x0200000},
  {0x10000, kQxShaderFieldTexUser1 + 4,     1,     0x0400000},
  {0x20000, kQxShaderFieldTexUser1 + 5,     1,     0x0800000},
  {0x40000, kQxShaderFieldTexUser1 + 6,     1,     0x1000000},
  {0x80000, kQxShaderFieldTexUser1 + 7,     1,     0x2000000},  // user 8
};
// clang-format on
constexpr uint32_t kNormalMapKind = 0x1;
constexpr uint32_t kDualParaboloidKind = 0x400;
constexpr uint32_t kAllKinds = 0xFFFFF;
constexpr int kMaxSampled = 8;

// Needs an exact match, so the caller has to mask off other flag bits first.
const TextureKind* findKind(uint32_t k) {
  for (const TextureKind& t : kTextureKinds)
    if (t.kind == k) return &t;
  return nullptr;  // 0 or several kind bits
}

// Specular needs a nonzero level and at least one nonzero colour channel. A missing colour block
// means none.
bool specularFromColors(const uint8_t* colors) {
  if (!colors) return false;
  if (readF32(colors, kColorSpecularLevel) == 0.0f) return false;
  return readF32(colors, kColorSpecularRgb) != 0.0f || readF32(colors, kColorSpecularRgb + 4) != 0.0f ||
         readF32(colors, kColorSpecularRgb + 8) != 0.0f;
}

}  // namespace

// Clears the kinds that the user value disables: 0xC00 removes 0x1 and 0x8 and leaves 0xFFFF6.
// Base and decal kinds have a disable bit of 0, so the test never removes them.
uint32_t qxShaderKindMask(uint32_t userValue) {
  uint32_t mask = kAllKinds;
  for (const TextureKind& t : kTextureKinds)
    if (userValue & t.disableBit) mask &= ~t.kind;
  return mask;
}

// Overwrites the whole state. Returns -1 with only the initial state set when the entry is null,
// not marked as shaded or without a header, and 0 otherwise. stageCount limits how many texture
// stages may be handed out.
int qxShaderStateFromMaterialStages(QX_SHADER_STATE* state, const void* materialEntry, uint32_t drawFlags,
                                    uint32_t userValue, uint32_t passBits, uint32_t f, uint32_t stageCount) {
  qxShaderStateInit(state);
  const uint8_t* entry = static_cast<const uint8_t*>(materialEntry);
  uint32_t entryFlags = entry ? readU32(entry, 0) : 0;
  const uint8_t* header = entry ? kyRelAt<const uint8_t>(entry + 4) : nullptr;
  if (!(entryFlags & kQxMaterialShaded) || !header) return -1;

  // Vertex format.
  state->VTX_COLOR = (f & 0x18) != 0;
  // Bit 4 alone decides this one, while either of bits 3 and 4 sets VTX_COLOR. A format of 0x10
  // sets both fields, 0x08 only VTX_COLOR.
  state->VTX_COLOR_SPECULAR = (f >> 4) & 1;
  state->VTX_NORMAL = (f & 0x6) != 0;
  state->VTX_OBJECT_SPACE_NORMAL = (f >> 30) & 1;
  state->VTX_REVERSE_TANGENT = (f >> 28) & 1;
  // Needs all of 0x7000 and a pass that is not rigid to leave mode 0. Outside a rigid pass, 0x7000
  // gives mode 1, 0x7400 mode 2 and 0x3400 mode 0.
  if ((passBits & kQxPassRigid) || (f & 0xF000) != 0x7000) {
    state->VTX_TFM_MODE = 0;
  } else {
    state->VTX_TFM_MODE = (f & 0x400) ? 2 : 1;
  }

  // Lighting.
  uint32_t headerFlags = readU32(header, kHeaderFlags);
  // An unlit material skips the whole block, so draw flags cannot turn on lighting, specular or
  // pixel-shader lights for it.
  if (!(headerFlags & kHeaderUnlit)) {
    state->LIGHTING = (drawFlags & kQxDrawUnlit) ? 0 : 1;
    // Tested before the forcing flag, so with both set specular is off.
    if (drawFlags & kQxDrawNoSpecular) {
      state->SPECULAR = 0;
    } else if (drawFlags & kQxDrawForceSpecular) {
      state->SPECULAR = 1;
    } else {
      state->SPECULAR = specularFromColors(kyRelAt<const uint8_t>(header + kHeaderColorBlock));
    }
    state->TWOSIDED_LIGHTING = (headerFlags & kHeaderTwoSided) ? 1 : 0;
    // Two bits for each count: drawFlags 0x60000 gives 2 parallel lights and 1 point light.
    state->NUM_FRAG_PARALLEL_LIGHT = (drawFlags >> 16) & 3;
    state->NUM_FRAG_POINT_LIGHT = (drawFlags >> 18) & 3;
  }

  // Material textures.
  bool textures = !(drawFlags & kQxDrawNoTextures);
  // Counts the stages taken so far. Shadows and global slots continue from here, so the order of
  // the blocks below matters.
  uint32_t examined = 0;
  if (textures) {
    const uint8_t* list = kyRelAt<const uint8_t>(header + kHeaderTextures);
    uint32_t count = list ? readU32(header, kHeaderTextureCount) : 0;
    uint32_t n = count < stageCount ? count : stageCount;
    uint32_t mask = qxShaderKindMask(userValue);
    int sampled = 0;
    for (uint32_t i = 0; i < n; ++i) {
      // Stops before the entry is counted, so entries from here on take no stage. It also keeps
      // the TEXCOORD index below 8.
      if (sampled == kMaxSampled) break;
      const uint8_t* tex = list + i * kTextureEntryBytes;
      uint32_t kindWord = readU32(tex, kTextureKind);
      // The mask removes disabled kinds and all bits that are not kinds, so a flag in the same
      // word does not spoil the exact match.
      if (const TextureKind* t = findKind(kindWord & mask)) {
        int32_t value = t->value;
        if (t->kind == kNormalMapKind && (kindWord & kQxTextureNormalAxly)) value = 2;
        // Entries of kinds that share a field overwrite each other: a decal followed by a second
        // decal leaves 2.
        qxShaderStateField(*state, t->field) = value;
        // TEXCOORD is filled without gaps and does not follow the entry index. For base, dual
        // paraboloid and specular entries, the base source goes to slot 0 and the specular source
        // to slot 1.
        if (t->kind != kDualParaboloidKind) {
          state->TEXCOORD[sampled++] = static_cast<int32_t>(readU32(tex, kTextureCoordSource));
        }
      }
      // Disabled and unknown entries count as well, so three entries with one disabled still
      // occupy three stages.
      ++examined;
    }
  }

  state->USER_PROFILE =
      (entryFlags & kQxMaterialHasProfile) ? static_cast<int32_t>(readU32(header, kHeaderUserProfile)) : 0;

  // Shadow textures and the global slots take the stages after the material's.
  if (textures) {
    // Bits 29 and 30 hold the number of shadows asked for; a value of 3 gives none.
    switch ((drawFlags >> 29) & 3) {
      case 1:
        if (examined < stageCount) {
          state->SHADOW_COUNT = 1;
          examined += 1;
        }
        break;
      case 2:
        // Two shadows need two free stages. With 8 stages, 6 used leaves room for both, 7 used
        // falls back to one and 8 used gives none.
        if (examined + 1 < stageCount) {
          state->SHADOW_COUNT = 2;
          examined += 2;
        } else if (examined < stageCount) {
          state->SHADOW_COUNT = 1;
          examined += 1;
        }
        break;
      default:
        break;
    }
    // Bits 26 to 31 ask for the six slots, and lower slots go first when stages run short. With
    // two stages left and bits 26, 28 and 31 set, slots 0 and 2 are granted.
    for (int j = 0; j < 6; ++j) {
      if ((userValue >> (26 + j)) & 1 && examined < stageCount) {
        qxShaderStateField(*state, kQxShaderFieldSampler + j) = 1;
        examined += 1;
      }
    }
  }

  // Takes bits 2 to 9, so 0x14 gives 5. Bits 10 to 25 of the same word are the texture disable
  // bits and 26 to 31 the global slots, so the ranges do not overlap.
  state->USER_PROFILE_DRAWOBJ = static_cast<int32_t>((userValue >> 2) & 0xFF);
  return 0;
}

// Uses the device's own stage limit, so one material can give different states, and so different
// keys, on different devices.
int qxShaderStateFromMaterial(QX_SHADER_STATE* state, const void* materialEntry, uint32_t drawFlags,
                              uint32_t userValue, uint32_t passBits, uint32_t vertexFormat) {
  return qxShaderStateFromMaterialStages(state, materialEntry, drawFlags, userValue, passBits, vertexFormat,
                                         qxGetCaps()->maxSimultaneousTextures);
}

int qxShaderRequestState(const QX_SHADER_STATE* state) { return qxShaderRequest(qxShaderKeyPack(nullptr, state)); }

// ---- Primitive and standard permutations ------------------------------------

namespace {
// State of a primitive-drawer permutation: specular on, and with textured a
// base texture whose coordinates are generated (-1) or the vertex's UV set 0.
void qxShaderPrimState(QX_SHADER_STATE* state, int lighting, int vertexNormal, int vertexColor, int textured,
                       int generatedCoords) {
  qxShaderStateInit(state);
  state->VTX_COLOR = vertexColor;
  state->VTX_NORMAL = vertexNormal;
  state->LIGHTING = lighting;
  state->SPECULAR = 1;
  if (textured) {
    state->TEX_BASE = 1;
    // Only exactly 1 selects generated coordinates, and the argument has no effect without a
    // texture.
    state->TEXCOORD[0] = generatedCoords == 1 ? -1 : 0;
  }
}
}  // namespace

ShaderKey qxShaderPrimKey(ShaderKey* out, int lighting, int vertexNormal, int vertexColor, int textured,
                          int generatedCoords) {
  QX_SHADER_STATE s;
  qxShaderPrimState(&s, lighting, vertexNormal, vertexColor, textured, generatedCoords);
  return qxShaderKeyPack(out, &s);
}

namespace {

// Two choices each for lighting, normal and colour, times three texture cases.
constexpr int kPrimStandardCount = 24;
// (textured, generated coordinates) of the three texture cases.
constexpr int kPrimTextureCases[3][2] = {{0, 0}, {1, 0}, {1, 1}};

}  // namespace

// An index out of range leaves the initial state and reports nothing, so the caller has to keep to
// 0 .. kQxShaderStandardCount - 1.
void qxShaderStandardState(int i, QX_SHADER_STATE* state) {
  qxShaderStateInit(state);
  if (i < 0 || i >= kQxShaderStandardCount) return;
  if (i < kPrimStandardCount) {
    const int* tex = kPrimTextureCases[i % 3];
    // Reads the index as mixed digits with the texture case changing fastest. Index 19 gives
    // lighting 1, normal 1, colour 0 and texture case 1, textured with the vertex's own
    // coordinates.
    qxShaderPrimState(state, i / 12, (i / 6) % 2, (i / 3) % 2, tex[0], tex[1]);
    return;
  }
  // The rest vary the transform mode fastest, then the colour: index 28 gives j = 4, so colour 1
  // and mode 1.
  int j = i - kPrimStandardCount;
  state->VTX_COLOR = j / 3;
  state->VTX_TFM_MODE = j % 3;
}

ShaderKey qxShaderStandardKey(int i) {
  QX_SHADER_STATE s;
  qxShaderStandardState(i, &s);
  return qxShaderKeyPack(nullptr, &s);
}
