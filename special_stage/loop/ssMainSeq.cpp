// The sequences of a run: the path switch and the checkpoint pass, which go
// back to play, the checkpoint and emerald fails and the emerald clear, which
// end the run, and the result states that start the game's result screen
// and then end the loop or retry. Each is driven by its timed curve
// (ssCurves.h, ssSeqCurves.h), which steers the players, the camera and the
// events while it lives.
#include <algorithm>
#include <cmath>

#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/base/gmMain.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssChar.h"
#include "special_stage/loop/ssCurves.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/draw/ssEmerald.h"
#include "special_stage/course/ssEventMgr.h"
#include "special_stage/screens/ssFix.h"
#include "special_stage/base/ssInput.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/online/ssNet.h"
#include "special_stage/base/ssResult.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/loop/ssSeqCurves.h"
#include "special_stage/base/ssSound.h"
#include "ui/dmFade.h"

namespace {

// Below this entry distance the players land at the new path's start.
constexpr float kSwitchNear = 500.0f;
// The first player starts this far ahead of the second on a new path.
constexpr float kSwitchLead = 10.0f;
// The checkpoint pass keeps the partner close until its camera turns back.
constexpr int32_t kPassNarrowFrames = 364;
// The emerald clear's speed to distance.
constexpr float kClearStep = 1.71f;
constexpr float kSteerBottom = 32767.0f;
constexpr int32_t kEffectEmeraldHeld = 11;
constexpr int32_t kEffectEmerald = 12;
constexpr int32_t kEmeraldMusicFade = 180;
constexpr int32_t kFailMusicFade = 60;
constexpr int32_t kResultWaitFrames = 59;
constexpr float kEmeraldDrop = -40.0f;
constexpr float kEmeraldAhead = 2.5f;
constexpr float kEmeraldSeqPast = 10.0f;
// The model must have more than this many nodes; ssEmeraldMatrix checks that before it reads the
// hand.
constexpr int32_t kHandNode = 79;
constexpr QX_VECTOR kHandToEmerald = {-2.490859f, 8.382729f, -1.031415f};

float seqWindowLast() {
  return ssMapStateInst ? static_cast<float>(ssMapStateInst->windowLength - 1) : 0.0f;
}

// Clears the push words as well as the knock words, so nothing left over from play acts on the
// players during a sequence or after it.
void seqClearWords() {
  if (!ssRunInst) return;
  for (SS_RUN_PLAYER& b : ssRunInst->player) {
    b.pushFrames = b.pushFlag = 0;
    b.knockTimer = b.knockSlow = b.scatter = b.keepControl = b.damage = b.scatterCount = 0;
  }
}

// The play state's animation without knocks.
int32_t playKind(const SS_MAP_MOTION& r) {
  if (r.falling) return kSsActRoll;
  if (r.jumping) return kSsActRebound;
  return kSsActRun;
}

// A zero vector is left as it is, which avoids a division by zero.
void unit(QX_VECTOR* v) {
  const float l = qxVecLength(v);
  if (l > 0.0f) qxVecScale(v, v, 1.0f / l);
}

// Shared by both fails and the emerald clear, the three sequences that end the run. Pausing is
// switched off and the first player leads. Online it also starts the exchange of the result
// values.
void beginFail(SsMain* m) {
  ssResultFadeFactor = 0.0f;
  m->leader = 0;
  seqClearWords();
  if (ssRunInst) ssRunInst->pauseAllowed = 0;
  if (ssCoopMode == kSsCoopOnline) {
    // Cleared, total rings, time: ssSeqMergeResult reads the merged values back in the same order.
    const int32_t values[3] = {ssResult.cleared, ssResult.rings[0] + ssResult.rings[1], ssResult.time};
    ssNetBeginValueSync(values);
  }
}

}  // namespace

aoMethodStateTable::Method ssMainSequenceState(int32_t sequence) {
  switch (sequence) {
    case kSsSeqPathSwitch:
      return static_cast<aoMethodStateTable::Method>(&SsMain::PathSwitch);
    case kSsSeqCheckpointPass:
      return static_cast<aoMethodStateTable::Method>(&SsMain::CheckpointPass);
    case kSsSeqCheckpointFail:
      return static_cast<aoMethodStateTable::Method>(&SsMain::CheckpointFail);
    case kSsSeqEmeraldClear:
      return static_cast<aoMethodStateTable::Method>(&SsMain::EmeraldClear);
    case kSsSeqEmeraldFail:
      return static_cast<aoMethodStateTable::Method>(&SsMain::EmeraldFail);
    default:
      // An unknown sequence gives an empty method.
      return aoMethodStateTable::Method{};
  }
}

// One frame of a sequence: the curve is advanced, both players are steered, moved and animated by
// it, then the separation is measured and the camera follows. The states call it every frame and
// look at the curve afterwards.
void SsMain::SequenceStep(int32_t seq) {
  // Inputs are recorded only in the two sequences that return to play.
  if (seq == kSsSeqPathSwitch || seq == kSsSeqCheckpointPass) ssInputRecord();
  // The update comes first, and from here on the curve may be null; the states take that as the
  // sequence's end.
  switch (seq) {
    case kSsSeqPathSwitch:
      ssPathSwitchCurveUpdate();
      break;
    case kSsSeqCheckpointPass:
      ssCheckpointPassCurveUpdate();
      break;
    case kSsSeqCheckpointFail:
      ssCheckpointFailCurveUpdate();
      break;
    case kSsSeqEmeraldClear:
      ssEmeraldClearCurveUpdate();
      break;
    case kSsSeqEmeraldFail:
      ssEmeraldFailCurveUpdate();
      break;
  }

  // For frames 0 to 364 of the checkpoint pass the partner is held to the narrow offset of 10
  // units; otherwise it is 20.
  const int32_t wide = seq == kSsSeqCheckpointPass && Frames() <= kPassNarrowFrames ? 0 : 1;
  const float c = ssCatchUp(wide);
  float factor[2] = {1.0f, c};
  // With two players nobody is slowed down: a factor of 0.8 for the second becomes 1.25 for the
  // first. The factor is never below 0.1, so the division is bounded at 10.
  if (!ssCoopOnePlayer() && c < 1.0f) factor[0] = 1.0f / c, factor[1] = 1.0f;

  // Both fail curves share a base type, so the code below treats them alike. It is null in the
  // other sequences and may be null in these.
  const ss::CFailCurve* fail = seq == kSsSeqCheckpointFail ? static_cast<const ss::CFailCurve*>(ssCheckpointFailCurve)
                               : seq == kSsSeqEmeraldFail  ? ssEmeraldFailCurve
                                                           : nullptr;
  const float last = seqWindowLast();
  const int32_t first = seq == kSsSeqCheckpointPass ? leader : 0;
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t i = k == 0 ? first : 1 - first;
    SS_MAP_MOTION& r = motion[i];
    ssMapStateSetDistance(distance[i]);
    // The upper bound is kept at 0 or more, so the clamp stays valid when the window is empty.
    r.distance = std::clamp(distance[i], 0.0f, std::max(last, 0.0f));
    // No player input is used here. The character is led to the bottom of the tube, and a curve
    // can replace this with a target of its own through the automatic steering.
    r.steering = std::clamp(ssSteerToBottom(r.angle), -1.0f, 1.0f);
    r.leaveRequest = r.lightFall = 0;
    r.speedMultiplier = factor[i];
    r.speedMode = 0;
    r.autoSteer = 0;
    float scale = 1.0f;
    switch (seq) {
      case kSsSeqPathSwitch:
        r.speedMode = 4;
        break;
      case kSsSeqCheckpointPass:
        if (const ss::CCheckpointPassCurve* p = ssCheckpointPassCurve; p && p->steering[i]) {
          r.speedMode = p->fast[i] ? 1 : 0;
          r.autoSteer = 1, r.autoSteerFast = p->fast[i], r.autoTarget = p->steeringTarget[i], r.autoRate = 1.0f;
        }
        break;
      case kSsSeqCheckpointFail:
      case kSsSeqEmeraldFail:
        if (fail) {
          scale = fail->scale[i];
          if (fail->steering[i]) r.autoSteer = 1, r.autoSteerFast = 0, r.autoTarget = fail->steeringTarget[i], r.autoRate = 1.0f;
        }
        break;
      case kSsSeqEmeraldClear:
        r.autoSteer = 1, r.autoSteerFast = 0, r.autoRate = 1.0f;
        // Without the curve the players are led to the bottom of the tube.
        r.autoTarget = ssEmeraldClearCurve ? ssEmeraldClearCurve->steeringTarget[i] : kSteerBottom;
        break;
    }
    ssMapMotionStep(&r);
    // Switched off after the step, so that automatic steering does not carry over into play.
    r.autoSteer = 0;

    float step = r.forwardStep;
    if (seq == kSsSeqCheckpointFail || seq == kSsSeqEmeraldFail) {
      // The curve's scale slows the movement in a fail, and further down the animation by the same
      // amount, so that the two stay matched.
      step *= scale;
    } else if (seq == kSsSeqEmeraldClear) {
      // Once the curve sets the speed both players get the same step: a speed of 10 moves each by
      // 17.1. Before that the player's own step is stretched by the same constant and the catch-up
      // factor is applied to it a further time.
      step = ssClearCurveSpeedOn() ? ssClearCurveSpeed() * kClearStep : r.forwardStep * kClearStep * factor[i];
    }
    // Players stop at the end of the window; they cannot run past the loaded course.
    distance[i] = std::min(distance[i] + step, last);
    PlacePlayer(i);

    int32_t kind = playKind(r);
    float rate = ssRunAnimRate(&r);
    switch (seq) {
      case kSsSeqPathSwitch:
        if (const ss::CPathSwitchCurve* p = ssPathSwitchCurve) {
          const bool touching = i == p->touching;
          // Each player takes the flags of his role, as the one who touched the switch or as the
          // other.
          const int32_t flagged = touching ? p->animTouching : p->animOther;
          const int32_t fast = touching ? p->fastTouching : p->fastOther;
          kind = flagged ? (fast ? kSsActJump : kSsActJumpRise) : kSsActRun;
        } else {
          kind = kSsActRun;
        }
        break;
      case kSsSeqCheckpointPass:
        if (ssCheckpointPassCurve && ssCheckpointPassCurve->anim[i]) kind = i == 0 ? kSsActCheckpoint : kSsActCheckpoint2;
        break;
      case kSsSeqCheckpointFail:
      case kSsSeqEmeraldFail:
        if (fail && fail->anim[i]) kind = kSsActResultFail;
        rate *= scale;
        break;
      case kSsSeqEmeraldClear: {
        const ss::CEmeraldClearCurve* e = ssEmeraldClearCurve;
        // Slow and held together, or no curve at all, give the second clear pose; slow alone gives
        // the first. Otherwise the animation from play goes on.
        if (!e || (e->slow[i] && e->held[i])) {
          kind = kSsActResultClear2;
        } else if (e->slow[i]) {
          kind = kSsActResultClear;
        }
        if (ssClearCurveSpeedOn()) rate = ssClearCurveSpeed() / 7.0f;
        break;
      }
    }
    ssCharAction(ssCharOf(i), kind, rate, nullptr);
  }
  // Measured after both have moved and before the camera pass is handed this object.
  MeasureSeparation();

  switch (seq) {
    case kSsSeqPathSwitch:
      ssCamPassPathSwitch(this);
      break;
    case kSsSeqCheckpointPass:
      ssCamPassCheckpoint(this);
      break;
    case kSsSeqCheckpointFail:
      ssCamPassCheckpointFail(this);
      break;
    case kSsSeqEmeraldClear:
      ssCamPassEmeraldClear(this);
      break;
    case kSsSeqEmeraldFail:
      ssCamPassEmeraldFail(this);
      break;
  }
  // The run time goes on counting only in the sequences that return to play, and stops at its
  // maximum.
  if ((seq == kSsSeqPathSwitch || seq == kSsSeqCheckpointPass) && ssRunInst && ssRunInst->runFrames < kSsRunTimeMax) {
    ++ssRunInst->runFrames;
  }
}

void SsMain::PathSwitch() {
  SS_RUN_RECORD* run = ssRunInst;
  if (!run) return;
  // The curve is created on the first frame, before SequenceStep advances it, from the player and
  // the variant the switch left in the run record.
  if (Frames() == 0) {
    ssPathSwitchCurveCreate(run->switchPlayer, run->switchVariant);
    motion[0].angle = motion[1].angle = run->switchAngle;
    leader = 0;
    seqClearWords();
    run->pauseAllowed = 1;
  }
  // The change of path waits for the moment the curve marks as switched; without a curve it
  // happens at once. Clearing the flag below makes it happen once and keeps Play from branching
  // back here.
  if (run->switchFlag && (!ssPathSwitchCurve || ssPathSwitchCurve->switched)) {
    // If the map refuses the path, the players keep their distances and the request is still
    // cleared.
    if (ssMapStateSwitchPath(run->switchPath)) {
      path = run->switchPath;
      const float entry = static_cast<float>(run->switchDistance);
      // Players land 500 units before the entry distance: an entry of 2000 puts the second at 1500
      // and the first at 1510. Where there is no room for that they start at 0 and 10.
      if (entry < kSwitchNear) {
        distance[0] = kSwitchLead, distance[1] = 0.0f;
      } else {
        distance[1] = entry - kSwitchNear, distance[0] = distance[1] + kSwitchLead;
      }
      // Without this the next hit test would span the whole jump from the old path to the new one.
      prevDistance[0] = distance[0], prevDistance[1] = distance[1];
      ssMapStateSetDistance(distance[0]);
    }
    run->switchFlag = 0;
    run->switchPath = 0;
    run->switchDistance = 0;
    run->switchAngle = 0.0f;
  }
  SequenceStep(kSsSeqPathSwitch);
  if (ssMapStateInst) {
    // Objects are placed on the new path, but no hit test runs during the switch.
    ssMapStateSetDistance(std::min(distance[0], distance[1]));
    ssEventMgrPlace(ssMapStateInst->entry, ssMapStateInst->currentPath);
  }
  // The curve's disappearance ends the sequence.
  if (!ssPathSwitchCurve) SetCurrent(&SsMain::Play);
}

void SsMain::CheckpointPass() {
  SS_RUN_RECORD* run = ssRunInst;
  if (!run) return;
  if (Frames() == 0) {
    ssCheckpointPassCurveCreate();
    const uint32_t r1 = ssRunPlayerRings(0), r2 = ssRunPlayerRings(1);
    // The player with more rings leads. On a tie it is the one recorded for the checkpoint,
    // clamped to a valid index.
    leader = r1 > r2 ? 0 : r2 > r1 ? 1 : std::clamp(run->checkpointPlayer, 0, 1);
    seqClearWords();
    run->pauseAllowed = 1;
    // The running message is ended before the checkpoint's own begins.
    ssFixMessageEnd();
    ssFixStartCheckpointMessage();
  }
  // Saved before the step moves the players, because ssCourseObjectsPass tests the span between
  // the two distances.
  prevDistance[0] = distance[0], prevDistance[1] = distance[1];
  SequenceStep(kSsSeqCheckpointPass);
  ssCourseObjectsPass(this);
  if (!ssCheckpointPassCurve) {
    // The request must be cleared before going back, or Play would see checkpointReached and start
    // the sequence again.
    run->checkpointReached = run->checkpointPlayer = run->checkpointPassed = run->checkpointNumber = 0;
    SetCurrent(&SsMain::Play);
    return;
  }
  if (ssCheckpointPassCurve->numberFlag) {
    ssFixMessageEnd();
    ssFixStartNumber(run->checkpointNumber);
  }
}

void SsMain::CheckpointFail() {
  if (Frames() == 0) {
    ssCheckpointFailCurveCreate();
    beginFail(this);
  }
  prevDistance[0] = distance[0], prevDistance[1] = distance[1];
  SequenceStep(kSsSeqCheckpointFail);
  ssCourseObjectsPass(this);
  // The state waits for the curve's end flag; a curve that is gone counts as finished.
  if (ssCheckpointFailCurve && !ssCheckpointFailCurve->endFlag) return;
  // Online the sequence keeps stepping each frame until the result is settled.
  if (!ssSeqMergeResult()) return;
  SetCurrent(&SsMain::ResultFail);
}

void SsMain::EmeraldFail() {
  if (Frames() == 0) {
    ssEmeraldFailCurveCreate();
    beginFail(this);
  }
  prevDistance[0] = distance[0], prevDistance[1] = distance[1];
  SequenceStep(kSsSeqEmeraldFail);
  ssCourseObjectsPass(this);
  // The same two conditions as in CheckpointFail: first the curve has to end, then the result has
  // to be settled.
  if (ssEmeraldFailCurve && !ssEmeraldFailCurve->endFlag) return;
  if (!ssSeqMergeResult()) return;
  SetCurrent(&SsMain::ResultEmeraldFail);
}

void SsMain::EmeraldClear() {
  if (Frames() == 0) {
    ssEmeraldClearCurveCreate();
    beginFail(this);
    // The point is worked out below on each frame, so it starts from zero and not from an earlier
    // clear.
    emeraldSeqPoint = QX_VECTOR{};
  }
  prevDistance[0] = distance[0], prevDistance[1] = distance[1];
  SequenceStep(kSsSeqEmeraldClear);
  ssCourseObjectsPass(this);
  // Read after the step, since the step updates the curve.
  const ss::CEmeraldClearCurve* e = ssEmeraldClearCurve;
  // Without the curve the emerald counts as held.
  ssEmeraldStep(e ? e->held[0] : 1);

  // The emerald point: the emerald's frame a little below the course at
  // player 1, then pulled toward the camera's view.
  QX_MATRIX frame, drop, em;
  ssMapFrameAt(&frame, distance[0]);
  qxMatrixTranslation(&drop, 0.0f, kEmeraldDrop, 0.0f);
  qxMatrixMultiply(&frame, &frame, &drop);
  ssEmeraldMatrix(&em, &frame);
  emeraldPoint = {em.m[12], em.m[13], em.m[14]};
  if (const SS_CAMERA* cam = ssCameraInst) {
    QX_VECTOR view;
    // The view direction is taken from the camera position to its target and scaled to 2.5 units.
    qxVecSub(&view, &cam->camera.target, &cam->camera.position);
    unit(&view);
    qxVecScale(&view, &view, kEmeraldAhead);
    qxVecAdd(&emeraldPoint, &emeraldPoint, &view);
  }
  QX_VECTOR away;
  // The effect point lies 10 units beyond the emerald point as seen from the eye, so the effects
  // sit behind the emerald.
  qxVecSub(&away, &emeraldPoint, &eye);
  unit(&away);
  qxVecScale(&away, &away, kEmeraldSeqPast);
  qxVecAdd(&emeraldSeqPoint, &emeraldPoint, &away);

  if (e) {
    // The effect is given an anchor function and this object as its user value, so its position
    // can be read again from emeraldSeqPoint while the effect lives.
    if (e->effect1Start) ssEffectSpawnLocal(&emeraldSeqPoint.x, kEffectEmeraldHeld, ssAnchorEmeraldHeld, this);
    if (e->effect2Start) ssEffectSpawnLocal(&emeraldSeqPoint.x, kEffectEmerald, ssAnchorEmerald, this);
    if (e->musicStop) ssSoundStopMusic(kEmeraldMusicFade);
    if (e->jingle) ssSoundPlayEmerald();
    if (!e->endFlag) return;
  }
  if (!ssSeqMergeResult()) return;
  SetCurrent(&SsMain::ResultClear);
}

// Returns 0 while the online values are still being settled and the caller has to ask again. It
// returns 1 at once offline, when the values agree, or when the session is lost without agreement,
// in which case the player's own result stands.
int ssSeqMergeResult() {
  if (ssCoopMode != kSsCoopOnline) return 1;
  if (!ssNetSessionLost() && !ssNetValuesAgreed()) return 0;
  if (!ssNetValuesAgreed()) return 1;
  int32_t merged[3];
  ssNetMergedValues(merged);
  const int32_t cleared = merged[0], total = merged[1], time = merged[2];
  // The result is recorded again only if something differs. Only the total of the rings is shared,
  // so it is split anew: 7 becomes 4 and 3.
  if (cleared != ssResult.cleared || time != ssResult.time || total != ssResult.rings[0] + ssResult.rings[1]) {
    ssResultRecord(total - total / 2, total / 2, time, cleared);
  }
  return 1;
}

// Runs in two stages kept in resultSub. Stage 0 fades and starts the result screen, stage 1 waits
// for it and then restarts or ends the loop. The characters and the course objects go on in both.
void SsMain::ResultStep(int32_t seq) {
  SS_RUN_RECORD* run = ssRunInst;
  if (Frames() == 0) {
    if (run) run->pauseAllowed = 0;
    // The emerald clear stops the music itself, at a moment its curve chooses.
    if (seq != kSsSeqEmeraldClear) ssSoundStopMusic(kFailMusicFade);
    resultSub = 0;
  }
  for (int32_t i = 0; i < 2; ++i) {
    ss::CChar* ch = ssCharOf(i);
    if (seq == kSsSeqCheckpointFail) {
      ssCharPlayThen(ch, 13, 14, 8);
    } else if (seq == kSsSeqEmeraldFail) {
      ssCharPlayThen(ch, 19, 20, 8);
    } else {
      ssCharPlayThen(ch, 17, 18, 0);
    }
  }
  if (ssMapStateInst) {
    ssMapStateSetDistance(distance[0]);
    ssEventMgrPlace(ssMapStateInst->entry, ssMapStateInst->currentPath);
  }
  if (seq == kSsSeqEmeraldClear) {
    // The clear curve goes on into the result, so the emerald keeps its motion behind it.
    ssEmeraldClearCurveUpdate();
    ssEmeraldStep(ssEmeraldClearCurve ? ssEmeraldClearCurve->held[0] : 1);
  }

  if (resultSub == 1) {
    // Waits only while the result is marked as started and not yet as done; if neither flag is set
    // it goes on.
    if ((gmStageStatus & kGmStResultStarted) && !(gmStageStatus & kGmStResultDone)) return;
    // The retry choice is read before the next line clears its flag.
    const bool retry = (gmStageStatus & kGmStRestart) != 0;
    gmStageStatus &= ~(kGmStRestart | kGmStResultStarted | kGmStResultDone);
    // A retry is honoured only in play mode 1; otherwise the loop ends.
    if (retry && ssPlayModeFlag == 1) {
      ssMainRestart();
    } else {
      ssMainRequestEnd();
    }
    return;
  }

  if (seq != kSsSeqEmeraldClear && ssPlayModeFlag == 1) {
    if (Frames() == 0) ssFadeOutStart();
    // If there is no fade task the wait is skipped, so a missing fade cannot hold up the result.
    if (dmFadeTask() && !dmFadeIsDone()) return;
    displayFlag = 0;
    ssFixMessageEnd();
    gmStageStatus &= ~kGmStRestart;
    gmClearDemoStartMode1();
    // Done is cleared and started is set together, which is what stage 1 waits on. A done flag
    // left from an earlier result would let it pass at once.
    gmStageStatus = (gmStageStatus & ~kGmStResultDone) | kGmStResultStarted;
    drawEnabled = 0;
    resultSub = 1;
    return;
  }

  // The tint grows over 59 frames: about 0.51 at frame 30 and 1 at frame 59. The result starts on
  // the frame after that.
  ssResultFadeFactor = std::min(static_cast<float>(Frames()) / kResultWaitFrames, 1.0f);
  if (Frames() <= static_cast<uint32_t>(kResultWaitFrames)) return;
  displayFlag = 0;
  ssFixMessageEnd();
  gmStageStatus &= ~kGmStRestart;
  gmClearDemoStart();
  gmStageStatus = (gmStageStatus & ~kGmStResultDone) | kGmStResultStarted;
  resultSub = 1;
}

void SsMain::ResultFail() {
  ResultStep(kSsSeqCheckpointFail);
}

void SsMain::ResultEmeraldFail() {
  ResultStep(kSsSeqEmeraldFail);
}

void SsMain::ResultClear() {
  ResultStep(kSsSeqEmeraldClear);
}

// Puts the emerald at the lead character's hand while it is held, and at the curve's offset once
// it is released. Both cases only shift the given frame, so the emerald keeps that frame's
// rotation and not the hand's.
void ssEmeraldMatrix(QX_MATRIX* out, const QX_MATRIX* frame) {
  const ss::CEmeraldClearCurve* e = ssEmeraldClearCurve;
  QX_MATRIX move;
  if (!e || e->held[0]) {
    // The hand node of the lead character's model as its motion poses it
    // this frame (the pose the game thread's motion step left; the rest pose
    // without a motion), turned half a turn about y into the course's sense.
    QX_VECTOR t = {};
    const ss::CChar* lead = ssCharOf(0);
    if (lead) {
      // The part number is clamped to the valid range before it is used as an index.
      const AO_MODEL_CTRL& part = lead->parts[std::clamp(lead->slotPart[lead->current][0], 0, kSsCharParts - 1)];
      // Without a character, a model record or enough nodes t stays zero and the emerald sits at
      // the frame's origin.
      if (part.record && part.record->nodeCount > kHandNode) {
        QX_MATRIX hand;
        // The animated pose is used only if it belongs to this same model, since its nodes are
        // looked up by index.
        if (part.player && part.player->model == part.record && part.player->finalPose)
          qxObjectCalcNodeMatrixTRS(&hand, part.record, kHandNode, part.player->finalPose, nullptr);
        else
          qxObjectCalcNodeMatrix(&hand, part.record, kHandNode, nullptr);
        t = {hand.m[12], hand.m[13], hand.m[14]};
      }
    }
    // Half a turn about y negates x and z and keeps y: a hand at (2, 8, -1) becomes (-2, 8, 1).
    qxMatrixTranslation(&move, -t.x, t.y, -t.z);
    qxMatrixMultiply(out, frame, &move);
    return;
  }
  // The curve's offset is counted from a fixed position near the hand, so an offset of zero leaves
  // the emerald there.
  qxMatrixTranslation(&move, e->emeraldOffset.x + kHandToEmerald.x, e->emeraldOffset.y + kHandToEmerald.y,
                      e->emeraldOffset.z + kHandToEmerald.z);
  qxMatrixMultiply(out, frame, &move);
}

int32_t ssAnchorEmeraldHeld(float* pos, void* user) {
  const SsMain* m = static_cast<const SsMain*>(user);
  // Returns 1 and leaves pos alone once the curve stops the following or is gone; otherwise it
  // writes the point and returns 0.
  if (!ssEmeraldClearCurve || !ssEmeraldClearCurve->effect1Follow || !m) return 1;
  pos[0] = m->emeraldSeqPoint.x, pos[1] = m->emeraldSeqPoint.y, pos[2] = m->emeraldSeqPoint.z;
  return 0;
}

int32_t ssAnchorEmerald(float* pos, void* user) {
  const SsMain* m = static_cast<const SsMain*>(user);
  // Unlike the held effect this one has no follow flag, so it keeps its anchor for as long as the
  // curve exists.
  if (!ssEmeraldClearCurve || !m) return 1;
  pos[0] = m->emeraldSeqPoint.x, pos[1] = m->emeraldSeqPoint.y, pos[2] = m->emeraldSeqPoint.z;
  return 0;
}
