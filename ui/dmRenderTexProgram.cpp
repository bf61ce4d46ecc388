/*
 * Runs one grey texture through its life as a frame-stepped state machine: each state issues its
 * work on frame 0, then polls until that work is done. The functions at the end leave flags that
 * the states read once their wait ends, so a release or re-make asked for midway takes effect
 * there. The held flag stays set from the start to the final release, re-makes included.
 */
#include "ui/dmRenderTexProgram.h"

#include <algorithm>
#include <cstring>

#include "ui/dmDeferred.h"

uint32_t dmNextPow2(uint32_t n) {
  if (n == 0) return 0;
  // For 80 the highest bit is 64 and 16 remains, so the result is 128; 64 leaves no remainder and
  // stays 64.
  uint32_t top = 1u << 31;
  while (!(n & top)) top >>= 1;
  // Above 2^31 there is no 32-bit answer: the highest bit is returned.
  return (n & ~top) && top != (1u << 31) ? top << 1 : top;
}

namespace {

// Render thread: level 0 of the target's first texture filled with grey. A
// failed lock leaves it as it is.
void fillGrey(const KY_RENDER_TARGET* target) {
  PlTexture* t = target->texture[0];
  PlSurfaceDesc desc{};
  if (!t || !plSucceeded(plTextureGetLevelDesc(t, 0, &desc))) return;
  PlLockedRect r{};
  if (!plSucceeded(plTextureLockRect(t, 0, &r, nullptr, PL_LOCK_DISCARD))) return;
  const size_t rowBytes = std::min<size_t>(size_t(desc.width) * 4, size_t(r.pitch));
  auto* row = static_cast<uint8_t*>(r.bits);
  for (uint32_t y = 0; y < desc.height; ++y, row += r.pitch) std::memset(row, kDmRenderTexGrey, rowBytes);
  plTextureUnlockRect(t, 0);
}

// Holds addresses inside the program, so StateClear must not move on until the call has stored
// filled.
struct FillCall {
  const KY_RENDER_TARGET* target;
  std::atomic<uint32_t>* filled;
  void operator()() const {
    fillGrey(target);
    // Stored even when the fill failed; otherwise StateClear would wait for ever.
    filled->store(1, std::memory_order_release);
  }
};

}  // namespace

void dmRenderTexProgram::StateCreate() {
  if (state.frame == 0) {
    const int32_t edge = int32_t(dmNextPow2(uint32_t(std::max(size, 0))));
    const PlFormat formats[2] = {PL_FMT_A8R8G8B8, PL_FMT_UNKNOWN};
    request = kyRenderTargetCreate(&target, edge, edge, 1, formats, kKyNoDepth, 0x4001);
  }
  if (!kyRenderRequestDone(request)) return;
  state.Set((flags & kDmRenderTexReleaseAsked) ? &dmRenderTexProgram::StateRelease
                                               : &dmRenderTexProgram::StateClear);
}

void dmRenderTexProgram::StateClear() {
  if (state.frame == 0) {
    // The texture is filled where the device lives, by a call queued with
    // this frame's draws; without a texture, or without room for the call,
    // it stays as it was made.
    filled.store(0, std::memory_order_relaxed);
    if (!target.texture[0] || !dmDeferredCallPushTask(0, FillCall{&target, &filled}))
      filled.store(1, std::memory_order_relaxed);
  }
  if (!filled.load(std::memory_order_acquire)) return;
  if (flags & kDmRenderTexReleaseAsked) {
    state.Set(&dmRenderTexProgram::StateRelease);
    return;
  }
  dmProgramUnbind(this);
  flags |= kDmRenderTexReady;
}

void dmRenderTexProgram::StateRelease() {
  if (state.frame == 0) request = kyRenderTargetRelease(&target);
  if (!kyRenderRequestDone(request)) return;
  if (flags & kDmRenderTexRemake) {
    size = pendingSize;
    extra = pendingExtra;
    // A release asked for during this release has been met by now; left set, it would send the new
    // texture straight back to StateRelease.
    flags &= ~(0x4u | kDmRenderTexReleaseAsked | kDmRenderTexRemake);
    state.Set(&dmRenderTexProgram::StateCreate);
    return;
  }
  dmProgramUnbind(this);
  flags &= ~kDmRenderTexHeld;
}

int dmRenderTexStart(dmRenderTexProgram* p) {
  if (!p->IsReleased()) return 0;
  // Plain assignment also drops a release request left over from the previous life.
  p->flags = kDmRenderTexHeld;
  p->state.Set(&dmRenderTexProgram::StateCreate);
  dmProgramRebind(p, kDmRenderTexPriority);
  return 1;
}

void dmRenderTexRelease(dmRenderTexProgram* p) {
  if (p->IsReleased()) return;
  p->flags &= ~kDmRenderTexRemake;
  if (p->IsReady()) {
    p->flags &= ~kDmRenderTexReady;
    p->state.Set(&dmRenderTexProgram::StateRelease);
    dmProgramRebind(p, kDmRenderTexPriority);
  } else {
    p->flags |= kDmRenderTexReleaseAsked;
  }
}

int dmRenderTexRequest(dmRenderTexProgram* p, int32_t extra) {
  if (p->IsReleased()) {
    p->size = kDmRenderTexRequestSize;
    p->extra = extra;
    dmRenderTexStart(p);
    return 1;
  }
  // Must come before the re-make flag is set, because the release clears that flag.
  dmRenderTexRelease(p);
  p->pendingSize = kDmRenderTexRequestSize;
  p->pendingExtra = extra;
  p->flags |= kDmRenderTexRemake;
  return 1;
}
