/*
 * Keeps one matrix stack per thread, each a caller's array with top and depth moving in step. The
 * calls that take no stack find the caller's through kyIsRenderThread, and an entry with a null
 * buffer first gets a one-level identity stack. Start-up and shut-down replace both entries, so
 * neither thread may be using its stack meanwhile.
 */
#include "framework/kyMatrixStack.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "framework/kyThread.h"

namespace {

constexpr KY_MATRIX kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// [0] the game thread's, [1] the render thread's.
KY_MATRIX_STACK gStacks[2];
// Before start-up made the stacks (and after shut-down freed them) a caller
// still gets a valid identity top; pushes then have no room.
KY_MATRIX gFallbackLevel[2] = {kIdentity, kIdentity};

void fallback(int i) {
  // The init clears both report flags, so they can only be set after it.
  kyMatrixStackInit(&gStacks[i], &gFallbackLevel[i], 1);
  // A stack of one level refuses every push by design: say nothing about it.
  gStacks[i].overflowReported = 1;
  gStacks[i].underflowReported = 1;
}

KY_MATRIX_STACK* own() {
  int i = kyIsRenderThread(0) ? 1 : 0;
  if (!gStacks[i].buffer) fallback(i);
  return &gStacks[i];
}

}  // namespace

void kyMatrixStackInit(KY_MATRIX_STACK* s, KY_MATRIX* buffer, uint32_t capacity) {
  s->capacity = capacity ? capacity : 1;
  s->depth = 0;
  s->buffer = buffer;
  s->top = buffer;
  s->overflowReported = 0;
  s->underflowReported = 0;
  buffer[0] = kIdentity;
}

KY_MATRIX* kyMatrixStackTop(KY_MATRIX_STACK* s) {
  return s->top;
}

void kyMatrixStackLoad(KY_MATRIX_STACK* s, const KY_MATRIX* m) {
  std::memmove(s->top, m, sizeof(KY_MATRIX));
}

int kyMatrixStackPush(KY_MATRIX_STACK* s, const KY_MATRIX* m) {
  // The base level uses one matrix: with capacity 32, the push at depth 30 succeeds and the one at
  // depth 31 is refused.
  if (s->depth + 1 >= s->capacity) {
    if (!s->overflowReported) {
      s->overflowReported = 1;
      kyDebugPrintf("kyMatrixStackPush: stack of %u levels is full, push ignored\n", s->capacity);
    }
    return 0;
  }
  // The top moves only after the copy, so a null m duplicates the old top and m may point to it.
  KY_MATRIX* next = s->top + 1;
  *next = m ? *m : *s->top;
  s->top = next;
  ++s->depth;
  return 1;
}

int kyMatrixStackPop(KY_MATRIX_STACK* s) {
  if (s->depth == 0) {
    if (!s->underflowReported) {
      s->underflowReported = 1;
      kyDebugPrintf("kyMatrixStackPop: stack is empty, pop ignored\n");
    }
    return 0;
  }
  --s->top;
  --s->depth;
  return 1;
}

int kyMatrixStacksInit() {
  void* game = kyAlignedAlloc(kKyMatrixStackBytes);
  void* render = kyAlignedAlloc(kKyMatrixStackBytes);
  if (!game || !render) {
    // One of the two may be null, which the free ignores; gStacks is still untouched.
    kyAlignedFree(game);
    kyAlignedFree(render);
    return 0;
  }
  kyMatrixStackInit(&gStacks[0], static_cast<KY_MATRIX*>(game), kKyMatrixStackLevels);
  kyMatrixStackInit(&gStacks[1], static_cast<KY_MATRIX*>(render), kKyMatrixStackLevels);
  return 1;
}

void kyMatrixStacksTerm() {
  for (int i = 0; i < 2; ++i) {
    // The fallback level is static storage and must not reach the allocator. Clearing the entry
    // makes the next lookup install the fallback again.
    if (gStacks[i].buffer != &gFallbackLevel[i]) kyAlignedFree(gStacks[i].buffer);
    gStacks[i] = KY_MATRIX_STACK{};
  }
}

KY_MATRIX_STACK* kyMatrixStackOf(int render) {
  int i = render ? 1 : 0;
  if (!gStacks[i].buffer) fallback(i);
  return &gStacks[i];
}

void kyMatrixPush(const KY_MATRIX* m) {
  kyMatrixStackPush(own(), m);
}

void kyMatrixPop() {
  kyMatrixStackPop(own());
}

KY_MATRIX* kyMatrixCurrent() {
  return own()->top;
}
