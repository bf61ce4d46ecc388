// Timed moves and turns of a zone-boss part (gmBossPart.h): a move of the
// position to a target over n frames, straight or eased, and an eased turn
// of the y angle. gmBossPartUpdate steps both every frame.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"

struct GM_OBJ_WORK;

// d × (1 − cos(a)) / 2 with a = i / n of half a turn in angle units,
// truncated: the eased share of d after frame i of n. d for n ≤ 0.
float gmBossCosEase(float d, int32_t n, int32_t i);

// Starts a move to target over n frames (eased with ease); 0, and nothing
// changes, while the part follows a node; else 1.
int gmBossPartMoveTo(GM_OBJ_WORK* obj, const QX_VECTOR* target, int32_t n, int ease);
// One frame of the move: the last frame lands on the target; a move whose
// target is its start leaves the position where it is.
void gmBossPartMoveStep(GM_OBJ_WORK* obj);
// Starts a turn of the y angle to target over n frames: the positive way
// (0 to 65535 units) with positive, else the other way round (the same
// value less a full turn).
int gmBossPartRotateTo(GM_OBJ_WORK* obj, uint16_t target, int32_t n, int positive);
// One frame of the turn (always eased); the last frame ends on start + delta.
void gmBossPartRotateStep(GM_OBJ_WORK* obj);
