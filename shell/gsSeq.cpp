#include "shell/gsSeq.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyDebugRepeat.h"
#include "framework/kyTrace.h"

GS_SEQ_STATE gsSeqState;

namespace {

// Entry names by number, in table order.
constexpr const char* kEntryNames[kGsSeqEntryCount] = {
    "",                 "gsSysInitScene",      "dmMakerLogo",   "dmTitle",
    "dmMainMenu",       "dmSaveScene",         "gmGameStart",   "gmSpecialStageEnter",
    "dmMainMenu2",      "dmProductLogo",       "dmBootNotice2", "dmLanguageNotice",
    "dmBootNotice",     "gmScriptModeStart",   "dmNextStageScene", "ssMainScene",
    "dmSessionStart",   "",                    "gmNetCompulsionCreate", "dmLegalWarning",
};

bool gPlaceholderSaid[kGsSeqEntryCount];
GS_SEQ_OBSERVER gObserver = nullptr;
GS_TASK_HEAD* gSeqTask = nullptr;
bool gClosed = false;
uint32_t gSwitchCount = 0;

// The create function of an entry whose scene was not installed (the
// program installs every one; a test may install a few): it passes straight
// on to its successor.
void placeholderScene(void*) {
  int n = gsSeqState.currentNo;
  if (n >= 0 && n < kGsSeqEntryCount && !gPlaceholderSaid[n]) {
    gPlaceholderSaid[n] = true;
    kyDebugPrintf("Scene %d (%s) is not installed: it ends with exit code 0.\n", n, kEntryNames[n]);
  }
  gsSeqExit(0);
  gsSeqSwitch();
}

constexpr GS_SEQ_ENTRY entry(int16_t n0 = 0, int16_t n1 = 0, int16_t n2 = 0, int16_t n3 = 0, int16_t n4 = 0,
                             int16_t n5 = 0, int16_t n6 = 0, int16_t n7 = 0, int16_t n8 = 0) {
  return GS_SEQ_ENTRY{placeholderScene, nullptr, nullptr, nullptr, nullptr, {n0, n1, n2, n3, n4, n5, n6, n7, n8}};
}

const GS_SEQ_ENTRY kTableStart[kGsSeqEntryCount] = {
    // 0: empty, current before the first switch
    GS_SEQ_ENTRY{},
    // 1: system initialisation (exits 5, 6: the --stage boot)
    entry(kGsSceneMakerLogo, kGsSceneRatingLogo, kGsSceneTitle, kGsSceneNone, kGsSceneLegalWarning, kGsSceneGame,
          kGsSceneSpecialEnter),
    // 2: maker logo
    entry(kGsSceneProductLogo),
    // 3: title
    entry(kGsSceneMainMenu, kGsSceneMakerLogo, kGsSceneSessionEnd, kGsSceneGame, kGsSceneGame, kGsSceneGame),
    // 4: main menu
    entry(kGsSceneTitle, kGsSceneScriptMode, kGsSceneMainMenu2, kGsSceneTitle, kGsSceneSave, kGsSceneSessionEnd,
          kGsSceneNone, kGsSceneGame, kGsSceneSpecialEnter),
    // 5: save step before the world map
    entry(kGsSceneGame, kGsSceneSpecialEnter, kGsSceneMainMenu, kGsSceneMainMenu, kGsSceneTitle, kGsSceneScriptMode,
          kGsSceneSessionEnd, kGsSceneSessionStart),
    // 6: the game
    entry(kGsSceneSave, kGsSceneGame, kGsSceneSessionStart, kGsSceneSpecialEnter, kGsSceneMainMenu,
          kGsSceneSessionEnd, kGsSceneScriptMode, kGsSceneNextStage, kGsSceneMainMenu2),
    // 7: special-stage entry
    entry(kGsSceneSpecialStage),
    // 8: main menu, second form
    entry(kGsSceneTitle, kGsSceneScriptMode, kGsSceneMainMenu2, kGsSceneTitle, kGsSceneSave, kGsSceneSessionEnd,
          kGsSceneNone, kGsSceneGame, kGsSceneSpecialEnter),
    // 9: product logo
    entry(kGsSceneTitle),
    // 10: boot notice
    entry(kGsSceneMakerLogo),
    // 11: notice chosen by language
    entry(kGsSceneMakerLogo),
    // 12: boot notice
    entry(kGsSceneRatingLogo),
    // 13: cut-scene mode
    entry(kGsSceneGame),
    // 14: next stage
    entry(kGsSceneGame, kGsSceneSessionEnd, kGsSceneScriptMode, kGsSceneSpecialEnter),
    // 15: special stage
    entry(kGsSceneSessionEnd, kGsSceneNextStage, kGsSceneSave, kGsSceneSessionStart),
    // 16: online session start
    entry(kGsSceneMainMenu, kGsSceneSessionEnd),
    // 17: unused
    GS_SEQ_ENTRY{},
    // 18: forced end of an online session
    entry(kGsSceneTitle, kGsSceneMainMenu, kGsSceneMainMenu, kGsSceneMainMenu2),
    // 19: legal warning
    entry(kGsSceneMakerLogo),
};

bool validEntry(int n) {
  return n > 0 && n < kGsSeqEntryCount;
}

}  // namespace

GS_SEQ_ENTRY gsSeqTable[kGsSeqEntryCount] = {
    kTableStart[0],  kTableStart[1],  kTableStart[2],  kTableStart[3],  kTableStart[4],
    kTableStart[5],  kTableStart[6],  kTableStart[7],  kTableStart[8],  kTableStart[9],
    kTableStart[10], kTableStart[11], kTableStart[12], kTableStart[13], kTableStart[14],
    kTableStart[15], kTableStart[16], kTableStart[17], kTableStart[18], kTableStart[19],
};

const char* gsSeqEntryName(int n) {
  return (n >= 0 && n < kGsSeqEntryCount) ? kEntryNames[n] : "";
}

void gsSeqSetCreate(int n, GS_SEQ_CREATE create) {
  if (!validEntry(n) || !kTableStart[n].create) return;
  gsSeqTable[n].create = create ? create : placeholderScene;
}

void gsSeqResetCreates() {
  for (int n = 0; n < kGsSeqEntryCount; ++n) gsSeqTable[n].create = kTableStart[n].create;
  std::memset(gPlaceholderSaid, 0, sizeof gPlaceholderSaid);
}

void gsSeqSetObserver(GS_SEQ_OBSERVER observer) {
  gObserver = observer;
}

GS_TASK_HEAD* gsSeqTaskCreate() {
  gSeqTask = gsTaskCreate("SY_EVT_SYS", 14, gsSeqMain, nullptr, 0, 0xFFFF, 0x100, 0);
  if (!gSeqTask) return nullptr;
  std::memset(&gsSeqState, 0, sizeof gsSeqState);
  gsSeqState.table = gsSeqTable;
  gsSeqState.count = kGsSeqEntryCount;
  gsSeqState.current = &gsSeqTable[0];
  gsSeqState.currentNo = 0;
  gsSeqState.pending = &gsSeqTable[1];
  gsSeqState.pendingNo = 1;
  gsSeqState.armed = 1;
  gClosed = false;
  return gSeqTask;
}

void gsSeqExit(int code) {
  // An exit code outside the successor list would read past it: take it as 0.
  if (code < 0 || code >= kGsSeqExitCodes) code = 0;
  const GS_SEQ_ENTRY* cur = gsSeqState.current;
  if (cur->next[code] == 0) code = 0;
  gsSeqState.lastExit = static_cast<int16_t>(code);
  int n = cur->next[code];
  if (validEntry(n)) {
    gsSeqState.pendingNo = static_cast<int16_t>(n);
    gsSeqState.pending = &gsSeqTable[n];
  }
}

void gsSeqSetNext(int n) {
  const GS_SEQ_ENTRY* cur = gsSeqState.current;
  int choice = cur->next[0];
  for (int i = 0; i < kGsSeqSearchSlots && cur->next[i] != 0; ++i) {
    if (cur->next[i] == n) {
      choice = n;
      break;
    }
  }
  if (validEntry(choice)) {
    gsSeqState.pendingNo = static_cast<int16_t>(choice);
    gsSeqState.pending = &gsSeqTable[choice];
  }
}

void gsSeqSwitch() {
  if (gsSeqState.pendingNo < 0) {
    int n = gsSeqState.current->next[0];
    gsSeqState.pendingNo = static_cast<int16_t>(n);
    gsSeqState.pending = &gsSeqTable[validEntry(n) ? n : 0];
  }
  gsSeqState.armed = 1;
  gsSeqState.argFlag = 0;
  std::memset(gsSeqState.args, 0, sizeof gsSeqState.args);
}

void gsSeqClose() {
  gClosed = true;
}

void gsSeqReopen() {
  gClosed = false;
}

uint32_t gsSeqSwitchCount() {
  return gSwitchCount;
}

void gsSeqMain(GS_TASK_HEAD*) {
  if (!gsSeqState.armed || gClosed) return;
  const GS_SEQ_ENTRY* old = gsSeqState.current;
  if (old->leave) old->leave();
  if (old->leave2) old->leave2();
  int from = gsSeqState.currentNo;
  int to = gsSeqState.pendingNo;
  // A pending number outside the table (only reachable when the current
  // entry has no successor at all) falls back to the empty entry 0.
  if (to < 0 || to >= kGsSeqEntryCount) to = 0;
  gsSeqState.previousNo = static_cast<int16_t>(from);
  gsSeqState.currentNo = static_cast<int16_t>(to);
  gsSeqState.pendingNo = -1;
  gsSeqState.pending = nullptr;
  GS_SEQ_ENTRY* now = &gsSeqTable[to];
  gsSeqState.current = now;
  if (now->next[1] <= 0 && validEntry(now->next[0])) {
    gsSeqState.pendingNo = now->next[0];
    gsSeqState.pending = &gsSeqTable[now->next[0]];
  }
  gsSeqState.armed = 0;
  ++gSwitchCount;
  // Lines that repeated during the scene give their counts before the next.
  kyDebugRepeatFlush();
  kyTraceStatesReset();
  if (gObserver) gObserver(from, to, gsSeqState.lastExit);
  if (now->enter) now->enter();
  if (now->create) now->create(gsSeqState.argFlag ? gsSeqState.args : nullptr);
}
