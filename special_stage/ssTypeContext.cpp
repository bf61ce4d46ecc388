#include "special_stage/ssTypeContext.h"

#include <new>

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
  if (count[list] >= kSsTypeInstances) return;
  qxMatrixMultiply(&instances[list][count[list]++], &kyViewMatrix, kyMatrixCurrent());
}

namespace {

template <class T>
ssTypeContext* createContext() {
  return new (std::nothrow) T();
}

}  // namespace

// Types 2 and 3 are never placed. The model contexts are not built yet: every
// other type has the plain context, which is ready at once and draws nothing.
const SsTypeCreator ssTypeCreators[kSsObjectTypes] = {
    createContext<ssTypeContext>, createContext<ssTypeContext>, nullptr, nullptr,
    createContext<ssTypeContext>, createContext<ssTypeContext>, createContext<ssTypeContext>,
    createContext<ssTypeContext>, createContext<ssTypeContext>, createContext<ssTypeContext>,
    createContext<ssTypeContext>, createContext<ssTypeContext>, createContext<ssTypeContext>,
    createContext<ssTypeContext>, createContext<ssTypeContext>, createContext<ssTypeContext>,
    createContext<ssTypeContext>, createContext<ssTypeContext>, createContext<ssTypeContext>,
    createContext<ssTypeContext>,
};
