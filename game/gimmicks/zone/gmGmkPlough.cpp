/*
 * Lets a held pair of players dig through snow walls and leaves a trail that later crumbles. A
 * wall stops being solid while the slot 0 player is in the hold mode; contact then starts one
 * controller, kept in gPlough, which trails that player by a frame. On each step it lengthens the
 * current trail, moves the blade, slows the player and picks the spray, until the hold ends or the
 * wall box is left. Trail and blade are the same object type, and a trail uses word[2] in turn as
 * laying timer, wait and crumble counter.
 */
#include "game/gimmicks/zone/gmGmkPlough.h"

#include <cmath>
#include <cstdlib>

#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

using SNOW_WALL = GM_GMK_SNOW_WALL;
using PLOUGH = GM_GMK_PLOUGH;
using CTRL = GM_GMK_PLOUGH_CTRL;

constexpr uint32_t kPloughDrawKey = 37;
constexpr int32_t kPloughSnowRow = 1;
constexpr float kPloughBladeRadius = 27.2f;
constexpr int32_t kPloughChunkFrames = 4;
constexpr int32_t kPloughTurnLimit = 0x6000;
constexpr uint32_t kPloughSolidOff = 0x100;
constexpr int32_t kPloughStopState = 57;

// The one live controller. While it is set, contact with a wall only updates its wall box.
GM_GMK_ONE<CTRL> gPlough;

bool ploughLinked(const GM_PLY_WORK* p) { return p && (p->mode & kGmPlyMdCoopHold); }

const GM_MODEL* ploughSet(int32_t* count) { return gmModelSetKept(kGmGmkPloughModelSlot, count); }

void ploughCamera() { gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, kPloughDrawKey); }

void ploughModel(GM_OBJ_WORK* o, GM_MODEL* own, int32_t n) {
  int32_t count = 0;
  const GM_MODEL* set = ploughSet(&count);
  if (GM_MODEL* m = gmGmkAttachModel(o, own, set, count, n, 4)) m->drawKey = kPloughDrawKey;
}

// ---- the wall and the lumps ----

void snowWallStep(GM_OBJ_WORK* o) {
  GM_SOLID& s = gmGmkWork<SNOW_WALL>(o)->so.solid;
  // Checked every frame and only for slot 0, so the wall turns solid again as soon as the hold
  // ends.
  if (ploughLinked(gmPlyOfSlot(0)))
    s.flags |= kPloughSolidOff;
  else
    s.flags &= ~kPloughSolidOff;
}

void snowWallDraw(GM_OBJ_WORK* o) {
  SNOW_WALL* w = gmGmkWork<SNOW_WALL>(o);
  if (!o->model) return;
  ploughCamera();
  for (int32_t x = w->box[0]; x < w->box[2]; x += 64) {
    for (int32_t y = w->box[1]; y < w->box[3]; y += 64) {
      // One model is drawn once per 64-unit tile, placed at the tile's lower edge. A box of 128 by
      // 64 at the origin gives two draws, at x 0 and 64, both at y 64.
      const GM_VEC3 at{o->pos.x + float(x), o->pos.y + float(y) + 64.0f, o->pos.z};
      gmModelDraw(&at, o->model, o->angle, &o->scale, &o->dispFlags);
    }
  }
}

void snowWallContact(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  GM_OBJ_WORK* x = other->owner;
  if (!o || !x || x->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(x);
  if (!ploughLinked(p)) return;
  SNOW_WALL* w = gmGmkWork<SNOW_WALL>(o);
  const float dx = x->pos.x - o->pos.x, dy = x->pos.y - o->pos.y;
  // Overlapping boxes are not enough: the player's own position must lie inside, or ctrlExit could
  // end the new run on its first step.
  if (dx < float(w->box[0]) || dx > float(w->box[2]) || dy < float(w->box[1]) || dy > float(w->box[3])) return;
  // Box and position are copied, so the controller does not depend on the wall object staying
  // alive.
  GM_GMK_PLOUGH_WALL wall{{w->box[0], w->box[1], w->box[2], w->box[3]}, o->pos};
  const GM_EVT_REC* rec = w->so.rec;
  gmGmkPloughStart(wall, x->pos.x, x->pos.y, rec ? rec->flags : 0, gmPlyFacingLeft(p) ? 1 : 0);
}

void snowBitContact(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own->owner;
  GM_OBJ_WORK* x = other->owner;
  if (o && x && x->kind == kGmObjKindPlayer && ploughLinked(gmPlyWork(x))) o->flags |= kGmObjKillNext;
}

void ploughPieceDraw(GM_OBJ_WORK* o) {
  ploughCamera();
  gmObjDraw(o);
}

// ---- the plough ----

void ploughNode(PLOUGH* w, int32_t n) { qxMatrixMultiply(&w->nodes[n].matrix, &w->place[n], &w->scale[n]); }

void ploughPlace(PLOUGH* w, int32_t n, float x, float y, float z, uint16_t turn) {
  // Objects count y downward and the matrices upward, hence the sign; ploughCrumble turns it back
  // when it reads a position out.
  qxMatrixTranslation(&w->place[n], x, -y, z);
  qxMatrixRotateZ(&w->place[n], &w->place[n], QX_ANGLE(turn));
  ploughNode(w, n);
}

void ploughCrumble(PLOUGH* w);

void ploughWait(PLOUGH* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (--o->word[2].i < 0) {
    // Must be 0 here, because ploughCrumble goes on with the same word as its step counter.
    o->word[2].i = 0;
    w->state = ploughCrumble;
  }
}

void ploughWaitFor(PLOUGH* w) {
  // Short trails wait longer, so the first chunk lasts about equally long in each. Five chunks
  // take about 16 frames to lay and wait 48; sixteen take about 60 and wait 4.
  w->so.obj.word[2].i = (17 - w->chunks) * kPloughChunkFrames;
  w->state = ploughWait;
}

void ploughCrumble(PLOUGH* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  const int32_t k = o->word[2].i;
  // Four steps per chunk, oldest first, with scale factors 0.75, 0.5, 0.25 and 0. Counter 6 means
  // chunk 1, step 2, so a quarter of the size. Once the counter has passed the last chunk, the
  // trail is killed.
  const int32_t n = k / 4, s = k % 4;
  if (n >= w->chunks) {
    o->flags |= kGmObjKill;
    return;
  }
  const float sc = kGmGmkPloughChunkScale * (1.0f - float(s + 1) * 0.25f);
  qxMatrixScaling(&w->scale[n], sc, sc, sc);
  ploughNode(w, n);
  if (s == 0) {
    if (GM_EFF_WORK* e = gmEffSpawnZone(43, o, kPloughSnowRow)) {
      QX_MATRIX rot = w->place[n];
      // A flipped trail has its chunks placed with an extra half turn; this takes it out again so
      // the effect faces the digging direction.
      if (w->so.rec && (w->so.rec->flags & 0x1)) qxMatrixRotateZ(&rot, &rot, QX_ANGLE(0x8000));
      e->obj.pos = GM_VEC3{rot.m[12], -rot.m[13], rot.m[14]};
      // The translation is cleared once the position is read, leaving only the rotation for the
      // quaternion.
      rot.m[12] = rot.m[13] = rot.m[14] = 0.0f;
      if (e->obj.effect) {
        qxQuatFromMatrix(&e->obj.effect->quat, &rot);
        e->obj.effect->flags |= 0x20u;
      }
      e->obj.parent = {};
      e->obj.pos.z = 0.0f;
    }
  }
  o->word[2].i = k + 1;
}

uint16_t ploughFlags(const PLOUGH* w) { return w->so.rec ? w->so.rec->flags : 0; }

void ploughDraw(GM_OBJ_WORK* o) {
  PLOUGH* w = gmGmkWork<PLOUGH>(o);
  gmGmkHookNodeTableToModel(o, w->nodes, uint16_t(kGmGmkPloughChunks));
  ploughCamera();
  gmObjDraw(o);
}

void ploughDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra); o && o->model) {
    // Dropped before the release, so the model cannot call back with a node table that goes away
    // with this object.
    o->model->nodeCb = nullptr;
    o->model->nodeCbArg = nullptr;
  }
  gmStageObjRelease(head);
}

void ploughBlade(uint16_t a, PLOUGH* w, float x, float y) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (o->flags & kGmObjKill) return;
  const uint16_t t = uint16_t(a + ((ploughFlags(w) & 0x1) ? 0x8000 : 0));
  float r = 0.0f;
  for (int32_t i = 0; i < kGmGmkPloughChunks; ++i) {
    // The first four chunks form the rounded tip: scale falls with the cosine while the distance
    // grows with the sine. Chunk 2 is at 45 degrees, so its scale factor is 0.71 and it sits 19.2
    // ahead. The others keep the zero scale from creation and stay unseen.
    if (i < 4) {
      const QX_ANGLE b = QX_ANGLE(i * 0x1000);
      const float sc = kGmGmkPloughChunkScale * qxCosAngle(b);
      qxMatrixScaling(&w->scale[i], sc, sc, sc);
      r = kPloughBladeRadius * qxSinAngle(b);
    }
    ploughPlace(w, i, x + qxCosAngle(QX_ANGLE(a)) * r, y - qxSinAngle(QX_ANGLE(a)) * r, o->pos.z, t);
  }
}

GM_OBJ_WORK* ploughSpawn(float x, float y, uint16_t flags, GM_OBJ_WORK* parent) {
  const uint8_t none[4] = {};
  GM_OBJ_WORK* p = gmEvtSpawnObj(kGmGmkPloughType, x, y, flags, none, 0);
  if (p && parent) p->parent = parent->handle;
  return p;
}

void ploughEdge(float x, float y, GM_OBJ_WORK* trail, uint16_t angle) {
  const uint8_t none[4] = {};
  if (GM_OBJ_WORK* e = gmEvtSpawnObj(kGmGmkPloughEdgeType, x, y, 0, none, 0)) {
    e->parent = gmObjHandle(trail);
    e->angle[2] = angle;
  }
}

// ---- the controller ----

void ctrlSprayStop(CTRL* k) {
  if (GM_OBJ_WORK* e = gmObjGet(k->spray)) {
    gmObjEffectStop(e);
    // Cut loose from the controller, so the stopped spray can run out where it is.
    e->parent = {};
    e->flags &= ~kGmObjFollowParent;
  }
  k->spray = {};
  k->column = -1;
}

bool ctrlStop(CTRL* k, GM_PLY_WORK* p) {
  if (ploughLinked(p) && p->state != kPloughStopState) return false;
  GM_OBJ_WORK* o = &k->so.obj;
  if (GM_OBJ_WORK* t = gmObjGet(k->trail)) {
    ploughWaitFor(gmGmkWork<PLOUGH>(t));
    // The controller is not killed here. It takes the trail as its parent and stops stepping, and
    // as gPlough still holds it, a new contact makes no second one while it lives.
    o->parent = t->handle;
  }
  k->trail = {};
  ctrlSprayStop(k);
  o->main2 = nullptr;
  return true;
}

bool ctrlExit(CTRL* k) {
  GM_OBJ_WORK* o = &k->so.obj;
  const GM_GMK_PLOUGH_WALL& W = k->wall;
  float x = o->pos.x, y = o->pos.y;
  uint16_t d;
  int32_t column;
  // o->pos is still the player's position of the step before, so leaving is noticed one step late.
  // A point exactly on an edge counts as inside. Each case gives the outward angle (0x4000 is up)
  // and a point 4 units inside the edge where the trail ends.
  if (x > W.pos.x + W.box[2]) {
    d = 0, x = W.pos.x + W.box[2] - 4.0f, column = 48;
  } else if (y < W.pos.y + W.box[1]) {
    d = 0x4000, y = W.pos.y + W.box[1] + 4.0f, column = 49;
  } else if (y > W.pos.y + W.box[3]) {
    d = 0xC000, y = W.pos.y + W.box[3] - 4.0f, column = 46;
  } else if (x < W.pos.x + W.box[0]) {
    d = 0x8000, x = W.pos.x + W.box[0] + 4.0f, column = 47;
  } else {
    return false;
  }
  if (GM_OBJ_WORK* t = gmObjGet(k->trail)) {
    PLOUGH* tw = gmGmkWork<PLOUGH>(t);
    gmGmkPloughAdvance(tw, x, y, d);
    ploughWaitFor(tw);
    // Turns the edge piece to the side that was broken through: leaving upward, d 0x4000 gives
    // 0x4000; leaving right, d 0 gives 0x8000.
    ploughEdge(x, y, t, uint16_t(0x8000 - d));
  }
  if (GM_EFF_WORK* e = gmEffSpawnZone(column, o, kPloughSnowRow)) {
    e->obj.parent = {};
    e->obj.pos.z = 0.0f;
  }
  o->flags |= kGmObjKill;
  ctrlSprayStop(k);
  o->main2 = nullptr;
  return true;
}

void ctrlSpray(CTRL* k, uint16_t a) {
  const int32_t c = gmGmkPloughSprayColumn(a);
  // The running spray is kept until the column changes; restarting it on every step would never
  // let it play.
  if (c == k->column) return;
  k->column = c;
  if (GM_OBJ_WORK* old = gmObjGet(k->spray)) {
    gmObjEffectStop(old);
    old->flags &= ~kGmObjFollowParent;
  }
  k->spray = {};
  if (GM_EFF_WORK* e = gmEffSpawnZone(c, &k->so.obj, kPloughSnowRow)) {
    e->obj.flags |= kGmObjFollowParent;
    if (e->obj.effect) {
      e->obj.effect->offset = GM_VEC3{0.0f, -16.0f, 0.0f};
    }
    e->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
    k->spray = e->obj.handle;
  }
}

void ctrlMain(GM_OBJ_WORK* o) {
  CTRL* k = gmGmkWork<CTRL>(o);
  GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (!p || ctrlStop(k, p) || ctrlExit(k)) return;
  GM_OBJ_WORK& P = p->obj;
  // Direction from last step's position to the player's present one, with y negated so that up is
  // 0x4000. It must be taken before o->pos catches up below.
  const uint16_t a = uint16_t(gmGmkAtan2Angle(-(P.pos.y - o->pos.y), P.pos.x - o->pos.x));
  if (GM_OBJ_WORK* t = gmObjGet(k->trail)) {
    // A full or sharply turned trail is let go and looks after itself; the next step spawns its
    // successor.
    if (gmGmkPloughAdvance(gmGmkWork<PLOUGH>(t), o->pos.x, o->pos.y, a)) k->trail = {};
  } else if (GM_OBJ_WORK* n = ploughSpawn(o->pos.x, o->pos.y, k->flags, nullptr)) {
    PLOUGH* nw = gmGmkWork<PLOUGH>(n);
    // Set before the first advance, which measures the turn against it.
    nw->direction = a;
    k->trail = n->handle;
    gmGmkPloughAdvance(nw, o->pos.x, o->pos.y, a);
  }
  if (GM_OBJ_WORK* b = gmObjGet(k->blade)) ploughBlade(a, gmGmkWork<PLOUGH>(b), o->pos.x, o->pos.y);
  o->pos = P.pos;
  const float f = gmGmkPloughDrag(p->spinHold);
  if (P.moveFlags & kGmMoveGround) {
    const QX_ANGLE z = QX_ANGLE(P.angle[2]);
    // Takes back a share of the movement and leaves the speed itself alone: at ground speed 6 and
    // a drag of 1/3, 2 units a step are removed along the slope. In the air only x is slowed.
    P.rideDisp.x -= f * qxCosAngle(z) * P.groundSpeed;
    P.rideDisp.y -= f * qxSinAngle(z) * P.groundSpeed;
  } else {
    P.rideDisp.x -= f * P.speed.x;
  }
  ctrlSpray(k, a);
  // Set to 60, the count falls below zero on the 61st step, which is when the rumble comes again.
  if (--o->word[2].i < 0) {
    gmGmkRumble(0, kGmGmkRumbleStrength, 30.0f);
    gmGmkRumble(1, kGmGmkRumbleStrength, 30.0f);
    o->word[2].i = 60;
  }
}

void ctrlDestroy(GS_TASK_HEAD* head) {
  gPlough.forget(static_cast<GM_OBJ_WORK*>(head->extra));
  gmStageObjRelease(head);
}

// The wall box from a record: left, top, then width and height rounded up
// to whole tiles.
void snowWallBox(const GM_EVT_REC* rec, int16_t box[4]) {
  const int32_t left = rec ? 2 * int8_t(rec->param[0]) : 0;
  const int32_t top = rec ? 2 * int8_t(rec->param[1]) : 0;
  // Record values are in units of two. A width byte of 40 makes 80 and rounds up to 128; 0 stays
  // 0, and such a wall draws no tiles.
  const int32_t width = ((2 * (rec ? rec->param[2] : 0)) + 63) / 64 * 64;
  const int32_t height = ((2 * (rec ? rec->param[3] : 0)) + 63) / 64 * 64;
  box[0] = int16_t(left);
  box[1] = int16_t(top);
  box[2] = int16_t(left + width);
  box[3] = int16_t(top + height);
}

}  // namespace

GM_GMK_PLOUGH_CTRL* gmGmkPloughLive() { return gPlough.get(); }

int32_t gmGmkPloughSprayColumn(uint16_t a) {
  // The added 0x2000 turns the circle by 45 degrees so that each direction sits in the middle of a
  // quarter. Angles 0 and 0x8000 give 63, 0x4000 and 0xC000 give 64.
  const uint16_t q = uint16_t(a + 0x2000);
  return (q < 0x4000 || (q >= 0x8000 && q < 0xC000)) ? 63 : 64;
}

float gmGmkPloughDrag(float coopSpeed) {
  // Compared exactly, so only these two values get the stronger drag; 14.9 would fall to 1/3.
  if (coopSpeed == 15.0f) return 2.0f / 3.0f;
  if (coopSpeed == 10.0f) return 7.0f / 12.0f;
  return 1.0f / 3.0f;
}

int gmGmkPloughAdvance(GM_GMK_PLOUGH* w, float x, float y, uint16_t g) {
  GM_OBJ_WORK* o = &w->so.obj;
  if ((o->flags & kGmObjKill) || w->chunks >= kGmGmkPloughChunks) return 1;
  // The cast to 16 bits gives the shorter way round: from 0xF800 to 0x0800 is a turn of 0x1000. It
  // is measured from the trail's first direction, not from the last step, and before the flip
  // below changes g.
  const int32_t e = int16_t(uint16_t(g - w->direction));
  qxMatrixScaling(&w->scale[w->chunks], kGmGmkPloughChunkScale, kGmGmkPloughChunkScale, kGmGmkPloughChunkScale);
  if (ploughFlags(w) & 0x1) g = uint16_t(g + 0x8000);
  // Chunks not yet laid are moved along with the head. They have zero scale and stay hidden until
  // their turn, and a chunk stays put once the count has passed it.
  for (int32_t n = w->chunks; n < kGmGmkPloughChunks; ++n) ploughPlace(w, n, x, y, o->pos.z, g);
  // More than 135 degrees away from the start ends the trail, and the caller begins another.
  if (std::abs(e) > kPloughTurnLimit) {
    ploughWaitFor(w);
    return 1;
  }
  if (++o->word[2].i >= kPloughChunkFrames) {
    o->word[2].i = 0;
    if (++w->chunks >= kGmGmkPloughChunks) {
      ploughWaitFor(w);
      return 1;
    }
  }
  return 0;
}

void gmGmkPloughStart(const GM_GMK_PLOUGH_WALL& wall, float x, float y, uint16_t wallFlags, int facingLeft) {
  if (CTRL* k = gPlough.get()) {
    // Going from one wall straight into the next only swaps the box, so the run does not end at
    // the seam.
    k->wall = wall;
    return;
  }
  uint16_t c;
  // The wall's flags name the open side: 0x1 starts at the top heading down, 0x2 at the left
  // heading right, 0x4 at the right heading left. Without them the run heads up from where the
  // player is.
  if (wallFlags & 0x1) {
    c = 0xC000, y = wall.pos.y + wall.box[1] + 4.0f;
  } else if (wallFlags & 0x2) {
    c = 0, x = wall.pos.x + wall.box[0] + 4.0f;
  } else if (wallFlags & 0x4) {
    c = 0x8000, x = wall.pos.x + wall.box[2] - 4.0f;
  } else {
    c = 0x4000;
  }
  const uint16_t f = facingLeft ? 1 : 0;
  const uint8_t none[4] = {};
  GM_OBJ_WORK* ko = gmEvtSpawnObj(kGmGmkPloughCtrlType, x, y, f, none, 0);
  if (!ko) return;
  CTRL* k = gmGmkWork<CTRL>(ko);
  // Filled in right after the spawn, since ctrlExit compares against it on the controller's first
  // step.
  k->wall = wall;
  gPlough.set(k);
  if (GM_OBJ_WORK* t = ploughSpawn(x, y, f, nullptr)) {
    PLOUGH* tw = gmGmkWork<PLOUGH>(t);
    k->trail = t->handle;
    tw->direction = c;
    gmGmkPloughAdvance(tw, x, y, c);
    ploughEdge(x, y, t, uint16_t(-c));
  }
  // The blade has the controller as its parent and shows nothing until ctrlMain first shapes it.
  if (GM_OBJ_WORK* b = ploughSpawn(x, y, f, ko)) {
    k->blade = b->handle;
  }
}

GM_OBJ_WORK* gmGmkSnowWallCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  SNOW_WALL* w = gmGmkCreate<SNOW_WALL>(rec, x, y, GM_GMK_CREATE{.dispSet = 0x400000});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  const uint16_t flags = rec ? rec->flags : 0;
  // The lowest set bit wins. These are the bits gmGmkPloughStart reads for the starting side, so
  // the look of a wall and its entry go together.
  const int32_t tile = (flags & 0x1) ? 1 : (flags & 0x2) ? 2 : (flags & 0x4) ? 3 : 0;
  ploughModel(o, &w->model, 2 + tile);
  o->word[1].i = tile;
  o->pos.z = 0.0f;
  snowWallBox(rec, w->box);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxInit(&b, w->box[0], w->box[1], w->box[2], w->box[3]);
  gmGmkTouchBox(&b, 0, 0, snowWallContact);
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  // The solid has the same extent as the touch box. Only the solid is switched off during a hold,
  // so contact is still reported while the player is inside.
  s.boxLeft = w->box[0];
  s.boxTop = w->box[1];
  s.width = uint16_t(w->box[2] - w->box[0]);
  s.height = uint16_t(w->box[3] - w->box[1]);
  gmGmkSolidBlock(&s);
  o->main2 = snowWallStep;
  o->draw = snowWallDraw;
  return o;
}

GM_OBJ_WORK* gmGmkSnowBitCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  SNOW_WALL* w = gmGmkCreate<SNOW_WALL>(rec, x, y, GM_GMK_CREATE{.priority = 0x1501, .dispSet = 0x400000});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  ploughModel(o, &w->model, 1);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxInit(&b, -4, -1, 4, 1);
  gmGmkTouchBox(&b, 0, 0, snowBitContact);
  o->draw = ploughPieceDraw;
  return o;
}

GM_OBJ_WORK* gmGmkPloughCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  PLOUGH* w = gmGmkCreate<PLOUGH>(rec, x, y, GM_GMK_CREATE{.priority = 0x1502, .objSet = 0x12, .dispSet = 0x400000});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  ploughModel(o, &w->model, 0);
  if (o->model) {
    o->model->flags |= 0x800000u;
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkPloughMotionSlot); slot && slot->data)
      gmModelLoadMotion(nullptr, o->model, 0, 1, slot, nullptr, 0, 64, 16);
  }
  o->task->destroy = ploughDestroy;
  const bool flip = rec && (rec->flags & 0x1);
  for (int32_t n = 0; n < kGmGmkPloughChunks; ++n) {
    // A flipped trail runs through the model's nodes backwards: chunk 0 takes node 17 instead of
    // 2, chunk 1 node 16 instead of 3.
    w->nodes[n].node = flip ? 17 - n : 2 + n;
    w->nodes[n].active = 1;
    qxMatrixScaling(&w->scale[n], 0.0f, 0.0f, 0.0f);
    ploughPlace(w, n, x, y, o->pos.z, 0);
  }
  gmGmkHookNodeInstall(o);
  w->chunks = 0;
  // Starts at the full interval, so the first advance already counts one chunk as laid.
  o->word[2].i = kPloughChunkFrames;
  o->main2 = gmGmkRunState2<PLOUGH>;
  o->draw = ploughDraw;
  return o;
}

GM_OBJ_WORK* gmGmkPloughEdgeCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  SNOW_WALL* w = gmGmkCreate<SNOW_WALL>(rec, x, y, GM_GMK_CREATE{.priority = 0x1502, .objSet = 0x2, .dispSet = 0x400000});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  ploughModel(o, &w->model, 6);
  o->draw = ploughPieceDraw;
  return o;
}

GM_OBJ_WORK* gmGmkPloughCtrlCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  CTRL* k = gmGmkCreate<CTRL>(rec, x, y, GM_GMK_CREATE{.objSet = 0x12, .dispSet = kGmDispHidden});
  if (!k) return nullptr;
  GM_OBJ_WORK* o = &k->so.obj;
  o->task->destroy = ctrlDestroy;
  k->flags = rec ? rec->flags : 0;
  // No column is -1, so the first step is sure to start a spray.
  k->column = -1;
  gmObjSoundRenew(o);
  gmGmkCuePlay(o, "SnowWall01");
  o->main2 = ctrlMain;
  return o;
}
