#include "ui/aoSaveData.h"

#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "shell/aoStorage.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"
#include "shell/gsUserSetup.h"
#include "ui/dmKitHooks.h"
#include "ui/dmNotice.h"
#include "ui/dmPreload.h"
#include "ui/dmProgram.h"

namespace {

constexpr uint16_t kSaveDataTaskPriority = 4096;
constexpr uint32_t kNoticeMinFrames = 30;
constexpr int32_t kSoundReleaseDelay = 15;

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
  void StepClose();
  void StepFinish();
  // Our notice while it is still the current one (a scene change may have
  // dismissed and deleted it meanwhile), else null.
  dmNoticeIface* Notice() const { return notice && dmNoticeCurrent == notice ? notice : nullptr; }

  int32_t soundWasReady = 0;
  dmNoticeIface* notice = nullptr;
  int32_t noticeTried = 0;
};

// A program kept across frames. Programs live in heap blocks, which a
// shut-down or heap reset takes away without their destructors (the task
// pool goes without its end functions), so one made on an earlier heap is
// forgotten without being read: a restart in the same process starts afresh.
class ProgramRef {
 public:
  aoSaveDataProgram* get() {
    if (program_ && heap_ != kyHeapGeneration()) program_ = nullptr;
    return program_;
  }
  void set(aoSaveDataProgram* p) {
    program_ = p;
    heap_ = kyHeapGeneration();
  }
  void forget(const aoSaveDataProgram* p) {
    if (program_ == p) program_ = nullptr;
  }

 private:
  aoSaveDataProgram* program_ = nullptr;
  uint32_t heap_ = 0;
};

ProgramRef gSaveDataProgram;  // aoSaveDataStart's
ProgramRef gHolder;           // preloader kind 4's

aoSaveDataProgram::~aoSaveDataProgram() {
  gSaveDataProgram.forget(this);
  gHolder.forget(this);
}

void aoSaveDataProgram::StepStart() {
  aoStorage::ClearError();
  gsUserStoreOptions();
  if (!aoSaveDataIsDirty()) {
    state.Set(nullptr);
    return;
  }
  // A storage busy with another operation: try again next frame.
  if (!aoStorage::Save(&gsSysRecord.save.player[0], gsMainPadIndex)) {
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
  state.Set(&aoSaveDataProgram::StepMainSaved);
}

void aoSaveDataProgram::StepMainSaved() {
  if (!gsUserSaveTake(0)) return;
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
  aoSaveDataProgram* p = gSaveDataProgram.get();
  if (p && p->Running()) return 0;
  if (!p) {
    p = new (kSaveDataTaskPriority) aoSaveDataProgram();
    if (!p) return 0;
    gSaveDataProgram.set(p);
  }
  p->Start();
  return 1;
}

int aoSaveDataPoll() {
  aoSaveDataProgram* p = gSaveDataProgram.get();
  if (!p) return 1;
  if (p->Running()) return 0;
  delete p;  // the destructor forgets it
  return 1;
}

namespace {

void holderCreate() {
  if (gHolder.get()) return;
  if (aoSaveDataProgram* p = new (kSaveDataTaskPriority) aoSaveDataProgram()) gHolder.set(p);
}
int holderIsReady() {
  aoSaveDataProgram* p = gHolder.get();
  return p && !p->Running() ? 1 : 0;
}
void holderRelease() {
  aoSaveDataProgram* p = gHolder.get();
  if (p && !p->Running()) delete p;
}
int holderIsReleased() {
  return gHolder.get() ? 0 : 1;
}

}  // namespace

void aoSaveDataPreloadOps(DM_PRELOAD_KIND* kind) {
  *kind = DM_PRELOAD_KIND{holderCreate, holderIsReady, holderRelease, holderIsReleased};
}

int aoSaveDataHolderStart() {
  aoSaveDataProgram* p = gHolder.get();
  if (!p || p->Running()) return 0;
  p->Start();
  return 1;
}

int aoSaveDataHolderRunning() {
  aoSaveDataProgram* p = gHolder.get();
  return p && p->Running() ? 1 : 0;
}

int aoSaveDataIsDirty() {
  return gsUserSaveDirty(0);
}
