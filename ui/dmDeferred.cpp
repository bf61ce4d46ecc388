/*
 * Runs queued callables on the render thread, from a draw task or a draw command, and disposes of
 * heap-placed copies.
 */
#include "ui/dmDeferred.h"

int dmDeferredCallRun(KY_TCB* task) {
  if (auto* c = reinterpret_cast<dmDeferredCallable*>(kyDrawTaskUser(task)[0])) c->Invoke();
  return 0;
}

void dmDeferredCallDraw(void* arg, uint32_t, uint32_t) {
  if (arg) static_cast<dmDeferredCallable*>(arg)->Invoke();
}

void dmDeferredCallableFree(void* callable) {
  if (!callable) return;
  static_cast<dmDeferredCallable*>(callable)->Destroy();
  kyDelete(callable);
}
