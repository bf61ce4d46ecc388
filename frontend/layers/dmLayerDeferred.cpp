/*
 * Queues small value calls for the render thread at the lowest priority number. A count travels as
 * a copied functor that drops its pointer after the first run, so running that copy again adds
 * nothing.
 */
#include "frontend/layers/dmLayerDeferred.h"

#include "game/manager/effects/gmDeferred.h"

namespace {

struct DmLayerCountCall {
  std::atomic<int32_t>* counter;
  void operator()() {
    if (!counter) return;
    counter->fetch_add(1, std::memory_order_relaxed);
    counter = nullptr;
  }
};

}  // namespace

int dmDeferredClearColor(uint32_t argb) {
  gmSetClearColorAt(kDmLayerValuePriority, argb);
  return 1;
}

int dmDeferredCount(std::atomic<int32_t>* counter) {
  return dmDeferredCallPushTask(kDmLayerValuePriority, DmLayerCountCall{counter});
}
