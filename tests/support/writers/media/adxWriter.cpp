/*
 * Assembles ADX files from given scales and nibbles, and AHX files by running samples through an
 * MP2 encoder. Both go through one header helper that sizes the buffer to the audio offset, so the
 * audio is simply appended afterwards. adxWrite takes that offset from adxDataAt, so a caller can
 * locate the audio with the same arithmetic. adxReference decodes straight from the fixture, not
 * from written bytes, so its result doesn't depend on the header or the packing.
 */
#include "tests/support/writers/media/adxWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/plWaveFormat.h"

namespace {

// Stores the low bytes of v highest first and grows the buffer with zeros when the field ends past
// it: 0x1234 in 2 bytes gives 12 34.
void adxBe(std::vector<uint8_t>& out, size_t at, uint64_t v, int bytes) {
  if (out.size() < at + bytes) out.resize(at + bytes, 0);
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}

size_t adxLoopAt(const AdxFixture& f) {
  return f.version == 4 ? kPlAdxLoopAtV4 : kPlAdxLoopAtV3;
}

void adxHeader(std::vector<uint8_t>& out, uint8_t encoding, uint8_t frameBytes, uint8_t bits, uint8_t channels,
               uint32_t rate, uint32_t samples, uint16_t cutoff, uint8_t version, uint8_t flags, uint32_t dataAt) {
  out.assign(dataAt, 0);
  adxBe(out, 0, kPlAdxMagic, 2);
  // The field holds dataAt - 4 in 16 bits: audio at 0x24 is recorded as 0x20.
  adxBe(out, kPlAdxOffsetAt, dataAt - 4, 2);
  out[kPlAdxEncodingAt] = encoding;
  out[kPlAdxFrameSizeAt] = frameBytes;
  out[kPlAdxBitsAt] = bits;
  out[kPlAdxChannelsAt] = channels;
  adxBe(out, kPlAdxRateAt, rate, 4);
  adxBe(out, kPlAdxSamplesAt, samples, 4);
  adxBe(out, kPlAdxCutoffAt, cutoff, 2);
  out[kPlAdxVersionAt] = version;
  out[kPlAdxFlagsAt] = flags;
  // The mark ends exactly where the audio begins, which is why adxDataAt reserves 6 bytes for it.
  std::memcpy(out.data() + dataAt - 6, kPlAdxCopyright, 6);
}

}  // namespace

std::vector<std::array<AdxFrame, 2>> adxRandomFrames(uint32_t count, uint8_t channels, uint32_t seed) {
  std::vector<std::array<AdxFrame, 2>> frames(count);
  // Xorshift would stick at zero, so the + 1 gives seed 0 a usable state. The same seed repeats
  // the same frames.
  uint32_t x = seed * 2654435761u + 1;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (auto& frame : frames) {
    for (int c = 0; c < channels; ++c) {
      // Scales run from 0x40 to 0x43F. With one channel the second slot keeps its zeros; channels
      // must not exceed 2.
      frame[c].scale = static_cast<uint16_t>(0x40 + next() % 0x400);
      for (int8_t& n : frame[c].nibbles) n = static_cast<int8_t>(static_cast<int>(next() % 16) - 8);
    }
  }
  return frames;
}

uint32_t adxDataAt(const AdxFixture& f) {
  size_t fields = kPlAdxFixedSize;
  if (f.loopBlock && (f.version == 3 || f.version == 4)) fields = adxLoopAt(f) + kPlAdxLoopSize;
  // Padded as encoders do, then the mark.
  return static_cast<uint32_t>((fields + 6 + 3) / 4 * 4);
}

std::vector<uint8_t> adxWrite(const AdxFixture& f) {
  const uint32_t dataAt = adxDataAt(f);
  const uint32_t samples = f.samples ? f.samples : static_cast<uint32_t>(f.frames.size() * 32);
  std::vector<uint8_t> out;
  adxHeader(out, f.encoding, kPlAdxFrameBytes, kPlAdxBits, f.channels, f.rate, samples, f.cutoff, f.version, f.flags,
            dataAt);
  if (f.loopBlock && (f.version == 3 || f.version == 4)) {
    const size_t at = adxLoopAt(f);
    const uint32_t stride = kPlAdxFrameBytes * f.channels;
    adxBe(out, at, 0, 2);
    adxBe(out, at + 2, 1, 2);
    adxBe(out, at + kPlAdxLoopEnabledAt, f.loop ? 1 : 0, 4);
    adxBe(out, at + kPlAdxLoopStartAt, f.loopStart, 4);
    // The start rounds down to the frame holding it and the end rounds up past its last frame:
    // samples 40 and 70 give frame offsets 1 and 3.
    adxBe(out, at + kPlAdxLoopStartByteAt, dataAt + f.loopStart / 32 * stride, 4);
    adxBe(out, at + kPlAdxLoopEndAt, f.loopEnd, 4);
    adxBe(out, at + kPlAdxLoopEndByteAt, dataAt + (f.loopEnd + 31) / 32 * stride, 4);
  }
  for (const auto& frame : f.frames) {
    for (int c = 0; c < f.channels; ++c) {
      out.push_back(static_cast<uint8_t>(frame[c].scale >> 8));
      out.push_back(static_cast<uint8_t>(frame[c].scale));
      for (int i = 0; i < 32; i += 2) {
        // The mask keeps the two's complement low bits, and the earlier sample takes the high
        // half: -3 and 5 pack to 0xD5.
        out.push_back(static_cast<uint8_t>(((frame[c].nibbles[i] & 0xF) << 4) | (frame[c].nibbles[i + 1] & 0xF)));
      }
    }
  }
  if (f.endMarker) {
    for (int c = 0; c < f.channels; ++c) {
      out.push_back(0x80);
      out.push_back(0x01);
      out.insert(out.end(), 16, 0);
    }
  }
  return out;
}

void adxCoefficients(uint32_t cutoff, uint32_t rate, int& coef1, int& coef2) {
  const double w = 2.0 * M_PI * cutoff / rate;
  const double a = M_SQRT2 - std::cos(w);
  const double b = M_SQRT2 - 1.0;
  // This is the smaller root, so the filter stays stable; cutoff 500 at 48000 Hz gives c near
  // 0.9034, hence 7400 and -3343.
  const double c = (a - std::sqrt((a + b) * (a - b))) / b;
  coef1 = static_cast<int>(std::lrint(8192.0 * c));
  coef2 = static_cast<int>(std::lrint(-4096.0 * c * c));
}

std::vector<int16_t> adxReference(const AdxFixture& f, const std::vector<uint32_t>& order) {
  int c1, c2;
  adxCoefficients(f.cutoff, f.rate, c1, c2);
  std::vector<int16_t> out(order.size() * 32 * f.channels);
  int h1[2] = {0, 0}, h2[2] = {0, 0};
  for (size_t k = 0; k < order.size(); ++k) {
    for (int c = 0; c < f.channels; ++c) {
      const AdxFrame& fr = f.frames[order[k]][c];
      for (int i = 0; i < 32; ++i) {
        const int predicted = (c1 * h1[c] + c2 * h2[c]) >> 12;
        // The clamped value goes into the history, so saturation affects later predictions. The
        // shift drops the coefficients' 12 fraction bits.
        const int s = std::clamp(fr.nibbles[i] * int{fr.scale} + predicted, -32768, 32767);
        h2[c] = h1[c];
        h1[c] = s;
        out[(k * 32 + i) * f.channels + c] = static_cast<int16_t>(s);
      }
    }
  }
  return out;
}

std::vector<uint8_t> ahxWrite(const std::vector<int16_t>& samples, uint8_t flags) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
  AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
  std::vector<uint8_t> body;
  // Without an encoder, or if it fails to open, the body stays empty and the result is just header
  // and trailer.
  if (ctx) {
    ctx->sample_rate = 22050;
    ctx->bit_rate = 160000;
    ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&ctx->ch_layout, 1);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (avcodec_open2(ctx, codec, nullptr) == 0 && frame && packet) {
      auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
          // Re-headed (no padding bit) and cut short of its trailing zeros.
          std::vector<uint8_t> f(packet->data, packet->data + packet->size);
          std::memcpy(f.data(), kPlAhxSync, 4);
          while (f.size() > 4 && f.back() == 0) f.pop_back();
          body.insert(body.end(), f.begin(), f.end());
          av_packet_unref(packet);
        }
      };
      // Known only once the encoder is open. A last partial block is filled up with silence.
      const int n = ctx->frame_size;
      for (size_t at = 0; at < samples.size(); at += static_cast<size_t>(n)) {
        frame->nb_samples = n;
        frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&frame->ch_layout, 1);
        if (av_frame_get_buffer(frame, 0) < 0) break;
        auto* dst = reinterpret_cast<int16_t*>(frame->data[0]);
        for (int i = 0; i < n; ++i) dst[i] = at + i < samples.size() ? samples[at + i] : 0;
        avcodec_send_frame(ctx, frame);
        av_frame_unref(frame);
        drain();
      }
      // A null frame flushes the encoder, so packets it still holds reach the body.
      avcodec_send_frame(ctx, nullptr);
      drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
  }
  std::vector<uint8_t> out;
  adxHeader(out, kPlAhxEncoding, 0, 0, 1, 22050, static_cast<uint32_t>(samples.size()), 0, 6, flags, 0x24);
  out.insert(out.end(), body.begin(), body.end());
  // The literal is split so that the hex escape doesn't swallow the A. Its 14 bytes leave out the
  // terminator, and two zeros round the trailer to 16.
  static const char kEnd[] = "\x80\x01\x00\x0C" "AHXE(c)CRI";
  out.insert(out.end(), kEnd, kEnd + 14);
  out.push_back(0);
  out.push_back(0);
  return out;
}
