// Stand-ins for the game manager's render passes that the object layer's
// draw executors forward to (post effects, shadows, water ripples) and for
// the outline pass's material callback. Each writes one call-log line; the
// post-effect and shadow passes replace this file.
#pragma once

#include "game/objects/gmDrawExec.h"

// The outline pass's material callback: draws every mesh.
int32_t gmRtDrawCallback(QX_DRAW_CONTEXT* ctx, void* arg);
// Fills the forwarded executors (types 9 to 16 and 18) and the outline
// callback.
void gmDrawHooksFill(GM_DRAW_HOOKS* hooks);
