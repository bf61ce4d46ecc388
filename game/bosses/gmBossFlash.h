// Damage flash and screen flash of the bosses. The damage flash tints the
// boss model through its flash values (a colour band by distance from the
// camera that the model drawing mixes in), pulsing five times. The screen
// flash is a fade object; at its defeat a boss runs the whiteout: white in 4
// frames, held 5, and back to the picture in 30.
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"

struct GM_OBJ_WORK;
struct GM_FADE_OBJ_WORK;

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

// Whiteout flags.
inline constexpr int32_t kGmBossWhiteSecond = 0x1;  // the second fade is still to come
inline constexpr int32_t kGmBossWhiteKill = 0x2;    // the last fade object is still to be killed

struct GM_BOSS_WHITEOUT {
  GM_OBJ_HANDLE fade;  // the current fade object
  int32_t flags;
  float frames;  // length of the second fade
  float delay;   // frames held between the two
};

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

// A fade object at draw key 0 running from one colour to the other (RGBA
// bytes) over frames; null when no object could be made.
GM_FADE_OBJ_WORK* gmBossScreenFadeCreate(const uint8_t from[4], const uint8_t to[4], float frames);
// Restarts a fade object's fade; with keep the record is not cleared first.
void gmBossFadeRestart(GM_OBJ_WORK* fadeObj, const uint8_t from[4], const uint8_t to[4], float frames, int keep);

// The defeat whiteout as every boss starts it: both flags, 30 frames, delay
// 5, and a first fade from transparent black to white over 4 frames.
void gmBossWhiteoutStart(GM_BOSS_WHITEOUT* rec);
// One frame; 1 once nothing is pending, else 0. A fade object that could not
// be made, or is gone, counts as finished.
int gmBossWhiteoutStep(GM_BOSS_WHITEOUT* rec);
