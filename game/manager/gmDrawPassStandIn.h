// Stand-ins for the game manager's render passes that the object layer's
// draw executors forward to (water ripple passes 0 and 2) and for the outline
// pass's material callback. Each writes one call-log line; the ripple passes
// replace this file. The post-effect and shadow executors are the real ones
// (game/manager/gmPfxRender.h, game/manager/gmShadow.h), and so is the
// ripples' pass 1 (game/manager/gmRipple.h).
#pragma once

#include "game/objects/gmDrawExec.h"

// The outline pass's material callback: draws every mesh.
int32_t gmRtDrawCallback(QX_DRAW_CONTEXT* ctx, void* arg);
// Fills the forwarded executors (types 9 to 16 and 18) and the outline
// callback.
void gmDrawHooksFill(GM_DRAW_HOOKS* hooks);
