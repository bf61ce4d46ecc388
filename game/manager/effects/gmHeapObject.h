// The game manager's singletons on the framework heap: made once with
// placement new (null when the heap has no room), deleted with their
// destructor.
#pragma once
#include <new>

#include "framework/kyMalloc.h"

// The object at *slot, made when there is none.
template <class T>
T* gmHeapObjectMake(T*& slot) {
  if (slot) return slot;
  void* mem = kyHeapAlloc(sizeof(T), 0);
  if (!mem) return nullptr;
  slot = new (mem) T{};
  return slot;
}

// Deletes the object at *slot (if any) and clears the slot.
template <class T>
void gmHeapObjectDelete(T*& slot) {
  if (!slot) return;
  T* object = slot;
  slot = nullptr;
  object->~T();
  kyHeapFree(object);
}
