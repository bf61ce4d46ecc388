/*
 * Turns the absolute ground speed and the runThreshold table into one of four motions.
 * gmPlySetRunMotion chooses from scratch; gmPlyUpdateRunMotion then shifts the running choice by
 * at most one threshold step per call. Both share runBoostTimer, which the slope test reloads to
 * 30 and gmPlyStateControl counts down, so the top run can outlast the slope for a while.
 */
#include "game/player/moves/gmPlyRunMotion.h"

#include <cmath>

#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/draw/gmPlyEffObj.h"

namespace {

// The run motion switch that keeps the frame.
void runKeepFrame(GM_PLY_WORK* p, int32_t m) {
  // Read before the switch and written to both slots after it, so whatever gmPlySetMotion leaves
  // there is overridden: a walk at frame 7.5 goes on at 7.5 in the next motion.
  const float f = p->obj.model ? p->obj.model->motionFrame[0] : 0.0f;
  gmPlySetMotion(p, m);
  if (GM_MODEL* model = p->obj.model) model->motionFrame[0] = model->motionFrame[1] = f;
}

// The angle is taken as signed 16 bits, so 0xFFF0 is -16. With fromSet a flat 0 does not count as
// downhill; without it 0 does, so on level ground the update keeps reloading the boost timer
// unless kGmPlyAcNoSlopeBoost is set.
bool runDownhill(const GM_PLY_WORK* p, bool fromSet) {
  const int16_t z = static_cast<int16_t>(p->obj.angle[2]);
  const bool left = gmPlyFacingLeft(p);
  if (fromSet) return (!left && z > 0) || (left && z < 0 && !(p->action & kGmPlyAcNoSlopeBoost));
  return !(p->action & kGmPlyAcNoSlopeBoost) && ((!left && z >= 0) || (left && z <= 0));
}

void runStepEffect(GM_PLY_WORK* p, const char* name) {
  if (!(p->status & kGmPlyStStartRun)) gmPlyEffect(p, name);
}

// The rival's burner flame of a run motion: mode 0 for 20 and 21, mode 1
// with its cue for 22 (the attach does nothing for the other kinds).
void runBurner(GM_PLY_WORK* p, int32_t m) {
  if (m >= 20 && m <= 22) gmPlyAttachBurner(p, m == 22 ? 1 : 0, 0, 1);
}

}  // namespace

void gmPlySetRunMotion(GM_PLY_WORK* p) {
  const float v = std::fabs(p->obj.groundSpeed);
  const float* t = p->runThreshold;
  const bool slope = runDownhill(p, true);
  if (slope) p->runBoostTimer = 30.0f;
  if (v < t[0]) {
    gmPlySetMotion(p, 19);
  } else if (v < t[1]) {
    gmPlySetMotion(p, 20);
    runStepEffect(p, "gmPlyEffStepWalk");
  } else if (v < t[2]) {
    gmPlySetMotion(p, 21);
    runStepEffect(p, "gmPlyEffStepJog");
    gmPlyEffect(p, "gmPlyEffSuperAuraRun");
  } else if (v < t[3] && (slope || p->runBoostTimer != 0.0f)) {
    gmPlySetMotion(p, 22);
    gmPlyEffect(p, "gmPlyEffTopRun");
    runStepEffect(p, "gmPlyEffStepRun");
    gmPlyEffect(p, "gmPlyEffRunSpray");
    gmPlyEffect(p, "gmPlyEffSuperAuraRun");
  } else {
    // Reached without slope or boost, and also from t[3] up; gmPlyUpdateRunMotion can move on to
    // 22 from here.
    gmPlySetMotion(p, 21);
    runStepEffect(p, "gmPlyEffStepJog");
    gmPlyEffect(p, "gmPlyEffSuperAuraRun");
  }
  runBurner(p, p->motion);
  p->obj.dispFlags |= kGmDispLoop;
}

void gmPlyUpdateRunMotion(GM_PLY_WORK* p) {
  if (p->motion < 19 || p->motion > 22) gmPlySetMotion(p, 19);
  const float v = std::fabs(p->obj.groundSpeed);
  // t[0] plays no part here: a speed between t[0] and t[1] gets 20 from gmPlySetRunMotion and
  // drops to 19 on the next update.
  const float* t = p->runThreshold;
  const bool slope = runDownhill(p, false);
  if (slope) p->runBoostTimer = 30.0f;
  const bool boosted = slope || p->runBoostTimer != 0.0f;
  const bool ended = (p->obj.dispFlags & kGmDispEnded) != 0;
  // One case runs per call, so motion 19 with a speed already past t[2] becomes 20 now and 21 on
  // the next call.
  switch (p->motion) {
    case 19:
      if (v >= t[1]) {
        runKeepFrame(p, 20);
        runStepEffect(p, "gmPlyEffStepWalk");
      }
      break;
    case 20:
      if (v >= t[2]) {
        runKeepFrame(p, 21);
        runStepEffect(p, "gmPlyEffStepJog");
        gmPlyEffect(p, "gmPlyEffSuperAuraRun");
        runBurner(p, 21);
      } else if (v < t[1]) {
        runKeepFrame(p, 19);
      }
      break;
    case 21:
      if (v >= t[4] && boosted) {
        if (ended) {
          gmPlySetMotion(p, 22);
          gmPlyEffect(p, "gmPlyEffTopRun");
          gmPlyEffect(p, "gmPlyTrailEmit");
          runStepEffect(p, "gmPlyEffStepRun");
          gmPlyEffect(p, "gmPlyEffRunSpray");
          gmPlyEffect(p, "gmPlyEffSuperAuraRun");
          runBurner(p, 22);
        }
      } else if (v < t[2]) {
        runKeepFrame(p, 20);
        runStepEffect(p, "gmPlyEffStepWalk");
        gmPlyEffect(p, "gmPlyAttachBurner");
      }
      break;
    case 22:
      if (ended && (v < t[4] || !boosted)) {
        gmPlySetMotion(p, 21);
        runStepEffect(p, "gmPlyEffStepJog");
        gmPlyEffect(p, "gmPlyEffSuperAuraRun");
        gmPlyEffect(p, "gmPlyAttachBurner");
      }
      break;
    default:
      break;
  }
  p->obj.dispFlags |= kGmDispLoop;
}
