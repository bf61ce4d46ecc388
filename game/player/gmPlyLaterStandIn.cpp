#include "game/player/gmPlyLaterStandIn.h"

#include <string>

#include "game/player/gmPlyHooks.h"
#include "game/player/gmPlyWork.h"
#include "platform/plCallLog.h"

namespace {

void plyLaterLog(const char* name, const GM_PLY_WORK* p) {
  plCallLog(std::string(name) + " " + std::to_string(p ? p->slot : -1));
}

}  // namespace

void gmPlyObjRestartValues() { plCallLog("gmPlyObjRestartValues"); }
void gmPlyEffRipple(GM_PLY_WORK* p) { plyLaterLog("gmPlyEffRipple", p); }
int gmPlyDoubleTargetFind(int32_t id, float* point) { return gmPlyHookCoopPointFind(id, point); }
