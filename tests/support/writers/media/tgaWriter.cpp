/*
 * Encodes a pixel fixture as a 32-bit TGA: an 18-byte header, the id bytes, then the texels. The
 * rows are first flattened into stored order, and both encodings read that one list. Overridden
 * sizes reach only the header.
 */
#include "tests/support/writers/media/tgaWriter.h"

#include "platform/plTgaFormat.h"
#include "tests/support/writers/common/byteWriter.h"

std::vector<uint8_t> tgaWrite(const TgaFixture& f) {
  ByteWriter w;
  w.u8(f.idLength);
  w.u8(0);
  w.u8(f.rle ? PL_TGA_TRUECOLOR_RLE : PL_TGA_TRUECOLOR);
  w.u16(0);
  w.u16(0);
  w.u8(0);
  w.u16(0);
  w.u16(0);
  w.u16(f.declaredWidth.value_or(f.width));
  w.u16(f.declaredHeight.value_or(f.height));
  w.u8(32);
  w.u8(static_cast<uint8_t>((f.alphaBits & PL_TGA_DESC_ALPHA_BITS) | (f.topDown ? PL_TGA_DESC_TOP_DOWN : 0)));
  for (uint8_t i = 0; i < f.idLength; ++i) w.u8(0x49);
  std::vector<uint32_t> order;
  for (uint32_t y = 0; y < f.height; ++y) {
    uint32_t sy = f.topDown ? y : f.height - 1u - y;
    // at() throws when pixels holds fewer than width * height texels.
    for (uint32_t x = 0; x < f.width; ++x) order.push_back(f.pixels.at(size_t(sy) * f.width + x));
  }
  if (!f.rle) {
    for (uint32_t p : order) w.u32(p);
    return w.bytes;
  }
  // Packets may cross row ends. Each covers up to 128 texels and stores its count less one, so a
  // run of 3 starts with 0x82.
  for (size_t i = 0; i < order.size();) {
    size_t run = 1;
    while (i + run < order.size() && run < 128 && order[i + run] == order[i]) ++run;
    if (run > 1) {
      w.u8(static_cast<uint8_t>(0x80 | (run - 1)));
      w.u32(order[i]);
      i += run;
      continue;
    }
    // Stops at the first repeat: A B B B becomes raw A B, then a run of two B.
    size_t raw = 1;
    while (i + raw < order.size() && raw < 128 && order[i + raw] != order[i + raw - 1]) ++raw;
    w.u8(static_cast<uint8_t>(raw - 1));
    for (size_t k = 0; k < raw; ++k) w.u32(order[i + k]);
    i += raw;
  }
  return w.bytes;
}
