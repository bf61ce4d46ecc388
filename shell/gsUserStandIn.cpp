// STAND-IN for the reset of the save data (see shell/gsUser.h): replaced by
// the save records.
#include "shell/gsUser.h"

#include <cstring>

#include "platform/plCallLog.h"
#include "shell/gsSysRecord.h"

void gsUserResetAll() {
  plCallLogAdd("gsUserResetAll");
  GS_SYS_SAVE& s = gsSysRecord.save;
  std::memset(&s.player, 0, sizeof s.player);
  s.mainCopy = s.player[0];
  s.subCopy = s.player[1];
  s.mainSaveEnable = 0;
  s.subSaveEnable = 0;
}
