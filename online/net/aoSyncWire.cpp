/*
 * Converts headers, counters and input records to payload bytes and back by shifts, so neither
 * host byte order nor alignment matters. The header and record readers check the remaining length
 * before they touch a byte; the writers check nothing, so the caller must supply a large enough
 * buffer.
 */
#include "online/net/aoSyncWire.h"

#include <cstring>

uint32_t aoSyncLoad32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void aoSyncStore32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

bool aoSyncNewer(uint32_t a, uint32_t b) {
  constexpr uint32_t kHigh = 0xFFFF0000u;
  constexpr uint32_t kLow = 0x10000u;
  // Only the 64K values on each side of the wrap are special: 5 is newer than 0xFFFFFFFE, but not
  // newer than 0xFFFE0000.
  if (b >= kHigh && a < kLow) return true;
  if (a >= kHigh && b < kLow) return false;
  return a > b;
}

bool aoSyncHeaderRead(const uint8_t* bytes, int32_t length, AO_SYNC_HEADER* out) {
  if (!bytes || length < kAoSyncHeaderSize) return false;
  out->flags = bytes[0];
  out->phase = bytes[1];
  out->step = bytes[2];
  out->kind = bytes[3];
  out->counter = aoSyncLoad32(bytes + 4);
  return true;
}

void aoSyncHeaderWrite(const AO_SYNC_HEADER& header, uint8_t* out) {
  out[0] = header.flags;
  out[1] = header.phase;
  out[2] = header.step;
  out[3] = header.kind;
  aoSyncStore32(out + 4, header.counter);
}

bool aoSyncInputRecordNext(const uint8_t* body, int32_t length, int32_t* at, AO_SYNC_INPUT_RECORD* out) {
  const int32_t left = length - *at;
  if (*at < 0 || left < kAoSyncRecordHeadSize) return false;
  const uint8_t* p = body + *at;
  const int32_t count = p[4];
  // A count of 3 needs 12 bytes after the 8 of the head. The count is one byte, so the product
  // cannot overflow.
  if (left - kAoSyncRecordHeadSize < count * kAoSyncInputElement) return false;
  out->last = aoSyncLoad32(p);
  out->count = uint8_t(count);
  out->flags = p[5];
  out->elements = p + kAoSyncRecordHeadSize;
  *at += kAoSyncRecordHeadSize + count * kAoSyncInputElement;
  return true;
}

int32_t aoSyncInputRecordWrite(uint8_t* out, uint32_t last, uint8_t count, uint8_t flags, const uint8_t* elements) {
  aoSyncStore32(out, last);
  out[4] = count;
  out[5] = flags;
  out[6] = 0;
  out[7] = 0;
  const int32_t size = int32_t(count) * kAoSyncInputElement;
  // With a count of 0 the elements are not read and may be null.
  if (size > 0) std::memcpy(out + kAoSyncRecordHeadSize, elements, size_t(size));
  return kAoSyncRecordHeadSize + size;
}
