/*
 * Packs lists of typed animation keys into raw byte arrays. Overloads of emit write one key field
 * by field, which fixes the order and width of the stored fields whatever padding the structs
 * have. writeKeys runs the overload matching its key type over the list and hands the bytes to a
 * KeyArray with the number of keys.
 */
#include "tests/support/writers/graphics/motionKeyWriter.h"

#include "tests/support/writers/common/byteWriter.h"

namespace {

void emit(ByteWriter& w, const FloatKey& k) {
  w.f32(k.time);
  w.f32(k.value);
}
void emit(ByteWriter& w, const FloatBezierKey& k) {
  w.f32(k.time);
  w.f32(k.value);
  w.f32(k.inTime);
  w.f32(k.inValue);
  w.f32(k.outTime);
  w.f32(k.outValue);
}
void emit(ByteWriter& w, const FloatHermiteKey& k) {
  w.f32(k.time);
  w.f32(k.value);
  w.f32(k.inSlope);
  w.f32(k.outSlope);
}
void emit(ByteWriter& w, const VectorKey& k) {
  w.f32(k.time);
  w.f32(k.x);
  w.f32(k.y);
  w.f32(k.z);
}
void emit(ByteWriter& w, const PairKey& k) {
  w.f32(k.time);
  w.f32(k.u);
  w.f32(k.v);
}
void emit(ByteWriter& w, const IntKey& k) {
  w.f32(k.time);
  w.i32(k.value);
}
// Only the value is an integer; the tangent times and values stay floats.
void emit(ByteWriter& w, const IntBezierKey& k) {
  w.f32(k.time);
  w.i32(k.value);
  w.f32(k.inTime);
  w.f32(k.inValue);
  w.f32(k.outTime);
  w.f32(k.outValue);
}
void emit(ByteWriter& w, const IntHermiteKey& k) {
  w.f32(k.time);
  w.i32(k.value);
  w.f32(k.inSlope);
  w.f32(k.outSlope);
}
void emit(ByteWriter& w, const Int3Key& k) {
  w.f32(k.time);
  w.i32(k.x);
  w.i32(k.y);
  w.i32(k.z);
}
// The time is stored in 16 bits as well, so a key takes 4 bytes where an IntKey takes 8.
void emit(ByteWriter& w, const ShortKey& k) {
  w.u16(static_cast<uint16_t>(k.time));
  w.u16(static_cast<uint16_t>(k.value));
}
// The slopes stay full floats behind the two 16-bit fields, 12 bytes in all.
void emit(ByteWriter& w, const ShortHermiteKey& k) {
  w.u16(static_cast<uint16_t>(k.time));
  w.u16(static_cast<uint16_t>(k.value));
  w.f32(k.inSlope);
  w.f32(k.outSlope);
}
void emit(ByteWriter& w, const Short3Key& k) {
  w.u16(static_cast<uint16_t>(k.time));
  w.u16(static_cast<uint16_t>(k.x));
  w.u16(static_cast<uint16_t>(k.y));
  w.u16(static_cast<uint16_t>(k.z));
}
void emit(ByteWriter& w, const QuatKey& k) {
  w.f32(k.time);
  w.f32(k.x);
  w.f32(k.y);
  w.f32(k.z);
  w.f32(k.w);
}

}  // namespace

template <class Key>
KeyArray writeKeys(const std::vector<Key>& keys) {
  ByteWriter w;
  for (const Key& k : keys) emit(w, k);
  // The count is passed separately because the bytes alone do not tell the key size. An empty list
  // gives no bytes and count 0.
  return KeyArray(std::move(w.bytes), static_cast<uint32_t>(keys.size()));
}

// The template body is visible only in this source file, so each key type needs an instantiation
// here, besides its emit overload, for other files to link against.
template KeyArray writeKeys(const std::vector<FloatKey>&);
template KeyArray writeKeys(const std::vector<FloatBezierKey>&);
template KeyArray writeKeys(const std::vector<FloatHermiteKey>&);
template KeyArray writeKeys(const std::vector<VectorKey>&);
template KeyArray writeKeys(const std::vector<PairKey>&);
template KeyArray writeKeys(const std::vector<IntKey>&);
template KeyArray writeKeys(const std::vector<IntBezierKey>&);
template KeyArray writeKeys(const std::vector<IntHermiteKey>&);
template KeyArray writeKeys(const std::vector<Int3Key>&);
template KeyArray writeKeys(const std::vector<ShortKey>&);
template KeyArray writeKeys(const std::vector<ShortHermiteKey>&);
template KeyArray writeKeys(const std::vector<Short3Key>&);
template KeyArray writeKeys(const std::vector<QuatKey>&);
