// Row 4's movement devices: feet kept planted while a motion blends, the
// stride's foot follow, footsteps and thumps, the arm poses with which the
// body shrugs off two quick hits, and the lid that opens over the intro.
#include <algorithm>

#include "framework/gsSnd.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmBossNode.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"

namespace gm::row4 {

namespace {

// Holds several independent devices that keep their state in the boss work and advance by one step
// per call. Planting and foot following move the body to offset the motion of a foot, while the
// footstep and stop tests act when the motion enters a new frame band. The arm poses run from
// gmBossFinalPoseStart through gmBossFinalPoseStep, which blends, moves on to the next table row
// and writes node overrides. The lid works the same way with a single blend of its own.
constexpr int kR4fFootSlot[2] = {kN12, kN20};
constexpr float kR4fStopReach = 96.0f;
constexpr float kR4fLidRateStep = 0.001f;
constexpr float kR4fLidRateMax = 0.5f;
constexpr QX_ANGLE kR4fLidClosed = -14563;

// Bands of the stride motion: first frame and foot.
struct R4fBand {
  float frame;
  int32_t foot;
};
constexpr R4fBand kR4fFollowBands[4] = {{0, 1}, {60, 0}, {142, 1}, {222, 0}};
constexpr R4fBand kR4fStepBands[5] = {{0, 1}, {59, 0}, {140, 1}, {220, 0}, {298, 1}};

// Picks the last band whose first frame has been reached, so the bands must be in rising order:
// frame 150 in kR4fFollowBands gives band 2, foot 1. Without a model the frame counts as 0.
template <size_t N>
int32_t r4fBand(const GM_OBJ_WORK* body, const R4fBand (&bands)[N]) {
  const float f = body->model ? body->model->motionFrame[0] : 0.0f;
  int32_t k = 0;
  for (size_t i = 0; i < N; ++i)
    if (f >= bands[i].frame) k = int32_t(i);
  return k;
}

// Measures the foot from the drawn position and flips the sign when mirrored, so the value reads
// the same for both facings. A node that can't be located gives 0.
float r4fFootX(GM_OBJ_WORK* body, int32_t foot) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  GM_VEC3 at{};
  if (!gmBossNodePos(&b->nodeA, b->nodeIndex[kR4fFootSlot[foot]], &at)) return 0.0f;
  const float x = at.x - b->drawnPos.x;
  return (body->dispFlags & kGmDispMirrorX) ? -x : x;
}

GM_BOSS_NODE_OVERRIDE_ENTRY* r4fOverride(GM_BOSS_FINAL_WORK* b, int slot) {
  const int32_t i = b->overrideIndex[slot];
  return (i >= 0 && i < b->nodeB.capacity && b->nodeB.entries) ? &b->nodeB.entries[i] : nullptr;
}

// Switching on or off also resets the matrix to identity, so a pose or lid matrix has to be
// written afterwards.
void r4fOverrideSet(GM_BOSS_FINAL_WORK* b, int slot, bool on) {
  if (GM_BOSS_NODE_OVERRIDE_ENTRY* e = r4fOverride(b, slot)) {
    e->enabled = on ? 1 : 0;
    e->mode = kGmBossOverrideOnTop;
    e->flags = kGmBossOverrideRelative;
    qxMatrixIdentity(&e->matrix);
  }
}

// Row 0 takes jointNow and row 1 jointMirror; within a row the order is that of the chain built in
// gmBossFinalPoseApply.
constexpr int kR4fArmSlots[2][3] = {{kO26, kO27, kO28}, {kO3, kO4, kO5}};
constexpr int kR4fLidSlots[4] = {kO23, kO24, kO25, kO29};

QX_QUATERNION r4fQuat(const int32_t* angles) {
  QX_QUATERNION q{};
  qxQuatRotationXYZ(&q, angles[0], angles[1], angles[2]);
  return q;
}

// The other arm turns the mirror way.
void r4fMirror(GM_BOSS_FINAL_WORK* b) {
  for (int j = 0; j < 3; ++j) {
    b->jointMirror[j] = b->jointNow[j];
    // Negating y and z while keeping x and w reflects the rotation across the plane x = 0.
    b->jointMirror[j].y = -b->jointMirror[j].y;
    b->jointMirror[j].z = -b->jointMirror[j].z;
  }
}

}  // namespace

// Angles in 16-bit units; every record starts where the one before ended.
const GM_BOSS_FINAL_POSE gmBossFinalPoses[kPoses] = {
    {0, 0.05f, {{1, 0, 0, 0, 0, 5461, 0}, {1, 0, 0, 0, 0, -6371, 0}, {1, 0, 0, 0, 0, -7281, 0}}},
    {10, 0.0f, {{0, 0, 5461, 0, 0, 5461, 0}, {0, 0, -6371, 0, 0, -6371, 0}, {0, 0, -7281, 0, 0, -7281, 0}}},
    {0, 0.2f, {{1, 0, 5461, 0, 0, -10922, 0}, {1, 0, -6371, 0, 0, 0, 0}, {1, 0, -7281, 0, 0, 0, 0}}},
    {0, 0.2f, {{1, 0, -10922, 0, -5461, -16383, 0}, {1, 0, 0, 0, 0, 1820, 0}, {1, 0, 0, 0, 0, 0, 0}}},
    {0, 0.5f, {{0, -5461, -16383, 0, -5461, -18204, 0}, {0, 0, 1820, 0, 0, 1820, 0}, {0, 0, 0, 0, 0, 0, 0}}},
    {0, 0.5f, {{0, -5461, -18204, 0, -5461, -15655, 0}, {0, 0, 1820, 0, 0, 1820, 0}, {0, 0, 0, 0, 0, 0, 0}}},
    {0, 0.5f, {{0, -5461, -15655, 0, -5461, -16383, 0}, {0, 0, 1820, 0, 0, 1820, 0}, {0, 0, 0, 0, 0, 0, 0}}},
    {60, 0.0f, {{0, -5461, -16383, 0, -5461, -16383, 0}, {0, 0, 1820, 0, 0, 1820, 0}, {0, 0, 0, 0, 0, 0, 0}}},
    {0, 0.05f, {{1, -5461, -16383, 0, 0, 0, 0}, {1, 0, 1820, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}}},
};

void gmBossFinalFeetSnapA(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  for (int32_t f = 0; f < 2; ++f) b->footA[f] = r4fFootX(body, f);
}

void gmBossFinalFeetSnapB(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  for (int32_t f = 0; f < 2; ++f) b->footB[f] = r4fFootX(body, f);
}

void gmBossFinalPlantStart(GM_OBJ_WORK* body, int32_t row, int32_t foot) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // The old stance must be measured before the motion changes. footB has to hold the new stance by
  // now, since the first step is taken at the end of this call.
  gmBossFinalFeetSnapA(body);
  gmBossFinalSetMotion(row, body, 0);
  b->compOn = 1;
  b->compRow = row;
  b->compFoot = foot & 1;
  gmBossFinalPlantStep(body);
}

void gmBossFinalPlantStep(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (!b->compOn || b->compRow < 0 || b->compRow >= kMotionRows) return;
  // Moves the body by a share of the foot's shift: from 10 to 30 at a rate of 0.1 is 2 units a
  // call, against the facing. No count is kept here, so every call moves the body while compOn is
  // set.
  const float d = (b->footB[b->compFoot] - b->footA[b->compFoot]) * gmBossFinalMotions[b->compRow].rate;
  body->pos.x += (body->dispFlags & kGmDispMirrorX) ? d : -d;
}

void gmBossFinalFollowSet(GM_OBJ_WORK* body, int32_t foot) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->followFoot = foot;
  b->followEntry = (foot == 0 || foot == 1) ? b->nodeIndex[kR4fFootSlot[foot]] : -1;
  b->followX = b->followPrevX = 0.0f;
  // Makes the next gmBossFinalFollowFoot only take a sample. Otherwise the distance between the
  // two feet would be applied to the body as a jump.
  b->followFirst = 0;
}

int gmBossFinalFollowBand(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  const int32_t k = r4fBand(body, kR4fFollowBands);
  if (kR4fFollowBands[k].foot != b->followFoot) gmBossFinalFollowSet(body, kR4fFollowBands[k].foot);
  // Reports 1 only in the last band, from frame 222 on.
  return k == 3;
}

void gmBossFinalFollowFoot(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  GM_VEC3 at{};
  if (!gmBossNodePos(&b->nodeA, b->followEntry, &at)) return;
  b->followPrevX = b->followX;
  b->followX = at.x - b->drawnPos.x;
  // Takes the foot's drift back out of the body: if the offset goes from 12 to 9, the body moves
  // by +3 and the foot stays put. No mirroring is needed, as both values are plain x differences.
  if (b->followFirst) body->pos.x -= b->followX - b->followPrevX;
  b->followFirst = 1;
}

void gmBossFinalFootstep(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  const int32_t k = r4fBand(body, kR4fStepBands);
  // Remembering the band limits dust, shake and cue to one set per band entered.
  if (k == b->stepBand) return;
  gmBossFinalFootDust(body, kR4fStepBands[k].foot);
  gmCameraShake(0.0f, 4.0f, 0.0f, 0);
  gsSndPlayCue(nullptr, "FinalBoss03", 0);
  b->stepBand = k;
}

int gmBossFinalStopTest(GM_OBJ_WORK* body, int32_t* foot) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // Latched before the band check, so falling behind in mid-stride still counts at the next
  // footfall.
  if (gmBossFinalBehind(body)) b->stopSeen = 1;
  const int32_t k = r4fBand(body, kR4fStepBands);
  if (foot) *foot = kR4fStepBands[k].foot;
  if (k == b->stopBand) return 0;
  b->stopBand = k;
  // The last band, from frame 298, never asks for a stop.
  if (k > 3) return 0;
  if (b->stopSeen) return 1;
  const GM_MAP_COLL& bounds = gmCameraBounds();
  // With a left bound of 0 the mirrored body stops at x 96 or less; with a right bound of 1000 the
  // other facing stops from 904 on.
  if (body->dispFlags & kGmDispMirrorX) return body->pos.x <= float(bounds.left) + kR4fStopReach;
  return body->pos.x >= float(bounds.right) - kR4fStopReach;
}

int gmBossFinalThump(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // A delay of 3 returns 0 three times and the fourth call does all the thumps at once. Both
  // counters are compared with zero only, so they must not start negative.
  if (b->thumpDelay != 0) {
    --b->thumpDelay;
    return 0;
  }
  while (b->thumpCount != 0) {
    --b->thumpCount;
    gmBossFinalFootThump(body, b->thumpFoot);
    gmBossFinalShakeSet(1);
    gsSndPlayCue(nullptr, "FinalBoss03", 0);
  }
  return 1;
}

void gmBossFinalPoseOn(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  for (const auto& arm : kR4fArmSlots)
    for (int slot : arm) r4fOverrideSet(b, slot, true);
  for (int j = 0; j < 3; ++j) {
    qxQuatIdentity(&b->jointNow[j]);
    qxQuatIdentity(&b->jointMirror[j]);
  }
  b->flags |= kBfPoseOverride;
}

void gmBossFinalPoseOff(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  for (const auto& arm : kR4fArmSlots)
    for (int slot : arm) r4fOverrideSet(b, slot, false);
  b->flags &= ~kBfPoseOverride;
}

void gmBossFinalPoseStart(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // Has to come before gmBossFinalPoseSet, since it resets the override matrices that the first
  // pose fills.
  gmBossFinalPoseOn(body);
  b->poseSteps = 0;
  gmBossFinalPoseSet(body, 0);
  b->flags |= kBfPoseRun | kBfArmStrike;
}

void gmBossFinalPoseSet(GM_OBJ_WORK* body, int32_t pose) {
  if (pose < 0 || pose >= kPoses) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  const GM_BOSS_FINAL_POSE& p = gmBossFinalPoses[pose];
  b->poseFrac = 0.0f;
  // Columns 1 to 3 are the start angles and 4 to 6 the end angles; column 0 is not read here.
  for (int j = 0; j < 3; ++j) b->jointFrom[j] = r4fQuat(&p.joint[j][1]);
  // A row with a hold time stands still at its start angles; a hold of 0 means a blend at the
  // row's rate.
  if (p.hold == 0) {
    b->poseBlending = 1;
    b->poseHold = 0;
    b->poseRate = p.rate;
    for (int j = 0; j < 3; ++j) b->jointTo[j] = r4fQuat(&p.joint[j][4]);
  } else {
    b->poseBlending = 0;
    b->poseHold = p.hold;
    for (QX_QUATERNION& q : b->jointTo) qxQuatIdentity(&q);
  }
  for (int j = 0; j < 3; ++j) b->jointNow[j] = b->jointFrom[j];
  r4fMirror(b);
  gmBossFinalPoseApply(body);
}

int gmBossFinalPoseBlend(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (b->poseBlending) {
    // Capped at 1 so the blend ends exactly on the target; a rate of 0.5 gets there in two calls.
    b->poseFrac = std::min(b->poseFrac + b->poseRate, 1.0f);
    for (int j = 0; j < 3; ++j) qxQuatSlerp(&b->jointNow[j], &b->jointFrom[j], &b->jointTo[j], b->poseFrac);
    r4fMirror(b);
    gmBossFinalPoseApply(body);
    return b->poseFrac >= 1.0f;
  }
  // Tested before the decrement, so a hold of 10 reports done on the eleventh call.
  const bool done = b->poseHold == 0;
  if (!done) --b->poseHold;
  gmBossFinalPoseApply(body);
  return done;
}

int gmBossFinalPoseStep(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (!gmBossFinalPoseBlend(body)) return 0;
  // After the last row the index stays there and the call returns 1; until then a finished row
  // starts the next one in the same call.
  if (b->poseSteps + 1 >= kPoses) {
    b->poseSteps = kPoses - 1;
    return 1;
  }
  ++b->poseSteps;
  gmBossFinalPoseSet(body, b->poseSteps);
  return 0;
}

void gmBossFinalPoseApply(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  const QX_QUATERNION* joints[2] = {b->jointNow, b->jointMirror};
  for (int arm = 0; arm < 2; ++arm) {
    QX_MATRIX chain;
    qxMatrixIdentity(&chain);
    for (int j = 0; j < 3; ++j) {
      QX_MATRIX m;
      qxMatrixRotationQuat(&m, &joints[arm][j]);
      // Each override gets only its own joint's rotation, while the running product goes to
      // armChain, ending as third * second * first.
      if (GM_BOSS_NODE_OVERRIDE_ENTRY* e = r4fOverride(b, kR4fArmSlots[arm][j])) e->matrix = m;
      QX_MATRIX next;
      qxMatrixMultiply(&next, &m, &chain);
      chain = next;
    }
    b->armChain[arm] = chain;
  }
}

void gmBossFinalLidOn(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  for (int slot : kR4fLidSlots) r4fOverrideSet(b, slot, true);
}

void gmBossFinalLidOff(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  for (int slot : kR4fLidSlots) r4fOverrideSet(b, slot, false);
}

void gmBossFinalLidInit(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  // The closed angle is about -80 degrees around x, and the blend runs from there to no rotation.
  qxQuatFromAxisAngle(&b->lidFrom, 1.0f, 0.0f, 0.0f, kR4fLidClosed);
  qxQuatIdentity(&b->lidTo);
  b->lidFrac = 0.0f;
  b->lidRate = 0.0f;
}

int gmBossFinalLidStep(GM_OBJ_WORK* body, int advance) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (advance) {
    // The rate itself grows, so the lid speeds up: after n advancing calls the fraction is 0.001 *
    // n(n + 1) / 2, which is 0.99 at 44 and full at 45. Without advance the current angle is just
    // written again.
    b->lidRate = std::min(b->lidRate + kR4fLidRateStep, kR4fLidRateMax);
    b->lidFrac = std::min(b->lidFrac + b->lidRate, 1.0f);
  }
  QX_QUATERNION q;
  qxQuatSlerp(&q, &b->lidFrom, &b->lidTo, b->lidFrac);
  if (GM_BOSS_NODE_OVERRIDE_ENTRY* e = r4fOverride(b, kO23)) qxMatrixRotationQuat(&e->matrix, &q);
  if (GM_BOSS_NODE_OVERRIDE_ENTRY* e = r4fOverride(b, kO29)) qxMatrixTranslation(&e->matrix, 0.0f, 0.0f, 0.0f);
  return b->lidFrac >= 1.0f;
}

}  // namespace gm::row4
