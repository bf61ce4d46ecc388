// DDS image files: magic, header layout and flag values.
#pragma once
#include <cstdint>

#include "platform/plDeviceEnums.h"

// Constants and two plain structs that match the start of a DDS file byte for byte: four magic
// bytes, then the header with the pixel format nested in it. The flag words tell which header
// fields hold meaningful values.
constexpr uint32_t kPlDdsMagic = plFourCC('D', 'D', 'S', ' ');
constexpr uint32_t kPlDdsHeaderSize = 124;     // the size field's value
constexpr uint32_t kPlDdsPixelFormatSize = 32;
constexpr uint32_t kPlDdsDataOffset = 128;     // magic + header
constexpr uint32_t kPlDdsMaxExtent = 16384;
constexpr uint32_t kPlDdsMaxDepth = 2048;

// Header flags.
enum : uint32_t {
  PL_DDSD_CAPS = 0x1,
  PL_DDSD_HEIGHT = 0x2,
  PL_DDSD_WIDTH = 0x4,
  PL_DDSD_PITCH = 0x8,
  PL_DDSD_PIXELFORMAT = 0x1000,
  PL_DDSD_MIPMAPCOUNT = 0x20000,
  PL_DDSD_LINEARSIZE = 0x80000,
  PL_DDSD_DEPTH = 0x800000,
};
// Pixel-format flags.
enum : uint32_t {
  PL_DDPF_ALPHAPIXELS = 0x1,
  PL_DDPF_ALPHA = 0x2,
  PL_DDPF_FOURCC = 0x4,
  PL_DDPF_RGB = 0x40,
  PL_DDPF_LUMINANCE = 0x20000,
};
// Caps words.
enum : uint32_t {
  PL_DDSCAPS_COMPLEX = 0x8,
  PL_DDSCAPS_TEXTURE = 0x1000,
  PL_DDSCAPS_MIPMAP = 0x400000,
  PL_DDSCAPS2_CUBEMAP = 0x200,
  // Six face bits, 0x400 to 0x8000; the cubemap bit 0x200 is not among them.
  PL_DDSCAPS2_CUBEMAP_ALLFACES = 0xFC00,
  PL_DDSCAPS2_VOLUME = 0x200000,
};

struct PlDdsPixelFormat {
  uint32_t size;
  uint32_t flags;
  uint32_t fourCC;
  uint32_t rgbBitCount;
  uint32_t rMask, gMask, bMask, aMask;
};
static_assert(sizeof(PlDdsPixelFormat) == 32);

// Follows the four magic bytes.
struct PlDdsHeader {
  uint32_t size;
  uint32_t flags;
  uint32_t height;
  uint32_t width;
  uint32_t pitchOrLinearSize;
  uint32_t depth;
  uint32_t mipMapCount;
  uint32_t reserved1[11];
  PlDdsPixelFormat pixelFormat;
  uint32_t caps, caps2, caps3, caps4;
  uint32_t reserved2;
};
// 28 bytes up to mipMapCount, 44 reserved, 32 of pixel format, 16 of caps and 4 reserved make 124;
// padding would break the match with the file.
static_assert(sizeof(PlDdsHeader) == 124);
