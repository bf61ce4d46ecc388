// What the model and effect objects of scenes and scripts share: the state
// word their owners poll and set flags in, and the texture list an object
// makes for itself from a texture archive (loaded and released by render
// requests, one ticket at a time).
#pragma once
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "ui/dmPart.h"

struct QX_TEXLIST;
struct KY_ARCHIVE;
struct KY_TEX_NAMES;

namespace er::script {

// State word of the model and effect objects. Bits 0 and 1 are the resource
// protocol's; the others are set and cleared by owners and survive Build and
// Release.
inline constexpr uint32_t kErHeld = kGmStateHeld;
inline constexpr uint32_t kErReady = kGmStateReady;
inline constexpr uint32_t kErPaused = 0x4;  // the running step does nothing (no motion or effect step)
inline constexpr uint32_t kErHidden = 0x8;  // Draw does nothing

class CSceneObject : public gm::CPart5 {
 public:
  bool IsReady() const override { return (m_state & kErReady) != 0; }
  bool IsReleased() const override { return (m_state & kErHeld) == 0; }

  uint32_t State() const { return m_state; }
  void SetStateBits(uint32_t bits) { m_state |= bits & ~(kErHeld | kErReady); }
  void ClearStateBits(uint32_t bits) { m_state &= ~bits | kErHeld | kErReady; }

  QX_TEXLIST* TexList() const { return m_texList; }

 protected:
  // Makes a texture list of count entries in the framework heap and queues
  // the load of the names from the archive: the request's ticket. -1 without
  // names or texture-list hooks, and when the heap has no room (a debug line
  // names `who`).
  KY_REQUEST_TICKET LoadTexList(const KY_TEX_NAMES* names, int32_t count, const KY_ARCHIVE* archive,
                                const char* who);
  // The end of a release once its request has run: the list's memory freed,
  // list and ticket cleared, the object no longer held.
  void EndRelease();

  uint32_t m_state = 0;
  QX_TEXLIST* m_texList = nullptr;
  void* m_texBuffer = nullptr;  // the texture list's memory when the object made it
  KY_REQUEST_TICKET m_ticket = -1;
};

}  // namespace er::script
