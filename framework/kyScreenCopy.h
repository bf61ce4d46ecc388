// The screen-copy pair: two screen-size render targets that frames copy the
// screen into by turns, and which one is current. Made through render
// requests, so a device reset rebuilds them in place; drawn with
// kyDrawSprite2D.
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"

struct KY_SCREEN_COPY {
  KY_RENDER_TARGET target[2];
  std::atomic<int32_t> current;  // 0 or 1
  int32_t made;                  // both targets were asked for
};
extern KY_SCREEN_COPY kyScreenCopy;

// Asks for the two targets; the ticket of the second request.
KY_REQUEST_TICKET kyScreenCopyCreate(int32_t width, int32_t height);
KY_REQUEST_TICKET kyScreenCopyRelease();
// The current target, and the other one (the copy a frame reads).
KY_RENDER_TARGET* kyScreenCopyCurrent();
KY_RENDER_TARGET* kyScreenCopyOther();
// The texture of the copy to read, or null while it does not exist.
PlTexture* kyScreenCopyTexture();
void kyScreenCopySwap();
