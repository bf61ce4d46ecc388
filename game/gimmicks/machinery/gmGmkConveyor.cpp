/*
 * Builds a solid belt from its record and keeps it running. The creator turns the record's flags
 * and parameter bytes into a signed speed and length, sizes the solid and makes three drawn parts,
 * which find the conveyor again through their parent handle. Each frame the main step carries the
 * lead, then advances the roller angle and the belt phase. Speed and signed length get their sign
 * together at creation and must keep agreeing with the direction.
 */
#include "game/gimmicks/machinery/gmGmkConveyor.h"

#include <cmath>

#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kConvNoFacingTurn = 0x400000;
// More than a belt can need: a length is twice a byte, so at most 510, which makes 7 rollers.
constexpr int32_t kConvMaxRollers = 64;

GM_GMK_CONVEYOR* convOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_CONVEYOR>(o); }

// Draws the object's model at each x, the object put back afterwards.
void convDrawAt(GM_OBJ_WORK* o, const float* xs, int32_t n) {
  const float x = o->pos.x;
  for (int32_t i = 0; i < n; ++i) {
    o->pos.x = xs[i];
    gmObjDraw(o);
  }
  o->pos.x = x;
}

// The conveyor model and the belt: at x and again at x + signed length.
void convDrawEnds(GM_OBJ_WORK* o, const GM_GMK_CONVEYOR* w) {
  const float xs[2] = {w->so.obj.pos.x, w->so.obj.pos.x + w->signedLength};
  convDrawAt(o, xs, 2);
}
void convDraw(GM_OBJ_WORK* o) { convDrawEnds(o, convOf(o)); }
void convBeltDraw(GM_OBJ_WORK* b) {
  if (GM_OBJ_WORK* o = gmObjGet(b->parent)) convDrawEnds(b, convOf(o));
}
void convRollerDraw(GM_OBJ_WORK* r) {
  GM_OBJ_WORK* o = gmObjGet(r->parent);
  if (!o) return;
  float xs[kConvMaxRollers];
  const int32_t n = gmGmkConveyorRollerSteps(convOf(o), xs, kConvMaxRollers);
  convDrawAt(r, xs, n);
}

GM_OBJ_WORK* convPart(GM_OBJ_WORK* o, int32_t model, float dy, float z, GM_OBJ_FUNC draw) {
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), o);
  if (!e) return nullptr;
  GM_OBJ_WORK* p = &e->obj;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkConveyorModelSlot, &count);
  gmGmkAttachModel(p, nullptr, set, count, model, -1);
  // The part no longer follows the conveyor, so the position set below stays; its draw function
  // takes the x positions from the conveyor.
  p->flags = (p->flags & ~kGmObjFollowParent) | kGmObjDefeated;
  p->pos = GM_VEC3{o->pos.x, o->pos.y + dy, z};
  p->moveFlags |= kGmMoveNoMap;
  p->dispFlags |= 0x100u | kConvNoFacingTurn;
  p->draw = draw;
  p->main2 = nullptr;
  return p;
}

}  // namespace

float gmGmkConveyorSpeed(uint16_t flags) {
  const int32_t step = flags & 0xF;
  // Step 0 gives 2.0 and each step adds 0.5, up to 9.0 for 14; 15 is the one slower setting.
  return step == 0xF ? 1.5f : float(step) * 0.5f + 2.0f;
}

GM_OBJ_WORK* gmGmkConveyorCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated;
  c.dispSet = kConvNoFacingTurn;
  GM_GMK_CONVEYOR* w = gmGmkCreate<GM_GMK_CONVEYOR>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkConveyorModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, -1);
  o->pos.z = gmDepthEntry(4) - 17.0f;
  o->draw = convDraw;
  const uint16_t flags = rec ? rec->flags : 0;
  const bool left = rec && int8_t(rec->param[0]) < 0;
  w->direction = left ? 0x8000 : 0;
  w->length = uint16_t(rec ? rec->param[2] * 2 : 0);
  w->signedLength = left ? -float(w->length) : float(w->length);
  w->speed = left ? -gmGmkConveyorSpeed(flags) : gmGmkConveyorSpeed(flags);
  w->rollerAngle = 0.0f;
  // A speed of 2.0 gives about 1365 angle units a frame, so a full turn of 65536 takes 48 frames.
  w->rollerSpeed = w->speed * 65536.0f / 6.0f * 0.0625f;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.flags |= kGmSolidNoOwnerAngle;
  // The box starts at the object's x running right and ends there running left. Flag 0x10 adds 16
  // at the left end and 0x20 adds 16 at the right: length 128 running left with 0x10 spans -144 to
  // 0.
  int32_t width = w->length, left0 = left ? -int32_t(w->length) : 0;
  if (flags & 0x10) {
    width += 16;
    left0 -= 16;
  }
  if (flags & 0x20) width += 16;
  s.width = uint16_t(width);
  s.height = 8;
  s.boxLeft = int16_t(left0);
  s.boxTop = -16;
  s.baseAngle = 0;
  s.attribute = 1;
  gmGmkSolidBlock(&s);
  convPart(o, 2, -16.0f, gmDepthEntry(4) - 18.0f, convRollerDraw);
  convPart(o, 3, 16.0f, gmDepthEntry(4) - 18.0f, convRollerDraw);
  convPart(o, 1, 0.0f, gmDepthEntry(4) - 16.0f, convBeltDraw);
  w->phase = 0.0f;
  w->rider = 0;
  o->main2 = gmGmkConveyorMain;
  return o;
}

void gmGmkConveyorMain(GM_OBJ_WORK* o) {
  GM_GMK_CONVEYOR* w = convOf(o);
  int32_t rider = 0;
  if (GM_PLY_WORK* p = gmPlyOfSlot(0)) {
    GM_OBJ_WORK& po = p->obj;
    if (po.rideOn == o->handle) {
      po.rideDisp.x = w->speed;
      rider = 1;
    } else if (w->rider && p->state == 1 && !(po.moveFlags & kGmMoveGround)) {
      // A jump off against the belt keeps the belt's speed.
      if ((w->speed > 0.0f && po.groundSpeed < 0.0f && o->pos.x < po.pos.x) ||
          (w->speed < 0.0f && po.groundSpeed > 0.0f && o->pos.x > po.pos.x)) {
        po.groundSpeed = w->speed;
      }
    }
  }
  // Stored after the test above, which needs last frame's value to tell a lead who has just left
  // the belt from one who was not on it.
  w->rider = rider;
  w->rollerAngle += w->rollerSpeed;
  o->angle[2] = uint16_t(int32_t(w->rollerAngle));
  w->phase -= w->speed * 0.0625f;
  while (w->phase >= 1.0f) w->phase -= 1.0f;
  while (w->phase <= -1.0f) w->phase += 1.0f;
}

int32_t gmGmkConveyorRollerSteps(const GM_GMK_CONVEYOR* w, float* xs, int32_t max) {
  // Running left starts one step back: from x 100 with length 128 the positions are 36 and -28,
  // and running right they are 100 and 164.
  const float step = w->direction ? -64.0f : 64.0f;
  float x = w->so.obj.pos.x + (w->direction ? step : 0.0f);
  float remaining = std::fabs(w->signedLength);
  int32_t n = 0;
  // A length that is not a whole number of steps stops at the last whole one.
  while (remaining >= 64.0f && n < max) {
    xs[n++] = x;
    x += step;
    remaining -= 64.0f;
  }
  return n;
}
