// Online play's slots of the special stage's hooks (special_stage/online/ssHooks.h).
#pragma once

struct SS_HOOKS;
void aoSsHooksFill(SS_HOOKS* hooks);
