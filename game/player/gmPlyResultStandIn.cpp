/*
 * Supplies simple entries for states 27 and 28 and the result pose hook. An entry stops the player
 * and installs its frame routine in stateFunc.
 */
#include "game/player/gmPlyResultStandIn.h"

#include "game/manager/gmGameHooks.h"
#include "game/player/gmPlyTables.h"
#include "game/player/gmPlyWork.h"

namespace {

void plyResultPoseFrame(GM_PLY_WORK*) {}

void plyRetryExitFrame(GM_PLY_WORK* p) {
  // The position is moved directly, since the entry has zeroed the speed.
  p->obj.pos.x += kGmPlyRetryExitStep;
  p->obj.dispFlags &= ~0x1u;  // facing right
}

void plyResultPoseEntry(GM_PLY_WORK* p) {
  p->obj.speed = GM_VEC3{};
  p->obj.groundSpeed = 0.0f;
  p->stateFunc = plyResultPoseFrame;
}

void plyRetryExitEntry(GM_PLY_WORK* p) {
  p->obj.speed = GM_VEC3{};
  p->stateFunc = plyRetryExitFrame;
}

}  // namespace

void gmPlyResultPose(GM_PLY_WORK* p) {
  p->action &= ~kGmPlyAcPose;
  p->status |= kGmPlyStSpecialOff;
  p->cameraOffset[0] = p->cameraOffset[1] = 0.0f;
  p->cameraShift[0] = p->cameraShift[1] = 0;
}

void gmPlyResultStatesFill() {
  for (int t = 0; t < 6; ++t) {
    // An entry already in a table is kept, so calling this again, or after other code has filled
    // the state, replaces nothing.
    if (!gmPlyStateEntry(t, 27)) gmPlyStateEntrySet(t, 27, plyResultPoseEntry);
    if (!gmPlyStateEntry(t, 28)) gmPlyStateEntrySet(t, 28, plyRetryExitEntry);
  }
}

void gmPlyResultGameHooksFill(GM_GAME_HOOKS* h) {
  gmPlyResultStatesFill();
  h->plyResultPose = [](GM_OBJ_WORK* p) {
    if (p) gmPlyResultPose(gmPlyWork(p));
  };
}
