// ADX and AHX waveforms (platform/plWaveFormat.h): their headers and loop
// blocks, and the stream that decodes a sound's segments to 16-bit PCM
// through libavcodec (adpcm_adx, and mp2 for AHX frames padded to full size).
// A stream of an intro and a loop body, or of a file with loop points, goes
// on without resetting the decoder's history and is sample-exact at both
// ends of the loop. Encrypted files, other encodings and more than two
// channels are refused. Game thread (or any one thread per stream).
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/plWaveFormat.h"

enum class PlWaveCodec : uint8_t { Adx, Ahx };

struct PlWaveHeader {
  PlWaveCodec codec = PlWaveCodec::Adx;
  uint8_t channels = 0;
  uint32_t rate = 0;
  uint32_t samples = 0;  // per channel
  uint32_t dataAt = 0;   // the audio's first byte; the header is the bytes before
  uint16_t cutoff = 0;
  uint8_t version = 0;
  bool loop = false;  // loop points: [loopStart, loopEnd), end exclusive
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
};

// Reads and checks the header at the start of a waveform of fileSize bytes
// (head may hold only its first bytes, at least the header). False with one
// line in error naming what was wrong.
bool plWaveReadHeader(std::span<const uint8_t> head, uint64_t fileSize, PlWaveHeader& out, std::string& error);

// Where a segment's bytes come from: memory, or a range of a file read as
// the stream goes.
class PlWaveSource {
 public:
  virtual ~PlWaveSource() = default;
  // n bytes at offset (from the segment's start) into dst; false when they
  // cannot be read.
  virtual bool read(uint64_t offset, void* dst, size_t n) = 0;
};

// Bytes in memory; keep holds them alive.
class PlWaveMemory final : public PlWaveSource {
 public:
  PlWaveMemory(std::shared_ptr<const void> keep, std::span<const uint8_t> bytes) : keep_(std::move(keep)), bytes_(bytes) {}
  bool read(uint64_t offset, void* dst, size_t n) override;

 private:
  std::shared_ptr<const void> keep_;
  std::span<const uint8_t> bytes_;
};

// A range of a game file, read with plFileReadRange.
class PlWaveFileRange final : public PlWaveSource {
 public:
  PlWaveFileRange(std::string path, uint64_t offset, uint64_t size) : path_(std::move(path)), offset_(offset), size_(size) {}
  bool read(uint64_t offset, void* dst, size_t n) override;

 private:
  std::string path_;
  uint64_t offset_, size_;
};

// One waveform file of a sound: its bytes, header and whether it repeats.
struct PlWaveSegment {
  std::shared_ptr<PlWaveSource> source;
  uint64_t size = 0;
  PlWaveHeader header;
  bool loop = false;  // the table marks it looping (its loop points, if any, still apply)
};

// Reads a segment's header from its source (the first bytes of it).
bool plWaveSegmentOpen(std::shared_ptr<PlWaveSource> source, uint64_t size, bool loop, PlWaveSegment& out,
                       std::string& error);

// Plays the segments in order; a looping segment (its table flag or its
// header's loop points) repeats until the stream is dropped and nothing after
// it plays. All segments share one codec, channel count and rate.
class PlWaveStream {
 public:
  PlWaveStream();
  ~PlWaveStream();
  PlWaveStream(const PlWaveStream&) = delete;
  PlWaveStream& operator=(const PlWaveStream&) = delete;

  bool open(std::vector<PlWaveSegment> segments, std::string& error);
  // Up to frames interleaved frames into out; fewer only once the stream has
  // ended (or failed: error() then says why).
  size_t read(int16_t* out, size_t frames);
  bool ended() const;
  const std::string& error() const;
  int channels() const;
  uint32_t rate() const;
  bool loops() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};
