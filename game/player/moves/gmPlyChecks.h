// The checks the frame status runs on every player before the state
// machine: water (air and drowning), the stage time limit, falling out of
// the stage, being crushed by a solid or pinned by a screen edge, the homing
// target search and the super form's ring drain; and the landings that a
// state requested on a surface contact.
#pragma once
#include <cstdint>

struct GM_PLY_WORK;

// Status 0x800: the crush test by walls alone is on.
inline constexpr uint32_t kGmPlyStCrushCheck = 0x800;
// Action flags: a landing is requested on the next contact; the "Attention"
// cue of this whole air frame has played.
inline constexpr uint32_t kGmPlyAcLandRequest = 0x1;
inline constexpr uint32_t kGmPlyAcAttention = 0x80000;
// The stage timer's last frame before time over (9:59.98).
inline constexpr int32_t kGmPlyTimeLimit = 35998;

// The checks of the frame status, in their order.
void gmPlyFrameChecks(GM_PLY_WORK* ply);
void gmPlyWaterCheck(GM_PLY_WORK* ply);
void gmPlyTimeLimitCheck(GM_PLY_WORK* ply);
void gmPlyFallOutCheck(GM_PLY_WORK* ply);
void gmPlyCrushCheck(GM_PLY_WORK* ply);
void gmPlyEdgeCrushCheck(GM_PLY_WORK* ply);
void gmPlyLandingRequest(GM_PLY_WORK* ply);
// The homing target of this frame (the player's target handle).
void gmPlyTargetSearch(GM_PLY_WORK* ply);
