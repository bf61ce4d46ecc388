#include "ui/aoSaveData.h"

#include <cstring>

#include "framework/kyPad.h"
#include "shell/aoStorage.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"
#include "ui/dmKitHooks.h"
#include "ui/dmNotice.h"
#include "ui/dmPreload.h"
#include "ui/dmProgram.h"

namespace {

constexpr uint16_t kSaveDataTaskPriority = 4096;
constexpr uint32_t kNoticeMinFrames = 30;
constexpr int32_t kSoundReleaseDelay = 15;

bool differs(const GS_SAVE_DATA& a, const GS_SAVE_DATA& b) {
  return std::memcmp(&a, &b, sizeof(GS_SAVE_DATA)) != 0;
}

bool mainDirty() {
  const GS_SYS_SAVE& s = gsSysRecord.save;
  return gsMainPadIndex >= 0 && gsMainPadIndex <= 3 && s.mainSaveEnable && differs(s.player[0], s.mainCopy);
}

bool subDirty() {
  const GS_SYS_SAVE& s = gsSysRecord.save;
  return gsSubPadIndex >= 0 && gsSubPadIndex <= 3 && s.subSaveEnable && differs(s.player[1], s.subCopy);
}

// The title sound through the front end. Without a front end there is no
// title sound to wait for.
bool titleSoundReady() {
  const DM_KIT_HOOKS& h = dmKitHooks();
  if (!h.titleSoundLoad) return true;
  return h.titleSoundReady && h.titleSoundReady();
}

// Saves the dirty records one after the other behind the saving notice.
class aoSaveDataProgram final : public dmStateProgram<aoSaveDataProgram> {
 public:
  ~aoSaveDataProgram() override;

  void Start() {
    soundWasReady = titleSoundReady() ? 1 : 0;
    state.Set(&aoSaveDataProgram::StepStart);
  }
  bool Running() const { return state.fn != nullptr; }

 private:
  void StepStart();
  void StepNotice();
  void StepMainSaved();
  void StepSubSaved();
  void StepClose();
  void StepFinish();
  // Takes the finished save of player 0 or 1 into its copy (or clears its
  // enable when the file cannot be written). false while it still runs.
  bool TakeSave(int player);
  // Our notice while it is still the current one (a scene change may have
  // dismissed and deleted it meanwhile), else null.
  dmNoticeIface* Notice() const { return notice && dmNoticeCurrent == notice ? notice : nullptr; }

  int32_t soundWasReady = 0;
  int32_t savingMain = 0;
  dmNoticeIface* notice = nullptr;
  int32_t noticeTried = 0;
};

aoSaveDataProgram* gSaveDataProgram = nullptr;  // aoSaveDataStart's
aoSaveDataProgram* gHolder = nullptr;   // preloader kind 4's

aoSaveDataProgram::~aoSaveDataProgram() {
  if (gSaveDataProgram == this) gSaveDataProgram = nullptr;
  if (gHolder == this) gHolder = nullptr;
}

void aoSaveDataProgram::StepStart() {
  aoStorage::ClearError();
  gsUserStoreOptions();
  if (!aoSaveDataIsDirty()) {
    state.Set(nullptr);
    return;
  }
  savingMain = mainDirty() ? 1 : 0;
  GS_SYS_SAVE& s = gsSysRecord.save;
  const bool started = savingMain ? aoStorage::Save(&s.player[0], gsMainPadIndex)
                                  : aoStorage::Save(&s.player[1], gsSubPadIndex);
  // A storage busy with another operation: try again next frame.
  if (!started) {
    aoStorage::ClearError();
    return;
  }
  notice = nullptr;
  noticeTried = 0;
  state.Set(&aoSaveDataProgram::StepNotice);
}

void aoSaveDataProgram::StepNotice() {
  if (!noticeTried) {
    // The saving notice plays its sounds from the title sound bank.
    if (!titleSoundReady()) {
      if (dmKitHooks().titleSoundLoad) dmKitHooks().titleSoundLoad();
      return;
    }
    noticeTried = 1;
    // Another notice showing keeps ours away: the save goes on without it.
    if (dmNoticeOpenDialogCurrent(kDmNoticeSaving)) notice = dmNoticeCurrent;
  }
  if (dmNoticeIface* n = Notice()) {
    if (!n->IsShown()) return;
  } else {
    notice = nullptr;
  }
  state.Set(savingMain ? &aoSaveDataProgram::StepMainSaved : &aoSaveDataProgram::StepSubSaved);
}

bool aoSaveDataProgram::TakeSave(int player) {
  if (aoStorage::Operation() != kAoStorageIdle) return false;
  GS_SYS_SAVE& s = gsSysRecord.save;
  const int32_t error = aoStorage::Error();
  aoStorage::ClearError();
  if (aoStorage::Written()) {
    // The record as the save took it: changes made meanwhile stay unsaved.
    (player == 0 ? s.mainCopy : s.subCopy) = aoStorage::SavedRecord();
  } else if (error == kAoStorageWriteFailed) {
    if (player == 0) {
      s.mainSaveEnable = 0;
    } else {
      s.subSaveEnable = 0;
    }
  }
  return true;
}

void aoSaveDataProgram::StepMainSaved() {
  if (!TakeSave(0)) return;
  if (subDirty() && aoStorage::Save(&gsSysRecord.save.player[1], gsSubPadIndex)) {
    state.Set(&aoSaveDataProgram::StepSubSaved);
    return;
  }
  aoStorage::ClearError();
  state.Set(&aoSaveDataProgram::StepClose);
}

void aoSaveDataProgram::StepSubSaved() {
  if (!TakeSave(1)) return;
  state.Set(&aoSaveDataProgram::StepClose);
}

void aoSaveDataProgram::StepClose() {
  if (dmNoticeIface* n = Notice()) {
    if (n->ShownFrames() < kNoticeMinFrames) return;
    n->Close();  // the notice ends and deletes itself once released
  }
  notice = nullptr;
  state.Set(&aoSaveDataProgram::StepFinish);
}

void aoSaveDataProgram::StepFinish() {
  if (!soundWasReady && dmKitHooks().titleSoundLoad) {
    if (state.frame < kSoundReleaseDelay) return;
    const DM_KIT_HOOKS& h = dmKitHooks();
    if (h.titleSoundGone && !h.titleSoundGone()) {
      if (h.titleSoundRelease) h.titleSoundRelease();
      if (!h.titleSoundGone()) return;
    }
  }
  state.Set(nullptr);
}

}  // namespace

int aoSaveDataStart() {
  if (gSaveDataProgram && gSaveDataProgram->Running()) return 0;
  if (!gSaveDataProgram) gSaveDataProgram = new (kSaveDataTaskPriority) aoSaveDataProgram();
  if (!gSaveDataProgram) return 0;
  gSaveDataProgram->Start();
  return 1;
}

int aoSaveDataPoll() {
  if (!gSaveDataProgram) return 1;
  if (gSaveDataProgram->Running()) return 0;
  delete gSaveDataProgram;
  gSaveDataProgram = nullptr;
  return 1;
}

namespace {

void holderCreate() {
  if (!gHolder) gHolder = new (kSaveDataTaskPriority) aoSaveDataProgram();
}
int holderIsReady() {
  return gHolder && !gHolder->Running() ? 1 : 0;
}
void holderRelease() {
  if (gHolder && !gHolder->Running()) delete gHolder;
}
int holderIsReleased() {
  return gHolder ? 0 : 1;
}

}  // namespace

void aoSaveDataPreloadOps(DM_PRELOAD_KIND* kind) {
  *kind = DM_PRELOAD_KIND{holderCreate, holderIsReady, holderRelease, holderIsReleased};
}

int aoSaveDataHolderStart() {
  if (!gHolder || gHolder->Running()) return 0;
  gHolder->Start();
  return 1;
}

int aoSaveDataHolderRunning() {
  return gHolder && gHolder->Running() ? 1 : 0;
}

int aoSaveDataIsDirty() {
  return mainDirty() || subDirty() ? 1 : 0;
}
