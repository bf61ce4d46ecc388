// Writer of motion key arrays for tests and benchmarks: the keys of one
// track laid out byte for byte as in a motion file, in memory aligned as the
// file's data would be. One struct per key layout, filled with designated
// initializers:
//
//   KeyArray keys = writeKeys<FloatHermiteKey>({{.time = 0, .value = 0, .outSlope = 1},
//                                               {.time = 10, .value = 10, .inSlope = 1}});
//   qxKeyFloat(kQxKeyHermite, keys.data(), keys.count(), 2.5f, &out);
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

// Float scalars, kinds 2 and 4.
struct FloatKey {
  float time = 0, value = 0;
};
// Float scalars, kind 16: handles are offsets from their own key.
struct FloatBezierKey {
  float time = 0, value = 0;
  float inTime = 0, inValue = 0, outTime = 0, outValue = 0;
};
// Float scalars, kind 32: slopes per frame.
struct FloatHermiteKey {
  float time = 0, value = 0;
  float inSlope = 0, outSlope = 0;
};
struct VectorKey {
  float time = 0, x = 0, y = 0, z = 0;
};
struct PairKey {
  float time = 0, u = 0, v = 0;
};
// 32-bit integers, kinds 2 and 4; also the integer step keys on whole frames.
struct IntKey {
  float time = 0;
  int32_t value = 0;
};
struct IntBezierKey {
  float time = 0;
  int32_t value = 0;
  float inTime = 0, inValue = 0, outTime = 0, outValue = 0;
};
struct IntHermiteKey {
  float time = 0;
  int32_t value = 0;
  float inSlope = 0, outSlope = 0;
};
// 32-bit integer triples; also 32-bit Euler angle keys.
struct Int3Key {
  float time = 0;
  int32_t x = 0, y = 0, z = 0;
};
// 16-bit times and values.
struct ShortKey {
  int16_t time = 0, value = 0;
};
struct ShortHermiteKey {
  int16_t time = 0, value = 0;
  float inSlope = 0, outSlope = 0;
};
// 16-bit integer triples; also 16-bit Euler angle keys.
struct Short3Key {
  int16_t time = 0, x = 0, y = 0, z = 0;
};
struct QuatKey {
  float time = 0, x = 0, y = 0, z = 0, w = 1;
};

// A written key array. Its bytes start 16-byte aligned.
class KeyArray {
 public:
  KeyArray(std::vector<uint8_t> bytes, uint32_t count) : bytes_(std::move(bytes)), count_(count) {}
  const void* data() const { return bytes_.data(); }
  uint32_t count() const { return count_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t count_;
};

// Emits the keys in order, field by field. Defined for the key structs above.
template <class Key>
KeyArray writeKeys(const std::vector<Key>& keys);
