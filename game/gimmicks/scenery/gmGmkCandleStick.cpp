/*
 * Candles, lamp switches, reset triggers and lamp areas work together through numbered shared
 * switches, with no pointers between them. The touch callback only raises a bit in the object's
 * first word; the object's step function in main2 takes the bit later and does the work. Candles
 * and lamp switches keep their state in main2 itself, swapping one step for another as they go on
 * and off. Going on adds to the switch and going off subtracts again, so the two must stay paired.
 * The reset trigger raises a request on the switch that lit objects poll, and lamp areas read the
 * switch's second level to brighten or dim.
 */
#include "game/gimmicks/scenery/gmGmkCandleStick.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/kyEffect.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/scenery/gmFlare.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kCandleDepth = 21;
constexpr int32_t kCandleFlameColumn = 16;
constexpr int32_t kCandleEffectRow = 8;
constexpr float kCandleFlameRise = 21.0f;
// One above kCandleGlowFade, so candleFlameDraw leaves the counter alone and draws at full scale
// until candleOut lowers it to 16.
constexpr int32_t kCandleGlowFull = 17;
constexpr int32_t kCandleGlowFade = 16;
constexpr int32_t kCandleFlare = 255;
constexpr uint32_t kCandleFlareKey = 18;
constexpr int32_t kCandleLightMax = 256;
constexpr uint16_t kCandleLampAmount = 16;
constexpr float kCandleLampLevel = 16.0f;
constexpr int32_t kCandleLampBright = 32;
constexpr float kCandleLampGone = 22000.0f;
constexpr float kCandleLeadPast = 23000.0f;
constexpr uint32_t kCandleDispFlag = 0x400000;

GM_GMK_CANDLE_STICK* candleOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_CANDLE_STICK>(o); }
uint8_t candleParam(const GM_STAGE_OBJ_WORK* so, int i) { return so->rec ? so->rec->param[i] : 0; }
// The byte is read as signed, so 0xFF is -1 and clamps to switch 0, as does a missing record.
int32_t candleNumber(const GM_EVT_REC* rec) {
  return rec ? std::clamp<int32_t>(int8_t(rec->param[0]), 0, kGmGmkSwitchCount - 1) : 0;
}
// Takes the touch bit: 1 when a player touched since the last step.
bool candleTouched(GM_OBJ_WORK* o) {
  // Reading clears the bit, so several touches between two steps count as one.
  if (!(o->word[0].u & kGmGmkCandleTouched)) return false;
  o->word[0].u &= ~kGmGmkCandleTouched;
  return true;
}
bool candleReset(int32_t n) { return gmGmkSwitchRead(n).resetRequest != 0; }
// The level amount: a signed byte, but a candle only ever adds to its
// switch, and a negative byte widened to the 16-bit amount would add some
// 65000 at once; below 0 it adds nothing.
uint16_t candleLevelAmount(const GM_GMK_CANDLE_STICK* w) {
  return uint16_t(std::max<int32_t>(int8_t(candleParam(&w->so, 1)), 0));
}
uint16_t candleSecondAmount(const GM_GMK_CANDLE_STICK* w) { return candleParam(&w->so, 2); }
// The byte counts units of 30 frames: 10 gives 300 frames. A value of 0 means no limit, which
// candleLit handles before it looks at the timer.
float candleBurnTime(const GM_GMK_CANDLE_STICK* w) { return float(candleParam(&w->so, 3)) * 30.0f; }

void candleLit(GM_OBJ_WORK* o);

// Draw hook of the flame effect, not of the candle: word 2 here belongs to the effect and is set
// by candleUnlit and candleOut.
void candleFlameDraw(GM_OBJ_WORK* e) {
  if (gmViewIsOutside(e->pos.x, e->pos.y, 20, 0, 0, 0, 16))
    e->dispFlags |= 0x1020u;
  else
    e->dispFlags &= ~0x1020u;
  float s = 1.0f;
  // Once candleOut has set 16, the first draw lowers it to 15 and scales the glow by 0.9375;
  // sixteen draws bring it to 0, where it stays. The count holds while the system is stopped, so
  // the glow does not fade then.
  if (e->word[2].i <= kCandleGlowFade) {
    if (!(gmObjSys.sysFlags & kGmSysStop) && e->word[2].i > 0) --e->word[2].i;
    s = float(e->word[2].i) * 0.0625f;
  }
  if (!gmViewIsOutside(e->pos.x, e->pos.y, 128, 0, 0, 0, 0)) {
    gmFlareDraw(kCandleFlare, GM_VEC3{e->pos.x, -e->pos.y, gmDepthEntry(kCandleDepth)}, kCandleFlareKey, s, s, 255);
  }
}

void candleUnlit(GM_OBJ_WORK* o) {
  if (!candleTouched(o)) return;
  GM_GMK_CANDLE_STICK* w = candleOf(o);
  // The switch is added to only when the lit bit goes from clear to set, because candleOut
  // subtracts once per lighting.
  if (!(o->word[0].u & kGmGmkCandleLit)) {
    o->word[0].u |= kGmGmkCandleLit;
    gmGmkSwitchAdd(w->number, candleSecondAmount(w), candleLevelAmount(w));
    // The candle counts as lit even if no effect could be spawned; only the flame and its glow are
    // then absent.
    if (GM_EFF_WORK* fx = gmEffSpawnZone(kCandleFlameColumn, o, kCandleEffectRow)) {
      gmEffAddOffset(fx, 0.0f, -kCandleFlameRise, 0.0f);
      fx->obj.draw2 = candleFlameDraw;
      fx->obj.word[2].i = kCandleGlowFull;
      w->flame = gmObjHandle(&fx->obj);
    }
    gsSndPlayCue(nullptr, "CandleStick", 0);
  }
  // A lit candle is kept from culling because its own step has to count the burn time, watch for
  // the reset and give back what it added to the switch.
  o->flags |= kGmObjNoCull;
  w->burn = candleBurnTime(w);
  o->main2 = candleLit;
}

// The caller passes the level amount so that it can keep it: 0 leaves the level on the switch,
// while the second amount is taken back in either case.
void candleOut(GM_OBJ_WORK* o, uint16_t levelAmount) {
  GM_GMK_CANDLE_STICK* w = candleOf(o);
  gmGmkSwitchSub(w->number, candleSecondAmount(w), levelAmount);
  o->word[0].u &= ~kGmGmkCandleLit;
  o->flags &= ~kGmObjNoCull;
  // The flame is held by handle, not pointer, as the effect may have ended on its own. The cast
  // back to GM_EFF_WORK relies on obj being its first member.
  if (GM_OBJ_WORK* f = gmObjGet(w->flame)) {
    GM_EFF_WORK* fx = reinterpret_cast<GM_EFF_WORK*>(f);
    if (fx->inst.effect) kyEffectStop(fx->inst.effect);
    f->word[2].i = kCandleGlowFade;
  }
  o->main2 = candleUnlit;
}

void candleLit(GM_OBJ_WORK* o) {
  GM_GMK_CANDLE_STICK* w = candleOf(o);
  // Touching a burning candle refills its time without adding to the switch again.
  if (candleTouched(o)) w->burn = candleBurnTime(w);
  // This test has to come before the timer: burn is 0 for such a candle, and the check below would
  // put it out on its first lit step.
  if (candleParam(&w->so, 3) == 0) {
    // No time limit: out only on a reset, the level it added kept.
    if (candleReset(w->number)) candleOut(o, 0);
    return;
  }
  w->burn = gmTimerDec(w->burn);
  if (w->burn > 0.0f && !candleReset(w->number)) return;
  candleOut(o, candleLevelAmount(w));
}

// The step is as large as the whole range, so one touch goes straight to an end: from 0, adding
// 256 gives 256, and a second touch stays there through the clamp.
void candleLightSwitchMain(GM_OBJ_WORK* o) {
  if (!candleTouched(o)) return;
  const uint16_t flags = gmStageObj(o)->rec ? gmStageObj(o)->rec->flags : 0;
  gmPlyTint.target = std::clamp(gmPlyTint.target + ((flags & 0x1u) ? kCandleLightMax : -kCandleLightMax), 0,
                                kCandleLightMax);
}

void candleResetMain(GM_OBJ_WORK* o) {
  GM_GMK_SWITCH* s = gmGmkSwitchAt(o->word[1].i);
  // Last step's request is dropped before a new one is raised, so a touch leaves it standing until
  // this trigger steps again. Objects stepped before or after it in the same round can both see
  // it.
  if (s) s->resetRequest = 0;
  if (candleTouched(o) && s) s->resetRequest = 1;
}

void candleLampSwitchOn(GM_OBJ_WORK* o);

void candleLampSwitchOff(GM_OBJ_WORK* o) {
  if (!candleTouched(o)) return;
  o->flags |= kGmObjNoCull;
  gmGmkSwitchAdd(o->word[1].i, kCandleLampAmount, 0);
  o->main2 = candleLampSwitchOn;
}

void candleLampSwitchOn(GM_OBJ_WORK* o) {
  if (!candleReset(o->word[1].i)) return;
  // Touches gathered while the switch was on are thrown away; otherwise candleLampSwitchOff would
  // turn it on again at its next step.
  o->word[0].u &= ~kGmGmkCandleTouched;
  o->flags &= ~kGmObjNoCull;
  gmGmkSwitchSub(o->word[1].i, kCandleLampAmount, 0);
  o->main2 = candleLampSwitchOff;
}

void candleLampMain(GM_OBJ_WORK* o) {
  GM_GMK_LAMP_AREA* w = gmGmkWork<GM_GMK_LAMP_AREA>(o);
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (o->pos.x <= kCandleLampGone && lead && lead->obj.pos.x >= kCandleLeadPast) o->flags |= kGmObjKillNext;
  // An always lit area skips both the switch and the ramp and shows full brightness from its first
  // step.
  if (w->lamp & 0x2u) {
    w->lamp |= 0x1u;
    w->brightness = kCandleLampBright;
    return;
  }
  const float level2 = gmGmkSwitchRead(w->number).level2;
  if (level2 >= kCandleLampLevel)
    w->lamp |= 0x1u;
  else
    w->lamp &= ~0x1u;
  // Brightness moves by one a step, so a full change takes 32 steps, and a change of level midway
  // turns it round from where it is.
  w->brightness = std::clamp(w->brightness + ((w->lamp & 0x1u) ? 1 : -1), 0, kCandleLampBright);
}

void candleLampDraw(GM_OBJ_WORK* o) {
  GM_GMK_LAMP_AREA* w = gmGmkWork<GM_GMK_LAMP_AREA>(o);
  // An area that has just gone off is still drawn until its brightness has run down to 0.
  if (!(w->lamp & 0x1u) && w->brightness == 0) return;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  if (lead && !(lead->status & kGmPlyStCarried)) {
    // Reach around the lead in stage units: a viewW of 1280 gives 383, halved to 191, plus 64 is
    // 255. The height is not halved. The test is left out when there is no lead or its status has
    // the carried bit.
    const float gw = float(int32_t(float(gmObjSys.viewW) * 0.29972595f) / 2 + 64);
    const float gh = float(int32_t(float(gmObjSys.viewH) * 0.29972595f) + 64);
    const float px = lead->obj.pos.x, py = lead->obj.pos.y;
    if (o->pos.x + float(w->width) < px - gw || o->pos.x > px + gw || o->pos.y + float(w->height) < py - gh ||
        o->pos.y > py + gh)
      return;
  }
  // The flare sits at the middle of the area, with y negated for drawing. Its scale is the size
  // over 176, so a width of 704 draws at 4.
  const GM_VEC3 c{o->pos.x + float(w->width) / 2.0f, -(o->pos.y + float(w->height) / 2.0f), gmDepthEntry(kCandleDepth)};
  gmFlareDraw(kCandleFlare, c, kCandleFlareKey, float(w->width) / 176.0f, float(w->height) / 176.0f,
              uint8_t(w->brightness * 255 / kCandleLampBright));
}

}  // namespace

void gmGmkCandleStickTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own->owner || !other->owner || other->owner->kind != kGmObjKindPlayer) return;
  own->owner->word[0].u |= kGmGmkCandleTouched;
}

GM_OBJ_WORK* gmGmkCandleStickCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CANDLE_STICK* w = gmGmkCreate<GM_GMK_CANDLE_STICK>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkCandleModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, kCandleDepth);
  o->dispFlags |= kCandleDispFlag;
  // Only box 2 is used, a 16 by 16 square around the candle. Its owner must be set, since the
  // touch callback ignores boxes without one.
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxInit(&b, -8, -8, 8, 8);
  gmGmkTouchBox(&b, 0, 1, gmGmkCandleStickTouch);
  b.owner = o;
  o->word[0].u = 0;
  w->number = candleNumber(rec);
  o->main2 = candleUnlit;
  return o;
}

// Serves the reset, lamp switch and light switch types, which differ only in the step chosen at
// the end. The touch box runs right and down from the placed point, by parameter bytes 2 and 3.
GM_OBJ_WORK* gmGmkCandleStickTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t type = rec ? rec->type : kGmGmkCandleResetType;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), GM_GMK_CREATE{.moveSet = 0x2120u});
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  GM_HIT_BOX& b = so->box[2];
  gmHitBoxInit(&b, 0, 0, int16_t(candleParam(so, 2)), int16_t(candleParam(so, 3)));
  b.attackMask = 0;
  b.guardMask = 0xFFFE;
  b.strength = 2;
  b.resistance = 1;
  b.group = 2;
  b.hitGroups = 1;
  b.flags = (b.flags & ~0x10300u) | kGmHitNoAttackMark | kGmHitNoDefenceMark | kGmHitOnce | kGmHitActive;
  b.owner = o;
  b.onDefence = gmGmkCandleStickTouch;
  o->word[1].i = candleNumber(rec);
  o->word[0].u = 0;
  o->main2 = type == kGmGmkLightSwitchType ? candleLightSwitchMain
             : type == kGmGmkLampSwitchType ? candleLampSwitchOff
                                            : candleResetMain;
  return o;
}

GM_OBJ_WORK* gmGmkLampAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_LAMP_AREA* w = gmGmkCreate<GM_GMK_LAMP_AREA>(rec, x, y, GM_GMK_CREATE{.objSet = kGmObjNoCull});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  const int8_t b6 = rec ? int8_t(rec->param[0]) : 0;
  // Byte 0 of 0xFF, read as -1, marks an always lit area. It must be caught before candleNumber,
  // which would clamp it to switch 0.
  w->lamp = b6 == -1 ? 0x2u : 0u;
  w->number = b6 == -1 ? 0 : candleNumber(rec);
  w->width = int32_t(candleParam(&w->so, 2)) * 64;
  w->height = int32_t(candleParam(&w->so, 3)) * 64;
  w->brightness = 0;
  o->main2 = candleLampMain;
  o->draw2 = candleLampDraw;
  return o;
}
