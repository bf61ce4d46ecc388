// The special stage's graphics-pass module: the holder of the three passes
// (post effect, shadow, reflection) and the owner of the stage's snapshot
// target (GM_SNAP_TARGET). It builds and releases them as one module of the
// build and release lists.
//
// The passes and the snapshot target's load belong to the graphics passes
// (ss::gr); the module drives them through SS_GFX_PASSES, which those fill.
// While a slot is null its pass does not exist and the target has no load:
// the module is built and released at once.
#pragma once
#include <cstdint>

#include "framework/kyRenderRequest.h"

struct GM_SNAP_TARGET;

namespace ss::gr {

// What the module asks of each pass. A pass is busy while it has a pending
// job or task; ready once built.
class CPass {
 public:
  virtual ~CPass() = default;
  virtual void Build() = 0;
  virtual void Release() = 0;
  virtual bool IsBusy() const = 0;
  virtual bool IsReady() const = 0;
};

}  // namespace ss::gr

enum : int32_t {
  kSsGfxPostEffect = 0,
  kSsGfxShadow = 1,
  kSsGfxReflect = 2,
  kSsGfxPassCount = 3,
};

// The zoom blur of the post-effect pass.
struct SS_ZOOM_BLUR {
  int32_t on;
  float offsetX, offsetY;
  float weight;
  float scale;
  float centreX, centreY;
  float extra[2];
  int32_t idle;
};

struct SS_GFX_PASSES {
  // Makes pass n (kSsGfx...) with the global allocation operator. Null: none.
  ss::gr::CPass* (*create)(int32_t pass);
  // Starts the snapshot target's load; its job, or -1 when none runs.
  // Null: none.
  KY_REQUEST_TICKET (*snapLoad)(GM_SNAP_TARGET* target);
  // Starts the snapshot target's release; its job, or -1. Null: none.
  KY_REQUEST_TICKET (*snapRelease)(GM_SNAP_TARGET* target);
  // Sets the post-effect pass's zoom blur. Null: nothing.
  void (*zoomBlurSet)(const SS_ZOOM_BLUR& blur);
  // The shadow pass's light direction and up vector (three floats each);
  // answers 0 and leaves them when there is no shadow pass. Null: none.
  int (*shadowLight)(float* direction, float* up);
  // The post-effect pass's paused flag (the game loop's menu pause). Null:
  // nothing.
  void (*postEffectPaused)(int32_t on);
};
void ssGfxPassesSet(const SS_GFX_PASSES& passes);
const SS_GFX_PASSES& ssGfxPasses();

// The module's block (the build list's shared step; the take-down deletes
// the reflection, shadow and post-effect passes in that order, the block
// and the snapshot target).
void ssGfxCreate();
void ssGfxDelete();
int ssGfxExists();
// Pass n, null when none.
ss::gr::CPass* ssGfxPass(int32_t pass);

// The module's operations. Built: every pass idle and ready, then the
// snapshot target's load finished. Released: every pass idle and no longer
// ready, the target's jobs finished, then the target released.
void ssGfxBuild();
int ssGfxIsBuilt();
void ssGfxRelease();
int ssGfxIsReleased();
