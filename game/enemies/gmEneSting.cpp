/*
 * Flies an enemy back and forth between two bounds and lets it fire at a player seen ahead and
 * below. The step in main2 moves between patrol and turn; the sight box, registered through the
 * collide callback, calls the aiming code during the hit pass, and that switches to the shooting
 * step. Aiming stores the shot's velocity and angle, which the shooting step uses some frames
 * later. Two jet effects follow model nodes through their own step and are stopped for each turn.
 */
#include "game/enemies/gmEneSting.h"

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

constexpr float kStingTopSpeed = 1.0f;
constexpr float kStingShotSpeed = 2.25f;
constexpr int32_t kStingJetNodes[2] = {7, 8};
constexpr int32_t kStingBodyNode = 4;
// The aim cones, 30 to 60 degrees below the level ahead.
constexpr int32_t kStingConeRightLo = 5461, kStingConeRightHi = 10922;
constexpr int32_t kStingConeLeftLo = 21846, kStingConeLeftHi = 27307;
constexpr uint32_t kStingEffTurnsZ = 0x400000;

GM_ENE_STING* sting(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_STING*>(o); }

void stingPatrol(GM_OBJ_WORK* o);
void stingTurn(GM_OBJ_WORK* o);
void stingShoot(GM_OBJ_WORK* o);

// An effect turned by a shot angle: about z when the effect turns that way,
// else about x the other way round.
void stingEffTurn(GM_EFF_WORK* eff, uint16_t angle) {
  if (eff->obj.dispFlags & kStingEffTurnsZ) {
    eff->inst.angle[2] = angle;
  } else {
    eff->inst.angle[0] = uint16_t(-angle);
  }
}

void stingJetStep(GM_OBJ_WORK* jet) {
  GM_OBJ_WORK* o = gmObjGet(jet->parent);
  if (!o) {
    jet->flags |= kGmObjKill;
    return;
  }
  // Brings the node's place into the owner's facing frame: facing left is half a turn about the
  // vertical axis, so x and z change sign while y stays.
  const GM_VEC3 n = gmEneNodePos(o, jet->word[0].i);
  float dx = n.x - o->pos.x;
  float dz = n.z - o->pos.z;
  if (gmEneFacesLeft(o)) {
    dx = -dx;
    dz = -dz;
  }
  gmEffSetOffset(reinterpret_cast<GM_EFF_WORK*>(jet), dx - 3.0f, n.y - o->pos.y, dz);
  if (jet->dispFlags & kGmDispEnded) jet->flags |= kGmObjKill;
  jet->angle[2] = o->angle[2];
  jet->moveAngle = o->moveAngle;
}

void stingJetsStart(GM_OBJ_WORK* o) {
  GM_ENE_STING* s = sting(o);
  for (int i = 0; i < 2; ++i) {
    // A jet that still lives keeps its slot, so calling this again fills just the empty ones.
    if (gmObjGet(s->jetEff[i])) continue;
    GM_EFF_WORK* eff = gmEffSpawnExt(0, o);
    if (!eff) continue;
    gmEffAddOffset(eff, -11.0f, -9.0f, 0.0f);
    eff->obj.flags |= 0x80010;
    eff->obj.word[0].i = kStingJetNodes[i];
    eff->obj.main2 = stingJetStep;
    s->jetEff[i] = gmObjHandle(&eff->obj);
  }
}

// An ended jet's slot reads as empty: there is nothing left to stop.
void stingJetsStop(GM_OBJ_WORK* o) {
  GM_ENE_STING* s = sting(o);
  for (GM_OBJ_HANDLE& h : s->jetEff) {
    if (GM_OBJ_WORK* jet = gmObjGet(h)) gmObjEffectStop(jet);
    h = GM_OBJ_HANDLE{};
  }
}

// One frame of the eased patrol; 1 when the Sting must turn.
int stingPatrolStep(GM_OBJ_WORK* o) {
  GM_ENE_STING* s = sting(o);
  const bool left = gmEneFacesLeft(o);
  const float dir = left ? -1.0f : 1.0f;
  // The facing flips when the turn clip ends, but from frame 20 of that clip the Sting already
  // speeds up the other way, hence the minus sign on dir.
  if (gmEneMotion(o) == (left ? 3 : 2) && gmEneMotionFrame(o) >= 20.0f) {
    o->speed.x = gmAccelLimit(o->speed.x, -dir * s->accel, kStingTopSpeed);
    return 0;
  }
  // For the Sting these two words hold the left and right patrol bounds as integers, not a timer
  // and flags.
  const float bound = float(left ? o->word[kGmEneSecondTimer].i : o->word[kGmEneKindFlags].i);
  // Braking from speed 1 by 0.05 a frame takes about 1 / (2 * 0.05) = 10 units, which is the end
  // margin. The turn step keeps calling this, so the braking goes on after the turn has begun.
  if (left ? o->pos.x <= bound + s->endMargin : o->pos.x >= bound - s->endMargin) {
    o->speed.x = gmDecelZero(o->speed.x, s->accel);
    // Stopped short of the bound, it creeps on by at most accel a frame: a gap of 0.02 gives speed
    // 0.02, so it does not overshoot.
    if (o->speed.x == 0.0f && (left ? o->pos.x > bound : o->pos.x < bound)) {
      const float gap = bound - o->pos.x;
      o->speed.x = left ? (gap < -s->accel ? -s->accel : gap) : (gap > s->accel ? s->accel : gap);
    }
    return 1;
  }
  if (dir * o->speed.x < kStingTopSpeed) o->speed.x = gmAccelLimit(o->speed.x, dir * s->accel, kStingTopSpeed);
  return 0;
}

void stingSight(GM_OBJ_WORK* o, bool on) {
  GM_HIT_BOX& b = sting(o)->sightBox;
  b.flags = on ? (b.flags | kGmHitActive) : (b.flags & ~kGmHitActive);
}

void stingPatrolEnter(GM_OBJ_WORK* o) {
  gmEneSetMotionByFacing(1, 0, o);
  o->dispFlags |= kGmDispLoop;
  o->main2 = stingPatrol;
}

void stingPatrol(GM_OBJ_WORK* o) {
  if (!stingPatrolStep(o)) return;
  gmEneSetMotionByFacing(3, 2, o);
  stingSight(o, false);
  stingJetsStop(o);
  o->main2 = stingTurn;
}

void stingTurn(GM_OBJ_WORK* o) {
  stingPatrolStep(o);
  if (!gmEneMotionEnded(o)) return;
  // The facing comes first, as stingPatrolEnter picks its motion from it. Sight returns last, once
  // the patrol step is in place.
  gmEneSetFacesLeft(o, !gmEneFacesLeft(o));
  stingJetsStart(o);
  stingPatrolEnter(o);
  stingSight(o, true);
}

// The pauses run first; a clip's end is looked at only between them, so an
// ended clip waiting for its pause is not counted twice.
void stingShoot(GM_OBJ_WORK* o) {
  GM_ENE_STING* s = sting(o);
  // The clips run 4, 5, 6 facing right and 7, 8, 9 facing left. The first ends and waits 15 calls,
  // then the shot leaves with the second clip; that one ends and waits 30, then the third plays
  // and patrol resumes.
  if (s->pause > 0) {
    if (--s->pause > 0) return;
    if (gmEneMotion(o) == 4 || gmEneMotion(o) == 7) {
      gmEneStingShot(o, 8.0f, 36.0f, 0.0f, 0.0f, 28.0f, 0.0f, s->shotSpeed[0], s->shotSpeed[1], s->shotAngle);
      gmEneSetMotionByFacing(8, 5, o);
      gsSndPlayCue(o->cue, "Sting", 0);
    } else {
      gmEneSetMotionByFacing(9, 6, o);
    }
    return;
  }
  if (!gmEneMotionEnded(o)) return;
  switch (gmEneMotion(o)) {
    case 4:
    case 7:
      s->pause = 15;
      break;
    case 5:
    case 8:
      s->pause = 30;
      break;
    default:
      // Sight stays off here and comes back at the end of the next turn, so the Sting fires at
      // most once per leg of its patrol.
      stingPatrolEnter(o);
      break;
  }
}

// A player in the sight area: shoot when it lies in the cone ahead, from a
// point 40 below the middle of the body.
void stingAim(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = self->owner;
  GM_OBJ_WORK* p = other->owner;
  if (!o || !p || p->kind != kGmObjKindPlayer) return;
  GM_ENE_STING* s = sting(o);
  const float cx = p->pos.x + other->offset[0] + 0.5f * float(other->xMin + other->xMax);
  const float cy = p->pos.y + other->offset[1] + 0.5f * float(other->yMin + other->yMax);
  // Angles are 16-bit with y pointing down, so 45 degrees below level is 8192 to the right and
  // 24576 to the left, both inside their cones. A player above gives a negative angle that wraps
  // past 32768, outside both.
  const uint16_t g = uint16_t(qxRadToAngle(qxAtan2(cy - (o->pos.y + 40.0f), cx - (o->pos.x + 5.0f))));
  const bool left = gmEneFacesLeft(o);
  const bool inCone = left ? (g >= kStingConeLeftLo && g <= kStingConeLeftHi)
                           : (g >= kStingConeRightLo && g <= kStingConeRightHi);
  if (!inCone) return;
  s->shotSpeed[0] = qxCosAngle(g) * kStingShotSpeed;
  s->shotSpeed[1] = qxSinAngle(g) * kStingShotSpeed;
  // Facing left, the angle is turned by half a circle: 24576 becomes -8192, stored as 57344. The
  // velocity above uses the angle as measured.
  s->shotAngle = left ? uint16_t(g - 0x8000) : g;
  gmEneSetMotionByFacing(7, 4, o);
  stingSight(o, false);
  o->speed.x = 0.0f;
  // No pause yet: stingShoot has to see the aiming clip end before it starts the first one.
  s->pause = 0;
  o->main2 = stingShoot;
}

// The sight box joins the frame's hit list while the Sting is alive.
void stingSightRegister(GM_OBJ_WORK* o) {
  if (o->flags & (kGmObjKill | kGmObjKillNext | kGmObjDefeated)) return;
  if (!(gmObjSys.sysFlags & kGmSysHitPass)) return;
  GM_HIT_BOX& b = sting(o)->sightBox;
  b.flags &= ~(kGmHitMirrorX | kGmHitMirrorY);
  b.owner = o;
  gmHitBoxRegister(&b);
}

const GM_ENE_STATE_NAME kStingStates[] = {
    {stingPatrol, "StingPatrol"}, {stingTurn, "StingTurn"}, {stingShoot, "StingShoot"}};

}  // namespace

// The offsets are mirrored here but the speed is not, so callers pass speedX with its sign. Shot
// and flash drop their parent and get world positions, so they do not move with the owner. If the
// shot cannot be created the flash still appears, and the result is null when the flash fails.
GM_EFF_WORK* gmEneStingShot(GM_OBJ_WORK* owner, float flashX, float flashY, float flashZ, float shotX, float shotY,
                            float shotZ, float speedX, float speedY, uint16_t angle) {
  if (gmEneFacesLeft(owner)) {
    flashX = -flashX;
    shotX = -shotX;
  }
  if (GM_EFF_WORK* shot = gmEffCreate(sizeof(GM_EFF_WORK), owner)) {
    GM_OBJ_WORK* s = &shot->obj;
    s->flags &= ~(kGmObjDefeated | kGmObjNoCull);
    s->moveFlags |= kGmMoveNoMap;
    s->viewMargin = 16;
    gmEneShotBoxes(s, 6, 1, -8, -8, 8, 8);
    s->parent = GM_OBJ_HANDLE{};
    s->pos = GM_VEC3{owner->pos.x + shotX, owner->pos.y + shotY, owner->pos.z + shotZ};
    s->speed.x = speedX;
    s->speed.y = speedY;
    if (GM_EFF_WORK* trail = gmEffSpawn(18, s)) {
      trail->obj.flags |= kGmObjFollowParent;
      stingEffTurn(trail, angle);
    }
  }
  GM_EFF_WORK* flash = gmEffSpawn(17, owner);
  if (flash) {
    flash->obj.parent = GM_OBJ_HANDLE{};
    stingEffTurn(flash, uint16_t(angle - 0x8000));
    flash->obj.pos = GM_VEC3{owner->pos.x + flashX, owner->pos.y + flashY, owner->pos.z + flashZ};
  }
  return flash;
}

GM_OBJ_WORK* gmEneStingCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kStingStates, 3);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_STING), {kGmEneStingMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_STING* s = sting(o);
  o->pos.z = gmDepthEntry(1);
  gmEneSnmInit(o, &s->snm, 3);
  for (int32_t n : kStingJetNodes) gmEneNodePos(o, n);
  gmEneNodePos(o, kStingBodyNode);
  gmEneBoxOn(o, kGmEneBoxAttack, -10, -8, 20, 8);
  gmEneBoxOn(o, kGmEneBoxBody, -18, -16, 28, 16);
  gmHitBoxInit(&e->so.box[kGmEneBoxSearch], -18, -16, 28, 16);
  GM_HIT_BOX& b = s->sightBox;
  gmHitBoxInit(&b, 0, 0, 128, 128);
  b.strength = 0;
  b.resistance = 1;
  b.attackMask = 0;
  b.guardMask = 0xFFFE;
  b.group = 2;
  b.hitGroups = 1;
  b.owner = o;
  b.onDefence = stingAim;
  b.flags |= kGmHitActive | 0x20 | 0x40 | 0x80 | 0x100000;
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  o->collide = stingSightRegister;
  const GM_ENE_PARAMS p = gmEneParams(rec);
  gmEneSetFacesLeft(o, !(p.flags & 0x1));
  // The range starts at x + p0 and is p2 wide: x 1000, p0 0 and p2 200 give 1000 to 1200.
  gmEneSetLimits(o, x + float(p.p0), x + float(p.p0) + float(p.p2));
  s->accel = 0.05f;
  s->endMargin = 10.0f;
  gmObjSoundRenew(o);
  stingPatrolEnter(o);
  stingJetsStart(o);
  return o;
}
