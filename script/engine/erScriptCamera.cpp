/*
 * Copies a view and a projection into a small task; when the task runs, they are loaded into the
 * global view matrix, the primitives' matrix and the render projection.
 */
#include "script/engine/erScriptCamera.h"

#include <cstring>

#include "framework/kyRenderState.h"
#include "graphics/qxPrim.h"
#include "ui/dmDeferred.h"

namespace {

void applyCamera(const QX_MATRIX& view, const QX_MATRIX& projection) {
  static_assert(sizeof(QX_MATRIX) == sizeof(KY_MATRIX));
  std::memcpy(&kyViewMatrix, &view, sizeof view);
  qxPrimSetMatrix(&view);
  KY_MATRIX p;
  std::memcpy(&p, &projection, sizeof p);
  kyRenderSetProjection(&p, 0);
}

}  // namespace

void erScriptSetCamera(const QX_MATRIX* view, const QX_MATRIX* projection) {
  if (!view || !projection) return;
  // Runs at once on the render thread, else in draw order there.
  struct Apply {
    // Held by value, so the caller's matrices may change or go away before the task runs.
    QX_MATRIX view;
    QX_MATRIX projection;
    void operator()() const { applyCamera(view, projection); }
  };
  dmDeferredCallPushTask(0, Apply{*view, *projection});
}
