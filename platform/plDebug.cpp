/*
 * One mutex guards the capture flag and buffer, so each text goes whole either into the capture or
 * to standard error.
 */
#include "platform/plDebug.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex gDebugLock;
bool gCapturing = false;
std::string gCaptured;

}  // namespace

void plDebugOutput(const char* text) {
  std::lock_guard<std::mutex> g(gDebugLock);
  if (gCapturing) {
    gCaptured += text;
    return;
  }
  std::fputs(text, stderr);
}

void plDebugCaptureBegin() {
  std::lock_guard<std::mutex> g(gDebugLock);
  gCapturing = true;
  gCaptured.clear();
}

std::string plDebugCaptureEnd() {
  std::lock_guard<std::mutex> g(gDebugLock);
  gCapturing = false;
  std::string out;
  // Swapping hands over the text and leaves the buffer empty.
  out.swap(gCaptured);
  return out;
}
