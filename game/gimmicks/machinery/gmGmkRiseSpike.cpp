/*
 * Drives spike rows through a cycle of second main callbacks: Idle at the rest height, Rise, Up,
 * Lower and back to Idle. The states share one frame counter in the row's general words, so a
 * switch of state has to zero it. Creation has an order too: the base spawns its row first and
 * then writes the rest height, from which the states place the row. The boss commands change the
 * state from outside and turn the timer off.
 */
#include "game/gimmicks/machinery/gmGmkRiseSpike.h"

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/machinery/gmGmkSpike.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"

namespace {

constexpr uint32_t kRiseDepthSort = 0x400000;
constexpr GM_VEC3 kRiseCopies[5] = {{0, 0, 0}, {-10, 0, 0}, {10, 0, 0}, {-5, 0, -2}, {5, 0, -2}};

// General words of the row: flags, rest y, frame counter.
uint32_t& riseFlags(GM_OBJ_WORK* o) { return o->word[0].u; }
float& riseRest(GM_OBJ_WORK* o) { return o->word[1].f; }
int32_t& riseCounter(GM_OBJ_WORK* o) { return o->word[2].i; }

// Draws the one model five times, moved by drawOffset; the offset of the last copy, (5, 0, -2),
// stays in the object afterwards.
void riseDraw(GM_OBJ_WORK* o) {
  for (const GM_VEC3& off : kRiseCopies) {
    o->drawOffset = off;
    gmObjDraw(o);
  }
}

GM_GMK_RISE_SPIKE* riseMake(GM_EVT_REC* rec, float x, float y, int32_t model, uint32_t objSet) {
  GM_GMK_CREATE c;
  c.moveSet |= kGmMoveGround;
  c.dispSet = kRiseDepthSort;
  c.objSet = objSet;
  GM_GMK_RISE_SPIKE* w = gmGmkCreate<GM_GMK_RISE_SPIKE>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  // Both boxes go off for base and row alike; gmGmkRiseSpikeCreate sets box 1 up again for the
  // row.
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSpikeModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, model, 20);
  o->draw = riseDraw;
  return w;
}

// Harmful while the solid has a top rider.
void riseRiderRule(GM_OBJ_WORK* o) {
  if (gmObjGet(gmStageObj(o)->solid.rider)) {
    o->flags &= ~kGmObjDefeated;
  } else {
    o->flags |= kGmObjDefeated;
  }
}

bool riseIs(const GM_OBJ_WORK* o, GM_OBJ_FUNC a, GM_OBJ_FUNC b) { return o->main2 == a || o->main2 == b; }

}  // namespace

void gmGmkRiseSpikeIdle(GM_OBJ_WORK* o) {
  // Lower's last step leaves the row 3.2 above rest, and this line brings it down the remaining
  // way.
  o->pos.y = riseRest(o);
  if (!(riseFlags(o) & kGmGmkRiseSpikeTimed)) return;
  if (++riseCounter(o) >= kGmGmkRiseSpikeDownTime) {
    riseCounter(o) = 0;
    o->main2 = gmGmkRiseSpikeRise;
    gsSndPlayCue(gsSndDefaultCue(), "Boss2_06", 0);
  }
}

void gmGmkRiseSpikeRise(GM_OBJ_WORK* o) {
  riseRiderRule(o);
  // The height is taken before the count goes up: counts 0 to 9 raise the row by 0 to 28.8, and Up
  // then sets the full 32.
  o->pos.y = riseRest(o) - float(riseCounter(o)) * kGmGmkRiseSpikeDepth / float(kGmGmkRiseSpikeFrames);
  if (++riseCounter(o) >= kGmGmkRiseSpikeFrames) {
    riseCounter(o) = 0;
    o->main2 = gmGmkRiseSpikeUp;
  }
}

void gmGmkRiseSpikeUp(GM_OBJ_WORK* o) {
  riseRiderRule(o);
  o->pos.y = riseRest(o) - kGmGmkRiseSpikeDepth;
  if (!(riseFlags(o) & kGmGmkRiseSpikeTimed)) return;
  if (++riseCounter(o) >= kGmGmkRiseSpikeUpTime) {
    // Lower does not run riseRiderRule, so the harm is switched off here or it could last through
    // the descent.
    o->flags |= kGmObjDefeated;
    riseCounter(o) = 0;
    o->main2 = gmGmkRiseSpikeLower;
  }
}

void gmGmkRiseSpikeLower(GM_OBJ_WORK* o) {
  o->pos.y = riseRest(o) -
             (kGmGmkRiseSpikeDepth - float(riseCounter(o)) * kGmGmkRiseSpikeDepth / float(kGmGmkRiseSpikeFrames));
  if (++riseCounter(o) >= kGmGmkRiseSpikeFrames) {
    riseCounter(o) = 0;
    o->main2 = gmGmkRiseSpikeIdle;
  }
}

void gmGmkRiseSpikeRaiseAll() {
  for (GM_OBJ_WORK* o = gmGmkFind(kGmObjKindOther, kGmGmkRiseSpikeType); o;
       o = gmGmkFind(kGmObjKindOther, kGmGmkRiseSpikeType, o)) {
    riseFlags(o) &= ~kGmGmkRiseSpikeTimed;
    // The timer bit is already cleared for a row skipped here, so a raised row stays up until it
    // is told to lower.
    if (riseIs(o, gmGmkRiseSpikeRise, gmGmkRiseSpikeUp)) continue;
    riseCounter(o) = 0;
    o->main2 = gmGmkRiseSpikeRise;
    gsSndPlayCue(gsSndDefaultCue(), "Boss2_06", 0);
  }
}

void gmGmkRiseSpikeLowerAll() {
  for (GM_OBJ_WORK* o = gmGmkFind(kGmObjKindOther, kGmGmkRiseSpikeType); o;
       o = gmGmkFind(kGmObjKindOther, kGmGmkRiseSpikeType, o)) {
    riseFlags(o) &= ~kGmGmkRiseSpikeTimed;
    if (riseIs(o, gmGmkRiseSpikeLower, gmGmkRiseSpikeIdle)) continue;
    // The same switch-off as at the end of Up, for a row ordered down while rising or up.
    o->flags |= kGmObjDefeated;
    riseCounter(o) = 0;
    o->main2 = gmGmkRiseSpikeLower;
  }
}

GM_OBJ_WORK* gmGmkRiseSpikeBaseCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_GMK_RISE_SPIKE* w = riseMake(rec, x, y, 2, 0);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  static const uint8_t kNone[4] = {};
  // Without a record the row gets flags 0 and four zero bytes.
  GM_OBJ_WORK* row = gmEvtSpawnObj(kGmGmkRiseSpikeType, x, y, rec ? rec->flags : 0, rec ? rec->param : kNone, extra);
  if (row) {
    row->parent = o->handle;
    // A base at y 100 gives a rest height of 132, and the risen row is back at 100. This must
    // follow the spawn, because the row's own create sets the rest height to 0 and Idle would move
    // it there.
    riseRest(row) = y + kGmGmkRiseSpikeDepth;
    row->pos.y = riseRest(row);
  }
  return o;
}

GM_OBJ_WORK* gmGmkRiseSpikeCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_RISE_SPIKE* w = riseMake(rec, x, y, 0, kGmObjNoCull | kGmObjDefeated);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = 24;
  s.height = 30;
  s.boxLeft = -12;
  s.boxTop = -32;
  gmGmkSolidBlock(&s);
  GM_HIT_BOX& box = w->so.box[1];
  gmHitBoxSet(&box, -16, -33, 16, -8, -500, 500);
  box.flags |= kGmHitActive | kGmHitOnce;
  riseFlags(o) = 0;
  riseRest(o) = 0.0f;  // only a base gives its row a rest height
  riseCounter(o) = 0;
  o->main2 = gmGmkRiseSpikeIdle;
  return o;
}
