// Online play's slots of the shell's system hooks (the invitation listener,
// the achievement client, the teardown of the session and the sync layer)
// and of the layout kit's hooks (matching, invitation, online side, the
// co-op progress flags), and of the front end's hooks (the rest of the
// exchanged progress records, the persona name).
#pragma once

struct GS_SYS_HOOKS;
struct DM_KIT_HOOKS;
struct DM_FRONT_HOOKS;

void aoSysHooksFill(GS_SYS_HOOKS* hooks);
void aoKitHooksFill(DM_KIT_HOOKS* hooks);
void aoFrontHooksFill(DM_FRONT_HOOKS* hooks);
