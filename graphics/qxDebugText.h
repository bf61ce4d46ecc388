// The debug-text overlay of the graphics library, as the shell's device hooks
// and the render pass use it.
//
// STAND-IN: the overlay (character records, font texture, shaders) is not
// built yet. Init and release write the call log (platform/plCallLog.h);
// drawing does nothing. The overlay replaces qxDebugTextStandIn.cpp and keeps
// these names.
#pragma once
#include <cstdint>

struct PlTexture;

// Bytes of the caller's buffer for n characters.
constexpr uint32_t qxDebugTextBufferSize(uint32_t n) { return 189u * n; }
// Lays the overlay out over buffer (n characters); with a null font texture
// the overlay makes its own. Returns the device result (0 on success).
int qxDebugTextInit(void* buffer, uint32_t n, PlTexture* font);
// Releases the overlay's device objects.
void qxDebugTextRelease();
// Cell size in pixels.
void qxDebugTextSetCharSize(float width, float height);
// Draws and empties the queue (render thread, once per pass).
void qxDebugTextDraw();
