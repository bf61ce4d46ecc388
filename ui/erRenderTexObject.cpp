/*
 * Creates and gives back two kinds of device resource, a render target and a vertex and pixel
 * shader pair, through asynchronous render requests. Create or Load issues a request and keeps its
 * ticket; a poll then tests that ticket and marks the object ready once the request is done.
 * Release runs the same way in reverse: ready is cleared at once, held only when the release
 * request has finished. An object has a single ticket and poll, so its create and release requests
 * must not overlap.
 */
#include "ui/erRenderTexObject.h"

#include "framework/kyDevice.h"
#include "framework/kyScreen.h"
#include "framework/kyShaderRequest.h"

namespace er::script {

namespace {

// Creation flags of the target: colour texture 0, and the depth slot.
constexpr uint32_t kTargetColor0 = 0x1;
// Includes the colour bit: 0x21 is 0x1 plus 0x20, so a target with depth keeps its colour texture.
constexpr uint32_t kTargetWithDepth = 0x21;

}  // namespace

// ---------------------------------------------------------------------------
// The request poll both objects share.

void CRequestResource::StartCreate(KY_REQUEST_TICKET ticket, uint32_t word) {
  ticket_ = ticket;
  poll_.Start(this, &CRequestResource::PollCreate, word);
  // A plain store replaces the whole word, so the object starts out held and not ready.
  state_.store(kResHeld, std::memory_order_release);
}

void CRequestResource::StartRelease(KY_REQUEST_TICKET ticket, uint32_t word) {
  ticket_ = ticket;
  poll_.Start(this, &CRequestResource::PollRelease, word);
  state_.fetch_and(~kResReady, std::memory_order_acq_rel);
}

void CRequestResource::PollCreate() {
  if (!kyRenderRequestDone(ticket_)) return;
  // Waits for the ticket because Size and Apply read, behind IsReady, the fields whose addresses
  // went to the request.
  state_.fetch_or(kResReady, std::memory_order_acq_rel);
  poll_.End();
}

void CRequestResource::PollRelease() {
  if (!kyRenderRequestDone(ticket_)) return;
  state_.fetch_and(~kResHeld, std::memory_order_acq_rel);
  poll_.End();
}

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
  StartCreate(kyRenderTargetCreate(&target_, width, height, 1, &format, depth, flags), kGmPollTaskWordRenderTex);
  return true;
}

void CRenderTexObject::Release() {
  if (!IsReady()) return;
  StartRelease(kyRenderTargetRelease(&target_), kGmPollTaskWordRenderTex);
}

ER_SIZE CRenderTexObject::Size() const {
  if (!IsReady()) return {0, 0};
  return {target_.width, target_.height};
}

// ---------------------------------------------------------------------------
// Shader pair.

CShaderObject::CShaderObject() = default;
CShaderObject::~CShaderObject() = default;

void CShaderObject::SetCode(const void* vertexCode, uint32_t vertexSize, const void* pixelCode,
                            uint32_t pixelSize) {
  // Only the pointers are kept, so both code blocks must stay valid until Load has used them.
  vertexCode_ = vertexCode;
  vertexSize_ = vertexSize;
  pixelCode_ = pixelCode;
  pixelSize_ = pixelSize;
}

bool CShaderObject::Load() {
  if (!IsReleased()) return false;
  StartCreate(kyShaderRequest9(vertexCode_, vertexSize_, pixelCode_, pixelSize_, &vertexShader_, &pixelShader_,
                               nullptr, nullptr),
              kGmPollTaskWord);
  return true;
}

void CShaderObject::Release() {
  if (!IsReady()) return;
  StartRelease(kyShaderRequest10(vertexShader_, pixelShader_), kGmPollTaskWord);
}

void CShaderObject::Apply() {
  // Returning here leaves whatever shaders the device already had bound.
  if (!IsReady()) return;
  PlDevice* device = kyDevice();
  if (!device) return;
  plDeviceSetVertexShader(device, vertexShader_);
  plDeviceSetPixelShader(device, pixelShader_);
}

}  // namespace er::script
