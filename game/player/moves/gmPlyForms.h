// What a player is rather than what it does: the super form and its return,
// the slow mode, the cart ride, the special stage's set-up, the end-of-act
// clean-up, the forced-run push and the super form's ring drain. Each form
// change picks the state and attribute tables and the parameters of the new
// form variant (kind x 11 + form).
#pragma once
#include <cstdint>

struct GM_PLY_WORK;
struct GM_OBJ_WORK;

// Form variants.
inline constexpr int32_t kGmPlyFormNormal = 0;
inline constexpr int32_t kGmPlyFormSuper = 1;
inline constexpr int32_t kGmPlyFormRidingSuper = 4;
inline constexpr int32_t kGmPlyFormCart = 5;
inline constexpr int32_t kGmPlyFormCartSuper = 6;
inline constexpr int32_t kGmPlyFormSlow = 7;
inline constexpr int32_t kGmPlyFormSlowSuper = 8;
inline constexpr int32_t kGmPlyFormOnlinePartner = 9;

// Stage flag 0x80000: a super form is active; game flag 0x20: the super form
// is allowed in this game.
inline constexpr uint32_t kGmPlyStageSuperActive = 0x80000;
inline constexpr uint32_t kGmPlyStageNoTransform = 0x100000;
inline constexpr uint32_t kGmPlyGameSuperAllowed = 0x20;

// The drain restarts every 60 frames; the transformation sets it when done.
inline constexpr float kGmPlySuperDrainFrames = 60.0f;

void gmPlyTransformSuper(GM_PLY_WORK* ply);
void gmPlyRevertForm(GM_PLY_WORK* ply);
// Leaves the super form; an airborne player in the run motions (21, 22)
// takes motion 42, any other keeps its motion where it was.
void gmPlyRevertKeepMotion(GM_PLY_WORK* ply);
// 1 when the lead may start the super transformation now (50 rings or more).
int gmPlyCanTransform(GM_PLY_WORK* ply);
// Every frame in super form: one ring every 60 frames; the last one ends the form.
void gmPlySuperDrain(GM_PLY_WORK* ply);

// Re-applies the stage lights the players are lit by after a form change:
// live slots 2 and 3 below stage 28, slot 6 from 28. The light writes hold
// the lighting section on either thread.
void gmPlyLightReapply();

void gmPlySpecialStageSetup(GM_PLY_WORK* ply);
void gmPlyEnterSlowMode(GM_PLY_WORK* ply);
void gmPlyLeaveSlowMode(GM_PLY_WORK* ply);
void gmPlySetOnlinePartnerForm(GM_PLY_WORK* ply);

// Mounts the cart: its map-collision rectangle (x0..x1, y0..y1) and boxes
// measured from y1, the cart's map probes, the cart callbacks, state 0.
void gmPlyCartRideStart(GM_OBJ_WORK* cart, GM_PLY_WORK* ply, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void gmPlyCartRideEnd(GM_PLY_WORK* ply);

void gmPlyClearPowerUps(GM_PLY_WORK* ply);
void gmPlySetPush(GM_PLY_WORK* ply, float value, int on);
