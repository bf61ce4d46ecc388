// The stage loader task and its on-loaded callbacks.
#include "game/objects/gmStageLoad.h"

#include <cstring>
#include <iterator>

#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyFile.h"
#include "framework/kyFileNames.h"
#include "framework/kyInput.h"
#include "framework/kyMalloc.h"
#include "game/objects/gmResTable.h"
#include "shell/gsSysSettings.h"

namespace {
// The entry step and the loader step (each frame).
int32_t gmLoadEntryStep(GM_LOAD_ENTRY* entry);
void gmLoadStep(GS_TASK_HEAD* head);
}  // namespace

GS_TASK_HEAD* gmLoadTask = nullptr;
GM_LOAD_WORK* gmLoadWork = nullptr;

namespace {

constexpr uint16_t kLoadPriority = 0x800;
constexpr int kLoadGroup = 5;  // group mask 0x20
constexpr int32_t kLoadNotRequested = -1;
constexpr int32_t kLoadBbStages[] = {3, 7, 11, 15, 16};
constexpr int kLoadCharListPos = 2;

GM_STAGE_ARCHIVES gArchives{};

// A boss row's load keeps its files apart from the stage's: its boss archive
// in its own block, a slot only when the stage holds none there, a character
// list only when the stage loaded none of that list. Its release frees just
// those, so whatever the stage built from its own files stays valid.
bool gLoadForRow = false;
bool gRowSlot[kGmResSlotLoadedMax];
uint32_t gStageCharLists = 0;  // bit n: list n stored by the stage's load
uint32_t gRowCharLists = 0;    // bit n: list n stored by the row's load

void loadBlockFree(GM_LOADED_BLOCK& b) {
  kyFileNoteGone(b.data);
  kyHeapFree(b.data);
  b = GM_LOADED_BLOCK{};
}

// The entry's buffer now belongs to b (a block held there before is freed).
void loadKeep(GM_LOAD_ENTRY* e, GM_LOADED_BLOCK& b) {
  if (b.data && b.data != e->buffer) {
    kyFileNoteGone(b.data);
    kyHeapFree(b.data);
  }
  b.data = e->buffer;
  b.size = e->size;
  kyFileNoteKept(b.data, b.size, e->path);
  e->buffer = nullptr;
}

// Relocation of a loaded archive; a refused one is left to be freed by the
// step (its slot stays empty).
enum LoadReloc { kRelocNone, kRelocTables, kRelocAll, kRelocData };

// An archive of the lists is a "#KYB" archive: another tag is refused here,
// with the file's name, rather than kept and dropped unseen by its user.
bool loadIsArchive(const GM_LOAD_ENTRY* e) {
  const auto* b = static_cast<const uint8_t*>(e->buffer);
  if (gmIsKyb(b, e->size)) return true;
  char tag[4] = {};
  for (uint32_t i = 0; i < 3 && i + 1 < e->size; ++i) tag[i] = b[i + 1] >= 0x20 && b[i + 1] < 0x7F ? char(b[i + 1]) : '?';
  kyDebugPrintf("GM_LOAD: refused %s: its tag is \"%s\", not \"KYB\"; the stage goes on without it\n", e->path, tag);
  return false;
}

bool loadRelocate(GM_LOAD_ENTRY* e, LoadReloc how) {
  if (how != kRelocData && !loadIsArchive(e)) return false;
  int r = 1;
  switch (how) {
    case kRelocNone: return true;
    case kRelocTables: r = kyArchiveRelocate(static_cast<KY_ARCHIVE*>(e->buffer), e->size); break;
    case kRelocAll: r = kyArchiveRelocateAll(e->buffer, e->size); break;
    case kRelocData: r = kyDataRelocate(e->buffer, e->size); break;
  }
  return r >= 0;
}

void loadKeepRelocated(GM_LOAD_ENTRY* e, GM_LOADED_BLOCK& b, LoadReloc how) {
  if (loadRelocate(e, how)) loadKeep(e, b);
}

// The archive-group words and the resource slots whose files they name.
struct LoadGroupWord {
  int32_t group, word, slot;
};
constexpr LoadGroupWord kLoadGroupWords[] = {{41, 4, 2191}, {41, 5, 2192}};

// The group words of a slot follow what the slot holds.
void loadGroupsFollow(int32_t slot) {
  for (const LoadGroupWord& g : kLoadGroupWords)
    if (g.slot == slot) gArchives.groups[g.group].word[g.word] = gArchives.slot[slot].data;
}

void loadSlotFree(int32_t slot);

// Kept under resource slot = the descriptor's parameter. A row's file for a
// slot the stage holds is dropped: the stage's stays (the same file in the
// lists that share it).
void loadKeepSlot(GM_LOAD_ENTRY* e, LoadReloc how) {
  const int32_t slot = e->desc->param;
  if (slot < 0 || slot >= kGmResSlotLoadedMax) return;
  if (gLoadForRow) {
    if (gArchives.slot[slot].data && !gRowSlot[slot]) return;
    // A row's earlier file there goes with the table's record of it.
    if (gRowSlot[slot]) loadSlotFree(slot);
    if (!loadRelocate(e, how)) return;
    loadKeep(e, gArchives.slot[slot]);
    gRowSlot[slot] = true;
  } else {
    loadKeepRelocated(e, gArchives.slot[slot], how);
  }
  loadGroupsFollow(slot);
}

void loadSlotFree(int32_t slot) {
  gRowSlot[slot] = false;
  GM_LOADED_BLOCK& b = gArchives.slot[slot];
  // The resource table borrowed the block: it forgets it with the block.
  if (b.data) {
    if (GM_RES_SLOT* rs = gmResSlot(slot); rs && rs->data == b.data) *rs = GM_RES_SLOT{};
  }
  loadBlockFree(b);
  loadGroupsFollow(slot);
}

void loadSlotsFree(int32_t first, int32_t last) {
  for (int32_t i = first; i <= last; ++i) loadSlotFree(i);
}

// Stores a character file; false when it was not taken (freed by the step).
bool loadStoreCharacter(GM_LOAD_ENTRY* e) {
  const int32_t list = e->charList;
  const uint32_t bit = list < 32 ? 1u << list : 0u;
  // The stage's own files of a list stay: a row brings only lists it lacks.
  if (gLoadForRow && (gStageCharLists & bit)) return false;
  const auto store = gmStageHooks().charStore;
  if (!store) return false;
  // The file is named for the readers that refuse its bytes; whoever frees
  // the block says it is gone (kyFileNoteGone).
  kyFileNoteKept(e->buffer, e->size, e->path);
  store(list * 5 + e->index, e->buffer, e->size);
  e->buffer = nullptr;
  (gLoadForRow ? gRowCharLists : gStageCharLists) |= bit;
  return true;
}

void loadTaskEnd(GS_TASK_HEAD* head) {
  auto* w = static_cast<GM_LOAD_WORK*>(head->extra);
  if (w) {
    for (int32_t i = 0; i < w->count; ++i) kyFileRelease(w->entries[i].request);
    kyHeapFree(w->entries);
    w->entries = nullptr;
  }
  if (gmLoadTask == head) {
    gmLoadTask = nullptr;
    gmLoadWork = nullptr;
    gLoadForRow = false;
  }
}

// One line for all the files of a load that could not be read.
void loadReportFailed(const GM_LOAD_WORK* w) {
  const GM_LOAD_ENTRY* first = nullptr;
  int32_t failed = 0;
  for (int32_t i = 0; i < w->count; ++i) {
    if (!w->entries[i].failReason) continue;
    if (!first) first = &w->entries[i];
    ++failed;
  }
  if (!first) return;
  kyDebugPrintf("GM_LOAD: stage %d: %d of %d files missing, first %s (%s); the stage goes on without them\n",
                int{w->stage}, failed, w->count, first->path, first->failReason);
}

int32_t loadListsCount(const GM_LOAD_LIST* lists, int n) {
  int32_t c = 0;
  for (int i = 0; i < n; ++i) c += lists[i].count;
  return c;
}

// Appends the list's entries and issues each request as it is added.
void loadAppend(GM_LOAD_WORK* w, const GM_LOAD_LIST& list, uint16_t charList, uint16_t charSlot) {
  for (int32_t i = 0; i < list.count && w->count < w->capacity; ++i) {
    GM_LOAD_ENTRY* e = &w->entries[w->count++];
    std::memset(e, 0, sizeof(*e));
    e->state = kLoadNotRequested;
    e->desc = &list.desc[i];
    e->charList = charList;
    e->charSlot = charSlot;
    e->stage = w->stage;
    e->index = static_cast<uint16_t>(i);
    gmLoadEntryStep(e);
  }
}

// A load the task pool had no room for, started again once a block is free:
// whatever waits for gmLoadIsFinished would otherwise wait for ever. The ask's
// tag is the boss row, or kLoadAskStage for the stage's load with the stage
// and character lists kept here; kLoadAskNone when none waits.
constexpr int32_t kLoadAskNone = -2;
constexpr int32_t kLoadAskStage = -1;
int32_t gLoadAsked = kLoadAskNone;
int32_t gLoadAskStage = 0;
uint16_t gLoadAskLists[2] = {kGmLoadNone, kGmLoadNone};

void loadAgain(void*, int32_t tag) {
  gLoadAsked = kLoadAskNone;
  if (tag == kLoadAskStage) {
    gmLoadStart(gLoadAskStage, gLoadAskLists);
  } else {
    gmLoadBbStart(tag);
  }
}

void loadAskForget() {
  if (gLoadAsked != kLoadAskNone) kyTaskAskAgainCancel(kyDefaultTaskManager, loadAgain, nullptr, gLoadAsked);
  gLoadAsked = kLoadAskNone;
}

GS_TASK_HEAD* loadTaskCreate(const char* name, int32_t stage, const GM_LOAD_LIST* lists, int nLists,
                             const uint16_t* charLists, int32_t askTag) {
  gmLoadEnd();
  gLoadForRow = askTag != kLoadAskStage;
  GS_TASK_HEAD* head = gsTaskCreate(name, kLoadGroup, gmLoadStep, loadTaskEnd, kGsTaskNoPause, 0xFFFF,
                                    kLoadPriority, sizeof(GM_LOAD_WORK));
  if (!head) {
    gLoadAsked = askTag;
    kyTaskAskAgain(kyDefaultTaskManager, loadAgain, nullptr, askTag, name);
    return nullptr;
  }
  auto* w = static_cast<GM_LOAD_WORK*>(head->extra);
  // Lists longer than the usual 128 entries get the room they need.
  int32_t need = loadListsCount(lists, nLists);
  if (need < kGmLoadEntriesMin) need = kGmLoadEntriesMin;
  w->entries = static_cast<GM_LOAD_ENTRY*>(kyHeapAlloc(static_cast<uint32_t>(need * sizeof(GM_LOAD_ENTRY)), 0));
  if (!w->entries) {
    kyTaskEnd(head->task);
    return nullptr;
  }
  w->capacity = need;
  w->stage = static_cast<uint16_t>(stage);
  w->charList[0] = charLists ? charLists[0] : kGmLoadNone;
  w->charList[1] = charLists ? charLists[1] : kGmLoadNone;
  gmLoadTask = head;
  gmLoadWork = w;
  for (int i = 0; i < nLists; ++i) {
    // The character lists follow the common and the localized list.
    const int slot = i - kLoadCharListPos;
    const bool isChar = charLists && (slot == 0 || slot == 1);
    loadAppend(w, lists[i], isChar ? w->charList[slot] : kGmLoadNone, isChar ? static_cast<uint16_t>(slot) : 0);
  }
  return head;
}

}  // namespace

GM_STAGE_ARCHIVES& gmStageArchives() { return gArchives; }

int32_t gmLoadReadMode0(const char*) { return 0; }
void gmLoadNoPreRequest(GM_LOAD_ENTRY*) {}

void gmLoadListOrder(int32_t stage, const uint16_t charLists[2], int32_t language, bool keyboard,
                     GM_LOAD_LIST out[kGmLoadParts]) {
  const GM_STAGE_LISTS& s = gmStageLists(stage);
  const uint16_t lead = charLists ? charLists[0] : kGmLoadNone;
  const uint16_t partner = charLists ? charLists[1] : kGmLoadNone;
  const GM_LOAD_LIST order[kGmLoadParts] = {
      gmLoadCommonList(stage),
      gmLoadLocalizedList(stage, language),
      lead != kGmLoadNone ? gmLoadCharacterList(lead) : GM_LOAD_LIST{},
      partner != kGmLoadNone ? gmLoadCharacterList(partner) : GM_LOAD_LIST{},
      s.map,
      s.effects,
      s.models,
      gmLoadInputList(stage, keyboard),
      s.gimmicks,
      s.extraTextures,
      s.environment,
  };
  for (int i = 0; i < kGmLoadParts; ++i) out[i] = order[i];
}

GS_TASK_HEAD* gmLoadStart(int32_t stage, const uint16_t charLists[2]) {
  const uint16_t lists[2] = {charLists ? charLists[0] : kGmLoadNone, charLists ? charLists[1] : kGmLoadNone};
  GM_LOAD_LIST order[kGmLoadParts];
  gmLoadListOrder(stage, lists, gsLanguage, kyInputIsKeyboard() != 0, order);
  // The stage whose resources the game holds; a boss row's load later brings
  // in another stage's models but leaves this as it is, so the stage's own
  // set-up and release steps stay the ones that run.
  gmResStage = stage;
  gLoadAskStage = stage;
  gLoadAskLists[0] = lists[0];
  gLoadAskLists[1] = lists[1];
  return loadTaskCreate("GM_LOAD", stage, order, kGmLoadParts, lists, kLoadAskStage);
}

int32_t gmLoadBbStage(int32_t row) {
  return row >= 0 && row < static_cast<int32_t>(std::size(kLoadBbStages)) ? kLoadBbStages[row] : -1;
}

GS_TASK_HEAD* gmLoadBbStart(int32_t row) {
  const int32_t stage = gmLoadBbStage(row);
  if (stage < 0) return nullptr;
  const GM_LOAD_LIST list = gmStageLists(stage).models;
  return loadTaskCreate("GM_LOAD_BB", stage, &list, 1, nullptr, row);
}

int gmLoadIsFinished() { return gmLoadWork && gmLoadWork->finished ? 1 : 0; }

void gmLoadEnd() {
  loadAskForget();
  if (gmLoadTask) kyTaskEnd(gmLoadTask->task);
}

namespace {
int32_t gmLoadEntryStep(GM_LOAD_ENTRY* e) {
  if (e->state >= kGmLoadHandedOver) return e->state;
  if (!e->request) {
    std::strncpy(e->path, e->desc->path, kGmLoadPathMax - 1);
    e->path[kGmLoadPathMax - 1] = '\0';
    if (e->desc->preRequest) e->desc->preRequest(e);
    const int32_t mode = e->desc->readMode ? e->desc->readMode(e->path) : 0;
    // Every list reads into a new buffer of the heap; a heap mode of 1 is
    // passed on, other values read as mode 0.
    const int32_t heapMode = (mode & ~0x30) == 1 ? 1 : 0;
    kyFileSetHeapMode(heapMode);
    // The load's failed files are told in one line when it finishes.
    kyFileSetQuiet(1);
    KY_FILE_REQUEST* r = kyFileRequest(e->path, nullptr, nullptr);
    kyFileSetQuiet(0);
    kyFileSetHeapMode(0);
    // Every request in use: the entry asks again next frame.
    if (r == kKyFileNoRequest) return e->state;
    e->request = r;
    e->state = kGmLoadRequested;
    return e->state;
  }
  KY_FILE_REQUEST* r = e->request;
  if (r->state == kKyFileFailed) {
    // A file that cannot be read counts as loaded without data, so the stage
    // goes on without it.
    e->failReason = r->failReason ? r->failReason : "unreadable";
  } else if (r->state != kKyFileLoaded) {
    return e->state;
  }
  e->state = kGmLoadHandedOver;
  if (r->state == kKyFileLoaded && r->buffer) {
    e->buffer = r->buffer;
    e->size = r->fileSize;
    r->buffer = nullptr;
    if (e->desc->onLoaded) {
      const kyFileReading reading(e->buffer, e->size, e->path);
      e->desc->onLoaded(e);
    }
    // What the callback did not keep (a refused archive, no taker) goes.
    kyHeapFree(e->buffer);
    e->buffer = nullptr;
  }
  kyFileRelease(r);
  e->request = nullptr;
  return e->state;
}

void gmLoadStep(GS_TASK_HEAD* head) {
  auto* w = static_cast<GM_LOAD_WORK*>(head->extra);
  for (int32_t i = 0; i < w->count; ++i) {
    if (gmLoadEntryStep(&w->entries[i]) < kGmLoadHandedOver) return;
  }
  w->allLoaded = 1;
  w->finished = 1;
  head->main = nullptr;
  loadReportFailed(w);
}
}  // namespace

// --- callbacks -------------------------------------------------------------------

void gmLoadOnRing(GM_LOAD_ENTRY* e) { loadKeepSlot(e, kRelocNone); }
void gmLoadOnCharacter(GM_LOAD_ENTRY* e) { loadStoreCharacter(e); }
void gmLoadOnCockpitMain(GM_LOAD_ENTRY* e) { loadKeepRelocated(e, gArchives.cockpitMain, kRelocAll); }
void gmLoadOnCockpitAdd(GM_LOAD_ENTRY* e) { loadKeepRelocated(e, gArchives.cockpitAdd, kRelocAll); }
void gmLoadOnCockpitOver(GM_LOAD_ENTRY* e) {
  const int32_t n = e->desc->param;
  if (n < 0 || n > 1) return;
  loadKeepRelocated(e, gArchives.cockpitOver[n], kRelocAll);
}
void gmLoadOnLightSetting(GM_LOAD_ENTRY* e) { loadKeepRelocated(e, gArchives.lightSetting, kRelocAll); }
void gmLoadOnStageEnv(GM_LOAD_ENTRY* e) { loadKeep(e, gArchives.stageEnv); }

void gmLoadOnMap(GM_LOAD_ENTRY* e) {
  const int32_t pos = e->index;
  if (pos >= kGmMapArchives) return;
  if (!loadRelocate(e, kRelocTables)) return;
  const auto* a = static_cast<const KY_ARCHIVE*>(e->buffer);
  if (pos == 0) {
    for (int32_t i = 0; i < kGmMapFiles; ++i) gArchives.mapFiles[i] = kyArchiveEntry(a, uint32_t(i), nullptr);
    for (int32_t j = 0; j < kGmMapPairs; ++j) {
      const bool present = a->count >= uint32_t(13 + 2 * j);
      gArchives.mapPairs[j][0] = present ? kyArchiveEntry(a, uint32_t(11 + 2 * j), nullptr) : nullptr;
      gArchives.mapPairs[j][1] = present ? kyArchiveEntry(a, uint32_t(12 + 2 * j), nullptr) : nullptr;
    }
  } else if (pos == 3) {
    for (int32_t i = 0; i < kGmMapAttrFiles; ++i) gArchives.attrFiles[i] = kyArchiveEntry(a, uint32_t(i), nullptr);
  }
  loadKeep(e, gArchives.map[pos]);
}

void gmLoadOnMapFar(GM_LOAD_ENTRY* e) {
  if (loadIsArchive(e)) loadKeep(e, gArchives.mapFar);
}
void gmLoadOnMapFarSetting(GM_LOAD_ENTRY* e) { loadKeepRelocated(e, gArchives.mapFarSetting, kRelocTables); }
void gmLoadOnHeatHaze(GM_LOAD_ENTRY* e) { loadKeepSlot(e, kRelocAll); }
void gmLoadOnEffectBank(GM_LOAD_ENTRY* e) { loadKeepSlot(e, kRelocTables); }
void gmLoadOnEnemyModel(GM_LOAD_ENTRY* e) { loadKeepSlot(e, kRelocNone); }
void gmLoadOnBoss(GM_LOAD_ENTRY* e) { loadKeepRelocated(e, gLoadForRow ? gArchives.rowBoss : gArchives.boss, kRelocTables); }
void gmLoadOnGimmickModel(GM_LOAD_ENTRY* e) { loadKeepSlot(e, kRelocNone); }
void gmLoadOnDeco(GM_LOAD_ENTRY* e) { loadKeepRelocated(e, gArchives.deco, kRelocAll); }
void gmLoadOnWaterModel(GM_LOAD_ENTRY* e) {
  if (loadIsArchive(e)) loadKeep(e, gArchives.waterModel);
}
void gmLoadOnExtraTexture(GM_LOAD_ENTRY* e) { loadKeepSlot(e, kRelocAll); }

void gmLoadOnRival(GM_LOAD_ENTRY* e) {
  e->charList = static_cast<uint16_t>(e->desc->param);
  if (!loadStoreCharacter(e)) return;
  if (const auto set = gmStageHooks().charRivalSet) set(e->desc->param);
}

void gmLoadOnSsMap(GM_LOAD_ENTRY* e) {
  if (!loadRelocate(e, kRelocData)) return;
  if (const auto take = gmStageHooks().ssMapTake) {
    take(e->index, e->buffer, e->size);
    e->buffer = nullptr;
  }
}

// --- freeing -------------------------------------------------------------------------

void gmLoadFreeCommon() {
  loadBlockFree(gArchives.cockpitMain);
  loadBlockFree(gArchives.cockpitAdd);
  loadBlockFree(gArchives.cockpitOver[0]);
  loadBlockFree(gArchives.cockpitOver[1]);
  loadSlotFree(kGmResSlotRing);
  loadSlotFree(kGmResSlotRingTex);
  loadBlockFree(gArchives.lightSetting);
}

void gmLoadFreeStage() {
  // The map, far-scenery, decoration and water clients have let go of their
  // archives by now; the blocks themselves are freed here.
  for (GM_LOADED_BLOCK& b : gArchives.map) loadBlockFree(b);
  std::memset(gArchives.mapFiles, 0, sizeof(gArchives.mapFiles));
  std::memset(gArchives.mapPairs, 0, sizeof(gArchives.mapPairs));
  std::memset(gArchives.attrFiles, 0, sizeof(gArchives.attrFiles));
  loadBlockFree(gArchives.mapFar);
  loadBlockFree(gArchives.mapFarSetting);
  loadBlockFree(gArchives.deco);
  loadBlockFree(gArchives.waterModel);
  loadSlotsFree(kGmResSlotEffFirst, kGmResSlotEffLast);
  loadSlotsFree(kGmResSlotEneFirst, kGmResSlotEneLast);
  loadBlockFree(gArchives.boss);
  gmLoadBbFree();
  if (const auto release = gmStageHooks().charRelease) release();
  gStageCharLists = 0;
  loadSlotsFree(kGmResSlotGmkFirst, kGmResSlotGmkLast);
  loadSlotFree(kGmResSlotFakeBlur);
  loadBlockFree(gArchives.stageEnv);
  loadSlotsFree(kGmResSlotHeatHaze, kGmResSlotLoadedMax - 1);
  if (const auto release = gmStageHooks().ssMapRelease) release();
}

void gmLoadBbFree() {
  for (int32_t i = 0; i < kGmResSlotLoadedMax; ++i)
    if (gRowSlot[i]) loadSlotFree(i);
  loadBlockFree(gArchives.rowBoss);
  const auto release = gmStageHooks().charReleaseList;
  for (int32_t list = 0; list < 32; ++list)
    if ((gRowCharLists >> list) & 1u && release) release(list);
  gRowCharLists = 0;
}
