// Row 4's defeat (state 11): explosions over the core, six parts flung off
// while the others stay, the fall with its dying bounce, and the end signal
// once the wreck has dropped out of view behind the lead.
#include <algorithm>
#include <cstdint>

#include "framework/gsSnd.h"
#include "framework/kyRand.h"
#include "game/bosses/common/gmBossObj.h"
#include "game/bosses/common/gmBossPinChild.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "shell/gmMathUtil.h"

namespace gm::row4 {

namespace {

// Runs the defeat as a chain of steps: gmBossFinalDefeatEnter points b->step at r4yBlast, which
// hands over to r4yFall, which clears the step once the wreck is gone. Both steps share b->timer
// and keep the defeat emitter running. At the hand-over the loose nodes first get entries in
// nodeB, and only then are pin children made from those indices, so that order matters. From there
// each flung part runs on its own matrix callback, first waiting, then flying.
constexpr int32_t kR4yBlast = 40;
constexpr int32_t kR4yFall = 90;
constexpr int32_t kR4yPartLife = 180;
constexpr int32_t kR4yBounces = 8;
constexpr int32_t kR4yBounceStep = 0x2AAA;
constexpr float kR4yBounceSize = 0.25f;
constexpr int32_t kR4yScore = 1000;
constexpr float kR4yEmitRange = 160.0f;
constexpr int16_t kR4yGoneMargin = 80;
constexpr uint16_t kR4yRumble = 0x4000;
constexpr float kR4yRumbleFrames = 120.0f;
constexpr float kR4yFlingSpeed = 3.0f;
constexpr float kR4yDegree = 182.04443f;
constexpr QX_ANGLE kR4ySpinStep = 546;

// The 22 nodes that come loose, their override modes and flags, and the six
// that fly off: an index into the 22, its delay and the table-A node it
// starts from.
constexpr int32_t kR4yLooseNodes[kLooseNodes] = {26, 3, 7, 15, 27, 4, 28, 5, 8, 16, 9,
                                                 17, 10, 22, 14, 21, 11, 18, 12, 20, 13, 19};
struct R4yPart {
  // Indexes kR4yLooseNodes and b->looseIndex alike, so 16 means node 11.
  int32_t loose;
  int32_t delay;
  int source;
};
constexpr R4yPart kR4yParts[6] = {{0, 10, kN28}, {1, 30, kN5}, {2, 80, kN7}, {3, 90, kN15}, {16, 80, kN11}, {17, 90, kN18}};

struct R4yPartWork {
  // Has to stay the first member, because the object pointer is cast straight to R4yPartWork.
  GM_BOSS_LINK_WORK link;  // its spin and frame counter drive the shared spinning step
};

// These are the same six nodes that kR4yParts reaches through its loose indices, so a change to
// one list needs the same change in the other.
bool r4yPlain(int32_t node) { return node == 26 || node == 3 || node == 7 || node == 15 || node == 11 || node == 18; }

void r4yPartWait(GM_OBJ_WORK* o) {
  auto* p = reinterpret_cast<R4yPartWork*>(o);
  // With a delay of 10, ten calls only count down and the eleventh lets the part go.
  if (p->link.frames > 0) {
    --p->link.frames;
    return;
  }
  // Following the node comes before the fling, because the fling compares the part's x with its
  // parent's to choose a direction.
  gmBossPinChildFollowNode(o);
  gmBossFinalFling(o);
  p->link.pin.enabled = 1;
  p->link.frames = kR4yPartLife;
  if (GM_EFF_WORK* e = gmEffSpawn(7, nullptr)) e->obj.pos = GM_VEC3{o->pos.x, o->pos.y, o->pos.z + 64.0f};
  p->link.pin.matrixCb = gmBossLinkFly;
  gmBossPinChildBuildMatrix(o);
}

// Twice a random axis turned by three degrees.
void r4yPartSpin(QX_QUATERNION* spin) {
  qxQuatIdentity(spin);
  for (int k = 0; k < 2; ++k) {
    const float h = std::clamp(float(kyRand()) / 32768.0f * 2.0f - 1.0f, -1.0f, 1.0f);
    const QX_ANGLE azimuth = qxTruncInt(float(kyRand()) / 32768.0f * 360.0f * kR4yDegree);
    QX_VECTOR axis;
    gmDirFromAngle(&axis, azimuth, h);
    QX_QUATERNION q;
    qxQuatFromAxisAngle(&q, axis.x, axis.y, axis.z, kR4ySpinStep);
    qxQuatMultiply(spin, spin, &q);
  }
}

// Gives null for a node that found no room in nodeB, and both loops in r4yPartsLoose skip it.
GM_BOSS_NODE_OVERRIDE_ENTRY* r4yLoose(GM_BOSS_FINAL_WORK* b, int32_t i) {
  const int32_t at = b->looseIndex[i];
  return at >= 0 && at < b->nodeB.capacity ? &b->nodeB.entries[at] : nullptr;
}

void r4yPartsLoose(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  for (int32_t i = 0; i < kLooseNodes; ++i) {
    GM_BOSS_NODE_OVERRIDE_ENTRY* e = r4yLoose(b, i);
    if (!e) continue;
    const bool plain = r4yPlain(kR4yLooseNodes[i]);
    e->mode = plain ? kGmBossOverrideReplace : kGmBossOverrideOnTop;
    e->flags = plain ? kGmBossOverrideKeepScale : kGmBossOverrideRelative;
    qxMatrixIdentity(&e->matrix);
    e->enabled = 1;
  }
  // The loop above enabled these six entries too. They go off again here, and pin.enabled is
  // raised when r4yPartWait releases the part; if no pin child can be made, the entry stays off.
  for (const R4yPart& part : kR4yParts) {
    GM_BOSS_NODE_OVERRIDE_ENTRY* e = r4yLoose(b, part.loose);
    if (!e) continue;
    e->enabled = 0;
    GM_BOSS_PIN_CHILD_WORK* pin = gmBossPinChildCreate(body, &b->nodeB, b->looseIndex[part.loose], &b->nodeA,
                                                       b->nodeIndex[part.source], sizeof(R4yPartWork));
    if (!pin) continue;
    auto* p = reinterpret_cast<R4yPartWork*>(pin);
    qxMatrixIdentity(&pin->matrix);
    p->link.frames = part.delay;
    r4yPartSpin(&p->link.spin);
    pin->eff.obj.moveFlags |= 0x1200u;
    qxQuatIdentity(&pin->rotation);
    pin->matrixCb = r4yPartWait;
  }
  b->flags |= kBfPartsLoose;
}

bool r4yGone(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  GM_OBJ_WORK* core = gmBossFinalCoreOf(body);
  const float x = core ? core->pos.x : body->pos.x;
  if (!gmViewIsOutside(x, b->groundY, kR4yGoneMargin, 0, 0, 0, 0)) return false;
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  // Being out of view is not enough: the wreck must also be level with the lead or at a smaller x.
  // With no lead the view test alone decides.
  return !lead || x <= lead->obj.pos.x;
}

void r4yFall(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalEmitterStep(&b->defeat);
  // A timer of 90 returns 89 times and goes on at the 90th call; at 0 it no longer holds anything
  // back.
  if (b->timer > 0 && --b->timer > 0) return;
  // Done once, guarded by kBfFalling, which must be clear on entry or the new box and the bounce
  // count are skipped. The ground flag is first looked at on the next call.
  if (!(b->flags & kBfFalling)) {
    body->mapBox[0] = -32;
    body->mapBox[1] = -128;
    body->mapBox[2] = 32;
    body->mapBox[3] = -32;
    body->moveFlags = (body->moveFlags & ~0x101u) | 0x90u;
    b->bounces = kR4yBounces;
    b->flags |= kBfFalling;
    return;
  }
  if ((body->moveFlags & kGmMoveGround) && b->bounces > 0) {
    // The angle moves a sixth of a turn per grounded frame while the size shrinks: with 8 bounces
    // left the offset is 0, with 7 it is sin 60 * 7 * 0.25, about 1.5, and with 4 about -0.87.
    body->drawOffset.y =
        qxSinAngle(QX_ANGLE((kR4yBounces - b->bounces) * kR4yBounceStep)) * float(b->bounces) * kR4yBounceSize;
    --b->bounces;
  }
  // kBfLanded keeps the burst, cue, flash and rumble to the first grounded frame.
  if ((body->moveFlags & kGmMoveGround) && !(b->flags & kBfLanded)) {
    GM_OBJ_WORK* core = gmBossFinalCoreOf(body);
    const GM_VEC3 at = core ? core->pos : body->pos;
    if (GM_EFF_WORK* e = gmEffSpawn(8, nullptr)) e->obj.pos = GM_VEC3{at.x, at.y, at.z + 64.0f};
    b->flags |= kBfLanded;
    gsSndPlayCue(nullptr, "Boss0_03", 0);
    gmBossWhiteFlash();
    gmBossFinalRumble(kR4yRumbleFrames, kR4yRumble, kR4yRumble);
  }
  if (b->bounces == 0 && r4yGone(body)) {
    b->step = nullptr;
    gmBossFinalSetFightFlags(body, kFfBodyLeft);
  }
}

void r4yBlast(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalEmitterStep(&b->defeat);
  if (b->timer > 0 && --b->timer > 0) return;
  gmBossFinalPartsOn(body);
  r4yPartsLoose(body);
  b->timer = kR4yFall;
  b->step = r4yFall;
}

}  // namespace

const int32_t* gmBossFinalLooseNodes() { return kR4yLooseNodes; }

// Entries already placed are skipped, so a repeated call adds nothing; this relies on looseIndex
// being negative before the first one. A node already in nodeB shares its entry, otherwise one is
// appended, and when the table is full the index stays -1.
void gmBossFinalPartsOn(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  for (int32_t i = 0; i < kLooseNodes; ++i) {
    if (b->looseIndex[i] >= 0) continue;
    int32_t at = -1;
    for (int32_t k = 0; k < b->nodeB.count; ++k)
      if (b->nodeB.entries[k].node == kR4yLooseNodes[i]) at = k;
    if (at < 0 && b->nodeB.count < b->nodeB.capacity) {
      at = b->nodeB.count++;
      b->nodeB.entries[at] = GM_BOSS_NODE_OVERRIDE_ENTRY{};
      b->nodeB.entries[at].node = kR4yLooseNodes[i];
    }
    b->looseIndex[i] = at;
  }
}

void gmBossFinalFling(GM_OBJ_WORK* obj) {
  const int32_t r = int32_t(gmRand() % 90u);
  GM_OBJ_WORK* parent = gmObjGet(obj->parent);
  const bool leftOf = parent && parent->pos.x < obj->pos.x;
  // Throws the part away from its parent: -45 to 44 degrees when the parent has the smaller x, 135
  // to 224 otherwise, also without a parent. A draw of 0 on the first side gives a speed of about
  // (2.1, -2.1).
  const float degrees = leftOf ? float(r - 45) : float(r + 135);
  const QX_ANGLE a = qxTruncInt(degrees * kR4yDegree);
  obj->speed.x = kR4yFlingSpeed * qxCosAngle(a);
  obj->speed.y = kR4yFlingSpeed * qxSinAngle(a);
  obj->moveFlags |= kGmMoveGravity;
}

void gmBossFinalDefeatEnter(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalSetFightFlags(body, kFfBeaten);
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) lead->score += kR4yScore;
  b->flags |= kBfNoTarget | kBfTurretHold;
  gmBossFinalSetHitLayout(body, 10);
  // Clears whatever an earlier run left in the emitter before the fields are filled.
  b->defeat = GM_BOSS_FINAL_EMITTER{};
  b->defeat.target = b->core;
  b->defeat.kind = 1;
  b->defeat.minDelay = b->defeat.maxDelay = 10;
  b->defeat.cueRate = 0.5f;
  b->defeat.xRange = b->defeat.yRange = kR4yEmitRange;
  b->timer = kR4yBlast;
  b->step = r4yBlast;
}

void gmBossFinalDefeatLeave(GM_OBJ_WORK* body) { gmBossFinalBody(body)->flags &= ~(kBfNoTarget | kBfTurretHold); }

}  // namespace gm::row4
