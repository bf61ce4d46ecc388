// Format, declaration and vertex-format arithmetic shared by the backends.
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/plDevice.h"
#include "platform/plDevice_local.h"

// Computes image, index and vertex layouts from format codes, decodes vertex elements into floats
// and packed colours, and maps 32-bit handles to resources. Legacy vertex-format bits are first
// expanded into an element list, and the vertex size is derived from that same list, so the two
// cannot disagree. Decoding then works on one element at a time and gathers the results in a
// caller's vertex. The layout and decoding code keeps no state; the handle table is global, and
// one mutex guards each access to it.
bool plFormatIsCompressed(PlFormat f) {
  return f == PL_FMT_DXT1 || f == PL_FMT_DXT2 || f == PL_FMT_DXT3 || f == PL_FMT_DXT4 || f == PL_FMT_DXT5;
}

// For block formats this is the average per texel: a 4x4 DXT1 block has 16 texels of 4 bits, 8
// bytes in all. Unlisted formats give 0.
uint32_t plFormatBits(PlFormat f) {
  switch (f) {
    case PL_FMT_DXT1: return 4;
    case PL_FMT_DXT2: case PL_FMT_DXT3: case PL_FMT_DXT4: case PL_FMT_DXT5: return 8;
    case PL_FMT_A8: case PL_FMT_L8: return 8;
    case PL_FMT_R5G6B5: case PL_FMT_X1R5G5B5: case PL_FMT_A1R5G5B5: case PL_FMT_A4R4G4B4:
    case PL_FMT_X4R4G4B4: case PL_FMT_A8L8: case PL_FMT_D16_LOCKABLE: case PL_FMT_D16:
    case PL_FMT_INDEX16: case PL_FMT_R16F: return 16;
    case PL_FMT_R8G8B8: return 24;
    case PL_FMT_A8R8G8B8: case PL_FMT_X8R8G8B8: case PL_FMT_A8B8G8R8: case PL_FMT_X8B8G8R8:
    case PL_FMT_G16R16: case PL_FMT_D32: case PL_FMT_D24S8: case PL_FMT_D24X8: case PL_FMT_INDEX32:
    case PL_FMT_G16R16F: case PL_FMT_R32F: return 32;
    case PL_FMT_A16B16G16R16: case PL_FMT_A16B16G16R16F: case PL_FMT_G32R32F: return 64;
    case PL_FMT_A32B32G32R32F: return 128;
    default: return 0;
  }
}

// Block formats count whole 4-texel blocks, at least one: DXT1 at width 5 has 2 blocks, 16 bytes.
// The small mip levels depend on that rounding.
uint32_t plFormatRowBytes(PlFormat f, uint32_t width) {
  if (plFormatIsCompressed(f)) {
    uint32_t blocks = (width + 3) / 4;
    if (blocks == 0) blocks = 1;
    return blocks * (f == PL_FMT_DXT1 ? 8 : 16);
  }
  // The product is taken in 64 bits, since a large width times 128 bits would not fit in 32.
  return static_cast<uint32_t>((static_cast<uint64_t>(width) * plFormatBits(f) + 7) / 8);
}

// Counts rows of blocks for compressed formats, so that row bytes times row count is the size of a
// level: height 10 gives 3 rows, height 2 gives 1.
uint32_t plFormatRowCount(PlFormat f, uint32_t height) {
  if (plFormatIsCompressed(f)) {
    uint32_t rows = (height + 3) / 4;
    return rows ? rows : 1;
  }
  return height;
}

uint32_t plDeclTypeSize(uint8_t type) {
  // Indexed by PlDeclType, FLOAT1 to FLOAT16_4; the end marker and anything above it yield 0.
  static const uint8_t kSizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  return type < sizeof(kSizes) ? kSizes[type] : 0;
}

// Strips and fans share vertices, so n primitives need only one or two more; n = 0 is handled
// apart because it must give 0, not 2.
uint32_t plPrimitiveVertexCount(PlPrimitiveType type, uint32_t n) {
  switch (type) {
    case PL_PT_POINTLIST: return n;
    case PL_PT_LINELIST: return n * 2;
    case PL_PT_LINESTRIP: return n ? n + 1 : 0;
    case PL_PT_TRIANGLELIST: return n * 3;
    case PL_PT_TRIANGLESTRIP:
    case PL_PT_TRIANGLEFAN: return n ? n + 2 : 0;
  }
  return 0;
}

// Packs the elements without gaps in the fixed order of the format and returns the full count, end
// marker included, even if capacity was smaller. A result above capacity means the output was cut
// off and lacks its marker.
uint32_t plFvfToElements(uint32_t fvf, PlVertexElement* out, uint32_t capacity) {
  // The worst case is 16 entries: three for the position with five weights, four for normal, size
  // and colours, eight texture sets and the marker.
  PlVertexElement tmp[24];
  uint32_t n = 0;
  uint16_t off = 0;
  auto add = [&](uint8_t type, uint8_t usage, uint8_t index) {
    tmp[n++] = PlVertexElement{0, off, type, PL_DECLMETHOD_DEFAULT, usage, index};
    off = static_cast<uint16_t>(off + plDeclTypeSize(type));
  };
  uint32_t pos = fvf & PL_FVF_POSITION_MASK;
  if (pos == PL_FVF_XYZ) add(PL_DECLTYPE_FLOAT3, PL_DECLUSAGE_POSITION, 0);
  else if (pos == PL_FVF_XYZRHW) add(PL_DECLTYPE_FLOAT4, PL_DECLUSAGE_POSITIONT, 0);
  else if (pos == PL_FVF_XYZW) add(PL_DECLTYPE_FLOAT4, PL_DECLUSAGE_POSITION, 0);
  else if (pos >= 0x6 && pos <= 0xE) {  // position with 1-5 blend weights
    add(PL_DECLTYPE_FLOAT3, PL_DECLUSAGE_POSITION, 0);
    // Each weight adds 2 to the code: 0x6 is one weight, 0xC is four, 0xE is five. The fifth no
    // longer fits in a FLOAT4 and becomes a BLENDINDICES float.
    uint32_t weights = (pos - 0x4) / 2;
    if (weights >= 1 && weights <= 4) add(static_cast<uint8_t>(PL_DECLTYPE_FLOAT1 + weights - 1), PL_DECLUSAGE_BLENDWEIGHT, 0);
    else if (weights == 5) { add(PL_DECLTYPE_FLOAT4, PL_DECLUSAGE_BLENDWEIGHT, 0); add(PL_DECLTYPE_FLOAT1, PL_DECLUSAGE_BLENDINDICES, 0); }
  }
  if (fvf & PL_FVF_NORMAL) add(PL_DECLTYPE_FLOAT3, PL_DECLUSAGE_NORMAL, 0);
  if (fvf & PL_FVF_PSIZE) add(PL_DECLTYPE_FLOAT1, PL_DECLUSAGE_PSIZE, 0);
  if (fvf & PL_FVF_DIFFUSE) add(PL_DECLTYPE_COLOR, PL_DECLUSAGE_COLOR, 0);
  if (fvf & PL_FVF_SPECULAR) add(PL_DECLTYPE_COLOR, PL_DECLUSAGE_COLOR, 1);
  uint32_t sets = (fvf & PL_FVF_TEXCOUNT_MASK) >> PL_FVF_TEXCOUNT_SHIFT;
  if (sets > 8) sets = 8;
  for (uint32_t i = 0; i < sets; ++i) {
    static const uint8_t kType[4] = {PL_DECLTYPE_FLOAT2, PL_DECLTYPE_FLOAT3, PL_DECLTYPE_FLOAT4, PL_DECLTYPE_FLOAT1};
    add(kType[plFvfTexCoordSize(fvf, i)], PL_DECLUSAGE_TEXCOORD, static_cast<uint8_t>(i));
  }
  tmp[n++] = PL_DECL_END;
  for (uint32_t i = 0; i < n && i < capacity; ++i) out[i] = tmp[i];
  return n;
}

uint32_t plFvfVertexSize(uint32_t fvf) {
  PlVertexElement e[24];
  uint32_t n = plFvfToElements(fvf, e, 24);
  uint32_t size = 0;
  // Ends up as the end of the last real element; the marker is skipped. Format 0x142 (XYZ,
  // diffuse, one set) gives 12 + 4 + 8 = 24.
  for (uint32_t i = 0; i + 1 < n; ++i) size = e[i].offset + plDeclTypeSize(e[i].type);
  return size;
}

namespace {
float plHalfToFloat(uint16_t h) {
  uint32_t sign = (h >> 15) & 1, exp = (h >> 10) & 0x1F, man = h & 0x3FF;
  float v;
  // Zero and subnormals have no implied leading one: the value is man times 2^-24.
  if (exp == 0) v = static_cast<float>(man) / 1024.0f / 16384.0f;
  else if (exp == 31) v = man ? NAN : INFINITY;
  else {
    v = (1.0f + static_cast<float>(man) / 1024.0f);
    // Removes the exponent bias of 15: 0x3C00 has exponent 15 and gives 1, 0xC000 has 16 and the
    // sign bit and gives -2.
    int e = static_cast<int>(exp) - 15;
    while (e > 0) { v *= 2.0f; --e; }
    while (e < 0) { v *= 0.5f; ++e; }
  }
  return sign ? -v : v;
}

// Components of an element as four floats (missing ones 0, w 1).
void decodeFloats(uint8_t type, const uint8_t* s, float out[4]) {
  // Defaults go in first, so narrower types simply leave the missing components alone.
  out[0] = out[1] = out[2] = 0;
  out[3] = 1;
  // Read through memcpy because vertex data need not be aligned for the type.
  auto f32 = [&](int i) { float f; std::memcpy(&f, s + 4 * i, 4); return f; };
  auto s16 = [&](int i) { int16_t v; std::memcpy(&v, s + 2 * i, 2); return v; };
  auto u16 = [&](int i) { uint16_t v; std::memcpy(&v, s + 2 * i, 2); return v; };
  switch (type) {
    // Wider types fall through to the narrower ones, each adding its own components.
    case PL_DECLTYPE_FLOAT4: out[3] = f32(3); [[fallthrough]];
    case PL_DECLTYPE_FLOAT3: out[2] = f32(2); [[fallthrough]];
    case PL_DECLTYPE_FLOAT2: out[1] = f32(1); [[fallthrough]];
    case PL_DECLTYPE_FLOAT1: out[0] = f32(0); break;
    case PL_DECLTYPE_COLOR: {  // ARGB word: x red, y green, z blue, w alpha
      uint32_t c; std::memcpy(&c, s, 4);
      out[0] = ((c >> 16) & 0xFF) / 255.0f; out[1] = ((c >> 8) & 0xFF) / 255.0f;
      out[2] = (c & 0xFF) / 255.0f; out[3] = (c >> 24) / 255.0f;
      break;
    }
    case PL_DECLTYPE_UBYTE4: for (int i = 0; i < 4; ++i) out[i] = s[i]; break;
    case PL_DECLTYPE_UBYTE4N: for (int i = 0; i < 4; ++i) out[i] = s[i] / 255.0f; break;
    case PL_DECLTYPE_SHORT4: out[2] = s16(2); out[3] = s16(3); [[fallthrough]];
    case PL_DECLTYPE_SHORT2: out[0] = s16(0); out[1] = s16(1); break;
    case PL_DECLTYPE_SHORT4N: out[2] = s16(2) / 32767.0f; out[3] = s16(3) / 32767.0f; [[fallthrough]];
    case PL_DECLTYPE_SHORT2N: out[0] = s16(0) / 32767.0f; out[1] = s16(1) / 32767.0f; break;
    case PL_DECLTYPE_USHORT4N: out[2] = u16(2) / 65535.0f; out[3] = u16(3) / 65535.0f; [[fallthrough]];
    case PL_DECLTYPE_USHORT2N: out[0] = u16(0) / 65535.0f; out[1] = u16(1) / 65535.0f; break;
    case PL_DECLTYPE_UDEC3:
    case PL_DECLTYPE_DEC3N: {
      uint32_t w; std::memcpy(&w, s, 4);
      for (int i = 0; i < 3; ++i) {
        // Three 10-bit fields from the low end. The signed type shifts the field up and back to
        // extend its sign: 0x1FF gives 1, 0x3FF gives -1/511.
        uint32_t bits = (w >> (10 * i)) & 0x3FF;
        if (type == PL_DECLTYPE_UDEC3) out[i] = static_cast<float>(bits);
        else out[i] = static_cast<float>(static_cast<int32_t>(bits << 22) >> 22) / 511.0f;
      }
      break;
    }
    case PL_DECLTYPE_FLOAT16_4: out[2] = plHalfToFloat(u16(2)); out[3] = plHalfToFloat(u16(3)); [[fallthrough]];
    case PL_DECLTYPE_FLOAT16_2: out[0] = plHalfToFloat(u16(0)); out[1] = plHalfToFloat(u16(1)); break;
    default: break;
  }
}

uint32_t toArgb(const float c[4]) {
  // Clamps before converting and adds 0.5 to round to nearest: 0.5 becomes 128.
  auto b = [](float f) { f = f < 0 ? 0 : (f > 1 ? 1 : f); return static_cast<uint32_t>(f * 255.0f + 0.5f); };
  return (b(c[3]) << 24) | (b(c[0]) << 16) | (b(c[1]) << 8) | b(c[2]);
}

}  // namespace

// The source must point at the element itself, as e.offset is not applied. Only the fields of the
// matching usage change, so calls for several elements build up one vertex.
void plDecodeElement(const PlVertexElement& e, const uint8_t* src, PlDecodedVertex* v) {
  float f[4];
  decodeFloats(e.type, src, f);
  switch (e.usage) {
    case PL_DECLUSAGE_POSITION:
    case PL_DECLUSAGE_POSITIONT:
      if (e.usageIndex != 0) break;
      std::memcpy(v->position, f, sizeof f);
      v->hasPosition = true;
      break;
    case PL_DECLUSAGE_NORMAL:
      if (e.usageIndex != 0) break;
      std::memcpy(v->normal, f, 3 * sizeof(float));
      v->hasNormal = true;
      break;
    case PL_DECLUSAGE_COLOR: {
      uint32_t c;
      // A packed colour is copied as it is, without a trip through floats.
      if (e.type == PL_DECLTYPE_COLOR) std::memcpy(&c, src, 4);
      else c = toArgb(f);
      if (e.usageIndex == 0) { v->color = c; v->hasColor = true; }
      else if (e.usageIndex == 1) v->specular = c;
      break;
    }
    case PL_DECLUSAGE_TEXCOORD:
      if (e.usageIndex < 8) {
        std::memcpy(v->texCoord[e.usageIndex], f, sizeof f);
        // Keeps the highest index plus one, so sets may come in any order; sets 0 and 2 alone give
        // a count of 3.
        if (e.usageIndex + 1u > v->texCoordCount) v->texCoordCount = e.usageIndex + 1u;
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Handles: index in the low 20 bits (plus one, so 0 is never a handle),
// generation in the high 12 bits.
namespace {
struct HandleSlot {
  PlResource* obj = nullptr;
  PlResourceType type = PL_RTYPE_NONE;
  uint32_t gen = 1;
};
// Guards both vectors below. Growing gHandles can move its slots, so a slot reference is valid
// only while the lock is held.
std::mutex gHandleLock;
std::vector<HandleSlot> gHandles;
std::vector<uint32_t> gFreeSlots;
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
}  // namespace

uint32_t plHandleAlloc(PlResource* r, PlResourceType type) {
  std::lock_guard<std::mutex> g(gHandleLock);
  uint32_t index;
  if (!gFreeSlots.empty()) {
    index = gFreeSlots.back();
    gFreeSlots.pop_back();
  } else {
    // Keeps index + 1 within 20 bits; 0 tells the caller that the table is full.
    if (gHandles.size() >= kIndexMask) return 0;
    index = static_cast<uint32_t>(gHandles.size());
    gHandles.emplace_back();
  }
  HandleSlot& s = gHandles[index];
  s.obj = r;
  s.type = type;
  // The first handle ever made is generation 1, index 0: 0x100001.
  return (s.gen << kIndexBits) | (index + 1);
}

void plHandleFree(uint32_t handle) {
  std::lock_guard<std::mutex> g(gHandleLock);
  // Low bits of zero wrap to a huge index, which the bounds check below rejects.
  uint32_t index = (handle & kIndexMask) - 1;
  if (handle == 0 || index >= gHandles.size()) return;
  HandleSlot& s = gHandles[index];
  // A stale handle or a second free no longer matches the generation, so a slot is not put on the
  // free list twice.
  if (s.gen != (handle >> kIndexBits)) return;
  s.obj = nullptr;
  s.gen = (s.gen + 1) & 0xFFF;
  // Generation 0 is skipped, so small plain integers never match a slot.
  if (s.gen == 0) s.gen = 1;
  gFreeSlots.push_back(index);
}

// Returns null for a freed handle, even if its slot now holds another object. No reference is
// added to the object returned.
PlResource* plResourceFromHandle(uint32_t handle) {
  std::lock_guard<std::mutex> g(gHandleLock);
  uint32_t index = (handle & kIndexMask) - 1;
  if (handle == 0 || index >= gHandles.size()) return nullptr;
  const HandleSlot& s = gHandles[index];
  return s.gen == (handle >> kIndexBits) ? s.obj : nullptr;
}
