/*
 * Fills ssFileSlot for one special stage through a task that works across frames. ssFileLoadStart
 * creates the task, each Update either asks for one file or looks at the pending request, and the
 * task deletes itself after the last slot, which ssFileLoaderExists shows by turning 0. ssFilePath
 * decides what belongs in a slot, so the loader holds no path knowledge of its own. The buffers
 * then belong to the slot table until ssFileSetRelease frees them.
 */
#include "special_stage/base/ssFileSet.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyFile.h"
#include "framework/kyFileNames.h"
#include "framework/kyMalloc.h"
#include "shell/aoTaskOwner.h"
#include "shell/gsSysSettings.h"
#include "special_stage/base/ssMode.h"

void* ssFileSlot[kSsFileSlotCount] = {};

namespace {

constexpr int32_t kLanguageCount = 6;
constexpr uint32_t kPathBuffer = 256;

// The fixed paths; a null row is per stage or by language.
constexpr const char* kFixedPaths[kSsFileSlotCount] = {
    "G_COM/PLY/ZEP_MDL.KYB",
    "G_COM/PLY/ZEP_TEX.KYB",
    "G_SS/PLY/SS_ZEP_MTN.KYB",
    "G_COM/PLY/VNT_MDL.KYB",
    "G_COM/PLY/VNT_TEX.KYB",
    "G_SS/PLY/SS_VNT_MTN.KYB",
    "G_SS/PLY/SS_PLY_REF.KYB",
    nullptr,  // 7 course
    nullptr,  // 8 far scenery
    "G_SS/MAP/SS_PART_MDL.KYB",
    nullptr,  // 10 course part textures
    "G_SS/MAP/SS_PART_MTN.KYB",
    "G_SS/MAP/SS_PART_CP01.KYB",
    nullptr,  // 13 checkpoint part textures
    "G_SS/GMK/SS_GMK_RING.KYB",
    "G_SS/GMK/SS_GMK_RING10.KYB",
    "G_SS/GMK/SS_GMK_RINGB.KYB",
    "G_SS/GMK/SS_GMK_DPANEL.KYB",
    "G_SS/GMK/SS_GMK_COMBI.KYB",
    "G_SS/GMK/SS_GMK_DAMAGE.KYB",
    "G_SS/GMK/SS_GMK_DAMAGE_L.KYB",
    "G_SS/GMK/SS_GMK_OBSTACLE.KYB",
    "G_SS/GMK/SS_GMK_ASPRING.KYB",
    "G_SS/GMK/SS_GMK_EME.KYB",
    "G_SS/GMK/SS_GMK_CP01.KYB",
    nullptr,  // 25 checkpoint pillar textures
    nullptr,  // 26 checkpoint ripple textures
    "G_COM/GMK/VI2_GMK_SS_RING_MDL.KYB",
    "G_COM/GMK/VI2_GMK_SS_RING_TEX.KYB",
    "G_SS/GMK/SS_GMK_BONUS.KYB",
    "G_SS/SYS/SS_BLUR_TEX.KYB",
    "G_SS/EF/SS_EFFECT.KYB",
    "G_SS/ACT/SS_ACTION.KYB",
    nullptr,  // 33 by language
    "G_COM/CPIT/CPIT_MAIN.KYB",
    "G_COM/CPIT/CPIT_RESULT_RETRY_MDL.KYB",
    "G_COM/CPIT/CPIT_RESULT_RETRY_TEX.KYB",
};

// The per-stage rows: the slot and its seven paths.
struct StageRow {
  // Must be a slot whose kFixedPaths entry is null, because ssFilePath takes a fixed path first
  // and would never reach this row.
  int32_t slot;
  // Indexed by stage index from 0, while the file names count from 1: index 2 of slot 10 is
  // SS_PART_TEX03.
  const char* paths[kSsStageCount];
};
constexpr StageRow kStageRows[] = {
    {7,
     {"G_SS/MAP/SS01_MAP.KYB", "G_SS/MAP/SS02_MAP.KYB", "G_SS/MAP/SS03_MAP.KYB", "G_SS/MAP/SS04_MAP.KYB",
      "G_SS/MAP/SS05_MAP.KYB", "G_SS/MAP/SS06_MAP.KYB", "G_SS/MAP/SS07_MAP.KYB"}},
    {8,
     {"G_SS/MAPFAR/SS01_MAPFAR.KYB", "G_SS/MAPFAR/SS02_MAPFAR.KYB", "G_SS/MAPFAR/SS03_MAPFAR.KYB",
      "G_SS/MAPFAR/SS04_MAPFAR.KYB", "G_SS/MAPFAR/SS05_MAPFAR.KYB", "G_SS/MAPFAR/SS06_MAPFAR.KYB",
      "G_SS/MAPFAR/SS07_MAPFAR.KYB"}},
    {10,
     {"G_SS/MAP/SS_PART_TEX.KYB", "G_SS/MAP/SS_PART_TEX02.KYB", "G_SS/MAP/SS_PART_TEX03.KYB",
      "G_SS/MAP/SS_PART_TEX04.KYB", "G_SS/MAP/SS_PART_TEX05.KYB", "G_SS/MAP/SS_PART_TEX06.KYB",
      "G_SS/MAP/SS_PART_TEX07.KYB"}},
    {13,
     {"G_SS/MAP/SS_PART_CP_TEX01.KYB", "G_SS/MAP/SS_PART_CP_TEX02.KYB", "G_SS/MAP/SS_PART_CP_TEX03.KYB",
      "G_SS/MAP/SS_PART_CP_TEX04.KYB", "G_SS/MAP/SS_PART_CP_TEX05.KYB", "G_SS/MAP/SS_PART_CP_TEX06.KYB",
      "G_SS/MAP/SS_PART_CP_TEX07.KYB"}},
    {25,
     {"G_SS/GMK/SS_GMK_CP_PILLAR_TEX01.KYB", "G_SS/GMK/SS_GMK_CP_PILLAR_TEX02.KYB",
      "G_SS/GMK/SS_GMK_CP_PILLAR_TEX03.KYB", "G_SS/GMK/SS_GMK_CP_PILLAR_TEX04.KYB",
      "G_SS/GMK/SS_GMK_CP_PILLAR_TEX05.KYB", "G_SS/GMK/SS_GMK_CP_PILLAR_TEX06.KYB",
      "G_SS/GMK/SS_GMK_CP_PILLAR_TEX07.KYB"}},
    {26,
     {"G_SS/GMK/SS_GMK_CP_RIPPLE_TEX01.KYB", "G_SS/GMK/SS_GMK_CP_RIPPLE_TEX02.KYB",
      "G_SS/GMK/SS_GMK_CP_RIPPLE_TEX03.KYB", "G_SS/GMK/SS_GMK_CP_RIPPLE_TEX04.KYB",
      "G_SS/GMK/SS_GMK_CP_RIPPLE_TEX05.KYB", "G_SS/GMK/SS_GMK_CP_RIPPLE_TEX06.KYB",
      "G_SS/GMK/SS_GMK_CP_RIPPLE_TEX07.KYB"}},
};

// By language: Japanese, English, French, Italian, German, Spanish.
constexpr const char* kLanguagePaths[kLanguageCount] = {
    "G_SS/ACT/SS_ACTION_JA.KYB", "G_SS/ACT/SS_ACTION_EN.KYB", "G_SS/ACT/SS_ACTION_FR.KYB",
    "G_SS/ACT/SS_ACTION_IT.KYB", "G_SS/ACT/SS_ACTION_DE.KYB", "G_SS/ACT/SS_ACTION_ES.KYB",
};

// Walks the slots in order with at most one request in flight. A file takes at least two Update
// calls, one to ask and a later one to take the result.
class SsFileLoader final : public aoTaskOwner {
 public:
  SsFileLoader(int32_t stageIndex, int32_t language) : stageIndex_(stageIndex), language_(language) {}
  ~SsFileLoader() override;
  int Update(int index) override;

 private:
  void Take();

  // Stage and language are fixed at construction, so a change of ssStageIndex or gsLanguage during
  // loading cannot mix two sets of files.
  int32_t stageIndex_;
  int32_t language_;
  // The slot being served. It moves on only when that slot is settled, whether filled, failed or
  // without a path.
  int32_t next_ = 0;
  // Owned by the loader until released; null means the next Update may ask for a file.
  KY_FILE_REQUEST* pending_ = nullptr;
};

SsFileLoader* gLoader = nullptr;

// Releasing the pending request here lets the loader be deleted in the middle of a load. gLoader
// is cleared only if it still points to this object.
SsFileLoader::~SsFileLoader() {
  if (pending_) kyFileRelease(pending_);
  if (gLoader == this) gLoader = nullptr;
}

int SsFileLoader::Update(int) {
  // While a request is neither loaded nor failed, both branches are skipped and the same slot is
  // looked at again next frame.
  if (pending_) {
    if (pending_->state == kKyFileLoaded) {
      Take();
    } else if (pending_->state == kKyFileFailed) {
      kyDebugPrintf("SsFileLoad: %s could not be loaded; slot %d stays empty\n", pending_->path, next_);
      kyFileRelease(pending_);
      pending_ = nullptr;
      ++next_;
    }
    return 0;
  }
  // Slots whose table has no path for this stage or language stay empty.
  while (next_ < kSsFileSlotCount && !ssFilePath(next_, stageIndex_, language_)) ++next_;
  if (next_ >= kSsFileSlotCount) {
    // The destructor clears gLoader, which is how the end of loading becomes visible. No member
    // may be touched after this line.
    delete this;
    return 1;
  }
  char path[kPathBuffer];
  std::snprintf(path, sizeof path, "%s", ssFilePath(next_, stageIndex_, language_));
  KY_FILE_REQUEST* request = kyFileRequest(path, nullptr, nullptr);
  // No free request: asked again next frame.
  if (request != kKyFileNoRequest) pending_ = request;
  return 0;
}

// Moves the finished buffer out of the request and either keeps it in the slot or frees it. Both
// ways end by advancing next_, so one bad file cannot stall the loader.
void SsFileLoader::Take() {
  void* buffer = pending_->buffer;
  const uint32_t size = pending_->fileSize;
  // The request must let go of the buffer before it is released, since the slot may keep these
  // bytes.
  pending_->buffer = nullptr;
  char path[kKyFilePathMax + 1];
  // The name is copied out because the request is gone by the time the notes and messages below
  // need it.
  std::memcpy(path, pending_->path, sizeof path);
  kyFileRelease(pending_);
  pending_ = nullptr;
  // Every slot is read as an archive: bytes that relocate as some other
  // kind, or as no kind at all, are no archive and are not kept.
  const char* why = nullptr;
  if (buffer) {
    const kyFileReading reading(buffer, size, path);
    if (kyDataRelocate(buffer, size) < 0) {
      why = "was refused";
    } else if (size < sizeof(KY_ARCHIVE) || !kyArchiveIsRelocated(buffer)) {
      why = "is not an archive";
    }
  }
  if (buffer && !why) {
    // Readers of the slot name the file when they refuse its bytes.
    kyFileNoteKept(buffer, size, path);
    ssFileSlot[next_] = buffer;
  } else {
    // A null buffer sets no reason above, so it is reported as refused too.
    kyDebugPrintf("SsFileLoad: %s %s; slot %d stays empty\n", path, why ? why : "was refused", next_);
    kyHeapFree(buffer);
  }
  ++next_;
}

}  // namespace

// A fixed path wins before stage and language are looked at, so those slots answer even with an
// invalid index. Slot 33 depends on the language alone, and the remaining slots on the stage
// alone.
const char* ssFilePath(int32_t slot, int32_t stageIndex, int32_t language) {
  if (slot < 0 || slot >= kSsFileSlotCount) return nullptr;
  if (kFixedPaths[slot]) return kFixedPaths[slot];
  if (slot == kSsFileLanguage) return language >= 0 && language < kLanguageCount ? kLanguagePaths[language] : nullptr;
  if (stageIndex < 0 || stageIndex >= kSsStageCount) return nullptr;
  for (const StageRow& row : kStageRows) {
    if (row.slot == slot) return row.paths[stageIndex];
  }
  return nullptr;
}

// Only forgets pointers, so anything still held must have been released before; afterwards its
// address is lost.
void ssFileSetClear() {
  gLoader = nullptr;
  std::memset(ssFileSlot, 0, sizeof ssFileSlot);
}

void ssFileLoadStart() {
  // A loader from an earlier start is stopped first, so two never fill the same table. The slots
  // are expected to be empty, because Take stores without freeing.
  delete gLoader;
  gLoader = new (std::nothrow) SsFileLoader(ssStageIndex, gsLanguage);
  if (gLoader && !gLoader->Bind("SsFileLoad", 0)) {
    delete gLoader;
    gLoader = nullptr;
  }
  if (!gLoader) kyDebugPrintf("SsFileLoad: no room for the loader; the special stage's files stay empty\n");
}

int ssFileLoaderExists() {
  return gLoader ? 1 : 0;
}

void ssFileSetRelease() {
  // The loader goes first, so that it cannot fill a slot after the loop has passed it.
  delete gLoader;
  for (void*& slot : ssFileSlot) {
    // Ends the note made by kyFileNoteKept while the address still belongs to this buffer; after
    // the free it could be handed out again.
    kyFileNoteGone(slot);
    kyHeapFree(slot);
    slot = nullptr;
  }
}
