// The screen-copy pair: two screen-size render targets that frames copy the
// screen into by turns, and which one is current. A frame draws into the
// current copy and reads the other one, which holds the frame before.
//
// Lifetime: start-up makes the pair right after the render set-up, before
// the render thread starts, at the render size (the size of the 3D frame the
// copies are taken from); shut-down destroys it after the render thread has
// ended. So `made` and the records never change while both threads run. Both
// targets are registered render targets, so a device reset rebuilds them in
// place and pointers to them stay good. The current index changes once per
// frame: when the render pass takes a newer list, before its draws; a list
// drawn again keeps the index, so a redraw reads what its first pass read.
// The first frame reads a copy nothing has drawn into yet.
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"

struct KY_SCREEN_COPY {
  KY_RENDER_TARGET target[2];
  std::atomic<int32_t> current;  // 0 or 1
  int32_t made;                  // both targets were asked for
  uint64_t swappedList;          // swap number of the list of the last swap (render thread)
};
extern KY_SCREEN_COPY kyScreenCopy;

// Device owner (start-up before the render thread starts, shut-down after it
// has ended): makes both targets at once, current 0; and destroys them (nothing
// when the pair was not made).
void kyScreenCopySetup(int32_t width, int32_t height);
void kyScreenCopyDestroy();
// Render thread, before the draws of a pass over the list closed by swap
// number `list`: swaps when that list is not the one of the last swap (a
// pass takes the same list again or a newer one).
void kyScreenCopyFrameStart(uint64_t list);

// Asks for the two targets through render requests (game thread); the ticket
// of the second request.
KY_REQUEST_TICKET kyScreenCopyCreate(int32_t width, int32_t height);
KY_REQUEST_TICKET kyScreenCopyRelease();
// The current target, and the other one (the copy a frame reads).
KY_RENDER_TARGET* kyScreenCopyCurrent();
KY_RENDER_TARGET* kyScreenCopyOther();
// The texture of the copy to read, or null while it does not exist.
PlTexture* kyScreenCopyTexture();
void kyScreenCopySwap();
