// The motion side of the hook tables through which the framework reaches the
// library: the motion objects' hooks (framework/kyMotion.h: rest and motion
// poses, pose blending, motion validation, material clones) and the motion
// slots of the draw backend (the motion and pose walks, node hiding,
// material clones). Used by qxRenderBackendInstall.
#pragma once

struct KY_DRAW_BACKEND;

void qxMotionBackendFill(KY_DRAW_BACKEND* backend);
void qxMotionHooksInstall();
