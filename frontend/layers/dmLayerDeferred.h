// The scene layers' render-thread calls. A layer's 3D scene, its draw fence
// or a value the render thread reads is done at once when the caller already
// is the render thread (the call then reports 1 at once); otherwise a copy of
// the call is placed in the frame's draw data and queued as a DRAW task, so
// it runs when the render thread carries out that list, in the order of the
// task priorities:
//   0      the small value helpers (clear colour, counters, stores)
//   256    the map layers' 3D scene draws
//   4096   every other layer call
// A layer call carries only the member-function pointer and the object
// pointer: the object outlives the frame, and whatever else the call needs
// the layer copies into draw memory itself. 0 when the draw data has no
// room (nothing runs then).
#pragma once
#include <atomic>
#include <cstdint>

#include "ui/dmDeferred.h"

inline constexpr uint16_t kDmLayerValuePriority = 0;
inline constexpr uint16_t kDmLayerScenePriority = 256;
inline constexpr uint16_t kDmLayerCallPriority = 4096;

// A member function of a layer bound to the layer's pointer.
template <class T>
struct DM_LAYER_CALL {
  void (T::*fn)();
  T* object;

  void operator()() const {
    if (object && fn) (object->*fn)();
  }
};

// The layer call at `priority` (see above).
template <class T>
int dmLayerCallPushAt(uint16_t priority, T* object, void (T::*fn)()) {
  return dmDeferredCallPushTask(priority, DM_LAYER_CALL<T>{fn, object});
}
// A layer call at 4096.
template <class T>
int dmLayerCallPush(T* object, void (T::*fn)()) {
  return dmLayerCallPushAt(kDmLayerCallPriority, object, fn);
}
// A map layer's 3D scene draw at 256.
template <class T>
int dmLayerSceneCallPush(T* object, void (T::*fn)()) {
  return dmLayerCallPushAt(kDmLayerScenePriority, object, fn);
}

// The frame's clear colour (packed ARGB) for the render thread, at 0: the
// game manager's clear-colour call (gmSetClearColor) at the helpers' place.
int dmDeferredClearColor(uint32_t argb);
// Adds one to a counter the render thread owns, at 0; nothing for a null
// counter. Each queued call counts once even when its list is drawn again.
int dmDeferredCount(std::atomic<int32_t>* counter);
