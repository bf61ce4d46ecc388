// What the final boss's parts share (the parts' own files only): their
// models and resource slots, the boss effects they spawn and follow, node
// places, motion tests, the pads' vibration and the player tests of their
// contact boxes.
#pragma once
#include <cstdint>

#include "game/bosses/final/gmBossFinal.h"
#include "game/objects/gmEff.h"

struct GM_PLY_WORK;

namespace gm::boss::final_fx {

// Resource rows of the boss set (motions 1933 to 1936, material animations
// 1937 to 1939), as gmBossAttachMotion and gmBossAttachMatMotion count them.
inline constexpr int32_t kMotionsFigure = 0;  // 1933
inline constexpr int32_t kMotionsCore = 1;    // 1934
inline constexpr int32_t kMotionsBody = 2;    // 1935
inline constexpr int32_t kMatSegments = 0;    // 1937
inline constexpr int32_t kMatRims = 1;        // 1938
inline constexpr int32_t kMatBody = 2;        // 1939

// Radians to angle units, as the parts turn atan2 results.
inline constexpr float kRadToAngle = 10430.378f;

// Model i of the boss model set; null outside it or without a set.
const GM_MODEL* model(int32_t i);
// Entry e of the boss model table (32 entries): 0 -> 16, 1 -> 17, 2..17 ->
// e - 2, 18..29 -> e, 30 -> 31, 31 -> 33; null outside it.
const GM_MODEL* tableModel(int32_t e);
int32_t tableIndex(int32_t e);

// A record of GM_BOSS_MODEL_DRAW set up with a copy of src and material
// animation row `mat` selected at `anim`, frame 0; in use, hidden. Nothing
// (not in use) without a model.
void recordSetUp(GM_BOSS_MODEL_DRAW* rec, const GM_MODEL* src, int32_t mat, int32_t anim);
// Shows or hides a record; shown with draw flag 0x4 when its enable bit 0x2
// is set.
void recordShow(GM_BOSS_MODEL_DRAW* rec, bool shown);
// The record's material frame and the length of its animation.
void recordFrame(GM_BOSS_MODEL_DRAW* rec, float frame);

// Boss effect `id` on `on` with its per-frame step; null when none was made.
GM_EFF_WORK* effect(int32_t id, GM_OBJ_WORK* on, GM_OBJ_FUNC step);
// The effect's own offset, mirrored to (0, 0, -x) when the effect is.
void effectOffset(GM_EFF_WORK* e, float x, float y, float z, bool mirrorToZ);
void effectStop(GM_OBJ_WORK* e);
bool motionEnded(const GM_OBJ_WORK* o);
// The part of an effect's parent object.
CPart* parentPart(const GM_OBJ_WORK* e);

// The part's node key in game space (y negated back).
GM_VEC3 nodePlace(const CPart* part, int32_t key);

// A player (object kind 1) that may touch a boss part: not carried, not in
// state 33 or 31; null otherwise.
GM_PLY_WORK* contactPlayer(GM_HIT_BOX* box);

// The hit vibration (8192 for 30 frames) and the strong one (16384 for
// 120) on the pad of slot 0 or 1.
void hitRumble(int32_t slot);
void strongRumble(int32_t slot);

// Stops a cue player, its volume back to 1.
void cueStop(GS_SND_CUE* cue);

}  // namespace gm::boss::final_fx
