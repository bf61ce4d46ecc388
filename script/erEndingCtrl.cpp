#include "script/erEndingCtrl.h"

#include "framework/gsTask.h"
#include "framework/kyTask.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/play/gmEndingRings.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/flow/gmLoadWait.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmSequenceRecords.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmMapColl.h"
#include "game/player/react/gmPlyBossHold.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "shell/gsSeq.h"
#include "ui/dmFade.h"

namespace {

// gmPlayFlags bit: the ending's fade-in has started.
constexpr uint32_t kEndingFadedIn = 0x400;
// gmGameFlags bit from the stage-start record: the alternative ending.
constexpr uint32_t kEndingAltFlag = 0x20;
// The player's status bit the ending sets while it waits to settle.
constexpr uint32_t kEndingPlyHold = 0x1;
// A player rolling back faster than this has not come to rest at the goal.
constexpr float kEndingSettleSpeed = -4096.0f;

GS_TASK_HEAD* gEndingCtrlTask = nullptr;

GM_PLY_WORK* endingPlayer() {
  GM_OBJ_WORK* o = gmMainState.players[0];
  return o ? gmPlyWork(o) : nullptr;
}

void endingGoalTest(GM_ENDING_WORK* w, GM_PLY_WORK* p) {
  p->status |= kEndingPlyHold;
  if (gmPlyOnGround(p) && p->obj.groundSpeed > kEndingSettleSpeed) {
    w->rings = gmRingCount;
    gmEndingKeptRings = w->rings;
    const bool reached = w->rings >= gmRingThreshold;
    w->result = reached ? 1 : 0;
    if (reached && (gmGameFlags & kEndingAltFlag)) {
      w->result = 2;
      w->state = 5;
    } else {
      w->state = 4;
    }
    w->flags &= ~kGmEndingNotSettled;
  } else {
    w->flags = (w->flags & ~kGmEndingWaiting) | kGmEndingNotSettled;
  }
}

void endingCtrlMain(GS_TASK_HEAD* head) {
  auto* w = static_cast<GM_ENDING_WORK*>(head->extra);
  GM_PLY_WORK* p = endingPlayer();
  const int32_t timer = gmStageFrame;
  switch (w->state) {
    case 0:
      if (--w->delay > 0) break;
      gmPlayFlags |= kEndingFadedIn;
      dmFadeStart(2, 0, 60.0f);
      w->state = 1;
      w->flags = kGmEndingWaiting;
      gmSoundPlayStageSong(0);
      break;
    case 2:
      w->flags |= kGmEndingGoal;
      break;
    case 3:
      if (p) endingGoalTest(w, p);
      break;
    // A pose that is already on is not started again, and the control
    // moves on either way: a player already in the pose must not hold the
    // ending at its mark.
    case 4:
      if (timer < kGmEndingPoseFrame) break;
      if (p && p->state != 134) gmPlyEndingPose(p);
      w->state = 6;
      break;
    case 5:
      if (timer < kGmEndingPoseFrame) break;
      if (p && p->state != 24) gmPlyChangeState(p, 24);
      w->state = 6;
      break;
    case 6:
      if (timer < kGmEndingLeapFrame) break;
      if (p && p->state != 135) gmPlyEndingFly(p, w->result == 1);
      w->state = 7;
      break;
    case 7:
      if (timer < kGmEndingFadeFrame) break;
      dmFadeStart(1, 0, 32.0f);
      w->state = 8;
      break;
    case 8:
      if (!dmFadeIsDone()) break;
      // The teardown ends this task (and frees its work): everything else
      // comes first. The unload wait after it switches the scene, as every
      // other end of a stage does.
      gsSeqExit(0);
      gmPendingScene = GM_PENDING_SCENE{};
      gmGameTeardown();
      gmUnloadWaitCreate();
      return;
    default:
      break;
  }
}

void endingCtrlDestroy(GS_TASK_HEAD* head) {
  if (gEndingCtrlTask == head) gEndingCtrlTask = nullptr;
}

int32_t endingCtrlStep() {
  const GM_ENDING_WORK* w = gmEndingCtrl();
  return w ? w->state : -1;
}

int32_t endingCtrlAdvance(int32_t from, int32_t to) {
  GM_ENDING_WORK* w = gmEndingCtrl();
  if (!w || w->state != from) return 0;
  w->state = to;
  return 1;
}

int32_t endingCtrlResult() {
  const GM_ENDING_WORK* w = gmEndingCtrl();
  return w ? w->result : 0;
}

}  // namespace

GS_TASK_HEAD* gmEndingCtrlCreate() {
  gmPlayFlags |= kGmStEndingCtrl;
  if (gmFixWork) gmFixWork->flags |= kGmFixHidden;
  if (gEndingCtrlTask) return gEndingCtrlTask;
  GS_TASK_HEAD* head = gsTaskCreate("ENDING_CTRL", 5, endingCtrlMain, endingCtrlDestroy, 0, 0, 0x4810,
                                    sizeof(GM_ENDING_WORK));
  if (!head) return nullptr;
  auto* w = static_cast<GM_ENDING_WORK*>(head->extra);
  w->state = 0;
  w->flags = kGmEndingGoal;
  w->delay = 16;
  gEndingCtrlTask = head;
  gmCameraSetOffset(0.0f, 50.0f, 0.0f);
  gmMapBounds().bottom -= 32;
  return head;
}

GM_ENDING_WORK* gmEndingCtrl() {
  return gEndingCtrlTask ? static_cast<GM_ENDING_WORK*>(gEndingCtrlTask->extra) : nullptr;
}

void gmEndingCtrlEnd() {
  if (gEndingCtrlTask) kyTaskEnd(gEndingCtrlTask->task);
}

void erGmkHooksFill(GM_GMK_HOOKS* hooks) {
  hooks->endingStep = endingCtrlStep;
  hooks->endingAdvance = endingCtrlAdvance;
  hooks->endingWord2 = endingCtrlResult;
}
