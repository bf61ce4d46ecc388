// ADX and AHX waveforms as a voice plays them: the header read, then the
// file decoded as one segment and as an intro before itself looping, a
// bounded number of frames each.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "platform/plWave.h"

namespace {

constexpr size_t kWaveFuzzFrames = 8192;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
  auto source = std::make_shared<PlWaveMemory>(bytes, std::span<const uint8_t>(bytes->data(), bytes->size()));
  PlWaveSegment once, loop;
  std::string error;
  if (!plWaveSegmentOpen(source, size, false, once, error) || !plWaveSegmentOpen(source, size, true, loop, error)) return 0;
  std::vector<int16_t> out(kWaveFuzzFrames * 2);
  for (std::vector<PlWaveSegment> segments : {std::vector<PlWaveSegment>{once}, std::vector<PlWaveSegment>{once, loop}}) {
    PlWaveStream stream;
    if (!stream.open(std::move(segments), error)) continue;
    stream.read(out.data(), kWaveFuzzFrames);
  }
  return 0;
}
