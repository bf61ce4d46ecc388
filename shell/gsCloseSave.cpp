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
  // The save scene's save may still run. It has no frame left to take its
  // result, so the close takes it as the save scene would have: the record
  // it wrote is not written a second time, and only what changed since goes.
  const bool saving = aoStorage::Operation() == kAoStorageSaving;
  if (!finished(seconds)) return;
  if (saving) gsUserSaveTake(0);
  if (!gsUserSaveDirty(0)) return;
  aoStorage::ClearError();
  if (!aoStorage::Save(&gsSysRecord.save.player[0], gsMainPadIndex)) {
    kyDebugPrintf("Closing: the save could not be started; the program ends without it.\n");
    return;
  }
  if (!finished(seconds)) return;
  gsUserSaveTake(0);
}
