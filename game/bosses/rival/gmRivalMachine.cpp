/*
 * Builds the machine as a boss part and gives it its contact reactions and effects. The part
 * update runs the states, and the motion they set decides which jets burn. The three boxes push
 * players about, and one timer per player lets only one box act at a time. Jets and blasts hold
 * the machine by handle: they look it up each frame, work out whether to show, and end when it
 * goes or when its motion or blast bits call for it.
 */
#include "game/bosses/rival/gmRivalMachine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/gsSnd.h"
#include "framework/kyMatrix.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/rival/gmRaceCtrl.h"
#include "game/bosses/rival/gmRaceParam.h"
#include "game/bosses/rival/gmRaceServices.h"
#include "game/bosses/rival/gmRivalFinal.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint16_t kRmPriority = 0x10F6;
// The order matters to the effects: entries 1 to 4 carry the thrusters (nodes 9, 11, 13, 15), and
// entry 5, node 0, carries the jets and blasts and gives the body height.
constexpr int32_t kRmNodeIds[kGmRivalMachineNodes] = {1, 9, 11, 13, 15, 0};
constexpr int32_t kRmJetEntry = 5;
constexpr uint16_t kRmFacingAngle = 0xD555;
constexpr uint32_t kRmStageFlags = 0x8000 | 0x4000;
constexpr uint32_t kRmDispFlags = 0x400000;
constexpr int32_t kRmImpactEffect = 173;
constexpr float kRmImpactReach = 64.0f;
constexpr float kRmDeepOverlap = 14.0f;
constexpr float kRmStompLift = 1.5f;
constexpr int32_t kRmCoopFall = 54;
constexpr float kRmLandingBand = 0.1f;
constexpr float kRmAngleUnits = 10430.378f;
constexpr uint16_t kRmThrustX = 0x3000;
constexpr uint16_t kRmThrustZ = 0x4000;
constexpr uint32_t kRmEndBits = 0xFF;
constexpr uint32_t kRmThrust = 0x100;
constexpr uint32_t kRmEnding = 0x200;

float rmF(int i) { return gmRaceParam.w[i].f; }
int32_t rmI(int i) { return gmRaceParam.w[i].i; }

// The rival is a player work too, so it is ruled out by pointer. The slot limit also keeps the
// index into the two rehit timers in range.
GM_PLY_WORK* rmPlayer(GM_HIT_BOX* box) {
  GM_OBJ_WORK* o = box ? box->owner : nullptr;
  if (!o || o->kind != kGmObjKindPlayer) return nullptr;
  GM_PLY_WORK* p = gmPlyWork(o);
  return p->slot < 2 && p != gmRaceRival() ? p : nullptr;
}

bool rmCoop(const GM_PLY_WORK* p) { return (p->mode & kGmPlyMdCoopHold) != 0; }
bool rmAirborne(const GM_PLY_WORK* p) { return (p->obj.moveFlags & kGmMoveFree) != 0; }

// A bounced player in the air: the co-op fall, or the rebound.
void rmBounceAir(GM_PLY_WORK* p) {
  if (rmCoop(p)) {
    // The state change comes first, so that the word, status bits and callback written below are
    // not replaced by what its entry sets.
    gmPlyChangeState(p, kRmCoopFall);
    p->obj.word[0].i = 0;
    if (p->springTimer == 0.0f) p->status &= ~kGmPlyStSpring;
    p->status = (p->status & ~0x8Eu) | kGmPlyStNotJump;
    p->stateFunc = gmPlyFallCallback(p);
    return;
  }
  gmPlyRebound(&p->obj);
}

// Claims the contact: starts the player's 15-frame lock, shared by all three boxes, and plays the
// impact. Callers test this last, because a refusal after the claim would spend the lock without a
// push.
bool rmTakeRehit(GM_OBJ_WORK* m, GM_PLY_WORK* p) {
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineWork(m);
  float& t = w->rehit[p->slot];
  if (t > 0.0f) return false;
  t = kGmRivalRehitFrames;
  gmRivalMachineImpact(m, p);
  return true;
}

float rmBodyY(GM_OBJ_WORK* o) {
  GM_BOSS_WORK* w = gmBossWork(o);
  GM_VEC3 at;
  if (gmBossNodePos(&w->nodeTable, gmRivalMachineWork(o)->linkedEntry[kRmJetEntry], &at)) return at.y;
  return o->pos.y;
}

// ---- effects ----

void rmImpactMain(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* m = gmObjGet(e->parent);
  if (m) {
    e->pos.x = m->pos.x + e->word[1].f;
    e->pos.y = m->pos.y + e->word[2].f;
  }
  if (e->dispFlags & kGmDispEnded) e->flags |= kGmObjKill;
}

// True also when the handle finds nothing, so callers test this first and may then use the parent
// pointer.
bool rmMachineGone(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* m = gmObjGet(e->parent);
  return !m || (m->flags & (kGmObjKill | kGmObjKillNext));
}

void rmFollowHidden(GM_OBJ_WORK* e) {
  if (GM_OBJ_WORK* m = gmObjGet(e->parent))
    e->dispFlags = (e->dispFlags & ~kGmDispHidden) | (m->dispFlags & kGmDispHidden);
}

bool rmAttackMotion(GM_OBJ_WORK* m) {
  const int32_t n = gmRivalMachineWork(m)->motion;
  return n == 3 || n == 4;
}

void rmJetIdleMain(GM_OBJ_WORK* e) {
  if (rmMachineGone(e) || rmAttackMotion(gmObjGet(e->parent))) {
    e->flags |= kGmObjKill;
    return;
  }
  rmFollowHidden(e);
}

void rmJetAttackMain(GM_OBJ_WORK* e) {
  if (rmMachineGone(e) || !rmAttackMotion(gmObjGet(e->parent))) {
    e->flags |= kGmObjKill;
    return;
  }
  rmFollowHidden(e);
}

// Word 0: the node entry; word 1: the local y offset; word 2: kRmThrust for
// the thrusters' turn, a blast's end bits and kRmEnding once it ends.
void rmNodeDraw(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* m = gmObjGet(e->parent);
  GM_BOSS_WORK* w = gmBossPartOf(m);
  if (!w) return;
  KY_MATRIX x;
  if (e->word[2].u & kRmThrust) {
    qxMatrixIdentity(&x);
    const uint16_t spin = gmRingWork ? gmRingWork->spin : 0;
    qxMatrixRotateXYZ(&x, &x, kRmThrustX, spin, kRmThrustZ);
  } else {
    qxMatrixTranslation(&x, 0.0f, e->word[1].f, 0.0f);
  }
  gmBossPlaceAtNodeEffect(e, &w->nodeTable, e->word[0].i, 1, &x);
  gmObjDraw(e);
}

GM_OBJ_WORK* rmNodeEffect(GM_OBJ_WORK* m, int32_t id, int32_t entry, float y, bool thrust, GM_OBJ_FUNC main) {
  GM_EFF_WORK* e = gmEffSpawnExt(id, m);
  if (!e) return nullptr;
  e->obj.word[0].i = gmRivalMachineWork(m)->linkedEntry[entry];
  e->obj.word[1].f = y;
  e->obj.word[2].u = thrust ? kRmThrust : 0;
  e->obj.main2 = main;
  e->obj.draw = rmNodeDraw;
  // Copied at once, so the effect of a hidden machine does not show before its own first update.
  e->obj.dispFlags |= m->dispFlags & kGmDispHidden;
  return &e->obj;
}

void rmBlastMain(GM_OBJ_WORK* e) {
  if (rmMachineGone(e)) {
    e->flags |= kGmObjKill;
    return;
  }
  GM_OBJ_WORK* m = gmObjGet(e->parent);
  if (gmRivalMachineHidden(m))
    e->dispFlags |= kGmDispHidden;
  else
    e->dispFlags &= ~kGmDispHidden;
  const uint32_t ends = e->word[2].u & kRmEndBits;
  // Ends early once the machine sets one of this blast's bits. The effect is stopped and its main
  // replaced, so it plays out alone and no longer asks the machine.
  if (!(e->word[2].u & kRmEnding) && (gmRivalMachineWork(m)->blast & ends)) {
    gmObjEffectStop(e);
    e->word[2].u |= kRmEnding;
    e->main2 = gmObjKillAfterMotion;
    return;
  }
  if (e->dispFlags & kGmDispEnded) e->flags |= kGmObjKill;
}

void rmBlast(GM_OBJ_WORK* m, int32_t id, uint32_t endBit) {
  if (GM_OBJ_WORK* e = rmNodeEffect(m, id, kRmJetEntry, -8.0f, false, rmBlastMain)) e->word[2].u |= endBit;
}

}  // namespace

// The part is known by its state count and its table pointer; the cast to the machine's block is
// valid only when both match.
GM_RIVAL_MACHINE_WORK* gmRivalMachineOf(GM_OBJ_WORK* o) {
  GM_BOSS_WORK* w = gmBossPartOf(o);
  return w && w->states.count == kGmRivalMachineStates && w->states.enter == gmRivalMachineEnter
             ? gmRivalMachineWork(o)
             : nullptr;
}

// Motion changes must go through here: the jets and the blasts' hiding read the stored number, not
// the model.
void gmRivalMachineMotion(GM_OBJ_WORK* o, int32_t m, bool loop) {
  gmRivalMachineWork(o)->motion = m;
  gmBossSetMotion(uint32_t(m), o, loop ? 1 : 0, 0);
}

bool gmRivalMachineEnded(const GM_OBJ_WORK* o) { return !o->model || (o->dispFlags & kGmDispEnded); }

GM_OBJ_WORK* gmRivalMachineCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_RIVAL_MACHINE_WORK), kRmPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineWork(o);
  o->flags |= kGmObjNoCull | kGmObjDefeated;
  o->dispFlags |= kRmDispFlags;
  o->moveFlags = (o->moveFlags & ~0x80000u) | 0xC0u;
  so->stageFlags |= kRmStageFlags;
  int32_t models = 0;
  GM_MODEL* set = gmBossModelSet(&models);
  if (set && models > 2) gmObjAttachModel(&w->boss.modelBuf, o, &set[2]);
  gmBossAttachMotion(0, o);
  gmBossAttachMatMotion(0, o);
  gmBossPartInit(gmRivalMachineMain, gmZoneBossPartDrawCb, o, gmBossPartDestroyCb);
  gmBossPartAddNodeTable(o, w->linkedEntry, kRmNodeIds, kGmRivalMachineNodes);
  gmBossPartInitNodeTable(o, w->ownEntry, kRmNodeIds, kGmRivalMachineNodes);
  // The states are filled in before state 0 is entered by hand. Motion 1 is set afterwards, so it
  // stands whatever state 0 chose.
  w->boss.states = GM_BOSS_PART_STATES{gmRivalMachineEnter, gmRivalMachineLeaveFn, kGmRivalMachineStates, 0};
  gmRivalMachineEnter[0](o);
  gmRivalMachineMotion(o, 1, true);
  gmObjSetTexAnim(o, 0);
  w->boss.stateBits |= 0x10 | 0x20;
  o->angle[1] = kRmFacingAngle;
  o->gravity = rmF(2);
  o->moveFlags &= ~kGmMoveNoMap;
  o->mapBox[0] = -18;
  o->mapBox[1] = -18;
  o->mapBox[2] = 18;
  o->mapBox[3] = 18;
  gmRivalMachineSetBoxes(o);
  // Not solid until gmRivalMachineMain names an owner. The box spans x -28 to 28 and y -52 to 12.
  so->solid.owner = nullptr;
  so->solid.boxLeft = -28;
  so->solid.boxTop = -52;
  so->solid.width = 56;
  so->solid.height = 64;
  w->ready = 1;
  w->routeDone = 0;
  // 2 matches neither set, so the first main call starts jets whichever motion plays.
  w->jetSet = 2;
  return o;
}

void gmRivalMachineMain(GM_OBJ_WORK* o) {
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineWork(o);
  const GM_PLY_WORK* p1 = gmPlyOfSlot(0);
  GM_SOLID& s = gmStageObj(o)->solid;
  // Solid only while player 1 is in the co-op hold; the test and the registration are repeated
  // every frame.
  s.owner = p1 && rmCoop(p1) ? o : nullptr;
  if (s.owner && !(o->flags & kGmObjDefeated)) gmSolidRegister(&s);
  // Runs before the jet test, so a motion chosen by a state switches the effects in the same
  // frame. jetSet keeps a set from being started again while its motions last.
  gmBossPartUpdate(o);
  for (float& t : w->rehit) t = std::max(0.0f, t - gmObjSys.timeStep);
  if (rmAttackMotion(o)) {
    if (w->jetSet != 1) {
      gmRivalMachineJetsAttack(o);
      gmRivalMachineThrustAttack(o);
      w->jetSet = 1;
    }
  } else if (w->jetSet != 0) {
    gmRivalMachineJetsIdle(o);
    gmRivalMachineThrustIdle(o);
    w->jetSet = 0;
  }
}

void gmRivalMachineSetBoxes(GM_OBJ_WORK* o) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  auto set = [](GM_HIT_BOX& b, int16_t x0, int16_t x1, int16_t y0, int16_t y1) {
    gmHitBoxSet(&b, x0, y0, x1, y1, -16, 16);
    b.flags = (b.flags & ~kGmHitDisabled) | kGmHitActive | kGmHitStay;
  };
  GM_HIT_BOX& top = so->box[1];
  set(top, -24, 24, -48, 18);
  top.strength = 4;
  top.onAttack = gmRivalMachineStomp;
  GM_HIT_BOX& wide = so->box[0];
  set(wide, -46, 46, -56, 18);
  wide.onDefence = gmRivalMachineShove;
  GM_HIT_BOX& core = so->box[2];
  set(core, -32, 32, -56, 18);
  core.onDefence = gmRivalMachineLift;
}

void gmRivalMachineStomp(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (gmRaceCtrl && gmRaceCtrl->hitPoints != 0) return;
  // Comes before the player and lock checks, so the hit is cancelled even when the bounce is
  // refused.
  gmHitCancel(own, other);
  GM_PLY_WORK* p = rmPlayer(other);
  GM_OBJ_WORK* m = own ? own->owner : nullptr;
  if (!p || !m || !rmTakeRehit(m, p)) return;
  bool wasGround = false;
  if (rmCoop(p)) {
    rmBounceAir(p);
  } else {
    if (!rmAirborne(p)) {
      p->obj.moveFlags = (p->obj.moveFlags & ~kGmMoveGround) | kGmMoveFree;
      wasGround = true;
    }
    gmPlyRebound(&p->obj);
  }
  // Written after the rebound so that these speeds win. A player taken off the ground gets 1.5
  // times the lift: -4 in word 432 becomes -6.
  p->obj.speed.x = rmF(431) + gmGmkScroll.speed;
  p->obj.speed.y = rmF(432) * (wasGround ? kRmStompLift : 1.0f);
  gmRivalPadBurst(p->slot);
}

void gmRivalMachineShove(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = rmPlayer(other);
  GM_OBJ_WORK* m = own ? own->owner : nullptr;
  if (!p || !m) return;
  const float d = m->pos.x - p->obj.pos.x;
  const bool close = std::fabs(d) <= rmF(433) * 0.5f;
  if (!rmCoop(p)) {
    // Asks for 14 units of overlap, not a mere touch: with the machine's edge at 46 and the
    // player's at -10, reach is 56 and the centres must be within 42. A co-op player is shoved at
    // any depth.
    const float reach = d < 0.0f ? float(own->xMax - other->xMin) : float(other->xMax - own->xMin);
    if (std::fabs(d) > reach - kRmDeepOverlap) return;
  }
  if (!rmTakeRehit(m, p)) return;
  const bool machineRight = d > 0.0f;
  if (!rmAirborne(p)) {
    p->obj.groundSpeed = gmGmkScroll.speed + (machineRight ? rmF(435) : rmF(434));
    return;
  }
  rmBounceAir(p);
  // Near the middle the player gets no push to either side and just moves along with the view.
  p->obj.speed.x = close ? gmGmkScroll.speed : gmGmkScroll.speed + (machineRight ? rmF(431) : rmF(430));
  p->obj.speed.y = rmF(432);
  gmRivalPadBurst(p->slot);
}

void gmRivalMachineLift(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = rmPlayer(other);
  GM_OBJ_WORK* m = own ? own->owner : nullptr;
  // Order counts: a player who is not hurt is turned away before the lock is taken, which leaves
  // it free for the shove.
  if (!p || !m || p->hurtTimer <= 0.0f || !rmTakeRehit(m, p)) return;
  if (rmAirborne(p)) {
    rmBounceAir(p);
    p->obj.speed.x = rmF(431) + gmGmkScroll.speed;
    p->obj.speed.y = rmF(432);
    gmRivalPadBurst(p->slot);
  } else {
    p->obj.groundSpeed = gmGmkScroll.speed + rmF(435);
  }
}

void gmRivalMachineImpact(GM_OBJ_WORK* m, GM_PLY_WORK* p) {
  if (GM_EFF_WORK* e = gmEffSpawnExt(kRmImpactEffect, m)) {
    // y is negated because it grows downward. A player level with the machine on its right gives b
    // = 0, angle 0x4000 and offset (64, 0); one straight above gives an offset of about (0, -64).
    const int32_t b = int32_t(std::atan2(-(p->obj.pos.y - m->pos.y), p->obj.pos.x - m->pos.x) * kRmAngleUnits);
    e->obj.angle[2] = uint16_t(0x4000 - b);
    const float a = float(b) / kRmAngleUnits;
    e->obj.word[1].f = std::cos(a) * kRmImpactReach;
    e->obj.word[2].f = -std::sin(a) * kRmImpactReach;
    e->obj.pos.x = m->pos.x + e->obj.word[1].f;
    e->obj.pos.y = m->pos.y + e->obj.word[2].f;
    e->obj.main2 = rmImpactMain;
  }
  gsSndPlayCue(nullptr, "k2_BossM_06", 0);
}

void gmRivalMachineSeek(GM_OBJ_WORK* o, float a, float b, float c) {
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineWork(o);
  w->swayTimer += gmObjSys.timeStep;
  if (w->swayTimer >= rmF(38)) {
    // Side and timer change together, so each half starts where the last ended: with word 36 at 20
    // and word 38 at 60, the offset eases from 0 to 20, then from 20 to 0, in 60 frames each.
    w->swaySide ^= 1;
    w->swayTimer = 0.0f;
  }
  const float from = w->swaySide ? rmF(36) : 0.0f;
  const float to = w->swaySide ? 0.0f : rmF(36);
  const float sway = gmRaceEase(rmI(37), from, to, rmF(38), w->swayTimer);
  gmRaceKeepScreenX(o, a + sway, b, c);
}

void gmRivalMachineTilt(GM_OBJ_WORK* o, uint16_t a, uint16_t s) {
  const bool air = (o->moveFlags & 0x8000u) != 0;
  const float v = air ? o->speed.x : o->groundSpeed;
  // At scroll speed or faster the machine leans by a, when slower by the mirrored angle: 0x0400
  // becomes 0xFC00.
  const uint16_t target = v >= gmGmkScroll.speed ? a : uint16_t(-int32_t(int16_t(a)));
  o->angle[0] = gmAngleApproach(o->angle[0], target, s);
}

void gmRivalMachineHoverStep(GM_OBJ_WORK* o) {
  gmRivalMachineSeek(o, rmF(30), rmF(33), rmF(34));
  // One word packs both values: 0x01000400 gives a tilt of 0x0400 and a step of 0x0100.
  const uint32_t w35 = gmRaceParam.w[35].u;
  gmRivalMachineTilt(o, uint16_t(w35 & 0xFFFF), uint16_t(w35 >> 16));
}

float gmRivalMachineBodyY(GM_OBJ_WORK* o) { return rmBodyY(o); }

bool gmRivalMachineHidden(GM_OBJ_WORK* o) {
  GM_RIVAL_MACHINE_WORK* w = gmRivalMachineOf(o);
  if (!w || !(w->blast & kGmRivalLandingValid)) return true;
  if (w->motion != 2 && w->motion != 3) return true;
  // y grows downward, so only a body above the landing height hides the blast: 500 - 499.5 hides
  // it, 500 - 499.95 does not.
  return w->landingRef - rmBodyY(o) > kRmLandingBand;
}

void gmRivalMachineJetsIdle(GM_OBJ_WORK* o) {
  rmNodeEffect(o, 184, kRmJetEntry, -8.0f, false, rmJetIdleMain);
  rmNodeEffect(o, 185, kRmJetEntry, -8.0f, false, rmJetIdleMain);
  rmNodeEffect(o, 186, kRmJetEntry, 0.0f, false, rmJetIdleMain);
}

void gmRivalMachineJetsAttack(GM_OBJ_WORK* o) {
  rmNodeEffect(o, 187, kRmJetEntry, -8.0f, false, rmJetAttackMain);
  rmNodeEffect(o, 188, kRmJetEntry, -8.0f, false, rmJetAttackMain);
  rmNodeEffect(o, 189, kRmJetEntry, 0.0f, false, rmJetAttackMain);
  rmNodeEffect(o, 192, kRmJetEntry, -8.0f, false, rmJetAttackMain);
}

void gmRivalMachineThrustIdle(GM_OBJ_WORK* o) {
  for (int32_t i = 1; i <= 4; ++i) rmNodeEffect(o, 190, i, 0.0f, true, rmJetIdleMain);
}

void gmRivalMachineThrustAttack(GM_OBJ_WORK* o) {
  for (int32_t i = 1; i <= 4; ++i) rmNodeEffect(o, 191, i, 0.0f, true, rmJetAttackMain);
}

// Each blast names the machine bit that ends it early; the dust stops once the airborne bit is
// set.
void gmRivalMachineBlast(GM_OBJ_WORK* o) { rmBlast(o, 193, kGmRivalBlastEnd1); }
void gmRivalMachineBlast2(GM_OBJ_WORK* o) { rmBlast(o, 194, kGmRivalBlastEnd2); }
void gmRivalMachineDust(GM_OBJ_WORK* o) { rmBlast(o, 196, kGmRivalAirborne); }
