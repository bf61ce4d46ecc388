// The codec library (libavcodec and libavutil), opened on the first decode
// rather than linked: linking it loads about a hundred libraries at start-up
// that a run without sound never needs. Only the waveform decoder uses it.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <string>

// The library's calls the decoder makes, found by name in the versions the
// program was built against.
struct PlAvCodecApi {
  void (*logSetLevel)(int);
  const AVCodec* (*findDecoder)(enum AVCodecID);
  const char* (*codecName)(enum AVCodecID);
  AVCodecContext* (*allocContext)(const AVCodec*);
  void (*freeContext)(AVCodecContext**);
  int (*open)(AVCodecContext*, const AVCodec*, AVDictionary**);
  int (*sendPacket)(AVCodecContext*, const AVPacket*);
  int (*receiveFrame)(AVCodecContext*, AVFrame*);
  AVPacket* (*packetAlloc)();
  void (*packetFree)(AVPacket**);
  int (*newPacket)(AVPacket*, int);
  void (*packetUnref)(AVPacket*);
  AVFrame* (*frameAlloc)();
  void (*frameFree)(AVFrame**);
  void (*frameUnref)(AVFrame*);
  void (*channelLayoutDefault)(AVChannelLayout*, int);
  void* (*mallocz)(size_t);
};

// The calls, the library opened (and quietened) on the first call from any
// thread; null when it cannot be opened or lacks a call, with the reason in
// *error (the same on every later call).
const PlAvCodecApi* plAvCodec(std::string* error);
