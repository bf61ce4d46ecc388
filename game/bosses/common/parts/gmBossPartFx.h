// Sound, looks and effects of zone-boss parts (gmBossPart.h): the part's own
// cue player, the layer blend, effects at a point or scattered in a box, a
// random tilt for flying pieces and the part's own texture-animation step.
#pragma once
#include <cstdint>

struct GM_EFF_WORK;
struct GM_OBJ_WORK;
struct GM_VEC3;
struct QX_QUATERNION;

// Plays a cue: nothing without a name; on the default cue player for a null
// object (or one that is not a part); else on the part's own player, taken
// on first use and stopped first while it still plays.
void gmBossPartPlayCue(GM_OBJ_WORK* obj, const char* name);
// Stops the part's player while it plays; the player stays the part's.
void gmBossPartStopSound(GM_OBJ_WORK* obj);
// Stops and frees the part's player.
void gmBossPartReleaseCue(GM_OBJ_WORK* obj);

// The model's four blend layers on: mode 2, weight 0.5 each.
void gmBossSetLayerBlend(GM_OBJ_WORK* obj);

// An effect of the extended rows on parent (or free): with a point, its
// offset from the parent (mirrored by the parent's facing), or added to its
// position without a parent. Null when none was made.
GM_EFF_WORK* gmBossSpawnEffectAt(int32_t id, GM_OBJ_WORK* parent, const GM_VEC3* point);
// gmBossSpawnEffectAt without a parent at a point of the box of the size
// around centre, drawn from kyRand (x, then y, then z).
GM_EFF_WORK* gmBossSpawnEffectScatter(const GM_VEC3* centre, const GM_VEC3* size, int32_t id);
// A rotation of 20 degrees about a random axis: h, then the azimuth, from
// kyRand.
void gmBossRandomTilt(QX_QUATERNION* out);

// The part's texture-animation step (kGmBossPartTexAnim): frame += speed ×
// frame step; past the animation's length it wraps and display bit
// 0x2000000 is set for this frame, else cleared. An animation of length 0 or
// less keeps frame 0 and reports a wrap every frame. Skipped while the
// object is frozen or held, or without a motion controller.
void gmBossPartTexAnimStep(GM_OBJ_WORK* obj);
