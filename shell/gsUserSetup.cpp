#include "shell/gsUserSetup.h"

#include "platform/plCallLog.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"

void gsUserResetAll() {
  // Start-up and system initialisation reach the records here; the order
  // tests watch for this line.
  plCallLog("gsUserResetAll");
  gsUserResetPlayer(0);
  gsUserResetPlayer(1);
}

void gsUserResetPlayer(int player) {
  GS_SYS_SAVE& s = gsSysRecord.save;
  if (player == 0) {
    gsUserReset(&s.player[0]);
    s.mainCopy = s.player[0];
    s.mainSaveEnable = 0;
  } else if (player == 1) {
    gsUserReset(&s.player[1]);
    s.subCopy = s.player[1];
    s.subSaveEnable = 0;
  }
}
