// The script camera: a view and a projection a cut-scene's camera model
// gives, applied where the drawing happens. On the render thread at once;
// from the game thread as a deferred call in the frame's draw list, so the
// render thread applies it in draw order.
#pragma once
#include "graphics/qxMath.h"

// The view becomes the current camera matrix and the primitives' world
// matrix; the projection (perspective) is set.
void erScriptSetCamera(const QX_MATRIX* view, const QX_MATRIX* projection);
