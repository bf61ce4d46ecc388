/*
 * Resolves the codec functions at run time into one shared table. The first plAvCodec call runs
 * avLoad, which opens both libraries, looks up each function and marks the table ready as its last
 * step. Success or failure is settled once: later callers get the same table or the same error
 * text, with no retry.
 */
#include "platform/plAvCodec.h"

#include <dlfcn.h>

#include <mutex>

extern "C" {
#include <libavutil/macros.h>
}

namespace {

// The major version comes from the headers compiled against, since the struct layouts the decoder
// uses must match the loaded library.
constexpr const char* kAvCodecSoname = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvUtilSoname = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);

std::once_flag gAvOnce;
PlAvCodecApi gAv{};
bool gAvReady = false;
std::string gAvError;

template <typename Fn>
bool avFind(void* lib, const char* soname, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(dlsym(lib, name));
  if (out) return true;
  gAvError = std::string(soname) + " has no " + name;
  return false;
}

void avLoad() {
  void* codec = dlopen(kAvCodecSoname, RTLD_NOW | RTLD_LOCAL);
  // Tried only when the first open succeeded, so dlerror below describes the library that failed.
  void* util = codec ? dlopen(kAvUtilSoname, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!codec || !util) {
    const char* why = dlerror();
    gAvError = std::string("the codec library cannot be opened: ") + (why ? why : codec ? kAvUtilSoname : kAvCodecSoname);
    return;
  }
  // Both stay open for the life of the process.
  PlAvCodecApi& a = gAv;
  // The chain stops at the first missing function, so the error names that one. The table may then
  // be partly filled, but it is not handed out because gAvReady stays false.
  const bool ok = avFind(util, kAvUtilSoname, "av_log_set_level", a.logSetLevel) &&
                  avFind(codec, kAvCodecSoname, "avcodec_find_decoder", a.findDecoder) &&
                  avFind(codec, kAvCodecSoname, "avcodec_get_name", a.codecName) &&
                  avFind(codec, kAvCodecSoname, "avcodec_alloc_context3", a.allocContext) &&
                  avFind(codec, kAvCodecSoname, "avcodec_free_context", a.freeContext) &&
                  avFind(codec, kAvCodecSoname, "avcodec_open2", a.open) &&
                  avFind(codec, kAvCodecSoname, "avcodec_send_packet", a.sendPacket) &&
                  avFind(codec, kAvCodecSoname, "avcodec_receive_frame", a.receiveFrame) &&
                  avFind(codec, kAvCodecSoname, "av_packet_alloc", a.packetAlloc) &&
                  avFind(codec, kAvCodecSoname, "av_packet_free", a.packetFree) &&
                  avFind(codec, kAvCodecSoname, "av_new_packet", a.newPacket) &&
                  avFind(codec, kAvCodecSoname, "av_packet_unref", a.packetUnref) &&
                  avFind(util, kAvUtilSoname, "av_frame_alloc", a.frameAlloc) &&
                  avFind(util, kAvUtilSoname, "av_frame_free", a.frameFree) &&
                  avFind(util, kAvUtilSoname, "av_frame_unref", a.frameUnref) &&
                  avFind(util, kAvUtilSoname, "av_channel_layout_default", a.channelLayoutDefault) &&
                  avFind(util, kAvUtilSoname, "av_mallocz", a.mallocz);
  if (!ok) return;
  // Broken input is refused with our own line; the library stays quiet.
  a.logSetLevel(AV_LOG_QUIET);
  gAvReady = true;
}

}  // namespace

const PlAvCodecApi* plAvCodec(std::string* error) {
  // Concurrent first callers wait here until loading ends, which also makes the plain globals
  // below readable without a lock.
  std::call_once(gAvOnce, avLoad);
  // A successful call leaves the caller's string untouched.
  if (!gAvReady && error) *error = gAvError;
  return gAvReady ? &gAv : nullptr;
}
