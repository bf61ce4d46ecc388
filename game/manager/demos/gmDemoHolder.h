// Demo holders: which start demo and which result screen a stage currently
// shows. A holder answers the ready and released questions for its screen
// and releases it; it never makes or frees screens (they are static
// singletons of their own files).
#pragma once
#include <cstdint>

#include "game/manager/screens/gmDemoFrame.h"
#include "ui/dmPart.h"

namespace gm::start_demo {
class CStartDemo;
}

namespace gm {

class CDemoHolder final : public CPart3 {
 public:
  CDemoHolder() = default;

  // When a screen is held: its Release, and it is forgotten.
  void Release() override;
  // The held screen's IsReady; false when none is held.
  bool IsReady() const override { return held_ && held_->IsReady(); }
  // The held screen's IsReleased; true when none is held.
  bool IsReleased() const override { return !held_ || held_->IsReleased(); }

  CDemoScreen* Held() const { return held_; }
  void Hold(CDemoScreen* screen) { held_ = screen; }
  // Forgets the held screen without releasing it.
  void Drop() { held_ = nullptr; }

 private:
  CDemoScreen* held_ = nullptr;
};

}  // namespace gm

// The two holders, each built in place on first use.
gm::CDemoHolder* gmClearDemoHolderGet();
gm::CDemoHolder* gmStartDemoHolderGet();
// The result-screen holder when it exists (nothing is made).
gm::CDemoHolder* gmClearDemoHolderFind();

// Releases the held result screen, holds the stage's (KV1 above stage 27,
// else normal) and prepares it; true when a screen is held.
bool gmClearDemoPrepare(gm::CDemoHolder* holder);
// Prepares when nothing is held, then starts the held screen in mode 0 / 1.
void gmClearDemoStart();
void gmClearDemoStartMode1();
// The holder's Release; its IsReleased (which, when true, destroys the
// holder and the result screens so that they are built afresh).
void gmClearDemoRelease();
int gmClearDemoIsReleased();
void gmClearDemoDestroy();
// The stage teardown: the held result screen is cancelled and dropped.
void gmResultCancel();

// The result screens (built with the result screens; null until then).
gm::CDemoScreen* gmClearDemoKv1Get();
gm::CDemoScreen* gmClearDemoNormalGet();
// Destroys the result screens that exist so that their getters build them
// again.
void gmClearDemoScreensDestroy();

// The start-demo holder's side.
// Releases the held demo, holds the stage's and prepares it; true.
bool gmStartDemoPrepare();
// Prepares when nothing is held, then starts the held demo.
void gmStartDemoStart();
// The held demo's LoopFrames; -1 when none is held.
int32_t gmStartDemoLoopFrames();
// The held demo (null when none).
gm::start_demo::CStartDemo* gmStartDemoHeld();
// A hold on the held demo (Hold), its Finish, its Cancel and drop.
void gmStartDemoHold(int on);
void gmStartDemoFinish();
void gmStartDemoCancel();
