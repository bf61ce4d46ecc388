#include "ui/erRenderTexObject.h"

#include "framework/kyDevice.h"
#include "framework/kyScreen.h"
#include "framework/kyShaderRequest.h"

namespace er::script {

namespace {

// Creation flags of the target: colour texture 0, and the depth slot.
constexpr uint32_t kTargetColor0 = 0x1;
constexpr uint32_t kTargetWithDepth = 0x21;

}  // namespace

// ---------------------------------------------------------------------------
// Render texture.

CRenderTexObject::CRenderTexObject() = default;
CRenderTexObject::~CRenderTexObject() = default;

bool CRenderTexObject::Create() {
  if (!IsReleased()) return false;
  const PlFormat format =
      screenFormat ? static_cast<PlFormat>(kyScreen.backBufferFormat) : PL_FMT_X8R8G8B8;
  const int32_t depth = withDepth ? kyScreen.depthFormat : kKyNoDepth;
  const uint32_t flags = withDepth ? kTargetWithDepth : kTargetColor0;
  ticket_ = kyRenderTargetCreate(&target_, width, height, 1, &format, depth, flags);
  poll_.Start(this, &CRenderTexObject::PollCreate, kGmPollTaskWordRenderTex);
  state_.store(kResHeld, std::memory_order_release);
  return true;
}

void CRenderTexObject::Release() {
  if (!IsReady()) return;
  ticket_ = kyRenderTargetRelease(&target_);
  poll_.Start(this, &CRenderTexObject::PollRelease, kGmPollTaskWordRenderTex);
  state_.fetch_and(~kResReady, std::memory_order_acq_rel);
}

ER_SIZE CRenderTexObject::Size() const {
  if (!IsReady()) return {0, 0};
  return {target_.width, target_.height};
}

void CRenderTexObject::PollCreate() {
  if (!kyRenderRequestDone(ticket_)) return;
  state_.fetch_or(kResReady, std::memory_order_acq_rel);
  poll_.End();
}

void CRenderTexObject::PollRelease() {
  if (!kyRenderRequestDone(ticket_)) return;
  state_.fetch_and(~kResHeld, std::memory_order_acq_rel);
  poll_.End();
}

// ---------------------------------------------------------------------------
// Shader pair.

CShaderObject::CShaderObject() = default;
CShaderObject::~CShaderObject() = default;

void CShaderObject::SetCode(const void* vertexCode, uint32_t vertexSize, const void* pixelCode,
                            uint32_t pixelSize) {
  vertexCode_ = vertexCode;
  vertexSize_ = vertexSize;
  pixelCode_ = pixelCode;
  pixelSize_ = pixelSize;
}

bool CShaderObject::Load() {
  if (!IsReleased()) return false;
  ticket_ = kyShaderRequest9(vertexCode_, vertexSize_, pixelCode_, pixelSize_, &vertexShader_, &pixelShader_,
                             nullptr, nullptr);
  poll_.Start(this, &CShaderObject::PollLoad);
  state_.store(kResHeld, std::memory_order_release);
  return true;
}

void CShaderObject::Release() {
  if (!IsReady()) return;
  ticket_ = kyShaderRequest10(vertexShader_, pixelShader_);
  poll_.Start(this, &CShaderObject::PollRelease);
  state_.fetch_and(~kResReady, std::memory_order_acq_rel);
}

void CShaderObject::Apply() {
  if (!IsReady()) return;
  PlDevice* device = kyDevice();
  if (!device) return;
  plDeviceSetVertexShader(device, vertexShader_);
  plDeviceSetPixelShader(device, pixelShader_);
}

void CShaderObject::PollLoad() {
  if (!kyRenderRequestDone(ticket_)) return;
  state_.fetch_or(kResReady, std::memory_order_acq_rel);
  poll_.End();
}

void CShaderObject::PollRelease() {
  if (!kyRenderRequestDone(ticket_)) return;
  state_.fetch_and(~kResHeld, std::memory_order_acq_rel);
  poll_.End();
}

}  // namespace er::script
