// The grey render texture of the lobby screens: one square render target of
// a power-of-two size, created, cleared to grey (128 in every byte) and
// released by a bound step object through render requests:
//   released -> create -> clear -> ready -> release -> released
// A request while the texture is held releases it first and makes it again
// with the pending size; a release asked for while the texture is being made
// waits until it is ready.
//
// The states run on the game thread; the target is made and released by
// render requests and filled by a call carried out on the render thread.
// The owner releases the texture and waits for IsReleased before deleting
// the program.
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "ui/dmPart.h"
#include "ui/dmTaskBound.h"

// Flag bits.
enum : uint32_t {
  kDmRenderTexHeld = 0x1,
  kDmRenderTexReady = 0x2,
  kDmRenderTexReleaseAsked = 0x8,  // release once the texture is ready
  kDmRenderTexRemake = 0x10,       // make it again after the release
};

// Size dmRenderTexRequest asks for.
constexpr int32_t kDmRenderTexRequestSize = 80;
// Priority of the program's task.
constexpr uint16_t kDmRenderTexPriority = 4096;
// What the clear writes into every byte.
constexpr uint8_t kDmRenderTexGrey = 128;

class dmRenderTexProgram final : public dmStepObject<dmRenderTexProgram>,
                                 public gm::CIsReadyPart,
                                 public gm::CIsReleasedPart {
 public:
  dmRenderTexProgram() = default;

  bool IsReady() const override { return (flags & kDmRenderTexReady) != 0; }
  bool IsReleased() const override { return (flags & kDmRenderTexHeld) == 0; }

  // The states.
  void StateCreate();
  void StateClear();
  void StateRelease();

  uint32_t flags = 0;
  int32_t size = 0;   // pixels asked for; the target's edge is dmNextPow2 of it
  int32_t extra = 0;  // kept for the owner
  KY_RENDER_TARGET target{};  // colour texture 0 is the result
  KY_REQUEST_TICKET request = -1;
  int32_t pendingSize = 0, pendingExtra = 0;
  // Set by the render thread once the fill ran.
  std::atomic<uint32_t> filled{0};
};

// Released: size 80, the extra word, dmRenderTexStart. Otherwise the texture
// is released and made again afterwards at size 80 with this extra word.
// Returns 1.
int dmRenderTexRequest(dmRenderTexProgram* program, int32_t extra);
// Starts making the texture at program->size: 1, or 0 when it is held.
int dmRenderTexStart(dmRenderTexProgram* program);
// Held: forgets a pending re-make; ready: starts the release; still being
// made: the release follows once it is ready.
void dmRenderTexRelease(dmRenderTexProgram* program);

// The smallest power of two not below n (n itself for a power of two), 0 for 0.
uint32_t dmNextPow2(uint32_t n);
