// The model-set registry and the sets kept by resource slot.
#include "game/objects/gmModelSet.h"

#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyRenderRequest.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "graphics/qxModelFormat.h"

namespace {
// Builds and releases arrays of models a few at a time, driven by one stack of rows that both
// kinds of work share. Registering an archive pushes a row and returns its cleared array at once,
// before any model in it is built. The build and release steps are then called again and again:
// each starts models while the render request budget lasts, polls those already started and pops
// finished rows from the top. A separate table keeps arrays by resource slot, so that they can
// still be found and released after their build row has gone.
int gmModelCheckNodes(KY_ARCHIVE* archive, int32_t i);

GM_MODEL_SET gSetRowsFixed[kGmSetRowsFixed];
GM_MODEL_SET* gSetRows = gSetRowsFixed;
int32_t gSetCapacity = kGmSetRowsFixed;
int32_t gSetCount = 0;

// The size is copied here because the build row that also holds it pops once the models are ready.
struct SetKept {
  int32_t slot;
  GM_MODEL* models;
  int32_t count;
};
constexpr int32_t kSetKeptMax = 256;
SetKept gSetKept[kSetKeptMax];
int32_t gSetKeptCount = 0;

// Archive entry flag bits.
constexpr uint16_t kEntryLit = 0x1;
constexpr uint16_t kEntryOutline = 0x2;
constexpr uint16_t kEntryNoNodes = 0x4;
constexpr uint16_t kEntryBundleFlag = 0x8;
// Holds two bits, one of them kEntryBundleFlag, and the test passes on either. An entry with just
// 0x8 therefore gets the 0x4000024 draw flags, with or without a texture bundle.
constexpr uint16_t kEntryShaded = 0x18;
constexpr uint16_t kEntryWater = 0x20;
constexpr uint16_t kEntrySystemLit = 0x40;
constexpr uint32_t kTagWaterLine = 15;

// The fixed array is static storage and must not reach kyHeapFree, hence the compare. Falling back
// to it leaves the registry usable straight away.
void setStorageFree() {
  if (gSetRows != gSetRowsFixed) kyHeapFree(gSetRows);
  gSetRows = gSetRowsFixed;
  gSetCapacity = kGmSetRowsFixed;
}

// Growth doubles the storage, 64 rows to 128 for the first time, and moves it, so a row pointer
// holds only until the next push. When the allocation fails the old rows stay as they were and the
// caller gets null.
GM_MODEL_SET* setPush() {
  if (gSetCount == gSetCapacity) {
    const int32_t cap = gSetCapacity * 2;
    auto* rows = static_cast<GM_MODEL_SET*>(kyHeapAlloc(uint32_t(cap) * sizeof(GM_MODEL_SET), 0));
    if (!rows) return nullptr;
    std::memcpy(static_cast<void*>(rows), gSetRows, size_t(gSetCount) * sizeof(GM_MODEL_SET));
    if (gSetRows != gSetRowsFixed) kyHeapFree(gSetRows);
    gSetRows = rows;
    gSetCapacity = cap;
  }
  GM_MODEL_SET* row = &gSetRows[gSetCount++];
  // Clearing matters for reused storage: next must start at 0 and count must stay 0 until there is
  // an array to index.
  std::memset(static_cast<void*>(row), 0, sizeof(*row));
  return row;
}

void setPop() {
  if (--gSetCount == 0) setStorageFree();
}

// Asked before each model, not for a whole row: with 444 requests pending one more model still
// starts, with 445 none does.
bool setBudgetLeft() { return kyRenderRequestsPending() <= kGmSetRequestBudget; }

// The flag word is read from the entry's width field. A member without an entry counts as having
// no flags.
uint16_t setEntryFlags(const KY_ARCHIVE* archive, int32_t i) {
  KY_ARCHIVE_ENTRY* entry = nullptr;
  kyArchiveEntry(archive, uint32_t(i), &entry);
  return entry ? entry->width : 0;
}

void setBuildModel(GM_MODEL_SET* row, int32_t i) {
  GM_MODEL* m = &row->models[i];
  const uint16_t ef = setEntryFlags(row->modelArchive, i);
  uint32_t mf = row->modelFlags;
  uint32_t df = row->drawFlags;
  if (ef & kEntryLit) df |= gmStageIsCampaign(gmResStage) ? 0x4000010u : 0x8000024u;
  if (ef & kEntrySystemLit) {
    // Bits 16 to 19 of the defaults are masked out, so in those bits the row's own flags stand.
    mf |= gmModelDefaults.buildFlagsA & ~0xF0000u;
    df |= gmModelDefaults.buildFlagsB;
  }
  // An entry marked as having no nodes skips gmModelCheckNodes, and with it a parse of the model
  // file.
  if (ef & kEntryNoNodes)
    mf |= kGmSetModelNoNodes;
  else if (gmModelCheckNodes(row->modelArchive, i))
    mf |= kGmSetModelTagged;
  if (ef & kEntryShaded) df |= 0x4000024u;
  if (ef & kEntryWater) {
    mf |= 0x480u;
    df |= 0x8000024u;
  }
  if (row->texBundle) {
    if (ef & kEntryBundleFlag) df |= 0x4000000u;
    gmModelInitTxb(m, i, row->modelArchive, row->texArchive, mf, df, row->texBundle, 0);
  } else {
    gmModelInit(m, nullptr, i, row->modelArchive, row->texArchive, mf, df, 0);
  }
  if ((ef & kEntryOutline) && m->modelObj) {
    // The render thread runs requests in order: once this one is done, so is
    // the build before it.
    m->buildHandle = kyModelRequest(m->modelObj, kGmOutlineDrawA, kGmOutlineDrawB);
    m->flags |= kGmModelOutlinePass;
  }
  // Replaces the low byte and keeps the upper 24 bits: 0x1203 with a row mask of 1 becomes 0x1201.
  m->lightMask = (m->lightMask & ~0xFFu) | (uint32_t(row->lightMask) & 0xFFu);
}

// A model whose build never started (no file, a refused file) is finished:
// it stays undrawn.
bool setModelFinished(GM_MODEL* m) {
  if (!(m->flags & kGmModelBuilding)) return true;
  return gmModelPoll(m) != 0;
}

}  // namespace

// The row is pushed before the archive is checked. A refused archive thus leaves a row with count
// 0, which one build step moves to built and a later one pops. The array of a good archive must
// wait for the build steps before it is drawn.
GM_MODEL* gmModelSetRegister(int32_t lightMask, KY_ARCHIVE* modelArchive, KY_ARCHIVE* texArchive,
                             uint32_t modelFlags, uint32_t drawFlags, void* texBundle) {
  GM_MODEL_SET* row = setPush();
  if (!row) return nullptr;
  row->state = kGmSetBuild;
  row->modelFlags = modelFlags;
  row->drawFlags = drawFlags;
  row->texBundle = texBundle;
  row->lightMask = lightMask ? lightMask : (gmStageIsCampaign(gmResStage) ? 1 : 3);
  // The member count is read only from an archive that relocated soundly.
  if (!modelArchive || !gmKybUse(modelArchive) || modelArchive->count == 0) return nullptr;
  GM_MODEL* models = static_cast<GM_MODEL*>(kyHeapAlloc(modelArchive->count * uint32_t(sizeof(GM_MODEL)), 0));
  if (!models) return nullptr;
  std::memset(static_cast<void*>(models), 0, modelArchive->count * sizeof(GM_MODEL));
  // The array and its count are stored together, after the allocation, so no row has a count
  // without models behind it.
  row->models = models;
  row->count = int32_t(modelArchive->count);
  row->modelArchive = modelArchive;
  // Bad textures do not refuse the set; its models are then built with a null texture archive.
  row->texArchive = texArchive && gmKybUse(texArchive) ? texArchive : nullptr;
  return models;
}

// The row takes over the array: the release pass frees it when the row pops, so the caller must
// not free it too.
void gmModelSetQueueRelease(GM_MODEL* models, int32_t count) {
  GM_MODEL_SET* row = setPush();
  if (!row) return;
  row->state = kGmSetRelease;
  row->models = models;
  row->count = models ? count : 0;
}

namespace {

// One pass of the registry, rows from the last to the first: rows in state
// `start` start their models within the budget and move to `wait`; rows in
// `wait` pop once every model is done and they are the top of the stack.
struct SetPass {
  int32_t start;
  int32_t wait;
  void (*startOne)(GM_MODEL_SET* row, int32_t i);
  bool (*doneOne)(GM_MODEL* m);
  bool freeOnPop;  // the release frees the model array
};

// Answers 1 only when it met no row in its own two states; rows of the other pass do not count. A
// step that pops the last row still answers 0, and the next one answers 1.
int setRun(const SetPass& p) {
  int result = 1;
  for (int32_t i = gSetCount - 1; i >= 0; --i) {
    GM_MODEL_SET* row = &gSetRows[i];
    if (row->state == p.start) {
      result = 0;
      bool started = false;
      while (setBudgetLeft() && row->next < row->count) {
        p.startOne(row, row->next++);
        started = true;
      }
      // The budget was spent before this row got a model started, so the rows below are left for a
      // later step.
      if (!started && row->next < row->count) return 0;
      if (row->next >= row->count) row->state = p.wait;
    } else if (row->state == p.wait) {
      result = 0;
      bool done = true;
      // doneOne stands before done so that every model is polled, even after one has answered no.
      for (int32_t k = 0; k < row->count; ++k) done = p.doneOne(&row->models[k]) && done;
      // Only the top row may pop. As the loop runs downwards, a pop makes the next row the top:
      // three finished rows all go in one step.
      if (done && i == gSetCount - 1) {
        // Freed before the pop, since popping the last row can free the storage that row points
        // into.
        if (p.freeOnPop) kyHeapFree(row->models);
        setPop();
      }
    }
  }
  return result;
}

// A model never built has nothing to release and stays unmarked.
void setReleaseOne(GM_MODEL_SET* row, int32_t i) { gmModelReleaseStart(&row->models[i]); }
bool setReleaseDone(GM_MODEL* m) { return gmModelReleaseData(m) != 0; }

constexpr SetPass kSetBuildPass = {kGmSetBuild, kGmSetBuilt, setBuildModel, setModelFinished, false};
constexpr SetPass kSetReleasePass = {kGmSetRelease, kGmSetReleasing, setReleaseOne, setReleaseDone, true};

}  // namespace

int gmModelSetBuild() { return setRun(kSetBuildPass); }
int gmModelSetRelease() { return setRun(kSetReleasePass); }

// Drops the rows alone: model arrays are not freed and the kept table is unchanged.
void gmModelSetReset() {
  gSetCount = 0;
  setStorageFree();
}

int32_t gmModelSetRows() { return gSetCount; }
GM_MODEL_SET* gmModelSetRow(int32_t i) { return i >= 0 && i < gSetCount ? &gSetRows[i] : nullptr; }

// --- kept sets ---------------------------------------------------------------------

GM_MODEL* gmModelSetRegisterSlot(int32_t slot, int32_t lightMask, uint32_t modelFlags, uint32_t drawFlags) {
  GM_RES_SLOT* model = gmResSlot(slot);
  GM_RES_SLOT* tex = gmResSlot(slot + 1);
  GM_MODEL* models = gmModelSetRegister(lightMask, model ? static_cast<KY_ARCHIVE*>(model->data) : nullptr,
                                        tex ? static_cast<KY_ARCHIVE*>(tex->data) : nullptr, modelFlags, drawFlags,
                                        nullptr);
  if (models && gSetKeptCount < kSetKeptMax) {
    // Nothing is pushed after gmModelSetRegister, so the top row is the one just made. With 256
    // sets kept already, the array is still returned but cannot be looked up by slot.
    gSetKept[gSetKeptCount++] = SetKept{slot, models, gSetRows[gSetCount - 1].count};
  }
  return models;
}

// Searches from the newest entry back, so a slot registered twice gives its second array until
// that one is released, then the first.
GM_MODEL* gmModelSetKept(int32_t slot, int32_t* count) {
  for (int32_t i = gSetKeptCount - 1; i >= 0; --i) {
    if (gSetKept[i].slot != slot) continue;
    if (count) *count = gSetKept[i].count;
    return gSetKept[i].models;
  }
  if (count) *count = 0;
  return nullptr;
}

void gmModelSetReleaseSlot(int32_t slot) {
  for (int32_t i = gSetKeptCount - 1; i >= 0; --i) {
    if (gSetKept[i].slot != slot) continue;
    gmModelSetQueueRelease(gSetKept[i].models, gSetKept[i].count);
    // Closing the gap by shifting keeps the entries in order of registration, which the
    // newest-first searches rely on.
    for (int32_t k = i; k + 1 < gSetKeptCount; ++k) gSetKept[k] = gSetKept[k + 1];
    --gSetKeptCount;
    return;
  }
}

int32_t gmModelSetKeptCount() { return gSetKeptCount; }

// --- tagged nodes ----------------------------------------------------------------------

int gmModelHasTaggedNode(const QX_OBJECT* model, int32_t count, const uint32_t* ids) {
  if (!model || !ids) return 0;
  const QX_MATERIAL_ENTRY* entries = model->materials.get();
  for (int32_t m = 0; entries && m < model->materialCount; ++m) {
    if (!(entries[m].flags & 0x20000000u)) continue;
    const QX_MATERIAL* header = entries[m].header.get();
    if (!header) continue;
    for (int32_t k = 0; k < count; ++k)
      if (header->userProfile == ids[k]) return 1;
  }
  return 0;
}

namespace {
// 1 when the model file of archive member i has a material tagged 15.
int gmModelCheckNodes(KY_ARCHIVE* archive, int32_t i) {
  // Every failure here answers 0, so a file that cannot be read is built without the tagged flag.
  if (!gmKybUse(archive)) return 0;
  KY_ARCHIVE_ENTRY* entry = nullptr;
  void* file = kyArchiveEntry(archive, uint32_t(i), &entry);
  if (!file) return 0;
  QX_OBJECT* object = nullptr;
  if (kyModelParse(file, entry->size, &object, nullptr) < 0) return 0;
  return gmModelHasTaggedNode(object, 1, &kTagWaterLine);
}
}  // namespace
