// ADX and AHX through libavcodec: the coefficients and a known frame, decoded
// streams equal to the reference decoder (mono, stereo, exact counts, end
// markers), loops sample-exact at both ends, an AHX tone, and refused headers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/plWave.h"
#include "tests/support/writers/media/adxWriter.h"

namespace {

using WaveBytes = std::vector<uint8_t>;
using WavePcm = std::vector<int16_t>;

// The bytes are copied into a shared vector that is handed over together with the span into it, so
// the span does not point into the caller's temporary. A failed open is reported but does not stop
// the test, and the segment comes back as it stands.
PlWaveSegment segment(const WaveBytes& file, bool loop = false) {
  auto keep = std::make_shared<WaveBytes>(file);
  auto source = std::make_shared<PlWaveMemory>(keep, std::span<const uint8_t>(keep->data(), keep->size()));
  PlWaveSegment s;
  std::string error;
  EXPECT_TRUE(plWaveSegmentOpen(source, keep->size(), loop, s, error)) << error;
  return s;
}

// Up to limit frames of the stream, read in uneven pieces.
WavePcm decode(std::vector<PlWaveSegment> segments, size_t limit, bool* ended = nullptr) {
  // The read size starts at 1 and grows by 37: 1, 38, 75 and so on to 1000, after which the
  // remainder brings it back to 40. It stays at or below 996 + 37 = 1033 frames, so a stereo read
  // needs at most 2066 of the 4096 values in piece. The changing sizes make reads start and stop
  // at many places inside the 32-sample frames.
  PlWaveStream stream;
  std::string error;
  EXPECT_TRUE(stream.open(std::move(segments), error)) << error;
  const int ch = stream.channels();
  WavePcm out;
  std::vector<int16_t> piece(4096);
  size_t ask = 1;
  while (out.size() / ch < limit) {
    const size_t n = std::min(ask, limit - out.size() / ch);
    const size_t got = stream.read(piece.data(), n);
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(got * ch));
    // A short read means the sound is over. When limit is reached first, nothing more is asked
    // for, so a test that checks ended passes a limit above the sound's length.
    if (got < n) break;
    ask = ask % 997 + 37;
  }
  EXPECT_TRUE(stream.error().empty()) << stream.error();
  if (ended) *ended = stream.ended();
  return out;
}

// Samples [from, to) of each channel of a reference block starting at sample `first`.
WavePcm slice(const WavePcm& block, int ch, size_t first, size_t from, size_t to) {
  // Counts are per channel and the block is interleaved, hence the factor ch. With first 32, from
  // 45 and to 200 in stereo, it takes values 26 up to 336 of the block.
  return WavePcm(block.begin() + static_cast<ptrdiff_t>((from - first) * ch), block.begin() + static_cast<ptrdiff_t>((to - first) * ch));
}

void append(WavePcm& a, const WavePcm& b) {
  a.insert(a.end(), b.begin(), b.end());
}

// Half open: frameRange(1, 7) gives 1 to 6. The lists name the frames adxReference decodes, in
// that order, and a frame may come up more than once.
std::vector<uint32_t> frameRange(uint32_t from, uint32_t to) {
  std::vector<uint32_t> v;
  for (uint32_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

TEST(Adx, CoefficientsAndAKnownFrame) {
  const struct {
    uint32_t rate;
    int c1, c2;
  } coefs[] = {{22050, 6569, -2634}, {32000, 7034, -3020}, {44100, 7334, -3283}, {48000, 7400, -3343}};
  for (const auto& c : coefs) {
    int c1, c2;
    adxCoefficients(500, c.rate, c1, c2);
    EXPECT_EQ(c1, c.c1) << c.rate;
    EXPECT_EQ(c2, c.c2) << c.rate;
  }
  const uint8_t bytes[16] = {0x17, 0x7F, 0x80, 0x91, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x00, 0x00, 0xF8, 0x7E};
  AdxFrame frame{.scale = 0x0100};
  for (int i = 0; i < 16; ++i) {
    // The cast to a signed byte before the shift makes the nibble keep its sign. A byte 0x9C gives
    // -7 here, and -4 from its low half on the next line.
    frame.nibbles[2 * i] = static_cast<int8_t>(static_cast<int8_t>(bytes[i]) >> 4);
    frame.nibbles[2 * i + 1] = static_cast<int8_t>(static_cast<int8_t>(bytes[i] << 4) >> 4);
  }
  // An entry of frames has a slot for each of two channels; this sound is mono, so the second is a
  // filler and 32 samples come out.
  const AdxFixture f{.rate = 44100, .frames = {{frame, AdxFrame{}}}};
  const WavePcm got = decode({segment(adxWrite(f))}, 1000);
  ASSERT_EQ(got.size(), 32u);
  // Worked by hand, a sample is its nibble times the scale plus the prediction in 12-bit fixed
  // point. The first is 1 * 256. The second is 7 * 256 = 1792 plus 7334 * 256 >> 12 = 458, which
  // makes 2250. From the third on, the second coefficient counts as well.
  EXPECT_EQ(slice(got, 1, 0, 0, 8), (WavePcm{256, 2250, 5615, 7994, 7764, 7494, 5403, 3923}));
  EXPECT_EQ(got[31], -15612);
  // This ties the reference to the same known numbers, so the tests below can use it as their
  // measure.
  EXPECT_EQ(adxReference(f, {0}), got);
}

TEST(Adx, StreamsEqualTheReferenceToTheExactCount) {
  struct Case {
    uint8_t channels, version;
    bool loopBlock;
    uint32_t frames, samples;
  } cases[] = {{1, 4, true, 9, 9 * 32}, {2, 4, true, 9, 9 * 32 - 7}, {1, 3, true, 5, 130},
               {2, 3, false, 40, 40 * 32 - 31}, {2, 5, false, 70, 70 * 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE("channels " + std::to_string(c.channels) + " version " + std::to_string(c.version));
    const AdxFixture f{.channels = c.channels, .rate = 32000, .samples = c.samples, .version = c.version,
                       .loopBlock = c.loopBlock, .frames = adxRandomFrames(c.frames, c.channels, c.frames)};
    bool ended = false;
    // The limit is far above the longest case, 70 * 32 = 2240 samples, so decoding stops at the
    // stream's own end.
    const WavePcm got = decode({segment(adxWrite(f))}, 100000, &ended);
    EXPECT_TRUE(ended);
    ASSERT_EQ(got.size(), size_t{c.samples} * c.channels);
    // The reference yields whole frames, and the slice cuts it to the header's count. Forty frames
    // give 1280 samples of which 1249 are wanted, so a single sample of the last frame is left.
    EXPECT_EQ(got, slice(adxReference(f, frameRange(0, c.frames)), c.channels, 0, 0, c.samples));
  }
  // An end marker before the stated count ends the sound there.
  AdxFixture f{.channels = 2, .frames = adxRandomFrames(8, 2, 3)};
  // Both channels of frame 3 carry the marker, so frames 0 to 2 remain: 96 samples per channel,
  // though the header states 256.
  f.frames[3][0].scale = f.frames[3][1].scale = 0x8001;
  bool ended = false;
  const WavePcm got = decode({segment(adxWrite(f))}, 100000, &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(got, adxReference(f, frameRange(0, 3)));
}

TEST(Adx, LoopPointsAndAnIntroWithItsLoopAreSampleExact) {
  // Loop points in the header, the start inside a frame: three passes.
  for (uint8_t version : {3, 4}) {
    SCOPED_TRACE("version " + std::to_string(version));
    // Sample 45 is the 14th of frame 1 and sample 200 lies in frame 6, which covers 192 to 223. A
    // repeat therefore needs frames 1 to 6, and frame 7 is not played at all.
    const uint32_t start = 45, end = 200;  // end exclusive
    const AdxFixture f{.channels = 2, .samples = 8 * 32, .version = version, .loop = true, .loopStart = start,
                       .loopEnd = end, .frames = adxRandomFrames(8, 2, version)};
    std::vector<uint32_t> order = frameRange(0, 7);
    for (int pass = 0; pass < 3; ++pass) {
      const auto body = frameRange(1, 7);
      order.insert(order.end(), body.begin(), body.end());
    }
    // One call over the whole order, not one per pass, so that what decoding carries from frame to
    // frame runs from the end of frame 6 into the repeated frame 1.
    const WavePcm ref = adxReference(f, order);
    WavePcm want = slice(ref, 2, 0, 0, end);
    for (int pass = 0; pass < 3; ++pass) {
      // The first play takes 7 places in the order and a repeat takes 6, so pass 0 is places 7 to
      // 12 and pass 1 is 13 to 18. The block opens with frame 1, whose first sample is 32; the
      // slice below needs that as its origin.
      const WavePcm block(ref.begin() + (7 + pass * 6) * 32 * 2, ref.begin() + (13 + pass * 6) * 32 * 2);
      append(want, slice(block, 2, 32, start, end));
    }
    // A looping sound has no end of its own, so the limit is the exact length: 200 + 3 * 155 = 665
    // samples per channel.
    const size_t frames = end + 3 * (end - start);
    EXPECT_EQ(decode({segment(adxWrite(f))}, frames), want);
  }

  // An intro, then its loop body, each cut inside its last frame.
  const auto frames = adxRandomFrames(7, 1, 11);
  AdxFixture intro{.samples = 120, .frames = {frames.begin(), frames.begin() + 4}};
  AdxFixture body{.samples = 90, .frames = {frames.begin() + 4, frames.end()}};
  // Not written to a file: it only lets the reference run through intro and body as one series of
  // frames.
  const AdxFixture all{.frames = frames};
  std::vector<uint32_t> order = frameRange(0, 4);
  for (int pass = 0; pass < 3; ++pass) {
    const auto b = frameRange(4, 7);
    order.insert(order.end(), b.begin(), b.end());
  }
  const WavePcm ref = adxReference(all, order);
  WavePcm want = slice(ref, 1, 0, 0, 120);
  // The intro's 4 frames fill 128 samples and the body's 3 fill 96, so the passes start at 128,
  // 224 and 320. Of a pass 90 samples count, and the 6 left in its last frame are skipped, as are
  // the intro's last 8.
  for (int pass = 0; pass < 3; ++pass) append(want, slice(ref, 1, 0, 128 + pass * 96, 128 + pass * 96 + 90));
  EXPECT_EQ(decode({segment(adxWrite(intro)), segment(adxWrite(body), true)}, 120 + 3 * 90), want);
  // An intro alone plays once.
  bool ended = false;
  EXPECT_EQ(decode({segment(adxWrite(intro))}, 1000, &ended), slice(ref, 1, 0, 0, 120));
  EXPECT_TRUE(ended);
}

TEST(Ahx, AToneComesBackAtItsFrequencyAndLevel) {
  const double hz = 1000.0, amplitude = 8000.0;
  WavePcm tone(22050);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / 22050.0)));
  const WaveBytes file = ahxWrite(tone);
  PlWaveSegment s = segment(file);
  EXPECT_EQ(s.header.codec, PlWaveCodec::Ahx);
  EXPECT_EQ(s.header.rate, 22050u);
  bool ended = false;
  const WavePcm got = decode({s}, 100000, &ended);
  EXPECT_TRUE(ended);
  ASSERT_EQ(got.size(), tone.size());  // trimmed to the header's count
  // The middle half: rising zero crossings give the frequency, the RMS the level.
  const size_t from = got.size() / 4, to = got.size() * 3 / 4;
  int crossings = 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) {
    if (got[i - 1] < 0 && got[i] >= 0) ++crossings;
    sum += double(got[i]) * got[i];
  }
  const double seconds = double(to - from) / 22050.0;
  EXPECT_NEAR(crossings / seconds, hz, hz * 0.01);
  // A sine's RMS is its amplitude over the square root of 2, here about 5657. Half a decibel
  // allows roughly 6 % either way.
  const double db = 20 * std::log10(std::sqrt(sum / double(to - from)) / (amplitude / M_SQRT2));
  EXPECT_NEAR(db, 0.0, 0.5);
}

TEST(Wave, RefusesHeadersItCannotPlay) {
  const AdxFixture good{.channels = 2, .loop = true, .loopStart = 10, .loopEnd = 100, .frames = adxRandomFrames(4, 2, 1)};
  const WaveBytes goodBytes = adxWrite(good);
  {
    PlWaveHeader h;
    std::string error;
    // The unchanged file has to pass first; otherwise the refusals below would not show that the
    // one changed field caused them.
    ASSERT_TRUE(plWaveReadHeader(goodBytes, goodBytes.size(), h, error)) << error;
    EXPECT_TRUE(h.loop);
    EXPECT_EQ(h.loopStart, 10u);
    EXPECT_EQ(h.loopEnd, 100u);
    EXPECT_EQ(h.samples, 128u);
  }
  // Changes the description before the file is written, while patched below overwrites one byte of
  // the finished file and leaves the rest as it was.
  auto with = [&](std::function<void(AdxFixture&)> change) {
    AdxFixture f = good;
    change(f);
    return adxWrite(f);
  };
  auto patched = [&](size_t at, uint8_t v) {
    WaveBytes b = goodBytes;
    b[at] = v;
    return b;
  };
  // The error is a fragment that the message must contain. The count of 128 fits in its lowest
  // byte, so clearing the byte at kPlAdxSamplesAt + 3 makes it 0, and a loop end of 129 is the
  // first one out of range.
  struct Case {
    const char* what;
    WaveBytes bytes;
    const char* error;
  } cases[] = {
      {"encrypted 8", with([](AdxFixture& f) { f.flags = 8; }), "encrypted"},
      {"encrypted 9", with([](AdxFixture& f) { f.flags = 9; }), "encrypted"},
      {"encrypted AHX", ahxWrite(WavePcm(1152, 0), 8), "AHX: encrypted"},
      {"fixed coefficients", with([](AdxFixture& f) { f.encoding = 2; }), "encoding 2"},
      {"exponential scale", with([](AdxFixture& f) { f.encoding = 4; }), "encoding 4"},
      {"no channels", patched(kPlAdxChannelsAt, 0), "0 channels"},
      {"three channels", patched(kPlAdxChannelsAt, 3), "3 channels"},
      {"17-byte frames", patched(kPlAdxFrameSizeAt, 17), "18 bytes"},
      {"5 bits", patched(kPlAdxBitsAt, 5), "18 bytes"},
      {"rate 0", with([](AdxFixture& f) { f.rate = 0; }), "rate"},
      {"rate one past the limit", with([](AdxFixture& f) { f.rate = kPlWaveMaxRate + 1; }), "rate"},
      {"no samples", patched(kPlAdxSamplesAt + 3, 0), "no samples"},
      {"frames one past the end", WaveBytes(goodBytes.begin(), goodBytes.end() - 2 * 18 - 1), "past the end"},
      {"loop end one past the count", with([](AdxFixture& f) { f.loopEnd = 129; }), "loop points"},
      {"loop start at its end", with([](AdxFixture& f) { f.loopStart = f.loopEnd; }), "loop points"},
      {"no mark", patched(adxDataAt(good) - 1, 'X'), "(c)CRI"},
      {"offset past the file", patched(kPlAdxOffsetAt, 0xFF), "(c)CRI"},
      {"not a waveform", patched(0, 0x81), "not an ADX"},
      {"shorter than its header", WaveBytes(goodBytes.begin(), goodBytes.begin() + 20), "shorter"},
  };
  // Nothing at all, from memory as a sheet's element gives it.
  PlWaveSegment none;
  std::string why;
  auto empty = std::make_shared<WaveBytes>();
  EXPECT_FALSE(plWaveSegmentOpen(std::make_shared<PlWaveMemory>(empty, std::span<const uint8_t>()), 0, false, none, why));
  EXPECT_NE(why.find("shorter"), std::string::npos) << why;
  for (const Case& c : cases) {
    PlWaveHeader h;
    std::string error;
    EXPECT_FALSE(plWaveReadHeader(c.bytes, c.bytes.size(), h, error)) << c.what;
    // Checking the text as well catches a header that is refused for some other reason than the
    // one its case sets up.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
