/*
 * Checks ADX and AHX headers and turns their frames into interleaved 16-bit samples. Opening a
 * segment reads and checks its header through a byte source, and the stream relies on the ranges
 * checked there. The stream works by pulling: a read hands out pending samples and, once they run
 * out, decodes a batch of the current segment into pending. Position, decoder and pending samples
 * live in one state, and the decoder passes from segment to segment where their headers agree. A
 * failure while decoding is kept in that state and ends the stream.
 */
#include "platform/plWave.h"

#include <algorithm>
#include <cstring>

#include "platform/plAvCodec.h"
#include "platform/plBigEndian.h"
#include "platform/plFile.h"

namespace {

constexpr uint32_t kWaveBatchFrames = 64;  // ADX frames sent to the decoder at once
// The bytes read to find a header: the u16 offset field limits it.
constexpr size_t kWaveHeadMax = 0x10004;

// One libavcodec decoder and its packet and frame.
class WaveAvDecoder {
 public:
  ~WaveAvDecoder() { close(); }
  void close() {
    if (!av_) return;
    av_->freeContext(&ctx_);
    av_->packetFree(&packet_);
    av_->frameFree(&frame_);
  }
  // Each open starts from nothing, so the previous decoder's history is lost. After a failure the
  // parts already allocated stay in the members until the next close or the destructor frees them.
  bool open(AVCodecID id, int channels, int rate, std::span<const uint8_t> extradata, std::string& error) {
    close();
    av_ = plAvCodec(&error);
    if (!av_) return false;
    const AVCodec* codec = av_->findDecoder(id);
    if (!codec) {
      error = std::string("libavcodec has no ") + av_->codecName(id) + " decoder";
      return false;
    }
    ctx_ = av_->allocContext(codec);
    packet_ = av_->packetAlloc();
    frame_ = av_->frameAlloc();
    if (!ctx_ || !packet_ || !frame_) {
      error = "out of memory for the decoder";
      return false;
    }
    av_->channelLayoutDefault(&ctx_->ch_layout, channels);
    ctx_->sample_rate = rate;
    if (!extradata.empty()) {
      // The context frees its extradata with libavutil's allocator, so the copy must come from
      // mallocz. The zeroed padding is there because libavcodec's readers may run past the end;
      // extradata_size leaves it out.
      ctx_->extradata = static_cast<uint8_t*>(av_->mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!ctx_->extradata) {
        error = "out of memory for the decoder";
        return false;
      }
      std::memcpy(ctx_->extradata, extradata.data(), extradata.size());
      ctx_->extradata_size = static_cast<int>(extradata.size());
    }
    if (av_->open(ctx_, codec, nullptr) < 0) {
      error = std::string("the ") + codec->name + " decoder refused the stream";
      return false;
    }
    channels_ = channels;
    return true;
  }
  // Decodes one packet, appending interleaved samples to out. False when the
  // decoder refuses it.
  bool decode(const uint8_t* data, size_t n, std::vector<int16_t>& out) {
    if (!ctx_ || av_->newPacket(packet_, static_cast<int>(n)) < 0) return false;
    std::memcpy(packet_->data, data, n);
    const int sent = av_->sendPacket(ctx_, packet_);
    av_->packetUnref(packet_);
    if (sent < 0) return false;
    // A packet may give several frames or none. They are drained until the decoder asks for input,
    // because frames left inside could make the next sendPacket answer EAGAIN, which counts as a
    // refusal here.
    for (;;) {
      const int got = av_->receiveFrame(ctx_, frame_);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      const bool ok = append(out);
      av_->frameUnref(frame_);
      if (!ok) return false;
    }
  }

 private:
  bool append(std::vector<int16_t>& out) const {
    const int ch = frame_->ch_layout.nb_channels;
    const int n = frame_->nb_samples;
    if (ch != channels_ || n < 0) return false;
    const size_t at = out.size();
    out.resize(at + size_t(n) * ch);
    int16_t* o = out.data() + at;
    auto toS16 = [](float f) {
      // The clamp comes before the cast because 1.0 scales to 32768, one more than int16_t holds.
      // Adding half a step rounds to nearest, as the cast alone cuts toward zero: 100.6 becomes
      // 101.1, then 101.
      const float v = std::clamp(f * 32768.0f, -32768.0f, 32767.0f);
      return static_cast<int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
    };
    for (int c = 0; c < ch; ++c) {
      for (int i = 0; i < n; ++i) {
        int16_t s = 0;
        switch (frame_->format) {
          case AV_SAMPLE_FMT_S16P: s = reinterpret_cast<const int16_t*>(frame_->extended_data[c])[i]; break;
          case AV_SAMPLE_FMT_S16: s = reinterpret_cast<const int16_t*>(frame_->extended_data[0])[i * ch + c]; break;
          case AV_SAMPLE_FMT_FLTP: s = toS16(reinterpret_cast<const float*>(frame_->extended_data[c])[i]); break;
          case AV_SAMPLE_FMT_FLT: s = toS16(reinterpret_cast<const float*>(frame_->extended_data[0])[i * ch + c]); break;
          default: return false;
        }
        o[size_t(i) * ch + c] = s;
      }
    }
    return true;
  }

  const PlAvCodecApi* av_ = nullptr;
  AVCodecContext* ctx_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int channels_ = 0;
};

// True with h.loop still false means a sound without loop points, which is no error. dataAt must
// be checked before the call: at 26 or more, taking the mark's 6 bytes off it cannot wrap.
bool readAdxLoop(const uint8_t* b, size_t have, PlWaveHeader& h, std::string& error) {
  // Version 3 puts the block at bytes 20 to 43, so it counts only when dataAt is 50 or more;
  // version 4 uses 32 to 55 and needs 62.
  const size_t at = h.version == 4 ? kPlAdxLoopAtV4 : kPlAdxLoopAtV3;
  // The block exists only where the header leaves room for it before the mark.
  if (at + kPlAdxLoopSize > h.dataAt - sizeof(kPlAdxCopyright)) return true;
  if (at + kPlAdxLoopSize > have) {
    error = "ADX: loop block past the bytes read";
    return false;
  }
  const uint8_t* l = b + at;
  if (plBe32(l + kPlAdxLoopEnabledAt) == 0) return true;
  h.loopStart = plBe32(l + kPlAdxLoopStartAt);
  h.loopEnd = plBe32(l + kPlAdxLoopEndAt);
  if (h.loopStart >= h.loopEnd || h.loopEnd > h.samples) {
    error = "ADX: loop points outside the sound";
    return false;
  }
  h.loop = true;
  return true;
}

}  // namespace

// Fills a local header and copies it out last, so a failure leaves out at its defaults. head must
// reach dataAt, while the frames are measured against fileSize.
bool plWaveReadHeader(std::span<const uint8_t> head, uint64_t fileSize, PlWaveHeader& out, std::string& error) {
  out = PlWaveHeader{};
  const uint8_t* b = head.data();
  if (head.size() < kPlAdxMinHeader || fileSize < kPlAdxMinHeader) {
    error = "waveform: shorter than its header";
    return false;
  }
  if (plBe16(b) != kPlAdxMagic) {
    error = "waveform: not an ADX or AHX file";
    return false;
  }
  PlWaveHeader h;
  // A stored 22 gives 26, the smallest start accepted, with the mark in bytes 20 to 25. The range
  // tests come first in the condition because the comparison reads from dataAt - 6.
  h.dataAt = uint32_t{plBe16(b + kPlAdxOffsetAt)} + 4;
  if (h.dataAt < kPlAdxMinHeader || h.dataAt > head.size() || h.dataAt > fileSize ||
      std::memcmp(b + h.dataAt - sizeof(kPlAdxCopyright), kPlAdxCopyright, sizeof(kPlAdxCopyright)) != 0) {
    error = "waveform: no \"(c)CRI\" before the audio";
    return false;
  }
  const uint8_t encoding = b[kPlAdxEncodingAt];
  h.channels = b[kPlAdxChannelsAt];
  h.rate = plBe32(b + kPlAdxRateAt);
  h.samples = plBe32(b + kPlAdxSamplesAt);
  h.cutoff = plBe16(b + kPlAdxCutoffAt);
  h.version = b[kPlAdxVersionAt];
  const uint8_t flags = b[kPlAdxFlagsAt];
  const bool ahx = encoding == kPlAhxEncoding || encoding == kPlAhxEncodingOld;
  h.codec = ahx ? PlWaveCodec::Ahx : PlWaveCodec::Adx;
  const char* kind = ahx ? "AHX" : "ADX";
  auto fail = [&](const std::string& what) {
    error = std::string(kind) + ": " + what;
    return false;
  };
  if (!ahx && encoding != kPlAdxEncodingStandard) return fail("encoding " + std::to_string(encoding) + " is not played");
  if (flags != 0) return fail("encrypted (flags " + std::to_string(flags) + "): no key");
  if (ahx ? h.channels != 1 : (h.channels < 1 || h.channels > 2)) {
    return fail(std::to_string(h.channels) + " channels are not played");
  }
  if (!ahx && (b[kPlAdxFrameSizeAt] != kPlAdxFrameBytes || b[kPlAdxBitsAt] != kPlAdxBits)) {
    return fail("frames not of 18 bytes and 4 bits");
  }
  if (h.rate == 0 || h.rate > kPlWaveMaxRate) return fail("sample rate out of range");
  if (h.samples == 0) return fail("no samples");
  if (ahx) {
    if (fileSize <= h.dataAt) return fail("no frames");
  } else {
    // Rounds up because the last frame may be partly used: 100 samples need 4 frames, in stereo 4
    // * 18 * 2 = 144 bytes. The 64-bit sum cannot wrap for any u32 sample count.
    const uint64_t frames = (uint64_t{h.samples} + kPlAdxFrameSamples - 1) / kPlAdxFrameSamples;
    if (h.dataAt + frames * kPlAdxFrameBytes * h.channels > fileSize) return fail("frames past the end of the file");
    if ((h.version == 3 || h.version == 4) && !readAdxLoop(b, head.size(), h, error)) return false;
  }
  out = h;
  return true;
}

bool PlWaveMemory::read(uint64_t offset, void* dst, size_t n) {
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
  if (n == 0) return true;
  std::memcpy(dst, bytes_.data() + offset, n);
  return true;
}

bool PlWaveFileRange::read(uint64_t offset, void* dst, size_t n) {
  // offset counts from the start of the range: with size_ 100, 8 bytes at 96 are refused even if
  // the file goes on.
  if (offset > size_ || n > size_ - offset) return false;
  return plFileReadRange(path_.c_str(), offset_ + offset, dst, n);
}

bool plWaveSegmentOpen(std::shared_ptr<PlWaveSource> source, uint64_t size, bool loop, PlWaveSegment& out,
                       std::string& error) {
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, kWaveHeadMax)));
  if (!source || !source->read(0, head.data(), head.size())) {
    error = "waveform: cannot be read";
    return false;
  }
  PlWaveSegment s;
  if (!plWaveReadHeader(head, size, s.header, error)) return false;
  s.source = std::move(source);
  s.size = size;
  s.loop = loop;
  out = std::move(s);
  return true;
}

// --- stream ---

struct PlWaveStream::State {
  std::vector<PlWaveSegment> segments;
  size_t segment = 0;
  WaveAvDecoder decoder;
  PlWaveHeader decoderHeader;  // the header the decoder was opened for
  bool decoderOpen = false;
  // ADX: the next frame to send and the first sample to keep; AHX: the next byte.
  uint64_t next = 0;
  uint64_t keepFrom = 0;
  uint64_t produced = 0;  // samples of this segment handed out (AHX)
  bool producedThisPass = false;
  std::vector<int16_t> pending;
  // Counts single samples of pending already handed out, not frames.
  size_t pendingAt = 0;
  std::vector<int16_t> decoded;
  std::vector<uint8_t> packet;
  bool ended = false;
  std::string error;

  int channels() const { return segments.empty() ? 0 : segments[0].header.channels; }
  void fail(const std::string& what) {
    if (error.empty()) error = what;
    ended = true;
  }
  // AHX is left out, so an AHX segment marked as looping plays once and the next follows.
  bool segmentLoops(const PlWaveSegment& s) const { return s.header.codec == PlWaveCodec::Adx && (s.loop || s.header.loop); }

  bool openDecoder(const PlWaveSegment& s) {
    const PlWaveHeader& h = s.header;
    // Channels are not compared because PlWaveStream::open has already required one count for all
    // segments.
    if (decoderOpen && decoderHeader.codec == h.codec && decoderHeader.cutoff == h.cutoff && decoderHeader.rate == h.rate) {
      return true;  // the history carries on into the next segment
    }
    std::vector<uint8_t> extradata;
    if (h.codec == PlWaveCodec::Adx) {
      // The ADX decoder takes its coefficients from the file's own header, hence the bytes up to
      // dataAt; MP2 frames describe themselves.
      extradata.resize(h.dataAt);
      if (!s.source->read(0, extradata.data(), extradata.size())) {
        fail("waveform: header cannot be read");
        return false;
      }
    }
    std::string why;
    const AVCodecID id = h.codec == PlWaveCodec::Adx ? AV_CODEC_ID_ADPCM_ADX : AV_CODEC_ID_MP2;
    if (!decoder.open(id, h.channels, static_cast<int>(h.rate), extradata, why)) {
      fail(why);
      return false;
    }
    decoderHeader = h;
    decoderOpen = true;
    return true;
  }

  void nextSegment() {
    ++segment;
    next = keepFrom = produced = 0;
    producedThisPass = false;
    if (segment >= segments.size()) ended = true;
  }

  // Decodes one batch of the current segment into pending.
  void decodeAdx(const PlWaveSegment& s) {
    const PlWaveHeader& h = s.header;
    const bool loops = segmentLoops(s);
    // Loop points say where a later pass starts and where each pass ends. The first pass still
    // begins at frame 0, so the part before loopStart is heard once.
    const uint64_t startSample = loops && h.loop ? h.loopStart : 0;
    const uint64_t endSample = loops && h.loop ? h.loopEnd : h.samples;
    const uint64_t lastFrame = (endSample + kPlAdxFrameSamples - 1) / kPlAdxFrameSamples;
    if (next >= lastFrame) {
      if (!loops) return nextSegment();
      // read keeps decoding until samples come, so going round after a pass without any would
      // never return.
      if (!producedThisPass) return fail("ADX: the loop gives no samples");
      // Back to the frame holding the loop start, the history kept.
      next = startSample / kPlAdxFrameSamples;
      // A loopStart of 100 lies in frame 3, which begins at sample 96, so the batch that follows
      // drops 4 samples.
      keepFrom = startSample;
      producedThisPass = false;
      return;
    }
    const uint64_t frames = std::min<uint64_t>(kWaveBatchFrames, lastFrame - next);
    const size_t stride = size_t{kPlAdxFrameBytes} * h.channels;
    packet.resize(static_cast<size_t>(frames) * stride);
    if (!s.source->read(h.dataAt + next * stride, packet.data(), packet.size())) return fail("ADX: frames cannot be read");
    decoded.clear();
    if (!decoder.decode(packet.data(), packet.size(), decoded)) return fail("ADX: the decoder refused a frame");
    const uint64_t got = decoded.size() / h.channels;
    const uint64_t first = next * kPlAdxFrameSamples;
    // The samples kept: from the loop start (or 0) up to the end, exclusive.
    const uint64_t lo = std::max(first, keepFrom) - first;
    // next is below lastFrame, so first is below endSample and the subtraction cannot wrap. With
    // loopEnd 1000, the batch from frame 3 decodes 96 to 1023; lo is 4 and hi 904, which keeps
    // samples 100 to 999.
    const uint64_t hi = std::min(first + got, endSample) - first;
    if (hi > lo) {
      pending.insert(pending.end(), decoded.begin() + static_cast<ptrdiff_t>(lo * h.channels),
                     decoded.begin() + static_cast<ptrdiff_t>(hi * h.channels));
      producedThisPass = true;
    }
    next += frames;
    // An end marker before the stated count ends the segment there.
    if (got < frames * kPlAdxFrameSamples) {
      nextSegment();
      // s still refers to the segment just left, since nextSegment moves only the index. If that
      // one loops, the stream ends here instead of playing what comes after it.
      if (!ended && segmentLoops(s)) ended = true;
    }
  }

  void decodeAhx(const PlWaveSegment& s) {
    const PlWaveHeader& h = s.header;
    const uint64_t at = h.dataAt + next;
    if (produced >= h.samples || at + sizeof(kPlAhxSync) > s.size) return nextSegment();
    // A frame ends where the next one's sync bytes or the end marker start.
    const size_t window = static_cast<size_t>(std::min<uint64_t>(kPlAhxFrameBytes + sizeof(kPlAhxSync), s.size - at));
    packet.assign(std::max(window, kPlAhxFrameBytes), 0);
    if (!s.source->read(at, packet.data(), window)) return fail("AHX: frames cannot be read");
    const uint8_t* b = packet.data();
    if (std::memcmp(b, kPlAhxEnd, sizeof(kPlAhxEnd)) == 0) return nextSegment();
    if (std::memcmp(b, kPlAhxSync, sizeof(kPlAhxSync)) != 0) return fail("AHX: a frame does not start with its sync bytes");
    size_t end = std::min(window, kPlAhxFrameBytes);
    // Starts after this frame's own sync bytes, which would match at once. With the next sync at
    // byte 414, end becomes 414; with none, the frame runs to 1044 bytes or to the window's end if
    // that is nearer.
    for (size_t p = sizeof(kPlAhxSync); p + sizeof(kPlAhxSync) <= window && p < end; ++p) {
      if (std::memcmp(b + p, kPlAhxSync, 4) == 0 || std::memcmp(b + p, kPlAhxEnd, 4) == 0) {
        end = p;
        break;
      }
    }
    // The decoder takes the frame at its full size, zero-padded.
    std::fill(packet.begin() + static_cast<ptrdiff_t>(end), packet.end(), uint8_t{0});
    decoded.clear();
    if (!decoder.decode(packet.data(), kPlAhxFrameBytes, decoded)) return fail("AHX: the decoder refused a frame");
    // Decoding goes by whole frames, so the last one is trimmed: of 2000 stated samples, a second
    // frame of 1152 adds only 848.
    const uint64_t keep = std::min<uint64_t>(decoded.size(), h.samples - produced);  // mono
    pending.insert(pending.end(), decoded.begin(), decoded.begin() + static_cast<ptrdiff_t>(keep));
    produced += keep;
    // Advances by the frame's length in the file, not the 1044 bytes sent, or the next read would
    // miss its sync bytes.
    next += end;
  }

  void decodeMore() {
    if (ended) return;
    const PlWaveSegment& s = segments[segment];
    if (!openDecoder(s)) return;
    if (s.header.codec == PlWaveCodec::Adx) decodeAdx(s);
    else decodeAhx(s);
  }
};

PlWaveStream::PlWaveStream() : s_(std::make_unique<State>()) {}
PlWaveStream::~PlWaveStream() = default;

// The old state goes even when the new segments are refused. The decoder is opened by the first
// read, so a codec failure shows in error() and not here.
bool PlWaveStream::open(std::vector<PlWaveSegment> segments, std::string& error) {
  s_ = std::make_unique<State>();
  if (segments.empty()) {
    error = "waveform: no segments";
    s_->ended = true;
    return false;
  }
  const PlWaveHeader& first = segments[0].header;
  for (const PlWaveSegment& s : segments) {
    if (!s.source || s.header.codec != first.codec || s.header.channels != first.channels || s.header.rate != first.rate) {
      error = "waveform: its segments differ in codec, channels or rate";
      s_->ended = true;
      return false;
    }
  }
  s_->segments = std::move(segments);
  return true;
}

size_t PlWaveStream::read(int16_t* out, size_t frames) {
  State& s = *s_;
  const int ch = s.channels();
  size_t done = 0;
  // Each pass either hands out samples, decodes a batch, or ends the stream.
  while (done < frames && ch > 0) {
    const size_t have = (s.pending.size() - s.pendingAt) / ch;
    if (have > 0) {
      const size_t n = std::min(have, frames - done);
      std::memcpy(out + done * ch, s.pending.data() + s.pendingAt, n * ch * sizeof(int16_t));
      s.pendingAt += n * ch;
      done += n;
      continue;
    }
    s.pending.clear();
    s.pendingAt = 0;
    if (s.ended) break;
    // May add nothing, for example when a loop goes back to its start or a segment ends; the loop
    // then simply runs again.
    s.decodeMore();
  }
  return done;
}

bool PlWaveStream::ended() const {
  // Decoding may be over while samples still wait. After a read that takes exactly the last ones
  // this can still be false; the next read then returns 0 and sets it.
  return s_->ended && s_->pendingAt >= s_->pending.size();
}
const std::string& PlWaveStream::error() const {
  return s_->error;
}
int PlWaveStream::channels() const {
  return s_->channels();
}
uint32_t PlWaveStream::rate() const {
  return s_->segments.empty() ? 0 : s_->segments[0].header.rate;
}
bool PlWaveStream::loops() const {
  for (const PlWaveSegment& seg : s_->segments) {
    if (s_->segmentLoops(seg)) return true;
  }
  return false;
}
