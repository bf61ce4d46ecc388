// Screen flash of the bosses, with the damage flash (the object layer's,
// gmObjDamageFlash.h) that they share with other large objects. The screen
// flash is a fade object; at its defeat a boss runs the whiteout: white in 4
// frames, held 5, and back to the picture in 30.
#pragma once
#include <cstdint>

#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmObjHandle.h"

struct GM_OBJ_WORK;
struct GM_FADE_OBJ_WORK;

// Whiteout flags.
inline constexpr int32_t kGmBossWhiteSecond = 0x1;  // the second fade is still to come
inline constexpr int32_t kGmBossWhiteKill = 0x2;    // the last fade object is still to be killed

struct GM_BOSS_WHITEOUT {
  GM_OBJ_HANDLE fade;  // the current fade object
  int32_t flags;
  float frames;  // length of the second fade
  float delay;   // frames held between the two
};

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
