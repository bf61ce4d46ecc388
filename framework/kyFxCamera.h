// The camera that trail and streak drawing reads: the view and projection
// matrices the game last handed over. Set and read on the thread that draws
// the effects.
#pragma once
#include "framework/kyMatrix.h"

struct KY_FX_CAMERA {
  KY_MATRIX view;
  KY_MATRIX projection;
};

// Copies both matrices into the camera record.
void kyFxSetCamera(const KY_MATRIX* view, const KY_MATRIX* projection);
const KY_FX_CAMERA* kyFxCamera();
