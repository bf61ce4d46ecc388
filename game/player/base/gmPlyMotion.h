// Motion setting and facing: a motion index 0..211 becomes the clip of the
// right model group and facing, blended or cut from the previous one; the
// playback speed follows the movement (the walk and run motions that follow
// the ground speed are gmPlyRunMotion.h's).
#pragma once
#include <array>
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// The late set's clips while an item is held (and status flag 0x10000 is
// clear), by clip id; ids past the table keep their own. Character data: each
// id maps to itself until it is filled.
inline constexpr int kGmPlyHeldRemapIds = 512;
extern std::array<uint16_t, kGmPlyHeldRemapIds> gmPlyHeldMotionRemap;

// The setter of the stage set and kind. A motion outside 0..211 is refused
// (no change, a debug message, result 0); 1 otherwise.
int gmPlySetMotion(GM_PLY_WORK* ply, int32_t motion);
int gmPlySetMotionStd(GM_PLY_WORK* ply, int32_t motion);
int gmPlySetMotionPartner(GM_PLY_WORK* ply, int32_t motion);
int gmPlySetMotionKv1(GM_PLY_WORK* ply, int32_t motion);
// Whether the current model plays motion m: its clip is the one the stage's
// setter gives m for the facing (the held item's remap from stage 28
// included). Without a model or table, whether m is the motion index.
bool gmPlyModelPlays(const GM_PLY_WORK* ply, int32_t motion);
void gmPlyPartnerTailMotion(GM_PLY_WORK* ply);

// What a state saves of the current model's playback to put it back later.
struct GM_PLY_MOTION_SNAPSHOT {
  float frame[2];  // frame and blend-slot frame
  float blendStep;
  float blend;
  uint32_t blending;  // the model's blend flag
  uint32_t dispFlags;  // loop and ended
};
void gmPlyMotionSnapshot(GM_PLY_MOTION_SNAPSHOT* out, const GM_PLY_WORK* ply);
// Sets the previous and then the current motion again (which rebuilds the
// blend state) and puts the snapshot back; a frame at or beyond its clip's
// length wraps to 0.
void gmPlyRestoreMotion(const GM_PLY_MOTION_SNAPSHOT* snapshot, GM_PLY_WORK* ply);
void gmPlySetMotionSpeed(GM_PLY_WORK* ply, float speed);
void gmPlySetMotionSpeedByVelocity(GM_PLY_WORK* ply, float vx, float vy);
void gmPlyFlipFacing(GM_PLY_WORK* ply);
void gmPlyToggleFacing(GM_PLY_WORK* ply);
