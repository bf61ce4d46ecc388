#include "ui/dmAnnounce.h"

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyDraw.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "framework/kySound.h"
#include "platform/plOnline.h"
#include "shell/gmStepTask.h"
#include "shell/gsSysHooks.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"
#include "ui/dmKitHooks.h"
#include "ui/dmMsgBox.h"

namespace {
void dmAnnounceMarkShown(int i);

// The box shows an OK button, cursor on it, and reads either player's pad.
constexpr int32_t kBoxTypeOk = 1;
constexpr int32_t kBoxPlayerModeBoth = 2;
// The cue sheet loads at the sound-bank objects' priority.
constexpr uint16_t kCueSheetLoadPriority = 4096;

dmAnnounce* gCurrent = nullptr;

int invitePending() {
  const DM_KIT_HOOKS& h = dmKitHooks();
  return h.invitePending ? h.invitePending() : 0;
}

int matchingActive() {
  const DM_KIT_HOOKS& h = dmKitHooks();
  return h.matchingActive ? h.matchingActive() : 0;
}

// Render thread: the box's commands under its own key, late in the pass, on
// an opaque black clear colour.
int drawTask(KY_TCB*) {
  kyRenderClearColorSet(KY_COLOR_BYTES{0, 0, 0, 255});
  kyDrawExecute(kDmAnnounceDrawKey, 0, 0);
  kyDrawSortedFlush();
  return 0;
}

void queueDrawTask() {
  kyDrawTaskPush(drawTask, kDmAnnounceDrawPriority, 0);
}

}  // namespace

class dmAnnounce final : public gm::CStepTaskOwner {
 public:
  explicit dmAnnounce(int32_t value) : value_(value) {
    gCurrent = this;
    SetStep(&dmAnnounce::StateStart);
  }
  ~dmAnnounce() override {
    if (gCurrent == this) gCurrent = nullptr;
  }

  const dmMsgBox& Box() const { return box_; }
  // The program's close: the box shown closes, no further one opens.
  void RequestLeave() { leave_ = true; }

  // From the framework heap; null when it is full.
  static void* operator new(size_t size) noexcept { return kyNew(size); }
  static void operator delete(void* p) { kyDelete(p); }

 private:
  void StateStart();
  void StateSound();
  void StateBuild();
  void StateShow();
  void StateRelease();
  void StateEnd();

  // An invitation or the program's close ends the showing early.
  bool Leaving() const { return leave_ || invitePending(); }

  dmMsgBox box_;
  bool leave_ = false;
  // The sound-bank record: (1, 0, cue-sheet slot) while the sheet is held.
  uint32_t soundBank_[3] = {};
  [[maybe_unused]] int32_t value_;  // kept, not read
};

void dmAnnounce::StateStart() {
  for (int i = 0; i < kDmAnnounceCount; ++i) {
    if (dmAnnounceIsDue(i)) {
      SetStep(&dmAnnounce::StateSound);
      return;
    }
  }
  StepEnd();
}

void dmAnnounce::StateSound() {
  if (FramesBefore() == 0) {
    soundBank_[0] = 1;
    soundBank_[1] = 0;
    soundBank_[2] = kDmAnnounceCueSheetSlot;
    kySoundCueSheetLoad(kDmAnnounceCueSheet, kDmAnnounceCueSheetSlot, kCueSheetLoadPriority);
  }
  // A sheet that fails to load (or a sound system that is not up) ends the
  // wait as well: the announcements then show without their sounds instead
  // of holding the scene for ever.
  if (kySoundSystem()->loadStates[kDmAnnounceCueSheetSlot] == kPlLoadLoading) return;
  gsSndReset();
  gsSndTaskCreate(0, 0, 0);
  SetStep(&dmAnnounce::StateBuild);
}

void dmAnnounce::StateBuild() {
  if (FramesBefore() == 0) box_.Build();
  if (box_.IsBuilt()) SetStep(&dmAnnounce::StateShow);
}

void dmAnnounce::StateShow() {
  if (FramesBefore() == 0) SetSubStep(0);
  if (SubStep() == 0) {
    if (!Leaving()) {
      for (int i = 0; i < kDmAnnounceCount; ++i) {
        if (!dmAnnounceIsDue(i)) continue;
        // Marked before the box opens: a box closed early still counts.
        dmAnnounceMarkShown(i);
        box_.drawKey = static_cast<int32_t>(kDmAnnounceDrawKey);
        box_.OpenKind(kDmAnnounceFirstKind + i, kBoxTypeOk, 0, kBoxPlayerModeBoth);
        SetSubStep(1);
        queueDrawTask();
        return;
      }
    }
    SetStep(&dmAnnounce::StateRelease);
    return;
  }
  if (box_.BoxTask() && !box_.InReleaseState()) {
    if (Leaving() && !box_.IsClosing()) box_.Close();
    if (!box_.IsClosing() && matchingActive() && box_.ShownFrames() >= kDmAnnounceMatchingFrames) box_.Accept();
    queueDrawTask();
  } else {
    // Closed: the next due announcement is looked for on the next frame.
    SetSubStep(0);
  }
}

void dmAnnounce::StateRelease() {
  if (FramesBefore() == 0) box_.Release();
  if (box_.IsReleased()) SetStep(&dmAnnounce::StateEnd);
}

void dmAnnounce::StateEnd() {
  gsSndStopAllBanks();
  // Ending the front end's task clears its global too.
  if (GS_TASK_HEAD* snd = gsSndTask()) kyTaskEnd(snd->task);
  kySoundCueSheetRelease(kDmAnnounceCueSheetSlot);
  soundBank_[0] = soundBank_[1] = soundBank_[2] = 0;
  gsSndReset();
  StepEnd();
}

dmAnnounce* dmAnnounceCreate(int32_t value) {
  auto* announce = new dmAnnounce(value);
  if (!announce) return nullptr;
  if (!announce->Bind("Announce", 0)) {
    delete announce;
    return nullptr;
  }
  return announce;
}

dmAnnounce* dmAnnounceActive() {
  return gCurrent;
}

int dmAnnounceCloseStep() {
  if (!gCurrent) return 1;
  gCurrent->RequestLeave();
  return 0;
}

const dmMsgBox* dmAnnounceBox(const dmAnnounce* announce) {
  return announce ? &announce->Box() : nullptr;
}

int dmAnnounceIsDue(int i) {
  if (i < 0 || i >= kDmAnnounceCount) return 0;
  if (matchingActive()) return 0;
  if (!plOnlineLoggedOn()) return 0;
  // Without online play's progress records only stage 0 counts as open, as
  // in their start contents.
  const GS_SYS_HOOKS& sys = gsSysHooks();
  const uint32_t own = sys.netOpenMask ? sys.netOpenMask(0) : 1u;
  const uint32_t peer = sys.netOpenMask ? sys.netOpenMask(1) : 1u;
  const uint32_t stage = 1u << (i + 1);
  if (!(own & stage) || !(peer & stage)) return 0;
  const DM_KIT_HOOKS& h = dmKitHooks();
  if (h.netFlagBoth && h.netFlagBoth(kDmAnnounceFirstFlag + i)) return 0;
  return 1;
}

namespace {
// Records announcement i as shown: save flag 15 + i in both exchanged
// progress records and in the main and sub player's save records.
void dmAnnounceMarkShown(int i) {
  if (i < 0 || i >= kDmAnnounceCount) return;
  const int flag = kDmAnnounceFirstFlag + i;
  const DM_KIT_HOOKS& h = dmKitHooks();
  if (h.netFlagSet) h.netFlagSet(flag);
  gsUserSetFlag(&gsSysRecord.save.player[0], flag);
  gsUserSetFlag(&gsSysRecord.save.player[1], flag);
}
}  // namespace
