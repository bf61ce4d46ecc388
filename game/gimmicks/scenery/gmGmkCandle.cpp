/*
 * Makes the candle that the lead player carries and keeps its flames in step with the player's
 * motion and speed. The player's held-item handle and a mode bit mark it as carried, and
 * destruction clears them. Each frame the main step hides or shows the model, adds a separate
 * flame during ball motions, and swaps between a calm chain of three effects and a single fast
 * one. The flames run steps of their own and are reached through handles, since they can end by
 * themselves.
 */
#include "game/gimmicks/scenery/gmGmkCandle.h"

#include <algorithm>
#include <cmath>

#include "framework/gsTask.h"
#include "game/gimmicks/scenery/gmGmkCandleStick.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kCarryRow = 8;
constexpr int32_t kCarryCalm[3] = {12, 13, 14};
constexpr int32_t kCarryFastColumn = 15;
constexpr int32_t kCarryBallColumn = 17;
constexpr float kCarryEmitMul = 3.0f;
constexpr float kCarryFastAbove = 15.0f;
constexpr float kCarryDegree = 182.04443f;
constexpr uint32_t kCarryInAir = 0x8000;
constexpr uint32_t kCarryBallFlags = 0x410;

// The flame effects keep their link to the next effect of the chain in
// general word 1 and their emitter multiplier or addend in word 2.
GM_OBJ_WORK* carryNext(const GM_OBJ_WORK* e) { return gmObjGet(GM_OBJ_HANDLE{e->word[1].u}); }
// An id of 0 ends the chain.
void carryLink(GM_OBJ_WORK* e, const GM_OBJ_WORK* next) { e->word[1].u = next ? next->handle.id : 0u; }

bool carryBallMotion(int32_t m) { return (m >= 26 && m <= 31) || m == 39; }

GM_PLY_WORK* carryLead() { return gmPlyOfSlot(0); }

void carryVisibility(GM_OBJ_WORK* e) {
  const GM_PLY_WORK* p = carryLead();
  if (p && gmGmkCandleVisible(p))
    e->dispFlags &= ~kGmDispHidden;
  else
    e->dispFlags |= kGmDispHidden;
}

// Visibility and the end of the effect; false once it ends.
bool carryFlameLives(GM_OBJ_WORK* e) {
  carryVisibility(e);
  if (e->dispFlags & 0x8u) {
    e->flags |= kGmObjKill;
    return false;
  }
  return true;
}

void carryFlameMain(GM_OBJ_WORK* e) {
  if (!carryFlameLives(e)) return;
  const GM_OBJ_WORK* parent = gmObjGet(e->parent);
  const GM_PLY_WORK* p = carryLead();
  const int32_t lean = p ? gmGmkCandleLean(gmGmkCandleLeanSpeed(p)) : 0;
  // The lean is taken off the parent's angle and not off zero, so a flame hung on another leans
  // further than that one does.
  e->angle[2] = uint16_t((parent ? parent->angle[2] : 0) - lean);
}

void carryFlameTip(GM_OBJ_WORK* e) { carryFlameLives(e); }

GM_OBJ_WORK* carryFlame(int32_t column, GM_OBJ_WORK* on, float mul, GM_OBJ_FUNC main) {
  GM_EFF_WORK* fx = gmEffSpawnZone(column, on, kCarryRow);
  if (!fx) return nullptr;
  fx->obj.flags |= kGmObjNoCull;
  fx->obj.word[2].f = mul;
  fx->obj.main2 = main;
  return &fx->obj;
}

void carryCalmFlame(GM_GMK_CANDLE* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  GM_OBJ_WORK* a = carryFlame(kCarryCalm[0], o, kCarryEmitMul, carryFlameMain);
  // A flame is spawned on the one before it, so a failed spawn ends the chain there and the candle
  // goes on with fewer flames.
  GM_OBJ_WORK* b = a ? carryFlame(kCarryCalm[1], a, 1.0f, carryFlameMain) : nullptr;
  GM_OBJ_WORK* c = b ? carryFlame(kCarryCalm[2], b, 1.0f, carryFlameTip) : nullptr;
  if (a) carryLink(a, b);
  if (b) carryLink(b, c);
  carryLink(o, a);
}

void carrySwapFlame(GM_GMK_CANDLE* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  for (GM_OBJ_WORK* e = carryNext(o); e;) {
    // Read before carryLink clears the link, or the rest of the chain could no longer be reached.
    GM_OBJ_WORK* next = carryNext(e);
    e->flags |= kGmObjKillNext;
    carryLink(e, nullptr);
    e = next;
  }
  carryLink(o, nullptr);
  if (o->word[0].u & kGmGmkCandleFast) {
    carryCalmFlame(w);
    o->word[0].u &= ~kGmGmkCandleFast;
  } else {
    carryLink(o, carryFlame(kCarryFastColumn, o, kCarryEmitMul, carryFlameMain));
    // The bit flips even if the spawn failed, so the failure is not retried each frame but stands
    // until the speed crosses the limit again.
    o->word[0].u |= kGmGmkCandleFast;
  }
}

void carryBallMain(GM_OBJ_WORK* e) {
  const GM_PLY_WORK* p = carryLead();
  if (!p || !gmObjGet(p->heldItem)) return;
  if (e->dispFlags & 0x8u) {
    e->flags |= kGmObjKill;
    return;
  }
  if (const GM_OBJ_WORK* parent = gmObjGet(e->parent)) {
    e->angle[2] = parent->angle[2];
    e->dispFlags = (e->dispFlags & ~kGmDispHidden) | (parent->dispFlags & kGmDispHidden);
  }
  // a and b go into the effect's offset and c is its emitter multiplier. The ball motions without
  // a case of their own, 26 and 29, keep 0, 0 and 1.
  float a = 0.0f, b = 0.0f, c = 1.0f;
  switch (p->motion) {
    case 27:
      b = -2.0f;
      c = 2.0f;
      break;
    case 28:
      a = 3.0f;
      break;
    case 30:
      a = 3.0f;
      c = 2.0f;
      break;
    case 31:
    case 39:
      b = 4.0f;
      break;
    default:
      break;
  }
  gmEffSetOffset(reinterpret_cast<GM_EFF_WORK*>(e), -16.0f, b, a);
  e->scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  e->word[2].f = c;
}

void carryMain(GM_OBJ_WORK* o) {
  GM_GMK_CANDLE* w = gmGmkWork<GM_GMK_CANDLE>(o);
  GM_PLY_WORK* p = carryLead();
  if (!p) return;
  if (gmGmkCandleVisible(p))
    o->dispFlags &= ~kGmDispHidden;
  else
    o->dispFlags |= kGmDispHidden;
  GM_OBJ_WORK* ball = gmObjGet(w->ball);
  if (carryBallMotion(p->motion)) {
    // The handle resolves to null once the flame has ended, so a ball motion that outlasts its
    // flame gets a new one.
    if (!ball) {
      if (GM_EFF_WORK* fx = gmEffSpawnZone(kCarryBallColumn, &p->obj, kCarryRow)) {
        fx->obj.flags |= kCarryBallFlags;
        fx->obj.main2 = carryBallMain;
        w->ball = gmObjHandle(&fx->obj);
      }
    }
  } else if (ball) {
    ball->flags |= kGmObjKillNext;
    w->ball = {};
  } else {
    w->ball = {};
  }
  const bool fast = (o->word[0].u & kGmGmkCandleFast) != 0;
  // With the factor 4 the limit is a speed of 3.75 in either direction, and exactly 3.75 stays
  // calm.
  const bool wantFast = std::fabs(4.0f * gmGmkCandleFlameSpeed(p)) > kCarryFastAbove;
  if (fast != wantFast) carrySwapFlame(w);
}

void carryDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  GM_PLY_WORK* p = carryLead();
  // The player is cleared only while still holding this very candle, so another held item is left
  // alone.
  if (o && p && p->heldItem == o->handle) {
    p->mode &= ~kGmGmkCandleCarried;
    p->heldItem = {};
  }
  gmStageObjRelease(head);
}

}  // namespace

bool gmGmkCandleVisible(const GM_PLY_WORK* p) {
  const int32_t m = p->motion;
  if ((m >= 4 && m <= 7) || carryBallMotion(m)) return false;
  return !(p->obj.dispFlags & kGmDispHidden);
}

float gmGmkCandleFlameSpeed(const GM_PLY_WORK* p) {
  const GM_OBJ_WORK& o = p->obj;
  // In the air the vertical speed counts only when the player rises faster than they move
  // sideways: a speed of (3, -5) gives -5, while falling at (3, 5) gives 3.
  if (!(o.moveFlags & kCarryInAir)) return o.groundSpeed;
  if (o.speed.y < 0.0f && std::fabs(o.speed.y) > std::fabs(o.speed.x)) return o.speed.y;
  return o.speed.x;
}

float gmGmkCandleLeanSpeed(const GM_PLY_WORK* p) {
  // Vertical speed is left out, so a steep rise can bring on the fast flame without tilting it.
  return (p->obj.moveFlags & kCarryInAir) ? p->obj.speed.x : p->obj.groundSpeed;
}

int32_t gmGmkCandleLean(float w) {
  // Four degrees per unit of speed, held at 15, then turned into angle units of 65536 per turn.
  // Speed 2 gives 8 degrees, or 1456; speed 5 would give 20, is held at 15 and gives 2730.
  const float t = std::clamp(-4.0f * w, -15.0f, 15.0f);
  return int32_t(t * -kCarryDegree);
}

GM_OBJ_WORK* gmGmkCandleCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_PLY_WORK* p = carryLead();
  if (!p || gmObjGet(p->heldItem)) return nullptr;  // one candle at a time
  GM_GMK_CANDLE* w = gmGmkCreate<GM_GMK_CANDLE>(rec, x, y, GM_GMK_CREATE{.objSet = kGmObjNoCull});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkCandleModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, -1);
  // The player is marked only once the object exists, so a failed creation leaves no trace on
  // them.
  p->mode |= kGmGmkCandleCarried;
  p->heldItem = o->handle;
  carryCalmFlame(w);
  w->ball = {};
  o->move = nullptr;
  o->main2 = carryMain;
  o->task->destroy = carryDestroy;
  return o;
}
