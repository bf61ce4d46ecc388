// The damage flash of objects (bosses, the metal unit) and the tints of the
// enemies that glow (a warning, a blink): a tint mixed into the model
// through its flash values (a colour band by distance from the camera that
// the model drawing mixes in). The damage flash pulses five times; a tint
// is set frame by frame and reset to the model's defaults.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;

struct GM_OBJ_FLASH {
  int32_t active;
  int32_t pulses;  // pulses left
  int32_t delay;   // frames before the phase moves again
  int32_t phase;   // in the current pulse, 16-bit angle units
  float strength;  // kept; the pulse shape does not use it
  int32_t step;    // phase per frame
};

inline constexpr int32_t kGmObjFlashPulses = 5;
inline constexpr int32_t kGmObjFlashStep = 8191;

// The colour of every running damage flash (red, green, blue).
extern float gmObjFlashColor[3];

void gmObjFlashStart(GM_OBJ_FLASH* flash, GM_OBJ_WORK* obj, float strength);
// One frame: 1 when idle, and on the call that finds no pulse left (the
// record is cleared and the model flash reset); else 0.
int gmObjFlashUpdate(GM_OBJ_FLASH* flash, GM_OBJ_WORK* obj);
// Writes the model's six flash values for intensity a (0 no tint, 1 full),
// offset b and band width c around the object's distance from the camera.
void gmObjSetFlashColor(const float color[3], GM_OBJ_WORK* obj, float a, float b, float c);
// The model's flash values back to the instance defaults.
void gmObjResetFlash(GM_OBJ_WORK* obj);
