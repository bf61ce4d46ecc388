// The special stage's two characters in the mode's own course: the lead
// (one part) and the partner (three parts: the whole character, and the
// rolled body with its tail). Each owns its parts' model controllers, the
// motion of each of its 24 motion slots, and the draw passes the loop asks
// for each frame (main, second, shadow, reflection), submitted as model
// draws of the special stage's executors. Game thread only.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"
#include "shell/aoModelCtrl.h"
#include "special_stage/draw/ssLightEnv.h"

struct KY_ARCHIVE;

inline constexpr int32_t kSsCharSlots = 24;
inline constexpr int32_t kSsCharParts = 3;
inline constexpr int32_t kSsCharPasses = 4;

// Pass keys, in submit order.
enum : uint32_t { kSsCharKeyMain = 7, kSsCharKeySecond = 8, kSsCharKeyShadow = 17, kSsCharKeyReflect = 20 };

// Motion actions of ssCharAction.
enum : int32_t {
  kSsActRun = 0,
  kSsActRoll = 1,
  kSsActRebound = 2,
  kSsActJumpRise = 3,
  kSsActJump = 4,
  kSsActImpact = 5,
  kSsActSpark = 6,
  kSsActCheckpoint = 7,
  kSsActCheckpoint2 = 8,
  kSsActResultFail = 9,
  kSsActResultClear = 10,
  kSsActResultClear2 = 11,
  kSsActResultFail2 = 12,
  kSsActRolled = 13,
  kSsActStart = 14,
};

namespace ss {

class CChar {
 public:
  explicit CChar(int32_t kind);
  virtual ~CChar();
  // Takes the archives, finds the motions by name and starts the models'
  // loads.
  virtual void Load();

  int32_t kind;  // 0 lead, 1 partner
  int32_t current = 0, previous = 0;
  QX_ANGLE tiltX = 0, tiltY = 0;
  int32_t loaded = 0;
  int32_t bound = 0;  // the controllers have their motions and slot 0 plays
  int32_t partCount = 1;
  AO_MODEL_CTRL parts[kSsCharParts]{};
  int32_t partEntry[kSsCharParts] = {0, 0, 0};
  QX_VECTOR partOffset[kSsCharParts]{};
  int32_t slotPart[kSsCharSlots][2];
  int32_t slotMotion[kSsCharSlots][2];
  QX_ANGLE slotFacing[kSsCharSlots];
  const KY_ARCHIVE* archives[4] = {};  // models, textures, motions, reflection model
  AO_MODEL_CTRL reflect{};
  int32_t passKey[kSsCharPasses];
  QX_MATRIX passMatrix[kSsCharPasses];
  CLightEnv env[3];  // main, second, reflection
  const float* shade[3] = {};  // main, second, reflection records (draw memory)
  float extra = 0.0f;
};

}  // namespace ss

// The two characters while the special stage is built (null otherwise; an
// entry is null when it could not be made).
extern ss::CChar** ssChars;

// The module's operations (the build and release lists).
void ssCharCreate();
void ssCharDestroy();
void ssCharLoadAll();
int ssCharReadyAll();
void ssCharReleaseAll();
int ssCharReleasedAll();
// The character of a player index (0 or 1; larger indexes the partner's).
ss::CChar* ssCharOf(int32_t player);

// The motion file names of each slot, by kind and place (null: none).
const char* ssCharMotionName(int32_t kind, int32_t slot, int32_t place);

void ssCharLoadLead(ss::CChar* c);
void ssCharLoadPartner(ss::CChar* c);
int ssCharReady(ss::CChar* c);
void ssCharRelease(ss::CChar* c);
int ssCharReleased(ss::CChar* c);

// The loop's per-frame motion call: an action with a speed and a direction
// (x, y); both tilts are cleared first.
void ssCharAction(ss::CChar* c, int32_t action, float speed, const float* direction);
// The run step alone (the tilts are left as they are).
void ssCharRun(ss::CChar* c, float rate);
// Slot a, then slot b looping once a has ended (fade f into a).
void ssCharPlayThen(ss::CChar* c, int32_t a, int32_t b, uint32_t fade);
// The turn about Y the passes draw with.
QX_ANGLE ssCharFacing(const ss::CChar* c);

// The passes of a frame (before ssCharSubmit).
void ssCharPassMain(ss::CChar* c, float distance, const QX_VECTOR* position, float shade, const ss::CLightEnv* env);
void ssCharPassSecond(ss::CChar* c, float distance, const QX_VECTOR* position, float shade, float extra,
                      const ss::CLightEnv* env);
void ssCharPassShadow(ss::CChar* c);
void ssCharPassReflect(ss::CChar* c, const QX_VECTOR* position, const QX_VECTOR* other, const ss::CLightEnv* env);
// Records the requested passes and clears their keys.
void ssCharSubmit(ss::CChar* c);

// The 26 floats of a main or second pass's shading record loaded as user
// uniforms 0 to 6 (render thread).
void ssCharShadeUniforms(const void* record);
