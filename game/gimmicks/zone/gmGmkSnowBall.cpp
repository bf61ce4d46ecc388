/*
 * Runs two kinds of snowball on one work type: one that players push, and one that waits for a
 * player and then rolls at a set speed. For the first, ballContact hands players over to the push
 * or catch code, and ballMain turns the pushers' speed into the ball's own. For the second,
 * rollTrigger releases the ball and rollMain carries it on. In both, ground speed feeds the
 * radius, and the radius feeds the roll, the collision shapes and the trail, so the order inside
 * the main functions matters.
 */
#include "game/gimmicks/zone/gmGmkSnowBall.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

using BALL = GM_GMK_SNOW_BALL;

constexpr float kBallTwoPi = 6.2831855f;
// Radius gained per full turn of the ball.
constexpr float kBallGrowth = 6.6666665f;
constexpr float kBallFriction = 0.015625f;
// Below this speed the pushed ball's attack box doesn't hit players; enemies are hit at lower
// speeds too.
constexpr float kBallHurtSpeed = 1.75f;
constexpr int32_t kBallPushState = 155;
constexpr int32_t kBallRolledState = 156;
constexpr int32_t kBallSnowRow = 1;
constexpr uint32_t kBallWallBits = 0xCu;
constexpr uint32_t kBallSideContact = 0x1000000u;
constexpr uint32_t kBallStandCarry = 0x4000u;

GM_OBJ_WORK* ballObj(BALL* w) { return &w->so.obj; }

// Writes the spin into the model's post matrix. Scale 0 leaves scaling out, for the pushed ball,
// whose object scale already carries it; the rolling ball passes its scale here. The roll is a
// 16-bit angle with 65536 to the turn.
void ballModelMatrix(GM_MODEL* m, uint16_t roll, float scale) {
  if (!m) return;
  QX_MATRIX mx;
  qxMatrixIdentity(&mx);
  if (scale != 0.0f) qxMatrixScale(&mx, &mx, scale, scale, 0.5f);
  qxMatrixRotateZ(&mx, &mx, QX_ANGLE(roll));
  std::memcpy(&m->postMatrix, &mx, sizeof mx);
}

// The trail of snow spray under a ball rolling on the ground.
void ballTrail(BALL* w) {
  GM_OBJ_WORK* o = ballObj(w);
  const float v = o->groundSpeed;
  GM_OBJ_WORK* t = gmObjGet(w->trail);
  if (v != 0.0f && (o->moveFlags & kGmMoveGround) && !(o->dispFlags & kGmDispHidden)) {
    const uint16_t a = o->angle[2];
    // 39 is for rolling right and 38 for rolling left where the ground drops in that direction;
    // level ground and climbing use 37.
    const int32_t c = (a >= 1 && a <= 0x7FFF && v > 0.0f) ? 39 : (a >= 0x8000 && v < 0.0f) ? 38 : 37;
    // The row is kept in the effect's word, so a change of slope or direction stops the old spray
    // and starts the right one in the same call.
    if (t && t->word[2].i != c) {
      gmObjEffectStop(t);
      w->trail = {};
      t = nullptr;
    }
    if (!t) {
      if (GM_EFF_WORK* e = gmEffSpawnZone(c, o, kBallSnowRow)) {
        e->obj.flags |= kGmObjFollowParent;
        e->obj.word[2].i = c;
        w->trail = e->obj.handle;
        t = &e->obj;
      }
    }
  } else if (t) {
    gmObjEffectStop(t);
    w->trail = {};
    t = nullptr;
  }
  if (!t) return;
  // Set each frame, because the bottom of the ball moves down as it grows.
  t->parentOffset.y = w->radius;
  if (t->effect) {
    t->effect->angle[0] = t->effect->angle[1] = 0;
    t->effect->angle[2] = o->angle[2];
  }
}

// The pushers: players in state 155 held by this ball.
template <class Fn>
void ballPushers(const GM_OBJ_WORK* o, Fn fn) {
  for (int s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = gmPlyOfSlot(s);
    if (p && p->state == kBallPushState && p->holder == o->handle) fn(p);
  }
}

// Keeps the rolling cue going while the ball moves, starting it again when it runs out, and
// releases it at speed 0.
void ballSound(BALL* w) {
  GM_OBJ_WORK* o = ballObj(w);
  if (o->groundSpeed == 0.0f) {
    if (o->cue) gmGmkCueRelease(&o->cue);
    return;
  }
  if (!o->cue) {
    gmGmkCuePlay(o, "SnowBall01");
    o->word[2].i = 0;
  } else if (!gmGmkCueBusy(o->cue)) {
    gsSndPlayCue(o->cue, "SnowBall01", 0);
  }
  // The counter starts at 0, so the first rumble comes at once; with 60 put back, the next follows
  // 61 calls later.
  if (--o->word[2].i < 0) {
    for (int s = 0; s < 2; ++s) {
      const GM_PLY_WORK* p = gmPlyOfSlot(s);
      if (p && p->state == kBallPushState) gmGmkRumble(s, kGmGmkRumbleStrength, 30.0f);
    }
    o->word[2].i = 60;
  }
}

// Sets the speed from the pushers, then rebuilds what depends on it. The speed must come first and
// the radius second, since the shapes below read both.
void ballMain(GM_OBJ_WORK* o) {
  BALL* w = gmGmkWork<BALL>(o);
  float& v = o->groundSpeed;
  // Against a wall neither pushing nor friction changes the speed here.
  if (!(o->moveFlags & kBallWallBits)) {
    float sum = 0.0f;
    bool pushed = false;
    ballPushers(o, [&](GM_PLY_WORK* p) {
      sum += p->obj.groundSpeed;
      pushed = true;
    });
    if (!pushed) {
      v = gmDecelZero(v, kBallFriction);
    } else {
      // The speed moves toward the sum of the pushers' speeds by a limited step, so two players
      // can drive the ball harder than one without a jerk.
      const float a = std::clamp(sum - v, -kGmGmkSnowBallPushStep, kGmGmkSnowBallPushStep);
      v = gmAccelLimit(v, a, kGmGmkSnowBallPushCap);
    }
  }
  // Only the half on the leading side attacks, so a pusher behind the ball is outside it. At rest
  // the box is off.
  GM_HIT_BOX& atk = w->so.box[1];
  if (v > 0.0f) {
    gmHitBoxInit(&atk, 0, -40, 40, 40);
    atk.flags |= kGmHitActive;
  } else if (v < 0.0f) {
    gmHitBoxInit(&atk, -40, -40, 0, 40);
    atk.flags |= kGmHitActive;
  } else {
    atk.flags &= ~kGmHitActive;
  }
  float& r = w->radius;
  r = gmGmkSnowBallGrow(r, v, w->maxRadius);
  // One turn is the ball's circumference. At radius 32 and speed 2 the change is 2 / 201.06 *
  // 65536, about 652. The step through int32_t lets a negative result wrap to 16 bits, which a
  // direct conversion from float wouldn't guarantee.
  w->roll = uint16_t(int32_t(std::trunc(float(w->roll) - v / (kBallTwoPi * r) * 65536.0f)));
  // Shapes are measured for a radius of 40: the starting 32 gives 0.8 and the largest 72 gives
  // 1.8.
  const float s = r / 40.0f;
  o->scale = GM_VEC3{s, s, 0.5f};
  o->mapBox[0] = int16_t(std::trunc(-12.0f * s));
  o->mapBox[1] = 2;
  o->mapBox[2] = int16_t(std::trunc(12.0f * s));
  o->mapBox[3] = int16_t(std::trunc(38.0f * s));
  o->moveFlags &= ~kGmMoveNoMap;
  // On a slope both probes shrink to 2. On level ground they grow with the ball, up to 46, except
  // the one that the direction of travel cuts to 2.
  if (o->angle[2] != 0) {
    o->mapProbe[2] = o->mapProbe[6] = 2;
  } else {
    o->mapProbe[2] = o->mapProbe[6] = uint8_t(std::trunc(26.0f * s));
    if (v > 0.0f) o->mapProbe[2] = 2;
    if (v < 0.0f) o->mapProbe[6] = 2;
  }
  // The body: the chord of the ball 26 below its top.
  GM_SOLID& body = w->so.solid;
  // At radius 40 the chord lies 14 above the centre and is about 37 to either side, giving a box
  // about 74 wide and 54 high down to the ball's bottom. The lower limit of 0 keeps the arcsine's
  // argument from going negative.
  const float chord = std::max(r - 26.0f, 0.0f);
  const QX_ANGLE a = gmGmkAsinAngle(chord / r);
  body.boxLeft = int16_t(std::trunc(-qxCosAngle(a) * r));
  body.boxTop = int16_t(std::trunc(-qxSinAngle(a) * r));
  body.width = uint16_t(-2 * body.boxLeft);
  body.height = uint16_t(std::trunc(r + chord));
  gmGmkSolidBlock(&body);
  // A ball at rest gets a second, narrow box reaching up to its top. Clearing the owner while it
  // rolls makes ballSolids leave it out.
  GM_SOLID& rest = w->rest;
  if (v == 0.0f) {
    rest.owner = o;
    rest.boxLeft = int16_t(std::trunc(-12.0f * o->scale.x));
    rest.boxTop = int16_t(std::trunc(-40.0f * o->scale.y));
    rest.width = uint16_t(-2 * rest.boxLeft);
    rest.height = 32;
    gmGmkSolidBlock(&rest);
  } else {
    rest.owner = nullptr;
  }
  // Against a wall a third box fills the side of the ball that touches it, from the centre
  // outward. At radius 40 it is 25 wide and 30 high. Bit 0x4 puts it on the right, otherwise it
  // lies on the left.
  if (o->moveFlags & kBallWallBits) {
    GM_SOLID& wall = w->wall;
    const QX_ANGLE wa = QX_ANGLE(0x2400);
    wall.owner = o;
    wall.boxLeft = (o->moveFlags & 0x4u) ? int16_t(0) : int16_t(std::trunc(-qxCosAngle(wa) * r));
    wall.boxTop = int16_t(std::trunc(-qxSinAngle(wa) * r));
    wall.width = uint16_t(std::trunc(qxCosAngle(wa) * r));
    wall.height = uint16_t(-wall.boxTop);
    gmGmkSolidBlock(&wall);
  }
  ballModelMatrix(o->model, w->roll, 0.0f);
  if (v == 0.0f && o->speed.y == 0.0f)
    w->so.stageFlags |= kBallStandCarry;
  else
    w->so.stageFlags &= ~kBallStandCarry;
  ballTrail(w);
  ballSound(w);
}

void ballSolids(GM_OBJ_WORK* o) {
  BALL* w = gmGmkWork<BALL>(o);
  if (w->rest.owner) gmSolidRegister(&w->rest);
  if (w->wall.owner) gmSolidRegister(&w->wall);
}

// Players standing on the ball or already in the rolled state are spared; others are hit from
// speed 1.75 up. Enemies are accepted at any speed while the box is active.
int ballHitAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  GM_OBJ_WORK* x = other->owner;
  if (!o || !x) return 0;
  if (x->kind == kGmObjKindEnemy) return 1;
  if (x->kind != kGmObjKindPlayer) return 0;
  if ((x->moveFlags & kGmMoveGround) && x->rideOn == o->handle) return 0;
  if (gmPlyWork(x)->state == kBallRolledState) return 0;
  return std::fabs(o->groundSpeed) >= kBallHurtSpeed ? 1 : 0;
}

// Sorts a touching player into one of three cases: in the air, standing on one of the ball's
// solids, or pressing against its side.
void ballContact(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  GM_OBJ_WORK* x = other->owner;
  if (!o || !x || x->kind != kGmObjKindPlayer) return;
  BALL* w = gmGmkWork<BALL>(o);
  GM_PLY_WORK* p = gmPlyWork(x);
  const float r = w->radius;
  const float v = o->groundSpeed;
  if (!(x->moveFlags & kGmMoveGround)) {
    float u = x->speed.y;
    // In this mode the fall is judged by the other player's vertical speed instead of this one's.
    if (p->kind == 0 && (p->mode & 0x4u) && !(p->mode & 0x400u))
      if (const GM_PLY_WORK* q = gmPlyOtherPlayer(p)) u = q->obj.speed.y;
    const float dx = x->pos.x - o->pos.x, dy = x->pos.y - o->pos.y;
    // The touch box is square, so the distance test keeps its corners from catching: only a
    // falling player within 13 of the ball's surface is taken.
    if (u > 0.0f && std::sqrt(dx * dx + dy * dy) < r + 13.0f) gmGmkPly().snowBallCatch(p, o, r, 0.0f);
    return;
  }
  if (x->rideOn == o->handle) {
    // On the main body the player is caught once moving downward, unless stopped by a wall.
    if (w->so.solid.rider == x->handle) {
      if (x->moveFlags & kBallWallBits) return;
      if (x->moveDisp.y > 0.0f) gmGmkPly().snowBallCatch(p, o, r, 0.0f);
      return;
    }
    if (v == 0.0f) return;
    // On one of the other solids only a rolling ball catches. A player ahead of the centre is
    // passed with an offset of 4 in the rolling direction, otherwise with 0.
    const float side = (v > 0.0f && o->pos.x < x->pos.x) ? 4.0f : (v < 0.0f && o->pos.x > x->pos.x) ? -4.0f : 0.0f;
    gmGmkPly().snowBallCatch(p, o, r, side);
    return;
  }
  if ((x->moveFlags & kBallSideContact) && x->rideX == o->handle)
    gmGmkPly().snowBallPush(p, o, kGmGmkSnowBallPushStep, kGmGmkSnowBallPushCap);
}

// Draws the ball twice, the second time at 95 percent with two model flags set. The scale must be
// put back, as the collision shapes are computed from it too.
void ballDraw(GM_OBJ_WORK* o) {
  GM_MODEL* m = o->model;
  if (m) m->flags &= ~0xCu;
  gmObjDraw(o);
  const GM_VEC3 kept = o->scale;
  o->scale = GM_VEC3{kept.x * 0.95f, kept.y * 0.95f, kept.z * 0.95f};
  if (m) m->flags |= 0xCu;
  gmObjDraw(o);
  o->scale = kept;
}

// ---- the rolling ball ----

void rollMain(GM_OBJ_WORK* o) {
  BALL* w = gmGmkWork<BALL>(o);
  const float v = o->groundSpeed;
  if (!(o->moveFlags & kGmMoveNoMoveCb)) {
    // Counts down the distance to the player measured at the trigger. Until it is used up the ball
    // can't be culled, so it gets there even from outside the view.
    o->word[2].f -= std::fabs(v);
    if (o->word[2].f < 0.0f) o->flags &= ~kGmObjNoCull;
    w->radius = gmGmkSnowBallGrow(w->radius, v, 72.0f);
    w->roll = uint16_t(int32_t(std::trunc(float(w->roll) - v / (kBallTwoPi * w->radius) * 65536.0f)));
  }
  const float r = w->radius;
  const float s = r / 40.0f;
  if (!(o->moveFlags & kGmMoveNoMap)) {
    o->mapBox[0] = int16_t(std::trunc(-12.0f * s));
    o->mapBox[1] = 0;
    o->mapBox[2] = int16_t(std::trunc(12.0f * s));
    o->mapBox[3] = int16_t(std::trunc(38.0f * s));
    GM_SOLID& body = w->so.solid;
    body.boxLeft = body.boxTop = int16_t(std::trunc(-r));
    body.width = body.height = uint16_t(std::trunc(2.0f * r));
    gmGmkSolidBlock(&body);
    GM_HIT_BOX& b = w->so.box[1];
    // Reaches 1 higher than the solid body, so a player standing on top still overlaps it.
    gmHitBoxInit(&b, int16_t(std::trunc(-r)), int16_t(std::trunc(-r - 1.0f)), int16_t(std::trunc(r)),
                 int16_t(std::trunc(r)));
    b.flags |= kGmHitActive;
  }
  ballModelMatrix(o->model, w->roll, s);
  ballTrail(w);
}

// Releases the ball when a player moves through the box in the direction set by the low two flag
// bits: 0 right, 1 left, 2 down, 3 up. Entering another way leaves it waiting.
void rollTrigger(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  GM_OBJ_WORK* x = other->owner;
  if (!o || !x || x->kind != kGmObjKindPlayer) return;
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  const uint16_t flags = rec ? rec->flags : 0;
  const float dx = x->moveDisp.x, dy = x->moveDisp.y;
  const bool way[4] = {dx > 0.0f, dx < 0.0f, dy > 0.0f, dy < 0.0f};
  if (!way[flags & 0x3]) return;
  o->moveFlags &= ~(kGmMoveNoMoveCb | kGmMoveNoMap);
  o->dispFlags &= ~kGmDispHidden;
  o->word[2].f = std::fabs(o->pos.x - x->pos.x);
  // Switched off so that the ball is released only once.
  own->flags &= ~kGmHitActive;
  const bool right = (flags & 0x4) != 0;
  if (GM_EFF_WORK* e = gmEffSpawnZone(right ? 42 : 41, o, kBallSnowRow)) {
    // Placed 160 ahead in the rolling direction, then cut loose from its parent so the moving ball
    // doesn't drag it along.
    e->obj.pos.x += right ? 160.0f : -160.0f;
    e->obj.pos.y += 32.0f;
    e->obj.parent = {};
  }
  gmGmkCuePlay(o, "SnowBall01");
}

// The part both kinds share: the work, the model and a starting radius of 32. Null if the object
// can't be created.
BALL* ballMake(GM_EVT_REC* rec, float x, float y, const GM_GMK_CREATE& c) {
  BALL* w = gmGmkCreate<BALL>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = ballObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSnowBallModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, 4);
  ballModelMatrix(o->model, 0, 0.0f);
  w->radius = 32.0f;
  return w;
}

}  // namespace

// Growth follows the distance rolled in either direction and slows as the ball gets bigger. At
// radius 32 and speed 2 it adds about 0.066 a frame. The radius must not be 0.
float gmGmkSnowBallGrow(float r, float v, float cap) {
  return std::min(r + std::fabs(v / (r * kBallTwoPi) * kBallGrowth), cap);
}

GM_OBJ_WORK* gmGmkSnowBallCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  BALL* w = ballMake(rec, x, y, GM_GMK_CREATE{.moveSet = 0x200C0, .moveClear = 0, .dispSet = 0x1400100});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = ballObj(w);
  o->slopeAccelWith = o->slopeAccelAgainst = 0.125f;
  o->groundSpeedMax = 15.0f;
  o->viewMargin = int16_t(o->viewMargin + 64 * (rec ? rec->param[2] : 0));
  gmGmkBoxOff(o, 0);
  GM_HIT_BOX& atk = w->so.box[1];
  // Starts off; ballMain switches it on once the ball moves.
  atk.flags &= ~(kGmHitActive | kGmHitHasHit | kGmHitHitNow);
  atk.accept = ballHitAccept;
  atk.group = 2;
  atk.hitGroups = 7;
  atk.attackMask = 2;
  atk.strength = 4;
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxInit(&b, -40, -40, 40, 40);
  gmGmkTouchBox(&b, 0, 1, ballContact);
  // Flag 0x1 stops the growth at 62 instead of 72.
  w->maxRadius = (rec && (rec->flags & 0x1)) ? 62.0f : 72.0f;
  w->so.solid.owner = o;
  w->rest.owner = o;
  o->collide = ballSolids;
  o->main2 = ballMain;
  o->draw = ballDraw;
  return o;
}

GM_OBJ_WORK* gmGmkRollingSnowBallCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint16_t flags = rec ? rec->flags : 0;
  BALL* w = ballMake(rec, x, y,
                     GM_GMK_CREATE{.objSet = kGmObjNoCull,
                                   .moveSet = 0x221C0,
                                   .moveClear = 0x80000,
                                   .dispSet = 0x1400100u | ((flags & 0x8) ? kGmDispHidden : 0u)});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = ballObj(w);
  w->so.stageFlags |= 0x14000;
  o->slopeAccelWith = o->slopeAccelAgainst = 0.0f;
  o->groundSpeedMax = 15.0f;
  // Bits 4 and 5 pick the speed and 0x4 the direction: flags 0x24 roll right at 4.0.
  constexpr float kSpeeds[4] = {1.5f, 2.5f, 4.0f, 5.0f};
  const float speed = kSpeeds[(flags >> 4) & 0x3];
  o->groundSpeed = (flags & 0x4) ? speed : -speed;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  const int8_t b6 = rec ? int8_t(rec->param[0]) : 0, b7 = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t b8 = rec ? rec->param[2] : 0, b9 = rec ? rec->param[3] : 0;
  // The record gives a signed corner and an unsigned size in units of 8: corner -4, -8 with size
  // 8, 16 makes a box from -32, -64 to 32, 64.
  gmHitBoxInit(&b, int16_t(8 * b6), int16_t(8 * b7), int16_t(8 * (b6 + b8)), int16_t(8 * (b7 + b9)));
  gmGmkTouchBox(&b, 0, 0, rollTrigger);
  w->so.solid.owner = o;
  o->main2 = rollMain;
  o->draw = ballDraw;
  return o;
}
