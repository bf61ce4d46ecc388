// Recorders of the player's throw and walk entries (gmGmkPly) for the
// gimmick test world: each call writes a call-log line "ply <entry> <slot>
// <args>" and applies only the change the entry makes that the gimmicks read
// back (the launch speeds, the lane hop's state 157, the dash's state 106).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/gimmicks/common/gmGmkPly.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plCallLog.h"

namespace gmktest {

inline std::string gmkMovesArg(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", double(v));
  return b;
}

inline void gmkMovesLine(const char* entry, const GM_PLY_WORK* p, const std::string& args) {
  plCallLog(std::string("ply ") + entry + " " + std::to_string(p ? int(p->slot) : -1) + " " + args);
}

inline void gmkRecordMoves(GM_GMK_PLY& m) {
  m.launch = [](GM_PLY_WORK* p, float vx, float vy, int setMotion) {
    gmkMovesLine("launch", p, gmkMovesArg(vx) + " " + gmkMovesArg(vy) + " " + std::to_string(setMotion));
    p->obj.speed.x = vx;
    p->obj.speed.y = vy;
  };
  m.hopLaunch = [](GM_PLY_WORK* p, uint8_t turn, float vx) {
    gmkMovesLine("hopLaunch", p, std::to_string(int(turn)) + " " + gmkMovesArg(vx));
    p->state = 157;
    p->obj.speed.x = vx;
    p->obj.speed.y = -8.0f;
  };
  m.dashPanelBoost = [](GM_PLY_WORK* p, int32_t variant) {
    gmkMovesLine("dashPanelBoost", p, std::to_string(variant));
    p->state = 106;
  };
  m.capsuleClear = [](GM_PLY_WORK* p, float x, float y, int presser) {
    gmkMovesLine("capsuleClear", p, gmkMovesArg(x) + " " + gmkMovesArg(y) + " " + std::to_string(presser));
  };
  m.revertForm = [](GM_PLY_WORK* p) { gmkMovesLine("revertForm", p, ""); };
}

}  // namespace gmktest
