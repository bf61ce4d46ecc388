// The real sound device through SDL2's audio: interleaved float samples at
// the renderer's rate and channel count, SDL converting to what the device
// takes.

#include <dlfcn.h>

#include <string>

#include "platform/plAudioLocal.h"
#include "platform/plDebug.h"
#include "platform/plSdl.h"

struct PlAudioDevice {
  SDL_AudioDeviceID id = 0;
  PlAudioFill fill = nullptr;
  void* owner = nullptr;
  int channels = 2;
};

namespace {

bool gLayerUp = false;

// The ALSA library writes its own complaints (no card, no configuration) to
// standard error, several lines before SDL gives up on it; the sound layer
// says in its own line that no device could be opened, so those go unsaid.
extern "C" void plAlsaQuiet(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
  using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
  // Opened for good: SDL loads the same library by the same name, and the
  // handler must stay set while it is loaded.
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!lib) return;
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(plAlsaQuiet);
}

void SDLCALL pullSamples(void* user, Uint8* stream, int len) {
  auto* d = static_cast<PlAudioDevice*>(user);
  const auto frames = static_cast<uint32_t>(len) / (sizeof(float) * static_cast<uint32_t>(d->channels));
  d->fill(d->owner, reinterpret_cast<float*>(stream), frames);
}

// The largest power of two not above the frames of bufferMs (SDL wants a
// power of two), between 256 and 8192.
Uint16 bufferFrames(const PlAudioRendererConfig& f) {
  const int ms = f.bufferMs > 0 ? f.bufferMs : 100;
  const long want = static_cast<long>(f.sampleRate) * ms / 1000;
  long n = 256;
  while (n * 2 <= want && n < 8192) n *= 2;
  return static_cast<Uint16>(n);
}

}  // namespace

PlAudioDevice* plAudioDeviceOpen(const PlAudioRendererConfig& format, PlAudioFill fill, void* owner) {
  if (!gLayerUp) {
    std::string why;
    if (!plSdlOpen(&why)) {
      plDebugOutput(("plAudio: " + why + "\n").c_str());
      return nullptr;
    }
    quietAlsa();
    if (plSdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
      plDebugOutput((std::string("plAudio: SDL audio cannot start: ") + plSdl().GetError() + "\n").c_str());
      return nullptr;
    }
    gLayerUp = true;
  }
  auto* d = new PlAudioDevice;
  d->fill = fill;
  d->owner = owner;
  d->channels = format.channels;
  SDL_AudioSpec want{};
  want.freq = format.sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = bufferFrames(format);
  want.callback = pullSamples;
  want.userdata = d;
  SDL_AudioSpec have{};
  d->id = plSdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d->id == 0) {
    plDebugOutput((std::string("plAudio: the sound device cannot be opened: ") + plSdl().GetError() + "\n").c_str());
    delete d;
    return nullptr;
  }
  return d;
}

void plAudioDeviceStart(PlAudioDevice* d, bool on) {
  if (d) plSdl().PauseAudioDevice(d->id, on ? 0 : 1);
}

bool plAudioDeviceLost(const PlAudioDevice* d) {
  // A device the system dropped reports stopped; one of ours is only ever
  // playing or paused.
  return d && plSdl().GetAudioDeviceStatus(d->id) == SDL_AUDIO_STOPPED;
}

void plAudioDeviceClose(PlAudioDevice* d) {
  if (!d) return;
  plSdl().CloseAudioDevice(d->id);  // waits for a pull in progress
  delete d;
}

void plAudioDeviceLayerTerm() {
  if (!gLayerUp) return;
  plSdl().QuitSubSystem(SDL_INIT_AUDIO);
  gLayerUp = false;
}
