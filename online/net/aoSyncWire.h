// The co-op sync layer's wire: the 8-byte header that opens every payload,
// the newer-than rule of its counters, and the input records of the input
// channel. Every field is read and written byte by byte, little-endian; what
// a peer sent is read only within the payload's length.
#pragma once
#include <cstdint>

inline constexpr int32_t kAoSyncHeaderSize = 8;
inline constexpr int32_t kAoSyncRecordHeadSize = 8;  // an input record before its elements
inline constexpr int32_t kAoSyncInputElement = 4;    // one frame's pad input

// Channel kinds as the header carries them; the manager holds kAoSyncKindNone
// while no channel is open.
inline constexpr uint8_t kAoSyncKindState = 0;
inline constexpr uint8_t kAoSyncKindInput = 1;
inline constexpr uint8_t kAoSyncKindMsg = 2;
inline constexpr uint8_t kAoSyncKindNone = 4;

inline constexpr uint8_t kAoSyncFlagEnd = 0x01;     // header flags: the sender asked to end the phase
// Input record flags: an acknowledgement (no elements; `last` is the last
// frame of the receiver's inputs the sender holds without a gap).
inline constexpr uint8_t kAoSyncFlagAck = 0x02;

struct AO_SYNC_HEADER {
  uint8_t flags = 0;
  uint8_t phase = 0;
  uint8_t step = 0;
  uint8_t kind = kAoSyncKindNone;
  uint32_t counter = 0;
};

// One input record: frames last - count + 1 to last; `elements` points into
// the payload (count × 4 bytes).
struct AO_SYNC_INPUT_RECORD {
  uint32_t last = 0;
  uint8_t count = 0;
  uint8_t flags = 0;
  const uint8_t* elements = nullptr;
};

uint32_t aoSyncLoad32(const uint8_t* p);
void aoSyncStore32(uint8_t* p, uint32_t v);

// True when counter a is newer than b: a wrapped value (below 0x10000) is
// newer than one at or above 0xFFFF0000, and never the other way round;
// otherwise the larger is newer.
bool aoSyncNewer(uint32_t a, uint32_t b);

// Reads the header at the start of a payload; false when it is shorter than
// 8 bytes.
bool aoSyncHeaderRead(const uint8_t* bytes, int32_t length, AO_SYNC_HEADER* out);
void aoSyncHeaderWrite(const AO_SYNC_HEADER& header, uint8_t* out);

// Reads the record at *at of an input payload's body (the bytes after the
// header) and moves *at past it. False, with *at unchanged, when fewer than 8
// bytes remain or the record's elements do not fit in what remains.
bool aoSyncInputRecordNext(const uint8_t* body, int32_t length, int32_t* at, AO_SYNC_INPUT_RECORD* out);
// Writes a record with `count` elements; returns its size.
int32_t aoSyncInputRecordWrite(uint8_t* out, uint32_t last, uint8_t count, uint8_t flags, const uint8_t* elements);
