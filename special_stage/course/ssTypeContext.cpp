/*
 * Steps a type's resources through load, use and release, and gathers the frame's instance
 * matrices in two lists. Requests are flags, cleared once the matching operation reports done.
 */
#include "special_stage/course/ssTypeContext.h"

#include "framework/kyMatrixStack.h"
#include "special_stage/draw/ssCamera.h"

void ssTypeContext::DrawInstance(uint32_t, float, int32_t) {}

void ssTypeContext::EndFrame() {
  // An override has to reset the counts too, or the lists fill at 256 and further instances are
  // dropped.
  count[0] = count[1] = 0;
}

void ssTypeContext::ResourceStep() {
  switch (state) {
    case kSsTypeIdle:
      if (loadRequest) {
        StartLoad();
        state = kSsTypeLoading;
      }
      break;
    case kSsTypeLoading:
      if (IsLoaded() == 1) {
        loadRequest = 0;
        state = kSsTypeReady;
      }
      break;
    case kSsTypeReady:
      // A release asked for during loading waits until this state.
      if (releaseRequest) {
        StartRelease();
        state = kSsTypeReleasing;
      } else {
        Update();
      }
      break;
    case kSsTypeReleasing:
      if (IsReleased() == 1) {
        releaseRequest = 0;
        state = kSsTypeIdle;
      }
      break;
    default:
      state = kSsTypeIdle;
      break;
  }
}

void ssTypeContext::AddInstance(int32_t side) {
  const int list = side ? 1 : 0;
  if (count[list] >= kSsTypeInstances) return;
  // The camera's view as the game thread keeps it (the executors' view
  // matrix belongs to the render thread).
  qxMatrixMultiply(&instances[list][count[list]++], ssCameraView(), kyMatrixCurrent());
}
