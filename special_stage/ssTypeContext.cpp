/*
 * Steps a type's resources through idle, loading, ready and releasing, at most one change per
 * call, and gathers instance matrices in two lists that EndFrame empties.
 */
#include "special_stage/ssTypeContext.h"

#include "framework/kyMatrixStack.h"
#include "framework/kyRenderState.h"

void ssTypeContext::DrawInstance(uint32_t, float, int32_t) {}

void ssTypeContext::EndFrame() {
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
        // Cleared only once loading is done, so a request repeated meanwhile is absorbed by the
        // load under way. A release requested during loading waits for the ready state.
        loadRequest = 0;
        state = kSsTypeReady;
      }
      break;
    case kSsTypeReady:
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
  // A full list drops further instances until the next EndFrame.
  if (count[list] >= kSsTypeInstances) return;
  qxMatrixMultiply(&instances[list][count[list]++], &kyViewMatrix, kyMatrixCurrent());
}
