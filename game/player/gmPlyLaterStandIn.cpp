#include "game/player/gmPlyLaterStandIn.h"

#include "game/player/gmPlyHooks.h"
#include "game/objects/gmObjSys.h"

// Stand-in: only the restart flag is cleared; the two restart values are not
// named.
void gmPlyObjRestartValues() { gmObjSys.sysFlags &= ~kGmSysPlayerRestart; }
int gmPlyDoubleTargetFind(int32_t id, float* point) { return gmPlyHookCoopPointFind(id, point); }
