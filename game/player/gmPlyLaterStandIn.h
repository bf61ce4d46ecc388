// Stand-ins for the player's later parts that the state machine, the motion
// setter and the object callbacks already call: co-op, the double move and
// the player effects. Each writes one
// line to the call log (platform/plCallLog.h), except the per-frame ones,
// which do nothing; tests read the log for call order. The parts built
// later replace this file.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct GM_PLY_WORK;
struct QX_OBJECT;

void gmPlyCoopFreezeEnd(GM_PLY_WORK* ply);
void gmPlyDoubleReleaseEnemies(GM_PLY_WORK* ply);
void gmPlyResetCameraOffset(GM_PLY_WORK* ply);
// Stops the lead cue player when it plays (the cue players come with the
// camera follow and character extras).
void gmPlyLeadCueStop(GM_PLY_WORK* ply);
// The game camera's zoom back to 1.0 by 0.1 a frame; zoom follow on when asked.
void gmPlyCameraZoomReset(int follow);
// The object system's two restart values to 0 and its flag 0x400 cleared.
void gmPlyObjRestartValues();
// Effects chosen with the walk and run motions.
void gmPlyEffect(GM_PLY_WORK* ply, const char* name);
// The per-model stretch along the trail vector.
void gmPlyMotionStretch(GM_PLY_WORK* ply, const float vec[3], float length);
void gmPlyCameraFollow(GM_PLY_WORK* ply);
void gmPlyPartnerFrame(GM_PLY_WORK* ply);
// The invincibility song ends: gmSoundStopInvincible once the stage music
// lands (logged under that name until then).
void gmPlyInvincibleSongStop();
// The model node callbacks creation installs on every model copy (the late
// set's from stage 28 on); they do nothing per node pass until the camera
// follow and character extras land.
void gmPlyNodeCallback(KY_MATRIX* palette, const QX_OBJECT* obj, void* ply);
void gmPlyNodeCallbackKv1(KY_MATRIX* palette, const QX_OBJECT* obj, void* ply);
// The cue players of the kind, allocated at creation and freed at destroy.
void gmPlyAllocCuePlayers(GM_PLY_WORK* ply);
void gmPlyFreeCuePlayers(GM_PLY_WORK* ply);
// The partner's propeller and screw loops stop unless the new motion uses them.
void gmPlyPartnerStopLoops(GM_PLY_WORK* ply);
// The effects of the forms, items and water checks: the super aura (moving
// and standing), the revert flash, the invincibility stars and their glow
// object (effect 544), the barrier, the splash, a breath bubble, the surface
// ripple, the air countdown digit (5 down to 0) and the drowning effect (34).
void gmPlyEffSuperAura(GM_PLY_WORK* ply);
void gmPlyEffSuperAuraStand(GM_PLY_WORK* ply);
void gmPlyEffRevert(GM_PLY_WORK* ply);
void gmPlyEffInvincible(GM_PLY_WORK* ply);
void gmPlyEffInvincibleGlow(GM_PLY_WORK* ply);
void gmPlyEffBarrier(GM_PLY_WORK* ply);
void gmPlyEffSplash(GM_PLY_WORK* ply);
void gmPlyEffBubble(GM_PLY_WORK* ply);
void gmPlyEffRipple(GM_PLY_WORK* ply);
void gmPlyEffCountdown(GM_PLY_WORK* ply, int32_t digit);
void gmPlyEffDrown(GM_PLY_WORK* ply);
// The cart's idle state once the player is on the cart again.
void gmPlyLorryIdle(GM_PLY_WORK* ply);
// The position of the stage's double-move target object of that id into
// point; 0 (point untouched) while no such object is known.
int gmPlyDoubleTargetFind(int32_t id, float point[2]);
