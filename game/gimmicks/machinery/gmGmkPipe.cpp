/*
 * Moves the lead player through pipe pieces by a chain of per-frame steps held in main2. Creation
 * turns the record into a model and a kind, and the kind selects the first step. Corners keep
 * polling the lead's position, while entrances and exits wait for a hit callback to set busy and
 * store the player's handle. The next step then sees busy and starts the timed part: swallow and
 * launch for an entrance, release and rest for an exit. The player's own pipe state is what ties
 * the pieces together, as corners and exits ignore a lead who is not in it.
 */
#include "game/gimmicks/machinery/gmGmkPipe.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kPipeState = 129;
constexpr float kPipeSpeed = 15.0f;
constexpr int16_t kPipeSwallow = 60;
constexpr int16_t kPipeRest = 8;
constexpr int32_t kPipeExitEffect = 98;
constexpr uint32_t kPipeLaunchBits = 0x86;
constexpr uint16_t kPipeRumble = 0x2000;
constexpr uint32_t kPipeBoxMarks = kGmHitWasHit | kGmHitTouched | kGmHitContact;
// A corner's openings: 0x1 right, 0x2 left, 0x4 top, 0x8 bottom.
constexpr uint32_t kPipeCorner[4] = {0x9, 0xA, 0x6, 0x5};

struct PipeRow {
  int8_t modelZone4, model;  // model in zone-4 stages, elsewhere
  int8_t kind;
};
// Types 202..215 (216, the exit, by its flags).
constexpr PipeRow kPipeRows[14] = {
    {1, 1, 4}, {0, 0, 5}, {4, 4, 9},  {5, 5, 8},  {4, 4, 9},   {5, 6, 8},   {6, 7, 9},
    {7, 8, 8}, {6, 7, 9}, {7, 9, 8},  {9, 10, 0}, {8, 11, 1},  {8, 12, 2},  {9, 13, 3},
};
constexpr int16_t kPipeBoxes[4][4] = {{8, -16, 40, 16}, {-40, -16, -8, 16}, {48, -16, 80, 16}, {-80, -16, -48, 16}};

GM_GMK_PIPE* pipeOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_PIPE>(o); }

// Gives the lead only when the touching box belongs to the player in slot 0 and he is not being
// carried. Other objects and players get null.
GM_PLY_WORK* pipeLead(GM_HIT_BOX* other) {
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (!lead || !other || other->owner != &lead->obj || (lead->status & kGmPlyStCarried)) return nullptr;
  return lead;
}

void pipeSolid(GM_GMK_PIPE* w, int16_t width, int16_t height, int16_t left, int16_t top) {
  GM_SOLID& s = w->so.solid;
  s.owner = &w->so.obj;
  s.width = uint16_t(width);
  s.height = uint16_t(height);
  s.boxLeft = left;
  s.boxTop = top;
  s.baseAngle = 0;
  gmGmkSolidBlock(&s);
}

// Record flag 0x2 leaves the exit without a solid. As this is also the call that restores the
// solid after a release, the flag holds there too.
void pipeSolidSet(GM_GMK_PIPE* w) {
  const GM_EVT_REC* rec = w->so.rec;
  if (rec && (rec->flags & 0x2)) return;
  pipeSolid(w, 64, 64, 0, -32);
}

void pipeSetKind(GM_GMK_PIPE* w, int32_t kind) {
  GM_OBJ_WORK* o = &w->so.obj;
  // Only entrances and exits get a touch box. Creation set kGmObjDefeated on the object, and it is
  // cleared here for these kinds alone.
  if (kind >= 4 && kind <= 7) {
    gmGmkBoxOff(o, 0);
    gmGmkBoxOff(o, 1);
    GM_HIT_BOX& b = w->so.box[2];
    gmGmkTouchBox(&b, 0, 1, kind <= 5 ? gmGmkPipeEnterHit : gmGmkPipeExitHit);
    const int16_t* r = kPipeBoxes[kind - 4];
    gmHitBoxInit(&b, r[0], r[1], r[2], r[3]);
    o->flags &= ~kGmObjDefeated;
    if (kind <= 5) pipeSolid(w, 32, 16, -14, -34);
  }
  w->kind = kind;
  w->busy = 0;
  o->main2 = gmGmkPipeMain;
}

// The corner's turn of the lead crossing its centre this frame.
void pipeTurn(GM_OBJ_WORK* o) {
  GM_GMK_PIPE* w = pipeOf(o);
  GM_PLY_WORK* p = gmPlyOfSlot(0);
  if (!p) return;
  GM_OBJ_WORK& po = p->obj;
  const float cx = o->pos.x, cy = o->pos.y;
  // Leaving the 32-unit square re-arms the latch. At speed 15 the frame that crosses the centre
  // ends at most 15 units past it, so the crossing is still seen inside the square.
  if (!(std::fabs(po.pos.x - cx) < 16.0f && std::fabs(po.pos.y - cy) < 16.0f)) {
    o->word[0].i = 0;
    return;
  }
  if ((p->status & kGmPlyStCarried) || p->state != kPipeState || o->word[0].i != 0) return;
  const uint32_t open = kPipeCorner[w->kind];
  const float vx = po.speed.x, vy = po.speed.y;
  bool turned = false;
  if (vx != 0.0f) {
    // The speed is taken back off the position to get last frame's place, so the test finds a
    // centre that was jumped over. A lead moving right must come in by a left opening, one moving
    // left by a right opening.
    const float prev = po.pos.x - vx;
    if ((vx > 0.0f && (open & 0x2) && prev <= cx && cx <= po.pos.x) ||
        (vx < 0.0f && (open & 0x1) && po.pos.x <= cx && cx <= prev)) {
      // The overshoot is carried round the bend so no distance is lost. With the centre at (100,
      // 50), a lead going from x 92 to 107 has d = 7; a corner open at left and bottom puts him at
      // (100, 57) with speed (0, 15).
      const float d = std::fabs(po.pos.x - cx);
      po.pos.x = cx;
      po.speed.x = 0.0f;
      const bool down = (open & 0x8) != 0;
      po.speed.y = down ? kPipeSpeed : -kPipeSpeed;
      po.pos.y = down ? cy + d : cy - d;
      turned = true;
    }
  } else {
    const float prev = po.pos.y - vy;
    if ((vy > 0.0f && (open & 0x4) && prev <= cy && cy <= po.pos.y) ||
        (vy < 0.0f && (open & 0x8) && po.pos.y <= cy && cy <= prev)) {
      const float d = std::fabs(po.pos.y - cy);
      po.pos.y = cy;
      po.speed.y = 0.0f;
      const bool left = (open & 0x2) != 0;
      po.speed.x = left ? -kPipeSpeed : kPipeSpeed;
      po.pos.x = left ? cx - d : cx + d;
      turned = true;
    }
  }
  if (!turned) return;
  o->flags |= kGmObjDefeated;
  gsSndPlayCue(nullptr, "PipeMoving", 0);
  // One turn for each pass: the latch blocks another until he has left the square.
  o->word[0].i = 1;
}

}  // namespace

GM_OBJ_WORK* gmGmkPipeCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  if (!rec || rec->type < kGmGmkPipeTypeFirst || rec->type > kGmGmkPipeTypeLast) return nullptr;
  const bool zone4 = gmStageZone(gmStageNo) == 4;
  const bool exitLeft = (rec->flags & 0x1) != 0;
  int32_t model = 0, kind = 0;
  if (rec->type == kGmGmkPipeTypeLast) {
    model = exitLeft ? 3 : 2;
    kind = exitLeft ? 7 : 6;
    // The exit object sits 32 units behind its record's position. For a right exit at x 100 the
    // object is at 68, and its catch box of 48 to 80 covers 116 to 148.
    x += exitLeft ? 32.0f : -32.0f;
  } else {
    const PipeRow& r = kPipeRows[rec->type - kGmGmkPipeTypeFirst];
    model = zone4 ? r.modelZone4 : r.model;
    kind = r.kind;
  }
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated;
  c.dispSet = 0x400000;
  GM_GMK_PIPE* w = gmGmkCreate<GM_GMK_PIPE>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkPipeModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, model, -1);
  o->pos.z = float(int8_t(rec->param[0])) * 8.0f + gmDepthEntry(4);
  if (kind == 4 || kind == 5) o->pos.z += 16.0f;
  if (kind == 6 || kind == 7) {
    o->pos.z += 32.0f;
    o->angle[2] = uint16_t(rec->param[3] * 256);
    // The release step reads the exit's side from this copy of the flags. Corners use the same
    // word as their latch, which works because a piece is one or the other.
    o->word[0].u = rec->flags;
    pipeSolidSet(w);
  }
  // In zone 4 types 212 and 214 share models 9 and 8 with types 215 and 213, so a quarter turn
  // makes them fit their own openings.
  if ((rec->type == 212 || rec->type == 214) && zone4) o->angle[2] = 0x4000;
  pipeSetKind(w, kind);
  return o;
}

void gmGmkPipeEnterHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own || !own->owner) return;
  if (GM_PLY_WORK* p = pipeLead(other)) {
    GM_GMK_PIPE* w = pipeOf(own->owner);
    // His height is set to the pipe's before pipeEnter runs. The x position follows in the wait
    // step.
    p->obj.pos.y = own->owner->pos.y;
    gmGmkPly().pipeEnter(p);
    own->owner->flags |= kGmObjDefeated;
    w->busy = 1;
    w->player = gmObjHandle(&p->obj);
    gmGmkRumble(0, kPipeRumble, 60.0f);
  }
  // Reached for a touch by anything, not just the lead, so the marks of a refused touch are
  // cleared as well.
  own->flags &= ~kPipeBoxMarks;
}

void gmGmkPipeExitHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own || !own->owner) return;
  GM_PLY_WORK* p = pipeLead(other);
  // The state test lets a lead who is merely walking past the mouth go by uncaught.
  if (!p || p->state != kPipeState) return;
  GM_GMK_PIPE* w = pipeOf(own->owner);
  p->obj.speed.x = p->obj.speed.y = 0.0f;
  own->owner->flags |= kGmObjDefeated;
  w->busy = 1;
  w->player = gmObjHandle(&p->obj);
}

// The first step sorts by kind. Corners stay on it and poll every frame, entrances and exits move
// to their wait, and straight pieces clear main2 and do no more work.
void gmGmkPipeMain(GM_OBJ_WORK* o) {
  const int32_t kind = pipeOf(o)->kind;
  if (kind <= 3) {
    pipeTurn(o);
  } else if (kind <= 5) {
    o->main2 = gmGmkPipeWait;
  } else if (kind <= 7) {
    o->main2 = gmGmkPipeWaitExit;
  } else {
    o->main2 = nullptr;
  }
}

void gmGmkPipeWait(GM_OBJ_WORK* o) {
  GM_GMK_PIPE* w = pipeOf(o);
  if (!w->busy) return;
  if (w->kind <= 5) {
    w->timer = kPipeSwallow;
    gsSndPlayCue(nullptr, "PipeIn", 0);
    o->main2 = gmGmkPipeLaunch;
    // The handle is looked up again at each use, so a player object that has gone is skipped while
    // the steps run on.
    if (GM_OBJ_WORK* p = gmObjGet(w->player)) {
      p->pos.x = o->pos.x;
      p->pos.y = o->pos.y;
    }
    return;
  }
  // A timer of 0 makes the release fire on its first call. The solid loses its owner first, so
  // that the block is out of the way when the player is thrown out.
  w->timer = 0;
  w->so.solid.owner = nullptr;
  o->main2 = gmGmkPipeRelease;
}

void gmGmkPipeWaitExit(GM_OBJ_WORK* o) { gmGmkPipeWait(o); }

void gmGmkPipeLaunch(GM_OBJ_WORK* o) {
  GM_GMK_PIPE* w = pipeOf(o);
  // Counts before testing: set to 60, it launches on the 60th call.
  if (--w->timer > 0) return;
  if (GM_OBJ_WORK* po = gmObjGet(w->player)) {
    GM_PLY_WORK* p = gmPlyWork(po);
    po->moveFlags |= 0x10u;
    gmGmkPly().setLaunchSpeed(p, w->kind == 4 ? kPipeSpeed : -kPipeSpeed, 0.0f);
    p->extra |= kPipeLaunchBits;
  }
  gsSndPlayCue(nullptr, "PipeMoving", 0);
  o->main2 = nullptr;
}

void gmGmkPipeRelease(GM_OBJ_WORK* o) {
  GM_GMK_PIPE* w = pipeOf(o);
  if (--w->timer > 0) return;
  const bool left = (o->word[0].u & 0x1) != 0;
  if (GM_EFF_WORK* e = gmEffSpawn(kPipeExitEffect, o)) {
    e->obj.pos = GM_VEC3{o->pos.x + (left ? -56.0f : 56.0f), o->pos.y, e->obj.pos.z};
    e->obj.angle[2] = left ? 0xC000 : 0x4000;
  }
  if (GM_OBJ_WORK* po = gmObjGet(w->player)) gmGmkPly().pipeExit(gmPlyWork(po), left ? -kPipeSpeed : kPipeSpeed);
  gsSndPlayCue(nullptr, "PipeOut", 0);
  // The solid stays off for 8 more calls, giving the player time to move away from the mouth.
  w->timer = kPipeRest;
  o->main2 = gmGmkPipeRest;
}

void gmGmkPipeRest(GM_OBJ_WORK* o) {
  GM_GMK_PIPE* w = pipeOf(o);
  if (--w->timer > 0) return;
  pipeSolidSet(w);
  // Busy must be 0 before the wait step returns, or that step would start another release at once.
  w->busy = 0;
  o->main2 = gmGmkPipeWaitExit;
}
