// --trace=objects: once a second, one line with the count of live stage
// objects by kind, the most numerous first, and the rings in play:
// "objects 134: effect 80, enemy Hari 12, player 2, ...; rings 40". A kind is
// the name its maker gave (GM_OBJ_WORK::kindName: a type row's name, or
// "player", "effect", ...), else its task's name, else "unnamed".
#pragma once

// Called by the object system every frame; writes its line on every 60th.
void gmObjTraceCount();
