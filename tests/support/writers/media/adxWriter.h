// Builds ADX files in memory (version 3 and 4 headers, with or without a loop
// block, frames from given scales and nibbles) with a reference decoder that
// follows the stored-scale convention, and AHX files whose frames come from
// libavcodec's mp2 encoder, re-headed and trimmed as the format keeps them.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

// One channel's frame: a scale and 32 signed 4-bit values (-8 to 7).
struct AdxFrame {
  uint16_t scale = 0;
  std::array<int8_t, 32> nibbles{};
};

struct AdxFixture {
  uint8_t channels = 1;
  uint32_t rate = 48000;
  uint32_t samples = 0;  // 0: every frame's 32
  uint16_t cutoff = 500;
  uint8_t version = 4;
  uint8_t flags = 0;      // 8 or 9: marked encrypted
  uint8_t encoding = 3;
  bool loopBlock = true;  // room for the loop block (versions 3 and 4)
  bool loop = false;
  uint32_t loopStart = 0, loopEnd = 0;
  // frames[i][c]: frame i of channel c.
  std::vector<std::array<AdxFrame, 2>> frames = {};
  bool endMarker = true;
};

// count frames of `channels` channels with scales and nibbles from seed.
std::vector<std::array<AdxFrame, 2>> adxRandomFrames(uint32_t count, uint8_t channels, uint32_t seed);
std::vector<uint8_t> adxWrite(const AdxFixture& f);
// Where the audio starts in adxWrite's bytes.
uint32_t adxDataAt(const AdxFixture& f);

// The decoder's coefficients (12 fraction bits), rounded to nearest.
void adxCoefficients(uint32_t cutoff, uint32_t rate, int& coef1, int& coef2);
// Decodes frames in the given order with one history that carries on, from
// zero: interleaved, 32 samples per frame and channel.
std::vector<int16_t> adxReference(const AdxFixture& f, const std::vector<uint32_t>& order);

// An AHX file of a mono signal at 22050 Hz.
std::vector<uint8_t> ahxWrite(const std::vector<int16_t>& samples, uint8_t flags = 0);
