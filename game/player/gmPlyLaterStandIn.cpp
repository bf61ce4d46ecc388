#include "game/player/gmPlyLaterStandIn.h"

#include <string>

#include "game/player/gmPlyWork.h"
#include "platform/plCallLog.h"

namespace {

void plyLaterLog(const char* name, const GM_PLY_WORK* p) {
  plCallLog(std::string(name) + " " + std::to_string(p ? p->slot : -1));
}

}  // namespace

void gmPlyCoopFreezeEnd(GM_PLY_WORK* p) { plyLaterLog("gmPlyCoopFreezeEnd", p); }
void gmPlyDoubleReleaseEnemies(GM_PLY_WORK* p) { plyLaterLog("gmPlyDoubleReleaseEnemies", p); }
void gmPlyGoalRunStep(GM_PLY_WORK* p) { plyLaterLog("gmPlyGoalRunStep", p); }
void gmPlyWalkToPointStep(GM_PLY_WORK* p) { plyLaterLog("gmPlyWalkToPointStep", p); }
void gmPlyRunToXStep(GM_PLY_WORK* p) { plyLaterLog("gmPlyRunToXStep", p); }
int gmPlyCanTransform(GM_PLY_WORK*) { return 0; }
void gmPlyStartTransform(GM_PLY_WORK* p) { plyLaterLog("gmPlyStartTransform", p); }
void gmPlyResetCameraOffset(GM_PLY_WORK* p) { plyLaterLog("gmPlyResetCameraOffset", p); }
void gmPlyEffect(GM_PLY_WORK* p, const char* name) { plyLaterLog(name, p); }
void gmPlyFrameChecks(GM_PLY_WORK*) {}
void gmPlyTimeLimitCheck(GM_PLY_WORK*) {}
void gmPlyMotionStretch(GM_PLY_WORK*, const float*, float) {}
void gmPlyLandingRequest(GM_PLY_WORK*) {}
void gmPlyCameraFollow(GM_PLY_WORK*) {}
void gmPlyPartnerFrame(GM_PLY_WORK*) {}
void gmPlyPartnerStopLoops(GM_PLY_WORK*) {}
void gmPlyLeadCueStop(GM_PLY_WORK* p) { plyLaterLog("gmPlyLeadCueStop", p); }
void gmPlyCameraZoomReset(int follow) { plCallLog("gmPlyCameraZoomReset " + std::to_string(follow)); }
void gmPlyObjRestartValues() { plCallLog("gmPlyObjRestartValues"); }
void gmPlyInvincibleSongStop() { plCallLog("gmSoundStopInvincible"); }
void gmPlyNodeCallback(KY_MATRIX*, const QX_OBJECT*, void*) {}
void gmPlyNodeCallbackKv1(KY_MATRIX*, const QX_OBJECT*, void*) {}
void gmPlyAllocCuePlayers(GM_PLY_WORK* p) { plyLaterLog("gmPlyAllocCuePlayers", p); }
void gmPlyFreeCuePlayers(GM_PLY_WORK* p) { plyLaterLog("gmPlyFreeCuePlayers", p); }
void gmPlySpecialStageSetup(GM_PLY_WORK* p) { plyLaterLog("gmPlySpecialStageSetup", p); }
