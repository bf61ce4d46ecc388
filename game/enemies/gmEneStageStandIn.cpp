/*
 * Logs each stage set-up or release request with its stage and routine number, and installs that
 * logger as the enemy routine hook.
 */
#include "game/enemies/gmEneStageStandIn.h"

#include <string>

#include "game/objects/gmStageHooks.h"
#include "platform/plCallLog.h"

void gmEneStageSetup(int32_t stage, int32_t n, int32_t release) {
  plCallLog(std::string(release ? "gmEneStageRelease " : "gmEneStageSetup ") + std::to_string(stage) + " " +
            std::to_string(n));
}

void gmEneStageHooksFill(GM_STAGE_HOOKS* h) { h->routine[kGmPartEnemies] = gmEneStageSetup; }
