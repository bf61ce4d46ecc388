// The debug-text overlay: characters queued at (column, row) cells during a
// frame and drawn once per frame on top of the picture from a 16 x 16 grid
// font (graphics/qxDebugFont.h, or a texture the caller gives).
//
// The queue lives in a caller buffer. Characters are unsigned bytes: code c
// is the font cell in column c mod 16 and row c / 16, so codes 128-255 use
// rows 8-15. Characters beyond the capacity are dropped.
//
// Render thread only (the framework's draw executors queue, the render pass
// draws); no lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/plDevice.h"

// One queued character as the buffer holds it.
struct QX_DEBUG_CHAR {
  float x, y;           // column x cell width, row x cell height
  float width, height;  // the cell size when it was queued
  uint32_t color;       // 0xAARRGGBB
};
static_assert(sizeof(QX_DEBUG_CHAR) == 20);

// Bytes of the caller buffer for n characters: n records, n character bytes
// and a staging ring of six 28-byte vertices per character.
constexpr size_t qxDebugTextBufferSize(size_t n) { return 189 * n; }

// Lays the buffer out (4-byte aligned, qxDebugTextBufferSize(n) bytes), cell
// size 16 x 16, colour 0xFFC0C0C0, empty queue. With a null font the overlay
// makes the built-in one and owns it. Creates its declaration and shaders;
// returns the result of the pixel-shader creation (a failed compile gives
// kPlErrFail).
PlResult qxDebugTextInit(void* buffer, uint32_t capacity, PlBaseTexture* font);
// Releases the declaration and shaders, and the font when the overlay made it.
void qxDebugTextRelease();

void qxDebugTextSetCharSize(float width, float height);
// rgba is 0xRRGGBBAA; kept as 0xAARRGGBB.
void qxDebugTextSetColor(uint32_t rgba);
// Queues one character; nothing when the queue is full.
void qxDebugTextPutChar(int column, int row, uint8_t character);
// Nothing for a negative row; character i goes to column + i, those left of
// column 0 are skipped.
void qxDebugTextPutString(int column, int row, const char* text);
// Formats into 128 bytes (longer text is cut at 127 characters) and puts it.
void qxDebugTextPrintf(int column, int row, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Sets the overlay's states, shaders, declaration and font (every frame, also
// with an empty queue), draws the queue in one call and empties it.
void qxDebugTextDraw();
// Characters queued.
uint32_t qxDebugTextQueued();
