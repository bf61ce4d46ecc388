// A copy of some bytes in a data-region block (64-byte aligned), as a loaded
// file would be: relocated game data must lie in the data region.
#pragma once
#include <cstdint>
#include <vector>

class RegionBytes {
 public:
  // Copies bytes into a fresh block; extra bytes of zero follow them.
  explicit RegionBytes(const std::vector<uint8_t>& bytes, uint32_t extra = 0);
  ~RegionBytes();
  RegionBytes(const RegionBytes&) = delete;
  RegionBytes& operator=(const RegionBytes&) = delete;

  uint8_t* data() const { return data_; }
  // The number of bytes copied (without the extra ones).
  uint32_t size() const { return size_; }
  template <typename T>
  T* as() const { return reinterpret_cast<T*>(data_); }

 private:
  uint8_t* data_;
  uint32_t size_;
};
