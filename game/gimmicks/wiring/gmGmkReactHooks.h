// The gimmick entries that the carrying and path-taking reactions drive
// (the gravity target, the pushable rock's wobble and roll, the light ring's
// hold step, the jet column's segment count, the card carrier's hold and the
// water slider's start), filled into the player's hook table.
#pragma once

struct GM_PLY_HOOKS;

void gmGmkReactHooksFill(GM_PLY_HOOKS* hooks);
