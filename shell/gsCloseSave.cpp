#include "shell/gsCloseSave.h"

#include "framework/kyDebug.h"
#include "framework/kyPad.h"
#include "shell/aoStorage.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUserSetup.h"

namespace {

bool finished(int64_t seconds) {
  if (aoStorage::FinishWithin(seconds)) return true;
  kyDebugPrintf("Closing: the save had not been written after %lld s; the program ends without it.\n",
                static_cast<long long>(seconds));
  return false;
}

}  // namespace

void gsCloseSaveWrite(int64_t seconds) {
  if (!aoStorage::Initialised()) return;
  // The save scene's save may still run; it has no frame left to take its
  // result, so a record it wrote still counts as changed and goes again.
  if (!finished(seconds)) return;
  for (int player = 0; player < 2; ++player) {
    if (!gsUserSaveDirty(player)) continue;
    aoStorage::ClearError();
    const int pad = player == 0 ? gsMainPadIndex : gsSubPadIndex;
    if (!aoStorage::Save(&gsSysRecord.save.player[player], pad)) {
      kyDebugPrintf("Closing: the save could not be started; the program ends without it.\n");
      return;
    }
    if (!finished(seconds)) return;
    gsUserSaveTake(player);
  }
}
