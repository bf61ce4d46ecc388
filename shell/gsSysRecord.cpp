/*
 * Holds the global system record and puts it into its start state.
 */
#include "shell/gsSysRecord.h"

#include <cstring>

#include "framework/kyScreen.h"
#include "shell/gsUserSetup.h"

GS_SYS_RECORD gsSysRecord;
int32_t gsSysHold = 0;

void gsSysRecordReset(GS_SYS_RECORD* record) {
  std::memset(record, 0, sizeof *record);
  record->viewWidth = kyScreen.widescreen ? 1280.0f : 960.0f;
  record->viewHeight = 720.0f;
  record->width2 = 1280.0f;
  record->height2 = 720.0f;
  record->one = 1;
  // Runs after the memset, which also wipes the save data.
  gsUserResetAll();
}
