// Matrix stacks, and the calling thread's own stack.
//
// A stack works on a caller's buffer of matrices. Its base level is always
// there, so a stack of capacity n takes n - 1 pushes; a push on a full stack
// and a pop on an empty one change nothing (a walk deeper than the stack then
// computes its deeper levels on the deepest one it has, and the matching pop
// removes a level pushed earlier). Each refused call is reported once per
// stack until the stack is initialised again.
//
// Start-up makes two stacks of 32 levels, one for the game thread and one for
// the render thread; kyMatrixPush, kyMatrixPop and kyMatrixCurrent pick the
// caller's by kyIsRenderThread, so the two threads never share a stack.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct KY_MATRIX_STACK {
  uint32_t capacity;  // matrices the buffer holds, the base level included
  uint32_t depth;     // pushes outstanding
  KY_MATRIX* buffer;  // the caller's
  KY_MATRIX* top;
  uint8_t overflowReported;   // a refused push was reported
  uint8_t underflowReported;  // a refused pop was reported
};

constexpr uint32_t kKyMatrixStackLevels = 32;
constexpr uint32_t kKyMatrixStackBytes = kKyMatrixStackLevels * sizeof(KY_MATRIX);  // 2048

// Depth 0, top = buffer, buffer[0] = identity. A capacity of 0 is taken as 1.
void kyMatrixStackInit(KY_MATRIX_STACK* s, KY_MATRIX* buffer, uint32_t capacity);
KY_MATRIX* kyMatrixStackTop(KY_MATRIX_STACK* s);
// Copies m into the top level.
void kyMatrixStackLoad(KY_MATRIX_STACK* s, const KY_MATRIX* m);
// The next level gets a copy of m (of the top when m is null) and becomes the
// top; nothing happens when the stack is full. Returns 1 when pushed.
int kyMatrixStackPush(KY_MATRIX_STACK* s, const KY_MATRIX* m);
// The level below becomes the top; nothing at depth 0. Returns 1 when popped.
int kyMatrixStackPop(KY_MATRIX_STACK* s);

// --- the two threads' stacks ---

// Makes both stacks of kKyMatrixStackLevels over 2048-byte buffers from the
// aligned allocator, the game thread's first. Returns 1, or 0 when memory ran
// out (nothing is kept then).
int kyMatrixStacksInit();
// Frees both buffers.
void kyMatrixStacksTerm();
// The stack of the render thread (render != 0) or of the game thread.
KY_MATRIX_STACK* kyMatrixStackOf(int render);

// On the calling thread's stack: push a copy of m (of the top when null).
void kyMatrixPush(const KY_MATRIX* m);
void kyMatrixPop();
// The calling thread's top matrix.
KY_MATRIX* kyMatrixCurrent();
