// The pause menu of the stages below 28: one screen object in static
// storage. It loads its two archives (during the stage load already), builds
// 17 layout parts when opened, plays its opening, reads the lead pad and
// then the partner's, asks a confirmation for the ending choices through a
// message box, and on closing gives everything back, files included.
//
// Loading never hangs: an archive that cannot be read counts as loaded
// without data; the parts that use it stay empty and the menu still runs.
#pragma once
#include <cstdint>

#include "ui/dmMsgBox.h"
#include "ui/dmTaskBound.h"
#include "ui/dmTexHolder.h"
#include "ui/erFileObject.h"
#include "ui/erLayoutObject.h"

struct GS_SND_CUE;

// Flags.
inline constexpr uint32_t kGmPmLoading = 0x1;
inline constexpr uint32_t kGmPmLoaded = 0x2;
inline constexpr uint32_t kGmPmOpen = 0x4;
inline constexpr uint32_t kGmPmClose = 0x10;
inline constexpr uint32_t kGmPmDecided = 0x20;

inline constexpr int32_t kGmPmParts = 17;
inline constexpr uint32_t kGmPmPartsKey = 0xA0001001u;
inline constexpr uint32_t kGmPmBoxKey = 0xA0001002u;

// A cursor's range: [lower, upper), the current and the previous item.
struct GM_CURSOR_RANGE {
  int32_t lower;
  int32_t upper;
  int32_t current;
  int32_t previous;
};
// Sets current to value brought into [lower, upper) by whole sizes.
void gmCursorWrap(int32_t value, GM_CURSOR_RANGE* range);
void gmCursorNext(GM_CURSOR_RANGE* range);
void gmCursorPrev(GM_CURSOR_RANGE* range);

namespace gm::pause_menu {

// The file holder: both archives and a task that waits until each is ready
// or failed.
class CFile final : public CTaskBound {
 public:
  ~CFile() override;
  void Load();
  void Release();
  bool IsBusy() const { return (flags_ & 0x1) != 0; }
  bool IsLoaded() const { return (flags_ & 0x2) != 0; }
  void* Archive(int32_t i) const { return files_[i].Data(); }
  void Update(KY_TCB* task) override;

 private:
  uint32_t flags_ = 0;  // 0x1 busy, 0x2 loaded
  er::script::CFileObject files_[2];
};

}  // namespace gm::pause_menu

namespace gm::start_demo {

class CPauseMenu final : public dmStepObject<CPauseMenu> {
 public:
  CPauseMenu();
  ~CPauseMenu() override;
  void Update(KY_TCB* task) override;

  // The load wait's start: the load without opening, unless loading.
  void LoadStart();
  // Opens (loads first when needed); nothing while open.
  void Open();
  // The pause task's close request.
  void RequestClose() { flags |= kGmPmClose; }

  bool IsOpen() const { return (flags & kGmPmOpen) != 0; }
  bool IsLoaded() const { return (flags & kGmPmLoaded) != 0; }

  // Steps.
  void StLoad();
  void StBuild();
  void StBuildWait();
  void StOpening();
  void StInput();
  void StDecided();
  void StConfirm();
  void StClosing();
  void StReleaseParts();
  void StReleaseLists();
  void StFinish();

  uint32_t flags = 0;
  pause_menu::CFile file;
  er::script::CTexListObject lists[2];
  DM_TEX_HOLDER views[2];
  er::script::CLayoutObject parts[kGmPmParts];
  bool present[kGmPmParts] = {};  // built by its row
  GM_CURSOR_RANGE cursor{};
  GS_SND_CUE* cue = nullptr;
  dmMsgBox box;

  // The ids of the present items, in order (continue = 6).
  int32_t items[7] = {};
  int32_t itemCount = 0;

 private:
  void Play(const char* name);
  void SetItemState(int32_t item, int32_t state);
  bool ShownPartsDone(int32_t first) const;
  void Layout();
  void Draw();
  bool CloseRequested();
};

}  // namespace gm::start_demo

gm::start_demo::CPauseMenu* gmPauseMenuObjGet();
// Destroys the instance in place (its message box and tasks with it); the
// next gmPauseMenuObjGet builds it afresh. Shut-down and tests.
void gmPauseMenuObjDestroy();
void gmPauseMenuObjOpen(gm::start_demo::CPauseMenu* menu);
// Whether the instance still runs its steps (a close gives back its message
// box and parts over several frames; loaded and idle it runs none).
bool gmPauseMenuObjBusy();
// The menu object's choice (6 continue, 0 retry, 1 help, 2 ranking, 4, 5).
extern int32_t gmPauseMenuObjChoice;
// The archives ("G_COM/MENU/G_PAUSE.KYB" and the language's).
const char* gmPauseMenuObjPath(int32_t file);
