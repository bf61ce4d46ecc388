#include "framework/kyFxCamera.h"

namespace {

// All zeros until the game sets it.
KY_FX_CAMERA fxCamera{};

}  // namespace

void kyFxSetCamera(const KY_MATRIX* view, const KY_MATRIX* projection) {
  fxCamera.view = *view;
  fxCamera.projection = *projection;
}

const KY_FX_CAMERA* kyFxCamera() { return &fxCamera; }
