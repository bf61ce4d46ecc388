/*
 * Holds back a release until the render thread has gone through a task queued after it began. The
 * module functions switch the object's step function and state word, and the stepped task then
 * moves the state on: a build ends on its next step, a release takes several. The two threads meet
 * only in the pending flag and the global pointer, both handled under one lock.
 */
#include "special_stage/draw/ssFence.h"

#include <new>

#include "framework/kyRender.h"
#include "framework/kyThread.h"
#include "shell/gmStepTask.h"

namespace {

constexpr uint16_t kFenceDrawPriority = 0xFFF0;

// Guards gFence and the fence's pending flag; never destroyed.
KY_CS& fenceLock() {
  static KY_CS cs;
  return cs;
}

class SsFence final : public gm::CStepTaskOwner {
 public:
  SsFence();
  ~SsFence() override;

  void Idle() {}
  void Built();
  void Running() {}
  void Release();

  int32_t state = kSsFenceReleased;
  uint8_t pending = 0;  // under fenceLock
};

SsFence* gFence = nullptr;

// Finds the fence through the global and not through an argument, so a task that runs after the
// delete sees null.
int fenceDrawTask(KY_TCB*) {
  kyCsEnter(&fenceLock());
  if (gFence) gFence->pending = 0;
  kyCsLeave(&fenceLock());
  return 0;
}

SsFence::SsFence() {
  SetStep(&SsFence::Idle);
  Bind("SsUserName", 0);
}

SsFence::~SsFence() {
  kyCsEnter(&fenceLock());
  if (gFence == this) gFence = nullptr;
  kyCsLeave(&fenceLock());
}

void SsFence::Built() {
  SetStep(&SsFence::Running);
  state = kSsFenceBuilt;
}

// Sub-step 0 queues a draw task each frame until one has run; sub-step 1
// lets one more frame pass; sub-step 2 ends the release.
void SsFence::Release() {
  // Raised only on the first frame of the step; raising it every frame would undo the render
  // thread's answer and the release would not end.
  if (FramesBefore() == 0) {
    kyCsEnter(&fenceLock());
    pending = 1;
    kyCsLeave(&fenceLock());
    SetSubStep(0);
  }
  switch (SubStep()) {
    case 0: {
      kyDrawTaskPush(fenceDrawTask, kFenceDrawPriority, 0);
      kyCsEnter(&fenceLock());
      // The task clears the flag on some later moment, so a frame that still reads 1 stays in this
      // sub-step and pushes another task. Once 0 is read, the next frame moves to sub-step 2 and
      // the one after it sets the released state.
      if (pending == 0) SetSubStep(1);
      kyCsLeave(&fenceLock());
      break;
    }
    case 1:
      SetSubStep(2);
      break;
    default:
      SetStep(&SsFence::Idle);
      state = kSsFenceReleased;
      break;
  }
}

}  // namespace

void ssFenceCreate() {
  if (gFence) return;
  SsFence* fence = new (std::nothrow) SsFence();
  kyCsEnter(&fenceLock());
  // The pointer is published under the lock because the draw task reads it on the render thread.
  gFence = fence;
  kyCsLeave(&fenceLock());
}

void ssFenceDelete() {
  delete gFence;
}

int ssFenceExists() {
  return gFence ? 1 : 0;
}

int32_t ssFenceState() {
  return gFence ? gFence->state : kSsFenceReleased;
}

void ssFenceBuild() {
  if (!gFence) return;
  gFence->SetStep(&SsFence::Built);
  gFence->state = kSsFenceBuilding;
}

int ssFenceIsBuilt() {
  return !gFence || gFence->state == kSsFenceBuilt ? 1 : 0;
}

void ssFenceRelease() {
  if (!gFence) return;
  gFence->SetStep(&SsFence::Release);
  gFence->state = kSsFenceReleasing;
}

int ssFenceIsReleased() {
  return !gFence || gFence->state == kSsFenceReleased ? 1 : 0;
}
