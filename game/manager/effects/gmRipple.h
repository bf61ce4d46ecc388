// The water-ripple target's game side: the wetness counters, one per row of
// 16 water levels, that remember where the water was lately (the block map
// asks them through gmRippleColumnMarked), and the choice of the stages that
// have ripples. Levels are game y values (y grows downward).
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyMatrix.h"
#include "framework/kyRenderTarget.h"

inline constexpr uint16_t kGmRippleBottom = 4224;   // lower end of strip and counters
inline constexpr int32_t kGmRippleLevels = 4096;    // 2 x strip width
inline constexpr int32_t kGmRippleRows = 256;       // one counter per 16 levels
inline constexpr uint16_t kGmRippleWet = 1024;      // a row just wetted
inline constexpr uint16_t kGmRippleNoLevel = 0xFFFF;

// Draw key and executor of pass 0 (height field), pass 1 (normal map and
// strip), pass 2 (pattern) and pass 2's end.
struct GM_RIPPLE_SETTINGS {
  int32_t key[4];
  int32_t handler[4];
};
// The stage's: keys 27, 29, 31 and 33 with executors 15, 16, 18 and 19.
GM_RIPPLE_SETTINGS gmRippleStageSettings();

struct GM_RIPPLE_TARGET {
  uint8_t active;
  uint8_t built[3];
  uint8_t enabled[3];
  GM_RIPPLE_SETTINGS settings;
  uint8_t resetRequest;
  std::atomic<uint8_t> resetDone;  // written by the render thread
  uint16_t bottom;
  uint16_t current;                  // the frame's water level; kGmRippleNoLevel none
  std::atomic<uint16_t> stripLevel;  // written by the render thread
  uint16_t markLevel;
  uint16_t counters[kGmRippleRows];
  uint8_t paused;
  // The ripple camera (looks straight down on the water body) and the light
  // matrix the block map projects the pattern with.
  KY_MATRIX rippleProjection, rippleView;
  KY_MATRIX lightMatrix;
  // Passes: height field and normal map (0), wetness strip (1), pattern (2).
  KY_RENDER_TARGET height, normal, strip, pattern;
  KY_RENDER_TARGET stripCopy;  // the decay reads the strip from here
  PlVertexShader* vs[4];  // indexed by GmRippleShader  // normal map, strip colour, strip decay, copy
  PlPixelShader* ps[4];
  KY_REQUEST_TICKET tickets[16];
  int32_t ticketCount;
};

// The stage's instance (null until gmRippleCreate; null when the heap has no
// room) and its reset (bottom 4224, no levels, counters 0).
GM_RIPPLE_TARGET* gmRippleCreate();
GM_RIPPLE_TARGET* gmRipple();
void gmRippleDestroy();
void gmRippleReset(GM_RIPPLE_TARGET* r);
// Ripples run on stages whose zone kind is 8 below stage 28, and on stages
// 0, 1, 2 and 6.
bool gmRippleStageHasWater(int32_t stage, int32_t zoneKind);
// One frame of the counters (pass 1 built and enabled): the reset request
// clears them; otherwise rows the water left and rows under water are set to
// 1024; unless paused every non-zero counter counts down by 1; the mark level
// follows the water by whole rows.
void gmRippleCountersUpdate(GM_RIPPLE_TARGET* r);
// 1 when the counter of the row holding level y is not 0 (0 outside the
// counters or without an instance).
int gmRippleColumnMarked(float y);

// The light direction of the ripple pattern: (0, 0, -1) until a water
// stage's task takes the stage environment's ripple vector.
extern float gmRippleDirection[3];
// The light matrix for a direction: the rotation that turns the direction
// onto the view axis (elevation about x, azimuth about y, as 16-bit angles)
// under an orthographic projection of +-160 (y flipped), depth 1 to 1000.
void gmRippleLightMatrix(KY_MATRIX* out, const float direction[3]);

// --- passes (render targets, shaders, the frame's commands) ---

struct KY_DRAW_CMD;

// Draw data of pass 0 (executor 15): the height field drawn from the stage
// camera.
struct GM_RIPPLE_PASS0 {
  uint8_t enabled0;
  KY_RENDER_TARGET* height;
  KY_MATRIX projection, view;
};
// Draw data of pass 2 (executor 18): the pattern drawn from the ripple
// camera.
struct GM_RIPPLE_PASS2 {
  KY_MATRIX projection, view;
  KY_RENDER_TARGET* pattern;
};

// Draw data of pass 1 (executor 16): the normal map and the wetness strip.
struct GM_RIPPLE_PASS1 {
  uint8_t enabled0, enabled1, resetRequest, paused;
  GM_RIPPLE_TARGET* ripple;  // targets and shaders, built while recorded
  std::atomic<uint8_t>* resetDone;
  std::atomic<uint16_t>* stripLevel;
  uint16_t bottom, current;
};

// The three passes' builds with the draw settings: pass 0 the height field,
// the normal map and the normal-map shader; pass 1 the strip with the colour
// and decay shaders; pass 2 the pattern target. All three are built: the
// stage's task, made after the load, decides which of them run.
void gmRippleStart(const GM_RIPPLE_SETTINGS& settings = gmRippleStageSettings());
// 1 when no pass is built and nothing is pending (then inactive).
int gmRippleRelease();
// 1 once no build or release is pending.
int gmRipplePoll(GM_RIPPLE_TARGET* r);
// One frame (only when active and nothing is pending): the level and pause
// bit, the counters, pass 0 (from camera 0) and pass 1, then pass 2 with its
// end and the light matrix from gmRippleDirection.
void gmRippleFrame(uint16_t level, int paused);
// "GM_WATERRIPPLE_UPDATE": made by the stage start; enables the passes on
// water stages (a reset when the stage before had none) and takes the
// stage environment's ripple vector below stage 28. The teardown clears the
// enabled flags and ends it.
void gmRippleTaskCreate();
void gmRippleTaskEnd();
// The frame's draw data for the block map's water pieces (null without a
// target or with a full draw list).
struct GM_RIPPLE_DRAW_DATA;
GM_RIPPLE_DRAW_DATA* gmRippleDrawData();
// Render thread: executors 15 (height field), 16 (normal map and strip) and
// 18 (pattern); executor 19 of the object layer restores the target.
void gmRippleExecPass0(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
void gmRippleExecPass1(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
void gmRippleExecPass2(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
