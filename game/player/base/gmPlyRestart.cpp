/*
 * Clears the object system's wind and restart flag, and passes the double-move target lookup to a
 * hook.
 */
#include "game/player/base/gmPlyRestart.h"

#include "game/player/base/gmPlyHooks.h"
#include "game/objects/gmObjSys.h"

void gmPlyObjRestartValues() {
  gmObjSys.wind[0] = 0.0f;
  gmObjSys.wind[1] = 0.0f;
  gmObjSys.sysFlags &= ~kGmSysPlayerRestart;
}
int gmPlyDoubleTargetFind(int32_t id, float* point) { return gmPlyHookCoopPointFind(id, point); }
