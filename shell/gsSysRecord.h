// The system record: one global that lives for the whole run, with the view
// sizes the 2D code reads and the save data of both players.
#pragma once
#include <cstdint>

#include "shell/gsSaveData.h"

// Both players' save records, each with its copy as last saved or loaded and
// its save enable (a player whose enable is 0 is never saved).
struct GS_SYS_SAVE {
  GS_SAVE_DATA player[2];  // 0 the main player, 1 the sub player
  GS_SAVE_DATA mainCopy;
  uint32_t mainSaveEnable;  // directly behind the main copy
  GS_SAVE_DATA subCopy;
  uint8_t subSaveEnable;
};

struct GS_SYS_RECORD {
  uint32_t reserved[2];
  float viewWidth;   // 1280 on a wide display, 960 otherwise
  float viewHeight;  // 720
  float width2;      // 1280
  float height2;     // 720
  int32_t one;       // 1
  uint32_t zero[14];
  GS_SYS_SAVE save;
};

extern GS_SYS_RECORD gsSysRecord;
// The shell's hold flag; the game only silences pad vibration while it is set.
extern int32_t gsSysHold;

// Clears the whole record, sets the values above (the view width from the
// screen record's widescreen flag) and resets the save data (gsUserResetAll).
void gsSysRecordReset(GS_SYS_RECORD* record);
