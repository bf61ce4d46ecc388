// Numbers of the device layer: result codes, render, sampler and texture-stage
// states, formats, declaration types and usages, vertex-format bits, usages,
// pools, lock flags and primitive types. The values are the ones the game's
// data and code were written against (state numbers in tables, format codes
// in image headers), so they are fixed here and never renumbered.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------------------
// Results. Negative values are failures.
using PlResult = int32_t;

// Zero is the only success code defined here, yet plSucceeded accepts every non-negative value, so
// a comparison with kPlOk is stricter than the helper.
constexpr PlResult kPlOk = 0;
// The failure codes are written as unsigned bit patterns with the top bit set; the cast to int32_t
// makes them negative, so 0x80004005 becomes -2147467259. A new failure code needs that top bit
// too, or plFailed would count it as a success.
constexpr PlResult kPlErrFail = static_cast<PlResult>(0x80004005u);
constexpr PlResult kPlErrOutOfMemory = static_cast<PlResult>(0x8007000Eu);
constexpr PlResult kPlErrInvalidArg = static_cast<PlResult>(0x80070057u);
constexpr PlResult kPlErrNotFound = static_cast<PlResult>(0x88760866u);
constexpr PlResult kPlErrDeviceLost = static_cast<PlResult>(0x88760868u);
constexpr PlResult kPlErrDeviceNotReset = static_cast<PlResult>(0x88760869u);
constexpr PlResult kPlErrNotAvailable = static_cast<PlResult>(0x8876086Au);
constexpr PlResult kPlErrInvalidCall = static_cast<PlResult>(0x8876086Cu);
constexpr PlResult kPlErrOutOfVideoMemory = static_cast<PlResult>(0x8876017Cu);
constexpr PlResult kPlErrInvalidData = static_cast<PlResult>(0x88760B59u);

// The sign alone decides, so codes that are not in the list above are sorted correctly as well.
// Exactly one of the two helpers is true for a given value.
constexpr bool plFailed(PlResult r) { return r < 0; }
constexpr bool plSucceeded(PlResult r) { return r >= 0; }

// ---------------------------------------------------------------------------
// Render states: X(name, number, default value). The default column is the
// value a fresh or reset device holds; floats are given as their bit pattern.
// PL_RS_ZENABLE's default depends on the automatic depth buffer (see reset).
#define PL_RENDER_STATE_LIST(X)                      \
  X(ZENABLE, 7, 1)                                   \
  X(FILLMODE, 8, 3)                                  \
  X(SHADEMODE, 9, 2)                                 \
  X(ZWRITEENABLE, 14, 1)                             \
  X(ALPHATESTENABLE, 15, 0)                          \
  X(LASTPIXEL, 16, 1)                                \
  X(SRCBLEND, 19, 2)                                 \
  X(DESTBLEND, 20, 1)                                \
  X(CULLMODE, 22, 3)                                 \
  X(ZFUNC, 23, 4)                                    \
  X(ALPHAREF, 24, 0)                                 \
  X(ALPHAFUNC, 25, 8)                                \
  X(DITHERENABLE, 26, 0)                             \
  X(ALPHABLENDENABLE, 27, 0)                         \
  X(FOGENABLE, 28, 0)                                \
  X(SPECULARENABLE, 29, 0)                           \
  X(FOGCOLOR, 34, 0)                                 \
  X(FOGTABLEMODE, 35, 0)                             \
  X(FOGSTART, 36, 0x00000000u)                       \
  X(FOGEND, 37, 0x3F800000u)                         \
  X(FOGDENSITY, 38, 0x3F800000u)                     \
  X(RANGEFOGENABLE, 48, 0)                           \
  X(STENCILENABLE, 52, 0)                            \
  X(STENCILFAIL, 53, 1)                              \
  X(STENCILZFAIL, 54, 1)                             \
  X(STENCILPASS, 55, 1)                              \
  X(STENCILFUNC, 56, 8)                              \
  X(STENCILREF, 57, 0)                               \
  X(STENCILMASK, 58, 0xFFFFFFFFu)                    \
  X(STENCILWRITEMASK, 59, 0xFFFFFFFFu)               \
  X(TEXTUREFACTOR, 60, 0xFFFFFFFFu)                  \
  X(WRAP0, 128, 0)                                   \
  X(WRAP1, 129, 0)                                   \
  X(WRAP2, 130, 0)                                   \
  X(WRAP3, 131, 0)                                   \
  X(WRAP4, 132, 0)                                   \
  X(WRAP5, 133, 0)                                   \
  X(WRAP6, 134, 0)                                   \
  X(WRAP7, 135, 0)                                   \
  X(CLIPPING, 136, 1)                                \
  X(LIGHTING, 137, 1)                                \
  X(AMBIENT, 139, 0)                                 \
  X(FOGVERTEXMODE, 140, 0)                           \
  X(COLORVERTEX, 141, 1)                             \
  X(LOCALVIEWER, 142, 1)                             \
  X(NORMALIZENORMALS, 143, 0)                        \
  X(DIFFUSEMATERIALSOURCE, 145, 1)                   \
  X(SPECULARMATERIALSOURCE, 146, 2)                  \
  X(AMBIENTMATERIALSOURCE, 147, 0)                   \
  X(EMISSIVEMATERIALSOURCE, 148, 0)                  \
  X(VERTEXBLEND, 151, 0)                             \
  X(CLIPPLANEENABLE, 152, 0)                         \
  X(POINTSIZE, 154, 0x3F800000u)                     \
  X(POINTSIZE_MIN, 155, 0x3F800000u)                 \
  X(POINTSPRITEENABLE, 156, 0)                       \
  X(POINTSCALEENABLE, 157, 0)                        \
  X(POINTSCALE_A, 158, 0x3F800000u)                  \
  X(POINTSCALE_B, 159, 0)                            \
  X(POINTSCALE_C, 160, 0)                            \
  X(MULTISAMPLEANTIALIAS, 161, 1)                    \
  X(MULTISAMPLEMASK, 162, 0xFFFFFFFFu)               \
  X(PATCHEDGESTYLE, 163, 0)                          \
  X(DEBUGMONITORTOKEN, 165, 0)                       \
  X(POINTSIZE_MAX, 166, 0x42800000u)                 \
  X(INDEXEDVERTEXBLENDENABLE, 167, 0)                \
  X(COLORWRITEENABLE, 168, 0xF)                      \
  X(TWEENFACTOR, 170, 0)                             \
  X(BLENDOP, 171, 1)                                 \
  X(POSITIONDEGREE, 172, 3)                          \
  X(NORMALDEGREE, 173, 1)                            \
  X(SCISSORTESTENABLE, 174, 0)                       \
  X(SLOPESCALEDEPTHBIAS, 175, 0)                     \
  X(ANTIALIASEDLINEENABLE, 176, 0)                   \
  X(MINTESSELLATIONLEVEL, 178, 0x3F800000u)          \
  X(MAXTESSELLATIONLEVEL, 179, 0x3F800000u)          \
  X(ADAPTIVETESS_X, 180, 0)                          \
  X(ADAPTIVETESS_Y, 181, 0)                          \
  X(ADAPTIVETESS_Z, 182, 0x3F800000u)                \
  X(ADAPTIVETESS_W, 183, 0)                          \
  X(ENABLEADAPTIVETESSELLATION, 184, 0)              \
  X(TWOSIDEDSTENCILMODE, 185, 0)                     \
  X(CCW_STENCILFAIL, 186, 1)                         \
  X(CCW_STENCILZFAIL, 187, 1)                        \
  X(CCW_STENCILPASS, 188, 1)                         \
  X(CCW_STENCILFUNC, 189, 8)                         \
  X(COLORWRITEENABLE1, 190, 0xF)                     \
  X(COLORWRITEENABLE2, 191, 0xF)                     \
  X(COLORWRITEENABLE3, 192, 0xF)                     \
  X(BLENDFACTOR, 193, 0xFFFFFFFFu)                   \
  X(SRGBWRITEENABLE, 194, 0)                         \
  X(DEPTHBIAS, 195, 0)                               \
  X(WRAP8, 198, 0)                                   \
  X(WRAP9, 199, 0)                                   \
  X(WRAP10, 200, 0)                                  \
  X(WRAP11, 201, 0)                                  \
  X(WRAP12, 202, 0)                                  \
  X(WRAP13, 203, 0)                                  \
  X(WRAP14, 204, 0)                                  \
  X(WRAP15, 205, 0)                                  \
  X(SEPARATEALPHABLENDENABLE, 206, 0)                \
  X(SRCBLENDALPHA, 207, 2)                           \
  X(DESTBLENDALPHA, 208, 1)                          \
  X(BLENDOPALPHA, 209, 1)

// Expands the list above into one enumerator per row and drops the default column. Number and
// default stay in one row, so another expansion of the same list cannot drift away from these
// numbers.
enum PlRenderState : uint32_t {
// PL_X is a throwaway name: the sampler and texture-stage enums below define it again with another
// prefix, which is why it is undefined right after each use.
#define PL_X(name, num, def) PL_RS_##name = num,
  // The row X(ZENABLE, 7, 1) turns into "PL_RS_ZENABLE = 7,". The comma left after the last row is
  // legal in an enum.
  PL_RENDER_STATE_LIST(PL_X)
#undef PL_X
};
// Render-state numbers are below this bound; the mirror is an array of it.
constexpr uint32_t kPlRenderStateLimit = 256;

// Values used with the render states.
enum : uint32_t { PL_CULL_NONE = 1, PL_CULL_CW = 2, PL_CULL_CCW = 3 };
// Numbering starts at 1, so a zeroed state is no valid fill mode. The default of FILLMODE, 3, is
// PL_FILL_SOLID.
enum : uint32_t { PL_FILL_POINT = 1, PL_FILL_WIREFRAME = 2, PL_FILL_SOLID = 3 };
// Only the first value is written out and the rest count up to PL_CMP_ALWAYS = 8, so inserting a
// name would shift those after it. Value minus one is a bit set of less (1), equal (2) and greater
// (4): LESSEQUAL is 4, and 4 - 1 = 3 = less plus equal. The defaults above follow these numbers:
// ZFUNC 4 is LESSEQUAL, ALPHAFUNC and STENCILFUNC 8 are ALWAYS.
enum : uint32_t {
  PL_CMP_NEVER = 1, PL_CMP_LESS, PL_CMP_EQUAL, PL_CMP_LESSEQUAL,
  PL_CMP_GREATER, PL_CMP_NOTEQUAL, PL_CMP_GREATEREQUAL, PL_CMP_ALWAYS,
};
// Counts up from 1 to PL_BLEND_SRCALPHASAT = 11. The defaults SRCBLEND 2 and DESTBLEND 1 are
// therefore ONE and ZERO, which with the default operation ADD write the source colour unchanged.
enum : uint32_t {
  PL_BLEND_ZERO = 1, PL_BLEND_ONE, PL_BLEND_SRCCOLOR, PL_BLEND_INVSRCCOLOR,
  PL_BLEND_SRCALPHA, PL_BLEND_INVSRCALPHA, PL_BLEND_DESTALPHA, PL_BLEND_INVDESTALPHA,
  PL_BLEND_DESTCOLOR, PL_BLEND_INVDESTCOLOR, PL_BLEND_SRCALPHASAT,
};
// Runs from 1 to 5; both BLENDOP and BLENDOPALPHA default to 1, PL_BLENDOP_ADD.
enum : uint32_t {
  PL_BLENDOP_ADD = 1, PL_BLENDOP_SUBTRACT, PL_BLENDOP_REVSUBTRACT, PL_BLENDOP_MIN, PL_BLENDOP_MAX,
};

// ---------------------------------------------------------------------------
// Sampler states 1-13 (one value each per stage) with their defaults.
#define PL_SAMPLER_STATE_LIST(X) \
  X(ADDRESSU, 1, 1)              \
  X(ADDRESSV, 2, 1)              \
  X(ADDRESSW, 3, 1)              \
  X(BORDERCOLOR, 4, 0)           \
  X(MAGFILTER, 5, 1)             \
  X(MINFILTER, 6, 1)             \
  X(MIPFILTER, 7, 0)             \
  X(MIPMAPLODBIAS, 8, 0)         \
  X(MAXMIPLEVEL, 9, 0)           \
  X(MAXANISOTROPY, 10, 1)        \
  X(SRGBTEXTURE, 11, 0)          \
  X(ELEMENTINDEX, 12, 0)         \
  X(DMAPOFFSET, 13, 0)

// Built like PlRenderState, from the sampler list. The defaults in that list read as wrap
// addressing (1), point filtering for magnification and minification (1) and no mip filter (0).
enum PlSamplerState : uint32_t {
#define PL_X(name, num, def) PL_SAMP_##name = num,
  PL_SAMPLER_STATE_LIST(PL_X)
#undef PL_X
};
// This is a count, not an exclusive bound: the numbers start at 1, so an array indexed directly by
// state number needs 14 entries, and one of 13 needs the number minus one. It is kept by hand and
// must grow with the list.
constexpr uint32_t kPlSamplerStateCount = 13;  // states 1..13
// Also sizes the texture binding array of HlDevice, so a stage has to be checked against it before
// it is used as an index there.
constexpr uint32_t kPlMaxSamplers = 16;        // pixel sampler stages 0..15

// Counts up from 1, so PL_TADDRESS_CLAMP is 3 and PL_TADDRESS_MIRRORONCE is 5; zero is not an
// addressing mode.
enum : uint32_t { PL_TADDRESS_WRAP = 1, PL_TADDRESS_MIRROR, PL_TADDRESS_CLAMP, PL_TADDRESS_BORDER, PL_TADDRESS_MIRRORONCE };
// Unlike the addressing modes these start at 0, because "none" is a real setting: it is the
// default of MIPFILTER. PL_TEXF_ANISOTROPIC is 3.
enum : uint32_t { PL_TEXF_NONE = 0, PL_TEXF_POINT, PL_TEXF_LINEAR, PL_TEXF_ANISOTROPIC };

// ---------------------------------------------------------------------------
// Texture-stage states (fixed-function stages) with their defaults on stage 0.
// Stages above 0 start with COLOROP and ALPHAOP disabled (1) and
// TEXCOORDINDEX equal to the stage number.
#define PL_TEXTURE_STAGE_STATE_LIST(X) \
  X(COLOROP, 1, 4)                     \
  X(COLORARG1, 2, 2)                   \
  X(COLORARG2, 3, 1)                   \
  X(ALPHAOP, 4, 2)                     \
  X(ALPHAARG1, 5, 2)                   \
  X(ALPHAARG2, 6, 1)                   \
  X(BUMPENVMAT00, 7, 0)                \
  X(BUMPENVMAT01, 8, 0)                \
  X(BUMPENVMAT10, 9, 0)                \
  X(BUMPENVMAT11, 10, 0)               \
  X(TEXCOORDINDEX, 11, 0)              \
  X(BUMPENVLSCALE, 22, 0)              \
  X(BUMPENVLOFFSET, 23, 0)             \
  X(TEXTURETRANSFORMFLAGS, 24, 0)      \
  X(COLORARG0, 26, 1)                  \
  X(ALPHAARG0, 27, 1)                  \
  X(RESULTARG, 28, 1)                  \
  X(CONSTANT, 32, 0)

// The numbers have gaps (12 to 21, 25 and 29 to 31), so walking from the first state to the last
// meets numbers that name no state.
enum PlTextureStageState : uint32_t {
#define PL_X(name, num, def) PL_TSS_##name = num,
  PL_TEXTURE_STAGE_STATE_LIST(PL_X)
#undef PL_X
};
// An exclusive bound, unlike kPlSamplerStateCount: the highest state, CONSTANT, is 32, so an array
// of 33 can be indexed by the number itself, with entry 0 and the gaps left unused.
constexpr uint32_t kPlTextureStageStateLimit = 33;  // numbers are below this
// Half of kPlMaxSamplers: a sampler index of 8 to 15 is valid for a texture but has no
// fixed-function stage.
constexpr uint32_t kPlMaxTextureStages = 8;

// Read with the defaults above, stage 0 starts with COLOROP 4, a modulate, and ALPHAOP 2, which
// passes its first argument through.
enum : uint32_t { PL_TOP_DISABLE = 1, PL_TOP_SELECTARG1 = 2, PL_TOP_SELECTARG2 = 3, PL_TOP_MODULATE = 4 };
// The default arguments are 2 (texture) and 1 (current), so a fresh stage 0 multiplies the texture
// colour by the current colour and takes its alpha from the texture.
enum : uint32_t { PL_TA_DIFFUSE = 0, PL_TA_CURRENT = 1, PL_TA_TEXTURE = 2 };

// ---------------------------------------------------------------------------
// Formats. Block-compressed formats are four-character codes.
constexpr uint32_t plFourCC(char a, char b, char c, char d) {
  // The first character lands in the lowest byte, so a little-endian dword read from a file
  // compares directly: 'D','X','T','1' gives 0x31545844. Each character passes through uint8_t
  // first because plain char may be signed, and a negative one would spread its sign over the
  // higher bytes.
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// The fixed underlying type lets a variable hold any 32-bit code, even one that is not listed, and
// makes room for the four-character codes. plFormatBits answers 0 for a code it does not know,
// which callers can use as the test for an unsupported format.
enum PlFormat : uint32_t {
  PL_FMT_UNKNOWN = 0,
  PL_FMT_R8G8B8 = 20,
  PL_FMT_A8R8G8B8 = 21,
  PL_FMT_X8R8G8B8 = 22,
  PL_FMT_R5G6B5 = 23,
  PL_FMT_X1R5G5B5 = 24,
  PL_FMT_A1R5G5B5 = 25,
  PL_FMT_A4R4G4B4 = 26,
  PL_FMT_A8 = 28,
  PL_FMT_X4R4G4B4 = 30,
  PL_FMT_A8B8G8R8 = 32,
  PL_FMT_X8B8G8R8 = 33,
  PL_FMT_G16R16 = 34,
  PL_FMT_A16B16G16R16 = 36,
  PL_FMT_L8 = 50,
  PL_FMT_A8L8 = 51,
  // Same 16 bits per pixel as PL_FMT_D16 but a separate code, so a check for a depth format has to
  // name both.
  PL_FMT_D16_LOCKABLE = 70,
  PL_FMT_D32 = 71,
  PL_FMT_D24S8 = 75,
  PL_FMT_D24X8 = 77,
  PL_FMT_D16 = 80,
  // Index formats share this enum, so an index buffer can keep its element width in the same
  // format field of HlBufferData; plFormatBits gives 16 or 32 bits per index.
  PL_FMT_INDEX16 = 101,
  PL_FMT_INDEX32 = 102,
  PL_FMT_R16F = 111,
  PL_FMT_G16R16F = 112,
  PL_FMT_A16B16G16R16F = 113,
  PL_FMT_R32F = 114,
  PL_FMT_G32R32F = 115,
  PL_FMT_A32B32G32R32F = 116,
  // The block formats are huge numbers compared with the rest, so a table indexed by format cannot
  // cover them; the helpers use comparisons and a switch instead.
  PL_FMT_DXT1 = plFourCC('D', 'X', 'T', '1'),
  PL_FMT_DXT2 = plFourCC('D', 'X', 'T', '2'),
  PL_FMT_DXT3 = plFourCC('D', 'X', 'T', '3'),
  PL_FMT_DXT4 = plFourCC('D', 'X', 'T', '4'),
  PL_FMT_DXT5 = plFourCC('D', 'X', 'T', '5'),
};

// ---------------------------------------------------------------------------
// Vertex declarations.
enum PlDeclType : uint8_t {
  // The numbers index the size table in plDeclTypeSize, so both must change together. FLOAT1 to
  // FLOAT4 must also stay consecutive, because plFvfToElements computes the type for n blend
  // weights as FLOAT1 + n - 1.
  PL_DECLTYPE_FLOAT1 = 0,
  PL_DECLTYPE_FLOAT2 = 1,
  PL_DECLTYPE_FLOAT3 = 2,
  PL_DECLTYPE_FLOAT4 = 3,
  PL_DECLTYPE_COLOR = 4,  // 0xAARRGGBB word
  // Decodes to the raw values 0 to 255 in byte order, whereas the N variants are scaled to the
  // unit range and COLOR has its channels reordered.
  PL_DECLTYPE_UBYTE4 = 5,
  PL_DECLTYPE_SHORT2 = 6,
  PL_DECLTYPE_SHORT4 = 7,
  PL_DECLTYPE_UBYTE4N = 8,
  PL_DECLTYPE_SHORT2N = 9,
  PL_DECLTYPE_SHORT4N = 10,
  PL_DECLTYPE_USHORT2N = 11,
  PL_DECLTYPE_USHORT4N = 12,
  PL_DECLTYPE_UDEC3 = 13,
  PL_DECLTYPE_DEC3N = 14,  // 10:10:10 signed normalised
  PL_DECLTYPE_FLOAT16_2 = 15,
  PL_DECLTYPE_FLOAT16_4 = 16,
  // One past the last entry of the size table, so plDeclTypeSize returns 0 for it and the marker
  // adds nothing to a vertex.
  PL_DECLTYPE_UNUSED = 17,  // end marker
};
enum PlDeclMethod : uint8_t { PL_DECLMETHOD_DEFAULT = 0 };
// A usage identifies an element only together with its usage index: the diffuse colour is COLOR 0
// and the specular colour is COLOR 1.
enum PlDeclUsage : uint8_t {
  PL_DECLUSAGE_POSITION = 0,
  PL_DECLUSAGE_BLENDWEIGHT = 1,
  PL_DECLUSAGE_BLENDINDICES = 2,
  PL_DECLUSAGE_NORMAL = 3,
  PL_DECLUSAGE_PSIZE = 4,
  PL_DECLUSAGE_TEXCOORD = 5,
  PL_DECLUSAGE_TANGENT = 6,
  PL_DECLUSAGE_BINORMAL = 7,
  PL_DECLUSAGE_TESSFACTOR = 8,
  PL_DECLUSAGE_POSITIONT = 9,  // pre-transformed position (x, y, z, 1/w)
  PL_DECLUSAGE_COLOR = 10,
  PL_DECLUSAGE_FOG = 11,
  PL_DECLUSAGE_DEPTH = 12,
  PL_DECLUSAGE_SAMPLE = 13,
};

// Flexible vertex-format bits.
enum : uint32_t {
  // The position values form a field, not independent flags. XYZW (0x4002) contains the XYZ bit,
  // so code must mask with PL_FVF_POSITION_MASK and compare the whole result. The masked values
  // 0x6 to 0xE mean a position followed by blend weights.
  PL_FVF_XYZ = 0x002,
  PL_FVF_XYZRHW = 0x004,
  PL_FVF_XYZW = 0x4002,
  PL_FVF_POSITION_MASK = 0x400E,
  PL_FVF_NORMAL = 0x010,
  PL_FVF_PSIZE = 0x020,
  PL_FVF_DIFFUSE = 0x040,
  PL_FVF_SPECULAR = 0x080,
  // The field can express 0 to 15 sets, but plFvfToElements stops at 8.
  PL_FVF_TEXCOUNT_MASK = 0xF00,
  PL_FVF_TEXCOUNT_SHIFT = 8,
  // TEX1 and TEX2 are counts already shifted into place, not flags: combining them gives 0x300,
  // which means three sets.
  PL_FVF_TEX1 = 0x100,
  PL_FVF_TEX2 = 0x200,
};
// Size code of texture-coordinate set i (bits 16 + 2i): 0 two floats, 1 three, 2 four, 3 one.
constexpr uint32_t plFvfTexCoordSize(uint32_t fvf, uint32_t set) { return (fvf >> (16 + 2 * set)) & 3; }

// ---------------------------------------------------------------------------
// Resources.
enum : uint32_t {
  // Separate bits, meant to be combined and tested with a mask.
  PL_USAGE_RENDERTARGET = 0x1,
  PL_USAGE_DEPTHSTENCIL = 0x2,
  PL_USAGE_WRITEONLY = 0x8,
  PL_USAGE_DYNAMIC = 0x200,
  PL_USAGE_AUTOGENMIPMAP = 0x400,
};
enum PlPool : uint32_t { PL_POOL_DEFAULT = 0, PL_POOL_MANAGED = 1, PL_POOL_SYSTEMMEM = 2, PL_POOL_SCRATCH = 3 };
// Flags of a single lock call. PL_LOCK_READONLY matters beyond the call: the backend is not told
// of a write when such a lock ends.
enum : uint32_t {
  PL_LOCK_READONLY = 0x10,
  PL_LOCK_NOSYSLOCK = 0x800,
  PL_LOCK_NOOVERWRITE = 0x1000,
  PL_LOCK_DISCARD = 0x2000,
  PL_LOCK_DONOTWAIT = 0x4000,
  PL_LOCK_NO_DIRTY_UPDATE = 0x8000,
};
// Stored first in HlCommon, where it tells which record type a header pointer belongs to, so a
// wrong value would lead to a cast to the wrong struct.
enum PlResourceType : uint32_t {
  PL_RTYPE_NONE = 0,
  PL_RTYPE_SURFACE = 1,
  PL_RTYPE_VOLUME = 2,
  PL_RTYPE_TEXTURE = 3,
  PL_RTYPE_VOLUMETEXTURE = 4,
  PL_RTYPE_CUBETEXTURE = 5,
  PL_RTYPE_VERTEXBUFFER = 6,
  PL_RTYPE_INDEXBUFFER = 7,
  // Not resources on the original platform, but counted and handled alike here.
  PL_RTYPE_VERTEXDECL = 8,
  PL_RTYPE_VERTEXSHADER = 9,
  PL_RTYPE_PIXELSHADER = 10,
};
// One more than the highest type, so an array of this size can be indexed by type with
// PL_RTYPE_NONE included. A new type needs this raised as well.
constexpr uint32_t kPlResourceTypeCount = 11;

// The order, positive before negative for x, y and z, fixes where a face's bytes lie: HlImage
// stores them at face * levels + level, so level 1 of NEGATIVE_Y (3) in a cube with 4 levels is
// entry 13.
enum PlCubeFace : uint32_t {
  PL_CUBEFACE_POSITIVE_X = 0, PL_CUBEFACE_NEGATIVE_X, PL_CUBEFACE_POSITIVE_Y,
  PL_CUBEFACE_NEGATIVE_Y, PL_CUBEFACE_POSITIVE_Z, PL_CUBEFACE_NEGATIVE_Z,
};

// Numbering starts at 1; plPrimitiveVertexCount answers 0 vertices for 0 or any other unlisted
// value.
enum PlPrimitiveType : uint32_t {
  PL_PT_POINTLIST = 1,
  PL_PT_LINELIST = 2,
  PL_PT_LINESTRIP = 3,
  PL_PT_TRIANGLELIST = 4,
  PL_PT_TRIANGLESTRIP = 5,
  PL_PT_TRIANGLEFAN = 6,
};

// Bits that combine: 7 clears colour, depth and stencil in one call.
enum : uint32_t { PL_CLEAR_TARGET = 1, PL_CLEAR_ZBUFFER = 2, PL_CLEAR_STENCIL = 4 };

// Presentation.
enum : uint32_t { PL_PRESENT_INTERVAL_DEFAULT = 0, PL_PRESENT_INTERVAL_ONE = 1, PL_PRESENT_INTERVAL_IMMEDIATE = 0x80000000u };
enum : uint32_t { PL_SWAPEFFECT_DISCARD = 1 };
enum PlDeviceType : uint32_t { PL_DEVTYPE_HAL = 1, PL_DEVTYPE_REF = 2 };
enum : uint32_t { PL_CREATE_SOFTWARE_VERTEXPROCESSING = 0x20, PL_CREATE_HARDWARE_VERTEXPROCESSING = 0x40 };

// Shader versions as the caps report them.
constexpr uint32_t plVsVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
// Differs from the vertex version only in the upper half, 0xFFFF against 0xFFFE: version 3.0 gives
// 0xFFFF0300. Within one kind a plain numeric comparison orders versions, but every pixel version
// compares greater than the vertex ones. The minor number must stay below 256 or it would run into
// the major byte.
constexpr uint32_t plPsVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }
