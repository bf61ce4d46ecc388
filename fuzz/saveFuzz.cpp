// The save record as the storage worker reads it: a record is taken only at
// its exact size and when its values are possible ones, is written back byte
// for byte, and the rules then read it
// (options, stage queries, progress) as the game does after a load.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/kyPad.h"
#include "fuzz/fuzzSupport.h"
#include "shell/gsSaveData.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input;
  GS_SAVE_DATA record{};
  if (!gsSaveDataRead(data, size, &record)) return 0;
  uint8_t back[kGsSaveDataSize];
  gsSaveDataWrite(record, back);
  if (std::memcmp(back, data, kGsSaveDataSize) != 0) {
    std::fprintf(stderr, "save fault: the record is not written back as it was read\n");
    std::abort();
  }
  if (gsSaveDataCheck(record)) return 0;
  GS_SAVE_DATA* main = gsUserRecordOfPad(gsMainPadIndex);
  if (!main) return 0;
  *main = record;
  gsUserLoadOptions();
  for (int stage = -1; stage <= 40; ++stage) {
    gsUserIsStageOpen(stage, gsMainPadIndex);
    gsUserIsStageCleared(gsMainPadIndex, stage, 0);
    gsUserIsStageCleared(gsMainPadIndex, stage, 1);
    gsUserIsStageClearedAny(stage, gsMainPadIndex);
    gsUserIsStageMarked(gsMainPadIndex, stage);
    gsUserIsSpecialCleared(gsMainPadIndex, stage);
    gsUserIsActBit(gsMainPadIndex, stage);
    gsUserSpecialReturnStage(gsMainPadIndex, stage);
  }
  for (int n = -1; n <= 30; ++n) gsUserTestFlag(main, n);
  gsUserCounter(gsMainPadIndex);
  gsUserAllSpecialsCleared(gsMainPadIndex);
  gsUserAllActBits(gsMainPadIndex);
  gsUserUpdateProgress();
  gsUserStoreOptions();
  gsSaveDataWrite(*main, back);
  return 0;
}
