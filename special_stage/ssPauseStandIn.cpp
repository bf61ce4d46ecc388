/*
 * Plays the pause screen as a step task that ends by itself after a scripted number of frames or
 * when asked to close. The task enters itself in gPause when made and removes itself when
 * destroyed, which is how callers see it open or gone. Its result lives outside the task, so it
 * can be read afterwards.
 */
#include "special_stage/ssPauseStandIn.h"

#include "shell/gmStepTask.h"

SS_PAUSE_SCRIPT ssPauseScript{};

namespace {

// After the loop in the frame, as the screen's own tasks are.
constexpr uint16_t kPausePriority = 0x2100;

class PauseStandIn final : public gm::CStepTaskOwner {
 public:
  PauseStandIn();
  ~PauseStandIn() override;
  void Run();

  int32_t closeRequested = 0;
};

PauseStandIn* gPause = nullptr;
int32_t gResult = 0;

PauseStandIn::PauseStandIn() {
  gPause = this;
  SetStep(&PauseStandIn::Run);
  Bind("SsPauseStandIn", kPausePriority);
}

PauseStandIn::~PauseStandIn() {
  if (gPause == this) gPause = nullptr;
}

void PauseStandIn::Run() {
  if (closeRequested) {
    gResult = 0;
  } else {
    const int32_t frames = ssPauseScript.frames;
    // A negative count never runs out and waits for a close request; a count of 0 ends at the
    // first run.
    if (frames < 0 || static_cast<int64_t>(FrameCounter()) < frames) return;
    gResult = ssPauseScript.result;
  }
  StepEnd();
}

}  // namespace

void ssPauseOpen(int32_t request) {
  ++ssPauseScript.opens;
  ssPauseScript.lastRequest = request;
  // The constructor stores the pointer. While a screen is open, a further call only updates the
  // script record.
  if (!gPause) new PauseStandIn();
}

int ssPauseExists() {
  return gPause ? 1 : 0;
}

void ssPauseRequestClose() {
  ++ssPauseScript.closeRequests;
  if (gPause) gPause->closeRequested = 1;
}

int32_t ssPauseResult() {
  return gResult;
}

void ssPauseDelete() {
  delete gPause;
}
