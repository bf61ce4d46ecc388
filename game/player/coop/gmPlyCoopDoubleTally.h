// The two effect objects beside the double move. The darkening dims three
// stage lights and lays a dark quad over the view while the pair gathers and
// locks on, and fades back afterwards. The score tally follows the press
// count through the HUD's bonus panel during the dash, adds the bonus to the
// lead's score in steps of 100 after the blast and pays out 50 rings. Both
// read the slot-0 player's state and end themselves.
#pragma once
#include <cstdint>

#include "game/objects/gmEff.h"
#include "game/player/base/gmPlyWork.h"

// What the render thread applies to the lights: a copy travels behind the
// draw command.
struct GM_PLY_DOUBLE_LIGHTS {
  float factor;
  float weight;
  float level;
};

inline constexpr int32_t kGmPlyDarkenMax = 60;
inline constexpr int32_t kGmPlyDarkenAlphaMax = 140;
// Draw keys of the light commands: the darkening, and the reset once faded.
inline constexpr uint32_t kGmPlyDarkenLightKey = 3;
inline constexpr uint32_t kGmPlyDarkenResetKey = 6;

struct GM_PLY_DOUBLE_DARKEN {
  GM_EFF_WORK eff;
  int32_t level;  // 0..60
  GM_PLY_DOUBLE_LIGHTS lights;
};

struct GM_PLY_DOUBLE_TALLY {
  GM_EFF_WORK eff;
  uint32_t value;
  uint32_t previous;
  int32_t adding;
  int32_t counted;
  int32_t ringsLeft;
  int32_t ringDelay;
  int32_t ringToggle;
  int32_t stepDelay;
  int32_t popDue;
};

// Null when no object could be made.
GM_PLY_DOUBLE_DARKEN* gmPlyDoubleDarkenCreate(GM_PLY_WORK* lead);
GM_PLY_DOUBLE_TALLY* gmPlyDoubleTallyCreate(GM_PLY_WORK* lead);

void gmPlyDoubleDarkenMain(GM_OBJ_WORK* obj);
void gmPlyDoubleDarkenDraw(GM_OBJ_WORK* obj);
// The dark quad over three times the view about the camera; nothing without
// a current camera or draw memory.
void gmPlyDoubleDarkenQuad(int32_t level);
// The quad's alpha for a level: trunc(level / 60 x 140), at most 140.
uint32_t gmPlyDoubleDarkenAlpha(int32_t level);
// Render thread: lights 4, 5 and 0 scaled by the block, or back to full.
void gmPlyDoubleDarkenLights(const GM_PLY_DOUBLE_LIGHTS* lights);
void gmPlyDoubleLightsReset();

void gmPlyDoubleTallyMain(GM_OBJ_WORK* obj);
