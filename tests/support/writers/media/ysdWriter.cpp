/*
 * Writes a staff list front to back as header, line records, item entries and texts. Offsets are
 * unknown when their fields are written, so later steps patch them in place. textSlots links each
 * item's offset field to its text.
 */
#include "tests/support/writers/media/ysdWriter.h"

#include "tests/support/writers/common/byteWriter.h"

std::vector<uint8_t> ysdWrite(const YsdFile& file) {
  ByteWriter w;
  w.u8(static_cast<uint8_t>(file.mark));
  w.text(file.tag, 3);
  w.u32(file.count.value_or(static_cast<uint32_t>(file.lines.size())));
  for (const YsdLine& line : file.lines) {
    w.u32(line.word);
    w.raw(line.rest.data(), line.rest.size());
  }
  // Item entries, then texts; offsets are patched once known.
  std::vector<std::pair<size_t, const YsdItem*>> textSlots;
  for (size_t l = 0; l < file.lines.size(); ++l) {
    const YsdLine& line = file.lines[l];
    const size_t record = 8 + 24 * l;
    // Replaces bytes 8 to 11 of rest, which starts at byte 4 of the record.
    if (line.position) w.put32(record + 12, *line.position);
    // Such a line keeps what rest put in bytes 16 to 23.
    if (line.items.empty() && !line.itemCount && !line.itemOffset) continue;
    w.put32(record + 16, line.itemCount.value_or(static_cast<uint32_t>(line.items.size())));
    w.put32(record + 20, line.itemOffset.value_or(static_cast<uint32_t>(w.bytes.size())));
    for (const YsdItem& item : line.items) {
      w.u32(item.kind);
      textSlots.emplace_back(w.bytes.size(), &item);
      w.u32(item.textOffset.value_or(0));
    }
  }
  for (const auto& [slot, item] : textSlots) {
    // An empty text without an override leaves offset 0.
    if (item->textOffset || item->text.empty()) continue;
    w.put32(slot, static_cast<uint32_t>(w.bytes.size()));
    w.raw(reinterpret_cast<const uint8_t*>(item->text.data()), item->text.size());
    w.u8(0);
  }
  if (file.lastTextUnterminated && !w.bytes.empty() && w.bytes.back() == 0) w.bytes.pop_back();
  return w.bytes;
}
