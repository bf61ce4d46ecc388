/*
 * Tilts boards under the lead player, who rolls along them and leaves at the ends. The state is
 * the function in main2: idle looks for the player's path crossing the board, catch turns that
 * crossing into a position and speed along it, and ride moves both each frame until he leaves.
 * Boards of one group tilt together through gmGmkSeesawShared: the ridden board writes the group's
 * angle and idle boards of that group copy it. The shared ridden handle names the one board that
 * has the player, and a ride ends once it names another.
 */
#include "game/gimmicks/casino/gmGmkSeesaw.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

GM_GMK_SEESAW_SHARED gmGmkSeesawShared{{}, kGmGmkSeesawNoGroup, {}, {}};

namespace {

constexpr float kSeesawLift = 29.0f;  // board surface above the pivot
constexpr float kSeesawHalf = 56.0f;
constexpr int16_t kSeesawTurnMax = 256;
constexpr int16_t kSeesawHold = 60;
constexpr int16_t kSeesawCueEvery = 8;
constexpr int32_t kSeesawRideState = 116;
constexpr float kSeesawParallel = 1.1920929e-7f;
constexpr float kSeesawPathWiden = 1280.0f;
constexpr uint32_t kSeesawNoFacingTurn = 0x400000;
// Rest tilt by type: level, then about 25 degrees one way and the other.
constexpr int16_t kSeesawRest[3] = {0, 0x1200, -0x1200};

GM_GMK_SEESAW* seesawOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_SEESAW>(o); }

GM_GMK_SEESAW* seesawRidden() {
  GM_OBJ_WORK* o = gmObjGet(gmGmkSeesawShared.ridden);
  return o ? seesawOf(o) : nullptr;
}

// Angles are signed here so that tilts compare and clamp around 0. The cast gives the 16-bit form
// the sine takes, -0x1200 becoming 0xEE00.
float seesawSin(int16_t a) { return qxSinAngle(QX_ANGLE(uint16_t(a))); }
float seesawCos(int16_t a) { return qxCosAngle(QX_ANGLE(uint16_t(a))); }

void seesawDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_SEESAW* w = seesawOf(o);
    uint16_t& live = gmGmkSeesawShared.liveCount[w->group];
    // When the last board of a group goes the count reaches 0, and the next one made sets the
    // group's angle afresh.
    if (live) --live;
    if (gmGmkSeesawShared.ridden == o->handle) {
      gmGmkSeesawShared.ridden = {};
      gmGmkSeesawShared.riddenGroup = kGmGmkSeesawNoGroup;
    }
  }
  gmStageObjRelease(head);
}

void seesawStandCreate(GM_OBJ_WORK* o, const GM_MODEL* set, int32_t count) {
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), o);
  if (!e) return;
  GM_OBJ_WORK* s = &e->obj;
  gmGmkAttachModel(s, nullptr, set, count, 1, -1);
  // The stand has the board as parent but must not follow it, or it would not stay put under the
  // tilting board.
  s->flags = (s->flags & ~kGmObjFollowParent) | kGmObjDefeated;
  s->pos = GM_VEC3{o->pos.x, o->pos.y, o->pos.z + 1.0f};
  s->dispFlags |= 0x100u | kSeesawNoFacingTurn;
  s->main2 = nullptr;
}

// Needs the group and the rest tilt in place: it copies angle to restAngle and indexes the shared
// tables by group.
void seesawInit(GM_GMK_SEESAW* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  GM_STAGE_OBJ_WORK* so = &w->so;
  GM_HIT_BOX& b0 = so->box[0];
  gmHitBoxInit(&b0, -2, -2, 2, 2);
  b0.flags |= kGmHitActive;
  b0.onAttack = nullptr;
  b0.onDefence = nullptr;
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b2 = so->box[2];
  gmHitBoxInit(&b2, -48, -24, 48, 0);
  gmGmkTouchBox(&b2, 0, 1, nullptr);
  o->flags &= ~kGmObjDefeated;
  w->turnSpeed = 0;
  w->cueTimer = 0;
  w->restAngle = w->angle;
  uint16_t& live = gmGmkSeesawShared.liveCount[w->group];
  // The first live board sets the group's angle. A later one takes over the current tilt, so it
  // lines up with the others, but keeps its own rest angle to return to.
  if (live == 0) {
    gmGmkSeesawShared.angle[w->group] = w->restAngle;
  } else {
    w->angle = gmGmkSeesawShared.angle[w->group];
  }
  o->angle[2] = uint16_t(w->angle);
  ++live;
  o->task->destroy = seesawDestroy;
  o->main2 = gmGmkSeesawStateIdle;
}

void seesawEndRide(GM_OBJ_WORK* o) {
  GM_GMK_SEESAW* w = seesawOf(o);
  w->turnSpeed = 0;
  w->cueTimer = 0;
  // Cleared only while it still names this board; if another board has taken the player over, its
  // claim must stand.
  if (gmGmkSeesawShared.ridden == o->handle) gmGmkSeesawShared.ridden = {};
  o->main2 = gmGmkSeesawStateIdle;
  gmGmkSeesawStateIdle(o);
}

}  // namespace

void gmGmkSeesawBuild() {
  gmModelSetRegisterSlot(kGmGmkSeesawModelSlot, 0);
  gmGmkSeesawShared.ridden = {};
  gmGmkSeesawShared.riddenGroup = kGmGmkSeesawNoGroup;
  // The angles need no reset, because with a count of 0 the first board of each group writes its
  // own.
  std::fill(std::begin(gmGmkSeesawShared.liveCount), std::end(gmGmkSeesawShared.liveCount), uint16_t(0));
}

void gmGmkSeesawRelease() { gmModelSetReleaseSlot(kGmGmkSeesawModelSlot); }

GM_OBJ_WORK* gmGmkSeesawCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t t = rec ? int32_t(rec->type) - kGmGmkSeesawType : 0;
  if (t < 0 || t > 2) return nullptr;
  GM_GMK_CREATE c;
  c.dispSet = kSeesawNoFacingTurn;
  GM_GMK_SEESAW* w = gmGmkCreate<GM_GMK_SEESAW>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSeesawModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, -1);
  o->pos.z = gmDepthEntry(4) - 1.0f;
  // The group indexes the shared tables: held to 0..15.
  w->group = uint16_t(std::clamp<int32_t>(int8_t(rec->param[0]), 0, kGmGmkSeesawGroups - 1));
  seesawStandCreate(o, set, count);
  w->angle = kSeesawRest[t];
  seesawInit(w);
  return o;
}

// Finds where the line through (px, py) along (dx, dy) meets the board's line through (bx, by) at
// angle a. Neither line is cut to length here, so the caller must check that the point lies on the
// board and on the path.
void gmGmkSeesawCrossing(float px, float py, float dx, float dy, float bx, float by, int16_t a, float* x, float* y) {
  const float t = seesawSin(a) / seesawCos(a);
  // A vertical path has no finite slope, so the board's height at px is taken.
  if (dx == 0.0f) {
    *x = px;
    *y = by + t * (px - bx);
    return;
  }
  if (dy == 0.0f) {
    *y = py;
    *x = t == 0.0f ? px : bx + (py - by) / t;
    return;
  }
  // For example, a move of (10, 20) ending at (10, 10) over a level board through (0, 0) has k = 2
  // and t = 0, which gives x = (10 - 20) / -2 = 5 and y = 0.
  const float k = dy / dx;
  // Nearly parallel lines would divide by almost 0 below, so the board's point at px is used.
  if (std::fabs(k - t) <= kSeesawParallel) {
    *x = px;
    *y = by + t * (px - bx);
    return;
  }
  *x = (py - k * px - by + t * bx) / (t - k);
  *y = by + t * (*x - bx);
}

void gmGmkSeesawStateIdle(GM_OBJ_WORK* o) {
  GM_GMK_SEESAW* w = seesawOf(o);
  // While its group is ridden a board copies the shared angle and keeps its timer full. Afterwards
  // it waits 60 frames, then turns back by at most 256 a frame: from 0x1200 to level takes 18
  // frames.
  if (gmGmkSeesawShared.riddenGroup == int16_t(w->group)) {
    w->angle = gmGmkSeesawShared.angle[w->group];
    w->holdTimer = kSeesawHold;
  } else if (w->angle != w->restAngle) {
    if (w->holdTimer > 0) {
      --w->holdTimer;
    } else if (w->angle < w->restAngle) {
      // The min here and the max below stop the turn exactly at rest instead of swinging past it.
      w->angle = int16_t(std::min<int32_t>(w->angle + kSeesawTurnMax, w->restAngle));
    } else {
      w->angle = int16_t(std::max<int32_t>(w->angle - kSeesawTurnMax, w->restAngle));
    }
  }
  o->angle[2] = uint16_t(w->angle);
  GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (!p) return;
  const GM_OBJ_WORK& po = p->obj;
  if ((p->status & kGmPlyStCarried) || (po.flags & kGmObjDefeated)) return;
  if ((po.moveFlags & 0x10u) && po.speed.y < 0.0f) return;
  const float s = seesawSin(w->angle), c = seesawCos(w->angle);
  const float reach = kSeesawHalf * c + 32.0f;
  const float dx = po.pos.x - o->pos.x;
  // A cheap test before the crossing is worked out: on a level board the player must be within 88
  // units in x.
  if (dx < kSeesawLift * s - reach || dx > kSeesawLift * s + reach) return;
  const float mx = po.pos.x - po.prevPos.x, my = po.pos.y - po.prevPos.y;
  // Without movement there is no path to cross the board.
  if (mx == 0.0f && my == 0.0f) return;
  // The middle of the surface lies 29 units from the pivot at a right angle to the board, so it
  // shifts sideways as the board tilts.
  const float bx = o->pos.x + kSeesawLift * s, by = o->pos.y - kSeesawLift * c;
  float X = 0.0f, Y = 0.0f;
  gmGmkSeesawCrossing(po.pos.x, po.pos.y, mx, my, bx, by, w->angle, &X, &Y);
  // The board's half height at this tilt plus 2 units of slack, which is all that is left when it
  // is level.
  const float halfY = std::fabs(kSeesawHalf * s) + 2.0f;
  if (X < bx - kSeesawHalf * c || X > bx + kSeesawHalf * c || Y < by - halfY || Y > by + halfY) return;
  if (X < std::min(po.prevPos.x, po.pos.x) || X > std::max(po.prevPos.x, po.pos.x)) return;
  if (Y < std::min(po.prevPos.y, po.pos.y) - kSeesawPathWiden || Y > std::max(po.prevPos.y, po.pos.y) + kSeesawPathWiden)
    return;
  w->rider = gmObjHandle(&po);
  // Taking the surface's shift off again leaves x measured from the pivot, as the catch expects
  // when it divides by the cosine.
  w->crossX = X - kSeesawLift * s;
  w->crossY = Y;
  if (!seesawRidden()) {
    o->main2 = gmGmkSeesawStateCatch;
    gmGmkSeesawStateCatch(o);
  } else {
    // With another board ridden the catch waits for the next run of main2 and checks then who
    // holds the player.
    o->main2 = gmGmkSeesawStateCatch;
  }
}

void gmGmkSeesawStateCatch(GM_OBJ_WORK* o) {
  GM_GMK_SEESAW* w = seesawOf(o);
  GM_OBJ_WORK* po = gmObjGet(w->rider);
  if (!po) {
    o->main2 = gmGmkSeesawStateIdle;
    return;
  }
  GM_PLY_WORK* p = gmPlyWork(po);
  GM_GMK_SEESAW* r = seesawRidden();
  if (r && r != w) {
    const float rx = r->so.obj.pos.x;
    // True when the player moves toward this board and away from the one he is riding. Without
    // this test two neighbouring boards could keep taking him from each other.
    const bool toward = (o->pos.x < rx && po->speed.x < 0.0f) || (o->pos.x > rx && po->speed.x > 0.0f);
    if (!toward) {
      o->main2 = gmGmkSeesawStateIdle;
      gmGmkSeesawStateIdle(o);
      return;
    }
    // The rolling speed carries over between boards. A first catch starts at half the last x
    // movement, so 6 units become 3.
    w->boardSpeed = r->boardSpeed;
  } else {
    w->boardSpeed = (po->pos.x - po->prevPos.x) * 0.5f;
  }
  gmGmkPly().seesawCatch(p, o);
  w->boardPos = (w->crossX - o->pos.x) / seesawCos(w->angle);
  // This also ends the old board's ride, which checks on its next run that the handle is still its
  // own.
  gmGmkSeesawShared.ridden = o->handle;
  o->main2 = gmGmkSeesawStateRide;
  gmGmkSeesawStateRide(o);
}

void gmGmkSeesawStateRide(GM_OBJ_WORK* o) {
  GM_GMK_SEESAW* w = seesawOf(o);
  // Cleared before the checks, so a ride that ends below leaves no group marked as ridden. A ride
  // that goes on sets it again.
  gmGmkSeesawShared.riddenGroup = kGmGmkSeesawNoGroup;
  GM_OBJ_WORK* po = gmObjGet(w->rider);
  if (!po || gmPlyWork(po)->state != kSeesawRideState || gmGmkSeesawShared.ridden != o->handle ||
      (po->moveFlags & kGmMoveNoMap)) {
    seesawEndRide(o);
    return;
  }
  GM_PLY_WORK* p = gmPlyWork(po);
  gmGmkSeesawShared.riddenGroup = int16_t(w->group);
  w->holdTimer = kSeesawHold;
  // Tilt under the stick; "Seesaw" on the first turning frame and every 8th.
  w->turnSpeed = int16_t(std::clamp<int32_t>(gmGmkPly().stickStrength(p), -kSeesawTurnMax, kSeesawTurnMax));
  if (w->turnSpeed != 0) {
    // Summed in 32 bits, so the limit is applied before the value is narrowed to 16 bits.
    int32_t a = w->angle + w->turnSpeed;
    if (w->cueTimer == 0) {
      gsSndPlayCue(nullptr, "Seesaw", 0);
      w->cueTimer = kSeesawCueEvery;
    }
    --w->cueTimer;
    if (a >= kGmGmkSeesawLimit) {
      a = kGmGmkSeesawLimit;
      w->turnSpeed = 0;
    } else if (a <= -kGmGmkSeesawLimit) {
      a = -kGmGmkSeesawLimit;
      w->turnSpeed = 0;
    }
    w->angle = int16_t(a);
  }
  o->angle[2] = uint16_t(w->angle);
  gmGmkSeesawShared.angle[w->group] = w->angle;
  const float s = seesawSin(w->angle), c = seesawCos(w->angle);
  // Against a wall the ball stays where the player really is.
  if (po->moveFlags & 0x4u) {
    w->boardPos = (po->pos.x - (o->pos.x + kSeesawLift * s)) / c;
    const bool left = (po->dispFlags & kGmDispMirrorX) != 0;
    // Drops only speed that points the way he faces, so he can still roll away from the wall.
    if ((!left && w->boardSpeed > 0.0f) || (left && w->boardSpeed < 0.0f)) w->boardSpeed = 0.0f;
  }
  // The speed before this frame's pull is kept, for the step here and for the release at the
  // board's end.
  const float delta = w->boardSpeed;
  w->boardPos += delta;
  // Gravity along the board: a positive tilt speeds him to the right, by about 0.027 a frame at
  // 0x1200, and a level board adds nothing.
  w->boardSpeed += 0.0625f * s;
  if (w->boardSpeed < 0.0f) po->dispFlags |= kGmDispMirrorX;
  if (w->boardSpeed > 0.0f) po->dispFlags &= ~kGmDispMirrorX;
  const float tx = o->pos.x + kSeesawLift * s + c * w->boardPos;
  const float ty = o->pos.y - kSeesawLift * c + s * w->boardPos;
  if (w->boardPos >= -kSeesawHalf && w->boardPos <= kSeesawHalf) {
    // The next point is given as a speed, not written to the position, so the player's own move
    // carries him there.
    po->speed.x = tx - po->pos.x;
    po->speed.y = ty - po->pos.y;
    return;
  }
  // Past either end he leaves along the board's slope at his last rolling speed.
  float vx = c * delta;
  const float vy = s * delta;
  // Makes sure he moves clear of the end: an x speed below 0.0625 becomes 0.25 the same way, and 0
  // counts as right.
  if (std::fabs(vx) < 0.0625f) vx = vx >= 0.0f ? 0.25f : -0.25f;
  gmGmkPly().seesawRelease(p, vx, vy);
  w->turnSpeed = 0;
  o->main2 = gmGmkSeesawStateIdle;
  gmGmkSeesawShared.ridden = {};
  gmGmkSeesawShared.riddenGroup = kGmGmkSeesawNoGroup;
}
