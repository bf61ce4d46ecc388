// The zone-2 rival's effect objects: the charge glow, the attachment flash
// and the attached effects that turn with the rival's travel, the spin
// dash's dust, the impact, the defeat and hit effects, and the shot that is
// held, thrown, explodes on landing and leaves ground fires. Every one holds
// its rival as its parent handle: when the rival is gone, it ends.
#include <cmath>
#include <initializer_list>

#include "framework/gsSnd.h"
#include "game/bosses/rival/gmBossChase.h"
#include "game/bosses/rival/gmBossRival.h"
#include "game/bosses/rival/gmRivalChase.h"
#include "game/bosses/rival/gmRivalChaseSteps.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmBossFade.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

constexpr int32_t kRcxZone2 = 1;
constexpr float kRcxGlowX = 18.0f;
constexpr float kRcxGlowY = 26.0f;
constexpr float kRcxBurstFrame = 24.0f;
constexpr uint16_t kRcxTurnStep = 1024;
constexpr uint16_t kRcxBurstBelow = 9102;
// Mirror image of the angle above in 16-bit units, 65536 - 9102 = 56434, so the two lie about 50
// degrees to either side of 0.
constexpr uint16_t kRcxBurstAbove = 56434;
constexpr int32_t kRcxHurtFrames = 60;
constexpr float kRcxShotOffset = -3.0f;
constexpr uint16_t kRcxShotPad = 0x2000;
constexpr float kRcxShotPadFrames = 30.0f;
constexpr float kRcxFireFrames = 360.0f;
constexpr float kRcxCueFade = 0.0625f;
constexpr int32_t kRcxFlameEffect = 106;
constexpr int32_t kRcxFireEffect = 102;
constexpr int32_t kRcxImpactEffect = 122;
constexpr int32_t kRcxDustEffect = 57;
constexpr uint32_t kRcxBoxFlags = kGmHitStay | kGmHitOnce;
constexpr uint32_t kRcxMoveOn = kGmMoveNoMoveCb | kGmMoveNoMap;
constexpr uint32_t kRcxFireGravity = kGmMoveGravity | kGmMoveGroundSpeed;
constexpr int16_t kRcxBody[4] = {-4, -8, 4, 8};
// The controller's states that put every fire out: the hit and the defeat.
constexpr int32_t kRcxCtrlHit = 15;
constexpr int32_t kRcxCtrlDefeat = 16;
// Effect words: the parameter (kind or n), a counter, the timer.
constexpr int kRcxParam = 0;
constexpr int kRcxCount = 1;
// This word changes type with its owner: fires count frames in it as a float, the hurt effect as
// an integer, and a shot keeps its kind in it. Do not mix .f and .i on one object.
constexpr int kRcxTimer = 2;

bool rcxZone2() { return gmStageNo >= 0 && gmStageZone(gmStageNo) == kRcxZone2; }

// Looked up through the handle on each call, so callers get null once the rival is gone and must
// test for it.
GM_PLY_WORK* rcxRival(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* p = gmObjGet(e->parent);
  return p ? gmPlyWork(p) : nullptr;
}

bool rcxFinished(const GM_OBJ_WORK* e) { return (e->dispFlags & kGmDispEnded) != 0; }

void rcxKillWhenFinished(GM_OBJ_WORK* e) {
  if (rcxFinished(e)) e->flags |= kGmObjKill;
}

// Stops the instance; the object follows its parent until it has finished.
void rcxEnd(GM_OBJ_WORK* e, GM_OBJ_FUNC then = gmEffFollowParent) {
  gmObjEffectStop(e);
  e->main2 = then;
}

void rcxBody(GM_OBJ_WORK* o) {
  for (int i = 0; i < 4; ++i) o->mapBox[i] = kRcxBody[i];
}

// One of the rival's two node matrices (0 the hand, 1 the attachment
// point); until its model has first been posed the matrix is still zero,
// and the rival's own place stands in for it.
const QX_MATRIX* rcxNode(const GM_PLY_WORK* r, int i, QX_MATRIX* own) {
  if (r->rivalNode[i].m[15] != 0.0f) return &r->rivalNode[i];
  // Matrix space has y upwards, game space downwards, hence the sign here and the one in
  // rcxAttachPoint that turns it back. The result lies in the caller's own, which must outlive the
  // pointer.
  qxMatrixTranslation(own, r->obj.pos.x, -r->obj.pos.y, r->obj.pos.z);
  return own;
}

// The point the rival holds things at (its hand node), in game space.
GM_VEC3 rcxAttachPoint(const GM_PLY_WORK* r) {
  QX_MATRIX own;
  const QX_MATRIX& m = *rcxNode(r, 0, &own);
  return GM_VEC3{m.m[12], -m.m[13], m.m[14]};
}

void rcxAtHand(GM_OBJ_WORK* e, const GM_PLY_WORK* r) {
  const GM_VEC3 p = rcxAttachPoint(r);
  e->pos = GM_VEC3{p.x + r->obj.speed.x, p.y + r->obj.speed.y, p.z + r->obj.speed.z};
}

bool rcxInStates(const GM_PLY_WORK* r, std::initializer_list<int32_t> states) {
  for (int32_t s : states)
    if (r->state == s) return true;
  return false;
}

// A fire or shot that is put out leaves play at once: its boxes must not
// outlast what is seen of it.
void rcxPutOut(GM_OBJ_WORK* e) {
  e->flags |= kGmObjDefeated;
  rcxEnd(e, gmObjKillAfterMotion);
  if (gmEffNothingToPlay(e)) e->flags |= kGmObjKill;
}

// ---- charge glow ----

void rcxGlowMain(GM_OBJ_WORK* e) {
  GM_PLY_WORK* r = rcxRival(e);
  if (!r) {
    e->flags |= kGmObjKill;
    return;
  }
  e->pos = GM_VEC3{r->obj.pos.x - kRcxGlowX, r->obj.pos.y - kRcxGlowY, r->obj.pos.z};
  if (e->word[kRcxCount].i == 0) {
    // The glow lasts through motions 166 and 167 and the first 24 frames of 168. The counter word
    // then latches, so the stop is ordered once while what remains plays out.
    const bool holds = r->motion == 166 || r->motion == 167 || (r->motion == 168 && rz2Frame(r) <= kRcxBurstFrame);
    if (!holds) {
      gmObjEffectStop(e);
      e->word[kRcxCount].i = 1;
    }
  }
  rcxKillWhenFinished(e);
}

// ---- hurt and defeat effects ----

void rcxHiddenEnds(GM_OBJ_WORK* e) {
  if (e->dispFlags & kGmDispHidden) rcxEnd(e, gmObjKillAfterMotion);
}

void rcxHurtMain(GM_OBJ_WORK* e) {
  GM_OBJ_WORD& t = e->word[kRcxTimer];
  // Spawned with 60, the count reaches 0 on the 60th call. rcxEnd then replaces this function, so
  // the count is not looked at again.
  if (t.i > 0) --t.i;
  if (t.i <= 0 || (e->dispFlags & kGmDispHidden)) rcxEnd(e, gmObjKillAfterMotion);
  rcxKillWhenFinished(e);
}

// ---- dust ----

void rcxDustMain(GM_OBJ_WORK* e) {
  GM_PLY_WORK* r = rcxRival(e);
  if (!r) {
    e->flags |= kGmObjKill;
    return;
  }
  e->angle[2] = r->obj.angle[2];
  e->moveAngle = r->obj.moveAngle;
  // Dash 174's hop switches to motion 39 and so ends the dust here; rcaDashBFrame spawns new dust
  // on landing.
  if (!(rcxInStates(r, {171, 174, 183}) && r->motion == 27)) rcxEnd(e);
  rcxKillWhenFinished(e);
}

// ---- the shot ----

void rcxExplosion(GM_OBJ_WORK* e);

// The boxes of a shot or fire: attack 6, guard all but 4, both players.
void rcxArm(GM_OBJ_WORK* e) {
  static constexpr uint16_t kAttack[2] = {6, 6};
  static constexpr uint16_t kGuard[2] = {0xFFFB, 0xFFFB};
  gmObjSetHitMasks(e, kAttack, kGuard, 3);
}

void rcxBox(GM_HIT_BOX& b, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  gmHitBoxSet(&b, x1, y1, x2, y2, -16, 16);
  b.flags |= kRcxBoxFlags;
  b.strength = 3;
  b.resistance = kGmRivalGuarded;
  b.onAttack = gmRivalShotLaneTest;
}

void rcxFalling(GM_OBJ_WORK* e) {
  GM_PLY_WORK* r = rcxRival(e);
  if (!(e->moveFlags & kGmMoveGround)) {
    rcxKillWhenFinished(e);
    return;
  }
  const bool front = (e->flags & kGmObjLayer1) != 0;
  // Kind 1 lights its fire on contact. Other kinds show flame 106 first, and rcxExplosion lights
  // the fire two frames later; the word holds the kind, not a time.
  if (e->word[kRcxTimer].i == 1) {
    if (r) gmRivalSpawnFire(r, 1, e->pos.x, e->pos.y, front);
  } else if (GM_EFF_WORK* f = gmEffSpawnExt(kRcxFlameEffect, e)) {
    GM_OBJ_WORK& fo = f->obj;
    // The shot is about to go, so the flame gives up its parent and runs on its own, in the shot's
    // lane and at the scroll's pace.
    fo.parent = GM_OBJ_HANDLE{};
    fo.pos = e->pos;
    fo.pos.z = r ? r->obj.pos.z : e->pos.z;
    fo.moveFlags = (fo.moveFlags | kGmMoveGravity) & ~kRcxMoveOn;
    fo.flags = (fo.flags & ~kGmObjLayer1) | (e->flags & kGmObjLayer1);
    fo.groundSpeed = rz2Scroll();
    rcxBody(&fo);
  }
  e->flags &= ~kGmObjDefeated;
  rcxArm(e);
  if (e->boxes && e->boxCount >= 2) {
    // The explosion's reach: 96 units to the positive x side and 48 up from the shot. The box
    // works from contact until rcxPutOut marks the shot as defeated.
    rcxBox(e->boxes[1], 0, -48, 96, 0);
    e->boxes[1].flags = (e->boxes[1].flags & ~kGmHitDisabled) | kGmHitActive;
  }
  e->main2 = rcxExplosion;
  e->word[kRcxCount].i = 0;
}

void rcxExplosion(GM_OBJ_WORK* e) {
  // The first call makes the counter 1 and returns, the second makes it 2 and goes on, which gives
  // the box time to touch something.
  if (++e->word[kRcxCount].i < 2) return;
  const int32_t kind = e->word[kRcxTimer].i;
  if (kind != 1) {
    if (GM_PLY_WORK* r = rcxRival(e)) gmRivalSpawnFire(r, kind, e->pos.x, e->pos.y, (e->flags & kGmObjLayer1) != 0);
  }
  e->speed = GM_VEC3{};
  e->groundSpeed = 0.0f;
  rcxPutOut(e);
}

void rcxShotHeld(GM_OBJ_WORK* e) {
  GM_PLY_WORK* r = rcxRival(e);
  if (!r) {
    e->flags |= kGmObjKill;
    return;
  }
  // Outside motions 175 to 177 the rival is no longer throwing, for instance when another state
  // has taken over, so the shot goes out in its hand.
  if (r->motion < 175 || r->motion > 177) {
    rcxPutOut(e);
    return;
  }
  // While held, the shot is placed by a node matrix and not by its own speed, so its last place
  // and its displacement have to be worked out here.
  e->prevPos = e->pos;
  KY_MATRIX offset;
  qxMatrixTranslation(&offset, kRcxShotOffset, kRcxShotOffset, 0.0f);
  QX_MATRIX own;
  gmEffSetFromMatrix(reinterpret_cast<GM_EFF_WORK*>(e), 0, &offset, rcxNode(r, 1, &own));
  e->moveDisp = GM_VEC3{e->pos.x - e->prevPos.x, e->pos.y - e->prevPos.y, e->pos.z - e->prevPos.z};
  if (r->motion != 177 || rz2Frame(r) < rz2F(88)) return;
  e->moveFlags &= ~(kRcxMoveOn | kRz2AirX);
  e->main2 = rcxFalling;
  e->pos.z = r->obj.pos.z;
  // The released shot takes the rival's lane bit and depth, so gmRivalShotLaneTest compares the
  // right lane; with the scroll as its x speed it falls straight down on screen.
  e->flags = (e->flags & ~kGmObjLayer1) | (r->obj.flags & kGmObjLayer1);
  e->speed.x = rz2Scroll();
  e->speed.y = rz2F(89);
  rcxBody(e);
  rz2Cue("k2_Boss2_03");
  rz2Rumble(kRcxShotPad, kRcxShotPadFrames);
}

// ---- ground fire ----

void rcxFireRun(GM_OBJ_WORK* e) {
  GM_OBJ_WORD& t = e->word[kRcxTimer];
  t.f = gmTimerDec(t.f);
  const GM_BOSS_CHASE_WORK* c = rz2Ctrl();
  // Controller states 15 and 16 put the fire out early; without a controller the 360 frames decide
  // alone.
  const bool out = c && (c->loop.state == kRcxCtrlHit || c->loop.state == kRcxCtrlDefeat);
  if (t.f <= 0.0f || out) {
    rcxPutOut(e);
    return;
  }
  // Once the fire is left of the view its sound loses 0.0625 a frame, so from a volume of 1 it is
  // silent and stopped after 16 frames.
  if (e->cue && gmPlyCuePlaying(e->cue) && e->pos.x < gmRivalViewLeft()) {
    const float v = e->cue->fade.baseVolume - kRcxCueFade;
    gmBossSetFade(e->cue, v);
    if (v <= 0.0f) gsSndStopCue(e->cue, 0);
  }
  rcxKillWhenFinished(e);
}

void rcxFireWait(GM_OBJ_WORK* e) {
  GM_OBJ_WORD& t = e->word[kRcxTimer];
  if (t.f > 0.0f) {
    t.f = gmTimerDec(t.f);
    if (t.f > 0.0f) return;
  }
  e->flags &= ~kGmObjDefeated;
  // Until now the fire kept pace with the view; rz2F(91) on top of the scroll makes it travel
  // across the screen.
  e->groundSpeed = rz2F(91) + rz2Scroll();
  t.f = kRcxFireFrames;
  for (uint32_t i = 0; e->boxes && i < e->boxCount; ++i) {
    GM_HIT_BOX& b = e->boxes[i];
    // An xMin of 0 marks an unused box, as gmRivalSpawnFire leaves it, and such a box stays off.
    if (b.xMin != 0) b.flags = (b.flags & ~kGmHitDisabled) | kGmHitActive;
  }
  e->main2 = rcxFireRun;
}

}  // namespace

// ---- spawners ----

GM_OBJ_WORK* gmRivalSpawnChargeEffect(GM_PLY_WORK* r, int32_t n) {
  static constexpr int32_t kZone2[3] = {114, 115, 116};
  static constexpr int32_t kOther[3] = {175, 175, 176};
  if (!r || n < 0 || n > 2) return nullptr;
  GM_EFF_WORK* e = gmEffSpawnExt(rcxZone2() ? kZone2[n] : kOther[n], &r->obj);
  if (!e) return nullptr;
  e->obj.word[kRcxParam].i = n;
  // The burst, n 2, keeps the main function it was spawned with; the two glows follow the rival
  // and end with its charge.
  if (n < 2) e->obj.main2 = rcxGlowMain;
  return &e->obj;
}

GM_OBJ_WORK* gmRivalSpawnDust(GM_PLY_WORK* r) {
  if (!r) return nullptr;
  GM_EFF_WORK* e = gmEffSpawn(kRcxDustEffect, &r->obj);
  if (!e) return nullptr;
  GM_OBJ_WORK& o = e->obj;
  o.word[kRcxTimer].i = kRcxDustEffect;
  if (o.dispFlags & 0x400000u)
    gmEffSetOffset(e, -8.0f, -16.0f, 0.0f);
  else
    gmEffSetOffset(e, 0.0f, -16.0f, -8.0f);
  o.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  o.timer = 16.0f;
  o.main2 = rcxDustMain;
  return &o;
}

GM_OBJ_WORK* gmRivalSpawnImpact(GM_PLY_WORK* r) {
  if (!r) return nullptr;
  GM_EFF_WORK* e = gmEffSpawnExt(kRcxImpactEffect, &r->obj);
  if (!e) return nullptr;
  e->obj.pos = GM_VEC3{r->obj.pos.x, r->obj.pos.y + float(r->obj.mapBox[3]), r->obj.pos.z};
  return &e->obj;
}

void gmRivalDefeatEffects(GM_PLY_WORK* r) {
  if (!r) return;
  for (int32_t id : {149, 107, 108})
    if (GM_EFF_WORK* e = gmEffSpawn(id, &r->obj)) e->obj.main2 = rcxHiddenEnds;
}

GM_OBJ_WORK* gmRivalSpawnHurtEffect(GM_PLY_WORK* r) {
  if (!r) return nullptr;
  GM_EFF_WORK* e = gmEffSpawn(148, &r->obj);
  if (!e) return nullptr;
  e->obj.word[kRcxTimer].i = kRcxHurtFrames;
  e->obj.main2 = rcxHurtMain;
  return &e->obj;
}

GM_OBJ_WORK* gmRivalSpawnShot(GM_PLY_WORK* r, int32_t kind) {
  if (!r) return nullptr;
  GM_EFF_WORK* e = gmEffSpawnExt(kind == 3 ? 118 : 117, &r->obj);
  if (!e) return nullptr;
  e->obj.word[kRcxParam].i = kind == 3 ? 1 : 0;
  e->obj.word[kRcxTimer].i = kind;
  e->obj.main2 = rcxShotHeld;
  return &e->obj;
}

GM_OBJ_WORK* gmRivalSpawnFire(GM_PLY_WORK* r, int32_t p, float x, float y, bool front) {
  struct Box {
    int16_t x1, y1, x2, y2;
  };
  // Corners relative to the fire, with negative y upwards. Pattern 2 burns in two parts, -40 to 8
  // and -256 to -120, with a gap between them. A box must not start at x 0, since that marks an
  // empty entry.
  static constexpr Box kPatterns[4][2] = {
      {{-12, -40, 12, 8}, {}},
      {{-12, -112, 12, -32}, {}},
      {{-12, -40, 12, 8}, {-12, -256, 12, -120}},
      {{-12, -120, 12, 8}, {}},
  };
  if (!r || p < 0 || p > 3) return nullptr;
  GM_EFF_WORK* e = gmEffSpawnExt(kRcxFireEffect + p, &r->obj);
  if (!e) return nullptr;
  GM_OBJ_WORK& o = e->obj;
  o.main2 = rcxFireWait;
  o.pos = GM_VEC3{x, y, r->obj.pos.z};
  o.moveFlags = (o.moveFlags & ~(kRcxMoveOn | kRz2AirX)) | kRcxFireGravity;
  o.flags = (o.flags & ~kGmObjLayer1) | (front ? kGmObjLayer1 : 0u);
  o.groundSpeed = rz2Scroll();
  rcxBody(&o);
  o.word[kRcxTimer].f = rz2F(90);
  rcxArm(&o);
  // The boxes get their shape now but stay inactive through the rz2F(90) wait; rcxFireWait
  // switches them on.
  for (uint32_t i = 0; o.boxes && i < o.boxCount && i < 2; ++i) {
    const Box& b = kPatterns[p][i];
    if (b.x1 == 0) {
      gmHitBoxSet(&o.boxes[i], 0, 0, 0, 0, 0, 0);
      o.boxes[i].flags &= ~kGmHitActive;
      continue;
    }
    rcxBox(o.boxes[i], b.x1, b.y1, b.x2, b.y2);
    o.boxes[i].flags &= ~kGmHitActive;
  }
  o.word[kRcxParam].i = p;
  gmObjSoundRenew(&o);
  gsSndPlayCue(o.cue, "k2_Boss2_04", 0);
  return &o;
}

// ---- attached effects ----

void gmRivalFlashMain(GM_OBJ_WORK* e) {
  GM_PLY_WORK* r = rcxRival(e);
  if (!r) {
    e->flags |= kGmObjKill;
    return;
  }
  if (e->effect) {
    rcxAtHand(e, r);
    GM_EFF_WORK* w = reinterpret_cast<GM_EFF_WORK*>(e);
    // The flash takes the hand's place but not its rotation, so the quaternion is switched off and
    // reset.
    w->inst.flags &= ~kGmEffQuat;
    qxQuatIdentity(&w->inst.quat);
  }
  if (!gmObjGet(gmRivalAttached)) rcxEnd(e);
  rcxKillWhenFinished(e);
}

void gmRivalAttachedMain(GM_OBJ_WORK* e) {
  GM_PLY_WORK* r = rcxRival(e);
  if (!r) {
    e->flags |= kGmObjKill;
    return;
  }
  const int32_t n = e->word[kRcxParam].i;
  if (n == 1)
    rcxAtHand(e, r);
  else
    e->pos = r->obj.pos;
  // One effect is attached at a time: when the handle no longer names this one, it is killed.
  if (gmObjGet(gmRivalAttached) != e) {
    e->flags |= kGmObjKill;
    e->main2 = gmEffFollowParent;
    e->angle[2] = r->obj.angle[2];
    e->moveAngle = r->obj.moveAngle;
    return;
  }
  const float dx = r->obj.moveDisp.x;
  const float dy = r->obj.moveDisp.y;
  const float s = rz2Scroll();
  uint16_t target = 0;
  bool ends = false;
  switch (n) {
    case 2:
      if (r->motion == 31 && (dx != 0.0f || dy != 0.0f)) target = uint16_t(rz2Angle(dy, dx) - kQxAngleQuarter);
      // Effects 2 and 3 do not end themselves here. Outside their states or motion they return
      // before the turn and wait to be replaced.
      if (!(rcxInStates(r, {178, 179, 180}) && r->motion == 31)) return;
      break;
    case 3:
      if (!(rcxInStates(r, {170, 171, 173, 174}) && r->motion == 27)) return;
      break;
    case 4:
      // The scroll is taken off so the effect turns to the travel seen on screen: at scroll 8, dx
      // 8 with dy 0 counts as standing still and the target stays 0.
      if (dy != 0.0f || dx - s != 0.0f) target = uint16_t(rz2Angle(dy, dx - s) - kQxAngleQuarter);
      ends = !(rcxInStates(r, {170, 171, 173, 174}) && r->motion == 39);
      break;
    case 6:
      if (dx != s) target = dx < s ? kRcxBurstBelow : kRcxBurstAbove;
      ends = r->state < 181 || r->state > 184;
      break;
    default:
      break;
  }
  // At most 1024 units a frame, so going from 0 to 9102 takes 9 frames.
  e->angle[2] = gmAngleApproach(e->angle[2], target, kRcxTurnStep);
  if (ends) {
    rcxEnd(e);
    // The handle is emptied before effect 1 is spawned; done afterwards, it could detach the new
    // effect.
    gmRivalAttached = GM_OBJ_HANDLE{};
    gmRivalSpawnEffect(r, 1);
  }
  rcxKillWhenFinished(e);
}

void gmRivalShotLaneTest(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own || !other) return;
  const GM_OBJ_WORK* a = own->owner;
  const GM_OBJ_WORK* b = other->owner;
  // The XOR leaves the layer bit set when just one of the two owners is in the front lane; that
  // contact is cancelled.
  if (a && b && ((a->flags ^ b->flags) & kGmObjLayer1)) gmHitCancel(own, other);
}
