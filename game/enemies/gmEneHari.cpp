/*
 * Creates one family of spiked enemies whose record type selects still, timed or moving behaviour.
 * Timed ones cycle through hariRest, hariWarn, hariPush and hariSpiked, each setting up the next
 * and changing the hit boxes on the way. Movers run hariMove, which works out a phase from the
 * stage frame and the position from that phase, so no error builds up over time. gmEneHariLoad
 * must have registered the model sets before gmEneHariCreate asks for one, and gmEneHariRelease
 * gives them up.
 */
#include "game/enemies/gmEneHari.h"

#include <cmath>
#include <cstdlib>

#include "framework/kyArchive.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjDamageFlash.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyWork.h"

namespace {

GM_ENE_MODEL_SETS gHariSets;

constexpr uint32_t kHariEffFlags = 0x80010;  // no second main, never culled
constexpr uint32_t kPlyModeCoopHold = 0x400;
constexpr float kHariWarnFrames = 60.0f;
constexpr float kHariFlashStrength = 0.7f;
constexpr float kHariFlashFar = 10000.0f;
constexpr int32_t kHariTurnLead = 40;

struct HariColor {
  float rgb[3];
};
constexpr HariColor kHariColors[8] = {{{1, 1, 1}},       {{1, 0.75f, 0.75f}}, {{1, 0.5f, 0.5f}}, {{1, 0.25f, 0.25f}},
                                      {{1, 0, 0}},       {{1, 0.25f, 0.25f}}, {{1, 0.5f, 0.5f}}, {{1, 0.75f, 0.75f}}};
constexpr float kHariColorDuration = 1.0f;

GM_ENE_HARI* hari(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_HARI*>(o); }

// A missing record is created as type 0 and so falls into this group.
bool hariModuleOne(uint16_t type) { return type == 0 || type == 15; }
bool hariTimed(uint16_t type) { return type == 15 || type == 381 || (type >= 400 && type <= 402); }
bool hariSetB(uint16_t type) { return hariTimed(type); }

// Motions of the timed kinds: first edition / module two.
struct HariSpikeMotions {
  uint32_t rest, warn, push, spiked;
};
HariSpikeMotions hariSpikeMotions(uint16_t type) {
  return type == 15 ? HariSpikeMotions{0, 2, 3, 1} : HariSpikeMotions{4, 6, 7, 5};
}

void hariFlash(GM_OBJ_WORK* o) {
  GM_ENE_HARI* h = hari(o);
  h->colorTime += gmObjSys.timeStep;
  // A loop, because one step can cover several colours: a step of 2.5 moves on two and keeps 0.5
  // for the next frame.
  while (kHariColorDuration <= h->colorTime) {
    h->colorTime -= kHariColorDuration;
    h->colorIndex = (h->colorIndex + 1) % 8;
  }
  gmObjSetFlashColor(kHariColors[h->colorIndex].rgb, o, kHariFlashStrength, 0.0f, kHariFlashFar);
}

void hariFlashReset(GM_OBJ_WORK* o) {
  gmObjResetFlash(o);
}

// --- timed spikes ---

void hariRest(GM_OBJ_WORK* o);
void hariWarn(GM_OBJ_WORK* o);
void hariPush(GM_OBJ_WORK* o);
void hariSpiked(GM_OBJ_WORK* o);

// Only a player in the co-op hold gets through the spikes of module two.
int hariAcceptCoopHold(GM_HIT_BOX*, GM_HIT_BOX* other) {
  const GM_OBJ_WORK* p = other ? other->owner : nullptr;
  return p && p->kind == kGmObjKindPlayer && (gmPlyWork(const_cast<GM_OBJ_WORK*>(p))->mode & kPlyModeCoopHold) ? 1 : 0;
}

// The timer counts up from zero here and in hariSpiked, but down from 60 in hariWarn, so each
// change of state sets it afresh.
void hariRestEnter(GM_OBJ_WORK* o) {
  GM_ENE_HARI* h = hari(o);
  gmEneBlendMotion(o, hariSpikeMotions(h->type).rest, true);
  h->timer = 0.0f;
  o->main2 = hariRest;
}

void hariRest(GM_OBJ_WORK* o) {
  GM_ENE_HARI* h = hari(o);
  h->timer += gmObjSys.timeStep;
  if (h->timer < h->restTime) return;
  gmEneBlendMotion(o, hariSpikeMotions(h->type).warn, true);
  h->timer = kHariWarnFrames;
  if (!hariModuleOne(h->type)) {
    // Held for the warning only, while hariFlash drives the colour; hariWarn clears it after
    // resetting the flash.
    o->dispFlags |= kGmDispRenderState;
    h->colorIndex = 0;
    h->colorTime = 0.0f;
    hariFlashReset(o);
  }
  o->main2 = hariWarn;
}

void hariWarn(GM_OBJ_WORK* o) {
  GM_ENE_HARI* h = hari(o);
  if (!hariModuleOne(h->type)) hariFlash(o);
  h->timer -= gmObjSys.timeStep;
  if (h->timer > 0.0f) return;
  h->timer = 0.0f;
  // The body's defence changes as the push begins, before the larger attack box appears in
  // hariPush. Types 0 and 15 rely on the resistance alone, the others on the accept callback;
  // hariSpiked undoes both.
  GM_HIT_BOX& body = h->e.so.box[kGmEneBoxBody];
  if (hariModuleOne(h->type)) {
    body.resistance = 3;
  } else {
    hariFlashReset(o);
    o->dispFlags &= ~kGmDispRenderState;
    body.resistance = 0;
    body.accept = hariAcceptCoopHold;
  }
  gmEneBlendMotion(o, hariSpikeMotions(h->type).push, false);
  o->main2 = hariPush;
}

void hariPush(GM_OBJ_WORK* o) {
  GM_ENE_HARI* h = hari(o);
  if (!gmEneMotionEnded(o)) return;
  // The attack box grows only once the push motion has ended, so the reach matches spikes that are
  // fully out.
  gmHitBoxInit(&h->e.so.box[kGmEneBoxAttack], -24, -24, 24, 24);
  gmEneBlendMotion(o, hariSpikeMotions(h->type).spiked, true);
  h->timer = 0.0f;
  o->main2 = hariSpiked;
}

void hariSpiked(GM_OBJ_WORK* o) {
  GM_ENE_HARI* h = hari(o);
  h->timer += gmObjSys.timeStep;
  if (h->timer < h->spikeTime) return;
  // The reach shrinks and the body's resistance returns to 1 before the rest starts, so the
  // resting enemy can be hit again.
  gmHitBoxInit(&h->e.so.box[kGmEneBoxAttack], -12, -12, 12, 12);
  GM_HIT_BOX& body = h->e.so.box[kGmEneBoxBody];
  body.resistance = 1;
  body.accept = nullptr;
  hariRestEnter(o);
}

// --- movers ---

float hariStartEnd(const GM_ENE_HARI* h) {
  // The sign of the speed picks the end the trip starts from. With centre 120 and travel 40, a
  // positive speed runs from 100 to 140, a negative one from 140 to 100.
  const float c = h->mode == kGmEneHariHorizontal ? h->cx : h->cy;
  return h->v < 0.0f ? c + h->d * 0.5f : c - h->d * 0.5f;
}
float hariFarEnd(const GM_ENE_HARI* h) {
  const float c = h->mode == kGmEneHariHorizontal ? h->cx : h->cy;
  return h->v < 0.0f ? c - h->d * 0.5f : c + h->d * 0.5f;
}
// One cycle is out, pause, back, pause: 20 travel frames and a pause of 50 make 140.
int32_t hariCycle(const GM_ENE_HARI* h) { return 2 * (h->n + h->pause); }

void hariSyncEffects(GM_OBJ_WORK* o, float prevAxis, float axis) {
  GM_ENE_HARI* h = hari(o);
  const bool moving = axis != prevAxis;
  for (int i = 0; i < 3; ++i) {
    GM_OBJ_WORK* eff = gmObjGet(h->eff[i]);
    if (!eff) continue;
    eff->angle[2] = o->angle[2];
    eff->moveAngle = o->moveAngle;
    bool shown = true;
    // Effect 0 shows while a horizontal mover travels but while a vertical one stands still; the
    // other two split the vertical motion by direction. A handle with no object behind it is
    // skipped above.
    if (i == 0) {
      shown = h->mode == kGmEneHariHorizontal ? (h->travel == 256 || h->travel == 512)
                                               : (h->mode != kGmEneHariVertical || !moving);
    } else if (i == 1) {
      shown = axis < prevAxis;  // moving up
    } else {
      shown = axis > prevAxis;  // moving down
    }
    eff->dispFlags = shown ? (eff->dispFlags & ~kGmDispHidden) : (eff->dispFlags | kGmDispHidden);
  }
}

void hariMove(GM_OBJ_WORK* o) {
  GM_ENE_HARI* h = hari(o);
  const bool horiz = h->mode == kGmEneHariHorizontal;
  // With n 20 and p 50, phases 0 to 19 go out, 20 to 69 pause, 70 to 89 come back and 90 to 139
  // pause.
  const int32_t d = gmEneHariPhase(h, gmStageFrame);
  const int32_t n = h->n, p = h->pause, c = hariCycle(h);
  const bool neg = h->v < 0.0f;
  float& axis = horiz ? o->pos.x : o->pos.y;
  const float prevAxis = axis;
  // Saved before the axis is overwritten, since the position is set directly here and not through
  // the speed.
  o->prevPos = o->pos;
  axis = gmEneHariAxisPos(h, d);
  if (d < n) {
    if (horiz) h->travel = 256;
    // The d + 1 tests pick out the last frame of a segment, so the new motion is in place when the
    // next segment begins.
    if (d + 1 >= n) {
      gmEneBlendMotion(o, horiz ? (neg ? 4 : 0) : 4, true);
      if (horiz) h->travel = 0;
    }
  } else if (d < n + p) {
    if (horiz) {
      // The turn motion starts 40 frames before the pause ends, which fits because a horizontal
      // pause is at least 40 frames long. The flag lets it start once per pause; the pause's last
      // frame clears it and flips the facing.
      if (!(h->turnFlag & 1) && d + 1 >= n + p - kHariTurnLead && d + 1 < n + p) {
        gmEneBlendMotion(o, neg ? 9 : 8, false);
        h->turnFlag |= 1;
      }
      if (d + 1 >= n + p) {
        gmEneSetMotionLoop(o, neg ? 11 : 10);
        gmEneSetFacesLeft(o, !neg);
        h->turnFlag &= ~1u;
      }
    }
  } else if (d < 2 * n + p) {
    if (horiz) h->travel = 256;
    if (d + 1 >= 2 * n + p) {
      gmEneBlendMotion(o, horiz ? (neg ? 0 : 4) : 4, true);
      if (horiz) h->travel = 0;
    }
  } else if (horiz) {
    if (!(h->turnFlag & 1) && d + 1 >= c - kHariTurnLead && d + 1 < c) {
      gmEneBlendMotion(o, neg ? 8 : 9, false);
      h->turnFlag |= 1;
    }
    if (d + 1 >= c) {
      gmEneSetMotionLoop(o, neg ? 10 : 11);
      gmEneSetFacesLeft(o, neg);
      h->turnFlag &= ~1u;
    }
  }
  hariSyncEffects(o, prevAxis, axis);
}

// The first frame of a horizontal mover: the facing of the segment its
// phase falls in (the travel now, or the travel to come in a pause).
void hariMoverFacing(GM_OBJ_WORK* o) {
  GM_ENE_HARI* h = hari(o);
  const int32_t d = gmEneHariPhase(h, gmStageFrame);
  // The pause at the start end counts as outward, since the next travel leads away from it.
  const bool out = d < h->n || d >= 2 * h->n + h->pause;  // toward the far end
  const bool towardNeg = out ? h->v < 0.0f : h->v > 0.0f;
  gmEneSetFacesLeft(o, towardNeg);
  const bool inPause = (d >= h->n && d < h->n + h->pause) || d >= 2 * h->n + h->pause;
  if (inPause) gmEneSetMotionLoop(o, towardNeg ? 10 : 11);
}

const GM_ENE_STATE_NAME kHariStates[] = {{hariRest, "HariRest"},     {hariWarn, "HariWarn"},
                                         {hariPush, "HariPush"},     {hariSpiked, "HariSpiked"},
                                         {hariMove, "HariMove"}};

GM_OBJ_WORK* hariEffect(GM_OBJ_WORK* o, int32_t id) {
  GM_EFF_WORK* eff = gmEffSpawnExt(id, o);
  if (!eff) return nullptr;
  eff->obj.flags |= kHariEffFlags;
  return &eff->obj;
}

void hariModels(uint16_t type, const GM_MODEL** src) {
  *src = gHariSets.First(hariSetB(type) ? 1 : 0);
}

}  // namespace

void gmEneHariLoad() {
  GM_RES_SLOT* model = gmResSlot(kGmEneHariModelSlot);
  GM_RES_SLOT* tex = gmResSlot(kGmEneHariModelSlot + 1);
  auto* modelArc = model ? static_cast<KY_ARCHIVE*>(model->data) : nullptr;
  auto* texArc = tex ? static_cast<KY_ARCHIVE*>(tex->data) : nullptr;
  gHariSets = GM_ENE_MODEL_SETS{};
  gHariSets.Register(0, modelArc, texArc, nullptr);
  // The second colouring: the texture archive's last entry as override.
  void* override = nullptr;
  // The count is checked first because count - 1 is the index; without an override, set 1 is not
  // registered at all.
  if (texArc && gmKybUse(texArc) && texArc->count > 0) override = kyArchiveEntry(texArc, texArc->count - 1, nullptr);
  if (override) gHariSets.Register(1, modelArc, texArc, override);
}

void gmEneHariRelease() {
  gHariSets.Release();
}

GM_MODEL* gmEneHariModels(int32_t set, int32_t* count) {
  return gHariSets.Models(set == 0 ? 0 : 1, count);
}

int32_t gmEneHariPhase(const GM_ENE_HARI* h, int32_t frame) {
  const int32_t c = hariCycle(h);
  // Guards the remainders below against a cycle of zero frames.
  if (c <= 0) return 0;
  // The double remainder keeps a negative frame in range. With c 140 and t0 15, frame 130 gives
  // 145, which wraps to 5. One subtraction is enough as long as t0 is not above c.
  int32_t d = h->t0 + ((frame % c) + c) % c;
  if (d >= c) d -= c;
  return d;
}

// With start 100, far end 140, speed 2, n 20 and p 50, phase 19 gives 138, 20 to 70 give 140, 89
// gives 102 and 90 gives 100. If the speed does not divide the travel, the pause snaps to the
// exact end: at speed 3, 136 is followed by 140.
float gmEneHariAxisPos(const GM_ENE_HARI* h, int32_t d) {
  const int32_t n = h->n, p = h->pause;
  if (d < n) return hariStartEnd(h) + float(d) * h->v;
  if (d < n + p) return hariFarEnd(h);
  if (d < 2 * n + p) return hariFarEnd(h) - float(d - n - p) * h->v;
  return hariStartEnd(h);
}

GM_OBJ_WORK* gmEneHariCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kHariStates, 5);
  const uint16_t type = rec ? rec->type : 0;
  const GM_MODEL* src = nullptr;
  hariModels(type, &src);
  GM_ENE_WORK* e = gmEneCreate(rec, x, y, sizeof(GM_ENE_HARI), src, kGmEneHariMotionSlot);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_HARI* h = hari(o);
  h->type = type;
  const bool one = hariModuleOne(type);
  const uint16_t flags = rec ? rec->flags : 0;
  const int8_t p0 = rec ? int8_t(rec->param[0]) : 0;
  const int8_t p1 = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t p2 = rec ? rec->param[2] : 0;
  const uint8_t p3 = rec ? rec->param[3] : 0;
  gmEneBoxesStd(o, 12, -12, 12, 22, -22, 22);
  o->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
  o->mapBox[0] = -4;
  o->mapBox[1] = -8;
  o->mapBox[2] = 4;
  o->mapBox[3] = 0;
  // Only module two takes the stage environment's enemy render flags.
  if (one) o->envFlags &= ~0x380u;
  o->pos.z = (one || (flags & 0x80)) ? gmDepthLayer(4) : gmDepthLayer(7);
  gmEneSetFacesLeft(o, type == 383 || !(flags & 0x1));
  // Each type in a run of three adds a quarter turn: 397 and 400 get 0x4000, 399 and 402 get
  // 0xC000.
  if (type >= 397 && type <= 399) o->moveAngle = uint16_t(0x4000 * (type - 396));
  if (type >= 400 && type <= 402) o->moveAngle = uint16_t(0x4000 * (type - 399));

  // The default, kept by a mover whose parameters give it no movement.
  h->mode = kGmEneHariFixed;
  if (type == 382 || type == 383) {
    const bool horiz = type == 382;
    // The parameters swap roles with the axis: a horizontal mover takes speed from p1, travel from
    // p2 and pause from p3, a vertical one speed from p0, travel from p3 and pause from p2. Travel
    // counts in units of 4, and half of it leads to the centre.
    h->v = float(horiz ? p1 : p0);
    h->d = float(horiz ? p2 : p3) * 4.0f;
    h->pause = horiz ? p3 + 40 : p2;
    h->cx = x + float(p2) * 2.0f;
    h->cy = y + float(p3) * 2.0f;
    if (horiz) {
      // The remaining parameter shifts the placement along the axis. For a mover this only feeds
      // the starting phase, as hariMove then sets the coordinate itself.
      o->pos.x += float(p0) * 4.0f;
    } else {
      o->pos.y += float(p1) * 4.0f;
    }
    // A mover with no travel, no speed or a cycle of no frames at all (a
    // vertical one with no pause and less travel than one step) stays a
    // still Hari rather than dividing by zero.
    const float speed = std::fabs(h->v);
    h->n = speed > 0.0f ? int32_t(h->d / speed) : 0;
    const bool moves = (p2 != 0 || p3 != 0) && speed > 0.0f && 2 * (h->n + h->pause) > 0;
    if (moves) {
      h->mode = horiz ? kGmEneHariHorizontal : kGmEneHariVertical;
      const float pos = horiz ? o->pos.x : o->pos.y;
      const float c = horiz ? h->cx : h->cy;
      // The distance from the placement to a point three quarters along the trip, turned into
      // frames. With x 100, p0 0, travel 40 and speed 2 that is 130 - 100 = 30, so t0 is 15; a
      // negative distance gives 0.
      const float off = h->v > 0.0f ? (c + h->d * 0.25f) - pos : pos - (c - h->d * 0.25f);
      h->t0 = off > 0.0f ? int32_t(off / speed) : 0;
    }
  }

  if (one) {
    if (GM_OBJ_WORK* eff = hariEffect(o, 12)) {
      gmEffSetOffset(reinterpret_cast<GM_EFF_WORK*>(eff), 0.0f, -5.0f, 0.0f);
      h->eff[0] = gmObjHandle(eff);
    }
  } else {
    h->eff[0] = gmObjHandle(hariEffect(o, 13));
    // Effects for moving up and down are made only for a vertical mover that really moves;
    // otherwise their handles keep their initial value.
    if (type == 383 && h->mode == kGmEneHariVertical) {
      h->eff[1] = gmObjHandle(hariEffect(o, 14));
      h->eff[2] = gmObjHandle(hariEffect(o, 15));
    }
  }

  if (hariTimed(type)) {
    // The parameters count in steps of 30, so 4 gives 120; zero selects 300 instead of no time at
    // all.
    h->restTime = p2 ? float(p2) * 30.0f : 300.0f;
    h->spikeTime = p3 ? float(p3) * 30.0f : 300.0f;
    hariRestEnter(o);
  } else if (h->mode != kGmEneHariFixed) {
    gmEneSetMotionLoop(o, 4);
    // Must follow the motion set above, because a mover that starts inside a pause replaces that
    // motion with its standing one.
    if (h->mode == kGmEneHariHorizontal) hariMoverFacing(o);
    o->main2 = hariMove;
    // Run once now, so the mover already stands at its phase position when it is returned.
    hariMove(o);
  } else {
    gmEneSetMotionLoop(o, one ? 0 : 4);
  }
  return o;
}
