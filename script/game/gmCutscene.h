// The in-stage cut-scene of play mode 3, "CUTSCENE_MAIN": not a script but
// a fixed, timed sequence inside the running stage. It takes the lead
// character out of the player's control (the scripted state 141, driven
// from here through the game's scripted-player driver), runs and brakes it
// through chains of motions, flies the partner actor around it, moves the
// camera along computed curves, lifts the player off on the rocket and
// fades out; the game manager then ends the stage. Any pad's skip button
// jumps to the fade-out.
#pragma once
#include <cstdint>

#include "game/objects/gmObjHandle.h"

struct GS_TASK_HEAD;
struct GM_OBJ_WORK;

// The camera mover: position and look offset, each moved by a velocity
// that gains an acceleration every frame.
inline constexpr uint32_t kGmCutsceneCamMoving = 0x1;
struct GM_CUTSCENE_CAMERA;
using GM_CUTSCENE_CAMERA_STEP = void (*)(GM_CUTSCENE_CAMERA* mover);
struct GM_CUTSCENE_CAMERA {
  uint32_t flags;  // kGmCutsceneCamMoving
  GM_CUTSCENE_CAMERA_STEP step;
  int32_t frames;  // frames left of the move
  float pos[3];
  float vel[3];
  float acc[3];
  float offset[3];
  float offsetVel[3];
  float offsetAcc[3];
  // Where the move ends: the last frame lands there exactly, whatever the
  // rounding of the frames before.
  float target[2];
  float offsetTarget[2];
};

// Position (x, y, camera 0's current z), offset (ox, oy, 0), at rest.
void gmCutsceneCameraInit(GM_CUTSCENE_CAMERA* mover, float x, float y, float ox, float oy);
// Moving for n frames (n < 1 counts as 1) to (x, y) with accelerations
// (ax, ay) and its offset to (ox, oy) with (oax, oay): the start velocities
// v = (target - start - a * n(n + 1) / 2) / n make n frames of
// (v += a, p += v) end on the targets.
void gmCutsceneCameraMove(GM_CUTSCENE_CAMERA* mover, float x, float y, float ax, float ay, float ox, float oy,
                          float oax, float oay, int32_t n);
// The offset alone moves from now on, at (vx, vy) a frame.
void gmCutsceneCameraOffsetOnly(GM_CUTSCENE_CAMERA* mover, float vx, float vy);
// One frame of a move: advance, place camera 0 and write its look offset
// as (x, -y, z); after the last frame the mover is at rest with its
// velocities and accelerations cleared.
void gmCutsceneCameraStep(GM_CUTSCENE_CAMERA* mover);
// One frame of the offset alone, written to camera 0 the same way.
void gmCutsceneCameraOffsetStep(GM_CUTSCENE_CAMERA* mover);

// The steps 1 to 20; the skip jumps to kGmCutsceneFadeOut.
inline constexpr int32_t kGmCutsceneFadeOut = 19;
inline constexpr int32_t kGmCutsceneSteps = 20;
// The player's motion chain: the motions still to come.
inline constexpr int32_t kGmCutsceneChainMax = 4;

struct GM_CUTSCENE_WORK {
  int32_t step;    // the current step, 0: none
  int32_t skip;    // set by the skip: run before the step; 0: none
  int32_t timer;   // frames left before the current step does its work
  GM_OBJ_HANDLE partner;
  GM_CUTSCENE_CAMERA camera;
  float rumble;    // the camera shake of the lift-off
  // What the scripted-player driver does with the player each frame.
  int32_t chain[kGmCutsceneChainMax];
  int32_t chainLen;
  int32_t chainAt;
  float runSpeed;   // x units a frame
  float brake;      // taken off runSpeed a frame, down to 0
  int32_t runFrames;
  uint32_t plyFlags;  // kGmCutscenePly...
  uint32_t flags;     // kGmCutscene...
};
// plyFlags
inline constexpr uint32_t kGmCutscenePlyJumpWatch = 0x1;  // motion 26 ending in the fall turns to 42
inline constexpr uint32_t kGmCutscenePlyOnRocket = 0x2;   // the player rides the rocket
// flags
inline constexpr uint32_t kGmCutsceneFadeStarted = 0x1;

// Sets the play flag of the cut-scene and hides the HUD, creates the task
// (priority 0x4810, pause level 3) with its work from the heap's far end and
// starts at step 1. Null when the pool is full; a second call while it runs
// keeps the first.
GS_TASK_HEAD* gmCutsceneCreate();
// The running cut-scene's work, null when none runs.
GM_CUTSCENE_WORK* gmCutscene();
// Ends the task when it runs.
void gmCutsceneEnd();
