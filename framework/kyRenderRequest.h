// Render requests: device work asked for by the game thread (creating and
// releasing textures, models, shaders and render targets) and carried out on
// the render thread, after a pass's draws.
//
// A request queued during frame N is published by the swap that ends frame N
// and carried out by the first render pass that draws the list of frame N or
// a newer one (a pass that re-draws an older list runs none), so an object
// may be released in the first frame whose draws no longer use it (see
// framework/kyDraw.h).
//
// The ring has 512 slots. A request beyond them waits, in order, in an
// overflow queue and enters the ring as slots free up; it counts as queued
// meanwhile. kyRenderRequest returns a ticket that names the request itself,
// never a slot, so polling an old ticket cannot be fooled by a slot that was
// filled again.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct PlBaseTexture;

constexpr int kKyRenderRequestSlots = 512;
constexpr int kKyRenderRequestKinds = 18;
// In a 32-bit build a slot is 48 bytes: the kind and 44 bytes of parameters.
// Here parameters may be 64-bit pointers (kind 9 carries six of them and two
// counts), so the area is 64 bytes.
constexpr size_t kKyRenderRequestParamBytes = 64;

// A slot of the request ring.
struct KY_RENDER_REQUEST {
  // Cleared to 0 by the render thread when the request was carried out;
  // kyRenderRequestDone reads it from the game thread.
  std::atomic<uint32_t> kind;
  uint32_t reserved;
  alignas(8) uint8_t params[kKyRenderRequestParamBytes];
};
static_assert(sizeof(KY_RENDER_REQUEST) == 72, "kind, padding and a 64-byte parameter area");

// A request's ticket: 0 or more; -1 means none (also returned for a refused
// request).
using KY_REQUEST_TICKET = int64_t;

// A kind's handler, run on the render thread; it clears the kind with
// kyRenderRequestComplete when the work is done.
using KY_RENDER_REQUEST_HANDLER = void (*)(KY_RENDER_REQUEST* req);

// Device work the request runner needs around the handlers. Every slot may be
// null (nothing is done).
struct KY_RENDER_REQUEST_HOOKS {
  // Before the requests: unbind the textures of stages 0 to 3 and the vertex
  // and pixel shaders.
  void (*unbindDeviceState)();
  // After the requests, when a handler marked the shaders as changed and a
  // shader archive is set: look the new permutations up in it.
  void (*shaderArchiveLookup)(void* archive);
  // A texture about to be released: every binding slot of the library that
  // still names it is emptied, so no later draw binds the freed object.
  void (*forgetTexture)(const PlBaseTexture* texture);
};

// --- game thread ---

// Queues a request of this kind with size bytes of parameters (at most
// kKyRenderRequestParamBytes; the rest of the area is zero; null gives
// zeros). Returns its ticket, or -1 when the parameters are too large.
KY_REQUEST_TICKET kyRenderRequest(uint32_t kind, const void* params, size_t size);
template <typename T>
KY_REQUEST_TICKET kyRenderRequestT(uint32_t kind, const T& params) {
  static_assert(sizeof(T) <= kKyRenderRequestParamBytes, "request parameters too large");
  return kyRenderRequest(kind, &params, sizeof(T));
}
// 1 once the request was carried out (its kind was cleared), 0 while it
// waits; 0 for -1.
int kyRenderRequestDone(KY_REQUEST_TICKET ticket);
// Requests queued and not yet published, including those waiting for a slot.
uint32_t kyRenderRequestsQueued();
// Requests published and not yet carried out.
uint32_t kyRenderRequestsInFlight();
// The sum of the two: requests not yet carried out. Producers hold back while
// it exceeds their own limit.
uint32_t kyRenderRequestsPending();
// Slot the next request entering the ring takes.
uint32_t kyRenderRequestWriteIndex();

// --- render thread ---

// Carries out the published requests that the drawn list allows (above).
void kyRenderRequestsRun();
// For handlers: the work is done.
inline void kyRenderRequestComplete(KY_RENDER_REQUEST* req) {
  req->kind.store(0, std::memory_order_release);
}
template <typename T>
T kyRenderRequestParams(const KY_RENDER_REQUEST* req) {
  static_assert(sizeof(T) <= kKyRenderRequestParamBytes, "request parameters too large");
  T v;
  std::memcpy(&v, req->params, sizeof(T));
  return v;
}
// A handler asks for the shader-archive lookup after the run.
void kyRenderRequestShadersChanged();

// --- registration ---

// Installs the handler of kind 1..17 (null removes it). A kind without a
// handler is completed at once when run.
void kyRenderRequestHandlerSet(uint32_t kind, KY_RENDER_REQUEST_HANDLER fn);
void kyRenderRequestHooksSet(const KY_RENDER_REQUEST_HOOKS& hooks);
// The installed hooks, so one slot can be changed alone.
const KY_RENDER_REQUEST_HOOKS& kyRenderRequestHooks();
// The shader archive of kind 7 (null: none).
void kyShaderArchiveSet(void* archive);
void* kyShaderArchive();
// Queues kind 7 with the archive.
KY_REQUEST_TICKET kyShaderArchiveRequest(void* archive);
