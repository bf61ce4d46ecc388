// The water-ripple target's game side: the wetness counters, one per row of
// 16 water levels, that remember where the water was lately (the block map
// asks them through gmRippleColumnMarked), and the choice of the stages that
// have ripples. Levels are game y values (y grows downward).
#pragma once
#include <atomic>
#include <cstdint>

#include "framework/kyRenderTarget.h"

inline constexpr uint16_t kGmRippleBottom = 4224;   // lower end of strip and counters
inline constexpr int32_t kGmRippleLevels = 4096;    // 2 x strip width
inline constexpr int32_t kGmRippleRows = 256;       // one counter per 16 levels
inline constexpr uint16_t kGmRippleWet = 1024;      // a row just wetted
inline constexpr uint16_t kGmRippleNoLevel = 0xFFFF;

struct GM_RIPPLE_TARGET {
  uint8_t active;
  uint8_t built[3];
  uint8_t enabled[3];
  uint8_t resetRequest;
  std::atomic<uint8_t> resetDone;  // written by the render thread
  uint16_t bottom;
  uint16_t current;                  // the frame's water level; kGmRippleNoLevel none
  std::atomic<uint16_t> stripLevel;  // written by the render thread
  uint16_t markLevel;
  uint16_t counters[kGmRippleRows];
  uint8_t paused;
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

// --- passes (render targets, shaders, the frame's commands) ---

struct KY_DRAW_CMD;

// Draw data of pass 1 (executor 16): the normal map and the wetness strip.
struct GM_RIPPLE_PASS1 {
  uint8_t enabled0, enabled1, resetRequest, paused;
  GM_RIPPLE_TARGET* ripple;  // targets and shaders, built while recorded
  std::atomic<uint8_t>* resetDone;
  std::atomic<uint16_t>* stripLevel;
  uint16_t bottom, current;
};

// The three passes' builds: pass 0 the height field, the normal map and the
// normal-map shader; pass 1 the strip with the colour and decay shaders;
// pass 2 the pattern target. Only enabled passes are built.
void gmRippleStart();
// 1 when no pass is built and nothing is pending (then inactive).
int gmRippleRelease();
// 1 once no build or release is pending.
int gmRipplePoll(GM_RIPPLE_TARGET* r);
// One frame (only when active and nothing is pending): the level and pause
// bit, the counters, and pass 1's command at key 29 (executor 16).
void gmRippleFrame(uint16_t level, int paused);
// Render thread: executor 16.
void gmRippleExecPass1(const KY_DRAW_CMD* cmd, uint32_t a, uint32_t b);
