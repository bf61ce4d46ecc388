// The least of the special stage that the player calls: the manager's state,
// which is the course controller's status word (ssCourseCtrl.h).
// The special stage built later replaces this file.
#pragma once
#include <cstdint>

struct GM_PLY_HOOKS;

// 0 until the special stage's manager comes.
int32_t ssMgrState();
void ssPlyHooksFill(GM_PLY_HOOKS* hooks);
