// Vertex format words and the vertex declarations made from them.
//
// A model's vertex list describes its vertices with one 32-bit format word.
// The word gives the elements in a fixed order (position, blend weights,
// blend indices, normal, two colours, texture coordinates, tangent,
// binormal); their offsets accumulate in that order. Declarations made from
// format words are shared through a reference-counted cache, and the one last
// sent to the device is remembered so that repeated selections cost nothing.
//
// Render thread only; the cache and the current declaration are plain globals.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"
#include "platform/plDevice.h"

// ---- Format word bits ---------------------------------------------------------

enum : uint32_t {
  QX_VF_POSITION = 0x1,          // counted by the offset functions; declarations always have it
  QX_VF_NORMAL = 0x2,            // float3
  QX_VF_NORMAL_DEC3N = 0x4,      // when QX_VF_NORMAL is clear
  QX_VF_COLOR0 = 0x8,            // D3DCOLOR, usage index 0
  QX_VF_COLOR1 = 0x10,           // D3DCOLOR, usage index 1
  QX_VF_TANGENT = 0x40,          // float3
  QX_VF_TANGENT_DEC3N = 0x80,    // when QX_VF_TANGENT is clear
  QX_VF_BINORMAL = 0x100,        // float3
  QX_VF_BINORMAL_DEC3N = 0x200,  // when QX_VF_BINORMAL is clear
  QX_VF_BLEND_INDICES = 0x400,   // UBYTE4, skinned formats only
  QX_VF_WEIGHTS_DEC3N = 0x800,   // DEC3N weights instead of float3, skinned formats only
  QX_VF_SKIN_MASK = 0xF000,      // bits 12-15
  QX_VF_SKINNED = 0x7000,        // the value of bits 12-15 that marks a skinned format
  QX_VF_TEXCOUNT_MASK = 0xF0000,  // bits 16-19: sets of texture coordinates (1-4)
  QX_VF_TEXCOUNT_SHIFT = 16,
  QX_VF_TEXTYPE_MASK = 0x300000,  // bits 20-21: 0 float2, 3 FLOAT16_2, 1 and 2 none
  QX_VF_TEXTYPE_SHIFT = 20,
  // Bits 10-15: cleared from the word (and the cache key) for a declaration
  // built without skinning.
  QX_VF_SKIN_BITS = 0xFC00,
};

// Room of an element array for qxVertexDeclBuildElements (the end marker
// included; a format word gives at most 12 elements).
constexpr uint32_t kQxDeclElementRoom = 16;
// Distinct format keys the declaration cache holds.
constexpr uint32_t kQxDeclCacheSize = 512;

// ---- Declarations -----------------------------------------------------------

// Fills the elements of the format word (all on stream 0) and the end marker;
// returns the element count without the marker. Without skinning the word is
// used with bits 10-15 cleared.
uint32_t qxVertexDeclBuildElements(PlVertexElement* elements, uint32_t format, int skinning);

// The cached declaration for the format word, with one more reference for the
// caller; on a miss it is created and added. Null when the device refuses the
// declaration, and when the cache already holds 512 other keys (the request
// is refused and reported: the cache never grows past its table).
PlVertexDecl* qxVertexDeclGet(uint32_t format, int skinning);
// Gives back one reference of a declaration qxVertexDeclGet returned; when
// none remains its entry leaves the cache (the last entry moves into its
// place). Returns the references left; null gives 0.
uint32_t qxVertexDeclRelease(PlVertexDecl* decl);
// Entries in the cache.
uint32_t qxVertexDeclCacheCount();

// SetVertexDeclaration unless the declaration is the current one, which it
// then becomes.
void qxSetVertexDecl(PlVertexDecl* decl);
// Forgets the current declaration. Whatever sets a declaration or a vertex
// format on the device without qxSetVertexDecl calls it afterwards.
void qxVertexDeclInvalidate();

// ---- Offsets ----------------------------------------------------------------

// Byte offsets computed from the format word alone; the position counts only
// with QX_VF_POSITION, the skinned elements whenever bits 12-15 say skinned.
// qxVertexFormatSize is the offset of the binormal, so it covers every
// element but the binormal itself: the debug vector view reads the binormal
// there, and keeps the name it has always had.
uint32_t qxVertexFormatSize(uint32_t format);
uint32_t qxVertexFormatTangentOffset(uint32_t format);
uint32_t qxVertexFormatNormalOffset(uint32_t format);

// A 10:10:10 signed packed vector: x bits 0-9, y 10-19, z 20-29, each a
// two's-complement value divided by 511.
QX_VECTOR* qxUnpackDec3N(uint32_t packed, QX_VECTOR* out);
