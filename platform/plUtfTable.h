// Reads one @UTF table over bytes (platform/plUtfFormat.h): values by row and
// column name, any integer width widened, strings as views into the table,
// data values as byte ranges of the table (which may hold nested tables).
// Every offset, size, count and string is checked when the table is read, so
// the getters only fail for a missing column or a value of another kind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plUtfFormat.h"

// A byte range of a table, counted from the table's first byte.
struct PlUtfRange {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// True when the first four bytes unmask to "@UTF".
bool plUtfIsMasked(std::span<const uint8_t> bytes);
// Unmasks (or masks: the same operation) n bytes from in into out.
void plUtfUnmask(const uint8_t* in, uint8_t* out, size_t n);

// What a read must have in its bytes.
enum class PlUtfReadMode {
  Whole,  // the whole table
  Head,   // everything before the data section; data ranges are checked
          // against the table's stated size and read by the caller
};

class PlUtfTable {
 public:
  PlUtfTable() = default;
  // Moving keeps the views valid: a kept copy moves with its buffer.
  PlUtfTable(PlUtfTable&&) noexcept = default;
  PlUtfTable& operator=(PlUtfTable&&) noexcept = default;
  PlUtfTable(const PlUtfTable&) = delete;
  PlUtfTable& operator=(const PlUtfTable&) = delete;

  // Reads the table at the start of bytes (a masked table is unmasked into a
  // copy the table keeps). The bytes must outlive the table otherwise. False
  // with one line in error naming what was wrong. depth counts the tables
  // this one is nested in.
  bool read(std::span<const uint8_t> bytes, std::string& error, PlUtfReadMode mode = PlUtfReadMode::Whole,
            int depth = 0);

  std::string_view name() const { return name_; }
  uint32_t rows() const { return rowCount_; }
  // The table's size in bytes, as its header states it.
  uint32_t size() const { return size_; }
  size_t columns() const { return columns_.size(); }
  bool has(std::string_view column) const { return find(column) >= 0; }
  std::string_view columnName(size_t i) const { return i < columns_.size() ? columns_[i].name : std::string_view{}; }

  // Any integer column, signed types sign-extended. Null for a missing
  // column, a row past the end or a column of another type.
  std::optional<int64_t> integer(uint32_t row, std::string_view column) const;
  std::optional<double> real(uint32_t row, std::string_view column) const;
  std::optional<std::string_view> string(uint32_t row, std::string_view column) const;
  std::optional<PlUtfRange> data(uint32_t row, std::string_view column) const;
  // The integer, or fallback when the column is missing.
  int64_t integerOr(uint32_t row, std::string_view column, int64_t fallback) const;

  // The bytes of a range this table gave (empty when they lie past the bytes
  // read, as in Head mode).
  std::span<const uint8_t> bytes(PlUtfRange range) const;
  // Reads the nested table a data value holds; false (error set) when the
  // value is missing, empty, too deep or not a valid table.
  bool nested(uint32_t row, std::string_view column, PlUtfTable& out, std::string& error) const;

 private:
  enum class Storage : uint8_t { None, Constant, PerRow };
  struct Column {
    std::string_view name;
    PlUtfType type;
    Storage storage;
    uint32_t at;  // constant: offset of the value in the table; per row: offset in the row
  };
  int find(std::string_view column) const;
  // Offset of a value in the table, or 0 when the column stores none.
  size_t valueAt(const Column& c, uint32_t row) const;
  bool checkValues(std::string& error) const;
  bool stringAt(uint32_t offset, std::string_view& out) const;

  std::vector<uint8_t> unmasked_;
  const uint8_t* base_ = nullptr;
  size_t available_ = 0;  // bytes of the table at base_
  uint32_t size_ = 0;
  uint32_t rowsAt_ = 0, stringsAt_ = 0, dataAt_ = 0;  // absolute in the table
  uint32_t lastNul_ = 0;  // one past the strings section's last NUL (0: none)
  uint32_t width_ = 0, rowCount_ = 0;
  int depth_ = 0;
  std::string_view name_;
  std::vector<Column> columns_;
};
