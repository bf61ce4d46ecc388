// Stand-ins for the player's later parts that the state machine, the motion
// setter and the object callbacks already call: co-op, the double move,
// scripted runs, the transformation, the player effects and the per-frame checks. Each writes one line
// to the call log (platform/plCallLog.h), except the per-frame ones, which
// do nothing; tests read the log for call order. The
// parts built later replace this file.
#pragma once
#include <cstdint>

#include "framework/kyMatrix.h"

struct GM_PLY_WORK;
struct QX_OBJECT;

void gmPlyCoopFreezeEnd(GM_PLY_WORK* ply);
void gmPlyDoubleReleaseEnemies(GM_PLY_WORK* ply);
void gmPlyGoalRunStep(GM_PLY_WORK* ply);
void gmPlyWalkToPointStep(GM_PLY_WORK* ply);
void gmPlyRunToXStep(GM_PLY_WORK* ply);
// 0 until the transformation is built.
int gmPlyCanTransform(GM_PLY_WORK* ply);
void gmPlyStartTransform(GM_PLY_WORK* ply);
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
// Per-frame checks of the frame status; the special stage's runs only the
// time limit.
void gmPlyFrameChecks(GM_PLY_WORK* ply);
void gmPlyTimeLimitCheck(GM_PLY_WORK* ply);
// The per-model stretch along the trail vector.
void gmPlyMotionStretch(GM_PLY_WORK* ply, const float vec[3], float length);
void gmPlyLandingRequest(GM_PLY_WORK* ply);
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
// The special stage's own movement, tables, parameters and first motion.
void gmPlySpecialStageSetup(GM_PLY_WORK* ply);
