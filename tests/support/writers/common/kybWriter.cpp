/*
 * Lays an archive out in two passes. The first walks the members and fixes each one's data offset;
 * the second writes header, entries, names and data in that order, padding up to those offsets.
 * Overrides replace only stored numbers, so the layout stays that of an intact archive.
 */
#include "tests/support/writers/common/kybWriter.h"

#include "tests/support/writers/common/byteWriter.h"

namespace {

// The stored layouts, field by field.
struct KybHeader {
  char magic[4];
  uint32_t headerSize;
  uint32_t count;
  uint32_t entryOffset;
  uint32_t nameOffset;
};

struct KybEntry {
  uint32_t dataOffset;
  uint32_t size;
  uint32_t attr;
  uint16_t width;
  uint16_t height;
};

void writeHeader(ByteWriter& w, const KybHeader& h) {
  w.raw(h.magic, 4);
  w.u32(h.headerSize);
  w.zeros(8);
  w.u32(h.count);
  w.u32(h.entryOffset);
  w.zeros(4);
  w.u32(h.nameOffset);
}

void writeEntry(ByteWriter& w, const KybEntry& e) {
  w.u32(e.dataOffset);
  w.u32(e.size);
  w.u32(e.attr);
  w.u16(e.width);
  w.u16(e.height);
}

// Needs a power of two for a: alignUp(50, 16) is 65 with its low four bits cleared, 64.
uint32_t alignUp(uint32_t v, uint32_t a) {
  return (v + a - 1) & ~(a - 1);
}

}  // namespace

uint32_t kybNameTableOffset(uint32_t memberCount) {
  return kKybWriterEntryTable + memberCount * 16;
}

std::vector<uint8_t> kybWrite(const KybArchive& a) {
  const uint32_t n = static_cast<uint32_t>(a.members.size());
  const uint32_t nameTable = kybNameTableOffset(n);
  const uint32_t align = a.dataAlign ? a.dataAlign : 1;
  // Data starts behind the tables: two named members give 32 + 2 * 16 + 2 * 32 = 128.
  uint32_t at = nameTable + (a.nameTable ? n * 32 : 0);

  std::vector<uint32_t> offsets;
  for (const KybMember& m : a.members) {
    at = alignUp(at, align);
    offsets.push_back(at);
    at += static_cast<uint32_t>(m.data.size());
  }

  ByteWriter w;
  writeHeader(w, {.magic = {a.mark, 'K', 'Y', 'B'},
                  .headerSize = 32,
                  .count = a.count.value_or(n),
                  .entryOffset = a.entryOffset.value_or(kKybWriterEntryTable),
                  .nameOffset = a.nameOffset.value_or(a.nameTable ? nameTable : 0)});
  for (uint32_t i = 0; i < n; ++i) {
    const KybMember& m = a.members[i];
    // A noData member stores offset 0 unless offset overrides it, yet its bytes are still written
    // below.
    writeEntry(w, {.dataOffset = m.offset.value_or(m.noData ? 0 : offsets[i]),
                   .size = m.size.value_or(static_cast<uint32_t>(m.data.size())),
                   .attr = m.attr,
                   .width = m.width,
                   .height = m.height});
  }
  if (a.nameTable)
    for (const KybMember& m : a.members) w.text(m.name, 32);
  for (uint32_t i = 0; i < n; ++i) {
    while (w.size() < offsets[i]) w.u8(0);
    w.raw(a.members[i].data.data(), a.members[i].data.size());
  }
  return w.bytes;
}
