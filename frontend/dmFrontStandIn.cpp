#include "frontend/dmFrontStandIn.h"

#include "platform/plCallLog.h"
#include "ui/dmKitHooks.h"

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

}  // namespace

void dmFrontKitHooksFill(DM_KIT_HOOKS* hooks) {
  hooks->titleSoundLoad = titleSoundLoad;
  hooks->titleSoundReady = titleSoundReady;
  hooks->titleSoundRelease = titleSoundRelease;
  hooks->titleSoundGone = titleSoundGone;
  // The screens of kinds 6 to 18 are not built yet: no descriptors, so
  // their kinds count as ready and released.
  hooks->preloadDescribe = nullptr;
}
