#include "ui/erRenderTexObject.h"

#include "framework/kyDevice.h"
#include "framework/kyScreen.h"
#include "framework/kyShaderRequest.h"
#include "ui/erPollTask_local.h"

namespace er::script {

namespace {

// Creation flags of the target: colour texture 0, and the depth slot.
constexpr uint32_t kTargetColor0 = 0x1;
constexpr uint32_t kTargetWithDepth = 0x21;

}  // namespace

// ---------------------------------------------------------------------------
// Render texture.

CRenderTexObject::CRenderTexObject() = default;

CRenderTexObject::~CRenderTexObject() {
  erPollTaskStop(task_);
}

bool CRenderTexObject::Create() {
  if (!IsReleased()) return false;
  const PlFormat format =
      screenFormat ? static_cast<PlFormat>(kyScreen.backBufferFormat) : PL_FMT_X8R8G8B8;
  const int32_t depth = withDepth ? kyScreen.depthFormat : kKyNoDepth;
  const uint32_t flags = withDepth ? kTargetWithDepth : kTargetColor0;
  ticket_ = kyRenderTargetCreate(&target_, width, height, 1, &format, depth, flags);
  task_ = erPollTaskStart(this, CreateMain, PollEnd, kErPollUserBRenderTex);
  state_.store(kResHeld, std::memory_order_release);
  return true;
}

void CRenderTexObject::Release() {
  if (!IsReady()) return;
  ticket_ = kyRenderTargetRelease(&target_);
  erPollTaskStop(task_);
  task_ = erPollTaskStart(this, ReleaseMain, PollEnd, kErPollUserBRenderTex);
  state_.fetch_and(~kResReady, std::memory_order_acq_rel);
}

ER_SIZE CRenderTexObject::Size() const {
  if (!(state_.load(std::memory_order_acquire) & kResReady)) return {0, 0};
  return {target_.width, target_.height};
}

int CRenderTexObject::CreateMain(KY_TCB* task) {
  CRenderTexObject* self = erPollObject<CRenderTexObject>(task);
  if (!self || !kyRenderRequestDone(self->ticket_)) return 0;
  self->state_.fetch_or(kResReady, std::memory_order_acq_rel);
  erPollTaskStop(self->task_);
  return 0;
}

int CRenderTexObject::ReleaseMain(KY_TCB* task) {
  CRenderTexObject* self = erPollObject<CRenderTexObject>(task);
  if (!self || !kyRenderRequestDone(self->ticket_)) return 0;
  self->state_.fetch_and(~kResHeld, std::memory_order_acq_rel);
  erPollTaskStop(self->task_);
  return 0;
}

int CRenderTexObject::PollEnd(KY_TCB* task) {
  if (CRenderTexObject* self = erPollObject<CRenderTexObject>(task)) self->task_ = nullptr;
  return 0;
}

// ---------------------------------------------------------------------------
// Shader pair.

CShaderObject::CShaderObject() = default;

CShaderObject::~CShaderObject() {
  erPollTaskStop(task_);
}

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
  task_ = erPollTaskStart(this, LoadMain, PollEnd, kErPollUserB);
  state_.store(kResHeld, std::memory_order_release);
  return true;
}

void CShaderObject::Release() {
  if (!IsReady()) return;
  ticket_ = kyShaderRequest10(vertexShader_, pixelShader_);
  erPollTaskStop(task_);
  task_ = erPollTaskStart(this, ReleaseMain, PollEnd, kErPollUserB);
  state_.fetch_and(~kResReady, std::memory_order_acq_rel);
}

void CShaderObject::Apply() {
  if (!IsReady()) return;
  PlDevice* device = kyDevice();
  if (!device) return;
  plDeviceSetVertexShader(device, vertexShader_);
  plDeviceSetPixelShader(device, pixelShader_);
}

int CShaderObject::LoadMain(KY_TCB* task) {
  CShaderObject* self = erPollObject<CShaderObject>(task);
  if (!self || !kyRenderRequestDone(self->ticket_)) return 0;
  self->state_.fetch_or(kResReady, std::memory_order_acq_rel);
  erPollTaskStop(self->task_);
  return 0;
}

int CShaderObject::ReleaseMain(KY_TCB* task) {
  CShaderObject* self = erPollObject<CShaderObject>(task);
  if (!self || !kyRenderRequestDone(self->ticket_)) return 0;
  self->state_.fetch_and(~kResHeld, std::memory_order_acq_rel);
  erPollTaskStop(self->task_);
  return 0;
}

int CShaderObject::PollEnd(KY_TCB* task) {
  if (CShaderObject* self = erPollObject<CShaderObject>(task)) self->task_ = nullptr;
  return 0;
}

}  // namespace er::script
