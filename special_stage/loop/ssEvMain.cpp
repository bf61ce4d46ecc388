/*
 * Carries the special stage's scene from its loop to its exit. The entry object starts the loop
 * and waits in one step until it has gone; a second step releases what was built, stores the lives
 * and hands the sequencer the exit picked from the table. gEvMain marks the object as alive.
 * ssCloseStep reads it together with the loop and list pointers, so that a closing program winds
 * down in the same order: loop, entry object, lists.
 */
#include "special_stage/loop/ssEvMain.h"

#include <algorithm>

#include "game/manager/base/gmMain.h"
#include "platform/plOnline.h"
#include "shell/gmStepTask.h"
#include "shell/gsSeq.h"
#include "shell/gsSysRecord.h"
#include "special_stage/online/ssHooks.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/loop/ssReady.h"
#include "special_stage/base/ssResult.h"
#include "ui/dmKitHooks.h"

int32_t ssLobbyReturn = 0;
int32_t ssLobbyLeftByChoice = 0;

namespace {

constexpr uint32_t kLifeMask = 0x3FF;
constexpr int32_t kLifeMax = 999;

class EvSsMain final : public gm::CStepTaskOwner {
 public:
  EvSsMain();
  ~EvSsMain() override;
  int Update(int index) override;

 private:
  void WaitMain();
  void Finish();
};

EvSsMain* gEvMain = nullptr;

int invitePending() {
  const auto pending = dmKitHooks().invitePending;
  return pending && pending() ? 1 : 0;
}

EvSsMain::EvSsMain() {
  gEvMain = this;
  ssLobbyReturn = 0;
  ssLobbyLeftByChoice = 0;
  SetStep(&EvSsMain::WaitMain);
  Bind("EvSsMain", 0);
  // Without a loop the run has no result of its own: the exit is chosen
  // from a failed one, not from the words of the run before.
  if (!ssMainCreate()) ssResultRecord(0, 0, 0, 0);
}

EvSsMain::~EvSsMain() {
  if (gEvMain == this) gEvMain = nullptr;
}

// With no step left the object goes and the exit chosen before is carried
// out by the sequencer's next run.
int EvSsMain::Update(int) {
  if (CurrentStep()) return StepUpdate();
  // No member may be touched after this line; gsSeqSwitch needs nothing from the object.
  delete this;
  gsSeqSwitch();
  return 1;
}

void EvSsMain::WaitMain() {
  // The loop test matters, because ssMainRequestEnd asks for an empty result even when there is no
  // loop.
  if (invitePending() && ssMainExists()) ssMainRequestEnd();
  if (ssMainExists()) return;
  SetStep(&EvSsMain::Finish);
}

void EvSsMain::Finish() {
  // This step runs again each frame until the lists are done, so the release is started on its
  // first frame alone.
  if (FramesBefore() == 0) ssReadyRelease();
  if (ssReadyBuildInst || ssReadyReleaseInst || ssReadyBuilt) return;
  if (ssCoopMode == 0) {
    // The lives take the low 10 bits (up to 1023) and the other 22 are kept. The clamp stops a
    // value spilling into them: 1200 is stored as 999, and -1, which would set every bit, as 0.
    const int32_t lives = std::clamp(gmStartLives, 0, kLifeMax);
    uint32_t& word = gsSysRecord.save.player[0].state;
    word = (word & ~kLifeMask) | static_cast<uint32_t>(lives);
  }
  gsSeqExit(ssSeqExitChoose());
  StepEnd();
}

// The exit rows, first that holds.
struct ExitRow {
  int (*holds)();
  int32_t setsFlags;  // 0: the lobby-return flags stay as they are
  int32_t lobbyReturn, leftByChoice;
  int32_t exit;
};

// The order decides. With quit and sessionEnded both set, the quit row wins, both flags become 0
// and the session rows are not reached.
const ExitRow kExitRows[] = {
    {invitePending, 0, 0, 0, kSsExitSessionEnd},
    {[] { return ssResult.quit; }, 1, 0, 0, kSsExitSession},
    {[] { return ssSessionActive() && !plOnlineLoggedOn() ? 1 : 0; }, 1, 0, 0, kSsExitSession},
    {[] { return ssOnlineMode() < 2 ? 1 : 0; }, 1, 0, 0, kSsExitSession},
    {[] { return ssResult.sessionEnded && ssResult.leftByChoice == 1 ? 1 : 0; }, 1, 1, 1, kSsExitSession},
    {[] { return ssResult.sessionEnded && ssResult.leftByChoice == 0 ? 1 : 0; }, 1, 1, 0, kSsExitSession},
    {[] { return (gmStageStatus & kGmStNextStage) ? 1 : 0; }, 0, 0, 0, kSsExitNextStage},
    {[] { return 1; }, 0, 0, 0, kSsExitSave},
};

}  // namespace

int32_t ssSeqExitChoose() {
  for (const ExitRow& row : kExitRows) {
    if (!row.holds()) continue;
    if (row.setsFlags) {
      ssLobbyReturn = row.lobbyReturn;
      ssLobbyLeftByChoice = row.leftByChoice;
    }
    return row.exit;
  }
  return kSsExitSave;
}

int ssCloseStep() {
  if (ssMainExists()) {
    ssMainRequestEnd();
    return 0;
  }
  // A release already running is waited for here, so the call below does not start a second one.
  if (gEvMain || ssReadyReleaseInst) return 0;
  if (ssReadyBuildInst || ssReadyBuilt) {
    ssReadyRelease();
    return 0;
  }
  return 1;
}

void ssEvMainCreate(void*) {
  new EvSsMain();
}

int ssEvMainExists() {
  return gEvMain ? 1 : 0;
}

void ssScenesInstall() {
  gsSeqSetCreate(kGsSceneSpecialStage, ssEvMainCreate);
}
