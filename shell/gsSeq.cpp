#include "shell/gsSeq.h"

#include <cstring>

#include "framework/kyDebug.h"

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
    GS_SEQ_ENTRY{},                      // 0: empty, current before the first switch
    entry(2, 10, 3, 0, 19, 6, 7),        // 1: system initialisation (5, 6: the --stage boot)
    entry(9),                            // 2: maker logo
    entry(4, 2, 18, 6, 6, 6),            // 3: title
    entry(3, 13, 8, 3, 5, 18, 0, 6, 7),  // 4: main menu
    entry(6, 7, 4, 4, 3, 13, 18, 16),    // 5: save step before the world map
    entry(5, 6, 16, 7, 4, 18, 13, 14, 8),  // 6: the game
    entry(15),                           // 7: special-stage entry
    entry(3, 13, 8, 3, 5, 18, 0, 6, 7),  // 8: main menu, second form
    entry(3),                            // 9: product logo
    entry(2),                            // 10: boot notice
    entry(2),                            // 11: notice chosen by language
    entry(10),                           // 12: boot notice
    entry(6),                            // 13: cut-scene mode
    entry(6, 18, 13, 7),                 // 14: next stage
    entry(18, 14, 5, 16),                // 15: special stage
    entry(4, 18),                        // 16: online session start
    GS_SEQ_ENTRY{},                      // 17: unused
    entry(3, 4, 4, 8),                   // 18: forced end of an online session
    entry(2),                            // 19: legal warning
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
  if (gObserver) gObserver(from, to, gsSeqState.lastExit);
  if (now->enter) now->enter();
  if (now->create) now->create(gsSeqState.argFlag ? gsSeqState.args : nullptr);
}
