/*
 * Writes a DDS header field by field in file order, then the texels, either given or generated as
 * a counting pattern. Masks chosen from the format decide how the pixel format block describes it.
 * The generated data takes its length from ddsDataSize, which walks faces and levels just as the
 * file stores them.
 */
#include "tests/support/writers/media/ddsWriter.h"

#include "platform/plDdsFormat.h"
#include "platform/plDevice.h"
#include "tests/support/writers/common/byteWriter.h"

namespace {

// Halves per level but stops at 1, so a 4-wide image is 4, 2, 1, 1. The level must be below 32 for
// the shift to be defined.
uint32_t dim(uint32_t v, uint32_t l) {
  v >>= l;
  return v ? v : 1;
}

struct Masks {
  uint32_t flags, bits, r, g, b, a;
};

Masks masksOf(PlFormat f) {
  switch (f) {
    case PL_FMT_A8R8G8B8: return {PL_DDPF_RGB | PL_DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    case PL_FMT_X8R8G8B8: return {PL_DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    case PL_FMT_A8B8G8R8: return {PL_DDPF_RGB | PL_DDPF_ALPHAPIXELS, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    case PL_FMT_X8B8G8R8: return {PL_DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0};
    case PL_FMT_R5G6B5: return {PL_DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0};
    case PL_FMT_A1R5G5B5: return {PL_DDPF_RGB | PL_DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
    case PL_FMT_X1R5G5B5: return {PL_DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0};
    case PL_FMT_A4R4G4B4: return {PL_DDPF_RGB | PL_DDPF_ALPHAPIXELS, 16, 0xF00, 0xF0, 0xF, 0xF000};
    case PL_FMT_L8: return {PL_DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0};
    case PL_FMT_A8: return {PL_DDPF_ALPHA, 8, 0, 0, 0, 0xFF};
    // Formats without masks are identified by their own value, which ddsWrite puts in the
    // four-character code field.
    default: return {PL_DDPF_FOURCC, 0, 0, 0, 0, 0};
  }
}

}  // namespace

// Depth shrinks with the level too: a volume of depth 4 has 4, 2, then 1 slices.
size_t ddsDataSize(const DdsFixture& f) {
  size_t total = 0;
  uint32_t faces = f.cube ? 6 : 1;
  for (uint32_t face = 0; face < faces; ++face)
    for (uint32_t l = 0; l < f.levels; ++l)
      total += size_t(plFormatRowBytes(f.format, dim(f.width, l))) * plFormatRowCount(f.format, dim(f.height, l)) *
               (f.volume ? dim(f.depth, l) : 1);
  return total;
}

std::vector<uint8_t> ddsWrite(const DdsFixture& f) {
  ByteWriter w;
  bool compressed = plFormatIsCompressed(f.format);
  w.u32(kPlDdsMagic);
  w.u32(kPlDdsHeaderSize);
  uint32_t flags = PL_DDSD_CAPS | PL_DDSD_HEIGHT | PL_DDSD_WIDTH | PL_DDSD_PIXELFORMAT;
  flags |= compressed ? PL_DDSD_LINEARSIZE : PL_DDSD_PITCH;
  if (f.levels > 1) flags |= PL_DDSD_MIPMAPCOUNT;
  if (f.volume) flags |= PL_DDSD_DEPTH;
  w.u32(flags);
  w.u32(f.height);
  w.u32(f.width);
  // Block-compressed formats record the byte size of the whole top level, others the bytes of one
  // row.
  w.u32(compressed ? plFormatRowBytes(f.format, f.width) * plFormatRowCount(f.format, f.height)
                   : plFormatRowBytes(f.format, f.width));
  w.u32(f.volume ? f.depth : 0);
  w.u32(f.levels);
  // Eleven reserved words. Dropping any would shift the pixel format block and the texels, which
  // start at byte 128.
  w.zeros(44);
  Masks m = masksOf(f.format);
  w.u32(kPlDdsPixelFormatSize);
  w.u32(m.flags);
  w.u32(compressed || m.bits == 0 ? uint32_t(f.format) : 0);
  w.u32(m.bits);
  w.u32(m.r);
  w.u32(m.g);
  w.u32(m.b);
  w.u32(m.a);
  uint32_t caps = PL_DDSCAPS_TEXTURE;
  if (f.levels > 1) caps |= PL_DDSCAPS_MIPMAP | PL_DDSCAPS_COMPLEX;
  if (f.cube || f.volume) caps |= PL_DDSCAPS_COMPLEX;
  w.u32(caps);
  w.u32(f.cube ? PL_DDSCAPS2_CUBEMAP | PL_DDSCAPS2_CUBEMAP_ALLFACES : (f.volume ? uint32_t(PL_DDSCAPS2_VOLUME) : 0u));
  w.zeros(12);
  if (!f.data.empty()) {
    // Given texels are written as they are, without being checked against ddsDataSize, so a test
    // can supply short or long data.
    w.raw(f.data.data(), f.data.size());
  } else {
    size_t n = ddsDataSize(f);
    // The pattern wraps at 256: with seed 250, byte 10 is 4.
    for (size_t i = 0; i < n; ++i) w.u8(static_cast<uint8_t>(f.seed + i));
  }
  return w.bytes;
}
