#include "special_stage/ssMainStandIn.h"

#include "shell/gmStepTask.h"
#include "special_stage/ssResult.h"

SS_MAIN_STAND_IN_SCRIPT ssMainStandInScript{};

namespace {

constexpr uint16_t kMainPriority = 0x2000;

class SsMainStandIn final : public gm::CStepTaskOwner {
 public:
  SsMainStandIn();
  ~SsMainStandIn() override;
  void Run();

  int32_t endRequested = 0;
};

SsMainStandIn* gMain = nullptr;

SsMainStandIn::SsMainStandIn() {
  gMain = this;
  SetStep(&SsMainStandIn::Run);
  Bind("SsMain", kMainPriority);
}

SsMainStandIn::~SsMainStandIn() {
  if (gMain == this) gMain = nullptr;
}

void SsMainStandIn::Run() {
  const int32_t frames = ssMainStandInScript.frames;
  if (!endRequested && (frames < 0 || static_cast<int64_t>(FrameCounter()) < frames)) return;
  ssResultRecordEmpty();
  StepEnd();
}

}  // namespace

void* ssMainCreate() {
  if (ssMainStandInScript.failCreate) return nullptr;
  ssResult = SS_RESULT{};
  return new SsMainStandIn();
}

int ssMainExists() {
  return gMain ? 1 : 0;
}

void ssMainRequestEnd() {
  ssResultRecordEmpty();
  if (gMain) gMain->endRequested = 1;
}
