/*
 * Scales the shared rectangle when the callback runs, so the last value written before then is
 * applied.
 */
#include "ui/dmScissor.h"

#include "framework/kyDevice.h"
#include "framework/kyScreen.h"
#include "platform/plDevice.h"

DM_SCISSOR_RECT dmScissorRect{};

void dmScissorApply() {
  PlDevice* d = kyDevice();
  if (!d) return;
  const float sx = kyScreen.renderWidth / 1280.0f;
  const float sy = kyScreen.renderHeight / 720.0f;
  // At render width 1920 a left edge of 101 becomes 151.5, then 151.
  const PlRect r{int32_t(dmScissorRect.left * sx), int32_t(dmScissorRect.top * sy),
                 int32_t(dmScissorRect.right * sx), int32_t(dmScissorRect.bottom * sy)};
  plDeviceSetScissorRect(d, &r);
  plDeviceSetRenderState(d, PL_RS_SCISSORTESTENABLE, 1);
}
