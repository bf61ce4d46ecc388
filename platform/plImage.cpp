// DDS and 32-bit TGA readers and the textures made from them.
#include "platform/plImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/plByteReader.h"
#include "platform/plDdsFormat.h"
#include "platform/plDebug.h"
#include "platform/plTgaFormat.h"

namespace {

// One mip level of one face. bits is borrowed: it points into the caller's file for DDS and into
// Parsed::owned for TGA, so that memory must outlive the level.
struct Level {
  uint32_t face, level;
  uint32_t width, height, depth;
  uint32_t rowBytes, rows;  // rows of texels or of 4x4 blocks
  const uint8_t* bits;      // rows * depth rows of rowBytes, tightly packed
};

// Levels may point into owned, so a copy of a filled Parsed would still point at the texels of the
// one it was copied from.
struct Parsed {
  PlImageInfo info{};
  std::vector<uint8_t> owned;  // decoded texels when the file's are not usable as they are
  std::vector<Level> levels;   // face-major: all levels of face 0, then face 1 ...
};

// What a reading is for. The info query reads the header alone (and checks
// sizes against the file's length); a texture also reads the texels, whose
// extent must not pass the device's largest texture. Every size is checked
// before anything is allocated for it.
struct Reading {
  bool texels = false;
  // The defaults let every extent pass, so a Reading{} sets no device limit.
  uint32_t maxWidth = UINT32_MAX, maxHeight = UINT32_MAX, maxDepth = UINT32_MAX;
};

using Bytes = PlByteReader;

bool refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool fitsDevice(const PlImageInfo& i, const Reading& r) {
  return i.width <= r.maxWidth && i.height <= r.maxHeight && i.depth <= r.maxDepth;
}
constexpr const char* kTooLarge = "larger than the device's largest texture";

// Extent of a mip level: halved per level, rounded down, never below 1. A width of 5 gives 5, 2, 1
// and then stays 1.
uint32_t dim(uint32_t v, uint32_t level) {
  v >>= level;
  return v ? v : 1;
}

// Maps the header's pixel format to a PlFormat in one of two ways: a code is taken as the format
// number itself, if it is on the list, while an uncoded format must match a table row in bit count
// and all four masks. Whatever fits neither is PL_FMT_UNKNOWN, which parseDds refuses.
PlFormat ddsFormat(const PlDdsPixelFormat& pf) {
  if (pf.flags & PL_DDPF_FOURCC) {
    switch (pf.fourCC) {
      case PL_FMT_DXT1: case PL_FMT_DXT2: case PL_FMT_DXT3: case PL_FMT_DXT4: case PL_FMT_DXT5:
        return static_cast<PlFormat>(pf.fourCC);
      // Float formats are stored by their format number in the code field.
      case PL_FMT_A16B16G16R16: case PL_FMT_R16F: case PL_FMT_G16R16F: case PL_FMT_A16B16G16R16F:
      case PL_FMT_R32F: case PL_FMT_G32R32F: case PL_FMT_A32B32G32R32F:
        return static_cast<PlFormat>(pf.fourCC);
      default: return PL_FMT_UNKNOWN;
    }
  }
  // Without the alpha flag the alpha mask is ignored, so a 32-bit file with a leftover mask of
  // 0xFF000000 still matches the X8 row, whose alpha is 0.
  uint32_t a = (pf.flags & PL_DDPF_ALPHAPIXELS) ? pf.aMask : 0;
  struct Row {
    uint32_t flag, bits, r, g, b, a;
    PlFormat f;
  };
  static const Row kRows[] = {
      {PL_DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, PL_FMT_A8R8G8B8},
      {PL_DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, PL_FMT_X8R8G8B8},
      {PL_DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, PL_FMT_A8B8G8R8},
      {PL_DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0, PL_FMT_X8B8G8R8},
      {PL_DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, PL_FMT_R8G8B8},
      {PL_DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0, PL_FMT_R5G6B5},
      {PL_DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, PL_FMT_A1R5G5B5},
      {PL_DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0, PL_FMT_X1R5G5B5},
      {PL_DDPF_RGB, 16, 0xF00, 0xF0, 0xF, 0xF000, PL_FMT_A4R4G4B4},
      {PL_DDPF_RGB, 16, 0xF00, 0xF0, 0xF, 0, PL_FMT_X4R4G4B4},
      {PL_DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0, PL_FMT_L8},
      {PL_DDPF_LUMINANCE, 16, 0xFF, 0, 0, 0xFF00, PL_FMT_A8L8},
      {PL_DDPF_ALPHA, 8, 0, 0, 0, 0xFF, PL_FMT_A8},
  };
  for (const Row& r : kRows) {
    if (!(pf.flags & r.flag) || pf.rgbBitCount != r.bits) continue;
    // An alpha-only file is marked by PL_DDPF_ALPHA and need not set PL_DDPF_ALPHAPIXELS. Its mask
    // is therefore taken straight from the header; a would be 0 there and the A8 row would not
    // match.
    uint32_t alpha = r.flag == PL_DDPF_ALPHA ? pf.aMask : a;
    if (pf.rMask == r.r && pf.gMask == r.g && pf.bMask == r.b && alpha == r.a) return r.f;
  }
  return PL_FMT_UNKNOWN;
}

// Checks the header, fills out->info, then walks the texel data face by face and level by level to
// place each level. The walk also runs for the info query, so a file too short for its levels is
// refused there too.
bool parseDds(const uint8_t* p, size_t size, const Reading& reading, Parsed* out, std::string* error) {
  if (size < kPlDdsDataOffset) return refuse(error, "DDS: file shorter than its header");
  Bytes b{p, size};
  b.u32();  // magic, checked by the caller
  PlDdsHeader h{};
  // The reads follow the order of the fields in the file and each one moves the reader on, so none
  // may be dropped or moved, not even for a field that is unused later.
  h.size = b.u32(); h.flags = b.u32(); h.height = b.u32(); h.width = b.u32();
  h.pitchOrLinearSize = b.u32(); h.depth = b.u32(); h.mipMapCount = b.u32();
  for (auto& r : h.reserved1) r = b.u32();
  PlDdsPixelFormat& pf = h.pixelFormat;
  pf.size = b.u32(); pf.flags = b.u32(); pf.fourCC = b.u32(); pf.rgbBitCount = b.u32();
  pf.rMask = b.u32(); pf.gMask = b.u32(); pf.bMask = b.u32(); pf.aMask = b.u32();
  h.caps = b.u32(); h.caps2 = b.u32(); h.caps3 = b.u32(); h.caps4 = b.u32(); h.reserved2 = b.u32();
  if (h.size != kPlDdsHeaderSize || pf.size != kPlDdsPixelFormatSize) return refuse(error, "DDS: bad header size");
  if (h.width == 0 || h.height == 0 || h.width > kPlDdsMaxExtent || h.height > kPlDdsMaxExtent)
    return refuse(error, "DDS: width or height out of range");
  PlFormat format = ddsFormat(pf);
  if (format == PL_FMT_UNKNOWN) return refuse(error, "DDS: unsupported pixel format");
  bool cube = (h.caps2 & PL_DDSCAPS2_CUBEMAP) != 0;
  bool volume = (h.caps2 & PL_DDSCAPS2_VOLUME) != 0;
  if (cube && volume) return refuse(error, "DDS: both cube map and volume");
  // All the face bits must be set, as the walk below counts on six faces stored one after another.
  if (cube && (h.caps2 & PL_DDSCAPS2_CUBEMAP_ALLFACES) != PL_DDSCAPS2_CUBEMAP_ALLFACES)
    return refuse(error, "DDS: cube map without all six faces");
  if (cube && h.width != h.height) return refuse(error, "DDS: cube map faces are not square");
  uint32_t depth = 1;
  if (volume) {
    if (!(h.flags & PL_DDSD_DEPTH) || h.depth == 0 || h.depth > kPlDdsMaxDepth)
      return refuse(error, "DDS: volume depth missing or out of range");
    depth = h.depth;
  }
  uint32_t maxLevels = 1;
  // Counts the halvings of the largest extent down to 1, plus the full size: 256 takes 8 halvings
  // and allows 9 levels, while 5 goes 5, 2, 1 and allows 3.
  for (uint32_t m = std::max(std::max(h.width, h.height), depth); m > 1; m >>= 1) ++maxLevels;
  uint32_t levels = 1;
  // Either flag makes the count valid; a count of 0 still means the one full-size level.
  if (((h.flags & PL_DDSD_MIPMAPCOUNT) || (h.caps & PL_DDSCAPS_MIPMAP)) && h.mipMapCount > 0) levels = h.mipMapCount;
  if (levels > maxLevels) return refuse(error, "DDS: more mip levels than the size allows");
  out->info = PlImageInfo{h.width, h.height, depth, levels, format,
                          cube ? PL_RTYPE_CUBETEXTURE : (volume ? PL_RTYPE_VOLUMETEXTURE : PL_RTYPE_TEXTURE),
                          PL_IFF_DDS};
  if (reading.texels && !fitsDevice(out->info, reading)) return refuse(error, std::string("DDS: ") + kTooLarge);
  // The texels are used where they lie: the levels only point into the file.
  uint32_t faces = cube ? 6 : 1;
  // Running offset of the next level, kept in 64 bits. A 4x4 image of 4-byte texels with 3 levels
  // takes 64, 16 and 4 bytes, so its levels start 0, 64 and 80 bytes into the texel data.
  uint64_t at = kPlDdsDataOffset;
  for (uint32_t f = 0; f < faces; ++f) {
    for (uint32_t l = 0; l < levels; ++l) {
      Level lv{f, l, dim(h.width, l), dim(h.height, l), volume ? dim(depth, l) : 1, 0, 0, nullptr};
      lv.rowBytes = plFormatRowBytes(format, lv.width);
      lv.rows = plFormatRowCount(format, lv.height);
      uint64_t bytes = uint64_t(lv.rowBytes) * lv.rows * lv.depth;
      // Checked before the pointer is taken, so each level kept lies wholly inside the file. Bytes
      // after the last level are ignored.
      if (at + bytes > size) return refuse(error, "DDS: texel data cut short");
      lv.bits = p + at;
      at += bytes;
      out->levels.push_back(lv);
    }
  }
  return true;
}

// Run-length texels: each packet's head byte gives 1 to 128 texels, one
// repeated (bit 7) or each stored. The buffer grows only as packets deliver
// texels, so a file claims no more memory than its bytes can fill.
bool decodeTgaRuns(const uint8_t* src, size_t left, size_t pixels, std::vector<uint8_t>* raw, std::string* error) {
  size_t done = 0;
  while (done < pixels) {
    if (left < 1) return refuse(error, "TGA: run data cut short");
    uint8_t head = *src++;
    --left;
    // The low seven bits hold the count less one: a head of 0x83 is one texel repeated 4 times,
    // and 0x03 is 4 stored texels.
    size_t n = (head & 0x7F) + 1u;
    // A packet may cross the end of a row but not of the image. So on success raw holds exactly
    // pixels * 4 bytes, which the copy in parseTga relies on.
    if (n > pixels - done) return refuse(error, "TGA: run runs past the image");
    if (head & 0x80) {
      if (left < 4) return refuse(error, "TGA: run data cut short");
      for (size_t i = 0; i < n; ++i) raw->insert(raw->end(), src, src + 4);
      src += 4;
      left -= 4;
    } else {
      // Compares whole texels: 7 bytes left hold only one, so a packet of 2 is refused.
      if (left / 4 < n) return refuse(error, "TGA: run data cut short");
      raw->insert(raw->end(), src, src + n * 4);
      src += n * 4;
      left -= n * 4;
    }
    done += n;
  }
  return true;
}

// Takes whatever lacks the DDS magic. TGA has no magic of its own, so the image type and colour
// map type serve as the test, and a failure there is reported as an unknown format.
bool parseTga(const uint8_t* p, size_t size, const Reading& reading, Parsed* out, std::string* error) {
  if (size < kPlTgaHeaderSize) return refuse(error, "unknown image format");
  Bytes b{p, size};
  PlTgaHeader h{};
  h.idLength = b.u8(); h.colorMapType = b.u8(); h.imageType = b.u8();
  h.colorMapFirst = b.u16(); h.colorMapLength = b.u16(); h.colorMapEntryBits = b.u8();
  h.xOrigin = b.u16(); h.yOrigin = b.u16(); h.width = b.u16(); h.height = b.u16();
  h.pixelBits = b.u8(); h.descriptor = b.u8();
  if ((h.imageType != PL_TGA_TRUECOLOR && h.imageType != PL_TGA_TRUECOLOR_RLE) || h.colorMapType > 1)
    return refuse(error, "unknown image format");
  if (h.pixelBits != 32) return refuse(error, "TGA: only 32-bit images are supported");
  if (h.width == 0 || h.height == 0) return refuse(error, "TGA: empty image");
  // The ID text and an optional colour map lie before the texels and are stepped over. Entry bits
  // round up to whole bytes: 256 entries of 15 bits take 512 bytes.
  uint64_t skip = uint64_t(h.idLength) + (h.colorMapType ? uint64_t(h.colorMapLength) * ((h.colorMapEntryBits + 7) / 8) : 0);
  if (kPlTgaHeaderSize + skip > size) return refuse(error, "TGA: file cut short");
  const uint8_t* src = p + kPlTgaHeaderSize + skip;
  const size_t left = size - kPlTgaHeaderSize - skip;
  const size_t pixels = size_t(h.width) * h.height;
  const bool rle = h.imageType == PL_TGA_TRUECOLOR_RLE;
  // Dividing left avoids a product that could overflow. Run-length data has no size known in
  // advance, so its length is tested only while decoding, and the info query does not notice when
  // it is cut short.
  if (!rle && left / 4 < pixels) return refuse(error, "TGA: texel data cut short");
  PlFormat format = (h.descriptor & PL_TGA_DESC_ALPHA_BITS) ? PL_FMT_A8R8G8B8 : PL_FMT_X8R8G8B8;
  out->info = PlImageInfo{h.width, h.height, 1, 1, format, PL_RTYPE_TEXTURE, PL_IFF_TGA};
  if (!reading.texels) return true;
  if (!fitsDevice(out->info, reading)) return refuse(error, std::string("TGA: ") + kTooLarge);

  // Declared outside the branch because src points into it until the copy below is done.
  std::vector<uint8_t> runs;
  if (rle) {
    if (!decodeTgaRuns(src, left, pixels, &runs, error)) return false;
    src = runs.data();
  }
  // The bytes are B, G, R, A: the memory order of PL_FMT_A8R8G8B8. Rows go
  // bottom-up unless the descriptor says top-down.
  out->owned.resize(pixels * 4);
  bool topDown = h.descriptor & PL_TGA_DESC_TOP_DOWN;
  bool rightToLeft = h.descriptor & PL_TGA_DESC_RIGHT_TO_LEFT;
  for (uint32_t y = 0; y < h.height; ++y) {
    // The output is always top-down. In a bottom-up image 4 rows high, output row 0 comes from
    // stored row 3.
    uint32_t sy = topDown ? y : h.height - 1 - y;
    for (uint32_t x = 0; x < h.width; ++x) {
      uint32_t sx = rightToLeft ? h.width - 1 - x : x;
      std::memcpy(&out->owned[(size_t(y) * h.width + x) * 4], &src[(size_t(sy) * h.width + sx) * 4], 4);
    }
  }
  // owned has its final size by now; resizing it later would leave this pointer dangling.
  out->levels.push_back(Level{0, 0, h.width, h.height, 1, uint32_t(h.width) * 4, h.height, out->owned.data()});
  return true;
}

bool parse(const void* data, size_t size, const Reading& reading, Parsed* out, std::string* error) {
  if (!data || size == 0) return refuse(error, "no image data");
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t magic = 0;
  // Copied out because data may not be aligned for a 32-bit read. With fewer than 4 bytes magic
  // stays 0 and parseTga refuses the file as too short.
  if (size >= 4) std::memcpy(&magic, p, 4);
  if (magic == kPlDdsMagic) return parseDds(p, size, reading, out, error);
  return parseTga(p, size, reading, out, error);
}

// Copies one level into locked memory of the given row and slice pitch.
void copyLevel(const Level& lv, uint8_t* dst, int32_t pitch, int32_t slicePitch) {
  // The source is packed while the destination may be padded: rows of 12 bytes with a pitch of 16
  // land at 0, 16 and 32. For a flat texture depth is 1, so a slicePitch of 0 does no harm.
  const uint8_t* src = lv.bits;
  for (uint32_t z = 0; z < lv.depth; ++z)
    for (uint32_t y = 0; y < lv.rows; ++y) {
      std::memcpy(dst + size_t(z) * slicePitch + size_t(y) * pitch, src, lv.rowBytes);
      src += lv.rowBytes;
    }
}

// Reads the file for a texture of the wanted kind on the device d: the header
// first (info receives it, also for a file of another kind), then the texels,
// bounded by the device's largest extent for that kind. A refusal is reported
// once on the debug output.
PlResult parseFor(PlDevice* d, const void* data, size_t size, PlResourceType want, Parsed* p, PlImageInfo* info) {
  std::string why;
  // Holds why by reference, so it prints the text that the latest parse left there.
  auto refused = [&why] {
    plDebugOutput(("image: refused: " + why + "\n").c_str());
    return kPlErrInvalidData;
  };
  if (!parse(data, size, Reading{}, p, &why)) return refused();
  if (info) *info = p->info;
  // Checked after info is filled, so the caller can see which kind the file really holds.
  if (p->info.resourceType != want) return kPlErrInvalidData;
  PlCaps caps{};
  if (PlResult r = plDeviceGetCaps(d, &caps); plFailed(r)) return r;
  Reading reading{true, caps.maxTextureWidth, caps.maxTextureHeight, 1};
  if (want == PL_RTYPE_VOLUMETEXTURE) reading.maxWidth = reading.maxHeight = reading.maxDepth = caps.maxVolumeExtent;
  // Faces are square, so the smaller of the two limits bounds both sides.
  if (want == PL_RTYPE_CUBETEXTURE)
    reading.maxWidth = reading.maxHeight = std::min(caps.maxTextureWidth, caps.maxTextureHeight);
  *p = Parsed{};
  // parseDds appends to levels, so p has to be empty before this second pass.
  if (!parse(data, size, reading, p, &why)) return refused();
  return kPlOk;
}

}  // namespace

// Reads the header only and needs no device. On a refusal out is left alone, and the reason goes
// to error rather than to the debug output.
PlResult plImageGetInfo(const void* data, size_t size, PlImageInfo* out, std::string* error) {
  Parsed p;
  if (!parse(data, size, Reading{}, &p, error)) return kPlErrInvalidData;
  if (out) *out = p.info;
  return kPlOk;
}

namespace {

// The one path of every texture kind: parse the file for the kind, create
// the texture, fill each level (a failed lock releases it again).
template <typename T, typename Create, typename Fill>
PlResult createFromFile(PlDevice* d, const void* data, size_t size, PlResourceType type, T** out, PlImageInfo* info,
                        Create create, Fill fill) {
  if (!out) return kPlErrInvalidCall;
  *out = nullptr;
  Parsed p;
  if (PlResult r = parseFor(d, data, size, type, &p, info); plFailed(r)) return r;
  T* t = nullptr;
  PlResult r = create(p.info, &t);
  if (plFailed(r)) return r;
  // The levels point into data or p, so both must stay alive until the last fill returns.
  for (const Level& lv : p.levels) {
    if (plFailed(r = fill(t, lv))) {
      // A half-filled texture is never handed out: it is released here and *out stays null.
      plRelease(t);
      return r;
    }
  }
  *out = t;
  return kPlOk;
}

}  // namespace

PlResult plTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                 PlTexture** out, PlImageInfo* info) {
  return createFromFile(
      d, data, size, PL_RTYPE_TEXTURE, out, info,
      [&](const PlImageInfo& i, PlTexture** t) {
        return plDeviceCreateTexture(d, i.width, i.height, i.mipLevels, usage, i.format, pool, t);
      },
      [](PlTexture* t, const Level& lv) {
        PlLockedRect lr;
        if (PlResult r = plTextureLockRect(t, lv.level, &lr, nullptr, 0); plFailed(r)) return r;
        copyLevel(lv, static_cast<uint8_t*>(lr.bits), lr.pitch, 0);
        // lr.bits may be written only while the level is locked, so the unlock comes after the
        // copy.
        plTextureUnlockRect(t, lv.level);
        return kPlOk;
      });
}

// Only a DDS file can pass here or in the cube map version, as parseTga always reports a plain
// texture.
PlResult plVolumeTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                       PlVolumeTexture** out, PlImageInfo* info) {
  return createFromFile(
      d, data, size, PL_RTYPE_VOLUMETEXTURE, out, info,
      [&](const PlImageInfo& i, PlVolumeTexture** t) {
        return plDeviceCreateVolumeTexture(d, i.width, i.height, i.depth, i.mipLevels, usage, i.format, pool, t);
      },
      [](PlVolumeTexture* t, const Level& lv) {
        PlLockedBox lb;
        if (PlResult r = plVolumeTextureLockBox(t, lv.level, &lb, nullptr, 0); plFailed(r)) return r;
        // Slices may be padded as well, so the box's own slice pitch is passed on.
        copyLevel(lv, static_cast<uint8_t*>(lb.bits), lb.rowPitch, lb.slicePitch);
        plVolumeTextureUnlockBox(t, lv.level);
        return kPlOk;
      });
}

PlResult plCubeTextureCreateFromFile(PlDevice* d, const void* data, size_t size, uint32_t usage, PlPool pool,
                                     PlCubeTexture** out, PlImageInfo* info) {
  return createFromFile(
      d, data, size, PL_RTYPE_CUBETEXTURE, out, info,
      [&](const PlImageInfo& i, PlCubeTexture** t) {
        // One edge length is enough, as parseDds has refused cube maps whose width and height
        // differ.
        return plDeviceCreateCubeTexture(d, i.width, i.mipLevels, usage, i.format, pool, t);
      },
      [](PlCubeTexture* t, const Level& lv) {
        PlLockedRect lr;
        // lv.face counts 0 to 5 in file order, so the values of PlCubeFace must follow the same
        // order.
        const PlCubeFace face = static_cast<PlCubeFace>(lv.face);
        if (PlResult r = plCubeTextureLockRect(t, face, lv.level, &lr, nullptr, 0); plFailed(r)) return r;
        copyLevel(lv, static_cast<uint8_t*>(lr.bits), lr.pitch, 0);
        plCubeTextureUnlockRect(t, face, lv.level);
        return kPlOk;
      });
}
