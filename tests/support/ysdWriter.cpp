/*
 * Serialises a header and its lines; an overridden count changes only the stored number, never how
 * many lines are written.
 */
#include "tests/support/ysdWriter.h"

#include "tests/support/byteWriter.h"

std::vector<uint8_t> ysdWrite(const YsdFile& file) {
  ByteWriter w;
  w.u8(static_cast<uint8_t>(file.mark));
  w.text(file.tag, 3);
  w.u32(file.count.value_or(static_cast<uint32_t>(file.lines.size())));
  for (const YsdLine& line : file.lines) {
    w.u32(line.word);
    w.raw(line.rest.data(), line.rest.size());
  }
  return w.bytes;
}
