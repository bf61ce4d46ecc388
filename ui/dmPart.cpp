#include "ui/dmPart.h"

namespace {

// The start of a polling task's work area.
struct PollWork {
  gm::CPollTaskBase* poller;
};

PollWork* pollWork(KY_TCB* task) { return static_cast<PollWork*>(kyTaskWork(task)); }

}  // namespace

namespace gm {

CBase::~CBase() = default;

CPollTaskBase::~CPollTaskBase() { End(); }

bool CPollTaskBase::StartTask(uint32_t word) {
  End();
  KY_TCB* task = kyTaskCreate(kyDefaultTaskManager, TaskMain, TaskEnd, 0, 0, word, "");
  if (!task) return false;
  pollWork(task)->poller = this;
  task_ = task;
  return true;
}

void CPollTaskBase::End() {
  KY_TCB* task = task_;
  if (!task) return;
  // The end function clears task_ and the work's pointer back here.
  kyTaskEnd(task);
  task_ = nullptr;
}

int CPollTaskBase::TaskMain(KY_TCB* task) {
  if (CPollTaskBase* poller = pollWork(task)->poller) poller->Poll();
  return 0;
}

int CPollTaskBase::TaskEnd(KY_TCB* task) {
  PollWork* work = pollWork(task);
  if (CPollTaskBase* poller = work->poller) {
    work->poller = nullptr;
    if (poller->task_ == task) poller->task_ = nullptr;
  }
  return 0;
}

}  // namespace gm
