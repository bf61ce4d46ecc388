// What the course reads of special-stage parts built later: the stage's
// parameter row and its light environments (the course drawing), and the
// timed curves of the stage's sequences (the player motion). Each slot is
// filled by the part that owns it; an empty slot answers as below.
#pragma once
#include <cstdint>

namespace ss {
class CLightEnv;
}

struct SS_MAP_SEAMS {
  // The current stage's parameter row (kSsParamRowInts ints,
  // ssStageParam.h); null: none
  // (the course draws without a material parameter and leaves the light
  // intensities of its own environment as the far environment has them).
  const int32_t* (*stageParams)();
  // A copy of a light environment, freed with lightEnvFree; null when none
  // could be made.
  ss::CLightEnv* (*lightEnvCopy)(const ss::CLightEnv* from);
  void (*lightEnvFree)(ss::CLightEnv* env);
  // The intensity of light 0 or 1 of an environment, to read and change.
  float* (*lightIntensity)(ss::CLightEnv* env, int32_t light);
  // Records the environment on a draw key.
  void (*lightEnvPush)(uint32_t key, const ss::CLightEnv* env);
  // 1 while a timed curve of any of the six sequences (start, path switch,
  // checkpoint pass, checkpoint fail, emerald clear, emerald fail) exists;
  // null answers 0.
  int (*sequenceCurveAlive)();
  // 1 while the path switch's timed curve exists; null answers 0.
  int (*pathSwitchCurveAlive)();
  // What the course objects ask of the game loop: 1 while it exists (null
  // answers 0), and an effect of a kind at player i that follows the player
  // (the local one drawn on the effect key counter).
  int (*mainExists)();
  void (*playerEffect)(int32_t player, int32_t kind);
  void (*playerEffectLocal)(int32_t player, int32_t kind);
};

extern SS_MAP_SEAMS ssMapSeams;

// Fills the slots of the stage's look: the row and the light environments.
void ssStageSeamsFill(SS_MAP_SEAMS* seams);
