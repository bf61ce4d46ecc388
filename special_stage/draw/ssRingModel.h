// The ring model of the start sequence: one model controller holding the
// special stage's ring model of the common gimmick files, which the loop's
// draw pass shows, turned by a fixed angle, at the start curve's point.
// Built and released by the ready lists.
#pragma once
#include <cstdint>

#include "shell/aoModelCtrl.h"

inline constexpr int32_t kSsFileRingModel = 27;
inline constexpr int32_t kSsFileRingModelTex = 28;

struct SS_RING_MODEL {
  AO_MODEL_CTRL ctrl;
  int32_t built;
};

// The module while the special stage is built; null otherwise.
extern SS_RING_MODEL* ssRingModelInst;

// Made by the build list's shared step (null without room); deleted, with
// its controller released, by the take-down.
void ssRingModelCreate();
void ssRingModelDelete();
// The module operations (build pair 9, release pair 12).
void ssRingModelBuild();
int ssRingModelIsBuilt();
void ssRingModelRelease();
int ssRingModelIsReleased();
// The model at the current matrix turned by 20 degrees about y, on key 6.
void ssRingModelDraw();
