#include "shell/gsCloseSave.h"

#include "framework/kyPad.h"
#include "shell/aoStorage.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUserSetup.h"

namespace {

int gCloseSavePlayer = -1;  // the player whose save this close started, else -1

}  // namespace

void gsCloseSaveBegin() {
  gCloseSavePlayer = -1;
}

int gsCloseSaveStep() {
  if (gCloseSavePlayer >= 0) {
    if (!gsUserSaveTake(gCloseSavePlayer)) return 0;
    gCloseSavePlayer = -1;
  }
  // Another save (the save scene's) finishes first; whatever it leaves
  // unwritten is picked up below.
  if (!aoStorage::Initialised()) return 1;
  if (aoStorage::Operation() != kAoStorageIdle) return 0;
  for (int player = 0; player < 2; ++player) {
    if (!gsUserSaveDirty(player)) continue;
    const int pad = player == 0 ? gsMainPadIndex : gsSubPadIndex;
    if (!aoStorage::Save(&gsSysRecord.save.player[player], pad)) {
      aoStorage::ClearError();  // busy after all: next frame
      return 0;
    }
    gCloseSavePlayer = player;
    return 0;
  }
  return 1;
}
