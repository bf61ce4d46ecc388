// The reactions in which an object takes the player along a path of its
// own: the light ring (the jump to it, the swing with it, the shot out of
// it), the propeller bar, the water slider and the air bubble. The jet float
// is gmPlyReactJet.h.
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

// State 145: the arc up to the ring, then 20 frames, then placed 16 above it.
void gmPlyLightRingJump(GM_PLY_WORK* ply, GM_OBJ_WORK* ring);
void gmPlyLightRingJumpMain(GM_PLY_WORK* ply);
// State 146: carried by the ring's swing while it answers.
void gmPlyLightRingHold(GM_PLY_WORK* ply, GM_OBJ_WORK* ring);
void gmPlyLightRingHoldMain(GM_PLY_WORK* ply);
// State 147: shot out by the ring's mode (its kind flags): 1 fires with the
// ring's (second timer, timer) as velocity; 2 lets go once clear of it.
void gmPlyLightRingShot(GM_PLY_WORK* ply, GM_OBJ_WORK* ring);
void gmPlyLightRingShotMain(GM_PLY_WORK* ply);

// State 144: hanging below the bar between left and right at the height,
// drifting by drift a frame; brakeFlag brakes over brakeFrames.
void gmPlyPropellerHang(GM_PLY_WORK* ply, GM_OBJ_WORK* bar, float height, float left, float right, float drift,
                        int32_t brakeFrames, int32_t brakeFlag);
void gmPlyPropellerHangMain(GM_PLY_WORK* ply);

// State 108: sliding on the slider; a jump leaves at half speed.
void gmPlyWaterSlide(GM_PLY_WORK* ply, GM_OBJ_WORK* slider);
void gmPlyWaterSlideMain(GM_PLY_WORK* ply);

// State 105 (64 in the co-op states 62-64): a breath of an air bubble.
void gmPlyBubbleBreathe(GM_PLY_WORK* ply);
void gmPlyBubbleBreatheMain(GM_PLY_WORK* ply);
// The gulp of a bubble's air: common effect 16 on the player, 10 toward the
// camera.
void gmPlyGulpEffect(GM_PLY_WORK* ply);
