/*
 * Builds one log line from a name, the player's slot (-1 for a null player) and optional
 * arguments: slot 0 gives "gmPlyFallMainCoop 0".
 */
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

void gmPlyFallMainCoop(GM_PLY_WORK* p) { plyActionLog("gmPlyFallMainCoop", p); }
