/*
 * Keeps one region block from construction to destruction, with the bytes copied in and zeros
 * behind them.
 */
#include "tests/support/writers/common/regionBytes.h"

#include <cstdlib>
#include <cstring>

#include "platform/plRegion.h"

RegionBytes::RegionBytes(const std::vector<uint8_t>& bytes, uint32_t extra)
    : size_(static_cast<uint32_t>(bytes.size())) {
  plRegionInit();
  // The added byte keeps the request at one or more, even for empty input.
  data_ = static_cast<uint8_t*>(plRegionAlloc(bytes.size() + extra + 1, 64));
  if (!data_) std::abort();  // the region is gone: no test can run
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  std::memset(data_ + bytes.size(), 0, extra + 1);
}

RegionBytes::~RegionBytes() {
  plRegionFree(data_);
}
