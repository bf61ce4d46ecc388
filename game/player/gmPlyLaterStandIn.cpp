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
void gmPlyResetCameraOffset(GM_PLY_WORK* p) { plyLaterLog("gmPlyResetCameraOffset", p); }
void gmPlyEffect(GM_PLY_WORK* p, const char* name) { plyLaterLog(name, p); }
void gmPlyMotionStretch(GM_PLY_WORK*, const float*, float) {}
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
void gmPlyEffSuperAura(GM_PLY_WORK* p) { plyLaterLog("gmPlyEffSuperAura", p); }
void gmPlyEffSuperAuraStand(GM_PLY_WORK* p) { plyLaterLog("gmPlyEffSuperAuraStand", p); }
void gmPlyEffRevert(GM_PLY_WORK* p) { plyLaterLog("gmPlyEffRevert", p); }
void gmPlyEffInvincible(GM_PLY_WORK* p) { plyLaterLog("gmPlyEffInvincible", p); }
void gmPlyEffInvincibleGlow(GM_PLY_WORK* p) { plyLaterLog("gmPlyEffInvincibleGlow", p); }
void gmPlyEffBarrier(GM_PLY_WORK* p) { plyLaterLog("gmPlyEffBarrier", p); }
void gmPlyEffSplash(GM_PLY_WORK* p) { plyLaterLog("gmPlyEffSplash", p); }
void gmPlyEffBubble(GM_PLY_WORK* p) { plyLaterLog("gmPlyEffBubble", p); }
void gmPlyEffRipple(GM_PLY_WORK* p) { plyLaterLog("gmPlyEffRipple", p); }
void gmPlyEffCountdown(GM_PLY_WORK* p, int32_t digit) {
  plCallLog("gmPlyEffCountdown " + std::to_string(p ? p->slot : -1) + " " + std::to_string(digit));
}
void gmPlyEffDrown(GM_PLY_WORK* p) { plyLaterLog("gmPlyEffDrown", p); }
void gmPlyLorryIdle(GM_PLY_WORK* p) { plyLaterLog("gmPlyLorryIdle", p); }
int gmPlyDoubleTargetFind(int32_t, float*) { return 0; }
