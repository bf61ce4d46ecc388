// The material callback: the one function object drawing calls for every
// mesh and pass before it draws. By default the library's own material set-up
// runs (qxMaterialCallbackDefault, graphics/qxMeshSetup.h). A draw may install
// a callback of its own (shadow or outline passes, per-object tints), which
// usually adjusts the draw context and then calls the default itself. Its
// result decides whether the mesh is drawn.
//
// The framework's model executors install a draw's callback just before
// qxDrawObject and put null back right after it, so outside such a draw the
// default is in force. Render thread only; the pointer is a plain global.
#pragma once
#include <cstdint>

struct QX_DRAW_CONTEXT;  // graphics/qxObject.h

// Non-zero: draw the mesh; zero: skip it.
using QX_MATERIAL_CALLBACK = int32_t (*)(QX_DRAW_CONTEXT* ctx);

// Installs the callback; null restores the default set-up.
void qxSetMaterialCallback(QX_MATERIAL_CALLBACK callback);
// The installed callback, null for the default.
QX_MATERIAL_CALLBACK qxGetMaterialCallback();
// Runs only the installed callback and returns its result; with none
// installed runs the default set-up (which returns 1).
int32_t qxMaterialCallbackRun(QX_DRAW_CONTEXT* ctx);
