/*
 * Turns 32-bit format words into element arrays, byte offsets and shared device declarations. The
 * element builder and the offset calculation walk the same element order separately, so a change
 * to an element's size or place has to be made in both. Declarations are found by their reduced
 * format word in an unsorted table, and the release that drops the last reference also removes the
 * entry. One remembered pointer filters out repeated selections.
 */
#include "graphics/qxVertexFormat.h"

#include "framework/kyDebug.h"
#include "graphics/qxDevice.h"

namespace {

struct DeclCacheEntry {
  uint32_t key;
  PlVertexDecl* decl;
};

// Entries 0 to cacheCount - 1 are in use. The table holds no reference of its own; the counts
// belong to the callers of qxVertexDeclGet.
DeclCacheEntry gDeclCache[kQxDeclCacheSize];
uint32_t cacheCount;
PlVertexDecl* currentDecl;

bool formatIsSkinned(uint32_t format) { return (format & QX_VF_SKIN_MASK) == QX_VF_SKINNED; }

// Texture-coordinate sets and the byte size of one set; 0 sets when the
// count is outside 1-4 or the type bits are 1 or 2.
void texCoordLayout(uint32_t format, uint32_t* sets, uint32_t* setSize, uint8_t* type) {
  const uint32_t n = (format & QX_VF_TEXCOUNT_MASK) >> QX_VF_TEXCOUNT_SHIFT;
  const uint32_t t = (format & QX_VF_TEXTYPE_MASK) >> QX_VF_TEXTYPE_SHIFT;
  *sets = 0;
  *setSize = 0;
  *type = PL_DECLTYPE_UNUSED;
  // 0x320000 gives n = 2 and t = 3, so two sets of 4 bytes; a count of 0 or 5 to 15 keeps the
  // zeros set above.
  if (n < 1 || n > 4) return;
  if (t == 0) {
    *sets = n;
    *setSize = 8;
    *type = PL_DECLTYPE_FLOAT2;
  } else if (t == 3) {
    *sets = n;
    *setSize = 4;
    *type = PL_DECLTYPE_FLOAT16_2;
  }
}

// The offsets of the normal, the tangent and the binormal by the offset
// functions' rules.
struct Offsets {
  uint32_t normal, tangent, binormal;
};

// Adds up the element sizes and notes the sum at three points. Word 0x17403 gives normal 12 + 12 +
// 4 = 28, then tangent and binormal both 28 + 12 + 8 = 48, because no tangent bit is set.
Offsets formatOffsets(uint32_t format) {
  uint32_t at = (format & QX_VF_POSITION) ? 12u : 0u;
  if (formatIsSkinned(format)) {
    at += (format & QX_VF_WEIGHTS_DEC3N) ? 4u : 12u;
    if (format & QX_VF_BLEND_INDICES) at += 4;
  }
  Offsets o{};
  o.normal = at;
  if (format & QX_VF_NORMAL) at += 12;
  else if (format & QX_VF_NORMAL_DEC3N) at += 4;
  if (format & QX_VF_COLOR0) at += 4;
  if (format & QX_VF_COLOR1) at += 4;
  uint32_t sets, setSize;
  uint8_t type;
  texCoordLayout(format, &sets, &setSize, &type);
  at += sets * setSize;
  o.tangent = at;
  if (format & QX_VF_TANGENT) at += 12;
  else if (format & QX_VF_TANGENT_DEC3N) at += 4;
  o.binormal = at;
  return o;
}

// Lets words that differ only in the skinning bits share one declaration: without skinning,
// 0x17403 becomes 0x10003.
uint32_t cacheKey(uint32_t format, int skinning) { return skinning ? format : (format & ~uint32_t{QX_VF_SKIN_BITS}); }

}  // namespace

uint32_t qxVertexDeclBuildElements(PlVertexElement* out, uint32_t format, int skinning) {
  format = cacheKey(format, skinning);
  uint32_t n = 0;
  uint16_t at = 0;
  auto add = [&](uint8_t type, uint8_t usage, uint8_t index) {
    out[n++] = PlVertexElement{0, at, type, PL_DECLMETHOD_DEFAULT, usage, index};
    at = static_cast<uint16_t>(at + plDeclTypeSize(type));
  };
  // Added even when QX_VF_POSITION is clear; the offsets of such a word then lie 12 bytes beyond
  // those of formatOffsets.
  add(PL_DECLTYPE_FLOAT3, PL_DECLUSAGE_POSITION, 0);
  if (formatIsSkinned(format)) {
    add((format & QX_VF_WEIGHTS_DEC3N) ? PL_DECLTYPE_DEC3N : PL_DECLTYPE_FLOAT3, PL_DECLUSAGE_BLENDWEIGHT, 0);
    if (format & QX_VF_BLEND_INDICES) add(PL_DECLTYPE_UBYTE4, PL_DECLUSAGE_BLENDINDICES, 0);
  }
  if (format & QX_VF_NORMAL) add(PL_DECLTYPE_FLOAT3, PL_DECLUSAGE_NORMAL, 0);
  else if (format & QX_VF_NORMAL_DEC3N) add(PL_DECLTYPE_DEC3N, PL_DECLUSAGE_NORMAL, 0);
  if (format & QX_VF_COLOR0) add(PL_DECLTYPE_COLOR, PL_DECLUSAGE_COLOR, 0);
  if (format & QX_VF_COLOR1) add(PL_DECLTYPE_COLOR, PL_DECLUSAGE_COLOR, 1);
  uint32_t sets, setSize;
  uint8_t type;
  texCoordLayout(format, &sets, &setSize, &type);
  for (uint32_t i = 0; i < sets; ++i) add(type, PL_DECLUSAGE_TEXCOORD, static_cast<uint8_t>(i));
  if (format & QX_VF_TANGENT) add(PL_DECLTYPE_FLOAT3, PL_DECLUSAGE_TANGENT, 0);
  else if (format & QX_VF_TANGENT_DEC3N) add(PL_DECLTYPE_DEC3N, PL_DECLUSAGE_TANGENT, 0);
  if (format & QX_VF_BINORMAL) add(PL_DECLTYPE_FLOAT3, PL_DECLUSAGE_BINORMAL, 0);
  else if (format & QX_VF_BINORMAL_DEC3N) add(PL_DECLTYPE_DEC3N, PL_DECLUSAGE_BINORMAL, 0);
  out[n] = PL_DECL_END;
  return n;
}

PlVertexDecl* qxVertexDeclGet(uint32_t format, int skinning) {
  const uint32_t key = cacheKey(format, skinning);
  for (uint32_t i = 0; i < cacheCount; ++i) {
    if (gDeclCache[i].key == key) {
      // A hit adds the caller's reference; on a miss the caller gets the one from creation.
      plAddRef(gDeclCache[i].decl);
      return gDeclCache[i].decl;
    }
  }
  if (cacheCount >= kQxDeclCacheSize) {
    kyDebugPrintf("qxVertexDeclGet: the declaration cache is full (%u keys); format 0x%08X refused\n",
                  kQxDeclCacheSize, key);
    return nullptr;
  }
  PlVertexElement elements[kQxDeclElementRoom];
  // The key is already reduced, so passing 1 keeps it unchanged.
  qxVertexDeclBuildElements(elements, key, 1);
  PlVertexDecl* decl = nullptr;
  if (!plSucceeded(plDeviceCreateVertexDecl(qxGetDevice(), elements, &decl)) || !decl) return nullptr;
  gDeclCache[cacheCount++] = DeclCacheEntry{key, decl};
  return decl;
}

uint32_t qxVertexDeclRelease(PlVertexDecl* decl) {
  if (!decl) return 0;
  // cacheCount stands for not found: such a declaration is still released, but the table is left
  // alone.
  uint32_t index = cacheCount;
  for (uint32_t i = 0; i < cacheCount; ++i) {
    if (gDeclCache[i].decl == decl) {
      index = i;
      break;
    }
  }
  const uint32_t left = plRelease(decl);
  if (left == 0 && index < cacheCount) gDeclCache[index] = gDeclCache[--cacheCount];
  return left;
}

uint32_t qxVertexDeclCacheCount() { return cacheCount; }

void qxSetVertexDecl(PlVertexDecl* decl) {
  if (decl == currentDecl) return;
  plDeviceSetVertexDecl(qxGetDevice(), decl);
  currentDecl = decl;
}

void qxVertexDeclInvalidate() { currentDecl = nullptr; }

uint32_t qxVertexFormatSize(uint32_t format) { return formatOffsets(format).binormal; }
uint32_t qxVertexFormatTangentOffset(uint32_t format) { return formatOffsets(format).tangent; }
uint32_t qxVertexFormatNormalOffset(uint32_t format) { return formatOffsets(format).normal; }

QX_VECTOR* qxUnpackDec3N(uint32_t packed, QX_VECTOR* out) {
  auto component = [packed](int i) {
    // Moves the field to the top of the word and shifts it back down, which spreads its sign bit:
    // 0x1FF becomes 511 and gives 1.0, 0x3FF becomes -1, and 0x200 becomes -512, slightly below
    // -1.0.
    const int32_t bits = static_cast<int32_t>(((packed >> (10 * i)) & 0x3FFu) << 22) >> 22;
    return static_cast<float>(bits) / 511.0f;
  };
  out->x = component(0);
  out->y = component(1);
  out->z = component(2);
  return out;
}
