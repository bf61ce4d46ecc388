// The model-set registry: a stack of rows, each an archive of models to make
// into GM_MODEL records (or a set of records to release), stepped a little
// each frame within a budget of pending render requests. Stage set-up
// functions register the sets of their enemies and gimmicks on the resource
// slots the loader filled; building pops the rows whose models are ready, and
// release rows pushed at unload pop once their models are released.
#pragma once
#include <cstdint>

struct GM_MODEL;
struct KY_ARCHIVE;

enum : int32_t {
  kGmSetBuild = 0,
  kGmSetBuilt = 1,
  kGmSetRelease = 2,
  kGmSetReleasing = 3,
};

struct GM_MODEL_SET {
  int32_t state;
  GM_MODEL* models;  // framework heap, cleared at registration
  int32_t count;
  int32_t next;
  KY_ARCHIVE* modelArchive;
  KY_ARCHIVE* texArchive;
  uint32_t modelFlags;
  uint32_t drawFlags;
  void* texBundle;    // set: models are made on this bundle
  int32_t lightMask;  // the low 8 bits of each model's lightMask
};

// Building and releasing stop for the frame while more render requests than
// this are pending.
inline constexpr uint32_t kGmSetRequestBudget = 444;
// Rows held without growing the storage (more get room as they come).
inline constexpr int32_t kGmSetRowsFixed = 64;

// Model flags the build adds by the archive entry's flag word.
inline constexpr uint32_t kGmSetModelNoNodes = 0x20000000;   // entry bit 0x4
inline constexpr uint32_t kGmSetModelTagged = 0x40000000;    // the file passes gmModelCheckNodes
// A model given a second shader request for the outline pass (entry bit 0x2).
inline constexpr uint32_t kGmModelOutlinePass = 0x8;
// The outline pass's option words.
inline constexpr uint32_t kGmOutlineDrawA = 0x8A0;
inline constexpr uint32_t kGmOutlineDrawB = 0x16;

// Appends a row to build and returns its model array at once (null for an
// archive that is missing or not sound, which builds nothing). A light mask
// of 0 stores 3 below stage 28 and 1 from 28.
GM_MODEL* gmModelSetRegister(int32_t lightMask, KY_ARCHIVE* modelArchive, KY_ARCHIVE* texArchive,
                             uint32_t modelFlags, uint32_t drawFlags, void* texBundle);
// Appends a release row for count models.
void gmModelSetQueueRelease(GM_MODEL* models, int32_t count);
// One build step over all rows; 1 when the registry is empty.
int gmModelSetBuild();
// One release step; 1 when the registry is empty.
int gmModelSetRelease();
// Forgets every row.
void gmModelSetReset();
int32_t gmModelSetRows();
GM_MODEL_SET* gmModelSetRow(int32_t i);

// --- sets kept by resource slot ------------------------------------------------

// Registers the archive of resource slot `slot` with the textures of slot + 1
// and keeps the array under the slot (the families that draw it look it up).
GM_MODEL* gmModelSetRegisterSlot(int32_t slot, int32_t lightMask, uint32_t modelFlags = 0, uint32_t drawFlags = 0);
// The array kept last under the slot, null when none; *count gets its size.
GM_MODEL* gmModelSetKept(int32_t slot, int32_t* count = nullptr);
// Queues the release of the array kept last under the slot and forgets it.
void gmModelSetReleaseSlot(int32_t slot);
// Number of arrays kept.
int32_t gmModelSetKeptCount();

struct QX_OBJECT;
// 1 when one of the model's materials whose entry carries 0x20000000 has one
// of the count ids in its header's eighth word.
int gmModelHasTaggedNode(const QX_OBJECT* model, int32_t count, const uint32_t* ids);
