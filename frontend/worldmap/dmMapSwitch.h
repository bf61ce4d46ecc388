// The campaign switch: the animator that slides the two map layers by one
// screen width over 30 frames, and the pass whose blend value says whether
// the picture is being switched (1 while the animator runs, 0 at rest).
#pragma once
#include <atomic>
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "ui/dmProgram.h"

class dmMapLayer;

inline constexpr int32_t kDmMapSwitchFrames = 30;
// Render-thread passes the preparation waits for before the slide.
inline constexpr int32_t kDmMapSwitchPasses = 4;

// 1 - (1 - t)^2 of t clamped to 0..1.
float dmMapSwitchEase(float t);

// The pass drawn over the picture while the maps switch.
class dmMapSwitchPass final : public dmSceneLayer3<dmMapSwitchPass> {
 public:
  // 0 unless released; else alive and ready, 1.
  int Create();
  // Nothing of its own to wait for: released at once.
  void Release() override {
    if (IsReady()) flags = 0;
  }
  float blend = 0.0f;
};

class dmMapSwitch {
 public:
  dmMapSwitch() { state.object = this; }
  // The layers it moves and the pass it drives (not owned).
  void Attach(dmMapLayer* main, dmMapLayer* early, dmMapSwitchPass* pass) {
    main_ = main;
    early_ = early;
    pass_ = pass;
  }
  // Toward the earlier map (true) or the main map.
  void Request(bool toEarly);
  void Step() { dmStateDispatch(&state); }
  bool IsIdle() const { return state.fn == nullptr; }
  float Target() const { return target_; }

  DM_STATE<dmMapSwitch> state;
  // The owner: null while the map is not ready (the program does not step
  // the animator then).
  void* owner = nullptr;
  // Counted and stored by the render thread.
  std::atomic<int32_t> passes{0};
  std::atomic<int32_t> mark{0};

 private:
  void StatePrepare();
  void StateSlide();
  void Place(float offset, bool bothShown);

  dmMapLayer* main_ = nullptr;
  dmMapLayer* early_ = nullptr;
  dmMapSwitchPass* pass_ = nullptr;
  float start_ = 0.0f;
  float target_ = 0.0f;
  bool targetSet_ = false;
};
