// Builds @UTF tables in memory: columns of every type, stored per row, as a
// constant or not at all, and masked as packages may hold them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/plUtfFormat.h"

struct UtfValue {
  int64_t i = 0;
  double f = 0.0;
  std::string s = {};
  std::vector<uint8_t> data = {};
};
inline UtfValue utfInt(int64_t v) {
  UtfValue u;
  u.i = v;
  return u;
}
inline UtfValue utfReal(double v) {
  UtfValue u;
  u.f = v;
  return u;
}
inline UtfValue utfStr(std::string v) {
  UtfValue u;
  u.s = std::move(v);
  return u;
}
inline UtfValue utfData(std::vector<uint8_t> v) {
  UtfValue u;
  u.data = std::move(v);
  return u;
}

enum class UtfStorage { PerRow, Constant, None };

struct UtfColumn {
  std::string name = {};
  PlUtfType type = PlUtfType::U32;
  UtfStorage storage = UtfStorage::PerRow;
  std::vector<UtfValue> values = {};  // one per row; a constant takes the first
};

struct UtfFixture {
  std::string name = "TABLE";
  uint32_t rows = 0;
  std::vector<UtfColumn> columns = {};
  uint8_t encoding = 1;
};

// Where the sections landed (offsets from the table's first byte).
struct UtfLayout {
  size_t schemaAt = 0x20, rowsAt = 0, stringsAt = 0, dataAt = 0, size = 0;
  uint32_t width = 0;
};

std::vector<uint8_t> utfWrite(const UtfFixture& table, UtfLayout* layout = nullptr);
// Masks (or unmasks) bytes in place of a copy.
std::vector<uint8_t> utfMask(std::vector<uint8_t> bytes);
// Big-endian stores for tests that break a written table.
void utfPut32(std::vector<uint8_t>& bytes, size_t at, uint32_t v);
void utfPut16(std::vector<uint8_t>& bytes, size_t at, uint16_t v);
