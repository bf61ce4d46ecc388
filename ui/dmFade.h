// Screen fade: one full-screen coloured quad blended over everything else,
// fading the picture in from or out to black or white.
//
// The screen fade lives in the pausable task "IZ_FADE_SYS", made by the
// first start and kept afterwards; its DM_FADE record interpolates between
// two colours and records a 2D primitive batch each frame, which a late DRAW
// task draws. Other code (some bosses) runs DM_FADE records of its own with
// dmFadeInit, dmFadeStep and dmFadeDraw.
#pragma once
#include <cstdint>

#include "framework/gsTask.h"
#include "framework/kyMatrix.h"
#include "framework/kyRenderState.h"

// Kinds: colour row kind / 2 (0 black, 1 white), alpha from 255 to 0 for an
// even kind (fade in) and from 0 to 255 for an odd one (fade out).
enum DM_FADE_KIND : int {
  kDmFadeInFromBlack = 0,
  kDmFadeOutToBlack = 1,
  kDmFadeInFromWhite = 2,
  kDmFadeOutToWhite = 3,
};

// Modes of a start while a fade exists: 1 continues from the colour shown
// now, any other value starts from the given colour.
constexpr int kDmFadeContinue = 1;

constexpr uint32_t kDmFadeSysKey = 15;
constexpr uint16_t kDmFadeSysDrawPriority = 0xefff;
constexpr uint16_t kDmFadeSysTaskPriority = 4096;
inline constexpr char kDmFadeSysTaskName[] = "IZ_FADE_SYS";
// The pause level of callers that must fade while the pause menu is open.
constexpr int kDmFadeNoPause = 0x7fff;

// Flag bits.
enum : uint32_t {
  kDmFadeVisible = 0x1,  // the DRAW task is queued each frame
  kDmFadeHold = 0x2,     // the next step keeps the elapsed frames
};

// A 2D coloured vertex (batch kind 1); colour 0xRRGGBBAA.
struct DM_FADE_VERTEX {
  float x, y;
  uint32_t color;
};
static_assert(sizeof(DM_FADE_VERTEX) == 12);

struct DM_FADE {
  KY_PRIM_BATCH batch;          // 2D coloured strip of four vertices, blended
  DM_FADE_VERTEX bank[2][4];    // the step writes the other bank each frame
  KY_MATRIX identity;
  float start[4], end[4], current[4];  // red, green, blue, alpha, 0-255
  float length;   // frames, at least 1
  float elapsed;  // frames, at most length
  float step;     // frames per step (1)
  uint32_t flags;     // kDmFadeVisible, kDmFadeHold
  uint32_t key;       // draw key of the batch
  uint16_t priority;  // of the DRAW task
  uint16_t bankIndex;  // the bank the batch shows (0 or 1)
};

// Starts the screen fade of a kind over frames frames (pause level 0 if this
// creates the task). Returns 0.
int dmFadeStart(int kind, int mode, float frames);
// The same with the pause level the task gets if this call creates it.
int dmFadeStartEx(int kind, int pauseLevel, int mode, float frames);
// Starts (or restarts) the screen fade from (r0, g0, b0, a0) to (r1, g1, b1,
// a1), 0-255 each. The first call creates the task with pauseLevel; later
// ones keep the task's level and continue according to mode. Returns 0.
int dmFadeSet(int pauseLevel, int mode, int r0, int g0, int b0, int a0, int r1, int g1, int b1, int a1,
              float frames);
// 1 when there is no screen fade or it has run its length.
int dmFadeIsDone();
// The screen fade's task head and record; null before the first start.
GS_TASK_HEAD* dmFadeTask();
DM_FADE* dmFadeRecord();

// Initialises a record. With cont set and mode kDmFadeContinue the fade
// starts from the record's current colour; otherwise from (r0..a0). A length
// of 0 or less (or not a number) is taken as 1 frame: the step divides by it.
void dmFadeInit(DM_FADE* fade, uint16_t priority, uint32_t key, int mode, int r0, int g0, int b0, int a0, int r1,
                int g1, int b1, int a1, float frames, int visible, int cont);
// One frame of interpolation into the next vertex bank.
void dmFadeStep(DM_FADE* fade);
// Records the batch under the record's key and, when visible, queues the
// DRAW task that draws that key.
void dmFadeDraw(DM_FADE* fade);

// The loading scene's retirement of the screen fade: the task stops drawing,
// ends by itself two frames later, and the next start makes a new one.
void dmFadeRetire();
// Ends the screen fade task now (shut-down and tests).
void dmFadeEnd();
