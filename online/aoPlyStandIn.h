// The least of online play that the player calls: the hit note of the stage
// statistics. Online play built later replaces this file.
#pragma once

struct GM_PLY_WORK;
struct GM_PLY_HOOKS;

// Logged: "aoNoteHit <slot>".
void aoNoteHit(GM_PLY_WORK* player);
void aoPlyHooksFill(GM_PLY_HOOKS* hooks);
