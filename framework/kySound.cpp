#include "framework/kySound.h"

#include "framework/kyDebug.h"
#include "framework/kyFile.h"
#include "framework/kyTask.h"
#include "platform/plAlloc.h"

namespace {
void kySoundUpdate();

constexpr uint32_t kBlock1Size = 6u << 20;
constexpr uint32_t kBlock2Size = 2u << 20;
constexpr uint32_t kWorkAlign = 8;
constexpr int32_t kRate = 48000;
constexpr int32_t kPlayerChannels = 2;
constexpr const char* kLibraryName = "kyFramework";
// The kit's server step reports the audio object stopped after one step;
// the bound only keeps a kit that never does from hanging shut-down.
constexpr int kStopSteps = 100;

const PlAudioFsConfig kFsConfig = {0, 16, 16, 2, 16, 0, 16, 16, 256};
const PlAudioRendererConfig kDefaultRenderer = {kRate, 128, 100, 2};

KY_SOUND_SYS gSys{};
bool gUp = false;

// Counts the loads and releases of each slot. A "# LOAD CUESHEET #" task
// keeps the count its load was given: once the slot has been emptied or
// loaded anew the counts differ, and the task ends without touching the
// slot (a new sheet may well sit at the old one's address). Never reset, so
// a task left from before a restart of the system cannot match either.
uint32_t gSlotSerial[kKySoundSlots] = {};

struct LoadWork {
  uint32_t serial;
  int32_t slot;
  int32_t bound;  // waits for the package bind too
};
static_assert(sizeof(LoadWork) <= 64, "the load task's work must fit the default manager's work area");

void clearRecord() {
  gSys = KY_SOUND_SYS{};
  gSys.bindId = -1;
}

void pullFromRenderer(void* renderer, float* out, uint32_t frames) {
  plAudioRendererRender(static_cast<PlAudioRenderer*>(renderer), out, frames);
}

void destroyPlayers() {
  for (PlPlayer*& p : gSys.players) {
    plPlayerDestroy(p);
    p = nullptr;
  }
}

void makePlayers() {
  destroyPlayers();
  for (PlPlayer*& p : gSys.players) p = plPlayerCreate(gSys.audio);
}

void dropBinder() {
  if (gSys.bindId >= 0) plUnbind(gSys.bindId);
  gSys.bindId = -1;
  plBinderDestroy(gSys.binder);
  gSys.binder = nullptr;
  plAudioHeapFree(gSys.heap2, gSys.bindWork);
  gSys.bindWork = nullptr;
}

// Empties a slot, leaving its load state as it is; slot 2 takes its players
// and package with it.
void dropSlot(int slot) {
  ++gSlotSerial[slot];
  if (slot == kKySoundMusicSlot) {
    destroyPlayers();
    dropBinder();
  }
  PlCueSheet*& sheet = gSys.cueSheets[slot];
  if (!sheet) return;
  plAudioDetach(gSys.audio, sheet);
  plCueSheetRelease(sheet);
  plCueSheetDestroy(sheet);
  sheet = nullptr;
}

// A load that failed ends with the slot empty, so whoever waits for it goes
// on without the sound instead of waiting for ever.
void failSlot(int slot, const char* what) {
  kyDebugPrintf("kySound: %s \"%s\" did not load; cue-sheet slot %d stays empty\n", what,
                plCueSheetPath(gSys.cueSheets[slot]), slot);
  dropSlot(slot);
}

void boundStep(KY_TCB* task) {
  PlCueSheet* sheet = gSys.cueSheets[kKySoundMusicSlot];
  const int32_t load = sheet ? plCueSheetStatus(sheet) : kPlLoadError;
  const int32_t bind = gSys.bindId >= 0 ? plBindStatus(gSys.bindId) : kPlLoadError;
  gSys.loadStates[kKySoundMusicSlot] = load;
  gSys.bindStatus = bind;
  if (load == kPlLoadError || bind == kPlLoadError) {
    failSlot(kKySoundMusicSlot, load == kPlLoadError ? "the music cue sheet" : "the music package for");
    kyTaskEnd(task);
    return;
  }
  if (load != kPlLoadComplete || bind != kPlLoadComplete) return;
  plCueSheetSetStreamBinder(sheet, gSys.binder);
  plAudioAttach(gSys.audio, sheet);
  makePlayers();
  kyTaskEnd(task);
}

int loadTaskMain(KY_TCB* task) {
  auto* w = static_cast<LoadWork*>(kyTaskWork(task));
  if (!gUp || gSlotSerial[w->slot] != w->serial) {
    kyTaskEnd(task);
    return 0;
  }
  if (w->bound) {
    boundStep(task);
    return 0;
  }
  PlCueSheet* sheet = gSys.cueSheets[w->slot];
  const int32_t status = plCueSheetStatus(sheet);
  gSys.loadStates[w->slot] = status;
  if (status == kPlLoadComplete) {
    // The music sheet is attached once its package is bound.
    if (w->slot != kKySoundMusicSlot) plAudioAttach(gSys.audio, sheet);
    kyTaskEnd(task);
  } else if (status == kPlLoadError) {
    failSlot(w->slot, "the cue sheet");
    kyTaskEnd(task);
  }
  return 0;
}

void createLoadTask(int slot, bool bound, uint16_t priority) {
  KY_TCB* task = kyDefaultTaskManager ? kyTaskCreate(kyDefaultTaskManager, loadTaskMain, nullptr, priority, 0, 0,
                                                     kKySoundLoadTaskName)
                                      : nullptr;
  if (!task) {
    kyDebugPrintf("kySound: no task to watch the load of cue-sheet slot %d\n", slot);
    return;
  }
  auto* w = static_cast<LoadWork*>(kyTaskWork(task));
  w->serial = gSlotSerial[slot];
  w->slot = slot;
  w->bound = bound ? 1 : 0;
}

void teardown() {
  for (uint32_t& serial : gSlotSerial) ++serial;
  plAudioStop(gSys.audio);
  for (int i = 0; i < kStopSteps && plAudioGetStatus(gSys.audio) != PlAudioStatus::Stopped; ++i) {
    plAudioServerStep();
  }
  destroyPlayers();
  dropBinder();
  for (int slot = 0; slot < kKySoundSlots; ++slot) {
    if (!gSys.cueSheets[slot]) continue;
    plAudioDetach(gSys.audio, gSys.cueSheets[slot]);
    plCueSheetRelease(gSys.cueSheets[slot]);
    plCueSheetDestroy(gSys.cueSheets[slot]);
    gSys.cueSheets[slot] = nullptr;
  }
  plAudioDestroy(gSys.audio);
  plAudioOutputStop(gSys.output);
  plAudioOutputSetCallback(gSys.output, nullptr, nullptr);
  plAudioOutputDestroy(gSys.output);
  if (plAudioIsUp()) plAudioTerm();
  plAudioRendererDestroy(gSys.renderer);
  plAudioHeapFree(gSys.heap1, gSys.work1);
  plAudioHeapFree(gSys.heap2, gSys.work2);
  plAudioHeapDestroy(gSys.heap1);
  plAudioHeapDestroy(gSys.heap2);
  plAlignedFree(gSys.block1);
  plAlignedFree(gSys.block2);
  clearRecord();
}

}  // namespace

void kySoundInit(const PlAudioRendererConfig* config) {
  if (gUp) return;
  clearRecord();
  gSys.fsConfig = kFsConfig;
  gSys.block1 = plAlignedAlloc(kBlock1Size, 64);
  gSys.block2 = plAlignedAlloc(kBlock2Size, 64);
  gSys.heap1 = plAudioHeapCreate(gSys.block1, kBlock1Size);
  gSys.heap2 = plAudioHeapCreate(gSys.block2, kBlock2Size);
  const uint32_t fsWork = plAudioFsWorkSize(gSys.fsConfig);
  gSys.work1 = plAudioHeapAlloc(gSys.heap1, fsWork, "kyCriWork_csb", kWorkAlign);
  if (!plAudioInit(gSys.fsConfig, gSys.work1, fsWork)) {
    kyDebugPrintf("kySound: the audio kit cannot start; there is no sound\n");
    teardown();
    return;
  }
  gSys.renderer = plAudioRendererCreate(config ? *config : kDefaultRenderer);
  if (!gSys.renderer) gSys.renderer = plAudioRendererCreate(kDefaultRenderer);
  gSys.output = plAudioOutputCreate(plAudioRendererConfigOf(gSys.renderer));
  plAudioOutputSetCallback(gSys.output, pullFromRenderer, gSys.renderer);
  plAudioOutputStart(gSys.output);
  gSys.audio = plAudioCreate(kLibraryName, gSys.renderer);
  const uint32_t playersWork = plAudioPlayersWorkSize(kKySoundPlayers, kPlayerChannels, kRate);
  if (playersWork < kBlock2Size) gSys.work2 = plAudioHeapAlloc(gSys.heap2, playersWork, "kyCriWork_strm", kWorkAlign);
  gUp = true;
  kyFileSetHooks(KY_FILE_HOOKS{kySoundUpdate});
}

void kySoundTerm() {
  kyFileSetHooks(KY_FILE_HOOKS{});
  teardown();
  gUp = false;
}

namespace {
// The frame step: the kit's server step, the output's step, the audio
// object's status, and the update call of every player not stopped.
void kySoundUpdate() {
  if (!gUp) return;
  plAudioServerStep();
  plAudioOutputStep(gSys.output);
  plAudioGetStatus(gSys.audio);
  for (PlPlayer* p : gSys.players) {
    if (plPlayerStatus(p) != kPlPlayerStopped) plPlayerUpdate(p);
  }
}
}  // namespace

void kySoundCueSheetLoad(const char* path, int slot, uint16_t priority) {
  if (!gUp || slot < 0 || slot >= kKySoundSlots) return;
  dropSlot(slot);
  if (slot == kKySoundMusicSlot) gSys.bindStatus = kPlLoadIdle;
  PlCueSheet* sheet = plCueSheetCreate();
  gSys.cueSheets[slot] = sheet;
  plCueSheetLoadFile(sheet, nullptr, path);
  gSys.loadStates[slot] = plCueSheetStatus(sheet);
  createLoadTask(slot, false, priority);
}

void kySoundCueSheetLoadBound(const char* packagePath, uint16_t priority) {
  if (!gUp) return;
  destroyPlayers();
  dropBinder();
  // The slot's own task gives way: this one watches the sheet as well.
  ++gSlotSerial[kKySoundMusicSlot];
  gSys.binder = plBinderCreate();
  uint32_t size = plBindWorkSize(gSys.binder, packagePath);
  gSys.bindWork = plAudioHeapAlloc(gSys.heap2, size, "kyCriWork_bind", kWorkAlign);
  const uint32_t again = plBindWorkSize(gSys.binder, packagePath);
  if (again != size) {
    plAudioHeapFree(gSys.heap2, gSys.bindWork);
    size = again;
    gSys.bindWork = plAudioHeapAlloc(gSys.heap2, size, "kyCriWork_bind", kWorkAlign);
  }
  gSys.bindId = plBindPackage(gSys.binder, packagePath, gSys.bindWork, size);
  gSys.bindStatus = gSys.bindId >= 0 ? plBindStatus(gSys.bindId) : kPlLoadError;
  createLoadTask(kKySoundMusicSlot, true, priority);
}

void kySoundCueSheetRelease(int slot) {
  if (!gUp || slot < 0 || slot >= kKySoundSlots || !gSys.cueSheets[slot]) return;
  dropSlot(slot);
  gSys.loadStates[slot] = kPlLoadIdle;
  if (slot == kKySoundMusicSlot) gSys.bindStatus = kPlLoadIdle;
}

void kySoundPlay(int player, const char* cue) {
  if (player < 0 || player >= kKySoundPlayers) return;
  PlPlayer* p = gSys.players[player];
  plPlayerStop(p);
  plPlayerSetCueName(p, cue);
  plPlayerStart(p);
}

int32_t kySoundMusicStatus() {
  const int32_t load = gSys.loadStates[kKySoundMusicSlot];
  if (load == kPlLoadError || gSys.bindStatus == kPlLoadError) return kPlLoadError;
  PlCueSheet* sheet = gSys.cueSheets[kKySoundMusicSlot];
  if (!sheet || !gSys.binder) {
    return load == kPlLoadIdle && gSys.bindStatus == kPlLoadIdle ? kPlLoadIdle : kPlLoadLoading;
  }
  const bool loaded = plCueSheetStatus(sheet) == kPlLoadComplete;
  return loaded && plBindStatus(gSys.bindId) == kPlLoadComplete ? kPlLoadComplete : kPlLoadLoading;
}

KY_SOUND_SYS* kySoundSystem() {
  return &gSys;
}
