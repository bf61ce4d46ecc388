#include "platform/plDebug.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex gLock;
bool gCapturing = false;
std::string gCaptured;

}  // namespace

void plDebugOutput(const char* text) {
  std::lock_guard<std::mutex> g(gLock);
  if (gCapturing) {
    gCaptured += text;
    return;
  }
  std::fputs(text, stderr);
}

void plDebugCaptureBegin() {
  std::lock_guard<std::mutex> g(gLock);
  gCapturing = true;
  gCaptured.clear();
}

std::string plDebugCaptureEnd() {
  std::lock_guard<std::mutex> g(gLock);
  gCapturing = false;
  std::string out;
  out.swap(gCaptured);
  return out;
}
