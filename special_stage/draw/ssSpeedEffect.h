// The speed effect: a particle effect shown in front of the camera while the
// leading player is fast (small from a speed factor of 0.25, large from 0.5),
// swaying with the course's bends; and the screen capture's two operations
// the pause screen uses. Game thread only.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

struct KY_EFFECT;
class dmScreenCapture;
struct KY_RENDER_TARGET;

struct SS_SPEED_EFFECT {
  KY_EFFECT* instance;  // null while none is shown
  int32_t large;        // 0 small, 1 large
  float offset[3];      // smoothed sway
};

// The object while the special stage is built (its delete clears it).
extern SS_SPEED_EFFECT* ssSpeedEffectInst;
// Makes the empty object when it is missing (the build list's shared step;
// the loop's world step too); without room it stays null.
void ssSpeedEffectCreate();
// Releases a shown effect and frees the object.
void ssSpeedEffectDelete();

// The effect file's entries of the two sizes.
inline constexpr int32_t kSsSpeedEffectSmall = 16;
inline constexpr int32_t kSsSpeedEffectLarge = 8;

// One frame with the leading player's speed factor f and the current
// section's bend (direction and angle, relative to the course's roll).
void ssSpeedEffectUpdate(SS_SPEED_EFFECT* effect, float f, QX_ANGLE bendDirection, QX_ANGLE bendAngle);
// Records the shown effect on the next key of the effect key counter,
// through its own camera.
void ssSpeedEffectDraw(SS_SPEED_EFFECT* effect);

// Sizes the capture to the back buffer and sets it up.
void ssCaptureSetup(dmScreenCapture* capture);
// The capture's texture once both its parts are ready, else null.
KY_RENDER_TARGET* ssCaptureTexture(dmScreenCapture* capture);
