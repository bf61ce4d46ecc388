// Cue sheets as the engine takes them once loaded: read, then every cue
// looked up by name and id and walked, and each element it gives opened and
// decoded for a bounded number of frames.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzzSupport.h"
#include "platform/plCsb.h"
#include "platform/plWave.h"

namespace {

constexpr size_t kSheetFuzzCues = 64;
constexpr size_t kSheetFuzzFrames = 4096;

void sheetPlay(const PlCueSheetData& d, const PlCsbElement& e) {
  std::vector<PlWaveSegment> segments;
  const auto& bytes = d.bytes();
  for (const PlCsbWaveRow& row : e.rows) {
    if (row.range.size == 0) continue;
    auto source = std::make_shared<PlWaveMemory>(bytes, std::span<const uint8_t>(bytes->data() + row.range.offset, row.range.size));
    PlWaveSegment s;
    std::string error;
    if (!plWaveSegmentOpen(source, row.range.size, row.loop, s, error)) return;
    segments.push_back(std::move(s));
  }
  PlWaveStream stream;
  std::string error;
  if (segments.empty() || !stream.open(std::move(segments), error)) return;
  std::vector<int16_t> out(kSheetFuzzFrames * 2);
  stream.read(out.data(), kSheetFuzzFrames);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  FuzzInput input;
  PlCueSheetData d;
  std::string error;
  if (!d.read(std::make_shared<const std::vector<uint8_t>>(data, data + size), error)) return 0;
  (void)d.summary();
  PlAudioRandom random;
  std::vector<int32_t> turns;
  std::vector<PlCsbPlay> plays;
  for (size_t i = 0; i < d.cues().size() && i < kSheetFuzzCues; ++i) {
    const PlCsbCue& cue = d.cues()[i];
    (void)d.cueById(cue.id);
    (void)d.cueIdOf(cue.name);
    d.walk(cue, random, turns, plays);
    for (const PlCsbPlay& p : plays) {
      const PlCsbElement& e = d.elements()[p.element];
      if (e.refused.empty() && !e.streamed) sheetPlay(d, e);
    }
  }
  return 0;
}
