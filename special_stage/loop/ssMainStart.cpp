// The start states of the loop: the online round trip, the reset of a run,
// and the start sequence with its timed curve and the one explanation box.
#include <algorithm>

#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssChar.h"
#include "special_stage/loop/ssCurves.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/course/ssEventMgr.h"
#include "special_stage/screens/ssFix.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/screens/ssMsgBox.h"
#include "special_stage/online/ssNet.h"
#include "special_stage/base/ssResult.h"
#include "special_stage/draw/ssRingEffect.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/base/ssSound.h"
#include "special_stage/draw/ssStageParam.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmMsgBox.h"

namespace {

// The start sequence's explanation: at this frame, once per loop, unless
// both players have seen it (save flag 18).
constexpr uint32_t kMessageFrame = 220;
constexpr int32_t kMessageSeenFlag = 18;
constexpr int32_t kMessageKind = 31;  // "DESIGN03"
// The factor by which a curve-led player's speed becomes a forward step.
constexpr float kCurveSpeedStep = 1.71f;
constexpr int32_t kEffectStart = 8;
constexpr int32_t kEffectCourseStart = 9;

// Without an installed hook this answers 0, so the explanation counts as not yet seen and may be
// shown.
int messageSeenByBoth() {
  const auto f = dmKitHooks().netFlagBoth;
  return f && f(kMessageSeenFlag) ? 1 : 0;
}

// Init and the first frame of StartSequence both call this, so that no push, knock or damage left
// from an earlier run reaches the new one. Without a run record it does nothing.
void clearPerFrameWords() {
  if (!ssRunInst) return;
  for (SS_RUN_PLAYER& b : ssRunInst->player) {
    b.pushFrames = 0;
    b.pushFlag = 0;
    b.knockTimer = b.knockSlow = b.scatter = b.keepControl = b.damage = b.scatterCount = 0;
  }
}

// The highest distance StartStep lets a player reach: a windowLength of 200 gives 199. Without a
// course state it is 0.
float startWindowLast() {
  return ssMapStateInst ? static_cast<float>(ssMapStateInst->windowLength - 1) : 0.0f;
}

}  // namespace

void SsMain::OnlineStart() {
  if (Frames() == 0) {
    SetState(1, Method{});
    ssNetPhaseRtt();
  }
  if (ssNetRttRunning()) return;
  ssNetRestartInput();
  startMode = 0;
  SetCurrent(&SsMain::Init);
}

void SsMain::Init() {
  coopBlend = 0.0f;
  drawEnabled = 1;
  displayFlag = 1;
  leader = 0;
  desync = 0;
  ssRunReset();
  // Player 0 starts 10 ahead of player 1. The previous distances get the same values, so the
  // difference between old and new starts at zero.
  distance[0] = prevDistance[0] = 10.0f;
  distance[1] = prevDistance[1] = 0.0f;
  cameraDistance = 10.0f;
  separation = 100.0f;
  path = 0;
  ssResult = SS_RESULT{};

  // A course without a usable path 0 cannot be run: the run fails at once
  // and the scene goes on to its exit.
  if (ssMapStateSwitchPath(0) != 1) {
    // The result is recorded as all zeros, and the return below keeps the music and StartSequence
    // from being reached.
    ssResultRecord(0, 0, 0, 0);
    endRequest = 1;
    EndState();
    return;
  }
  ssMapStateSetDistance(0.0f);
  ssMapStateSetDistance(distance[0]);

  ssMapMotionInit(&motion[0]);
  ssMapMotionInit(&motion[1]);
  if (ssCameraInst) ssCameraReset(ssCameraInst);
  clearPerFrameWords();
  for (int32_t i = 0; i < 2; ++i) local[i] = world[i] = up[i] = QX_VECTOR{};
  eye = QX_VECTOR{};

  SetState(1, ssMainDrawState());
  ssSoundPlayMusic();
  SetState(1, ssMainDrawState());
  // A screen fade still running from the loading ends on its next frame.
  dmFadeRetire();

  ssStartLightFactor = 1.0f;
  ssResultFadeFactor = 0.0f;
  SetCurrent(&SsMain::StartSequence);
}

void SsMain::StartSequence() {
  // The curve has to be created before StartStep runs below, because StartStep takes a missing
  // curve as the end of the sequence.
  if (Frames() == 0) {
    ssStartLightFactor = 1.0f;
    ssStartCurveCreate();
    leader = 0;
    clearPerFrameWords();
    if (ssRunInst) ssRunInst->pauseAllowed = 0;
    ssRingEffectStart();
    ssMsgBoxClose();
  }
  // This runs before the message test, so frame 220 is still a full step. If the step found no
  // curve and went on to Play, the ssStartCurve test below keeps StartMessage from replacing that
  // choice.
  StartStep();
  if (Frames() == kMessageFrame && ssStartCurve && ssCoopMode != kSsCoopOnline && !messageSeenByBoth() &&
      !messageShown) {
    SetCurrent(&SsMain::StartMessage);
    messageShown = 1;
  }
}

// StartStep is not called in this state, so neither the curve nor the players advance while the
// box is up. Without a box the state passes on in its first frame.
void SsMain::StartMessage() {
  dmMsgBox* box = ssMsgBoxGet();
  if (Frames() == 0 && box) box->OpenKind(kMessageKind, 1, 0, 2);
  if (box && box->BoxTask() && !box->InReleaseState()) return;
  SetCurrent(&SsMain::StartWait);
}

// Carries on after the box without repeating the setup of StartSequence. StartStep itself makes
// the change to Play.
void SsMain::StartWait() {
  StartStep();
}

void SsMain::StartStep() {
  ssInputRecord();
  ssStartCurveUpdate();
  const ss::CStartCurve* curve = ssStartCurve;

  // The partner keeps close while the curve leads, further back otherwise.
  const bool wide = !curve || !curve->steering[0] || !curve->steering[1] || curve->animKind[0] == 0 ||
                    curve->animKind[1] == 0;
  const float c = ssCatchUp(wide ? 1 : 0);
  float factor[2];
  if (ssCoopMode != 0) {
    if (c < 1.0f) {
      // With two players neither is slowed: c = 0.8 gives 1.25 and 1, c = 1.2 gives 1 and 1.2. In
      // mode 0 only player 1 takes c, even when it is below 1.
      factor[0] = 1.0f / c, factor[1] = 1.0f;
    } else {
      factor[0] = 1.0f, factor[1] = c;
    }
  } else {
    factor[0] = 1.0f, factor[1] = c;
  }

  const float last = startWindowLast();
  for (int32_t i = 0; i < 2; ++i) {
    SS_MAP_MOTION& m = motion[i];
    const bool led = curve && curve->steering[i];
    ssMapStateSetDistance(distance[i]);
    // The inner max keeps the upper bound from dropping to -1 when windowLength is 0, since
    // std::clamp needs ordered bounds.
    m.distance = std::clamp(distance[i], 0.0f, std::max(last, 0.0f));
    m.steering = 0.0f;
    m.leaveRequest = m.lightFall = m.boost = 0;
    m.speedMultiplier = factor[i];
    if (led) {
      m.forceAngle = 1;
      m.forcedAngle = curve->steeringTarget[i];
      m.forcedRate = 0.0f;
      m.boost = 1;
    }
    ssMapMotionStep(&m);
    // The forced angle holds for this one motion step; a led player gets it set again in the next
    // frame.
    m.forceAngle = 0;
    // A led player moves by the curve and not by the motion step: speed 1 with factor 1.25 gives 1
    // * 1.71 * 1.25 = 2.1375.
    distance[i] += led ? curve->speed[i] * kCurveSpeedStep * factor[i] : m.forwardStep;
    distance[i] = std::min(distance[i], last);
    PlacePlayer(i);
    ss::CChar* ch = ssCharOf(i);
    if (led) {
      ssCharAction(ch, curve->animKind[i], curve->animRate[i], nullptr);
    } else if (ch) {
      ssCharRun(ch, ssRunAnimRate(&m));
      ch->tiltX = ch->tiltY = 0;
    }
  }
  MeasureSeparation();
  if (ssMapStateInst) {
    // The loop above set the course to each player's distance in turn; from here on it has to
    // stand at the player further behind.
    ssMapStateSetDistance(std::min(distance[0], distance[1]));
    ssEventMgrPlace(ssMapStateInst->entry, ssMapStateInst->currentPath);
  }
  ssCamPassStart(this);
  ssStartLightFactor = curve ? curve->lightFactor : 0.0f;

  if (curve) {
    if (curve->eventMessage4) {
      ssFixMessageEnd();
      ssFixStartMessage();
    }
    if (curve->eventRingGoal) {
      ssFixMessageEnd();
      ssFixStartNumber(ssStageParamRow()[kSsParamRingGoal]);
    }
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    if (curve->eventStartEffects) {
      ssEffectSpawn(origin, kEffectStart, ssAnchorStartPlayer1, this);
      ssEffectSpawn(origin, kEffectStart, ssAnchorStartPlayer2, this);
    }
    if (curve->eventCourseEffect) ssEffectSpawn(origin, kEffectCourseStart, ssAnchorStartCourse, this);
    if (curve->eventStartCue) ssSoundPlayEffect("SpStage01");
    // As long as a curve exists the sequence goes on. The lines below run in the step that finds
    // none, and hand over to Play.
    return;
  }

  ssRingEffectEnd();
  ssCurvesDeleteAll();
  ssFixStartCounter();
  ssFixStartTime();
  SetCurrent(&SsMain::Play);
}
