/*
 * Parses an @UTF table out of a byte span and answers typed lookups by row and column name. A read
 * finds the sections, decodes the schema into column records and checks string and data
 * references, so the lookups can follow offsets without repeating those checks. Nothing is
 * converted ahead of time: each lookup decodes its value from the table's bytes. An unmasked table
 * keeps pointing into the caller's bytes, which must outlive it and the views it hands out, while
 * a masked one is first decoded into a buffer of its own.
 */
#include "platform/plUtfTable.h"

#include <algorithm>
#include <cstring>

#include "platform/plBigEndian.h"

bool plUtfIsMasked(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) return false;
  uint8_t plain[4];
  plUtfUnmask(bytes.data(), plain, 4);
  return std::memcmp(plain, kPlUtfMagic, 4) == 0;
}

// The key depends only on the distance from the first byte, so decoding has to begin at the start
// of the table. It wraps at 8 bits: 0x5F * 0x15 = 0x7CB, which leaves 0xCB for the second byte. A
// masked table therefore starts 1F 9E F3 F5.
void plUtfUnmask(const uint8_t* in, uint8_t* out, size_t n) {
  uint8_t key = kPlUtfMaskStart;
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<uint8_t>(in[i] ^ key);
    key = static_cast<uint8_t>(key * kPlUtfMaskStep);
  }
}

// Starts from an empty table and returns to one on failure, so a failed read leaves no half-filled
// state. Each check relies on the ones before it, so their order matters.
bool PlUtfTable::read(std::span<const uint8_t> bytes, std::string& error, PlUtfReadMode mode, int depth) {
  *this = PlUtfTable{};
  depth_ = depth;
  auto fail = [&](const char* what) {
    error = std::string("@UTF table: ") + what;
    *this = PlUtfTable{};
    return false;
  };
  if (depth >= kPlUtfMaxDepth) return fail("tables nested too deep");
  // Eight bytes cover the mark and the size field, which are read before the full header length is
  // checked.
  if (bytes.size() < kPlUtfBase) return fail("shorter than its header");
  base_ = bytes.data();
  if (std::memcmp(base_, kPlUtfMagic, 4) != 0) {
    if (!plUtfIsMasked(bytes)) return fail("no \"@UTF\" mark");
    unmasked_.resize(bytes.size());
    plUtfUnmask(bytes.data(), unmasked_.data(), bytes.size());
    base_ = unmasked_.data();
  }
  // The stored size leaves out the first 8 bytes: a field of 0x18 means a table of 0x20 bytes, the
  // smallest accepted. The 64-bit sum cannot wrap before the range check.
  const uint64_t size = uint64_t{plBe32(base_ + kPlUtfSizeAt)} + kPlUtfBase;
  if (size > UINT32_MAX) return fail("size out of range");
  if (mode == PlUtfReadMode::Whole && size > bytes.size()) return fail("size past the end of its bytes");
  size_ = static_cast<uint32_t>(size);
  // size_ is what the table claims and available_ what can be touched. Outside Whole mode the data
  // section may be cut short, but everything before it must be present.
  available_ = std::min<size_t>(bytes.size(), size_);
  if (size_ < kPlUtfHeaderSize || available_ < kPlUtfHeaderSize) return fail("shorter than its header");
  const uint64_t rowsAt = kPlUtfBase + uint64_t{plBe16(base_ + kPlUtfRowsAt)};
  const uint64_t stringsAt = kPlUtfBase + uint64_t{plBe32(base_ + kPlUtfStringsAt)};
  const uint64_t dataAt = kPlUtfBase + uint64_t{plBe32(base_ + kPlUtfDataAt)};
  // This order is what later bounds rest on: schema before rows, rows before strings, strings
  // before data.
  if (rowsAt < kPlUtfHeaderSize || rowsAt > stringsAt || stringsAt > dataAt || dataAt > size_) {
    return fail("sections out of order or past its end");
  }
  rowsAt_ = static_cast<uint32_t>(rowsAt);
  stringsAt_ = static_cast<uint32_t>(stringsAt);
  dataAt_ = static_cast<uint32_t>(dataAt);
  if (available_ < dataAt_) return fail("strings past the end of its bytes");
  const uint32_t columnCount = plBe16(base_ + kPlUtfColumnsAt);
  width_ = plBe16(base_ + kPlUtfWidthAt);
  rowCount_ = plBe32(base_ + kPlUtfRowCountAt);
  if (columnCount == 0) return fail("no columns");
  // Strings are checked against the last NUL of their section: one holds
  // wherever a string starts before it.
  lastNul_ = 0;
  for (uint32_t at = dataAt_; at > stringsAt_; --at) {
    // With strings "ab\0cd" at 0x40 this stores 0x43: offset 1 reads "b", while offset 3 is
    // refused because no NUL follows it. Without any NUL it stays 0 and every string is refused.
    if (base_[at - 1] == 0) {
      lastNul_ = at;  // one past it
      break;
    }
  }
  if (!stringAt(plBe32(base_ + kPlUtfNameAt), name_)) return fail("table name outside the strings");

  size_t at = kPlUtfHeaderSize;
  uint32_t rowBytes = 0;
  columns_.reserve(columnCount);
  for (uint32_t i = 0; i < columnCount; ++i) {
    if (at + kPlUtfColumnEntrySize > rowsAt_) return fail("schema past the rows section");
    const uint8_t flags = base_[at] & ~kPlUtfTypeMask;
    const uint8_t type = base_[at] & kPlUtfTypeMask;
    Column c{};
    if (flags & kPlUtfUnknownFlag) return fail("unknown column flag");
    if (!(flags & kPlUtfHasName)) return fail("column without a name");
    if (type >= kPlUtfTypeCount) return fail("unknown column type");
    if (!stringAt(plBe32(base_ + at + 1), c.name)) return fail("column name outside the strings");
    c.type = static_cast<PlUtfType>(type);
    at += kPlUtfColumnEntrySize;
    // A constant's value sits in the schema itself, so it moves the cursor on and its position
    // counts from the table start. When both flags are set, constant wins.
    if (flags & kPlUtfConstant) {
      c.storage = Storage::Constant;
      c.at = static_cast<uint32_t>(at);
      at += kPlUtfTypeSize[type];
      if (at > rowsAt_) return fail("constant past the rows section");
    } else if (flags & kPlUtfPerRow) {
      c.storage = Storage::PerRow;
      // Counts from the start of a row, not of the table; valueAt adds the row's position.
      c.at = rowBytes;
      rowBytes += kPlUtfTypeSize[type];
    } else {
      c.storage = Storage::None;
    }
    columns_.push_back(c);
  }
  if (rowCount_ > 0 && rowBytes > 0) {
    // Rows may be narrower than their values, never empty: every row has bytes of its own.
    if (rowCount_ > 1 && width_ == 0) return fail("rows of no width");
    // Only the last row needs room for all its values. Three rows of width 6 holding 8 bytes of
    // values at 0x60 end at 0x60 + 12 + 8 = 0x74.
    const uint64_t end = uint64_t{rowsAt_} + uint64_t{rowCount_ - 1} * width_ + rowBytes;
    if (end > stringsAt_) return fail("rows past the rows section");
  } else if (rowCount_ > kPlUtfMaxConstantRows) {
    return fail("too many rows without values of their own");
  }
  if (!checkValues(error)) {
    *this = PlUtfTable{};
    return false;
  }
  return true;
}

bool PlUtfTable::stringAt(uint32_t offset, std::string_view& out) const {
  const uint64_t start = uint64_t{stringsAt_} + offset;
  if (start >= lastNul_) return false;
  const void* nul = std::memchr(base_ + start, 0, dataAt_ - start);
  if (!nul) return false;
  out = std::string_view(reinterpret_cast<const char*>(base_ + start),
                         static_cast<const uint8_t*>(nul) - (base_ + start));
  return true;
}

// Callers rule out columns without storage first, since the 0 returned for them is the position of
// the table's mark.
size_t PlUtfTable::valueAt(const Column& c, uint32_t row) const {
  if (c.storage == Storage::Constant) return c.at;
  if (c.storage == Storage::PerRow) return size_t{rowsAt_} + size_t{row} * width_ + c.at;
  return 0;
}

// Other types need no check, as their fixed-size values were already bounded by the layout. Data
// is held against the claimed size, not the bytes at hand, so a range that passes may still be
// unreadable. With no rows, constants are skipped too.
bool PlUtfTable::checkValues(std::string& error) const {
  for (const Column& c : columns_) {
    if (c.storage == Storage::None) continue;
    if (c.type != PlUtfType::String && c.type != PlUtfType::Data) continue;
    const uint32_t rows = c.storage == Storage::Constant ? std::min<uint32_t>(rowCount_, 1) : rowCount_;
    for (uint32_t r = 0; r < rows; ++r) {
      const uint8_t* v = base_ + valueAt(c, r);
      if (c.type == PlUtfType::String) {
        std::string_view s;
        if (!stringAt(plBe32(v), s)) {
          error = "@UTF table: string of column \"" + std::string(c.name) + "\" outside the strings";
          return false;
        }
      } else if (uint64_t{dataAt_} + plBe32(v) + plBe32(v + 4) > size_) {
        error = "@UTF table: data of column \"" + std::string(c.name) + "\" past the data section";
        return false;
      }
    }
  }
  return true;
}

// The first match wins when names repeat.
int PlUtfTable::find(std::string_view column) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].name == column) return static_cast<int>(i);
  }
  return -1;
}

std::optional<int64_t> PlUtfTable::integer(uint32_t row, std::string_view column) const {
  const int i = find(column);
  if (i < 0 || row >= rowCount_) return std::nullopt;
  const Column& c = columns_[i];
  // Tested before the type, so a column without storage gives 0 even if it is declared as a string
  // or data.
  if (c.storage == Storage::None) return 0;
  const uint8_t* v = base_ + valueAt(c, row);
  switch (c.type) {
    case PlUtfType::U8: return v[0];
    case PlUtfType::S8: return static_cast<int8_t>(v[0]);
    case PlUtfType::U16: return plBe16(v);
    case PlUtfType::S16: return static_cast<int16_t>(plBe16(v));
    case PlUtfType::U32: return plBe32(v);
    case PlUtfType::S32: return static_cast<int32_t>(plBe32(v));
    case PlUtfType::U64:
    // Unsigned values of 2^63 and above come out negative.
    case PlUtfType::S64: return static_cast<int64_t>(plBe64(v));
    default: return std::nullopt;
  }
}

// The fallback stands in for a missing column, a row out of range or a non-integer type, but not
// for a column without storage, which gives 0.
int64_t PlUtfTable::integerOr(uint32_t row, std::string_view column, int64_t fallback) const {
  return integer(row, column).value_or(fallback);
}

std::optional<double> PlUtfTable::real(uint32_t row, std::string_view column) const {
  const int i = find(column);
  if (i < 0 || row >= rowCount_) return std::nullopt;
  const Column& c = columns_[i];
  if (c.storage == Storage::None) return 0.0;
  const uint8_t* v = base_ + valueAt(c, row);
  if (c.type == PlUtfType::F32) {
    const uint32_t bits = plBe32(v);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  if (c.type == PlUtfType::F64) {
    const uint64_t bits = plBe64(v);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  // Integer columns are accepted too; beyond 2^53 the conversion may round.
  const auto n = integer(row, column);
  if (!n) return std::nullopt;
  return static_cast<double>(*n);
}

std::optional<std::string_view> PlUtfTable::string(uint32_t row, std::string_view column) const {
  const int i = find(column);
  if (i < 0 || row >= rowCount_) return std::nullopt;
  const Column& c = columns_[i];
  if (c.type != PlUtfType::String) return std::nullopt;
  if (c.storage == Storage::None) return std::string_view{};
  std::string_view s;
  stringAt(plBe32(base_ + valueAt(c, row)), s);  // checked when read
  return s;
}

// The range counts from the table start and may reach past the bytes at hand; bytes() settles
// that.
std::optional<PlUtfRange> PlUtfTable::data(uint32_t row, std::string_view column) const {
  const int i = find(column);
  if (i < 0 || row >= rowCount_) return std::nullopt;
  const Column& c = columns_[i];
  if (c.type != PlUtfType::Data) return std::nullopt;
  if (c.storage == Storage::None) return PlUtfRange{};
  const uint8_t* v = base_ + valueAt(c, row);
  return PlUtfRange{dataAt_ + plBe32(v), plBe32(v + 4)};  // inside the table: checked when read
}

std::span<const uint8_t> PlUtfTable::bytes(PlUtfRange range) const {
  if (uint64_t{range.offset} + range.size > available_) return {};
  return {base_ + range.offset, range.size};
}

// The size is tested before bytes() is called because an empty span would otherwise mean either no
// data or data out of reach. An unmasked inner table points into this one's bytes, so those must
// stay alive as long as out is used.
bool PlUtfTable::nested(uint32_t row, std::string_view column, PlUtfTable& out, std::string& error) const {
  const auto range = data(row, column);
  if (!range) {
    error = "@UTF table: no data column \"" + std::string(column) + "\"";
    return false;
  }
  if (range->size == 0) {
    error = "@UTF table: \"" + std::string(column) + "\" holds no table";
    return false;
  }
  const auto b = bytes(*range);
  if (b.empty()) {
    error = "@UTF table: \"" + std::string(column) + "\" lies past the bytes read";
    return false;
  }
  // Passing the depth on is what stops tables nested without end: a read at depth 8 fails.
  return out.read(b, error, PlUtfReadMode::Whole, depth_ + 1);
}
