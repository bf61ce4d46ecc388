// The game manager's side of the object layer's forwarding executors: the
// post-effect passes (types 9 to 12), the shadow pass (13 and 14), the water
// ripple passes (15, 16 and 18), and the outline pass's material callback.
#pragma once

#include "game/objects/gmDrawExec.h"

// The outline pass's material callback (render thread): the library's
// default material set-up, with the double-sided bit of a shaded or
// profiled material left out for it (so the outline culls), then put back.
int32_t gmRtDrawCallback(QX_DRAW_CONTEXT* ctx, void* arg);
// Fills the forwarded executors and the outline callback.
void gmDrawHooksFill(GM_DRAW_HOOKS* hooks);
