/*
 * Keeps one global callback pointer and sends each call to it, or to the default set-up while the
 * pointer is null.
 */
#include "graphics/qxMaterialCallback.h"

#include "graphics/qxMeshSetup.h"

namespace {

QX_MATERIAL_CALLBACK installed = nullptr;

}  // namespace

void qxSetMaterialCallback(QX_MATERIAL_CALLBACK callback) { installed = callback; }

QX_MATERIAL_CALLBACK qxGetMaterialCallback() { return installed; }

int32_t qxMaterialCallbackRun(QX_DRAW_CONTEXT* ctx) {
  return installed ? installed(ctx) : qxMaterialCallbackDefault(ctx);
}
