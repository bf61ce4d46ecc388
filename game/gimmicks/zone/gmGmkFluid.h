// The fluid tank section (types 217, 218, 376): the lead drops into the
// tank's water and is held there curled up; the stick rolls the view (camera
// 0's roll) to either side, and rolled toward the tank's far side the tank
// slides, the water rises and the lead sloshes about, until the tank slides
// off its ledge and bursts (type 376), throwing the lead out. A plug at the
// entrance (type 217) falls away once the lead has passed it.
//
// No stage's resources carry the fluid models (plug 0, tank 1, burst 2) or
// the burst's material animations: the models are a module variable with a
// setter; without it the pieces are made and run, undrawn.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkFluidPlugType = 217;
inline constexpr uint32_t kGmGmkFluidTankType = 218;
inline constexpr uint32_t kGmGmkFluidBurstType = 376;
// The resource slot of the burst's material animations.
inline constexpr int32_t kGmGmkFluidBurstAnimSlot = 2075;
// The roll's limit either way (30 degrees) and its step a frame.
inline constexpr int32_t kGmGmkFluidRollLimit = 5461;
inline constexpr int32_t kGmGmkFluidRollStep = 36;

struct GM_GMK_FLUID_TANK;

struct GM_GMK_FLUID_PLUG {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

// The third general word counts the frames of the jump step.
struct GM_GMK_FLUID_TANK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  void (*state)(GM_GMK_FLUID_TANK* w);
  int32_t side;  // 1 when the tank's x was at or left of the lead's at the capture
  float centreX;  // create x + 64
  float baseY;    // create y
  float offsetX;  // the held point from the centre
  float offsetY;  // ... and from the base
  int32_t roll;   // -5461..5461
  int32_t counter;  // frames the stick has been held past 8192
  GM_OBJ_HANDLE splash;
};

// The third general word counts the burst's fade down from 60.
struct GM_GMK_FLUID_BURST {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

// Stand-in: only tests hand in these models; the program draws none.
// The fluid models: plug (0), tank (1), burst (2). Null: undrawn.
void gmGmkFluidSetModels(const GM_MODEL* set, int32_t count);

GM_OBJ_WORK* gmGmkFluidPlugCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkFluidTankCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkFluidBurstCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The five water quads the tank draws around itself (drawing coordinates, y
// up: x0, y0, x1, y1 each), for a tank at (x, y) with its centre and base,
// a view of w x h.
struct GM_GMK_FLUID_QUADS {
  float q[5][4];
};
GM_GMK_FLUID_QUADS gmGmkFluidTankQuads(float x, float y, float centreX, float baseY, float w, float h);
