// The play state of the loop and the rules the main states share: the
// leader, the catch-up of the two players, steering and jumps from the
// inputs, the requests the course objects leave in the run record, damage
// and scatter feedback, the run time and the branch to a sequence.
#include <algorithm>
#include <cmath>

#include "framework/kyDebug.h"
#include "special_stage/draw/ssChar.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/course/ssEventMgr.h"
#include "special_stage/base/ssInput.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/course/ssRingBlast.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/base/ssSound.h"
#include "special_stage/course/ssTrailRibbon.h"
#include "special_stage/base/ssUtil.h"
#include "special_stage/base/ssVibration.h"

namespace {

// Each unit away from the target changes the speed factor by 0.005. A player 20 units past it gets
// 0.9, one 200 units short of it gets 2.0. The lower limit of 0.1 is met 180 units past the
// target.
constexpr float kCatchUpRate = -0.005f;
constexpr float kCatchUpMin = 0.1f;
constexpr float kCatchUpMax = 20.0f;
constexpr float kOffsetWide = 20.0f;
constexpr float kOffsetNarrow = 10.0f;
// A player this far behind the camera is knocked forward with control.
constexpr float kLeftBehind = 200.0f;
// Longer than kKnockLong, but set together with keepControl, so the player can still steer and
// jump.
constexpr int32_t kLeftBehindKnock = 180;
constexpr float kLeftBehindSpeed = 5.0f;
constexpr int32_t kKnockLong = 120;
constexpr int32_t kEffectDamage = 4;
constexpr int32_t kEffectTrigger = 10;
constexpr int32_t kDamageVibration = kSsVibrationPulse;
constexpr int32_t kDamageVibrationFrames = 60;
// The speed factor at which a held action widens the hit test.
constexpr float kDashFactor = 0.25f;
constexpr float kDashTolerance = 0.05f;

float catchUpFactor(float d, float target) {
  return std::clamp(1.0f + (d - target) * kCatchUpRate, kCatchUpMin, kCatchUpMax);
}

// The last distance a player can stand at. Callers must expect 0 when there is no map state.
float windowLast() {
  return ssMapStateInst ? static_cast<float>(ssMapStateInst->windowLength - 1) : 0.0f;
}

bool knocked(const SS_RUN_PLAYER& b) {
  return b.knockTimer > 0 && !b.keepControl;
}

// The hard part of a knock takes steering and jumping away. Once the timer falls to 119 the player
// has both back, while knocked still holds until it reaches 0.
bool knockedHard(const SS_RUN_PLAYER& b) {
  return !b.keepControl && b.knockTimer >= kKnockLong;
}

// Leaves the push and mark words alone, since a push clears these words while it is itself
// running.
void clearLoopWords(SS_RUN_PLAYER& b) {
  b.knockTimer = b.knockSlow = b.scatter = b.keepControl = b.damage = b.scatterCount = 0;
}

void rotateRoll(QX_VECTOR* out, const QX_VECTOR* v, float roll) {
  QX_MATRIX r;
  qxMatrixRotationZ(&r, qxTruncInt(roll));
  qxVecTransformNormal(out, &r, v);
}

// With one player the leader is always the first. Otherwise a player in a slow knock hands the
// lead over, then a fresh press takes it, then a lone held action. If none of these applies, for
// example when both hold, the leader stays as it is.
void updateLeader(SsMain* m, const SS_RUN_RECORD& run) {
  if (ssCoopOnePlayer()) {
    m->leader = 0;
    return;
  }
  const SS_RUN_PLAYER& b1 = run.player[0];
  const SS_RUN_PLAYER& b2 = run.player[1];
  if (b1.knockSlow && !b2.knockSlow) {
    m->leader = 1;
    return;
  }
  if (b2.knockSlow && !b1.knockSlow) {
    m->leader = 0;
    return;
  }
  const bool k1 = knocked(b1), k2 = knocked(b2);
  const int32_t held1 = ssInputActionHeld(), held2 = ssInputActionHeld2();
  // The first player's press is tested first, so it wins when both press in the same frame.
  if (ssInputActionPressed() && !k1) {
    m->leader = 0;
  } else if (ssInputActionPressed2() && !k2) {
    m->leader = 1;
  } else if (held1 && !held2) {
    if (!k1) m->leader = 0;
  } else if (held2 && !held1) {
    if (!k2) m->leader = 1;
  }
}

}  // namespace

// Gives the second player's speed factor against the first player's distance. The target lies
// ahead of the first player when the second one leads and behind him otherwise. With the first at
// 1000, the first leading and the wide offset, the target is 980, so a partner at 960 gets 1.1.
float ssCatchUp(int32_t wide) {
  const SsMain* m = ssMainInst;
  if (!m) return 1.0f;
  const float offset = wide ? kOffsetWide : kOffsetNarrow;
  const float target = m->leader == 1 ? m->distance[0] + offset : m->distance[0] - offset;
  return catchUpFactor(m->distance[1], target);
}

void ssPlaySpeedFactors(float* factor1, float* factor2) {
  const SsMain* m = ssMainInst;
  *factor1 = *factor2 = 1.0f;
  if (!m) return;
  if (ssCoopOnePlayer()) {
    *factor2 = ssCatchUp(1);
    return;
  }
  // Of two real players only the one behind is adjusted; the other keeps 1. If the one behind is
  // the leader his target lies 20 units past the other, so he is sped up to overtake. If he
  // follows, it lies 20 units back, and at a gap of 10 he gets 0.95.
  const float d1 = m->distance[0], d2 = m->distance[1];
  if (d2 <= d1) {
    *factor2 = catchUpFactor(d2, m->leader != 0 ? d1 + kOffsetWide : d1 - kOffsetWide);
  } else {
    *factor1 = catchUpFactor(d1, m->leader == 1 ? d2 - kOffsetWide : d2 + kOffsetWide);
  }
}

float ssSteerToBottom(float angle) {
  // The bottom of the tube is at plus or minus half a turn. The steering is full through the upper
  // half and eases to 0 over the last quarter turn: a = 0.75 gives -0.5 and a = -0.75 gives 0.5.
  const float a = ssWrapAngleSigned(angle) / 32767.0f;
  if (a >= 0.0f && a < 0.5f) return -1.0f;
  if (a >= 0.5f) return 2.0f * a - 2.0f;
  if (a > -0.5f) return 1.0f;
  return 2.0f + 2.0f * a;
}

// The point is in the course's local frame, not yet in the world; PlacePlayer carries it over. It
// reads the roll and the tube radius at the map cursor, so the cursor must stand at this player.
void ssPlayerWorldPos(QX_VECTOR* out, const SS_MAP_MOTION* m) {
  const SS_MAP_STATE* st = ssMapStateInst;
  const float roll = st ? st->roll : 0.0f;
  if (m->falling || m->jumping) {
    rotateRoll(out, &m->offset, roll);
    return;
  }
  ssTubePoint(out, m->angle + roll, st ? st->tubeRadius : 0.0f);
}

void ssPlayerUpVector(QX_VECTOR* out, const SS_MAP_MOTION* m) {
  const SS_MAP_STATE* st = ssMapStateInst;
  // Toward the tube's centre from the player's point on its wall.
  ssTubePoint(out, m->angle + 32767.0f + (st ? st->roll : 0.0f), 1.0f);
}

float ssRunAnimRate(const SS_MAP_MOTION* m) {
  const float top = std::max(m->speed, m->momentum);
  // The rate grows with speed, so 14 gives 2. Above 25 it falls back to 1.
  return top > 25.0f ? 1.0f : top / 7.0f;
}

void SsMain::PlacePlayer(int32_t i) {
  // The roll and radius read by the two calls below belong to the cursor, so it has to move first.
  // It stays at this player afterwards.
  ssMapStateSetDistance(distance[i]);
  QX_VECTOR u;
  ssPlayerWorldPos(&local[i], &motion[i]);
  ssPlayerUpVector(&u, &motion[i]);
  QX_MATRIX frame;
  ssMapFrameAt(&frame, distance[i]);
  qxVecTransform(&world[i], &frame, &local[i]);
  qxVecTransformNormal(&up[i], &frame, &u);
}

void SsMain::MeasureSeparation() {
  // Measured across the tube from the local points and along the course from the distances, so
  // bends in the course do not change it.
  const QX_VECTOR d = {local[0].x - local[1].x, local[0].y - local[1].y, distance[0] - distance[1]};
  separation = qxVecLength(&d);
}

void ssCourseObjectsPass(SsMain* m) {
  if (!m || !ssMapStateInst) return;
  // Objects are placed from the player farther back, so those he has yet to reach are still
  // covered.
  ssMapStateSetDistance(std::min(m->distance[0], m->distance[1]));
  ssEventMgrPlace(ssMapStateInst->entry, ssMapStateInst->currentPath);
  const bool held = ssInputAction(0) || ssInputAction(1);
  // The player in front is tested first; at equal distances it is the first player.
  const int32_t first = m->distance[1] > m->distance[0] ? 1 : 0;
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t i = k == 0 ? first : 1 - first;
    const SS_MAP_MOTION& r = m->motion[i];
    // A dash needs a held action from either player and a speed factor between about 0.20 and
    // 0.30.
    const bool dash = held && std::fabs(ssMapMotionSpeedFactor(&r) - kDashFactor) <= kDashTolerance;
    // The test runs from the previous to the current distance, so an object passed within one
    // frame is still met. prevDistance must hold the value from before the move.
    ssEventMgrHitTest(i, m->prevDistance[i], m->distance[i], m->cameraDistance, &m->local[i], &m->local[i],
                      r.falling, r.jumping, dash ? 1 : 0);
  }
}

void SsMain::Play() {
  SS_RUN_RECORD* run = ssRunInst;
  if (!run) return;
  if (Frames() == 0) run->pauseAllowed = 1;
  // Inputs are recorded before the leader and the actions are read from them.
  ssInputRecord();
  updateLeader(this, *run);

  float factor[2];
  // Both factors are taken before either player moves, so the second one does not react to the
  // first one's new position.
  ssPlaySpeedFactors(&factor[0], &factor[1]);
  ssMapStateSetDistance(distance[0]);

  int32_t action[2];
  const int32_t held = ssInputAction(0) || (!ssCoopOnePlayer() && ssInputAction(1)) ? 1 : 0;
  for (int32_t i = 0; i < 2; ++i) {
    const SS_RUN_PLAYER& b = run->player[i];
    // A marked player ignores the held action and uses the mark's counter in its place.
    action[i] = b.markValue ? b.markCounter : held;
  }
  if (action[0] || action[1]) ssSoundRequestLoop();

  prevDistance[0] = distance[0];
  prevDistance[1] = distance[1];
  PlacePlayer(0);
  PlacePlayer(1);

  const float last = windowLast();
  for (int32_t i = 0; i < 2; ++i) {
    SS_MAP_MOTION& r = motion[i];
    SS_RUN_PLAYER& b = run->player[i];
    // The upper bound is kept at 0 or more, because a window length of 0 makes last -1 and a clamp
    // needs ordered bounds.
    r.distance = std::clamp(distance[i], 0.0f, std::max(last, 0.0f));

    // Beginning a fresh knock every frame he is still this far back, with control kept and a speed
    // of at least 5, until he has caught up.
    if (cameraDistance - distance[i] >= kLeftBehind) {
      clearLoopWords(b);
      b.knockTimer = kLeftBehindKnock;
      b.keepControl = 1;
      r.speed = std::max(r.speed, kLeftBehindSpeed);
    }

    // A push outranks a knock and wipes the knock, scatter and damage words of both players. The
    // damage test below therefore finds nothing for this player.
    if (b.pushFrames > 0) {
      r.boost = 1;
      if (b.pushFlag) {
        r.forceAngle = 1;
        r.forcedAngle = b.pushAngle;
      }
      r.forcedRate = static_cast<float>(b.pushValue);
      r.speedMode = action[i] ? 1 : 0;
      clearLoopWords(run->player[0]);
      clearLoopWords(run->player[1]);
    } else if (knocked(b)) {
      r.speedMode = b.knockSlow ? 3 : 2;
    } else {
      r.speedMode = action[i] ? 1 : 0;
    }

    // The damage word lasts one pass; the countdown loop below clears it, so the effect, the
    // vibration and the sound come once per hit.
    if (b.damage) {
      const QX_VECTOR p = EffectPoint(i);
      ssEffectSpawnLocal(&p.x, kEffectDamage, i == 0 ? ssAnchorDamage1 : ssAnchorDamage2, this);
      ssVibrationRequest(ssInput.pad[i], kDamageVibration, kDamageVibrationFrames);
      ssSoundPlayDamage();
    }

    if (b.markValue) {
      r.steering = std::clamp(ssSteerToBottom(r.angle), -1.0f, 1.0f);
    } else if (b.keepControl || b.knockTimer < kKnockLong) {
      r.steering = std::clamp(i == 0 ? ssInputStick() : ssInputStick2(), -1.0f, 1.0f);
    } else {
      r.steering = 0.0f;
    }

    if (b.markValue || knockedHard(b)) {
      r.leaveRequest = r.lightFall = 0;
    } else {
      const int32_t pressed = i == 0 ? ssInputJumpPressed() : ssInputJumpPressed2();
      const int32_t jumpHeld = i == 0 ? ssInputJumpHeld() : ssInputJumpHeld2();
      // A press sets both requests. The leave request lasts one frame, while the light fall stays
      // on for as long as the button is held and ends at its release.
      if (pressed) {
        r.leaveRequest = r.lightFall = 1;
      } else {
        r.leaveRequest = 0;
        if (!jumpHeld) r.lightFall = 0;
      }
    }

    r.speedMultiplier = factor[i];
    // Kept from before the step so that the start of a fall can be told from one already under
    // way.
    const int32_t wasFalling = r.falling;
    if (b.markValue) {
      r.autoSteer = 1;
      r.autoSteerFast = b.markCounter;
      r.autoTarget = b.markFloat;
      r.autoRate = 1.0f;
      ssMapMotionStep(&r);
      // Automatic steering is switched on for this one step only, so it does not linger once the
      // mark is gone.
      r.autoSteer = 0;
    } else {
      ssMapMotionStep(&r);
    }

    distance[i] += r.forwardStep;
    // At the end of the window the previous distance is set one unit short of it, which keeps the
    // hit test from running over an empty span.
    if (distance[i] > last) {
      distance[i] = last;
      prevDistance[i] = last - 1.0f;
    }
    // Placed again after the move, since the hit test, the effects and the drawing use the new
    // point.
    PlacePlayer(i);

    // The change into falling marks the take-off. With two players it also gives the lead to the
    // one who jumped.
    if (!wasFalling && r.falling) {
      ssSoundPlayJump();
      if (!ssCoopOnePlayer()) leader = i;
    }

    // A new scatter waits until the running ring blast is over.
    if (b.knockTimer > 0 && b.knockSlow && b.scatter && b.scatterCount > 0 && ssRingBlastInst &&
        !ssRingBlastInst->Running() && ssRingBlastInst->built) {
      ssRingBlastSpawn(i, &local[i], distance[i], b.scatterCount);
    }
  }
  MeasureSeparation();

  // The counters run down after both players have used them. The course objects pass comes later
  // in the frame, so the requests it leaves survive until the next Play reads them.
  for (SS_RUN_PLAYER& b : run->player) {
    if (b.pushFrames > 0) --b.pushFrames;
    b.pushFlag = 0;
    if (b.knockTimer > 0) --b.knockTimer;
    b.knockSlow = 0;
    b.damage = 0;
    if (b.knockTimer == 0) b.keepControl = 0;
  }
  if (run->triggerCountdown > 0) {
    --run->triggerCountdown;
  } else {
    run->triggerFirst = 0;
  }

  for (int32_t i = 0; i < 2; ++i) {
    const SS_RUN_PLAYER& b = run->player[i];
    const SS_MAP_MOTION& r = motion[i];
    int32_t kind = kSsActRun;
    // This sees the timer after the countdown: a knock of exactly 120 took the steering away this
    // frame but no longer counts as hard here.
    if (knockedHard(b)) {
      kind = b.scatter ? kSsActImpact : kSsActSpark;
    } else if (r.falling) {
      kind = kSsActRoll;
    } else if (r.jumping) {
      kind = kSsActRebound;
    }
    ssCharAction(ssCharOf(i), kind, ssRunAnimRate(&r), nullptr);
  }

  // The camera moves after both players have settled and before the hit tests, which take its
  // distance.
  ssCamPassPlay(this);
  if (run->runFrames < kSsRunTimeMax) ++run->runFrames;
  ssCourseObjectsPass(this);

  // The two are equal only until the next countdown, so the effects start once for each trigger.
  if (run->triggerCountdown > 0 && run->triggerCountdown == run->triggerFirst) {
    ssEffectSpawnLocal(&world[0].x, kEffectTrigger, ssAnchorTrigger1, this);
    ssEffectSpawnLocal(&world[1].x, kEffectTrigger, ssAnchorTrigger2, this);
  }

  if (ss::CTrailRibbon* ribbon = ssTrailRibbonInst) {
    ribbon->Update(&local[0], &local[1], motion[0].angle, motion[1].angle, distance[0], distance[1]);
    if (run->triggerCountdown > 0) {
      const int32_t n = ribbon->Count();
      for (int32_t k = 0; k < n; ++k) {
        // The first half of the ribbon's points counts for the first player and the rest for the
        // second. Of 9 points, 0 to 3 go to the first.
        ssEventMgrHitTest2(k < n / 2 ? 0 : 1, ribbon->PrevDistance(k), ribbon->Distance(k), cameraDistance,
                           ribbon->PrevPoint(k), ribbon->Point(k));
      }
    }
  }

  // One branch is taken per frame, the path switch before the checkpoint and that before the
  // emerald. The end-of-course case needs last above 0, or a run without a map would fail at
  // distance 0.
  int32_t next = -1;
  if (run->switchFlag) {
    next = kSsSeqPathSwitch;
  } else if (run->checkpointReached) {
    next = run->checkpointPassed ? kSsSeqCheckpointPass : kSsSeqCheckpointFail;
  } else if (run->emeraldReached) {
    next = run->emeraldPassed ? kSsSeqEmeraldClear : kSsSeqEmeraldFail;
  } else if (last > 0.0f && (distance[0] >= last || distance[1] >= last)) {
    // The course's end without the emerald gate (passed untouched, or a course
    // without one): the run cannot go on, so it fails at the emerald.
    kyDebugPrintf("ssMain: the players reached the course's end without the emerald gate: the run fails\n");
    ssRunEmeraldReach(0);
    next = kSsSeqEmeraldFail;
  }
  if (next >= 0) SetCurrent(ssMainSequenceState(next));
}
