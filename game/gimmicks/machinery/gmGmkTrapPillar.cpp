/*
 * Drives a solid column that waits for an event flag, runs up or down and stops, with two
 * companion effect objects that react to the stop. Each object's current step sits in main2 and is
 * swapped when its stage ends. The companions find the column through their parent handle and test
 * its arrived bit in word 0. The plunger then writes its y to the column's word 1, from which the
 * link works out its place and stretch. A side of +1 or -1 lets the same steps serve both
 * directions.
 */
#include "game/gimmicks/machinery/gmGmkTrapPillar.h"

#include <cmath>

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMove.h"

namespace {

// The companions' distances from the column's y and their speeds, in units
// (the values they were tuned in were 4096ths of a unit).
constexpr float kPlungerRest = 32.0f;
constexpr float kPlungerIn = 24.0f;
constexpr float kLinkRest = 28.0f;
constexpr float kLinkScale = 4.0f;
constexpr float kFix = 1.0f / 4096.0f;
constexpr float kPlungerSlow = 16.0f * kFix;
constexpr float kPlungerBounce = 32.0f * kFix;
constexpr float kPlungerFast = 2048.0f * kFix;
constexpr float kPlungerCoast = 128.0f * kFix;
constexpr uint32_t kPillarNoFacingTurn = 0x400000;
constexpr int32_t kPillarDustEffect = 1;
constexpr int32_t kPillarLinkModel = 4;

struct GM_GMK_TRAP_PILLAR {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

bool pillarUp(const GM_OBJ_WORK* col) {
  const GM_EVT_REC* rec = reinterpret_cast<const GM_STAGE_OBJ_WORK*>(col)->rec;
  return !rec || rec->type == kGmGmkTrapPillarTypeUp;
}
uint16_t trapPillarFlags(const GM_OBJ_WORK* col) {
  const GM_EVT_REC* rec = reinterpret_cast<const GM_STAGE_OBJ_WORK*>(col)->rec;
  return rec ? rec->flags : 0;
}
bool pillarArrived(const GM_OBJ_WORK* col) { return (col->word[0].u & kGmGmkTrapPillarArrived) != 0; }
// +1 for the column that shoots up (the companions below its top), -1 for
// the one that shoots down.
float pillarSide(const GM_OBJ_WORK* col) { return pillarUp(col) ? 1.0f : -1.0f; }

GM_OBJ_WORK* pillarPart(GM_OBJ_WORK* col, int32_t model, GM_OBJ_FUNC step) {
  GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), col);
  if (!e) return nullptr;
  GM_OBJ_WORK* p = &e->obj;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkTrapPillarModelSlot, &count);
  gmGmkAttachModel(p, nullptr, set, count, model, 2);
  // Without the follow flag the companion keeps its own y, which its step sets from the column's.
  // Copying x once is enough, as the column's steps give it only vertical speed.
  p->flags &= ~kGmObjFollowParent;
  p->pos.x = col->pos.x;
  p->moveFlags = (p->moveFlags & ~kGmMoveNoMoveCb) | kGmMoveNoMap;
  p->move = gmObjMove;
  p->dispFlags |= kPillarNoFacingTurn;
  p->main2 = step;
  return p;
}

// The plunger has reached `target` moving by `o` (the side's sign times the
// direction it runs).
bool pillarReached(float y, float target, float dir) { return dir > 0.0f ? y >= target : y <= target; }

}  // namespace

GM_OBJ_WORK* gmGmkTrapPillarCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  if (!rec || (rec->type != kGmGmkTrapPillarTypeUp && rec->type != kGmGmkTrapPillarTypeDown)) return nullptr;
  const bool up = rec->type == kGmGmkTrapPillarTypeUp;
  GM_GMK_CREATE c;
  c.moveSet = 0x610;
  c.moveClear = kGmMoveGravity | kGmMoveNoMap | kGmMoveNoMoveCb;
  c.dispSet = kPillarNoFacingTurn;
  GM_GMK_TRAP_PILLAR* w = gmGmkCreate<GM_GMK_TRAP_PILLAR>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkTrapPillarModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, up ? 2 : 3, -1);
  o->pos.z = gmDepthEntry(2) + 1.0f;
  o->flags |= kGmObjLayer1;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = 96;
  s.height = 272;
  s.boxLeft = -48;
  // The column's y is its leading edge: the solid reaches 272 down from it when shooting up and
  // 272 up from it when shooting down.
  s.boxTop = up ? 0 : -272;
  gmGmkSolidBlock(&s);
  o->mapBox[0] = -46;
  o->mapBox[1] = up ? -1 : -272;
  o->mapBox[2] = 46;
  o->mapBox[3] = up ? 272 : -1;
  o->main2 = gmGmkTrapPillarWait;
  if (GM_OBJ_WORK* p = pillarPart(o, up ? 0 : 1, gmGmkTrapPillarPlungerWait)) {
    p->dispFlags |= kGmDispLoop;
    p->pos.y = y + pillarSide(o) * kPlungerRest;
  }
  if (GM_OBJ_WORK* l = pillarPart(o, kPillarLinkModel, gmGmkTrapPillarLinkWait)) {
    l->pos.y = y + pillarSide(o) * kLinkRest;
  }
  return o;
}

void gmGmkTrapPillarWait(GM_OBJ_WORK* o) {
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  if (!rec || !gmEvtFlags[rec->flags & 0xF]) return;
  // A signed byte in quarter units per frame. Only its size counts, since the type sets the
  // direction: 6 gives 1.5, -8 gives 2, and 0 falls back to 1.
  const int8_t p7 = int8_t(rec->param[1]);
  const float s = p7 ? std::fabs(float(p7) * 0.25f) : 1.0f;
  o->speed.y = pillarUp(o) ? -s : s;
  o->main2 = gmGmkTrapPillarMove;
}

void gmGmkTrapPillarMove(GM_OBJ_WORK* o) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  // Whole units of travel from the starting y, with 0 for no limit. Going up from y = 500 with a
  // limit of 100, the end is 400, and an overshoot is set back to it.
  const uint8_t limit = so->rec ? so->rec->param[3] : 0;
  bool strike = false;
  if (limit) {
    const float end = pillarUp(o) ? so->initY - limit : so->initY + limit;
    if (pillarUp(o) ? o->pos.y <= end : o->pos.y >= end) {
      o->pos.y = end;
      strike = true;
    }
  }
  if (!strike && !(o->moveFlags & kGmMoveContacts)) return;
  o->word[0].u |= kGmGmkTrapPillarArrived;
  o->speed.y = 0.0f;
  o->main2 = nullptr;
  if (!(trapPillarFlags(o) & 0x20)) {
    if (GM_EFF_WORK* e = gmEffSpawnZone(kPillarDustEffect, o, gmEffZone)) {
      gmEffSetMode(e, 9, 0);
      if (pillarUp(o)) e->obj.angle[2] = 0x8000;
    }
  }
}

void gmGmkTrapPillarPlungerWait(GM_OBJ_WORK* p) {
  GM_OBJ_WORK* col = gmObjGet(p->parent);
  if (!col) return;
  p->pos.y = col->pos.y + pillarSide(col) * kPlungerRest;
  if (!pillarArrived(col)) {
    // Copied while the column runs, because the stop sets its speed to 0. What is left here is the
    // speed it last ran at, which then drives the plunger.
    p->word[2].f = col->speed.y;
    return;
  }
  // Record flag 0x10 keeps the plunger at rest. The link tests the same flag and stops too, as
  // nothing would write word 1 for it.
  if (trapPillarFlags(col) & 0x10) {
    p->speed.y = 0.0f;
    p->main2 = nullptr;
    return;
  }
  p->speed.y = p->word[2].f;
  p->word[0].i = 0;
  p->main2 = gmGmkTrapPillarPlungerIn;
}

void gmGmkTrapPillarPlungerIn(GM_OBJ_WORK* p) {
  GM_OBJ_WORK* col = gmObjGet(p->parent);
  if (!col) return;
  const float side = pillarSide(col);
  // The plunger loses a quarter of its speed each step until 1/256 is left or it reaches the inner
  // end, 8 units from its rest. A speed of 1 takes 20 steps to fade (0.75 to the 20th is about
  // 0.0032) and then turns back at 1/32.
  p->speed.y *= 0.75f;
  if (std::fabs(p->speed.y) <= kPlungerSlow) {
    p->speed.y = -p->word[2].f * 0.03125f;
    p->main2 = gmGmkTrapPillarPlungerOut;
  }
  const float in = col->pos.y + side * kPlungerIn;
  // Tested second, so that reaching the inner end replaces the faded speed with the bounce speed
  // when both happen in one step.
  if (pillarReached(p->pos.y, in, -side)) {
    p->pos.y = in;
    p->speed.y = kPlungerBounce * side;
    p->main2 = gmGmkTrapPillarPlungerOut;
  }
  // The fraction is dropped, so the link follows the plunger in whole units.
  col->word[1].i = int32_t(p->pos.y);
}

void gmGmkTrapPillarPlungerOut(GM_OBJ_WORK* p) {
  GM_OBJ_WORK* col = gmObjGet(p->parent);
  if (!col) return;
  const float side = pillarSide(col);
  // Word 0 is 0 while the way back speeds up by 8/7 a step and turns 1 at half a unit per frame.
  // After that the speed shrinks by 1/8 a step, but no longer once it is at or below 1/32, so the
  // plunger does not stall before its rest.
  if (p->word[0].i == 0) {
    p->speed.y = p->speed.y * 8.0f / 7.0f;
    if (std::fabs(p->speed.y) >= kPlungerFast) p->word[0].i = 1;
  } else if (std::fabs(p->speed.y) > kPlungerCoast) {
    p->speed.y = p->speed.y * 7.0f / 8.0f;
  }
  const float rest = col->pos.y + side * kPlungerRest;
  if (pillarReached(p->pos.y, rest, side)) {
    p->pos.y = rest;
    p->speed.y = 0.0f;
    p->main2 = nullptr;
  }
  col->word[1].i = int32_t(p->pos.y);
}

void gmGmkTrapPillarLinkWait(GM_OBJ_WORK* l) {
  GM_OBJ_WORK* col = gmObjGet(l->parent);
  if (!col) return;
  // 28 lies midway between the plunger's two ends, 24 and 32, which is where
  // gmGmkTrapPillarLinkMain puts the link for a plunger at rest.
  l->pos.y = col->pos.y + pillarSide(col) * kLinkRest;
  if (!pillarArrived(col)) return;
  l->speed.y = 0.0f;
  l->main2 = (trapPillarFlags(col) & 0x10) ? nullptr : gmGmkTrapPillarLinkMain;
}

void gmGmkTrapPillarLinkMain(GM_OBJ_WORK* l) {
  GM_OBJ_WORK* col = gmObjGet(l->parent);
  if (!col) return;
  // b is the inner end and p the plunger; the link sits halfway, scaled by half their distance
  // over 4. For an upward column at y = 100, b is 124: a plunger at 132 gives y = 128 and scale 1,
  // one at 124 gives scale 0.
  const float b = col->pos.y + pillarSide(col) * kPlungerIn;
  const float p = float(col->word[1].i);
  l->pos.y = b - (b - p) / 2.0f;
  l->scale.y = std::fabs(l->pos.y - b) / kLinkScale;
}
