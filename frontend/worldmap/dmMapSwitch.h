// The campaign switch: the animator that slides the two map layers by one
// screen width over 30 frames, and the pass whose blend value says whether
// the picture is being switched (1 while the animator runs, 0 at rest).
#pragma once
#include <atomic>
#include <cstdint>

#include "frontend/layers/dmSceneLayer.h"
#include "ui/dmProgram.h"
#include "ui/dmScreenCapture.h"
#include "ui/erRenderTexObject.h"

class dmMapLayer;

inline constexpr int32_t kDmMapSwitchFrames = 30;
// Render-thread passes the preparation waits for before the slide.
inline constexpr int32_t kDmMapSwitchPasses = 4;

// 1 - (1 - t)^2 of t clamped to 0..1.
float dmMapSwitchEase(float t);

// The pass drawn over the picture while the maps switch: the maps are drawn
// into its first render texture and it filters them back onto the screen
// through two full-screen strips of 52-byte vertices.
inline constexpr int32_t kDmMapRenderWidth = 1280;
inline constexpr int32_t kDmMapRenderHeight = 720;

// The two vertex sets for a picture of w x h: corners at 0 and (w, h),
// texture coordinates shifted by half a texel, filter offsets 1.5, 3.5 and
// -5 over w / 2 (set 0) and w / 4 (set 1).
void dmMapSwitchVerticesFill(DM_BLUR_VERTEX sets[2][4], int32_t w, int32_t h);

class dmMapSwitchPass final : public gm::CPart3 {
 public:
  dmMapSwitchPass();
  // 0 while anything is held; else the vertex sets, both textures and the
  // shader are made, 1.
  int Create();
  void Release() override;
  bool IsReady() const override;
  bool IsReleased() const override;

  // Render thread, before the maps draw: the blend copied; above 0.5 the
  // first texture becomes the target and the previous one is kept.
  void Begin();
  // Render thread, after the maps: above 0.5 the filter draws the picture.
  void End();

  er::script::CRenderTexObject textures[2];
  er::script::CShaderObject shader;
  DM_BLUR_VERTEX sets[2][4]{};
  // Written by the animator; the render thread draws with its copy.
  float blend = 0.0f;
  float drawn = 0.0f;
  KY_RENDER_TARGET* kept = nullptr;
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
