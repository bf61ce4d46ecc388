#include "frontend/dmFrontStandIn.h"

#include "framework/kyDebug.h"
#include "game/manager/gmSysStandIn.h"
#include "platform/plCallLog.h"
#include "shell/gsSeq.h"
#include "ui/dmKitHooks.h"

int32_t gmPlayedStages[kDmPlayedStageCount] = {};

namespace {

// The title sound holder until the title screen is built: it exists from the
// first load on and counts as loaded at once; nothing is played.
bool gTitleSoundExists = false;

void titleSoundLoad() {
  if (gTitleSoundExists) return;
  plCallLog("dmTitleSoundLoad");
  gTitleSoundExists = true;
}

int titleSoundReady() {
  return gTitleSoundExists ? 1 : 0;
}

void titleSoundRelease() {
  if (!gTitleSoundExists) return;
  plCallLog("dmTitleSoundRelease");
  gTitleSoundExists = false;
}

int titleSoundGone() {
  return gTitleSoundExists ? 0 : 1;
}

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
  hooks->titleSoundLoad = titleSoundLoad;
  hooks->titleSoundReady = titleSoundReady;
  hooks->titleSoundRelease = titleSoundRelease;
  hooks->titleSoundGone = titleSoundGone;
  // The screens of kinds 6 to 18 are not built yet: no descriptors, so
  // their kinds count as ready and released.
  hooks->preloadDescribe = nullptr;
  hooks->worldMapStart = dmWorldMapStart;
  hooks->playedStage = [](int stage) { return stageInTable(stage) ? static_cast<int>(gmPlayedStages[stage]) : 0; };
  hooks->playedStageSet = [](int stage) {
    if (stageInTable(stage)) gmPlayedStages[stage] = 1;
  };
}
