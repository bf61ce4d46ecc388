// STAND-IN for the debug-text overlay (see graphics/qxDebugText.h): replaced
// whole by the overlay.
#include "graphics/qxDebugText.h"

#include "platform/plCallLog.h"

int qxDebugTextInit(void*, uint32_t, PlTexture*) {
  plCallLog("qxDebugTextInit");
  return 0;
}

void qxDebugTextRelease() {
  plCallLog("qxDebugTextRelease");
}

void qxDebugTextSetCharSize(float, float) {}

void qxDebugTextDraw() {}
