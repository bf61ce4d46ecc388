// Render-texture and shader objects: three-part resource objects (Release,
// IsReady, IsReleased) that own device objects only the render thread may
// make and release. Each create and release is one render request polled by
// one task; since each needs the opposite state, an object never has two.
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyTask.h"
#include "platform/plDevice.h"
#include "ui/dmPart.h"

namespace er::script {

// State word of both classes.
enum : uint32_t {
  kResHeld = 0x1,
  kResReady = 0x2,
};

struct ER_SIZE {
  int32_t width, height;
};

// What both objects share: the state word and one render request at a time,
// polled by one task until it has run.
class CRequestResource : public gm::CPart3 {
 public:
  bool IsReady() const override { return (state_.load(std::memory_order_acquire) & kResReady) != 0; }
  bool IsReleased() const override { return (state_.load(std::memory_order_acquire) & kResHeld) == 0; }
  uint32_t State() const { return state_.load(std::memory_order_acquire); }
  KY_TCB* PollTask() const { return poll_.Task(); }

 protected:
  // The creating request was queued: held, and ready once it has run.
  void StartCreate(KY_REQUEST_TICKET ticket, uint32_t word);
  // The releasing request was queued: not ready, and no longer held once it
  // has run.
  void StartRelease(KY_REQUEST_TICKET ticket, uint32_t word);

  KY_REQUEST_TICKET ticket_ = -1;

 private:
  void PollCreate();
  void PollRelease();

  std::atomic<uint32_t> state_{0};
  gm::CPollTask<CRequestResource> poll_;
};

class CRenderTexObject : public CRequestResource {
 public:
  CRenderTexObject();
  // The owner releases and waits for IsReleased first: while held, the
  // target record is registered with the framework.
  ~CRenderTexObject() override;

  // Parameters, set before Create.
  int32_t width = 0, height = 0;
  uint8_t withDepth = 0;     // non-zero: a depth surface of the screen's depth format
  uint8_t screenFormat = 0;  // non-zero: the screen's colour format instead of X8R8G8B8

  // When released: queues the target's creation (one colour texture) and
  // returns true; otherwise false and nothing changes.
  bool Create();
  // When ready: queues the target's release.
  void Release() override;
  // The created size when ready, else (0, 0).
  ER_SIZE Size() const;
  // The record the render thread draws into and samples from (its surfaces
  // exist only while ready).
  KY_RENDER_TARGET* Target() { return &target_; }
  const KY_RENDER_TARGET* Target() const { return &target_; }
  // The record when ready, else null.
  KY_RENDER_TARGET* ReadyTarget() { return IsReady() ? &target_ : nullptr; }
  KY_REQUEST_TICKET Ticket() const { return ticket_; }

 private:
  KY_RENDER_TARGET target_{};
};

class CShaderObject : public CRequestResource {
 public:
  CShaderObject();
  ~CShaderObject() override;

  // The compiled code of the pair (not owned; kept until the load was
  // carried out). Sizes are the code's bytes.
  void SetCode(const void* vertexCode, uint32_t vertexSize, const void* pixelCode, uint32_t pixelSize);

  // When released: queues the creation of the pair and returns true;
  // otherwise false.
  bool Load();
  // When ready: queues the release of both shaders.
  void Release() override;
  // Render thread: when ready, sets the vertex and then the pixel shader on
  // the device; otherwise changes nothing.
  void Apply();
  // The shaders as the create request wrote them (read after IsReady).
  PlVertexShader* VertexShader() const { return vertexShader_; }
  PlPixelShader* PixelShader() const { return pixelShader_; }

 private:
  const void* vertexCode_ = nullptr;
  uint32_t vertexSize_ = 0;
  const void* pixelCode_ = nullptr;
  uint32_t pixelSize_ = 0;
  // Written by the render thread when the create request runs.
  PlVertexShader* vertexShader_ = nullptr;
  PlPixelShader* pixelShader_ = nullptr;
};

}  // namespace er::script
