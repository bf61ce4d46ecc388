// Decoding and mixing the sound banks, in seconds of audio per second of one
// core (the "audio_s" rate; the goal for each decode is 200 or more): ADX
// stereo at 44.1 kHz, AHX mono at 22.05 kHz, CRILAYLA expansion (counted as
// the ADX stereo 44.1 kHz it would hold), and the engine mixing 8 streamed
// music players and 24 effect voices at 48 kHz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/plAudio.h"
#include "platform/plCpk.h"
#include "platform/plFile.h"
#include "platform/plWave.h"
#include "tests/support/writers/media/adxWriter.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Times how fast sound data is decoded and mixed, always on input generated at run time so no
// asset files are needed. The two codec cases hand an encoded file to decodeAll, which opens and
// drains it afresh in each iteration. The CRILAYLA case expands one packed block, and the last
// case builds a sheet and a package in a temporary folder, starts 32 players and times the mix.
// Each case turns its iteration count into seconds of audio, so the audio_s rates can be compared.
constexpr double kAdxStereoBytesPerSecond = 44100.0 / 32 * 18 * 2;

// Moves the bytes into shared, read-only storage, so one encoded file can back a new source in
// each iteration without being copied here.
std::shared_ptr<const Bytes> shared(Bytes b) {
  return std::make_shared<const Bytes>(std::move(b));
}

// Decodes a whole file per iteration.
void decodeAll(benchmark::State& state, const std::shared_ptr<const Bytes>& file, double seconds) {
  // Room for 4096 frames of two channels, the larger case; mono fills half of it.
  std::vector<int16_t> out(4096 * 2);
  for (auto _ : state) {
    // Source, segment and stream are rebuilt in each iteration, so the cost of opening is part of
    // the result.
    auto source = std::make_shared<PlWaveMemory>(file, std::span<const uint8_t>(file->data(), file->size()));
    PlWaveSegment s;
    std::string error;
    if (!plWaveSegmentOpen(source, file->size(), false, s, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    PlWaveStream stream;
    stream.open({s}, error);
    size_t frames = 0;
    while (size_t n = stream.read(out.data(), 4096)) frames += n;
    benchmark::DoNotOptimize(frames);
  }
  // kIsRate divides by the measured time: a ten-second file decoded in 50 ms gives 200.
  state.counters["audio_s"] = benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AdxStereo44k(benchmark::State& state) {
  const uint32_t frames = 44100 * 10 / 32;  // ten seconds
  // Static, because the library calls this function again while it settles the iteration count;
  // the encoding then runs once.
  static const auto file = shared(adxWrite({.channels = 2, .rate = 44100, .frames = adxRandomFrames(frames, 2, 1)}));
  // The division above rounds down to 13781 frames, so the length is taken from the frames: 13781
  // * 32 / 44100 is just under ten seconds.
  decodeAll(state, file, frames * 32 / 44100.0);
}
BENCHMARK(BM_AdxStereo44k)->Unit(benchmark::kMillisecond);

void BM_AhxMono22k(benchmark::State& state) {
  static const auto file = [] {
    std::vector<int16_t> tone(22050 * 10);
    // The two sines peak at 11000 together, well inside the 16-bit range.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.31));
    return shared(ahxWrite(tone));
  }();
  decodeAll(state, file, 10.0);
}
BENCHMARK(BM_AhxMono22k)->Unit(benchmark::kMillisecond);

void BM_Crilayla(benchmark::State& state) {
  // A megabyte of frames that repeat every 40, as music loops do.
  static const Bytes data = [] {
    const Bytes adx = adxWrite({.channels = 2, .rate = 44100, .frames = adxRandomFrames(40, 2, 3)});
    // Whole files are appended, so the size ends at or a little past 1 MiB.
    Bytes b;
    while (b.size() < (1u << 20)) b.insert(b.end(), adx.begin(), adx.end());
    return b;
  }();
  static const Bytes packed = crilaylaCompress(data);
  // The output has exactly the unpacked size; the expander is given no other length.
  Bytes out(data.size());
  for (auto _ : state) {
    std::string error;
    if (!plCrilaylaExpand(packed, out, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  // Counts expanded bytes, not packed ones.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  // ADX packs 32 samples into 18 bytes per channel, so stereo takes 49612.5 bytes a second and 1
  // MiB stands for about 21.1 seconds.
  state.counters["audio_s"] =
      benchmark::Counter(data.size() / kAdxStereoBytesPerSecond * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Crilayla)->Unit(benchmark::kMillisecond);

// The engine: 8 players streaming looping stereo 44.1 kHz music from a
// package, 24 looping effect voices (mono 48 kHz and 22.05 kHz) in memory,
// each iteration a server step and 10 ms of mix.
void BM_MixEightMusicAndTwentyFourEffects(benchmark::State& state) {
  namespace fs = std::filesystem;
  // A writable array, since mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/plAudioBenchXXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path root = tmpl;
  auto write = [&](const std::string& rel, const Bytes& b) {
    fs::create_directories((root / rel).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything loads it.
    std::ofstream(root / rel, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  };
  // Set before the loads below, whose paths are relative to this root.
  plDataRootSet(root.c_str());
  plAudioSetBackend(PlAudioBackend::Headless);
  const PlAudioFsConfig fsConfig = {0, 16, 16, 2, 16, 0, 16, 16, 256};
  Bytes work(plAudioFsWorkSize(fsConfig));
  plAudioInit(fsConfig, work.data(), static_cast<uint32_t>(work.size()));
  PlAudioRenderer* renderer = plAudioRendererCreate({48000, 64, 100, 2});
  PlAudio* audio = plAudioCreate("bench", renderer);

  CsbFixture sheet;
  std::vector<CpkFileFixture> files;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "m" + std::to_string(i);
    const Bytes song = adxWrite({.channels = 2, .rate = 44100, .frames = adxRandomFrames(44100 * 4 / 32, 2, 10 + i)});
    files.push_back({.dir = "bgm", .name = name, .bytes = csbWaveTable(0, {{song, true}})});
    // The element name must equal the package's folder and file name, "bgm/m0" for the first song,
    // for the stream to be found.
    sheet.elements.push_back({.name = "bgm/" + name, .streamed = true});
    csbAddCue(sheet, "M" + std::to_string(i), i, "bgm/" + name);
  }
  // Odd effects are 22.05 kHz and even ones 48 kHz, each about a second long. Their bytes sit in
  // the sheet itself, and their cue ids run from 100 to 123.
  for (int i = 0; i < 24; ++i) {
    const uint32_t rate = i % 2 ? 22050 : 48000;
    const Bytes fx = adxWrite({.rate = rate, .frames = adxRandomFrames(rate / 32, 1, 100 + i)});
    sheet.elements.push_back({.name = "fx" + std::to_string(i), .rows = {{fx, true}}});
    csbAddCue(sheet, "F" + std::to_string(i), 100 + i, "fx" + std::to_string(i));
  }
  write("SOUND/BENCH.CSB", csbWrite(sheet));
  write("SOUND/BENCH.CPK", cpkWrite({.files = files}));
  PlCueSheet* s = plCueSheetCreate();
  plCueSheetLoadFile(s, nullptr, "SOUND/BENCH.CSB");
  PlBinder* binder = plBinderCreate();
  Bytes bindWork(plBindWorkSize(binder, "SOUND/BENCH.CPK"));
  const int32_t bind = plBindPackage(binder, "SOUND/BENCH.CPK", bindWork.data(), static_cast<uint32_t>(bindWork.size()));
  // Nothing else drives the loads here, so both servers are stepped by hand until sheet and
  // package are ready, for at most ten rounds.
  for (int i = 0; i < 10 && (plCueSheetStatus(s) != kPlLoadComplete || plBindStatus(bind) != kPlLoadComplete); ++i) {
    plFileServerStep();
    plAudioServerStep();
  }
  plCueSheetSetStreamBinder(s, binder);
  plAudioAttach(audio, s);
  std::vector<PlPlayer*> players;
  for (int i = 0; i < 32; ++i) {
    PlPlayer* p = plPlayerCreate(audio);
    if (i < 8) plPlayerSetCueName(p, ("M" + std::to_string(i)).c_str());
    else plPlayerSetCueId(p, 100 + i - 8);
    // No return here: the skipped state keeps the timed loop from running, and the teardown below
    // still happens.
    if (plPlayerStart(p) <= 0) state.SkipWithError("a cue did not start");
    players.push_back(p);
  }
  std::vector<float> out(480 * 2);
  for (auto _ : state) {
    plAudioServerStep();
    plAudioRendererRender(renderer, out.data(), 480);
    benchmark::DoNotOptimize(out.data());
  }
  // 480 frames at 48 kHz are 0.01 seconds.
  state.counters["audio_s"] = benchmark::Counter(0.01 * double(state.iterations()), benchmark::Counter::kIsRate);
  // Players go first, then what they play from, and the audio system ends while its work buffer is
  // still alive. The folder is deleted last, after its users are gone.
  for (PlPlayer* p : players) plPlayerDestroy(p);
  plCueSheetDestroy(s);
  plBinderDestroy(binder);
  plAudioDestroy(audio);
  plAudioTerm();
  plAudioRendererDestroy(renderer);
  plDataRootSet(nullptr);
  fs::remove_all(root);
}
BENCHMARK(BM_MixEightMusicAndTwentyFourEffects)->Unit(benchmark::kMicrosecond);

}  // namespace
