// The ring effects of the start sequence: three particle effects whose
// particles are drawn as small models, started together by the start
// sequence, moved with a position each frame by the loop's world step, drawn
// on their own effect keys and ended when the sequence is over, on a retry
// or on release. The three models load and unload through the tasks
// "SsRingEffectBuild" and "SsRingEffectRelease".
#pragma once
#include <cstdint>

#include "shell/aoModelCtrl.h"
#include "special_stage/base/ssKeptStepTask.h"

struct KY_EFFECT;

inline constexpr int32_t kSsRingEffects = 3;
// Effect-file entries: the effect data, the textures and the models.
inline constexpr int32_t kSsRingEffectDataEntry = 17;
inline constexpr int32_t kSsRingEffectTexEntry = 20;
inline constexpr int32_t kSsRingEffectModelEntry = 23;

class ssRingEffects final : public ss::CKeptStepTask {
 public:
  ssRingEffects();
  ~ssRingEffects() override;
  void Load();
  void Unload();

  uint8_t built = 0;
  AO_MODEL_CTRL ctrl[kSsRingEffects];
  KY_EFFECT* instances[kSsRingEffects] = {};
};

// The module (made on first use or by the build list's shared step); null
// once deleted.
extern ssRingEffects* ssRingEffectInst;
void ssRingEffectCreate();
// Ends the instances and releases the controllers.
void ssRingEffectDelete();

// The module operations (build pair 11, release pair 10).
void ssRingEffectBuild();
int ssRingEffectIsBuilt();
void ssRingEffectRelease();
int ssRingEffectIsReleased();

// Ends the three instances when present and creates them anew.
void ssRingEffectStart();
// Ends every live instance.
void ssRingEffectEnd();
// Moves the live instances to (x, y, z), turned, and advances them; one that
// ended by itself is forgotten.
void ssRingEffectUpdate(float x, float y, float z);
// Draws the live instances (2, 1, 0) with the special-stage camera, each on
// the next effect key.
void ssRingEffectDraw();
// 1 while any of the three instances lives.
int ssRingEffectAnyLive();
