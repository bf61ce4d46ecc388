// The emerald the players reach at the end of a special stage: a module of
// two model controllers of the stage's own stone from the emerald file, the
// first playing the skeletal motion, the second the material animation.
// Built and released by the ready lists, stepped by the emerald sequence and
// drawn by the loop's draw pass.
#pragma once
#include <cstdint>

#include "shell/aoModelCtrl.h"

inline constexpr int32_t kSsFileEmerald = 23;
// The model entry of each stage index's emerald; entry 7 the skeletal
// motions, 8 the textures, 9 the material animations.
inline constexpr int32_t kSsEmeraldEntries[7] = {5, 1, 0, 6, 2, 3, 4};
inline constexpr int32_t kSsEmeraldMotionEntry = 7;
inline constexpr int32_t kSsEmeraldTexEntry = 8;
inline constexpr int32_t kSsEmeraldAnimEntry = 9;

struct SS_EMERALD {
  AO_MODEL_CTRL ctrl[2];
  int32_t built;
};

// The module while the special stage is built; null otherwise.
extern SS_EMERALD* ssEmeraldInst;

// Made by the build list's shared step (null without room); deleted, with
// both controllers released, by the take-down.
void ssEmeraldCreate();
void ssEmeraldDelete();
// The module operations (build pair 8, release pair 13).
void ssEmeraldBuild();
int ssEmeraldIsBuilt();
void ssEmeraldRelease();
int ssEmeraldIsReleased();
// One frame of the stone: the first controller holds its frame while
// `freeze` is set, the second always goes on.
void ssEmeraldStep(int32_t freeze);
// Both controllers at the current matrix on the key.
void ssEmeraldDraw(uint32_t key);
