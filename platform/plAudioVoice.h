// Inside the audio kit: voices, the decoded PCM the mixer reads. A voice has
// one track per sound element it plays; each track's stream is decoded ahead
// on the game thread into a ring of 16-bit frames, and the renderer's mix
// (any thread: the device's, or the game thread's silent output) only reads
// the rings, resamples and adds: it never reads files, decodes or allocates.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/plAudio.h"
#include "platform/plWave.h"

inline constexpr uint64_t kPlAudioUnitStep = uint64_t{1} << 32;

// Single writer (game thread), single reader (the mixer).
struct PlAudioRing {
  std::vector<int16_t> samples;  // capacity frames of `channels` samples
  uint32_t capacity = 0;         // a power of two
  uint32_t channels = 0;
  std::atomic<uint64_t> written{0};
  std::atomic<uint64_t> read{0};
  std::atomic<bool> complete{false};  // nothing more will be written
};

struct PlAudioTrack {
  std::unique_ptr<PlWaveStream> stream;  // game thread
  PlAudioRing ring;
  float gain = 1.0f;  // the synths' volume
  uint64_t step = kPlAudioUnitStep;  // source frames per output frame, 32.32 fixed point
  // Mixer's own.
  uint64_t delayFrames = 0;  // output frames before the track starts
  uint32_t frac = 0;         // the position between two source frames, 0.32 fixed point
  std::atomic<bool> finished{false};
};

struct PlAudioVoice {
  std::vector<std::unique_ptr<PlAudioTrack>> tracks;
  const void* sheet = nullptr;  // the cue sheet it plays from
  std::atomic<float> volume{1.0f};
  std::atomic<bool> paused{false};
  std::atomic<bool> finished{false};  // every track has been mixed to its end
};

// Decodes ahead until every ring of the voice is full or its stream ended
// (game thread).
void plAudioVoiceFill(PlAudioVoice* voice);
// Makes a track's ring for its stream: about half a second of source frames.
void plAudioTrackInit(PlAudioTrack* track, uint32_t outputRate, int32_t pitchCents, uint32_t delayMs);

// The renderer mixes the voices added to it until they are removed; after
// plAudioRendererRemoveVoice returns, the mixer no longer touches the voice.
void plAudioRendererAddVoice(PlAudioRenderer* renderer, PlAudioVoice* voice);
void plAudioRendererRemoveVoice(PlAudioRenderer* renderer, PlAudioVoice* voice);
