// The scissor rectangle of the 2D frame: front-end screens set it in the
// virtual 1280 x 720 frame, and a draw callback on the render thread applies
// it to the device scaled to the render size.
#pragma once

struct DM_SCISSOR_RECT {
  float left, top, right, bottom;
};

// Game thread writes it before queuing the callback that applies it.
extern DM_SCISSOR_RECT dmScissorRect;

// Render thread: the device scissor rectangle becomes dmScissorRect scaled by
// render width / 1280 and render height / 720 (each edge truncated toward
// zero), and the scissor test is switched on. Nothing without a device.
void dmScissorApply();
