// The output the renderer feeds: the real device, or the silent output that
// pulls the renderer's samples in 10 ms chunks as the clock passes (so the
// renderer runs at the pace a device would give it, with nothing to hear).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/plAudioLocal.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"

struct PlAudioOutput {
  PlAudioRendererConfig format{};
  PlAudioDevice* device = nullptr;  // null: the silent output
  bool started = false;
  bool lossInjected = false;
  // The callback is swapped on the game thread while the device may be
  // pulling on its own; the lock keeps a pull from using an unhooked one.
  std::mutex pullLock;
  PlAudioPull pull = nullptr;
  void* context = nullptr;
  std::atomic<uint64_t> framesPulled{0};
  // Silent output: the clock at which the next chunk is due.
  int64_t nextChunk = 0;
  // Stepped by frames (plAudioSetFrameStepped): the steps taken since the
  // start and the frames pulled over them.
  bool frameStepped = false;
  uint64_t steps = 0;
  uint64_t stepFrames = 0;
  std::vector<float> chunk;
};

namespace {

constexpr uint32_t kChunkMs = 10;
constexpr int kMaxChunksPerStep = 10;
constexpr uint32_t kStepsPerSecond = 60;

// Set: outputs made from now on are silent and pull one step's samples per
// step, whatever the clock says.
std::atomic<bool> gFrameStepped{false};

void fill(void* owner, float* out, uint32_t frames) {
  auto* o = static_cast<PlAudioOutput*>(owner);
  {
    std::lock_guard<std::mutex> hold(o->pullLock);
    if (o->pull) o->pull(o->context, out, frames);
    else std::memset(out, 0, sizeof(float) * frames * static_cast<uint32_t>(o->format.channels));
  }
  o->framesPulled.fetch_add(frames, std::memory_order_relaxed);
}

int64_t chunkCounts() {
  return plClockFrequency() * kChunkMs / 1000;
}

uint32_t chunkFrames(const PlAudioOutput* o) {
  return static_cast<uint32_t>(o->format.sampleRate) * kChunkMs / 1000;
}

// The silent output takes over from now on.
void goSilent(PlAudioOutput* o) {
  if (o->device) {
    plAudioDeviceClose(o->device);
    o->device = nullptr;
  }
  o->chunk.assign(size_t{chunkFrames(o)} * static_cast<uint32_t>(o->format.channels), 0.0f);
  o->nextChunk = plClockCounter() + chunkCounts();
}

bool validFormat(const PlAudioRendererConfig& c) {
  return c.sampleRate > 0 && c.sampleRate <= 384000 && c.channels >= 1 && c.channels <= 8;
}

}  // namespace

// --- output ---

PlAudioOutput* plAudioOutputCreate(const PlAudioRendererConfig& format) {
  if (!validFormat(format)) return nullptr;
  auto* o = new PlAudioOutput;
  o->format = format;
  o->frameStepped = gFrameStepped.load();
  if (!o->frameStepped && plAudioBackendResolved() == PlAudioBackend::Sdl) {
    o->device = plAudioDeviceOpen(format, fill, o);
    if (!o->device) plDebugOutput("plAudio: no sound device could be opened; the sound goes on silently\n");
  }
  if (!o->device) goSilent(o);
  plAudioNameObject(o);
  if (plAudioRecording()) plAudioRecord("outputCreate " + plAudioName(o) + (o->device ? " device" : " silent"));
  return o;
}

void plAudioOutputDestroy(PlAudioOutput* o) {
  if (!o) return;
  if (plAudioRecording()) plAudioRecord("outputDestroy " + plAudioName(o));
  if (o->device) plAudioDeviceClose(o->device);
  plAudioForgetObject(o);
  delete o;
}

void plAudioOutputSetCallback(PlAudioOutput* o, PlAudioPull pull, void* context) {
  if (!o) return;
  if (plAudioRecording()) plAudioRecord(std::string("outputSetCallback ") + plAudioName(o) + (pull ? "" : " none"));
  std::lock_guard<std::mutex> hold(o->pullLock);
  o->pull = pull;
  o->context = context;
}

void plAudioOutputStart(PlAudioOutput* o) {
  if (!o) return;
  if (plAudioRecording()) plAudioRecord("outputStart " + plAudioName(o));
  o->started = true;
  if (o->device) plAudioDeviceStart(o->device, true);
  else o->nextChunk = plClockCounter() + chunkCounts();
}

void plAudioOutputStop(PlAudioOutput* o) {
  if (!o) return;
  if (plAudioRecording()) plAudioRecord("outputStop " + plAudioName(o));
  o->started = false;
  if (o->device) plAudioDeviceStart(o->device, false);
}

void plAudioOutputStep(PlAudioOutput* o) {
  if (!o) return;
  if (plAudioRecording()) plAudioRecord("outputStep " + plAudioName(o));
  if (o->device && (o->lossInjected || plAudioDeviceLost(o->device))) {
    plDebugOutput("plAudio: the sound device was lost; the sound goes on silently\n");
    goSilent(o);
  }
  if (o->device || !o->started) return;
  if (o->frameStepped) {
    // Exactly a second's samples every 60 steps, a step's share each time.
    const uint64_t rate = static_cast<uint32_t>(o->format.sampleRate);
    const uint64_t due = ++o->steps * rate / kStepsPerSecond;
    const auto frames = static_cast<uint32_t>(due - o->stepFrames);
    o->stepFrames = due;
    o->chunk.resize(size_t{frames} * static_cast<uint32_t>(o->format.channels));
    if (frames) fill(o, o->chunk.data(), frames);
    return;
  }
  const int64_t now = plClockCounter();
  int chunks = 0;
  while (now >= o->nextChunk && chunks < kMaxChunksPerStep) {
    fill(o, o->chunk.data(), chunkFrames(o));
    o->nextChunk += chunkCounts();
    ++chunks;
  }
  // After a long stall the chunks left are dropped rather than caught up.
  if (now >= o->nextChunk) o->nextChunk = now + chunkCounts();
}

void plAudioSetFrameStepped(bool on) {
  gFrameStepped.store(on);
}

bool plAudioFrameStepped() {
  return gFrameStepped.load();
}

PlAudioOutputKind plAudioOutputKindOf(const PlAudioOutput* o) {
  return o && o->device ? PlAudioOutputKind::Device : PlAudioOutputKind::Silent;
}

uint64_t plAudioOutputFramesPulled(const PlAudioOutput* o) {
  return o ? o->framesPulled.load(std::memory_order_relaxed) : 0;
}

void plAudioOutputInjectDeviceLoss(PlAudioOutput* o) {
  if (o) o->lossInjected = true;
}
