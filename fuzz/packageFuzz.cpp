// Music packages as a bind reads them: the header and file tables through
// ranged reads, then every entry found by path and id, read whole (expanded
// when compressed) and taken as a waveform table.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "platform/plCpk.h"
#include "platform/plCsb.h"

namespace {

constexpr size_t kPackageFuzzEntries = 64;
constexpr uint32_t kPackageFuzzEntryBytes = 4u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  const std::vector<uint8_t> bytes(data, data + size);
  PlPackage package;
  std::string error;
  auto reader = [&bytes](uint64_t at, void* dst, size_t n) {
    if (at > bytes.size() || n > bytes.size() - at) return false;
    if (n > 0) std::memcpy(dst, bytes.data() + at, n);
    return true;
  };
  if (!package.read(reader, bytes.size(), error)) return 0;
  (void)package.summary();
  for (size_t i = 0; i < package.entries().size() && i < kPackageFuzzEntries; ++i) {
    const PlCpkEntry& e = package.entries()[i];
    (void)package.find(e.path);
    (void)package.findId(e.id);
    if (e.extractSize > kPackageFuzzEntryBytes) continue;
    std::vector<uint8_t> whole;
    if (!package.load(e, whole, error)) continue;
    std::vector<PlCsbWaveRow> rows;
    for (uint8_t fmt : {0, 2}) {
      (void)plCsbReadWaveTable(whole, PlUtfReadMode::Whole, fmt, rows, error);
      (void)plCsbReadWaveTable(whole, PlUtfReadMode::Head, fmt, rows, error);
    }
  }
  return 0;
}
