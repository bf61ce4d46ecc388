// The special stage's three graphics passes and its snapshot capture, each
// driving one of the game manager's facilities with the stage's own draw
// keys and handlers: the post effect (two colour effects and the zoom blur
// on the post-effect manager), the reflection (a screen-sized target the
// course samples), the shadow (the shadow-map target lit from the stage's
// shadow light) and the capture of a texture into the snapshot target
// ("SS_SNAP_CAP_UPDATE").
//
// Each pass owns three task slots: 0 the per-frame step (0x2100), 1 the
// build wait, 2 the release wait (priority 0). The graphics-pass module
// (ssGfx.h) makes, builds, releases and deletes them; ssGfxPassesFill hands
// it their makers. Game thread only; the reflection's begin and end run on
// the render thread from draw memory.
#pragma once
#include <cstdint>

#include "framework/kyRenderRequest.h"
#include "framework/kyRenderTarget.h"
#include "game/manager/effects/gmShadow.h"
#include "graphics/qxMath.h"
#include "shell/aoTaskOwner.h"
#include "special_stage/draw/ssGfx.h"

struct GM_PFX_MANAGER;
struct QX_TEXLIST;

inline constexpr uint16_t kSsGfxStepPriority = 0x2100;
inline constexpr uint16_t kSsSnapCapPriority = 0xEF00;

// The post-effect manager's passes the colour effects and the blur use.
enum : int32_t {
  kSsPfxEffectA = 2,  // tone
  kSsPfxEffectB = 0,  // bloom
  kSsPfxBlur = 4,     // fake blur
};
// The manager's nine setting words: its draw keys and the stage's handlers.
inline constexpr int32_t kSsPfxSettingWords[9] = {11, 18, 19, 10, 17, 12, 20, 14, 21};

struct SS_COLOUR_EFFECT {
  int32_t on;
  float value1, value2;
};

namespace ss::gr {

// The three-slot task shape of the passes.
class CPassTasks : public CPass, public aoTaskOwnerSet {
 public:
  CPassTasks(const char* update, const char* build, const char* release);
  int Update(int slot) override;

  int32_t running = 0;

 protected:
  virtual void Step() = 0;
  virtual void BuildWait() = 0;
  virtual void ReleaseWait() = 0;
  const char* names_[3];
};

class CPostEffect final : public CPassTasks {
 public:
  CPostEffect();
  ~CPostEffect() override;
  void Build() override;
  void Release() override;
  bool IsBusy() const override;
  bool IsReady() const override;

  GM_PFX_MANAGER* manager = nullptr;
  uint8_t paused = 0;
  SS_COLOUR_EFFECT effectA{0, 0.38f, 0.88f};
  SS_COLOUR_EFFECT effectB{0, 0.8f, 0.25f};
  SS_ZOOM_BLUR blur{0, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, {0.0f, 0.0f}, -1};

 private:
  void Step() override;
  void BuildWait() override;
  void ReleaseWait() override;
  void Defaults();
  int32_t releasing_ = 0;
};

class CReflect final : public CPassTasks {
 public:
  CReflect();
  ~CReflect() override;
  void Build() override;
  void Release() override;
  bool IsBusy() const override;
  bool IsReady() const override;

  uint8_t active = 0;
  uint8_t created = 0;
  KY_REQUEST_TICKET createJob = -1;
  KY_REQUEST_TICKET releaseJob = -1;
  int32_t beginKey = 0, beginHandler = 0, endKey = 0, endHandler = 0;
  KY_RENDER_TARGET target{};

 private:
  void Step() override;
  void BuildWait() override;
  void ReleaseWait() override;
  void CreateTarget();
};

class CShadow final : public CPassTasks {
 public:
  CShadow();
  ~CShadow() override;
  void Build() override;
  void Release() override;
  bool IsBusy() const override;
  bool IsReady() const override;

  GM_SHADOW_TARGET target{};
  QX_VECTOR direction{0.0f, -1.0f, 0.0f};
  QX_VECTOR up{0.0f, 0.0f, -1.0f};
  float strength = 1.0f;

 private:
  void Step() override;
  void BuildWait() override;
  void ReleaseWait() override;
};

}  // namespace ss::gr

// Fills the graphics-pass module's slots with these passes.
void ssGfxPassesFill();

// The reflection target while its pass exists (null otherwise).
extern ss::gr::CReflect* ssReflectInst;
// The target's texture into global texture slot 1, clamped and linear (the
// course's section drawing).
void ssReflectBindTexture(const KY_RENDER_TARGET* target);

// The loop's settings of the passes; each does nothing without its pass.
void ssPostEffectSetColour(int32_t onA, float a1, float a2, int32_t onB, float b1, float b2);
void ssShadowSetLight(const QX_VECTOR& direction, const QX_VECTOR& up);
void ssShadowSetStrength(float strength);
// One shadow colour channel c (0..1) at strength s: c + (1 - c)(1 - s).
float ssShadowColour(float c, float strength);
// Records the special-stage camera on a key: what the shadow target's
// casters draw there is seen through the main camera.
void ssShadowCasterDraw(uint32_t key);

// The snapshot capture: 1 when a capture of the source texture into the
// stage's snapshot target was started; 0 without an active target, while a
// capture runs, or when the target is not ready (its keys and source are
// set all the same).
int ssSnapCapStart(KY_RENDER_TARGET* source);
// 1 while the capture task lives.
int ssSnapCapBusy();
// The capture bytes the post effect reads (requested, requested a frame
// ago).
int32_t ssSnapCapRequested();
