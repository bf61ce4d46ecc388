// The damage flash of large objects (bosses, the metal unit): a tint mixed
// into the model through its flash values (a colour band by distance from
// the camera that the model drawing mixes in), pulsing five times.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;

struct GM_BOSS_FLASH {
  int32_t active;
  int32_t pulses;  // pulses left
  int32_t delay;   // frames before the phase moves again
  int32_t phase;   // in the current pulse, 16-bit angle units
  float strength;  // kept; the pulse shape does not use it
  int32_t step;    // phase per frame
};

inline constexpr int32_t kGmBossFlashPulses = 5;
inline constexpr int32_t kGmBossFlashStep = 8191;

// The colour of every running damage flash (red, green, blue).
extern float gmBossFlashColor[3];

void gmBossFlashStart(GM_BOSS_FLASH* flash, GM_OBJ_WORK* obj, float strength);
// One frame: 1 when idle, and on the call that finds no pulse left (the
// record is cleared and the model flash reset); else 0.
int gmBossFlashUpdate(GM_BOSS_FLASH* flash, GM_OBJ_WORK* obj);
// Writes the model's six flash values for intensity a (0 no tint, 1 full),
// offset b and band width c around the object's distance from the camera.
void gmBossSetFlashColor(const float color[3], GM_OBJ_WORK* obj, float a, float b, float c);
// The model's flash values back to the instance defaults.
void gmBossResetFlash(GM_OBJ_WORK* obj);
