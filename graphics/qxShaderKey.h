// Shader state and its key.
//
// Every model mesh and 3D primitive is drawn through one uber-shader whose
// features are switched by preprocessor macros; one combination of features
// is a permutation. QX_SHADER_STATE describes it as 46 integer fields;
// ShaderKey packs those fields into 128 bits (80 used). The permutation table
// is sorted and searched by the key, and the precompiled shader members of
// the shader archive are named after it.
//
// Field i occupies `width` key bits starting where field i - 1 ends, and holds
// (value - base). Each field is masked to its width when packed, so a value
// outside its range (a texture coordinate source or a user profile read from
// a damaged model file) cannot spill into its neighbours; it wraps within its
// own bits instead. Keys of in-range states are not affected by the mask.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "keys are compared as their little-endian bytes");

// A 128-bit unsigned integer as two little-endian 64-bit words, low word first.
// Keys are ordered by their 16 bytes in memory order (qxShaderKeyCompare), not
// by their numeric value.
struct ShaderKey {
  uint64_t word[2];
};
static_assert(sizeof(ShaderKey) == 16);

inline bool operator==(const ShaderKey& a, const ShaderKey& b) {
  return a.word[0] == b.word[0] && a.word[1] == b.word[1];
}

// The state of one permutation: 46 signed 32-bit fields in key order. All
// fields 0 is the default state.
struct QX_SHADER_STATE {
  int32_t VTX_COLOR;                // vertices carry a colour
  int32_t VTX_COLOR_SPECULAR;       // vertices carry a second (specular) colour
  int32_t VTX_NORMAL;               // vertices carry a normal
  int32_t VTX_OBJECT_SPACE_NORMAL;  // normals are in object space
  int32_t VTX_REVERSE_TANGENT;      // tangent direction reversed
  int32_t VTX_TFM_MODE;             // 0 rigid, 1 and 2 the two skinned kinds
  int32_t LIGHTING;
  int32_t SPECULAR;
  int32_t TWOSIDED_LIGHTING;
  int32_t NUM_FRAG_PARALLEL_LIGHT;  // parallel lights lit per pixel, 0-3
  int32_t NUM_FRAG_POINT_LIGHT;     // point lights lit per pixel, 0-3
  int32_t NORMAL_MAP;               // 0 none, 1 normal map, 2 the second normal-map layout
  int32_t TEX_BASE;
  int32_t DECAL_COUNT;  // 0-3
  int32_t TEX_SPECULAR;
  int32_t TEX_SHININESS;
  int32_t TEX_DUALPARABOLOID;
  int32_t TEX_ENVMASK;
  int32_t TEX_MODULATE;
  int32_t TEX_ADD;
  int32_t TEX_OPACITY;
  int32_t TEX_USER1, TEX_USER2, TEX_USER3, TEX_USER4, TEX_USER5, TEX_USER6, TEX_USER7, TEX_USER8;
  int32_t SHADOW_COUNT;  // 0-2
  // The six global texture slots 0-5.
  int32_t TEX_SAMPLER2D1, TEX_SAMPLER2D2, TEX_SAMPLER3D1, TEX_SAMPLER3D2, TEX_SAMPLERCUBE1, TEX_SAMPLERCUBE2;
  // Texture-coordinate source of the 1st to 8th sampled material texture: 0-4
  // a UV set of the vertex, -1 to -3 generated coordinates.
  int32_t TEXCOORD[8];
  int32_t USER_PROFILE;          // the material's user profile, 0-63
  int32_t USER_PROFILE_DRAWOBJ;  // the drawn object's user profile, 0-255
};
static_assert(sizeof(QX_SHADER_STATE) == 184);

// Field numbers of the groups (index into the field table).
constexpr int kQxShaderFieldCount = 46;
constexpr int kQxShaderFieldTexUser1 = 21;  // TEX_USER1 .. TEX_USER8: 21-28
constexpr int kQxShaderFieldSampler = 30;   // the six global slots: 30-35
constexpr int kQxShaderFieldTexcoord = 36;  // TEXCOORD[0..7]: 36-43
constexpr int kQxShaderKeyBits = 80;        // key bits 80-127 are always 0

// One row of the field table: where the field lives in QX_SHADER_STATE, the
// smallest value it holds and its width in key bits.
struct QX_SHADER_FIELD {
  uint32_t offset;  // byte offset in QX_SHADER_STATE (4 x field number)
  int32_t base;
  uint32_t width;
};
constexpr QX_SHADER_FIELD qxShaderFieldRow(int index, int32_t base, uint32_t width) {
  return {static_cast<uint32_t>(4 * index), base, width};
}
// The 46 rows in key order; packing and unpacking walk it.
// clang-format off
inline constexpr QX_SHADER_FIELD qxShaderFields[kQxShaderFieldCount] = {
  //               #  base width    field        key bits
  qxShaderFieldRow( 0,  0, 1),  // VTX_COLOR                0
  qxShaderFieldRow( 1,  0, 1),  // VTX_COLOR_SPECULAR       1
  qxShaderFieldRow( 2,  0, 1),  // VTX_NORMAL               2
  qxShaderFieldRow( 3,  0, 1),  // VTX_OBJECT_SPACE_NORMAL  3
  qxShaderFieldRow( 4,  0, 1),  // VTX_REVERSE_TANGENT      4
  qxShaderFieldRow( 5,  0, 2),  // VTX_TFM_MODE             5-6
  qxShaderFieldRow( 6,  0, 1),  // LIGHTING                 7
  qxShaderFieldRow( 7,  0, 1),  // SPECULAR                 8
  qxShaderFieldRow( 8,  0, 1),  // TWOSIDED_LIGHTING        9
  qxShaderFieldRow( 9,  0, 2),  // NUM_FRAG_PARALLEL_LIGHT  10-11
  qxShaderFieldRow(10,  0, 2),  // NUM_FRAG_POINT_LIGHT     12-13
  qxShaderFieldRow(11,  0, 2),  // NORMAL_MAP               14-15
  qxShaderFieldRow(12,  0, 1),  // TEX_BASE                 16
  qxShaderFieldRow(13,  0, 2),  // DECAL_COUNT              17-18
  qxShaderFieldRow(14,  0, 1),  // TEX_SPECULAR             19
  qxShaderFieldRow(15,  0, 1),  // TEX_SHININESS            20
  qxShaderFieldRow(16,  0, 1),  // TEX_DUALPARABOLOID       21
  qxShaderFieldRow(17,  0, 1),  // TEX_ENVMASK              22
  qxShaderFieldRow(18,  0, 1),  // TEX_MODULATE             23
  qxShaderFieldRow(19,  0, 1),  // TEX_ADD                  24
  qxShaderFieldRow(20,  0, 1),  // TEX_OPACITY              25
  qxShaderFieldRow(21,  0, 1),  // TEX_USER1                26
  qxShaderFieldRow(22,  0, 1),  // TEX_USER2                27
  qxShaderFieldRow(23,  0, 1),  // TEX_USER3                28
  qxShaderFieldRow(24,  0, 1),  // TEX_USER4                29
  qxShaderFieldRow(25,  0, 1),  // TEX_USER5                30
  qxShaderFieldRow(26,  0, 1),  // TEX_USER6                31
  qxShaderFieldRow(27,  0, 1),  // TEX_USER7                32
  qxShaderFieldRow(28,  0, 1),  // TEX_USER8                33
  qxShaderFieldRow(29,  0, 2),  // SHADOW_COUNT             34-35
  qxShaderFieldRow(30,  0, 1),  // TEX_SAMPLER2D1           36
  qxShaderFieldRow(31,  0, 1),  // TEX_SAMPLER2D2           37
  qxShaderFieldRow(32,  0, 1),  // TEX_SAMPLER3D1           38
  qxShaderFieldRow(33,  0, 1),  // TEX_SAMPLER3D2           39
  qxShaderFieldRow(34,  0, 1),  // TEX_SAMPLERCUBE1         40
  qxShaderFieldRow(35,  0, 1),  // TEX_SAMPLERCUBE2         41
  qxShaderFieldRow(36, -3, 3),  // TEXCOORD[0]              42-44
  qxShaderFieldRow(37, -3, 3),  // TEXCOORD[1]              45-47
  qxShaderFieldRow(38, -3, 3),  // TEXCOORD[2]              48-50
  qxShaderFieldRow(39, -3, 3),  // TEXCOORD[3]              51-53
  qxShaderFieldRow(40, -3, 3),  // TEXCOORD[4]              54-56
  qxShaderFieldRow(41, -3, 3),  // TEXCOORD[5]              57-59
  qxShaderFieldRow(42, -3, 3),  // TEXCOORD[6]              60-62
  qxShaderFieldRow(43, -3, 3),  // TEXCOORD[7]              63-65
  qxShaderFieldRow(44,  0, 6),  // USER_PROFILE             66-71
  qxShaderFieldRow(45,  0, 8),  // USER_PROFILE_DRAWOBJ     72-79
};
// clang-format on
// First key bit of field i (the sum of the widths before it).
uint32_t qxShaderFieldBit(int i);

// Field i (0-45) of a state by number, at the byte offset of its row.
inline int32_t& qxShaderStateField(QX_SHADER_STATE& s, int i) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&s) + qxShaderFields[i].offset);
}
inline int32_t qxShaderStateField(const QX_SHADER_STATE& s, int i) {
  return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(&s) + qxShaderFields[i].offset);
}

// ---- Packing -----------------------------------------------------------------

// Every field 0.
void qxShaderStateInit(QX_SHADER_STATE* state);
// Packs the state into *out and returns it. Each field is masked to its width.
ShaderKey qxShaderKeyPack(ShaderKey* out, const QX_SHADER_STATE* state);
// Writes all 46 fields from the key (bits 80-127 are ignored).
void qxShaderKeyUnpack(QX_SHADER_STATE* state, ShaderKey key);
// Negative, 0 or positive: the 16 bytes in memory order, byte 0 first,
// compared as unsigned.
int qxShaderKeyCompare(const ShaderKey& a, const ShaderKey& b);

// ---- Derivation ----------------------------------------------------------------

// Material entry flags.
constexpr uint32_t kQxMaterialShaded = 0x10000000;       // drawn with the shader system
constexpr uint32_t kQxMaterialHasProfile = 0x20000000;   // the header has word 7 (user profile)
// Texture entry flag marking the second normal-map layout.
constexpr uint32_t kQxTextureNormalAxly = 0x10000000;

// Draw flags read by the derivation.
constexpr uint32_t kQxDrawUnlit = 0x80;
constexpr uint32_t kQxDrawNoSpecular = 0x400;
constexpr uint32_t kQxDrawNoTextures = 0x800;
constexpr uint32_t kQxDrawForceSpecular = 0x400000;
// Pass bit of a subobject that forces the rigid transform.
constexpr uint32_t kQxPassRigid = 0x100;

// The texture kinds the user value leaves on: every kind bit but those its
// disable bits (0x400 normal map .. 0x2000000 user texture 8) turn off.
uint32_t qxShaderKindMask(uint32_t userValue);

// Derives the state of a mesh. materialEntry is an element of a model
// object's material list as relocated in memory (8 bytes: flags, then the
// relocated slot of the material header). drawFlags and userValue are those of
// object drawing, passBits the subobject's, vertexFormat the vertex list's
// format word (0 when the list has none). The stage count is the device's
// number of simultaneous textures. Returns 0, or -1 (and the default state)
// when the entry lacks kQxMaterialShaded.
int qxShaderStateFromMaterial(QX_SHADER_STATE* state, const void* materialEntry, uint32_t drawFlags,
                              uint32_t userValue, uint32_t passBits, uint32_t vertexFormat);
// The same with the stage count given.
int qxShaderStateFromMaterialStages(QX_SHADER_STATE* state, const void* materialEntry, uint32_t drawFlags,
                                    uint32_t userValue, uint32_t passBits, uint32_t vertexFormat,
                                    uint32_t stageCount);

// qxShaderRequest (graphics/qxShaderTable.h) of the state's key: the index of
// its entry, or -1 when the table is full.
int qxShaderRequestState(const QX_SHADER_STATE* state);

// ---- Primitive and standard permutations ------------------------------------

// Its key, stored into *out and returned.
ShaderKey qxShaderPrimKey(ShaderKey* out, int lighting, int vertexNormal, int vertexColor, int textured,
                          int generatedCoords);

// The permutations every table starts with: 24 primitive ones (lighting
// slowest, then vertex normal, then vertex colour, then untextured, textured,
// textured with generated coordinates), then six plain model states with
// (VTX_COLOR, VTX_TFM_MODE) of (0,0) (0,1) (0,2) (1,0) (1,1) (1,2).
constexpr int kQxShaderStandardCount = 30;
// State of standard permutation i (0-29); the default state outside.
void qxShaderStandardState(int i, QX_SHADER_STATE* state);
ShaderKey qxShaderStandardKey(int i);
