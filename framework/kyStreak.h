// Streaks: short-lived screen distortion effects. A flat ring (kinds 0 and 1)
// or ripple grid (kinds 2 and 3) placed in the world is drawn in screen space
// with texture coordinates from the projection of a displaced copy of
// itself, so the frame copy on texture stage 0 shows bent inside the shape.
// Eight slots are used in turn. Also the screen projection that distortion
// trails share.
//
// Threads: creation, stepping and recording on the game thread; the recorded
// KY_STREAK_BLOCKs (framework/kyRender.h) run on the render thread through
// the draw backend's drawStreak hook (executor -15).
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"
#include "framework/kyRender.h"

constexpr int kKyStreakSlots = 8;
constexpr int kKyStreakTableSize = 33;  // 32 steps plus entry 32 = entry 0

// Filled by game code and copied whole into the slot. Colours r, g, b, a.
struct KY_STREAK_DESC {
  uint16_t unused0;
  uint16_t kind;          // 0 ring, 1 thin ring, 2 ripple grid, 3 fading grid, 4 ignored
  float life;             // frames
  const void* source;     // three floats, or two 20.12 integers
  float fixedZ;           // z of a fixed-point source (a 20.12 value)
  float position[4];      // used when the source kind is not 1 to 3
  float rotation[3];      // degrees about X, Y, Z
  float unused1;
  float direction[4];
  float color[4][3][4];   // colour 1..4 at t = 0, 0.5, 1
  uint16_t sourceKind;    // 1 floats, 2 fixed point (y negated), 3 floats (y negated)
  uint16_t unused2[3];
  float startDelay;       // frames; above 1.0 delays the start
  float speed;            // movement per frame along the direction
  float radiusStart;      // kind 0
  float growth;           // kind 1: per frame, widths 1 and 3
  float radiusEnd;        // kind 0
  float cellSize;
  float wavePeriod;       // k
  float waveAmplitude;
  float waveSpeed;
  float width[3];         // W1, W2, W3
  float displacement[2];  // D1, D2
  uint32_t blending;
  uint16_t unused3;
  uint16_t noDepthWrite;
  uint16_t depthTest;
  uint16_t screenDepth;   // keep the projected depth, else 0
  uint32_t unused4;
};

enum : uint32_t { kKyStreakDelayed = 4 };

struct KY_STREAK {
  KY_MATRIX matrix;
  float position[4];
  float direction[4];
  KY_STREAK_DESC desc;
  float age;
  float life;  // 0 or less: idle
  uint32_t flags;
  uint16_t user;
  uint16_t kind;
  float color[4][4];
  float radius;
  float displacement[2];
  float width[3];
  float amplitude;
};

struct KY_STREAK_SCREEN {
  uint32_t next;  // next slot, 0..7
  uint32_t key;   // draw key of the last kyStreakDrawAll / kyStreakDrawWith
  const float* sine;    // 33 entries, always valid
  const float* cosine;  // 33 entries, always valid
};

void kyStreakReset();
// Resets the slots and the screen record; the sine and cosine tables stay
// valid (a ring drawn after a clear must not lose them).
void kyStreakClear();
void kyStreakCreate(const KY_STREAK_DESC* desc, uint16_t user);
void kyStreakUpdateAll();
// Stores the matrices (framework/kyFxCamera.h) and the key, records every
// running slot.
void kyStreakDrawAll(uint32_t key, const KY_MATRIX* projection, const KY_MATRIX* view);
// Stores them and records one full-screen multiply quad.
void kyStreakDrawWith(uint32_t key, const KY_MATRIX* projection, const KY_MATRIX* view);

const KY_STREAK* kyStreakSlot(int n);
const KY_STREAK_SCREEN* kyStreakScreen();

// Projects world points to screen vertices with the camera's view and
// projection: x, y in pixels of the logical screen, z the projected depth
// when depth is non-zero, else 0. Nothing for fewer than two vertices; the
// vertices' x, y, z are read as the world point.
void kyStreakProject(KY_SCREEN_VERTEX* v, int count, int depth);
// The logical screen size the projection maps onto.
float kyStreakScreenWidth();
float kyStreakScreenHeight();
