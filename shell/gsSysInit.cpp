#include "shell/gsSysInit.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyFile.h"
#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "framework/kyRenderRequest.h"
#include "shell/aoAsg.h"
#include "shell/aoStorage.h"
#include "shell/gsBuiltinArchive.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsStageStart.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"

namespace {
void gsShaderLoadMain(GS_TASK_HEAD* head);
void gsSysInitMain(GS_TASK_HEAD* head);
KY_TCB* gsInitTaskCreate();
int gsInitTaskDestroy(KY_TCB* task);
// The steps of "gsInit", in order.
void gsInitStep1(GS_STEP_RECORD* rec);
void gsInitStep2(GS_STEP_RECORD* rec);
void gsInitStep3(GS_STEP_RECORD* rec);
void gsInitStep4(GS_STEP_RECORD* rec);
void gsInitStep5(GS_STEP_RECORD* rec);
void gsInitStep6(GS_STEP_RECORD* rec);
void gsInitStep7(GS_STEP_RECORD* rec);
void gsInitStep8(GS_STEP_RECORD* rec);
void gsInitStep9(GS_STEP_RECORD* rec);
void gsInitStep10(GS_STEP_RECORD* rec);
void gsInitStep11(GS_STEP_RECORD* rec);
void gsInitStep12(GS_STEP_RECORD* rec);
void gsInitStep13(GS_STEP_RECORD* rec);

// "GS_SYS_INIT" and "GS_SHADER_LOAD": group 0 (user word 1), never paused.
constexpr uint16_t kSysInitPriority = 0x1000;
constexpr uint16_t kNoPause = 0xFFFF;
// The layout player's pools: items, nodes, pairs, levels.
constexpr int kLayoutItems = 512, kLayoutNodes = 768, kLayoutPairs = 256, kLayoutLevels = 32;

// The --stage boot: pad 0 plays player 1; the exits into the game and into
// the special-stage entry.
constexpr int kStageBootPad = 0;
constexpr int kExitStageBootGame = 5;
constexpr int kExitStageBootSpecial = 6;

int32_t gShaderState = kGsShaderNotStarted;
KY_FILE_REQUEST* gShaderRequest = nullptr;
KY_REQUEST_TICKET gShaderTicket = -1;
GS_TASK_HEAD* gShaderTask = nullptr;
KY_ARCHIVE* gShaderArchive = nullptr;

KY_TCB* gInitTask = nullptr;
void* gFixLoad = nullptr;
KY_ARCHIVE* gBuiltin = nullptr;
bool gPoolsMade = false;

const GS_SYS_HOOKS& hooks() {
  return gsSysHooks();
}

void clearWord(GS_GAME_WORD word) {
  if (hooks().clearWord) hooks().clearWord(word);
}

// The shader load is over, with or without an archive.
void shaderLoadDone(GS_TASK_HEAD* head) {
  gShaderState = kGsShaderDone;
  gShaderTask = nullptr;
  kyTaskEnd(head->task);
}

// Copies the built-in archive into the data region (relocation works only
// there) and relocates it, once per run.
void relocateBuiltin() {
  if (gBuiltin) return;
  const std::vector<uint8_t>& bytes = gsBuiltinArchiveBytes();
  uint32_t size = static_cast<uint32_t>(bytes.size());
  void* block = kyHeapAlloc(kyAlignUp(size, 64), 0);
  if (!block) {
    kyDebugPrintf("The built-in archive has no room in the heap.\n");
    return;
  }
  std::memcpy(block, bytes.data(), size);
  if (kyDataRelocate(block, size) != 1) {
    kyDebugPrintf("The built-in archive could not be relocated.\n");
    kyHeapFree(block);
    return;
  }
  gBuiltin = static_cast<KY_ARCHIVE*>(block);
}

void nextStep(GS_STEP_RECORD* rec, GS_STEP_FN step) {
  rec->step = step;
}

}  // namespace

int32_t gsShaderLoadState() {
  return gShaderState;
}

KY_ARCHIVE* gsShaderArchiveBuffer() {
  return gShaderArchive;
}

void gsShaderArchiveFree() {
  if (!gShaderArchive) return;
  kyShaderArchiveSet(nullptr);
  kyHeapFree(gShaderArchive);
  gShaderArchive = nullptr;
}

KY_ARCHIVE* gsBuiltinArchive() {
  return gBuiltin;
}

bool gsLayoutPoolsMade() {
  return gPoolsMade;
}

// --- the scene -------------------------------------------------------------

void gsSysInitScene(void*) {
  gsTaskCreate("GS_SYS_INIT", 0, gsSysInitMain, nullptr, 0, kNoPause, kSysInitPriority, 0);
  // The shader archive is loaded once per run: a second entry into this
  // scene finds it loaded (or loading) and only runs "gsInit" again.
  if (gShaderState != kGsShaderNotStarted) return;
  gShaderState = kGsShaderLoading;
  gShaderTask = gsTaskCreate("GS_SHADER_LOAD", 0, gsShaderLoadMain, nullptr, 0, kNoPause, kSysInitPriority, 0);
  // The archive stays until shut-down: keep it at the heap's high end.
  kyFileSetHeapMode(1);
  gShaderRequest = kyFileRequest(kGsShaderArchivePath, nullptr, nullptr);
  kyFileSetHeapMode(0);
}

namespace {
// Main callback of "GS_SHADER_LOAD".
void gsShaderLoadMain(GS_TASK_HEAD* head) {
  if (gShaderState == kGsShaderLoading) {
    KY_FILE_REQUEST* req = gShaderRequest;
    bool noRequest = req == kKyFileNoRequest || req == nullptr;
    if (!noRequest && req->state != kKyFileLoaded && req->state != kKyFileFailed) return;
    gShaderRequest = nullptr;
    // A missing or unreadable archive must not hold the boot up: the game
    // goes on without the standard shaders.
    if (noRequest || req->state == kKyFileFailed) {
      kyDebugPrintf("%s could not be loaded: going on without shaders.\n", kGsShaderArchivePath);
      kyFileRelease(req);
      shaderLoadDone(head);
      return;
    }
    void* buffer = req->buffer;
    uint32_t size = req->fileSize;
    req->buffer = nullptr;  // the buffer is ours now
    kyFileRelease(req);
    if (kyArchiveRelocate(static_cast<KY_ARCHIVE*>(buffer), size) != 1) {
      kyDebugPrintf("%s is not a usable archive: going on without shaders.\n", kGsShaderArchivePath);
      kyHeapFree(buffer);
      shaderLoadDone(head);
      return;
    }
    gShaderArchive = static_cast<KY_ARCHIVE*>(buffer);
    gShaderState = kGsShaderWaiting;
    gShaderTicket = kyShaderArchiveRequest(gShaderArchive);
    return;
  }
  if (gShaderState == kGsShaderWaiting) {
    if (gShaderTicket >= 0 && !kyRenderRequestDone(gShaderTicket)) return;
    gShaderTicket = -1;
    shaderLoadDone(head);
  }
}

// Main callback of "GS_SYS_INIT": waits for the shader load, then creates "gsInit".
void gsSysInitMain(GS_TASK_HEAD* head) {
  if (gShaderState != kGsShaderDone) return;
  // A full task pool leaves the scene waiting; it tries again next frame.
  if (!gsInitTaskCreate()) return;
  head->main = gsSysInitWait;
}

// With --stage (gsRunStartStage): waits for player 1's set-up (pad 0, the
// save loaded), then starts that stage as a new game and leaves straight for
// the game (a special stage: its entry's loading screen).
void gsStageBootWait(GS_TASK_HEAD* head) {
  if (gsUserSetupObject[0]) return;
  kyTaskEnd(head->task);
  const int32_t stage = gsRunStartStage();
  // The save's progress counts in the stage as it does after the main menu
  // (an explanation already seen is not shown again).
  if (gsSysHooks().netProgressResetLocal) gsSysHooks().netProgressResetLocal();
  gsStageStartNewGame(stage);
  const bool special = stage >= kGsStageSpecialFirst && stage <= kGsStageSpecialLast;
  gsSeqExit(special ? kExitStageBootSpecial : kExitStageBootGame);
  gsSeqSwitch();
}
}  // namespace

void gsSysInitWait(GS_TASK_HEAD* head) {
  if (gInitTask) return;
  if (gsRunStartStage() >= 0) {
    // --stage: the save's player 1 is set up, then the stage starts.
    gsUserSetupCreate(kStageBootPad, 0);
    head->main = gsStageBootWait;
    return;
  }
  kyTaskEnd(head->task);
  int code = 0;
  if (gsRegion == 0) {
    code = 4;
  } else if (gsRegion == 1 && !gsNoticeSkip) {
    code = 1;
  }
  gsSeqExit(code);
  gsSeqSwitch();
}

// --- "gsInit" --------------------------------------------------------------

namespace {
// Clears the game's player words and creates "gsInit" (priority 0) at its
// first step, then the lobby invitation listener. Null when the task pool is
// full (nothing else is done then).
KY_TCB* gsInitTaskCreate() {
  clearWord(kGsWordPlayerCount);
  clearWord(kGsWordPlayerMark0);
  clearWord(kGsWordPlayerMark1);
  KY_TCB* task = gsStepTaskCreate("gsInit", 0, gsInitStep1, gsInitTaskDestroy);
  if (!task) return nullptr;
  gInitTask = task;
  if (hooks().inviteListenerCreate) hooks().inviteListenerCreate();
  return task;
}

// End function of "gsInit".
int gsInitTaskDestroy(KY_TCB* task) {
  if (gInitTask == task) gInitTask = nullptr;
  return 0;
}
}  // namespace

KY_TCB* gsInitTask() {
  return gInitTask;
}

namespace {
void gsInitStep1(GS_STEP_RECORD* rec) {
  gsSysDefaults();
  relocateBuiltin();
  if (hooks().layoutClearGlobals) hooks().layoutClearGlobals();
  gPoolsMade = true;
  if (hooks().layoutPoolsCreate) hooks().layoutPoolsCreate(kLayoutItems, kLayoutNodes, kLayoutPairs, kLayoutLevels);
  if (hooks().layoutRelocate) kyDataRelocateRegister("KYA", hooks().layoutRelocate);
  kyDataRelocateRegister("ASG", aoAsgCheck);
  clearWord(kGsWordInitFlag);
  gsUserResetAll();
  // One frame from opaque white to opaque white: the screen stays white
  // until the first real fade.
  if (hooks().fadeSet) hooks().fadeSet(0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 1.0f);
  nextStep(rec, gsInitStep2);
}

void gsInitStep2(GS_STEP_RECORD* rec) {
  nextStep(rec, gsInitStep3);
}

// Waits for the fixed loading screen's resources. Its load must end: the
// resource reports ready also when its archive is missing.
void gsInitStep3(GS_STEP_RECORD* rec) {
  const GS_SYS_HOOKS& h = hooks();
  if (!h.fixLoadCreate || !h.fixLoadIsReady) {
    nextStep(rec, gsInitStep4);
    return;
  }
  if (gFixLoad && h.fixLoadIsReady(gFixLoad)) {
    nextStep(rec, gsInitStep4);
    return;
  }
  if (!gFixLoad) {
    gFixLoad = h.fixLoadCreate();
    if (!gFixLoad) {
      kyDebugPrintf("The fixed loading screen could not be made: going on without it.\n");
      nextStep(rec, gsInitStep4);
      return;
    }
  }
  if (h.fixLoadStep) h.fixLoadStep(gFixLoad);
}

void gsInitStep4(GS_STEP_RECORD* rec) {
  nextStep(rec, gsInitStep5);
}

void gsInitStep5(GS_STEP_RECORD* rec) {
  clearWord(kGsWordInitStep5);
  nextStep(rec, gsInitStep6);
}

void gsInitStep6(GS_STEP_RECORD* rec) {
  clearWord(kGsWordInitStep6);
  nextStep(rec, gsInitStep7);
}

void gsInitStep7(GS_STEP_RECORD* rec) {
  gsMainPadIndex = -1;
  gsSubPadIndex = -1;
  aoStorage::Init();
  if (hooks().noticeForget) hooks().noticeForget();
  nextStep(rec, gsInitStep8);
}

void gsInitStep8(GS_STEP_RECORD* rec) {
  nextStep(rec, gsInitStep9);
}

void gsInitStep9(GS_STEP_RECORD* rec) {
  const GS_SYS_HOOKS& h = hooks();
  bool exists = h.trophyExists && h.trophyExists();
  if (!exists && h.trophyCreate) h.trophyCreate();
  nextStep(rec, gsInitStep10);
}

void gsInitStep10(GS_STEP_RECORD* rec) {
  if (hooks().trophyStart) hooks().trophyStart();
  nextStep(rec, gsInitStep11);
}

void gsInitStep11(GS_STEP_RECORD* rec) {
  nextStep(rec, gsInitStep12);
}

void gsInitStep12(GS_STEP_RECORD* rec) {
  nextStep(rec, gsInitStep13);
}

void gsInitStep13(GS_STEP_RECORD* rec) {
  nextStep(rec, nullptr);  // the task ends at its next run
}
}  // namespace

// --- teardown and services -------------------------------------------------

void gsSysTerm() {
  const GS_SYS_HOOKS& h = hooks();
  kyPadEnableVibration(-1, 0);
  clearWord(kGsWordTermCounter);
  if (h.syncDropChannels) h.syncDropChannels();
  if (h.syncManagerDelete) h.syncManagerDelete();
  if (h.inviteListenerDelete) h.inviteListenerDelete();
  if (h.lobbySessionDelete) h.lobbySessionDelete();
  if (h.noticeDelete) h.noticeDelete();
  if (h.trophyDelete) h.trophyDelete();
  if (h.frontTerm) h.frontTerm();
  if (h.kitTerm) h.kitTerm();
  aoStorage::Term();
  clearWord(kGsWordTermGlobal);
  if (h.layoutPoolsFree) h.layoutPoolsFree();
  gPoolsMade = false;
}

int gsStageKind(int stageNo) {
  static constexpr uint8_t kKinds[18] = {7, 7, 7, 0, 7, 7, 7, 1, 7, 7, 7, 2, 7, 7, 7, 3, 4, 5};
  // Only stages 0 to 17 call this; any other number would read past the table.
  if (stageNo < 0 || stageNo >= 18) return 7;
  return kKinds[stageNo];
}

void gsMarkStageKindCleared() {
  const GS_SYS_HOOKS& h = hooks();
  uint32_t flags = h.leadPlayerFlags ? h.leadPlayerFlags() : 0;
  if (!(flags & kGsLeadSuperForm)) return;
  int kind = gsStageKind(h.stageNo ? h.stageNo() : -1);
  if (kind == 7) return;
  uint16_t bit = static_cast<uint16_t>(1u << kind);
  gsStageMarks[0] |= bit;
  if (gsSubPadIndex >= 0 && gsSubPadIndex < 4) gsStageMarks[1] |= bit;
}

void gsCountPlayerEvent() {
  const GS_SYS_HOOKS& h = hooks();
  int pad = h.stagePlayerPad ? h.stagePlayerPad() : -1;
  // The value is an unsigned 16-bit pad index: only pads 0 and 1 count, and
  // "none" (-1) never matches a missing player's -1.
  if (pad < 0 || pad >= 2) return;
  int player = pad == gsMainPadIndex ? 0 : pad == gsSubPadIndex ? 1 : -1;
  if (player < 0 || !h.playerEventMark || !h.playerEventMark(player)) return;
  int n = gsUserCounter(pad) + 1;
  gsUserSetCounter(pad, n < kGsCounterMax ? n : kGsCounterMax);
  clearWord(player == 0 ? kGsWordPlayerMark0 : kGsWordPlayerMark1);
}

void gsSysInitReset() {
  gsShaderArchiveFree();
  if (gBuiltin) kyHeapFree(gBuiltin);
  gBuiltin = nullptr;
  gShaderState = kGsShaderNotStarted;
  gShaderRequest = nullptr;
  gShaderTicket = -1;
  gShaderTask = nullptr;
  gInitTask = nullptr;
  gFixLoad = nullptr;
  gPoolsMade = false;
}
