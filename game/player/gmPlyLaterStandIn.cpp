#include "game/player/gmPlyLaterStandIn.h"

#include "game/player/gmPlyHooks.h"
#include "platform/plCallLog.h"

void gmPlyObjRestartValues() { plCallLog("gmPlyObjRestartValues"); }
int gmPlyDoubleTargetFind(int32_t id, float* point) { return gmPlyHookCoopPointFind(id, point); }
