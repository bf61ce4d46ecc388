/*
 * Runs two gimmicks: a bridge that dips where the lead stands, and vents that release bubbles
 * under water. For the bridge, gmGmkPlankBridgeSag moves a ramp between 0 and 16 and lowers the
 * solid, and bridgeDraw reads the same ramp and rider position to place the planks, so picture and
 * collision share their state. A vent waits, then emits; a bubble sways between two states until
 * it leaves the water or a player touches it, and the touch starts a breath effect that homes in
 * on that player. The state lives in the objects' word slots, whose meaning differs by object.
 */
#include "game/gimmicks/machinery/gmGmkBridge.h"

#include <algorithm>
#include <cmath>

#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

constexpr float kBridgeLeft = -96.0f;
constexpr int32_t kBridgeRampMax = 16;
constexpr uint32_t kBridgeSolidBorrowed = 0x8000000;
constexpr float kBubbleRise = -0.5f;
constexpr float kBubbleSway = 0.5f;
constexpr float kBubbleSwayStep = 1.0f / 32.0f;
constexpr int32_t kGulpFrames = 20;
constexpr int32_t kGulpEffectFrom = 6;
constexpr float kBubbleRumbleFrames = 30.0f;

int32_t bridgeSegments(const GM_OBJ_WORK* o) { return o->word[1].i; }

// --- the bridge ----------------------------------------------------------------

void bridgeDraw(GM_OBJ_WORK* o) {
  // A segment has five planks 13 units apart, 65 in all, so a bridge of two segments draws planks
  // 0 to 9, one model drawn again at each offset.
  const int32_t seg = bridgeSegments(o);
  const int32_t ramp = o->word[2].i;
  const float sag = gmGmkPlankBridgeSagAt(o->pos.x, seg, o->word[0].f, ramp);
  for (int32_t k = 0; k < 5 * seg; ++k) {
    float x = 0.0f, y = 0.0f;
    gmGmkPlankBridgePlank(k, o->pos.x, seg, o->word[0].f, ramp, sag, &x, &y);
    o->drawOffset = GM_VEC3{x, y, 0.0f};
    gmObjDraw(o);
  }
}

void bridgePostsDraw(GM_OBJ_WORK* posts) {
  const GM_OBJ_WORK* bridge = gmObjGet(posts->parent);
  const float seg = float(bridge ? bridgeSegments(bridge) : posts->word[1].i);
  // The left post is the same model mirrored by a negative x scale. The absolute value is taken
  // first because the sign is changed here; the second draw leaves the scale positive again.
  const float sx = std::fabs(posts->scale.x);
  posts->drawOffset = GM_VEC3{kBridgeLeft, 0.0f, 0.0f};
  posts->scale.x = -sx;
  gmObjDraw(posts);
  posts->drawOffset = GM_VEC3{seg * 65.0f + kBridgeLeft, 0.0f, 0.0f};
  posts->scale.x = sx;
  gmObjDraw(posts);
}

// --- the vents and bubbles ----------------------------------------------------------

bool aboveWater(const GM_OBJ_WORK* o) { return o->pos.y < float(gmWaterLevel); }

GM_EFF_WORK* bubbleFx(GM_GMK_BUBBLE_FX use, GM_OBJ_WORK* parent, bool carrier) {
  const int32_t zone = gmStageZone(gmStageNo);
  GM_EFF_WORK* e = gmEffSpawnZone(gmGmkBubbleColumn(zone, use), parent, zone);
  // The bubble and the breath carry the player's air: without their effect
  // data they still exist, undrawn.
  if (!e && carrier) e = gmEffCreate(sizeof(GM_EFF_WORK), parent);
  return e;
}

void ventEffectDraw(GM_OBJ_WORK* e) {
  if (aboveWater(e)) {
    e->dispFlags |= kGmDispHidden;
  } else {
    e->dispFlags &= ~kGmDispHidden;
  }
}

void bubblePop(GM_OBJ_WORK* b) {
  b->flags |= kGmObjKill;
  if (GM_EFF_WORK* pop = bubbleFx(kGmGmkBubbleFxPop, nullptr, false)) pop->obj.pos = b->pos;
}

// Sway toward `to`; true once there.
bool bubbleSway(GM_OBJ_WORK* b, float to) {
  float& s = b->word[1].f;
  // Clamping to the target makes s land on it exactly, which the equality test needs. From rest
  // the first swing to -0.5 takes 16 steps of 1/32, and a full swing after it takes 32.
  s = s < to ? std::min(to, s + kBubbleSwayStep) : std::max(to, s - kBubbleSwayStep);
  b->speed.x = s;
  return s == to;
}

}  // namespace

float gmGmkPlankBridgeSagAt(float bridgeX, int32_t segments, float riderX, int32_t ramp) {
  if (ramp <= 0) return 0.0f;
  const float half = float(segments * 65) / 2.0f;
  // t runs from -1 at the left end to 1 at the right, and 16384 angle units are a quarter turn, so
  // the sag is 0 at both ends and beyond. With two segments and the bridge at x 0, the middle is
  // -96 + 65 = -31; a rider there gives 8 at ramp 16 and 4 at ramp 8.
  const float t = std::clamp((riderX - (bridgeX + kBridgeLeft + half)) / half, -1.0f, 1.0f);
  return qxCosAngle(QX_ANGLE(int32_t(t * 16384.0f))) * 8.0f * float(ramp) / 16.0f;
}

void gmGmkPlankBridgePlank(int32_t k, float bridgeX, int32_t segments, float riderX, int32_t ramp, float sag,
                           float* x, float* y) {
  *x = -89.5f + 13.0f * float(k);
  if (ramp <= 0) {
    *y = 6.0f;
    return;
  }
  const float p = 13.0f * float(k);
  const float f = riderX - (bridgeX + kBridgeLeft);
  const float l = float(segments * 65);
  // The dip is whole at the rider and falls off linearly to both ends. A plank exactly under the
  // rider keeps 1, which also avoids 0 / 0 at the left end; in the other two cases the divisor is
  // positive, since p is at least 0 and less than l.
  float o = 1.0f;
  if (f > p) {
    o = p / f;
  } else if (f < p) {
    o = (l - p) / (l - f);
  }
  *y = 6.0f + float(ramp) * o * sag / 16.0f;
}

GM_OBJ_WORK* gmGmkPlankBridgeCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.dispSet = 0x400000;
  GM_GMK_PLANK_BRIDGE* w = gmGmkCreate<GM_GMK_PLANK_BRIDGE>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkPlankBridgeModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, 2);
  const int32_t seg = (rec && (rec->flags & 0x1)) ? 3 : 2;
  o->word[1].i = seg;
  o->word[2].i = 0;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.flags |= kBridgeSolidBorrowed;
  s.attribute = 0x1;
  s.boxLeft = int16_t(kBridgeLeft);
  s.boxTop = 0;
  s.width = uint16_t(seg * 64);
  s.height = 16;
  gmGmkSolidBlock(&s);
  o->main2 = gmGmkPlankBridgeSag;
  o->draw = bridgeDraw;
  if (GM_EFF_WORK* e = gmEffCreate(sizeof(GM_EFF_WORK), o)) {
    GM_OBJ_WORK* posts = &e->obj;
    posts->pos.z = gmDepthEntry(2);
    posts->dispFlags |= 0x400000;
    posts->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
    posts->word[1].i = seg;
    posts->draw = bridgePostsDraw;
    gmGmkAttachModel(posts, nullptr, set, count, 2, -1);
  }
  return o;
}

void gmGmkPlankBridgeSag(GM_OBJ_WORK* o) {
  GM_SOLID& s = gmStageObj(o)->solid;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  int32_t& ramp = o->word[2].i;
  if (lead && gmObjGet(s.rider) == &lead->obj) {
    ramp = std::min(ramp + 1, kBridgeRampMax);
    // The rider's x is stored only while the lead rides, so after it steps off the planks rise
    // again around the last spot. Until the first ride the ramp is 0 and the sag functions return
    // before they use this value.
    o->word[0].f = lead->obj.pos.x;
  } else {
    ramp = std::max(ramp - 1, 0);
  }
  s.boxTop = int16_t(std::fabs(gmGmkPlankBridgeSagAt(o->pos.x, bridgeSegments(o), o->word[0].f, ramp)));
}

int32_t gmGmkBubbleColumn(int32_t zone, GM_GMK_BUBBLE_FX use) {
  static constexpr int32_t kColumns[4][3] = {{24, 25, 5}, {21, 22, 2}, {22, 23, 3}, {23, 24, 4}};
  // Zones 0, 1 and 8 pick the column of the table and the use picks the row; another zone gives 0.
  // A pop in zone 8 gives 3.
  const int32_t row = zone == 0 ? 0 : zone == 1 ? 1 : zone == 8 ? 2 : -1;
  return row < 0 ? 0 : kColumns[use][row];
}

GM_OBJ_WORK* gmGmkBubbleVentCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), GM_GMK_CREATE{});
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  const uint8_t b6 = rec ? rec->param[0] : 0;
  // The period in frames is kept in the upper 16 bits: a byte of 5 gives 300, and 0 falls back to
  // 60. The largest, 255 * 60 = 15300, still fits.
  o->word[1].u = uint32_t(b6 ? b6 * 60 : 60) << 16;
  o->word[2].i = 0;
  if (GM_EFF_WORK* idle = bubbleFx(kGmGmkBubbleFxIdle, o, false)) idle->obj.main2 = ventEffectDraw;
  o->main2 = gmGmkBubbleVentWait;
  return o;
}

void gmGmkBubbleVentWait(GM_OBJ_WORK* o) {
  if (aboveWater(o)) return;
  const GM_EVT_REC* rec = gmStageObj(o)->rec;
  const int32_t delay = rec ? int32_t(rec->param[1]) * 60 : 0;
  // The counter isn't reset on the change of state, and emission tests it against multiples of the
  // period. With a delay and a period of 60 the state changes at 61, and the first bubble comes
  // when the counter reaches 120. Frames with the vent above water don't count.
  if (++o->word[2].i > delay) o->main2 = gmGmkBubbleVentEmit;
}

void gmGmkBubbleVentEmit(GM_OBJ_WORK* o) {
  if (aboveWater(o)) return;
  const int32_t period = int32_t(o->word[1].u >> 16);
  if (period > 0 && o->word[2].i % period == 0) gmGmkAirBubbleInit(o);
  ++o->word[2].i;
}

GM_OBJ_WORK* gmGmkAirBubbleInit(GM_OBJ_WORK* vent) {
  GM_EFF_WORK* e = bubbleFx(kGmGmkBubbleFxBubble, vent, true);
  if (!e) return nullptr;
  GM_OBJ_WORK* b = &e->obj;
  b->parent = {};
  b->flags &= ~(kGmObjDefeated | kGmObjFollowParent);
  b->pos = vent->pos;
  b->speed.y = kBubbleRise;
  b->moveFlags = (b->moveFlags & ~(kGmMoveNoMoveCb | kGmMoveNoMap)) | 0x1000u | kGmMoveNoMap;
  b->pos.z = gmDepthEntry(19);
  static constexpr uint16_t kAttack[2] = {0, 0}, kGuard[2] = {0xFFFE, 0};
  gmObjSetHitMasks(b, kAttack, kGuard, 1, nullptr);
  if (b->boxCount == 2 && b->boxes) {
    GM_HIT_BOX& t = b->boxes[0];
    gmHitBoxInit(&t, -8, 7, 8, 8);
    t.flags |= kGmHitActive | kGmHitOnce;
    t.onDefence = gmGmkAirBubbleTouch;
    b->boxes[1].flags |= 0xC00;
  }
  b->word[1].f = 0.0f;
  b->main2 = gmGmkAirBubbleSwayLeft;
  return b;
}

void gmGmkAirBubbleSwayLeft(GM_OBJ_WORK* b) {
  if (bubbleSway(b, -kBubbleSway)) b->main2 = gmGmkAirBubbleSwayRight;
  if (aboveWater(b)) bubblePop(b);
}

void gmGmkAirBubbleSwayRight(GM_OBJ_WORK* b) {
  if (bubbleSway(b, kBubbleSway)) b->main2 = gmGmkAirBubbleSwayLeft;
  if (aboveWater(b)) bubblePop(b);
}

void gmGmkAirBubbleTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* b = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!b || !po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  // A player held by a jet wall's column cannot breathe.
  if (gmStageNo < 28) {
    // This test comes before the bubble is marked for removal, so a held player leaves it intact.
    const GM_OBJ_WORK* h = gmObjGet(p->holder);
    const int32_t type = h && h->kind == kGmObjKindOther ? gmGmkType(h) : -1;
    if (type >= 470 && type <= 473) return;
  }
  if (!(p->status & kGmPlyStSuper)) gmGmkPly().bubbleBreathe(p);
  gmGmkPly().breathReset(p);
  b->flags |= kGmObjKillNext;
  if (GM_EFF_WORK* e = bubbleFx(kGmGmkBubbleFxBreath, nullptr, true)) {
    e->obj.pos = b->pos;
    e->obj.moveFlags = (e->obj.moveFlags & ~kGmMoveNoMoveCb) | kGmMoveNoMap;
    e->obj.word[1].i = p->slot;
    e->obj.word[2].i = 0;
    e->obj.main2 = gmGmkAirBubbleGulp;
  }
  gmGmkRumble(p->slot, kGmGmkRumbleStrength, kBubbleRumbleFrames);
}

void gmGmkAirBubbleGulp(GM_OBJ_WORK* e) {
  GM_PLY_WORK* p = gmPlyOfSlot(e->word[1].i);
  const int32_t r = kGulpFrames - ++e->word[2].i;
  if (!p || r <= 0) {
    e->flags |= kGmObjKill;
    e->speed = GM_VEC3{};
    return;
  }
  if (r < kGulpEffectFrom) gmGmkPly().gulpEffect(p);
  const float side = gmPlyFacingLeft(p) ? -4.0f : 4.0f;
  // Dividing the remaining distance by the remaining frames aims afresh at a moving player: r goes
  // from 19 down to 1, where the speed covers the whole rest. The twentieth call removes the
  // breath before r could divide as 0.
  e->speed.x = (p->obj.pos.x - e->pos.x + side) / float(r);
  e->speed.y = (p->obj.pos.y - 10.0f - e->pos.y) / float(r);
}
