// What each course object type does when a player hits it.
#include <algorithm>

#include "game/manager/base/gmGameGlobals.h"
#include "special_stage/course/ssCourseObject.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/screens/ssFix.h"
#include "special_stage/course/ssMapSeams.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/base/ssResult.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/course/ssRingGate.h"
#include "special_stage/base/ssSound.h"
#include "special_stage/base/ssUtil.h"
#include "special_stage/base/ssVibration.h"

namespace {

// There are 65536 angle units to 360 degrees, so a param1 of 90 becomes 16383 once the product is
// cut to an integer.
constexpr float kDegree = 182.04443f;
constexpr int32_t kVibrateFrames = 30;

// Clamps a player number before it is used as an index: -1 becomes 0 and 2 becomes 1.
int32_t who(int32_t player) {
  return player > 1 ? 1 : (player < 0 ? 0 : player);
}

void vibrate(int32_t player, int32_t kind) {
  ssVibrationRequest(gmStartValue[who(player)], kind, kVibrateFrames);
}

void effectAt(const ssCourseObject* o, int32_t kind) {
  const float at[3] = {o->world.m[12], o->world.m[13], o->world.m[14]};
  ssEffectSpawn(at, kind, nullptr, nullptr);
}

// The seam may be unset, so the pointer is tested before the call; an unset one counts as no main.
int mainExists() {
  return ssMapSeams.mainExists && ssMapSeams.mainExists() ? 1 : 0;
}

// Without a run record the rings are dropped, though ringReact still spawns its effect and plays
// the sound.
void addRings(int32_t player, uint32_t n) {
  if (ssRunInst) ssRunInst->player[who(player)].rings += n;
}

int ringReact(ssCourseObject* o, int32_t player, uint32_t n, int32_t effect) {
  addRings(player, n);
  effectAt(o, effect);
  ssSoundPlayRing();
  return 1;
}

int reactRing(ssCourseObject* o, int32_t player, float) {
  return ringReact(o, player, 1, 0);
}
int reactTenRing(ssCourseObject* o, int32_t player, float) {
  return ringReact(o, player, 10, 1);
}
int reactBonusRing(ssCourseObject* o, int32_t player, float) {
  SS_RUN_RECORD* r = ssRunInst;
  // With gateLeft at 0 the answer is the same as for a collected ring, but no ring, effect or
  // sound follows.
  if (!r || r->gateLeft == 0) return 1;
  // The count stops at gateNeeded while the player's rings go on rising: with 20 needed, a 21st
  // ring adds to rings but not to gateCounted.
  if (r->gateCounted < r->gateNeeded) ++r->gateCounted;
  return ringReact(o, player, 1, 2);
}

int reactDashPanel(ssCourseObject* o, int32_t player, float) {
  // A param2 of 0 selects the default of 30. The frame's roll is taken off the object's angle
  // first.
  ssRunPush(who(player), o->angle - o->frameRoll, o->param2 ? o->param2 : 30, int32_t(float(o->param1) * kDegree));
  ssSoundPlayEffect("DashPanel");
  vibrate(player, 2);
  return 0;
}

// Steps 1 and 2 of the damage and the obstacle: 1 when the player is hurt.
bool canHurt(int32_t player) {
  const SS_RUN_RECORD* r = ssRunInst;
  if (!r) return false;
  // In one-player co-op the second player cannot be hurt while triggerCountdown is running.
  if (ssCoopOnePlayer() && who(player) == 1 && r->triggerCountdown != 0) return false;
  // knock sets knockTimer to 180, so another hit is ignored until that has run out.
  return r->player[who(player)].knockTimer == 0;
}

// Uses ssRunInst without a test, so call it after canHurt has answered true, which shows that the
// record exists.
void knock(int32_t player, int32_t scatter, int32_t damage, int32_t lost) {
  SS_RUN_PLAYER& p = ssRunInst->player[who(player)];
  p.knockTimer = 180;
  p.knockSlow = 1;
  p.scatter = scatter;
  p.keepControl = 0;
  p.damage = damage;
  p.scatterCount = lost;
}

int reactDamage(ssCourseObject* o, int32_t player, float) {
  if (!canHurt(player)) return 0;
  // At most ten rings go: 25 held lose 10, 7 held lose 7.
  uint32_t n = std::min<uint32_t>(ssRunInst->player[who(player)].rings, 10);
  // The co-op partner is still knocked, but with n at 0 the ring loss and its sound are skipped.
  if (ssCoopOnePlayer() && who(player) == 1) n = 0;
  knock(player, 1, 0, int32_t(n));
  if (n > 0) {
    ssRunLoseRings(who(player), n);
    ssSoundPlayEffect("Ring2");
  }
  effectAt(o, 3);
  ssSoundPlayEffect("SpStage03");
  vibrate(player, 1);
  return 1;
}

int reactObstacle(ssCourseObject*, int32_t player, float) {
  if (!canHurt(player)) return 0;
  SS_RUN_PLAYER& p = ssRunInst->player[who(player)];
  // knock overwrites scatterCount, so the old value is read first and handed back to leave it
  // unchanged.
  const int32_t lost = p.scatterCount;
  knock(player, 0, 1, lost);
  return 1;
}

int reactRingBlast(ssCourseObject* o, int32_t player, float) {
  if (SS_RUN_RECORD* r = ssRunInst) {
    const int32_t v = o->param1;
    if (r->triggerCountdown == 0) {
      r->triggerFirst = v;
      r->triggerCountdown = v;
    } else if (r->triggerCountdown < v) {
      // triggerFirst grows by as much as the countdown does, so the part already run, triggerFirst
      // minus triggerCountdown, stays the same: 100 and 40 with v at 60 become 120 and 60. A v no
      // longer than the countdown changes neither.
      r->triggerFirst += v - r->triggerCountdown;
      r->triggerCountdown = v;
    }
  }
  ssSoundPlayEffect("SpStage04");
  vibrate(player, 2);
  return 1;
}

void pathSwitch(const ssCourseObject* o, int32_t player, float angle, int32_t variant) {
  SS_RUN_RECORD* r = ssRunInst;
  // A target the course cannot run is refused: the players run on.
  if (!r || ssMapStatePathRefused(o->param1)) return;
  // The request is written in one go after the refusal test, so a refused target leaves the record
  // as it was.
  r->switchAngle = angle;
  r->switchPath = o->param1;
  r->switchDistance = o->param2;
  r->switchPlayer = player;
  r->switchVariant = variant;
  r->switchFlag = 1;
  for (SS_RUN_PLAYER& p : r->player) {
    p.markValue = 0;
    p.markCounter = 0;
    p.markFloat = 32767.0f;
  }
}

int reactSpring(ssCourseObject* o, int32_t player, float) {
  // word1 holds the variant here, so word2 is the latch that lets the spring switch once;
  // reactPathSwitch latches on word1 instead.
  if (o->word2) return 0;
  if (ssCoopOnePlayer() && player != 0) return 0;
  // 32767 is just short of half a turn, so the switch angle points opposite to the object's own.
  pathSwitch(o, player, ssWrapAngle(o->angle + 32767.0f), o->word1);
  effectAt(o, 5);
  ssSoundPlayEffect("Spring");
  vibrate(player, 2);
  o->word2 = 1;
  return 0;
}

int reactPathSwitch(ssCourseObject* o, int32_t player, float) {
  if (o->word1) return 0;
  pathSwitch(o, player, 32767.0f, 0);
  o->word1 = 1;
  return 0;
}

int reactGateStart(ssCourseObject* o, int32_t player, float) {
  if (mainExists() && ssMapSeams.playerEffect) ssMapSeams.playerEffect(player, 13);
  vibrate(player, 2);
  // The effect and the vibration above repeat on later hits; the low byte of word1 keeps the gate
  // itself from starting twice.
  if ((o->word1 & 0xFF) == 0) {
    if (SS_RUN_RECORD* r = ssRunInst) r->player[0].ringsPending = r->player[1].ringsPending = 0;
    ssGateStart(o->param1, o->param2);
    ssFixMessageEnd();
    ssFixStartGate();
    o->word1 = 1;
  }
  return 0;
}

int reactGateEnd(ssCourseObject* o, int32_t, float) {
  if (o->word1 == 0) {
    ssGateReach(uint32_t(o->param1));
    o->word1 = 1;
  }
  return 0;
}

int reactMarkOn(ssCourseObject* o, int32_t player, float) {
  ssRunSetMark(who(player), 1);
  if (o->param1 != 0 && ssRunInst) ssRunInst->player[who(player)].markCounter = 1;
  return 0;
}

int reactMarkOff(ssCourseObject*, int32_t player, float) {
  ssRunSetMark(who(player), 0);
  return 0;
}

// Steps 1 to 4 shared by the checkpoint and the emerald gate: 1 when the
// object goes on to count the rings.
bool gateReached(ssCourseObject* o, int32_t player) {
  if (mainExists()) {
    if (ssMapSeams.playerEffect) ssMapSeams.playerEffect(player, 6);
    if (ssMapSeams.playerEffectLocal) ssMapSeams.playerEffectLocal(player, 7);
  }
  // The co-op partner shows its effects but stops here, so it neither vibrates a pad nor triggers
  // the object.
  if (ssCoopOnePlayer() && player == 1) return false;
  vibrate(player == 0 ? 0 : 1, 2);
  return (o->word1 & 0xFF) == 0;
}

int reactCheckpoint(ssCourseObject* o, int32_t player, float) {
  if (!gateReached(o, player)) return 0;
  if (SS_RUN_RECORD* r = ssRunInst) {
    const uint32_t lead = r->player[0].rings, partner = r->player[1].rings;
    r->checkpointReached = 1;
    r->checkpointPlayer = player;
    r->checkpointNumber = o->param2;
    // Adding in 64 bits keeps two large counts from wrapping and compares param1 as signed.
    // Equality passes: 60 and 40 rings meet a param1 of 100.
    if (int64_t(lead) + partner < o->param1) {
      r->checkpointPassed = 0;
      // A failed checkpoint records the result at once with the rings and frames so far; a passed
      // one just sets the flag.
      ssResultRecord(int32_t(lead), int32_t(partner), r->runFrames, 0);
    } else {
      r->checkpointPassed = 1;
    }
  }
  ssSoundPlayEffect("SpStage06");
  o->word1 = 1;
  return 0;
}

int reactEmeraldGate(ssCourseObject* o, int32_t player, float) {
  if (!gateReached(o, player)) return 0;
  if (const SS_RUN_RECORD* r = ssRunInst)
    ssRunEmeraldReach(int64_t(r->player[0].rings) + r->player[1].rings >= o->param1 ? 1 : 0);
  ssSoundPlayEffect("SpStage06");
  o->word1 = 1;
  return 0;
}

}  // namespace

// The emerald and the checkpoint pillar answer nothing.
SsObjectReact ssObjectReacts[kSsObjectTypeCount] = {
    reactRing,       reactTenRing,    nullptr,         nullptr,       reactDashPanel,
    reactDamage,     reactObstacle,   reactRingBlast,  reactSpring,   reactPathSwitch,
    reactBonusRing,  reactGateStart,  reactGateEnd,    reactMarkOn,   reactMarkOff,
    nullptr,         reactSpring,     reactCheckpoint, nullptr,       reactEmeraldGate,
};
