/*
 * Runs a pair of render targets as a two-step ring: one index picks the copy to draw into, and the
 * other copy is the one to read. The pair is made and dropped either directly by the device owner
 * or through render requests, and made guards both ways of dropping it.
 */
#include "framework/kyScreenCopy.h"

#include "platform/plDeviceEnums.h"

KY_SCREEN_COPY kyScreenCopy;

namespace {
const PlFormat kScreenCopyFormat = PL_FMT_X8R8G8B8;
}  // namespace

void kyScreenCopySetup(int32_t width, int32_t height) {
  // Each copy is read as a texture, so its colour surface is texture 0.
  for (KY_RENDER_TARGET& rt : kyScreenCopy.target)
    kyRenderTargetSetup(&rt, width, height, 1, &kScreenCopyFormat, kKyNoDepth, 1);
  kyScreenCopy.current.store(0);
  kyScreenCopy.swappedList = 0;
  kyScreenCopy.made = 1;
}

void kyScreenCopyDestroy() {
  if (!kyScreenCopy.made) return;
  for (KY_RENDER_TARGET& rt : kyScreenCopy.target) kyRenderTargetDestroy(&rt);
  kyScreenCopy.current.store(0);
  kyScreenCopy.made = 0;
}

void kyScreenCopyFrameStart(uint64_t list) {
  // If list 7 swaps the index from 0 to 1, drawing list 7 again returns here and leaves it at 1.
  if (!kyScreenCopy.made || list == kyScreenCopy.swappedList) return;
  kyScreenCopy.swappedList = list;
  kyScreenCopySwap();
}

KY_REQUEST_TICKET kyScreenCopyCreate(int32_t width, int32_t height) {
  const PlFormat format = kScreenCopyFormat;
  KY_REQUEST_TICKET t = -1;
  // Each copy is read as a texture, so its colour surface is texture 0.
  for (KY_RENDER_TARGET& rt : kyScreenCopy.target) t = kyRenderTargetCreate(&rt, width, height, 1, &format, kKyNoDepth, 1);
  kyScreenCopy.current.store(0);
  // Set once the requests are sent, not when they are handled, so the texture can still be null
  // after this.
  kyScreenCopy.made = 1;
  return t;
}

KY_REQUEST_TICKET kyScreenCopyRelease() {
  KY_REQUEST_TICKET t = -1;
  if (!kyScreenCopy.made) return t;
  for (KY_RENDER_TARGET& rt : kyScreenCopy.target) t = kyRenderTargetRelease(&rt);
  kyScreenCopy.made = 0;
  return t;
}

KY_RENDER_TARGET* kyScreenCopyCurrent() {
  return &kyScreenCopy.target[kyScreenCopy.current.load() & 1];
}

KY_RENDER_TARGET* kyScreenCopyOther() {
  return &kyScreenCopy.target[(kyScreenCopy.current.load() + 1) & 1];
}

PlTexture* kyScreenCopyTexture() {
  if (!kyScreenCopy.made) return nullptr;
  return kyScreenCopyOther()->texture[0];
}

void kyScreenCopySwap() {
  // Load and store are two separate steps, so swaps must come from one thread at a time.
  kyScreenCopy.current.store((kyScreenCopy.current.load() + 1) & 1);
}
