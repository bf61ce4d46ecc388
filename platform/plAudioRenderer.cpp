// The renderer: mixes the voices' decoded PCM into interleaved float frames
// at the output's rate (linear interpolation for other rates and pitches),
// and keeps the last second it mixed for tests.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/plAudioLocal.h"
#include "platform/plAudioVoice.h"

// Turns decoded tracks into output frames, with two sides that meet in each track's ring:
// plAudioVoiceFill writes samples and advances written, plAudioRendererRender reads them and
// advances read, and neither waits for the other. plAudioTrackInit has to size a ring before
// either side uses it. The renderer keeps bare voice pointers and does not delete them, so a voice
// must be removed before it is destroyed. The lock covers the voice list, the history and the
// mixed count, not the rings.
struct PlAudioRenderer {
  PlAudioRendererConfig config{};
  // Held by the mix and by the game thread adding or removing a voice.
  std::mutex lock;
  std::vector<PlAudioVoice*> voices;
  std::vector<float> history;  // the last historyFrames frames mixed, a ring
  uint32_t historyFrames = 0;
  uint64_t mixed = 0;
};

namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr float kFracScale = 1.0f / 4294967296.0f;
constexpr double kRingSeconds = 0.5;

bool rendererFormatValid(const PlAudioRendererConfig& c) {
  return c.sampleRate > 0 && c.sampleRate <= 384000 && c.channels >= 1 && c.channels <= 8;
}

// Adds one track into out; sets finished once its last frame is mixed.
void mixTrack(PlAudioTrack& t, float* out, uint32_t frames, int outChannels, float volume) {
  if (t.finished.load(std::memory_order_relaxed)) return;
  PlAudioRing& r = t.ring;
  uint32_t i = 0;
  if (t.delayFrames > 0) {
    // A delay can span several calls: 700 frames against a 512-frame mix leaves 188, and the next
    // call starts writing at frame 188.
    const uint64_t skip = std::min<uint64_t>(t.delayFrames, frames);
    t.delayFrames -= skip;
    i = static_cast<uint32_t>(skip);
  }
  // Complete first: once it is seen, the count written after it is final.
  const bool complete = r.complete.load(std::memory_order_acquire);
  uint64_t at = r.read.load(std::memory_order_relaxed);
  // The acquire pairs with the release in plAudioVoiceFill, so the samples counted here are
  // visible before they are read.
  uint64_t avail = r.written.load(std::memory_order_acquire) - at;
  const float gain = volume * t.gain * kSampleScale;
  const uint32_t mask = r.capacity - 1;
  const int16_t* ring = r.samples.data();
  for (; i < frames && avail > 0; ++i) {
    const int16_t* a = ring + size_t(at & mask) * r.channels;
    // A mono source has its first and last channel in the same place, so both sides get the same
    // sample.
    float left = a[0], right = a[r.channels - 1];
    if (t.frac != 0) {
      float bl = 0.0f, br = 0.0f;
      if (avail >= 2) {
        const int16_t* b = ring + size_t((at + 1) & mask) * r.channels;
        bl = b[0];
        br = b[r.channels - 1];
      } else if (!complete) {
        // Position and fraction stay as they are, so the next mix resumes at this frame; until
        // then the track adds nothing. Once the ring is complete, the last frame fades towards
        // zero instead.
        break;  // the next frame is not decoded yet
      }
      const float f = static_cast<float>(t.frac) * kFracScale;
      left += (bl - left) * f;
      right += (br - right) * f;
    }
    float* o = out + size_t(i) * outChannels;
    if (outChannels == 1) {
      // Mono output takes the average of both sides. With more than two output channels, only the
      // first two are written and the others keep the zeros from the caller's memset.
      o[0] += (left + right) * 0.5f * gain;
    } else {
      o[0] += left * gain;
      o[1] += right * gain;
    }
    // The high 32 bits are whole source frames and the low 32 the new fraction. With a step of 1.5
    // from fraction 0, the first output frame advances 1 and leaves 0.5; the second reaches 2.0,
    // advances 2 and leaves 0.
    const uint64_t position = t.frac + t.step;
    t.frac = static_cast<uint32_t>(position);
    // The clamp keeps read from passing written, which would make the unsigned difference wrap.
    const uint64_t advance = std::min<uint64_t>(position >> 32, avail);
    at += advance;
    avail -= advance;
  }
  // Released only after the samples were used, since the filler may overwrite these frames as soon
  // as it sees the new count.
  r.read.store(at, std::memory_order_release);
  // An empty ring alone means the decoder is behind; the track ends only if nothing more will
  // come.
  if (avail == 0 && complete) t.finished.store(true, std::memory_order_relaxed);
}

}  // namespace

PlAudioRenderer* plAudioRendererCreate(const PlAudioRendererConfig& config) {
  if (!rendererFormatValid(config)) return nullptr;
  auto* r = new PlAudioRenderer;
  r->config = config;
  r->historyFrames = static_cast<uint32_t>(config.sampleRate);
  r->history.assign(size_t{r->historyFrames} * static_cast<uint32_t>(config.channels), 0.0f);
  // Room for the expected voices, so adding one does not normally reallocate under the lock; it is
  // not a limit.
  r->voices.reserve(static_cast<size_t>(std::max(config.maxVoices, 1)));
  plAudioNameObject(r);
  if (plAudioRecording()) {
    plAudioRecord("rendererCreate " + plAudioName(r) + " " + std::to_string(config.sampleRate) + " " +
                  std::to_string(config.maxVoices) + " " + std::to_string(config.bufferMs) + " " +
                  std::to_string(config.channels));
  }
  return r;
}

void plAudioRendererDestroy(PlAudioRenderer* r) {
  if (!r) return;
  if (plAudioRecording()) plAudioRecord("rendererDestroy " + plAudioName(r));
  plAudioForgetObject(r);
  delete r;
}

PlAudioRendererConfig plAudioRendererConfigOf(const PlAudioRenderer* r) {
  return r ? r->config : PlAudioRendererConfig{};
}

void plAudioRendererRender(PlAudioRenderer* r, float* out, uint32_t frames) {
  if (!r || !out) return;
  const int ch = r->config.channels;
  std::memset(out, 0, sizeof(float) * frames * static_cast<uint32_t>(ch));
  std::lock_guard<std::mutex> hold(r->lock);
  for (PlAudioVoice* v : r->voices) {
    // A paused voice is skipped before its rings are read, so it resumes where it stopped, with
    // any remaining delay intact.
    if (v->paused.load(std::memory_order_relaxed) || v->finished.load(std::memory_order_relaxed)) continue;
    const float volume = v->volume.load(std::memory_order_relaxed);
    // Stays true for a voice without tracks, which therefore finishes on its first mix.
    bool all = true;
    for (auto& t : v->tracks) {
      mixTrack(*t, out, frames, ch, volume);
      all = all && t->finished.load(std::memory_order_relaxed);
    }
    if (all) v->finished.store(true, std::memory_order_release);
  }
  // The history keeps the last second.
  const uint32_t keep = std::min(frames, r->historyFrames);
  // If one call mixes more than the ring holds, only its tail is copied, still at the slots its
  // absolute frame numbers give.
  for (uint32_t i = frames - keep; i < frames; ++i) {
    const size_t slot = size_t((r->mixed + i) % r->historyFrames) * ch;
    std::memcpy(r->history.data() + slot, out + size_t(i) * ch, sizeof(float) * ch);
  }
  r->mixed += frames;
}

std::vector<float> plAudioRendererLastMixed(PlAudioRenderer* r, uint32_t frames) {
  std::vector<float> out;
  if (!r) return out;
  std::lock_guard<std::mutex> hold(r->lock);
  const int ch = r->config.channels;
  // Bounding by mixed keeps the subtraction below from wrapping early on; the result may be
  // shorter than asked, oldest frame first.
  const uint64_t n = std::min<uint64_t>({frames, r->historyFrames, r->mixed});
  out.resize(size_t(n) * ch);
  for (uint64_t i = 0; i < n; ++i) {
    const size_t slot = size_t((r->mixed - n + i) % r->historyFrames) * ch;
    std::memcpy(out.data() + size_t(i) * ch, r->history.data() + slot, sizeof(float) * ch);
  }
  return out;
}

uint64_t plAudioRendererFramesMixed(PlAudioRenderer* r) {
  if (!r) return 0;
  std::lock_guard<std::mutex> hold(r->lock);
  return r->mixed;
}

void plAudioRendererAddVoice(PlAudioRenderer* r, PlAudioVoice* v) {
  if (!r || !v) return;
  std::lock_guard<std::mutex> hold(r->lock);
  r->voices.push_back(v);
}

void plAudioRendererRemoveVoice(PlAudioRenderer* r, PlAudioVoice* v) {
  if (!r || !v) return;
  std::lock_guard<std::mutex> hold(r->lock);
  r->voices.erase(std::remove(r->voices.begin(), r->voices.end(), v), r->voices.end());
}

// --- voices ---

void plAudioTrackInit(PlAudioTrack* t, uint32_t outputRate, int32_t pitchCents, uint32_t delayMs) {
  const uint32_t rate = t->stream ? t->stream->rate() : 0;
  const int ch = t->stream ? t->stream->channels() : 0;
  // Doubling keeps the capacity a power of two, as the index masks need: 48000 Hz asks for 24000
  // frames and gets 32768, while 8000 Hz stays at 4096.
  uint32_t capacity = 4096;
  while (capacity < rate * kRingSeconds) capacity <<= 1;
  t->ring.capacity = capacity;
  t->ring.channels = static_cast<uint32_t>(std::max(ch, 1));
  t->ring.samples.assign(size_t{capacity} * t->ring.channels, 0);
  // Pitches down the synth chain add up; the step stays within 2^16 source frames.
  const double step = std::min(outputRate ? rate * std::exp2(pitchCents / 1200.0) / outputRate : 1.0, 65536.0);
  // 1200 cents double the step. A 24000 Hz source on a 48000 Hz output at pitch 0 gives 0.5,
  // stored as 2^31. The minimum of 1 keeps the position moving.
  t->step = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(step * kPlAudioUnitStep)));
  t->delayFrames = uint64_t{delayMs} * outputRate / 1000;
  // With nothing to decode, the ring is complete from the start: the filler skips it and never
  // touches the null stream, and the mixer can finish the track.
  if (!t->stream || ch <= 0) t->ring.complete.store(true);
}

void plAudioVoiceFill(PlAudioVoice* v) {
  for (auto& tp : v->tracks) {
    PlAudioTrack& t = *tp;
    PlAudioRing& r = t.ring;
    if (r.complete.load(std::memory_order_relaxed)) continue;
    for (;;) {
      const uint64_t written = r.written.load(std::memory_order_relaxed);
      const uint64_t used = written - r.read.load(std::memory_order_acquire);
      const uint64_t space = r.capacity - used;
      if (space == 0) break;
      const uint32_t at = static_cast<uint32_t>(written & (r.capacity - 1));
      // One read must not cross the ring's end. With capacity 4096, written 4000 and read 1000,
      // this pass asks for 96 frames and the next for 1000 from index 0.
      const size_t run = static_cast<size_t>(std::min<uint64_t>(space, r.capacity - at));
      const size_t got = t.stream->read(r.samples.data() + size_t{at} * r.channels, run);
      r.written.store(written + got, std::memory_order_release);
      // A short read stops the loop even if the stream has not ended, and a later call tries
      // again. The count is stored before complete, the order mixTrack relies on.
      if (got < run) {
        if (t.stream->ended()) r.complete.store(true, std::memory_order_release);
        break;
      }
    }
  }
}
