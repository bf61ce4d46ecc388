// The double move: the pair's combined attack after the double item box.
// Both players home in on the box's point while the screen darkens, the
// camera locks onto an area around it, the two fly out in arcs and bounce,
// ricochet around the locked area for three seconds while jump presses are
// counted, regroup, spiral into the point and, with enough presses, charge
// and drop as one ball whose landing blasts every enemy and gimmick on
// screen; with too few they drop out. The lead runs states 76..86, the
// partner 87..97, one to one (76 pairs with 87 and so on); the partner
// tables map 85 and 96 to the partner's blast and 86 and 97 to its end, the
// lead's table both to the lead's.
//
// Per-state words: the co-op counter holds bits 0x1 (lock done / arrived)
// and 0x2 (arc done) and the ricochet's trail cooldown; the co-op mode holds
// the homing speed (as a float) or the 16-bit dash angle; the co-op timer
// counts frames (a float while homing; the dash counts 180 down to 0). The
// four reaction values are reused: [0] the homing acceleration or the spiral
// radius, [1] the bounce count or the spiral angle in degrees, [2] and [3]
// the pending speeds of a ricochet ([3] alone the pending bounce speed).
#pragma once
#include <cstdint>

#include "game/player/base/gmPlyWork.h"

inline constexpr int32_t kGmPlyDoubleDashFrames = 180;
inline constexpr float kGmPlyDoubleDashSpeed = 32.0f;
// The locked area's object type (a closing camera-limit object) and edges.
inline constexpr uint16_t kGmPlyDoubleLockType = 762;
inline constexpr int32_t kGmPlyDoubleLockEdges = 15;

// Moves toward (tx, ty): the acceleration rises by 0.001 a frame up to 2.0,
// the speed by it up to 10; 1 once the point is reached this frame.
int gmPlyHomeToPoint(GM_PLY_WORK* ply, float tx, float ty);
// The arc to (point x + xOffset, point y + 64): n frames at 8 units a frame
// with a rise; the step returns 1 on the frame after the last.
void gmPlyDoubleArcPlan(GM_PLY_WORK* ply, float xOffset);
int gmPlyDoubleArcStep(GM_PLY_WORK* ply);
// The bounces on the floor below the arc.
void gmPlyDoubleBounceStep(GM_PLY_WORK* ply);
// The ricochet around the locked area.
void gmPlyDoubleDashStep(GM_PLY_WORK* ply);
void gmPlyDoubleCountPress(GM_PLY_WORK* ply);
int gmPlyDoubleIsSuccess(GM_PLY_WORK* ply);
// 1 when the spiral has closed onto the point.
int gmPlySpiralToPoint(GM_PLY_WORK* ply);
void gmPlyDoubleBlastGimmicks(GM_PLY_WORK* ply);
// 1 when the current camera has come to rest (or there is none).
int gmPlyDoubleCameraSettled();

// The lead's states.
void gmPlyEnterDoubleStartLead(GM_PLY_WORK* ply);   // 76
void gmPlyEnterDoubleGatherLead(GM_PLY_WORK* ply);  // 77
void gmPlyEnterDoubleLockLead(GM_PLY_WORK* ply);    // 78
void gmPlyEnterDoubleArc(GM_PLY_WORK* ply);         // 79 and 90
void gmPlyEnterDoubleDash(GM_PLY_WORK* ply);        // 80 and 91
void gmPlyEnterDoubleRegroup(GM_PLY_WORK* ply);     // 81 and 92
void gmPlyEnterDoubleSpiral(GM_PLY_WORK* ply);      // 82 and 93
void gmPlyEnterDoubleCharge(GM_PLY_WORK* ply);      // 83 and 94
void gmPlyEnterDoubleMissLead(GM_PLY_WORK* ply);    // 84
void gmPlyEnterDoubleBlastLead(GM_PLY_WORK* ply);   // 85 (and 96 in the lead's table)
void gmPlyEnterDoubleEndLead(GM_PLY_WORK* ply);     // 86 (and 97 in the lead's table)
// The partner's states.
void gmPlyEnterDoubleStartPartner(GM_PLY_WORK* ply);   // 87
void gmPlyEnterDoubleGatherPartner(GM_PLY_WORK* ply);  // 88
void gmPlyEnterDoubleLockPartner(GM_PLY_WORK* ply);    // 89
void gmPlyEnterDoubleMissPartner(GM_PLY_WORK* ply);    // 95
void gmPlyEnterDoubleBlastPartner(GM_PLY_WORK* ply);   // 96 (and 85 in the partner's tables)
void gmPlyEnterDoubleEndPartner(GM_PLY_WORK* ply);     // 97 (and 86 in the partner's tables)
// The partner's miss frame: a plain fall until landing, then state 0; other
// reactions install it as well.
void gmPlyDoubleFallFrame(GM_PLY_WORK* ply);
