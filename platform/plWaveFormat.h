// ADX and AHX waveform files of the sound banks: a big-endian header, an
// optional loop block, then ADPCM frames (ADX) or cut-short MPEG-2 layer II
// frames (AHX), ended by a marker.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint16_t kPlAdxMagic = 0x8000;
inline constexpr uint8_t kPlAdxCopyright[6] = {'(', 'c', ')', 'C', 'R', 'I'};

// Header fields (big-endian).
inline constexpr size_t kPlAdxOffsetAt = 0x02;    // u16: audio starts at this + 4
inline constexpr size_t kPlAdxEncodingAt = 0x04;  // u8
inline constexpr size_t kPlAdxFrameSizeAt = 0x05; // u8
inline constexpr size_t kPlAdxBitsAt = 0x06;      // u8
inline constexpr size_t kPlAdxChannelsAt = 0x07;  // u8
inline constexpr size_t kPlAdxRateAt = 0x08;      // u32
inline constexpr size_t kPlAdxSamplesAt = 0x0C;   // u32: per channel
inline constexpr size_t kPlAdxCutoffAt = 0x10;    // u16: Hz
inline constexpr size_t kPlAdxVersionAt = 0x12;   // u8
inline constexpr size_t kPlAdxFlagsAt = 0x13;     // u8: 0 plain, else encrypted
inline constexpr size_t kPlAdxFixedSize = 0x14;   // the fields above
static_assert(kPlAdxFlagsAt + 1 == kPlAdxFixedSize);
// The smallest header: the fixed fields and the copyright mark before the audio.
inline constexpr size_t kPlAdxMinHeader = kPlAdxFixedSize + sizeof(kPlAdxCopyright);
static_assert(kPlAdxMinHeader >= 24, "the decoder takes a header of 24 bytes at least");

inline constexpr uint8_t kPlAdxEncodingStandard = 3;
inline constexpr uint8_t kPlAhxEncodingOld = 0x10;
inline constexpr uint8_t kPlAhxEncoding = 0x11;
inline constexpr uint8_t kPlAdxFrameBytes = 18;  // per channel: u16 scale, 16 bytes of nibbles
inline constexpr uint32_t kPlAdxFrameSamples = 32;
static_assert((kPlAdxFrameBytes - 2) * 2 == kPlAdxFrameSamples);
inline constexpr uint8_t kPlAdxBits = 4;
inline constexpr uint16_t kPlAdxEndScale = 0x8000;  // a scale with this bit ends the stream

// Loop block: version 3 at 0x14, version 4 at 0x20 (after a u32 and the
// initial history). Fields relative to the block.
inline constexpr size_t kPlAdxLoopAtV3 = 0x14;
inline constexpr size_t kPlAdxLoopAtV4 = 0x20;
inline constexpr size_t kPlAdxLoopEnabledAt = 0x04;  // u32, non-zero: loops
inline constexpr size_t kPlAdxLoopStartAt = 0x08;    // u32 sample
inline constexpr size_t kPlAdxLoopStartByteAt = 0x0C;
inline constexpr size_t kPlAdxLoopEndAt = 0x10;      // u32 sample
inline constexpr size_t kPlAdxLoopEndByteAt = 0x14;
inline constexpr size_t kPlAdxLoopSize = 0x18;
static_assert(kPlAdxLoopEndByteAt + 4 == kPlAdxLoopSize);

// AHX: one MPEG-2 layer II stream, 22050 Hz mono 160 kbit/s, every frame
// starting with kPlAhxSync and cut short of its full size.
inline constexpr uint8_t kPlAhxSync[4] = {0xFF, 0xF5, 0xE0, 0xC0};
inline constexpr uint8_t kPlAhxEnd[4] = {0x80, 0x01, 0x00, 0x0C};
inline constexpr size_t kPlAhxFrameBytes = 1044;  // the full frame the decoder takes
inline constexpr uint32_t kPlAhxFrameSamples = 1152;

// Rates outside this range are refused.
inline constexpr uint32_t kPlWaveMaxRate = 192000;
