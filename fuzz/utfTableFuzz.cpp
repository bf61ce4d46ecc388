// @UTF tables as the sound banks' readers take them: read whole (maybe
// masked) and head-only, then every value of every row and column read as
// each kind, data ranges taken and nested tables followed.
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "platform/plUtfTable.h"

namespace {

constexpr uint32_t kUtfFuzzRows = 256;
constexpr size_t kUtfFuzzColumns = 256;

void utfVisit(const PlUtfTable& t, int budget) {
  const uint32_t rows = std::min(t.rows(), kUtfFuzzRows);
  for (uint32_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < t.columns() && c < kUtfFuzzColumns; ++c) {
      const std::string_view name = t.columnName(c);
      (void)t.integer(r, name);
      (void)t.real(r, name);
      (void)t.string(r, name);
      if (const auto range = t.data(r, name)) {
        (void)t.bytes(*range);
        PlUtfTable inner;
        std::string error;
        if (budget > 0 && t.nested(r, name, inner, error)) utfVisit(inner, budget - 1);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  const std::vector<uint8_t> bytes(data, data + size);
  for (PlUtfReadMode mode : {PlUtfReadMode::Whole, PlUtfReadMode::Head}) {
    PlUtfTable t;
    std::string error;
    if (t.read(bytes, error, mode)) utfVisit(t, 3);
  }
  return 0;
}
