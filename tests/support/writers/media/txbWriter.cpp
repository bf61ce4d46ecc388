/*
 * Lays out a texture bundle by reserving the head, list and entry table at their fixed places,
 * then appending the names while the entries are filled in. Overrides replace stored numbers only.
 */
#include "tests/support/writers/media/txbWriter.h"

namespace {

void putBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void putBe16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

}  // namespace

std::vector<uint8_t> txbWrite(const TxbDesc& d) {
  const auto n = static_cast<uint32_t>(d.textures.size());
  std::vector<uint8_t> b(kTxbWriterEntries + 20 * n, 0);
  b[0] = static_cast<uint8_t>(d.mark);
  b[1] = 'T';
  b[2] = 'X';
  b[3] = 'B';
  putBe32(b, 4, d.listOffset.value_or(kTxbWriterList));
  putBe32(b, kTxbWriterList, static_cast<uint32_t>(d.count.value_or(static_cast<int32_t>(n))));
  putBe32(b, kTxbWriterList + 4, d.entryOffset.value_or(n ? kTxbWriterEntries : 0));
  for (uint32_t i = 0; i < n; ++i) {
    const TexNameDesc& t = d.textures[i];
    const size_t e = kTxbWriterEntries + 20 * i;
    putBe32(b, e, t.flags);
    // Must be read before the name is appended. With two textures the entries end at 56, so the
    // first name is at 56; if it is "a.dds", six bytes with its zero, the second starts at 62.
    const auto nameAt = static_cast<uint32_t>(b.size());
    if (!t.noName) {
      b.insert(b.end(), t.name.begin(), t.name.end());
      b.push_back(0);
    }
    putBe32(b, e + 4, d.nameOffset.value_or(t.noName ? 0 : nameAt));
    putBe16(b, e + 8, t.filterKind);
    putBe16(b, e + 10, t.magKind);
    putBe32(b, e + 12, static_cast<uint32_t>(t.create1));
    putBe32(b, e + 16, static_cast<uint32_t>(t.create2));
  }
  while (b.size() % 4) b.push_back(0);
  return b;
}

// An otherwise complete empty bundle whose first four bytes read "#XXB".
std::vector<uint8_t> txbWriteBroken() {
  std::vector<uint8_t> b = txbWrite({});
  b[1] = 'X';
  return b;
}
