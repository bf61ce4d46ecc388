/*
 * Puts screen states on the framework heap and swaps the state a program slot holds.
 */
#include "frontend/dmScreenState.h"

#include "framework/kyMalloc.h"

void* dmScreenState::operator new(size_t size) noexcept {
  return kyHeapAlloc(static_cast<uint32_t>(size), 0);
}

void dmScreenState::operator delete(void* p) {
  if (p) kyHeapFree(p);
}

// The slot is cleared before `next` is stored, so `next` must not be the state it already holds.
void dmProgramSlotReplace(dmProgramSlot* slot, dmSubProgram* next) {
  dmProgramSlotClear(slot);
  slot->held = next;
  if (next) next->Enter();
}
