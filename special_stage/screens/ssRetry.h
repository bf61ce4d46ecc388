// The retry scene: the small 3D scene behind the special stage's result and
// retry screen. The lead and the partner stand in front of a backdrop playing
// a pose, and walk off to the right when the screen closes. One object
// ("SsRetry", priority 0), made by the build list's shared step and deleted by
// the release list's take-down; the lists load and unload it as a module, the
// result screen switches it to its shown and leave steps (through the game
// manager's ssCtrl... slots). The scene only draws.
//
// Models: the lead (entry 0 of file slot 0, textures of slot 1), the partner
// (entry 0 of slot 3, textures of slot 4), backdrop parts 1 and 2 (entries 0
// and 1 of slot 35, textures of slot 36). Motions: the whole archive of slot
// 2 for the lead, of slot 5 for the partner. A model that is missing or
// refused is simply not drawn; the steps keep their timing.
#pragma once
#include <cstdint>

#include "shell/aoModelCtrl.h"
#include "shell/gmStepTask.h"

struct GM_GAME_HOOKS;

enum : int32_t {
  kSsRetryReleased = 0,
  kSsRetryLoading = 1,
  kSsRetryLoaded = 2,
  kSsRetryUnloading = 3,
};

// The controllers, in this order.
enum : int32_t {
  kSsRetryLead = 0,
  kSsRetryPartner = 1,
  kSsRetryBack1 = 2,
  kSsRetryBack2 = 3,
  kSsRetryModels = 4,
};

inline constexpr uint32_t kSsRetryDrawKey = 77;
inline constexpr uint16_t kSsRetryDrawPriority = 0x1000;
// The leave step: the slide starts at this frame and lasts kSsRetrySlideFrames,
// moving the characters kSsRetrySlideDistance to the right; then the scene is
// finished.
inline constexpr uint32_t kSsRetrySlideStart = 90;
inline constexpr uint32_t kSsRetrySlideFrames = 20;
inline constexpr float kSsRetrySlideDistance = 80.0f;

namespace ss {

class CRetry final : public gm::CStepTaskOwner {
 public:
  CRetry();
  ~CRetry() override;

  void Idle() {}
  void Load();
  void Unload();
  void Shown();
  void Leave();
  void Finished();

  int32_t state = kSsRetryReleased;
  uint8_t started = 0;
  uint8_t finished = 0;
  // The slide of the last leave frame (0 before it starts).
  float slide = 0.0f;
  AO_MODEL_CTRL models[kSsRetryModels]{};

 private:
  void InitModels();
  // Records the characters at the slide offset d (with models[...] current
  // motions) and the backdrop, then queues the scene draw.
  void Record(bool characters, float d);
};

}  // namespace ss

// The scene while it exists; null otherwise.
extern ss::CRetry* ssRetryInst;

// The build list's shared step and the release list's take-down.
void ssRetryCreate();
void ssRetryDelete();

// The module's operations.
void ssRetryBuild();
int ssRetryIsBuilt();
void ssRetryRelease();
int ssRetryIsReleased();

// The result screen's switches: shown (only once loaded), leave, idle; and
// the finished byte (1 without a scene, so nothing waits for one).
void ssRetryShow();
void ssRetryLeave();
void ssRetryIdle();
int ssRetryFinished();

// The scene draw, a DRAW task body on the render thread: its own projection,
// camera, lights and shader constants around the commands of key 77.
void ssRetrySceneDraw();

// Fills the result screen's ssCtrl... slots of the game manager's hooks.
void ssRetryGameHooksFill(GM_GAME_HOOKS* hooks);
