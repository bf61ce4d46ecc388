/*
 * Moves a pair of players under water: one swims by the steering player's buttons, the other hangs
 * from it and follows its changes of state. The enter functions set flags and motion and install a
 * step in stateFunc. The swimmer's step works out drift and speed, then takes its pitch from that
 * speed; the hanging player's step reads the swimmer's state, facing, speed and pitch, eases its
 * own pitch and then attaches itself. In the swim steps, losing the other player or seeing it
 * outside states 46 to 100 ends the hold.
 */
#include "game/player/coop/gmPlyCoopSwim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjMath.h"
#include "game/player/moves/gmPlyActions.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/player/coop/gmPlyCoopFlight.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

// Angles use 0x10000 for a full turn. The first 21 entries advance by about 0x58D, the last nine
// by about 0x143, so the turn slows before it ends on the half turn 0x8000.
const uint16_t kGmPlyHangTurnLeft[30] = {
    0x058D, 0x0B1A, 0x10A9, 0x1636, 0x1BC3, 0x2152, 0x26DF, 0x2C6C, 0x31FB, 0x3788,
    0x3D15, 0x42A4, 0x4831, 0x4DBE, 0x534D, 0x58DA, 0x5E67, 0x63F6, 0x6984, 0x6F12,
    0x74A0, 0x75E3, 0x7726, 0x786A, 0x79AD, 0x7AF0, 0x7C34, 0x7D78, 0x7EBC, 0x8000,
};
// The left table negated modulo 0x10000 (0x058D becomes 0xFA73), so it reaches the same 0x8000 the
// other way round.
const uint16_t kGmPlyHangTurnRight[30] = {
    0xFA73, 0xF4E6, 0xEF57, 0xE9CA, 0xE43D, 0xDEAE, 0xD921, 0xD394, 0xCE05, 0xC878,
    0xC2EB, 0xBD5C, 0xB7CF, 0xB242, 0xACB3, 0xA726, 0xA199, 0x9C0A, 0x967C, 0x90EE,
    0x8B60, 0x8A1D, 0x88DA, 0x8796, 0x8653, 0x8510, 0x83CC, 0x8288, 0x8144, 0x8000,
};

namespace {

constexpr uint32_t kCsOut = kGmPlyStCarried | kGmPlyStActDone;
constexpr uint32_t kCsTurnBits = 0x80000110;
constexpr uint16_t kCsCoopButton = 0x4000;
constexpr uint16_t kCsStrokeButtons = 0x3000;
constexpr uint32_t kCsHangAction = 0x20008000;
// Bit of the coop counter, held through the hanging player's turn and the first attach after it.
constexpr uint32_t kCsGripTurns = 0x1;

bool csOut(const GM_PLY_WORK* p) { return (p->status & kCsOut) != 0; }
bool csOnline() { return gmStageNo < 28 && (gmGameFlags & kGmGfOnline); }
bool csEnded(const GM_PLY_WORK* p) { return (p->obj.dispFlags & kGmDispEnded) != 0; }
bool csInCoop(const GM_PLY_WORK* p) { return p->state >= 46 && p->state <= 100; }
bool csInWater(const GM_PLY_WORK* p) { return (p->status & kGmPlyStUnderWater) != 0; }

void csLoop(GM_PLY_WORK* p, int32_t motion) {
  gmPlySetMotion(p, motion);
  p->obj.dispFlags |= kGmDispLoop;
}

// Only the bottom edge varies: 36 while carrying, 13 once the swimmer is alone.
void csMapBox(GM_PLY_WORK* p, int16_t bottom) {
  const int16_t box[4] = {-6, -12, 6, bottom};
  std::copy(box, box + 4, p->obj.mapBox);
}

// The lead's second motion layer: the tilted hang mixed in by its weight.
void csLayer(GM_PLY_WORK* p, bool on) {
  GM_MODEL* m = p->obj.model;
  if (!m) return;
  if (!on) {
    m->flags &= ~kGmModelBothSlots;
    return;
  }
  m->flags |= kGmModelBothSlots;
  m->blend = gmPlyHangLayerWeight(p);
  m->blendStep = 0.125f;
}

void csCopyFrame(GM_PLY_WORK* to, const GM_PLY_WORK* from) {
  if (to->obj.model && from && from->obj.model) to->obj.model->motionFrame[0] = from->obj.model->motionFrame[0];
}

// One axis of a stroke toward dir (+1 right or down, -1 left or up): first
// braked when moving the other way, then driven while not yet against it.
struct CsAxis {
  // References, so a CsAxis passed by value still writes the player's own drift and speed.
  float& a;
  float& v;
  float aLimit;
};

void csBrake(CsAxis x, float by) {
  x.a = gmDecelZero(x.a, by);
  x.v = gmDecelZero(x.v, by);
}

// With brake 0.5 and speed -2, a stroke toward +1 only slows to -1.5. The fourth such press brakes
// -0.5 to 0, passes the -0.2 test and drives to +1 in the same call.
void csStroke(CsAxis x, int dir, float brake) {
  const float s = float(dir);
  if (x.v * s < 0.0f) csBrake(x, brake);
  if (x.v * s > -0.2f) {
    x.a = gmAccelLimit(x.a, 0.004f * s, x.aLimit);
    x.v = gmAccelLimit(x.v, 1.0f * s, 3.0f);
  }
}

// Between strokes a held direction gains up to 0.8 (vertical speed up to
// 3); against the motion or past 0.8 both fall by 0.02.
void csDrift(CsAxis x, int dir, float speedLimit) {
  const float s = float(dir);
  if (std::fabs(x.v) > 0.8f || x.v * s < 0.0f) {
    csBrake(x, 0.02f);
  } else {
    x.a = gmAccelLimit(x.a, 0.002f * s, x.aLimit);
    x.v = gmAccelLimit(x.v, 0.01f * s, speedLimit);
  }
}

// Picks the stroke when no direction is held; positive pitch points down. Facing right, pitch 0
// drives right and brakes y, 0x2000 drives right and down, and 0x3800 drives down and brakes x.
void csStrokeByPitch(const GM_PLY_WORK* p, CsAxis h, CsAxis v) {
  const uint32_t u = uint16_t(p->swimPitch);
  if (gmPlyFacingLeft(p)) {
    if (u < 0x3800 || u > 0xC800) csStroke(h, -1, 0.5f);
    else csBrake(h, 1.0f);
    if (u >= 0x0801 && u <= 0x4000) csStroke(v, 1, 0.5f);
    else if (((u + 0x4000) & 0xFFFF) <= 0x37FF) csStroke(v, -1, 0.5f);
    else csBrake(v, 1.0f);
  } else {
    if (u < 0x3000 || u > 0xC800) csStroke(h, 1, 0.5f);
    else csBrake(h, 1.0f);
    // Facing right, the vertical stroke starts at 0x1001 either way, against 0x0801 facing left.
    // Adding 0x5000 and masking folds the upward range 0xB000 to 0xEFFF into one comparison.
    if (u >= 0x1001 && u <= 0x4000) csStroke(v, 1, 0.5f);
    else if (((u + 0x5000) & 0xFFFF) <= 0x3FFF) csStroke(v, -1, 0.5f);
    else csBrake(v, 1.0f);
  }
}

void csPose(GM_PLY_WORK* p, int32_t pitch) { qxMatrixRotationX(&p->poseMatrix, pitch); }

int32_t csApproach(int32_t v, int32_t target, int32_t step) {
  if (v < target) return std::min(v + step, target);
  if (v > target) return std::max(v - step, target);
  return v;
}

void csLaw(GM_PLY_WORK* p) {
  GM_PLY_WORK* steer = gmPlyCoopSteering(p);
  gmPlyCarrySwimStep(steer ? steer : p);
}

// The swimmer's way out when the lead is gone: it drops the pairing bits, starts the cooldown,
// stops dead and goes to state 36. The cleared move flags include the 0x8010 set on entering the
// swim.
void csLetGoAlone(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  p->mode &= ~(kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopHold);
  o.moveFlags |= kGmMoveSlopeAccel;
  gmPlyCoopSetCooldown(p);
  o.moveFlags &= ~0x8110u;
  o.speed.x = o.speed.y = o.groundSpeed = 0.0f;
  csMapBox(p, 13);
  gmPlyChangeState(p, 36);
}

void csFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const GM_PLY_WORK* lead = gmPlyOtherPlayer(p);
  if (!lead || csOut(lead) || !csInCoop(lead)) {
    csLetGoAlone(p);
    return;
  }
  // There is no return here, so steering, timer and pitch still run for this frame after the
  // change to 58.
  if (!csInWater(p)) gmPlyChangeState(p, 58);
  // Tested before the buttons are read, so a stroke pressed in this frame can start 114 again.
  if (p->motion == 114 && std::fabs(o.speed.y) < 1.0f && std::fabs(o.speed.x) < 1.0f) csLoop(p, 112);
  GM_PLY_WORK* steer = gmPlyCoopSteering(p);
  if (!steer) steer = p;
  gmPlyCarrySwimStep(steer);
  int32_t& timer = gmPlyCoopTimer(p).i;
  if (steer->pressed & kCsStrokeButtons) {
    // The breathing motions 151 and 163 are left to play out; a stroke during them still moves the
    // pair.
    if (p->motion != 114 && p->motion != 151 && p->motion != 163) {
      csLoop(p, 114);
      gmPlyEffCarryPull(p);
    }
    // The timer spaces the trails: set to 30 and counted down from this same frame, it allows the
    // next one 30 frames later at the earliest.
    if (timer == 0) {
      gmPlyEffSwimTrail(p);
      timer = 30;
    }
    gmPlyPartnerScrewCue(p);
  }
  if (timer > 0) --timer;
  // Only a request: the hanging player's step sees the bit and lets go, and the swimmer then finds
  // it outside the coop states.
  if (csOnline() && (p->pressed & kCsCoopButton)) p->mode |= kGmPlyMdCoopEndReq;
  gmPlyPropSpeedStep(p);
  gmPlySwimPitchStep(p);
}

void csTurnFrame(GM_PLY_WORK* p) {
  if (csEnded(p)) {
    // The facing flip takes the place of the finished half turn, so the turn angle must be zeroed
    // in the same frame or both would show.
    p->status &= ~kCsTurnBits;
    p->bodyTurnAngle = p->bodyTurnStep = 0;
    gmPlyFlipFacing(p);
    gmPlyChangeState(p, 62);
  }
  csLaw(p);
  gmPlySwimPitchStep(p);
}

void csBreatheFrame(GM_PLY_WORK* p) {
  if (csEnded(p)) {
    gmPlyChangeState(p, 62);
    // Takes over the other player's motion frame so that the two loops run in step.
    csCopyFrame(p, gmPlyOtherPlayer(p));
  }
  csFrame(p);
}

// The lead's x follows the partner's after it lets go.
void csOffAt(GM_PLY_WORK* p, const GM_PLY_WORK* partner) {
  if (partner) {
    p->obj.prevPos.x = p->obj.pos.x;
    p->obj.pos.x = partner->obj.pos.x;
  }
  p->action &= ~kCsHangAction;
}

// Checks the ways out first, each switching the second layer off before the state changes.
// Otherwise it follows the swimmer's state or turn, then updates pitch and weight before
// attaching.
void csHangFrame(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
  if (!partner || csOut(partner) || (partner->mode & kGmPlyMdCoopEndReq) || !csInCoop(partner) ||
      (p->pressed & kCsCoopButton)) {
    csLayer(p, false);
    p->mode &= ~(kGmPlyMdCoopArrived | kGmPlyMdCoopHangs | kGmPlyMdCoopHold);
    o.moveFlags |= 0x20080u;
    gmPlyCoopSetCooldown(p);
    gmPlyChangeState(p, 16);
    csOffAt(p, partner);
    return;
  }
  if (gmPlyOnGround(p)) {
    csLayer(p, false);
    gmPlyCoopRelease(p);
    gmPlyLand(p, 0);
    gmPlyChangeState(p, 0);
    csOffAt(p, partner);
    return;
  }
  if (csOnline() && gmPlyJumpPressed(p)) {
    csLayer(p, false);
    gmPlyCoopJumpOff(p);
    csOffAt(p, partner);
    return;
  }
  int32_t& timer = gmPlyCoopTimer(p).i;
  const int32_t ps = partner->state;
  // The swimmer has left the water or is already in the matching flight states, so the hanging
  // player follows it there.
  if (ps == 58 || ps == 60) {
    gmPlyChangeState(p, 58);
  } else if (ps == 59 || ps == 61) {
    gmPlyChangeState(p, 59);
  } else {
    const bool turning = (partner->status & kGmPlyStKeepHalfTurn) != 0;
    const bool same = gmPlyFacingLeft(partner) == gmPlyFacingLeft(p);
    // True while the swimmer is turning and has not flipped yet, or has flipped and finished while
    // this player still faces the old way.
    if ((turning && same) || (!same && !turning)) {
      // A tilted body starts its turn later: pitch 0x3F00 waits 24 frames, 0x1F80 waits 12, and 0
      // starts at once. Once the swimmer has finished turning, the wait is skipped.
      const int32_t late = int32_t(float(std::abs(p->swimPitch)) * 24.0f / float(kGmPlyHangPitchMax));
      if (++timer >= late || !turning) gmPlyChangeState(p, 63);
    } else {
      timer = 0;
    }
  }
  gmPlyHangPitchStep(p);
  if (GM_MODEL* m = o.model) m->blend = gmPlyHangLayerWeight(p);
  gmPlyCoopAttach(p, partner);
  if (p->state == 58 || p->state == 59) {
    csLayer(p, false);
    // The pose shown was the sum of both pitches, so the sum is kept as this player's own when it
    // goes on into flight.
    p->swimPitch += partner->swimPitch;
  }
}

void csHangTurnFrame(GM_PLY_WORK* p) {
  GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
  gmPlyHangPitchStep(p);
  if (!partner) return;
  const bool turning = (partner->status & kGmPlyStKeepHalfTurn) != 0;
  if (gmPlyFacingLeft(partner) == gmPlyFacingLeft(p) || !turning) {
    if (csEnded(p)) {
      p->status &= ~kCsTurnBits;
      p->bodyTurnAngle = p->bodyTurnStep = 0;
      gmPlyFlipFacing(p);
      gmPlyChangeState(p, 62);
      // Entering 62 zeroes the counter, so the bit is put back for the attach below and dropped
      // after it.
      gmPlyCoopCounter(p) |= kCsGripTurns;
    }
    gmPlyCoopAttach(p, partner);
    if (p->state == 62) gmPlyCoopCounter(p) &= ~kCsGripTurns;
    return;
  }
  // The swimmer has flipped and is turning again, so 63 is entered anew, restarting the turn table
  // in each frame this lasts.
  gmPlyChangeState(p, 63);
  gmPlyCoopAttach(p, partner);
}

void csHangBreatheFrame(GM_PLY_WORK* p) {
  if (csEnded(p)) {
    gmPlyChangeState(p, 62);
    csCopyFrame(p, gmPlyOtherPlayer(p));
  }
  // Runs the hang step in the same frame, also right after the change to 62, so following and
  // letting go work while breathing.
  if (p->state == 62 || p->state == 64) csHangFrame(p);
}

}  // namespace

// Whoever steers, the slot-1 player is the one moved. A stroke frame sets the speed and returns;
// other frames adjust the drift and then add it to the speed, within 3.
void gmPlyCarrySwimStep(GM_PLY_WORK* steer) {
  GM_PLY_WORK* p = gmPlyOfSlot(1);
  if (!p || !steer) return;
  GM_OBJ_WORK& o = p->obj;
  const CsAxis h{p->swimDrift[0], o.speed.x, 0.1f};
  const CsAxis v{p->swimDrift[1], o.speed.y, 0.2f};
  const uint16_t held = steer->held;
  const bool right = held & kGmPlyRight, left = held & kGmPlyLeft;
  const bool up = held & kGmPlyUp, down = held & kGmPlyDown;
  if (steer->pressed & kCsStrokeButtons) {
    if (right && (up || down)) {
      csStroke(h, 1, 0.5f);
      csStroke(v, up ? -1 : 1, 1.0f);
    } else if (left && (up || down)) {
      csStroke(h, -1, 0.5f);
      csStroke(v, down ? 1 : -1, 1.0f);
    } else if (right || left) {
      // A straight stroke also brakes the other axis by a full 1.0, which straightens the course.
      csStroke(h, right ? 1 : -1, 0.5f);
      csBrake(v, 1.0f);
    } else if (up || down) {
      csBrake(h, 1.0f);
      csStroke(v, down ? 1 : -1, 0.5f);
    } else {
      csStrokeByPitch(p, h, v);
    }
    return;
  }
  if (right) csDrift(h, 1, 0.8f);
  else if (left) csDrift(h, -1, 0.8f);
  else csBrake(h, 0.01f);
  if (down) {
    csDrift(v, 1, 3.0f);
  } else if (up) {
    csDrift(v, -1, 3.0f);
  } else if (std::fabs(o.speed.y) > 0.5f) {
    csBrake(v, 0.02f);
  } else {
    // With neither up nor down held the pair sinks. From rest, the first frame gives drift 0.002
    // and speed 0.005, and the drift added below makes it 0.007.
    p->swimDrift[1] = gmAccelLimit(p->swimDrift[1], 0.002f, 0.2f);
    o.speed.y = gmAccelLimit(o.speed.y, 0.005f, 0.5f);
  }
  o.speed.x = gmAccelLimit(o.speed.x, p->swimDrift[0], 3.0f);
  o.speed.y = gmAccelLimit(o.speed.y, p->swimDrift[1], 3.0f);
}

void gmPlySwimPitchStep(GM_PLY_WORK* p) {
  const GM_OBJ_WORK& o = p->obj;
  // 10430.378 is 32768 / pi, turning radians into angle units where 90 degrees is 0x4000.
  int32_t a = int16_t(int32_t(qxAtan2(o.speed.y, o.speed.x) * 10430.378f));
  if (a > 0x4000 || a < -0x4000) a = -0x8000 - a;
  const bool stroking = p->motion == 114 && (std::fabs(o.speed.x) >= 1.0f || std::fabs(o.speed.y) >= 1.0f);
  int32_t& pitch = p->swimPitch;
  // Tilting is twice as fast as levelling: 0x2000 is reached in 32 frames and takes 64 to undo.
  pitch = stroking ? csApproach(pitch, a, 0x100) : csApproach(pitch, 0, 0x80);
  pitch = std::clamp(pitch, -0x4000, 0x4000);
  if (pitch > 0x3FFE) pitch = 0x4000;
  csPose(p, pitch);
}

// The limit and return step depend on the water: 0x3F00 and 0x100 with both players in it, 0x3000
// and 0x200 with only this one, 0x2000 and 0x300 out of it.
void gmPlyHangPitchStep(GM_PLY_WORK* p) {
  const GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
  int32_t limit = 0x2000, step = 0x300;
  if (csInWater(p)) {
    const bool both = partner && csInWater(partner);
    limit = both ? kGmPlyHangPitchMax : 0x3000;
    step = both ? 0x100 : 0x200;
  }
  int32_t& pitch = p->swimPitch;
  bool moving = false;
  if (partner) {
    const float vx = partner->obj.speed.x;
    // Sideways speed counts only toward this player's own facing, vertical speed counts both ways.
    moving = (gmPlyFacingLeft(p) ? vx < -1.2f : vx > 1.2f) || std::fabs(partner->obj.speed.y) > 1.2f;
  }
  // The pitch rises by 0x100 but falls by the step. After leaving the water at 0x3F00 it drops to
  // 0x3C00 first, then on to 0x2000.
  if (moving) pitch = pitch > limit ? std::max(pitch - step, limit) : std::min(pitch + 0x100, limit);
  else pitch = csApproach(pitch, 0, step);
  // swimPitch stores this player's own share only; the swimmer's is added just for the pose.
  csPose(p, pitch + (partner ? partner->swimPitch : 0));
}

// Pitch 0x1F80 gives 0.5 in either direction, and 0x4000 is capped at 1.
float gmPlyHangLayerWeight(const GM_PLY_WORK* p) {
  return float(std::min(std::abs(p->swimPitch), kGmPlyHangPitchMax)) / float(kGmPlyHangPitchMax);
}

void gmPlyEnterCarrySwim(GM_PLY_WORK* p) {
  if (csOut(p)) return;
  GM_OBJ_WORK& o = p->obj;
  p->action |= kGmPlyAcPose;
  o.moveFlags = (o.moveFlags & ~0x140u) | 0x8010u;
  const int32_t before = p->motion;
  csLoop(p, 112);
  // Coming back from the turn or stroke brings new bubbles, but the screw cue starts only from a
  // motion outside 112 to 114 and when it is not already playing.
  if (before != 112) {
    gmPlyEffSwimBubbles(p);
    GS_SND_CUE* c = p->cues[kGmPlyCueScrew];
    if ((before < 112 || before > 114) && c && !gmPlyCuePlaying(c)) gsSndPlayCue(c, "VntScrew", 0);
  }
  p->mode &= ~kGmPlyMdCoopTurning;
  csMapBox(p, 36);
  p->flapCount = 0;
  p->stateFunc = csFrame;
}

void gmPlyEnterCarrySwimTurn(GM_PLY_WORK* p) {
  if (csOut(p)) return;
  p->action |= kGmPlyAcPose;
  gmPlySetMotion(p, 113);
  gmPlyTurnStart(p);
  p->stateFunc = csTurnFrame;
}

void gmPlyEnterCoopBreathe(GM_PLY_WORK* p) {
  if (csOut(p)) return;
  p->obj.moveFlags |= 0x8010u;
  gmPlySetMotion(p, p->motion == 114 ? 163 : 151);
  gsSndPlayCue(p->obj.cue, "Breathe", 0);
  p->stateFunc = csBreatheFrame;
}

void gmPlyEnterHangSwim(GM_PLY_WORK* p) {
  if (csOut(p)) return;
  GM_OBJ_WORK& o = p->obj;
  p->action |= kCsHangAction;
  gmPlySetMotion(p, 90);
  csLoop(p, 88);
  // The hanging player is placed by the attach, so its own map collision is switched off; bit 0x80
  // comes back when it lets go.
  o.moveFlags = (o.moveFlags & ~(0x80u | 0x400000u | kGmMoveContacts)) | kGmMoveNoMap;
  csLayer(p, true);
  gmPlyCoopCounter(p) = 0;
  gmPlyCoopTimer(p).i = 0;
  p->stateFunc = csHangFrame;
}

void gmPlyEnterHangSwimTurn(GM_PLY_WORK* p) {
  if (csOut(p)) return;
  p->obj.moveFlags &= ~kGmMoveGravity;
  gmPlySetMotion(p, 91);
  gmPlySetMotion(p, 89);
  // Both motion slots run at a third of normal speed, which keeps the mixed layers together.
  if (GM_MODEL* m = p->obj.model) m->motionSpeed[0] = m->motionSpeed[1] = 0.33333334f;
  csLayer(p, true);
  gmPlyCoopCounter(p) |= kCsGripTurns;
  gmPlyCoopTimer(p).i = 0;
  p->turnTable = gmPlyFacingLeft(p) ? kGmPlyHangTurnLeft : kGmPlyHangTurnRight;
  p->turnIndex = 0;
  p->turnLength = 30;
  // When 63 is entered during a turn, the angle reached so far is kept.
  if (!(p->status & kGmPlyStTurning)) p->bodyTurnAngle = 0;
  p->status |= 0x110u;
  p->stateFunc = csHangTurnFrame;
}

void gmPlyEnterHangBreathe(GM_PLY_WORK* p) {
  if (csOut(p)) return;
  p->obj.moveFlags |= 0x8010u;
  gmPlySetMotion(p, 151);
  gsSndPlayCue(p->obj.cue, "Breathe", 0);
  gmPlyCoopTimer(p).i = 0;
  gmPlyCoopCounter(p) = 0;
  p->stateFunc = csHangBreatheFrame;
}
