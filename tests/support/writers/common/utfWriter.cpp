/*
 * Builds a table by filling four buffers, schema, rows, strings and data, and joining them behind
 * a header. Columns are walked once for the schema and once per row for the cells, and both walks
 * add to the shared string pool and data section. Section offsets can therefore be worked out only
 * after the last cell is written.
 */
#include "tests/support/writers/common/utfWriter.h"

#include <cstring>
#include <map>

#include "platform/plUtfTable.h"

namespace {

// Writes the low bytes of v, highest first: 0x1234 in two bytes gives 12 34, and higher bits are
// dropped.
void utfBe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The string pool: "<NULL>" first, each distinct string once.
struct UtfStrings {
  std::vector<uint8_t> bytes;
  std::map<std::string, uint32_t> at;
  // Returns the string's offset in the pool. "<NULL>" goes in first at 0 and takes seven bytes
  // with its NUL, so the next new string lands at 7.
  uint32_t add(const std::string& s) {
    auto it = at.find(s);
    if (it != at.end()) return it->second;
    const auto offset = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    at.emplace(s, offset);
    return offset;
  }
};

void utfValue(std::vector<uint8_t>& out, PlUtfType type, const UtfValue& v, UtfStrings& strings,
              std::vector<uint8_t>& data) {
  const uint8_t size = kPlUtfTypeSize[static_cast<uint8_t>(type)];
  switch (type) {
    case PlUtfType::F32: {
      const float f = static_cast<float>(v.f);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      utfBe(out, bits, 4);
      break;
    }
    case PlUtfType::F64: {
      uint64_t bits;
      std::memcpy(&bits, &v.f, 8);
      utfBe(out, bits, 8);
      break;
    }
    case PlUtfType::String: utfBe(out, strings.add(v.s), 4); break;
    case PlUtfType::Data:
      // Each blob starts 8-aligned in the data section.
      while (data.size() % 8) data.push_back(0);
      // The cell holds offset and size, and an empty blob stores 0 for both.
      utfBe(out, v.data.empty() ? 0 : data.size(), 4);
      utfBe(out, v.data.size(), 4);
      data.insert(data.end(), v.data.begin(), v.data.end());
      break;
    // The value given is ignored here; the cell is 16 zero bytes.
    case PlUtfType::Id128: out.insert(out.end(), 16, 0); break;
    // Integers keep their low size bytes, so -1 in a two-byte column is FF FF.
    default: utfBe(out, static_cast<uint64_t>(v.i), size); break;
  }
}

}  // namespace

std::vector<uint8_t> utfWrite(const UtfFixture& t, UtfLayout* layoutOut) {
  UtfStrings strings;
  strings.add("<NULL>");
  const uint32_t nameAt = strings.add(t.name);
  std::vector<uint8_t> schema, rows, data;
  uint32_t width = 0;
  for (const UtfColumn& c : t.columns) {
    uint8_t flags = kPlUtfHasName;
    if (c.storage == UtfStorage::Constant) flags |= kPlUtfConstant;
    if (c.storage == UtfStorage::PerRow) {
      flags |= kPlUtfPerRow;
      // Only per-row columns widen a row, as constants live in the schema.
      width += kPlUtfTypeSize[static_cast<uint8_t>(c.type)];
    }
    schema.push_back(static_cast<uint8_t>(flags | static_cast<uint8_t>(c.type)));
    utfBe(schema, strings.add(c.name), 4);
    if (c.storage == UtfStorage::Constant) {
      // A constant's value follows its name offset directly; with no value given, a default one is
      // written.
      utfValue(schema, c.type, c.values.empty() ? UtfValue{} : c.values[0], strings, data);
    }
  }
  for (uint32_t r = 0; r < t.rows; ++r) {
    for (const UtfColumn& c : t.columns) {
      if (c.storage != UtfStorage::PerRow) continue;
      // Rows beyond the given values get a default value, so each row keeps the full width.
      utfValue(rows, c.type, r < c.values.size() ? c.values[r] : UtfValue{}, strings, data);
    }
  }
  UtfLayout layout;
  layout.rowsAt = kPlUtfHeaderSize + schema.size();
  layout.stringsAt = layout.rowsAt + rows.size();
  layout.dataAt = layout.stringsAt + strings.bytes.size();
  while (layout.dataAt % 8) {  // the data section starts 8-aligned
    // The padding joins the string pool so that the joined buffers match the offsets: a dataAt of
    // 77 takes three zeros and becomes 80. Blobs are aligned within their section, which holds for
    // the whole table only if the section starts aligned.
    strings.bytes.push_back(0);
    ++layout.dataAt;
  }
  layout.size = layout.dataAt + data.size();
  layout.width = width;
  std::vector<uint8_t> out;
  out.insert(out.end(), kPlUtfMagic, kPlUtfMagic + 4);
  // Stored offsets count from kPlUtfBase, while those in UtfLayout count from the first byte.
  utfBe(out, layout.size - kPlUtfBase, 4);
  out.push_back(0);
  out.push_back(t.encoding);
  utfBe(out, layout.rowsAt - kPlUtfBase, 2);
  utfBe(out, layout.stringsAt - kPlUtfBase, 4);
  utfBe(out, layout.dataAt - kPlUtfBase, 4);
  utfBe(out, nameAt, 4);
  utfBe(out, t.columns.size(), 2);
  utfBe(out, width, 2);
  utfBe(out, t.rows, 4);
  out.insert(out.end(), schema.begin(), schema.end());
  out.insert(out.end(), rows.begin(), rows.end());
  out.insert(out.end(), strings.bytes.begin(), strings.bytes.end());
  out.insert(out.end(), data.begin(), data.end());
  if (layoutOut) *layoutOut = layout;
  return out;
}

std::vector<uint8_t> utfMask(std::vector<uint8_t> bytes) {
  // Source and target are the same buffer, which is this function's own copy, so the caller's
  // bytes stay unchanged.
  plUtfUnmask(bytes.data(), bytes.data(), bytes.size());
  return bytes;
}

void utfPut32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void utfPut16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
