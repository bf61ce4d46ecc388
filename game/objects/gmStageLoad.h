// Stage loading: a loader task walks a list of load descriptors, each naming
// one archive file and the callback that takes the loaded buffer over. A
// stage's list is assembled from the common files, the localized cockpit
// overlay, the playing characters' files, the stage's six lists, the
// input-device list and the rest of the stage's lists; every request is
// issued in the first frame and the callbacks run in list order.
//
// The buffers land in the loaded-archive table (GM_STAGE_ARCHIVES): by role,
// or under their resource slot until the resource sequence registers them in
// the resource table.
#pragma once
#include <cstdint>

#include "game/objects/gmStageHooks.h"

struct KY_FILE_REQUEST;
struct KY_ARCHIVE;
struct GS_TASK_HEAD;
struct GM_LOAD_ENTRY;

using GM_LOAD_READ_MODE = int32_t (*)(const char* path);
using GM_LOAD_CB = void (*)(GM_LOAD_ENTRY* entry);

// One load descriptor of a static list.
struct GM_LOAD_DESC {
  const char* path;  // relative to the game folder
  GM_LOAD_READ_MODE readMode;
  GM_LOAD_CB preRequest;  // null: none
  GM_LOAD_CB onLoaded;    // null: none
  int32_t param;          // resource slot, list position, language flag or -1
};

struct GM_LOAD_LIST {
  const GM_LOAD_DESC* desc;
  int32_t count;
};

// The six per-stage lists, in the order they join the load list (the map
// and scenery list, effect banks and model list before the input-device list,
// the other three after it).
struct GM_STAGE_LISTS {
  GM_LOAD_LIST map;
  GM_LOAD_LIST effects;
  GM_LOAD_LIST models;  // enemy, boss and rival models
  GM_LOAD_LIST gimmicks;
  GM_LOAD_LIST extraTextures;
  GM_LOAD_LIST environment;
};

// The stage's lists; all empty outside 0..35.
const GM_STAGE_LISTS& gmStageLists(int32_t stage);
// Replaces one stage's lists (null: back to the built-in ones).
void gmStageListsReplace(int32_t stage, const GM_STAGE_LISTS* lists);
// The fixed lists: the common list, the localized cockpit overlay of a
// language (0 JP, 1 US, 2 FR, 3 IT, 4 GE, 5 SP; any other index takes US), a
// character list (0 to 2; empty otherwise) and the input-device list.
GM_LOAD_LIST gmLoadCommonList(int32_t stage);
GM_LOAD_LIST gmLoadLocalizedList(int32_t stage, int32_t language);
GM_LOAD_LIST gmLoadCharacterList(int32_t list);
GM_LOAD_LIST gmLoadInputList(int32_t stage, bool keyboard);

// The parts of a stage's load list in load order (common, localized, the two
// character lists, map, effects, models, input device, gimmicks, extra
// textures, environment).
inline constexpr int kGmLoadParts = 11;
void gmLoadListOrder(int32_t stage, const uint16_t charLists[2], int32_t language, bool keyboard,
                     GM_LOAD_LIST out[kGmLoadParts]);

// --- load entries and the loader ---------------------------------------------

inline constexpr int32_t kGmLoadPathMax = 260;
inline constexpr int32_t kGmLoadEntriesMin = 128;
inline constexpr uint16_t kGmLoadNone = 0xFFFF;

enum : int32_t { kGmLoadRequested = 0, kGmLoadHandedOver = 2 };

struct GM_LOAD_ENTRY {
  int32_t state;  // -1 not requested yet, kGmLoadRequested, kGmLoadHandedOver
  char path[kGmLoadPathMax];
  KY_FILE_REQUEST* request;  // null once handed over
  const GM_LOAD_DESC* desc;
  uint16_t charList;  // character lists only
  uint16_t charSlot;
  uint16_t stage;
  uint16_t index;  // position within its list
  // Taken by the on-loaded callback: the buffer (framework heap) and the
  // file's size. The callback clears buffer when it keeps it.
  void* buffer;
  uint32_t size;
  const char* failReason;  // why its file could not be read, else null
};

struct GM_LOAD_WORK {
  GM_LOAD_ENTRY* entries;  // framework heap, capacity entries
  int32_t capacity;
  int32_t count;
  int32_t allLoaded;
  int32_t finished;
  uint16_t stage;
  uint16_t charList[2];
};

// The current loader task and its work (null when none), cleared when the
// task ends.
extern GS_TASK_HEAD* gmLoadTask;
extern GM_LOAD_WORK* gmLoadWork;

// Creates "GM_LOAD" (priority 0x800, group mask 0x20, never paused) over the
// stage's whole list and issues every request. charLists: the two character
// list indexes (kGmLoadNone: none). Null when the task cannot be made; when
// the task pool was full, the load starts once a block is free (one load at
// a time: a later start or gmLoadEnd forgets it).
GS_TASK_HEAD* gmLoadStart(int32_t stage, const uint16_t charLists[2]);
// Creates "GM_LOAD_BB" over the model list of the boss row's stage (row 0
// stage 3, 1 stage 7, 2 stage 11, 3 stage 15, 4 stage 16). Null for another
// row; started again as gmLoadStart's.
GS_TASK_HEAD* gmLoadBbStart(int32_t row);
int32_t gmLoadBbStage(int32_t row);
// 1 once every entry is handed over.
int gmLoadIsFinished();
// Ends the loader task (the waiting task does this once it is finished), or
// forgets a load still waiting for room.
void gmLoadEnd();

// Frees the stage-independent buffers (cockpit archives and overlays, the
// ring model and texture, the light settings).
void gmLoadFreeCommon();
// Frees the stage's buffers (the other stage clients release theirs first).
void gmLoadFreeStage();
// Frees what the boss row's load kept (its boss archive, the slots it
// filled); what the stage loaded stays.
void gmLoadBbFree();

// --- the loaded-archive table ----------------------------------------------------

inline constexpr int32_t kGmResSlotRing = 2;
inline constexpr int32_t kGmResSlotRingTex = 3;
inline constexpr int32_t kGmResSlotEffFirst = 4;
inline constexpr int32_t kGmResSlotEffLast = 41;
inline constexpr int32_t kGmResSlotEneFirst = 1726;
inline constexpr int32_t kGmResSlotEneLast = 1810;
inline constexpr int32_t kGmResSlotGmkFirst = 1940;
inline constexpr int32_t kGmResSlotGmkLast = 2281;
inline constexpr int32_t kGmResSlotFakeBlur = 2283;
inline constexpr int32_t kGmResSlotHeatHaze = 2284;
inline constexpr int32_t kGmResSlotLoadedMax = 2287;  // slots 0..2286

inline constexpr int32_t kGmMapArchives = 6;
inline constexpr int32_t kGmMapFiles = 11;
inline constexpr int32_t kGmMapPairs = 5;
inline constexpr int32_t kGmMapAttrFiles = 3;

struct GM_LOADED_BLOCK {
  void* data;  // framework heap; null when none
  uint32_t size;
};

// The loaded archive groups: entries of six archive pointers that stage
// objects read by entry and word. Their archives are loaded under resource
// slots; an entry's words borrow them while the slot holds its file and are
// cleared with it. Entry 41 words 4 and 5: the zone 1 boss's backdrop model
// and texture archives (stage 3's slots 2191 and 2192).
inline constexpr int32_t kGmArchiveGroups = 42;
inline constexpr int32_t kGmArchiveGroupWords = 6;
struct GM_ARCHIVE_GROUP {
  void* word[kGmArchiveGroupWords];
};

struct GM_STAGE_ARCHIVES {
  GM_LOADED_BLOCK cockpitMain;
  GM_LOADED_BLOCK cockpitAdd;
  GM_LOADED_BLOCK cockpitOver[2];
  GM_LOADED_BLOCK lightSetting;
  // map archives by list position; the members published from them
  GM_LOADED_BLOCK map[kGmMapArchives];
  void* mapFiles[kGmMapFiles];
  void* mapPairs[kGmMapPairs][2];
  void* attrFiles[kGmMapAttrFiles];
  GM_LOADED_BLOCK mapFar;  // for the far-scenery set-up
  GM_LOADED_BLOCK mapFarSetting;
  GM_LOADED_BLOCK deco;
  GM_LOADED_BLOCK waterModel;
  GM_LOADED_BLOCK boss;
  // A boss row's own archive, apart from the stage's: a row's load or
  // release never touches what the stage holds.
  GM_LOADED_BLOCK rowBoss;
  GM_LOADED_BLOCK stageEnv;
  // under their resource slot until gmResRegisterLoaded
  GM_LOADED_BLOCK slot[kGmResSlotLoadedMax];
  GM_ARCHIVE_GROUP groups[kGmArchiveGroups];
};

GM_STAGE_ARCHIVES& gmStageArchives();
// Named parts of the table.
inline GM_LOADED_BLOCK* gmStageMapArchives() { return gmStageArchives().map; }
inline GM_ARCHIVE_GROUP* gmStageArchiveGroups() { return gmStageArchives().groups; }
inline GM_LOADED_BLOCK* gmStageModelArchives() { return gmStageArchives().slot; }
inline void* gmStageBossArchive() { return gmStageArchives().boss.data; }
inline void* gmStageRowBossArchive() { return gmStageArchives().rowBoss.data; }

// The on-loaded callbacks (the lists name them) and the descriptors' read mode.
int32_t gmLoadReadMode0(const char* path);
void gmLoadNoPreRequest(GM_LOAD_ENTRY* entry);
void gmLoadOnRing(GM_LOAD_ENTRY* entry);
void gmLoadOnCharacter(GM_LOAD_ENTRY* entry);
void gmLoadOnCockpitMain(GM_LOAD_ENTRY* entry);
void gmLoadOnCockpitAdd(GM_LOAD_ENTRY* entry);
void gmLoadOnCockpitOver(GM_LOAD_ENTRY* entry);
void gmLoadOnLightSetting(GM_LOAD_ENTRY* entry);
void gmLoadOnStageEnv(GM_LOAD_ENTRY* entry);
void gmLoadOnMap(GM_LOAD_ENTRY* entry);
void gmLoadOnMapFar(GM_LOAD_ENTRY* entry);
void gmLoadOnMapFarSetting(GM_LOAD_ENTRY* entry);
void gmLoadOnHeatHaze(GM_LOAD_ENTRY* entry);
void gmLoadOnEffectBank(GM_LOAD_ENTRY* entry);
void gmLoadOnEnemyModel(GM_LOAD_ENTRY* entry);
void gmLoadOnBoss(GM_LOAD_ENTRY* entry);
void gmLoadOnGimmickModel(GM_LOAD_ENTRY* entry);
void gmLoadOnDeco(GM_LOAD_ENTRY* entry);
void gmLoadOnWaterModel(GM_LOAD_ENTRY* entry);
void gmLoadOnExtraTexture(GM_LOAD_ENTRY* entry);
void gmLoadOnRival(GM_LOAD_ENTRY* entry);
void gmLoadOnSsMap(GM_LOAD_ENTRY* entry);
