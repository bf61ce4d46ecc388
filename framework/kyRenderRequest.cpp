#include "framework/kyRenderRequest.h"

#include <atomic>
#include <deque>

#include "framework/kyDebug.h"
#include "framework/kyDraw.h"
#include "framework/kyDrawLocal.h"

namespace {

struct Waiting {
  uint32_t kind;
  uint8_t params[kKyRenderRequestParamBytes];
};

KY_RENDER_REQUEST gSlots[kKyRenderRequestSlots];

// Under kyDrawLock.
uint32_t gWriteIndex = 0;
uint32_t gReadIndex = 0;
uint32_t gPublishedEnd = 0;
uint32_t gQueued = 0;    // in the ring, not yet published
uint32_t gInFlight = 0;  // published, not yet carried out
uint64_t gFrameSeq = 1;  // swap number that will publish what enters the ring now
uint64_t gSlotSeq[kKyRenderRequestSlots] = {};
std::deque<Waiting> gOverflow;
bool gOverflowReported = false;

// Game thread only. Tickets enter the ring in issue order, so ticket t sits
// in slot (t - gRingBase) % 512 once t < gNextEnter.
int64_t gNextTicket = 0;
int64_t gNextEnter = 0;
int64_t gRingBase = 0;
int64_t gSlotTicket[kKyRenderRequestSlots] = {};

// Render thread only.
KY_RENDER_REQUEST_HANDLER gHandlers[kKyRenderRequestKinds] = {};
KY_RENDER_REQUEST_HOOKS gRequestHooks = {};
bool gShadersChanged = false;
std::atomic<void*> gShaderArchive{nullptr};

uint32_t freeSlotsLocked() {
  return kKyRenderRequestSlots - (gQueued + gInFlight);
}

void enterLocked(uint32_t kind, const uint8_t* params) {
  uint32_t slot = gWriteIndex;
  KY_RENDER_REQUEST& r = gSlots[slot];
  std::memcpy(r.params, params, kKyRenderRequestParamBytes);
  r.kind.store(kind, std::memory_order_release);
  gSlotSeq[slot] = gFrameSeq;
  gSlotTicket[slot] = gNextEnter++;
  gWriteIndex = (slot + 1) % kKyRenderRequestSlots;
  ++gQueued;
}

void drainOverflowLocked() {
  while (!gOverflow.empty() && freeSlotsLocked() > 0) {
    enterLocked(gOverflow.front().kind, gOverflow.front().params);
    gOverflow.pop_front();
  }
}

}  // namespace

void kyRenderRequestsResetLocked() {
  for (KY_RENDER_REQUEST& r : gSlots) {
    r.kind.store(0);
    std::memset(r.params, 0, sizeof r.params);
  }
  gWriteIndex = gReadIndex = gPublishedEnd = 0;
  gQueued = gInFlight = 0;
  gFrameSeq = 1;
  gOverflow.clear();
  gOverflowReported = false;
  // Requests from before the reset were dropped with the ring; their tickets
  // report done so no poller waits for ever.
  gNextEnter = gNextTicket;
  gRingBase = gNextTicket;
  for (int64_t& t : gSlotTicket) t = -1;
}

void kyRenderRequestsPublishLocked(uint64_t swapNo) {
  // Waiting requests that find a slot now are published with this frame.
  gFrameSeq = swapNo;
  drainOverflowLocked();
  gInFlight += gQueued;
  gPublishedEnd = gWriteIndex;
  gQueued = 0;
  gFrameSeq = swapNo + 1;
  gOverflowReported = false;
}

KY_REQUEST_TICKET kyRenderRequest(uint32_t kind, const void* params, size_t size) {
  if (size > kKyRenderRequestParamBytes) {
    kyDebugPrintf("kyRenderRequest: %zu bytes of parameters for kind %u, at most %zu\n", size, kind,
                  kKyRenderRequestParamBytes);
    return -1;
  }
  Waiting w{};
  w.kind = kind;
  if (params && size) std::memcpy(w.params, params, size);
  KY_REQUEST_TICKET ticket = gNextTicket++;
  kyCsEnter(&kyDrawLock);
  drainOverflowLocked();
  if (gOverflow.empty() && freeSlotsLocked() > 0) {
    enterLocked(w.kind, w.params);
  } else {
    if (!gOverflowReported) {
      gOverflowReported = true;
      kyDebugPrintf("kyRenderRequest: all %d slots pending, requests wait for a free slot\n",
                    kKyRenderRequestSlots);
    }
    gOverflow.push_back(w);
  }
  kyCsLeave(&kyDrawLock);
  return ticket;
}

int kyRenderRequestDone(KY_REQUEST_TICKET ticket) {
  if (ticket < 0) return 0;
  if (ticket < gRingBase) return 1;
  if (ticket >= gNextEnter) return 0;  // still waiting for a slot
  uint32_t slot = static_cast<uint32_t>((ticket - gRingBase) % kKyRenderRequestSlots);
  // A slot only takes a new request after the render thread has carried out
  // the one before it.
  if (gSlotTicket[slot] != ticket) return 1;
  return gSlots[slot].kind.load(std::memory_order_acquire) == 0 ? 1 : 0;
}

uint32_t kyRenderRequestsQueued() {
  kyCsEnter(&kyDrawLock);
  uint32_t n = gQueued + static_cast<uint32_t>(gOverflow.size());
  kyCsLeave(&kyDrawLock);
  return n;
}

uint32_t kyRenderRequestsInFlight() {
  kyCsEnter(&kyDrawLock);
  uint32_t n = gInFlight;
  kyCsLeave(&kyDrawLock);
  return n;
}

uint32_t kyRenderRequestsPending() {
  kyCsEnter(&kyDrawLock);
  uint32_t n = gQueued + gInFlight + static_cast<uint32_t>(gOverflow.size());
  kyCsLeave(&kyDrawLock);
  return n;
}

uint32_t kyRenderRequestWriteIndex() {
  kyCsEnter(&kyDrawLock);
  uint32_t n = gWriteIndex;
  kyCsLeave(&kyDrawLock);
  return n;
}

void kyRenderRequestsRun() {
  kyCsEnter(&kyDrawLock);
  uint32_t inFlight = gInFlight;
  uint32_t index = gReadIndex;
  uint64_t limit = kyDrawDrawnSeqLocked();
  kyCsLeave(&kyDrawLock);

  if (gRequestHooks.unbindDeviceState) gRequestHooks.unbindDeviceState();
  if (inFlight == 0) return;

  gShadersChanged = false;
  uint32_t count = 0;
  // Only requests published no later than the drawn list: their objects are
  // no longer drawn by it or by any list drawn after it.
  while (count < inFlight && gSlotSeq[index] <= limit) {
    KY_RENDER_REQUEST* r = &gSlots[index];
    uint32_t kind = r->kind.load(std::memory_order_relaxed);
    KY_RENDER_REQUEST_HANDLER fn = kind < kKyRenderRequestKinds ? gHandlers[kind] : nullptr;
    if (fn) {
      fn(r);
    } else {
      kyRenderRequestComplete(r);
    }
    index = (index + 1) % kKyRenderRequestSlots;
    ++count;
  }
  void* archive = gShaderArchive.load();
  if (gShadersChanged && archive && gRequestHooks.shaderArchiveLookup) gRequestHooks.shaderArchiveLookup(archive);

  kyCsEnter(&kyDrawLock);
  gInFlight -= count;
  gReadIndex = index;
  kyCsLeave(&kyDrawLock);
}

void kyRenderRequestShadersChanged() {
  gShadersChanged = true;
}

void kyRenderRequestHandlerSet(uint32_t kind, KY_RENDER_REQUEST_HANDLER fn) {
  if (kind >= 1 && kind < kKyRenderRequestKinds) gHandlers[kind] = fn;
}

void kyRenderRequestHooksSet(const KY_RENDER_REQUEST_HOOKS& hooks) {
  gRequestHooks = hooks;
}

const KY_RENDER_REQUEST_HOOKS& kyRenderRequestHooks() {
  return gRequestHooks;
}

void kyShaderArchiveSet(void* archive) {
  gShaderArchive.store(archive);
}

void* kyShaderArchive() {
  return gShaderArchive.load();
}

KY_REQUEST_TICKET kyShaderArchiveRequest(void* archive) {
  return kyRenderRequestT(7, archive);
}
