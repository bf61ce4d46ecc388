// The render thread's side of the special stage's draw commands: the
// executors of its 28 command kinds and of its 8 sorted (translucent) kinds,
// installed as the program's two draw hooks while the special stage is
// built, and the two render steps that run its keys in a fixed order.
//
// Everything here but the install, the removal and the step pushes runs on
// the render thread, on draw memory the game thread recorded (ssDraw.h).
#pragma once
#include <cstdint>

#include "framework/kyDraw.h"
#include "graphics/qxLight.h"
#include "graphics/qxMath.h"

struct KY_TCB;

// What the deferred passes restore: the lights as kind 7 published them.
struct SS_LIGHT_SNAPSHOT {
  float ambient[3];
  int32_t spare;
  QX_MATRIX lightView;
  struct Slot {
    int32_t enabled;
    int32_t kind;
    QX_LIGHT light;
  } slot[2];
};

// The sorted kinds (the translucent passes of command kinds 8 to 15).
enum : int32_t {
  kSsSortedModel = 0,
  kSsSortedInstance = 1,
  kSsSortedModel2 = 2,
  kSsSortedPosed = 3,
  kSsSortedPosedInstance = 4,
  kSsSortedPosed2 = 5,
  kSsSortedPrim = 6,
  kSsSortedLines = 7,
  kSsSortedKindCount = 8,
};

// The program's two handlers: a command's kind 0 to 27 (the key word and
// flag word passed on), a sorted entry's kind 0 to 7; larger kinds are not
// executed.
void ssDrawDispatch(const KY_DRAW_CMD* cmd, uint32_t keyWord, uint32_t flagWord);
void ssDrawDispatchSorted(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);

// The build list's shared step installs both handlers; the take-down
// removes them (the object layer installs its own when it is made again).
void ssDrawHooksInstall();
void ssDrawHooksRemove();

// The main step's key order: 33 rows of (key, flush after it). Key 25
// stands for the keys 64 to 128, each run and flushed in turn.
struct SS_DRAW_KEY_ROW {
  uint32_t key;
  uint8_t flush;
};
inline constexpr int32_t kSsDrawKeyRows = 33;
inline constexpr uint32_t kSsDrawKeyEffects = 25;
inline constexpr uint32_t kSsDrawKeySingle = 33;
extern const SS_DRAW_KEY_ROW ssDrawKeyOrder[kSsDrawKeyRows];

// The render steps as DRAW task bodies: the main step (an identity matrix
// level, the key order, a last flush) and the single-key step (key 33).
void ssDrawMainStep();
void ssDrawSingleStep();
// Game thread: queue them for this frame, the main step at priority 0x1000,
// the single-key step at 0x2000.
void ssDrawMainStepPush();
void ssDrawSingleStepPush();

// Render thread: the light snapshot kind 7 published last.
const SS_LIGHT_SNAPSHOT& ssDrawPublishedLights();
