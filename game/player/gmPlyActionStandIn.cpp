#include "game/player/gmPlyActionStandIn.h"

#include <string>

#include "game/player/gmPlyWork.h"
#include "platform/plCallLog.h"

namespace {

void plyActionLog(const char* name, const GM_PLY_WORK* p, const std::string& args = {}) {
  std::string line(name);
  line.append(" ").append(std::to_string(p ? p->slot : -1));
  if (!args.empty()) line.append(" ").append(args);
  plCallLog(line);
}

}  // namespace

void gmPlyLockOn(GM_PLY_WORK* p) { plyActionLog("gmPlyLockOn", p); }
int gmPlyCoopCheckRoom(GM_PLY_WORK* p) {
  plyActionLog("gmPlyCoopCheckRoom", p);
  return 1;
}
void gmPlyFallMainCoop(GM_PLY_WORK* p) { plyActionLog("gmPlyFallMainCoop", p); }
void gmPlyAttachJumpBall(GM_PLY_WORK* p) { plyActionLog("gmPlyAttachJumpBall", p); }
void gmPlyAttachSpinBall(GM_PLY_WORK* p, int32_t type) { plyActionLog("gmPlyAttachSpinBall", p, std::to_string(type)); }
void gmPlyAttachSpinTrail(GM_PLY_WORK* p) { plyActionLog("gmPlyAttachSpinTrail", p); }
void gmPlyAttachBurner(GM_PLY_WORK* p, int32_t mode, int32_t value, int32_t frames, const char* cue) {
  std::string args = std::to_string(mode);
  args.append(" ").append(std::to_string(value)).append(" ").append(std::to_string(frames));
  if (cue) args.append(" ").append(cue);
  plyActionLog("gmPlyAttachBurner", p, args);
}
int gmPlyHasBurner(const GM_PLY_WORK*) { return 0; }
void gmPlyTrailEmit(GM_PLY_WORK* p, int32_t style) { plyActionLog("gmPlyTrailEmit", p, std::to_string(style)); }
