#include "frontend/dmFrontStandIn.h"

#include "framework/kyDebug.h"
#include "game/manager/gmSysStandIn.h"
#include "platform/plCallLog.h"
#include "shell/gsSeq.h"
#include "ui/dmKitHooks.h"

int32_t gmPlayedStages[kDmPlayedStageCount] = {};

namespace {

constexpr int kSeqSessionStart = 16;

bool stageInTable(int stage) {
  return stage >= 0 && stage < kDmPlayedStageCount;
}

}  // namespace

void dmWorldMapStart() {
  plCallLog("dmWorldMapStart");
  if (gmIsOnlinePlay()) {
    gsSeqSetNext(kSeqSessionStart);
  } else {
    static bool said = false;
    if (!said) {
      said = true;
      kyDebugPrintf("The world map is not built yet: the game follows with exit code 0.\n");
    }
    gsSeqExit(0);
  }
  gsSeqSwitch();
}

void dmFrontKitHooksFill(DM_KIT_HOOKS* hooks) {
  hooks->worldMapStart = dmWorldMapStart;
  hooks->playedStage = [](int stage) { return stageInTable(stage) ? static_cast<int>(gmPlayedStages[stage]) : 0; };
  hooks->playedStageSet = [](int stage) {
    if (stageInTable(stage)) gmPlayedStages[stage] = 1;
  };
}
