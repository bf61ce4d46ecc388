// The player object's callbacks: frame status (input and per-frame checks,
// timers, invincibility), frame control (the state machine, the trail), the
// post, the damage callback of the body box, the lane tests of the
// attack and touch boxes, and the task destroy.
#pragma once
#include "game/player/gmPlyWork.h"

void gmPlyFrameStatus(GM_OBJ_WORK* obj);
void gmPlyFrameControl(GM_OBJ_WORK* obj);
void gmPlyPost(GM_OBJ_WORK* obj);
void gmPlyDamage(GM_HIT_BOX* body, GM_HIT_BOX* attacker);
void gmPlyLaneTest(GM_HIT_BOX* own, GM_HIT_BOX* other);
void gmPlyLaneTest2(GM_HIT_BOX* own, GM_HIT_BOX* other);
int gmPlyReleaseDone(GM_OBJ_WORK* obj);
void gmPlyTaskDestroy(GS_TASK_HEAD* head);
