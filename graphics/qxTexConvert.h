// Library-format ("GBIX"-headed) textures turned into DDS images in memory,
// which the texture creation takes as a file in memory. Nothing touches disk.
//
// The texture code asks qxTextureDdsSize for the size, allocates it, and has
// qxTextureToDds write the DDS header and the texels in row order (top row
// first, mip levels one after the other).
//
// Image headers come from game files and are not trusted: the mip level count
// is clamped to what the image's smaller side allows, and an image whose
// texel data are shorter than those levels need is refused (size 0).
#pragma once
#include <cstddef>
#include <cstdint>

// ---- GBIX header (64 bytes; texels follow it) ---------------------------
constexpr size_t kQxGbixHeaderSize = 64;
constexpr size_t kQxGbixFormatOffset = 24;  // u32: bits 0-7 pixel format, 8-15 layout
constexpr size_t kQxGbixWidthOffset = 28;   // u16
constexpr size_t kQxGbixHeightOffset = 30;  // u16
constexpr size_t kQxGbixLevelsOffset = 46;  // u16: bits 0-3 the mip level count
static_assert(kQxGbixLevelsOffset + 2 <= kQxGbixHeaderSize);

// Layouts (format word bits 8-15).
enum QxGbixLayout : uint8_t {
  kQxLayoutTwiddled = 0x70,      // Morton order, one level
  kQxLayoutTwiddledMips = 0x71,  // Morton order, mip chain
  kQxLayoutRows = 0x72,          // row order, one level; also asks for clamp addressing
  kQxLayoutDxt1 = 0x73,          // 0x73-0x7C: block compressed, odd one level, even mip chain
  kQxLayoutDxt5Mips = 0x7C,
};

// ---- DDS image written ------------------------------------------------------
constexpr size_t kQxDdsHeaderSize = 128;  // "DDS " and the 124-byte header
constexpr size_t kQxDdsMipCountOffset = 28;

// The fields of the GBIX header this conversion reads.
struct QX_GBIX_INFO {
  uint8_t pixelFormat;
  uint8_t layout;
  uint16_t width;
  uint16_t height;
  uint8_t levels;  // as the header has it (0 and 1 both mean one level)
};

// Bits per texel of a pixel format; 0 for an unsupported one (22, 27-255).
int qxTexturePixelBits(int pixelFormat);

// Data bytes of levelCount levels (0 means one); level k is max(1, w >> k) ×
// max(1, h >> k). blockBytes 0: uncompressed, each level padded to 16 bytes;
// 8 or 16: 4x4 blocks of that many bytes ("DXT1" 8, the others 16).
size_t qxTextureDataSize(int width, int height, int bitsPerTexel, int levelCount, int blockBytes);

// The level count the layout allows for the image's smaller side (0 = one).
int qxTextureLayoutLevels(int layout, int width, int height);

// Bytes of the DDS image for this header when texelBytes of texel data follow
// it: 128 + the data size of min(header levels, layout levels). 0 when the
// pixel format is unsupported or texelBytes is shorter than the conversion
// reads (a truncated file or a lying header); the caller then makes no texture.
size_t qxTextureDdsSize(const uint8_t* header, size_t texelBytes);

// Writes the DDS image of qxTextureDdsSize bytes into dst and returns that
// size, or 0 (dst untouched) when qxTextureDdsSize gives 0 or dstSize is
// smaller. The DDS mip count (offset 28) is the clamped level count.
size_t qxTextureToDds(uint8_t* dst, size_t dstSize, const uint8_t* texels, size_t texelBytes,
                      const uint8_t* header);

// Untwiddling one level of 1-byte elements: Morton order (x in the even bits
// of the index) into rows. A non-square level is a row (w > h) or column
// (h > w) of square tiles that follow each other in the source. dst and src
// need no alignment; width × height elements are read and written. (The
// texture conversion untwiddles 2- and 4-byte elements and mip chains the
// same way.)
void qxUntwiddle8(void* dst, const void* src, int width, int height);
