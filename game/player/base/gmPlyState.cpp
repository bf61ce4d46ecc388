/*
 * Moves a player from one numbered state to another and undoes what the old one left behind.
 * gmPlySwitchState runs the clean-ups for the ranges being left and then records the new state;
 * gmPlyChangeState adds the entry function from the player's state table. The resets mask the
 * shared flag words, the turns pair the mirrored facing with a body angle, and the two pose
 * functions stand around the model draw. Slot look-ups share one small table.
 */
#include "game/manager/play/gmGameCamera.h"
#include "game/player/base/gmPlyState.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/kyTrace.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/player/base/gmPlyCoopLink.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyTables.h"
#include "platform/plCallLog.h"
#include "platform/plDebug.h"

namespace {

GM_PLY_WORK* plySlots[3];

// A starting turn runs from near 0 to the half turn 0x8000 with the facing still unflipped. The
// skid tables hold the same angles half a turn on and end at 0, because the skid flips the facing
// first.
constexpr uint16_t kTurnStartLeft[10] = {0x10a9, 0x2152, 0x31fb, 0x42a4, 0x534d, 0x63f6, 0x74a0, 0x786a, 0x7c34, 0x8000};
constexpr uint16_t kTurnStartRight[10] = {0xef57, 0xdeae, 0xce05, 0xbd5c, 0xacb3,
                                          0x9c0a, 0x8b60, 0x8796, 0x83cc, 0x8000};
constexpr uint16_t kSkidLeft[10] = {0x90a9, 0xa152, 0xb1fb, 0xc2a4, 0xd34d, 0xe3f6, 0xf4a0, 0xf86a, 0xfc34, 0x0000};
constexpr uint16_t kSkidRight[10] = {0x6f57, 0x5eae, 0x4e05, 0x3d5c, 0x2cb3, 0x1c0a, 0x0b60, 0x0796, 0x03cc, 0x0000};

bool inRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
// True just when the range is really left: 62 to 64 stays inside 46..100 and triggers no release.
bool leaves(int32_t c, int32_t n, int32_t lo, int32_t hi) { return inRange(c, lo, hi) && !inRange(n, lo, hi); }

bool plyStageBelowCampaign() { return !gmStageIsCampaign(gmStageNo); }
bool plyTwoLane() { return (gmStageFlags & kGmPlyTwoLaneStage) != 0; }

void plyPoseIdentity(GM_PLY_WORK* p) { qxMatrixIdentity(&p->poseMatrix); }

void plyPoseClear(GM_PLY_WORK* p) {
  p->action &= ~kGmPlyAcPose;
  plyPoseIdentity(p);
  p->obj.dispFlags &= ~0x400000u;
}

void plyExtraDispClear(GM_PLY_WORK* p) {
  p->obj.moveFlags &= ~kGmMoveNoMoveCb;
  p->obj.disp = GM_VEC3{};
}

GM_MODEL* plyModel(GM_PLY_WORK* p) { return p->obj.model; }

// The movement flags after a reset: kept bits, set bits, then the cart and
// special-stage corrections.
void plyMoveFlagsReset(GM_PLY_WORK* p, uint32_t keep, uint32_t set) {
  // Bits in neither word are cleared. Both resets set 0x40000, so the corrections that take it out
  // again have to follow this line.
  uint32_t& m = p->obj.moveFlags;
  m = (m & keep) | set;
  if (p->status & kGmPlyStCart) {
    m &= ~0x40000u;
  } else if (gmGameFlags & kGmGfSpecial) {
    m &= ~0x40000u;
    m |= 0x20001000u;
  }
}

// The request can only move the player to the front lane; without bit 0x80 the present lane stays.
void plyLaneFromPending(GM_PLY_WORK* p) {
  if (p->pendingLane & 0x80) p->obj.flags |= kGmObjLayer1;
}

// Runs while p->state still holds the state being left. The ranges overlap on purpose of the tests
// below: leaving 62 passes the 62..64 block and the 58..64 block, each undoing its own part.
void plyCoopRelease(GM_PLY_WORK* p, int32_t c, int32_t n) {
  gmPlyCoopFreezeEnd(p);
  if (p->mode & kGmPlyMdCoopHold) {
    gmPlyResetCoopBoxes(p);
    gmPlySetBodyResistance(p);
    p->mode &= ~0x1000u;
    // States 30 and 23 go on with the 0x1000 bit, so it is raised again for them after the general
    // clear.
    if (n == 30 || n == 23) p->mode |= 0x1000u;
    gmPlyLeadCueStop(p);
    uint32_t& kindFlags = p->obj.word[0].u;
    if (p->kind == 0 && (kindFlags & kGmPlyKfBorrowedBarrier)) {
      p->status &= ~kGmPlyStBarrier;
      kindFlags &= ~kGmPlyKfBorrowedBarrier;
    }
  }
  if (inRange(c, 62, 64)) {
    p->action &= ~(0x20000000u | kGmPlyAcPose);
    if (GM_MODEL* m = plyModel(p)) m->flags &= ~kGmModelBothSlots;
    if (p->slot == 0) plyExtraDispClear(p);
  }
  if (inRange(c, 58, 61) && p->slot == 0) plyExtraDispClear(p);
  p->mode &= ~(0x4u | 0x8u | 0x200u | 0x400u | 0x800u);
  p->mode |= kGmPlyMdLeftCoop;
  if (c == 58 || c == 60) {
    if (GM_MODEL* m = plyModel(p)) {
      m->poseWeight = 0.0f;
      m->flags &= ~kGmModelBothSlots;
    }
  }
  if (inRange(c, 58, 64)) {
    if (p->kind == 0) {
      p->obj.moveFlags &= ~kGmMoveNoMap;
    } else {
      // Kinds other than 0 get a fixed rectangle back, 12 wide and 25 high, together with ground
      // speed and an upright pose.
      p->obj.mapBox[0] = -6;
      p->obj.mapBox[1] = -12;
      p->obj.mapBox[2] = 6;
      p->obj.mapBox[3] = 13;
      p->obj.moveFlags |= kGmMoveGroundSpeed;
      p->action &= ~kGmPlyAcPose;
      plyPoseIdentity(p);
      p->swimPitch = 0;
    }
  }
  if (inRange(c, 76, 97)) {
    gmPlyCoopFreezeEnd(p);
    gmPlyHookSpawnCameraLimit(15);
    gmPlyCameraZoomReset((gmGameFlags & kGmGfOnline) && plyStageBelowCampaign() ? 1 : 0);
    gmPlyDoubleReleaseEnemies(p);
    // Leaving a double move makes the player an ordinary one again: not defeated, no invincible
    // time left, held by the map and gravity, and with an attack box that hits nothing.
    p->obj.flags &= ~kGmObjDefeated;
    p->invincibleTimer = 0.0f;
    p->obj.moveFlags &= ~kGmMoveNoMap;
    p->obj.moveFlags |= kGmMoveGravity;
    gmPlySetBodyResistance(p);
    p->box[kGmPlyBoxAttack].attackMask = 0;
  }
}

}  // namespace

GM_PLY_WORK* gmPlyOfSlot(int slot) { return slot >= 0 && slot < 3 ? plySlots[slot] : nullptr; }

GM_OBJ_WORK* gmRivalPlayer() { return plySlots[2] ? &plySlots[2]->obj : nullptr; }

void gmPlySlotSet(int slot, GM_PLY_WORK* p) {
  if (slot < 0 || slot >= 3) return;
  plySlots[slot] = p;
  // The object table shared with the rest of the game follows for slots 0 and 1; the rival is
  // reached through plySlots alone.
  if (slot < 2) gmPlayerObjects[slot] = p ? &p->obj : nullptr;
}

GM_PLY_WORK* gmPlyOtherPlayer(const GM_PLY_WORK* p) {
  if (!p) return nullptr;
  if (p->slot == 1) return plySlots[0];
  if (p->slot == 0 && gmStageNo < 28) return plySlots[1];
  return nullptr;
}

float gmPlyLaneDepth(int front) { return front ? gmDepthPlayfieldFront() : gmDepthPlayfieldBack(); }

// The order matters: the clean-ups compare the old state c with the new n, and some of them reset
// flags that the entry function may set again. The refusal comes first, so a bad number changes
// nothing.
int gmPlySwitchState(GM_PLY_WORK* p, int32_t n) {
  if (n < 0 || n >= kGmPlyStates) {
    plDebugOutput(("player: state " + std::to_string(n) + " refused\n").c_str());
    return 0;
  }
  const int32_t c = p->state;
  // A player whose holder still exists is released before the clean-ups, which also zeroes two of
  // its angles.
  if (gmObjGet(p->holder)) gmPlyStateExit(p);
  if (leaves(c, n, 46, 100)) plyCoopRelease(p, c, n);
  // Smoothing ends with the switch, even when the state stays the same; a state that wants it has
  // to turn it on again.
  gmPlySmoothPose(p, 0);
  if (leaves(c, n, 151, 154)) plyPoseClear(p);
  if (c == 146 && n != 146) {
    plyPoseClear(p);
    p->mode &= ~0x200000u;
  }
  // The alternative rebound survives into states 19 and 20 and into those whose attributes carry
  // check bit 0x10. Without an attribute table it is dropped for the rest.
  const bool keeps100 = p->attrTbl && (p->attrTbl[n].checkMask & 0x10);
  if (!keeps100 && n != 19 && n != 20) p->mode &= ~kGmPlyMdAltRebound;
  if (leaves(c, n, 44, 45)) p->mode &= ~0x80u;
  // The pose may pass from 158 on to 159, but not back from 159 to 158.
  if ((c == 158 && n != 158 && n != 159) || (c == 159 && n != 159)) plyPoseClear(p);
  if (c == 157 && n != 157) {
    if (n != 46 && n != 50) p->obj.pos.z = gmPlyLaneDepth((p->obj.flags & kGmObjLayer1) != 0);
    p->obj.angle[1] = 0;
  }
  if (c == 160 && n != 160 && p->slot < 2 && (gmGameFlags & kGmGfVibration)) gmPadVibStop(p->slot);
  if (leaves(c, n, 44, 45)) {
    gmPlyStateReset(p);
    if (GM_PLY_WORK* other = gmPlyOtherPlayer(p)) {
      // The player comes back on the other player's lane. The depth below is taken from this bit,
      // so it has to be copied first.
      p->obj.flags = (p->obj.flags & ~kGmObjLayer1) | (other->obj.flags & kGmObjLayer1);
    }
    p->mode &= ~0x80u;
    if (plyTwoLane()) p->obj.pos.z = gmPlyLaneDepth((p->obj.flags & kGmObjLayer1) != 0);
  }
  if (c == 29 && n != 29) p->obj.moveFlags |= kGmMoveGravity;
  if (leaves(c, n, 34, 39)) {
    p->action &= ~kGmPlyAcPose;
    plyPoseIdentity(p);
    p->obj.groundSpeed = 0.0f;
    p->obj.moveFlags |= kGmMoveGroundSpeed;
    p->swimPitch = 0;
  }
  p->prevState = c;
  p->state = n;
  // The rival's fight states (163 to 199) are a boss's states: traced as
  // the bosses' are, once a change.
  if (p->slot == kGmPlyRivalSlot && n != c && n >= kGmPlyRivalStateFirst && n <= kGmPlyRivalStateLast)
    kyTrace("rival state %d -> %d", int(c), int(n));
  if (!(p->mode & kGmPlyMdAttackKept)) p->box[kGmPlyBoxAttack].flags &= ~kGmHitActive;
  // The two turn kinds end differently. A started turn has not flipped the facing yet, so the flip
  // is made up for here; a skid flipped it at its start, so dropping the rest of the turn is
  // enough.
  if (p->status & kGmPlyStKeepHalfTurn) {
    p->obj.dispFlags ^= kGmDispMirrorX;
    p->status &= ~(kGmPlyStMotionAfterTurn | kGmPlyStKeepHalfTurn | kGmPlyStTurning);
    p->bodyTurnAngle = p->bodyTurnStep = 0;
  } else if (p->status & kGmPlyStMotionAfterTurn) {
    p->status &= ~(kGmPlyStMotionAfterTurn | kGmPlyStKeepHalfTurn | kGmPlyStTurning);
    p->turnTable = nullptr;
    p->bodyTurnAngle = p->bodyTurnStep = 0;
  }
  return 1;
}

int gmPlyChangeState(GM_PLY_WORK* p, int32_t n) {
  if (!gmPlySwitchState(p, n)) return 0;
  // The table is read after the switch, since leaving 44 or 45 can replace it. A result of 0 does
  // not prove a refusal: a state without an entry function has still been switched to.
  if (p->stateTbl && p->stateTbl[n]) {
    p->stateTbl[n](p);
    return 1;
  }
  return 0;
}

void gmPlyToStateZero(GM_PLY_WORK* p) { gmPlyChangeState(p, 0); }

// Puts the movement back to rest with the tables and parameters of the present kind and form. The
// masks name the bits that survive, so a new flag is cleared or kept here according to its place
// in them.
void gmPlyStateReset(GM_PLY_WORK* p) {
  p->stateTbl = gmPlyStateTable(p->kind, p->form);
  gmPlyLoadParams(p);
  GM_OBJ_WORK& o = p->obj;
  o.groundSpeed = 0.0f;
  o.speed = GM_VEC3{};
  o.angle[0] = o.angle[1] = o.angle[2] = 0;
  // On two-lane stages the depth belongs to the lane and must not fall to 0.
  if (!(p->action & kGmPlyAcKeepDepth) && !plyTwoLane()) o.pos.z = 0.0f;
  o.rideOn = GM_OBJ_HANDLE{};
  if (!(p->action & kGmPlyAcKeepHolder)) {
    p->holder = GM_OBJ_HANDLE{};
    p->holderOffset[0] = p->holderOffset[1] = 0;
    p->holderCameraOffset[0] = p->holderCameraOffset[1] = 0;
    p->action &= 0xfbffff07u;
  }
  p->keptSpeedCap = 0.0f;
  p->takeOffHeight = 0.0f;
  for (float& r : p->reaction) r = 0.0f;
  plyLaneFromPending(p);
  p->status &= 0xfff6d950u;
  p->action &= 0xddbf77fcu;
  p->mode &= 0xfefff7fdu;
  o.dispFlags &= ~0x130u;
  o.flags &= ~kGmObjDefeated;
  o.flags |= kGmObjNoCull;
  plyMoveFlagsReset(p, 0xd7ff0ce0u, 0x402e00c0u);
  p->springTimer = 0.0f;
  if (GM_MODEL* m = plyModel(p)) m->blendStep = 0.25f;
}

void gmPlyStateExit(GM_PLY_WORK* p) {
  p->holder = GM_OBJ_HANDLE{};
  p->holderOffset[0] = p->holderOffset[1] = 0;
  p->holderCameraOffset[0] = p->holderCameraOffset[1] = 0;
  for (float& r : p->reaction) r = 0.0f;
  p->obj.angle[0] = p->obj.angle[1] = 0;
  // The enemy chain of gmPlyEnemyScore ends with the exit too, so the next defeat does not go on
  // from this player's old count.
  if (p->slot < 2) gmMainState.defeatChain[p->slot] = 0;
  if (!plyStageBelowCampaign()) p->cameraShift[0] = p->cameraShift[1] = 0;
  gmCameraResetOffset();
  if (p->pendingLane & 0x80) {
    p->obj.flags |= kGmObjLayer1;
    // The lane request is used up here, whereas gmPlyStateReset applies it and leaves it pending.
    p->pendingLane = 0;
  }
  p->status &= 0xfff7dd50u;
  p->springTimer = 0.0f;
  p->mode &= ~0x1000000u;
  p->action &= 0xdbfc3f0fu;
  p->extra &= 0xfffffd39u;
  p->obj.dispFlags &= ~0x120u;
  plyMoveFlagsReset(p, 0xd7ff0cffu, 0x402600c0u);
  if (p->kind == 1) p->partnerFlightTimer = 300;
}

void gmPlyFullReset(GM_PLY_WORK* p) {
  p->status &= ~0x401800u;
  gmPlyObjRestartValues();
  p->mode &= 0xdfe3e071u;
  p->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  p->extra &= 0xfff80dffu;
  p->action &= 0xd3ffd80bu;
  // Emptied before the two calls below, or either would send the player to the front lane on an
  // old request.
  p->pendingLane = p->pendingLane2 = 0;
  p->idleInput = 0;
  gmPlyStateReset(p);
  // Coming second, the exit drops the holder even where the reset was told to keep it, and its
  // movement flags are the final ones.
  gmPlyStateExit(p);
}

void gmPlyTurnAround(GM_PLY_WORK* p, uint16_t step) {
  // In the special stage turning is refused until the player in slot 0 has kGmPlyStSpecialOff.
  if (gmGameFlags & kGmGfSpecial) {
    const GM_PLY_WORK* lead = plySlots[0];
    if (!lead || !(lead->status & kGmPlyStSpecialOff)) return;
  }
  if (!(p->status & kGmPlyStTurning)) p->bodyTurnAngle = 0;
  gmPlyFlipFacing(p);
  p->status |= kGmPlyStTurning;
  // Flipping the facing and adding half a turn cancel out, so the body starts from the look it
  // had. In the middle of a turn 0x2000 wraps to 0xa000, which needs the 16-bit cast.
  p->bodyTurnAngle = static_cast<uint16_t>(p->bodyTurnAngle - 0x8000);
  p->bodyTurnStep = step;
  p->turnTable = nullptr;
}

void gmPlyTurnStart(GM_PLY_WORK* p) {
  if (!(p->status & kGmPlyStTurning)) p->bodyTurnAngle = 0;
  // The facing is read but not flipped; kGmPlyStKeepHalfTurn records that the flip is still owed.
  p->turnTable = gmPlyFacingLeft(p) ? kTurnStartLeft : kTurnStartRight;
  p->turnIndex = 0;
  p->turnLength = 10;
  p->status |= kGmPlyStTurning | kGmPlyStKeepHalfTurn;
}

void gmPlySkidTurn(GM_PLY_WORK* p) {
  int32_t r = 0;
  // In a skid that cuts into another, p->motion is already a skid motion, so the motion to return
  // to is kept from the first one.
  if (p->status & kGmPlyStMotionAfterTurn) r = p->turnIndex;
  else p->motionAfterTurn = p->motion;
  // Chosen before the flip below, which would otherwise pick the other side's table.
  const uint16_t* table = gmPlyFacingLeft(p) ? kSkidLeft : kSkidRight;
  if (!(p->status & kGmPlyStTurning)) p->bodyTurnAngle = 0;
  gmPlyFlipFacing(p);
  p->turnTable = table;
  p->status |= kGmPlyStMotionAfterTurn | kGmPlyStTurning;
  p->turnIndex = 0;
  p->turnLength = 10;
  gmPlySetMotion(p, (p->motion == 42 || p->motion == 43) ? 43 : 41);
  if (r != 0) {
    // A skid broken off at index 3 starts the opposite one at 7, with the motion on frame 7 to
    // match, so the body does not jump back to the beginning.
    p->turnIndex = 10 - r;
    if (GM_MODEL* m = plyModel(p)) m->motionFrame[0] = static_cast<float>(10 - r);
  }
}

void gmPlySmoothPose(GM_PLY_WORK* p, int on) {
  if (!plyStageBelowCampaign() || gmStageZone(gmStageNo) == 4) return;
  const uint32_t kFlag = 0x4000000;
  GM_MODEL* m0 = &p->models[0];
  GM_MODEL* m2 = &p->models[2];
  if (on) {
    m0->flags |= kFlag;
    if (p->kind == 1) m2->flags |= kFlag;
    // The drawn angles start from the real ones only when neither smoothing nor its return (0x10,
    // 0x20) is running; otherwise they go on from what is on screen.
    if (!(p->mode & 0x30u)) {
      p->footLowering = 0.0f;
      for (int i = 0; i < 3; ++i) p->drawnAngle[i] = p->obj.angle[i];
    }
    p->mode |= 0x10u;
    return;
  }
  m0->flags &= ~kFlag;
  if (p->kind == 1) m2->flags &= ~kFlag;
  // Turning off with the drawn pose still apart from the real one starts a return of 8 time units
  // instead of a jump.
  if (p->mode & 0x10u) {
    bool differs = p->footLowering != 0.0f;
    for (int i = 0; i < 3; ++i) differs = differs || p->drawnAngle[i] != p->obj.angle[i];
    if (differs) {
      p->poseReturnTimer = 8.0f;
      p->mode |= 0x20u;
    }
  }
  p->mode &= ~0x10u;
}

// The real angles are saved even when no smoothing runs. The same array has to go to
// gmPlyPoseAfterDraw, and the 0x30 flags must last until then, or the real angles would not come
// back.
void gmPlyPoseBeforeDraw(GM_PLY_WORK* p, uint16_t saved[3]) {
  for (int i = 0; i < 3; ++i) saved[i] = p->obj.angle[i];
  if (!(p->mode & 0x30u)) return;
  if (!(p->obj.dispFlags & 0x1010u)) {
    for (int i = 0; i < 3; ++i) p->drawnAngle[i] = gmAngleApproach(p->drawnAngle[i], p->obj.angle[i], 0x400);
  }
  if (p->mode & 0x20u) {
    const float step = gmObjSys.timeStep;
    // The foot offset nears 0 from either side without crossing it: 0.5 with a time step of 1
    // becomes 0.
    if (p->footLowering > 0.0f) p->footLowering = std::max(0.0f, p->footLowering - step);
    else if (p->footLowering < 0.0f) p->footLowering = std::min(0.0f, p->footLowering + step);
    p->poseReturnTimer = std::max(0.0f, p->poseReturnTimer - step);
  }
  // Cleared before the draw, so that afterwards the bit tells whether it was raised in between;
  // then the drawn pose jumps to the real one.
  p->mode &= ~0x8000000u;
  for (int i = 0; i < 3; ++i) p->obj.angle[i] = p->drawnAngle[i];
}

void gmPlyPoseAfterDraw(const uint16_t saved[3], GM_PLY_WORK* p) {
  if (!(p->mode & 0x30u)) return;
  for (int i = 0; i < 3; ++i) p->obj.angle[i] = saved[i];
  if (p->mode & 0x8000000u) {
    for (int i = 0; i < 3; ++i) p->drawnAngle[i] = saved[i];
    p->footLowering = 0.0f;
  }
  if (p->mode & 0x20u) {
    bool settled = p->footLowering == 0.0f;
    for (int i = 0; i < 3; ++i) settled = settled && p->drawnAngle[i] == saved[i];
    // The return ends early once foot and angles agree. When the time runs out first, the
    // remaining difference is dropped at the next draw, unless smoothing is on again.
    if ((p->obj.dispFlags & 0x20u) || p->poseReturnTimer <= 0.0f || settled) p->mode &= ~0x20u;
  }
}
