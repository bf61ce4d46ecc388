// Row 4's change into phase two (state 10): it charges, spins its engine up,
// starts the alarm, turns to the player, lights its lamps and stamps.
#include <cstdint>

#include "framework/gsSnd.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjWork.h"

namespace gm::row4 {

namespace {

// Plays the change as a chain of step functions held in b->step, each of which installs its
// successor once its timer, motion or turn is done. gmBossFinalPhase2Enter starts the chain, and
// motions 39 to 45 play in order along it. The steps share one timer in the body's work, so a step
// that waits on it relies on the one before having set it. The turn and spin helpers also keep
// their progress there, and must be set up before they are stepped.
constexpr int32_t kR4pCharge = 90;
constexpr int32_t kR4pSpin = 60;
constexpr int32_t kR4pLampWait = 60;
constexpr int32_t kR4pStompWait = 120;
constexpr int32_t kR4pStompDelay = 45;
constexpr float kR4pSpinRateStep = 0.00005f;
constexpr float kR4pSpinTop = 2.0f;
constexpr float kR4pTurnStep = 0.1f;
constexpr float kR4pUnitsPerDegree = 182.04443f;

// True while the wait goes on. A timer of 90 gives true 89 times and false on the 90th call, then
// stays false at zero.
bool r4pCount(GM_BOSS_FINAL_WORK* b) { return b->timer > 0 && --b->timer > 0; }

void r4pFollow(GM_OBJ_WORK* body) { gmBossFinalFollowFoot(body); }

void r4pEnd(GM_OBJ_WORK* body) {
  r4pFollow(body);
  if (gmBossFinalMotionEnded(body)) gmBossFinalNextAction2(body);
}

void r4pStep(GM_OBJ_WORK* body) {
  r4pFollow(body);
  if (!gmBossFinalMotionEnded(body)) return;
  gmBossFinalSetMotion(45, body, 0);
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->followFoot = -1;
  gmBossFinalFollowSet(body, 0);
  b->step = r4pEnd;
}

// The turn takes ten calls while the stomp's motion plays on; r4pStep then waits for that motion
// to end.
void r4pTurnBack(GM_OBJ_WORK* body) {
  r4pFollow(body);
  if (!gmBossFinalTurnStep(body)) return;
  gmBossFinalTurnReset(body);
  gmBossFinalBody(body)->step = r4pStep;
}

void r4pStomp(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (r4pCount(b)) return;
  gmBossFinalSetMotion(44, body, 0);
  gmBossFinalStompEffect(body);
  // The shake and the sound share one delay, so they come together.
  gmBossFinalShakeLater(2, kR4pStompDelay);
  gmBossFinalCueLater("FinalBoss03", kR4pStompDelay);
  gmBossFinalTurnTo(body, 1);
  b->followFoot = -1;
  gmBossFinalFollowSet(body, 1);
  b->step = r4pTurnBack;
}

void r4pLamps(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (!gmBossFinalMotionEnded(body)) return;
  gmBossFinalLamp(body);
  gmBossFinalSetMotion(43, body, 0);
  b->timer = kR4pStompWait;
  b->step = r4pStomp;
}

void r4pWait(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (r4pCount(b)) return;
  gmBossFinalSetMotion(42, body, 0);
  b->step = r4pLamps;
}

void r4pTurn(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (!gmBossFinalTurnStep(body)) return;
  gmBossFinalLamp(body);
  b->timer = kR4pLampWait;
  b->step = r4pWait;
}

void r4pSpinUp(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalSpinUp(body);
  // The order matters: the timer isn't touched until the spin is full, so its 60 frames are a hold
  // at top speed.
  if (b->spinFrac < 1.0f || r4pCount(b)) return;
  // Without a stage object the alarm is skipped, but the change still goes on.
  if (GM_OBJ_WORK* s = gmBossFinalStageOf(body)) {
    gmBossFinalAlarmStart(s);
    gmBossFinalStage(s)->finalMode = 0;
  }
  gmDecoFlags = 1;
  gmBossFinalSetMotion(41, body, 0);
  gsSndPlayCue(nullptr, "FinalBoss08", 0);
  gmBossFinalTurnTo(body, 0);
  b->flags &= ~kBfCharge;
  gmBossFinalStandingLayout(body);
  b->step = r4pTurn;
}

void r4pCharge(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (r4pCount(b)) return;
  gmBossFinalSetMotion(40, body, 0);
  b->spinFrac = b->spinRate = 0.0f;
  // Kept as the speed the spin-up blends from; 1.0 stands in when there is no model.
  b->spinSpeed = body->model ? body->model->motionSpeed[0] : 1.0f;
  b->flags |= kBfCharge;
  gmBossFinalChargeFx(body);
  b->timer = kR4pSpin;
  b->step = r4pSpinUp;
}

}  // namespace

// Aims at 75 degrees for kind 0, 90 for kind 1 and 0 otherwise, with the sign flipped on a
// mirrored body. It only records the turn; gmBossFinalTurnStep carries it out.
void gmBossFinalTurnTo(GM_OBJ_WORK* body, int32_t kind) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  float d = kind == 0 ? 75.0f : kind == 1 ? 90.0f : 0.0f;
  if (body->dispFlags & kGmDispMirrorX) d = -d;
  b->turnStart = body->angle[1];
  // The cast to 16 bits wraps the difference to the shorter way round. From 0xC001 to -75 degrees
  // the raw value is -13653 - 49153 = -62806, which becomes 2730.
  b->turnDelta = int16_t(uint16_t(int32_t(d * kR4pUnitsPerDegree) - b->turnStart));
  b->turnFrac = 0.0f;
}

int gmBossFinalTurnStep(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->turnFrac = b->turnFrac + kR4pTurnStep < 1.0f ? b->turnFrac + kR4pTurnStep : 1.0f;
  // Worked out from the stored start each time, so rounding doesn't add up over the ten steps.
  body->angle[1] = uint16_t(b->turnStart + int32_t(float(b->turnDelta) * b->turnFrac));
  return b->turnFrac >= 1.0f;
}

// Snaps to the resting angle for the body's side, which is also where a turn of kind 1 ends, so
// there is no visible jump after it.
void gmBossFinalTurnReset(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  body->angle[1] = (body->dispFlags & kGmDispMirrorX) ? 0xC001 : 0x3FFF;
  b->turnStart = b->turnDelta = 0;
  b->turnFrac = 0.0f;
}

// The rate itself grows, so the spin starts gently and is full after about 200 calls. Further
// calls hold it at 1. From a starting speed of 1.0, half spin gives a motion speed of 1.5.
void gmBossFinalSpinUp(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->spinRate += kR4pSpinRateStep;
  b->spinFrac += b->spinRate;
  if (b->spinFrac >= 1.0f) {
    b->spinFrac = 1.0f;
    b->spinRate = 0.0f;
  }
  if (body->model) body->model->motionSpeed[0] = kR4pSpinTop * b->spinFrac + (1.0f - b->spinFrac) * b->spinSpeed;
}

void gmBossFinalPhase2Enter(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalSetMotion(39, body, 1);
  gmBossFinalSetHitLayout(body, 9);
  gmBossFinalChargeGlow(body);
  // The sparks run on their own from here and end with the body, not with this state.
  for (int32_t row = 0; row < 3; ++row) gmBossFinalSpark(body, row);
  b->timer = kR4pCharge;
  b->step = r4pCharge;
}

// Restores the resting angle and standing hit layout whichever step the change had reached, even
// halfway through a turn.
void gmBossFinalPhase2Leave(GM_OBJ_WORK* body) {
  gmBossFinalTurnReset(body);
  gmBossFinalStandingLayout(body);
}

}  // namespace gm::row4
