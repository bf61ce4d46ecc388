/*
 * Builds a solid wall that loses hit points and finally shatters. Creation gives it a body box and
 * a smaller hit box: contact with the first switches the solid on or off for the player who
 * touches it, contact with the second decides between no effect, a hit and the break. A hit that
 * leaves the wall standing only starts coolDown, and damageMain swaps the model when that has run
 * out. The break hides the wall at once and throws debris from the piece lists. The stored side
 * steers both the push on the hitter and the flight of the pieces.
 */
#include "game/gimmicks/breakable/gmGmkDamageWall.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkDebris.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kDamagePowerMode = 0x80000;
constexpr float kDamageGravity = 0.1640625f;

// One wall size. w, h, left and top describe the solid, measured from the wall's centre; box holds
// the left, top, right and bottom edges of the hit box.
struct DamageKind {
  int32_t models[4];  // by hits left 0..3
  uint16_t w, h;
  int16_t left, top;
  int16_t box[4];
};
constexpr DamageKind kDamageKinds[4] = {
    {{2, 2, 1, 0}, 64, 64, -32, -32, {-32, -32, 0, 32}},
    {{5, 5, 4, 3}, 64, 128, -32, -64, {-32, -64, 0, 64}},
    {{8, 8, 7, 6}, 128, 64, -64, -32, {-64, -32, -32, 32}},
    {{11, 11, 10, 9}, 128, 128, -64, -64, {-64, -64, -32, 64}},
};
// Each count has to fill whole rows of the grid in damageTables (18 is 3 columns by 6 rows) and
// fit the 30 entries of a list.
constexpr int32_t kDamagePieceCounts[4] = {12, 18, 20, 30};

constexpr GM_GMK_DAMAGE_PIECE kDamageExample[12] = {
    {12, -24, -24, 60074, 2730, 6, 6, 6},  {13, -24, -12, 62805, 62805, 7, 7, 7},
    {14, -24, 12, 2730, 2730, 8, 8, 8},    {12, -24, 24, 5461, 62805, 5, 5, 5},
    {13, 0, -24, 54613, 2730, 7, 7, 7},    {14, 0, -12, 57343, 62805, 5, 5, 5},
    {12, 0, 12, 8191, 2730, 4, 4, 4},      {13, 0, 24, 10922, 62805, 6, 6, 6},
    {14, 24, -24, 49151, 2730, 8, 8, 8},   {12, 24, -12, 51882, 62805, 4, 4, 4},
    {13, 24, 12, 13653, 2730, 6, 6, 6},    {12, 24, 24, 16383, 62805, 5, 5, 5},
};

// The larger walls' lists (placeholders of this module): a grid over the
// wall in the example's spacing, the example's angles and speeds in turn.
struct DamageTables {
  GM_GMK_DAMAGE_PIECE list[4][30];
};
// Built on the first call and then kept, so the pointers handed out by gmGmkDamageWallPieces stay
// valid.
const DamageTables& damageTables() {
  static const DamageTables t = [] {
    DamageTables r{};
    std::copy(kDamageExample, kDamageExample + 12, r.list[0]);
    constexpr int32_t cols[4] = {3, 3, 5, 5};
    for (int v = 1; v < 4; ++v) {
      const int32_t n = kDamagePieceCounts[v], c = cols[v], rows = n / c;
      for (int k = 0; k < n; ++k) {
        GM_GMK_DAMAGE_PIECE p = kDamageExample[k % 12];
        // Centres the grid on the wall. For variant 1 (3 columns, 6 rows) piece 0 lands at -24,
        // -60 and piece 17 at 24, 60.
        p.dx = int16_t((k % c - c / 2) * 24);
        p.dy = int16_t(-(rows - 1) * 12 + (k / c) * 24);
        p.model = uint16_t(12 + k % 3);
        r.list[v][k] = p;
      }
    }
    return r;
  }();
  return t;
}

int32_t damageRow() { return gmStageZone(gmStageNo); }
bool damagePowered(const GM_PLY_WORK* p) {
  return (p->mode & (kGmPlyMdCoopHold | kDamagePowerMode)) || (p->status & kGmPlyStSuper);
}

// A dust at (x, y) in front of the wall; rows 1 and 4 make none.
void damageDust(const GM_OBJ_WORK* o, float x, float y, int32_t row2, int32_t row3, int32_t wet, int32_t dry) {
  const int32_t row = damageRow();
  int32_t column;
  if (row == 2) {
    column = row2;
  } else if (row == 3) {
    column = row3;
  } else if (row == 1 || row == 4) {
    return;
  } else {
    // y grows downwards, so a water level at or above the wall's centre means that the centre is
    // under water.
    column = gmWaterLevel != kGmNoWater && float(gmWaterLevel) <= o->pos.y ? wet : dry;
  }
  if (GM_EFF_WORK* e = gmEffSpawnZone(column, nullptr, row)) e->obj.pos = GM_VEC3{x, y, o->pos.z + 64.0f};
}

// Reads variant and hits, so both must be set first. Variant 0 shows model 0 with 3 hits left, 1
// with 2 and 2 with 1, so a wall created with fewer hits looks damaged from the start.
void damageModel(GM_GMK_DAMAGE_WALL* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkDamageWallModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, kDamageKinds[w->variant].models[std::min<int32_t>(w->hits, 3)], -1);
}

void damageShatter(GM_GMK_DAMAGE_WALL* w, float t) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const GM_GMK_DAMAGE_PIECE* list = nullptr;
  const int32_t n = gmGmkDamageWallPieces(damageRow(), w->variant, &list);
  // One random turn is shared by all pieces, so the burst varies as a whole: just under an eighth
  // of a circle at most for the first angle, half of that for the second.
  const uint16_t s = uint16_t(gmRand2() & 0x1FFF), h = uint16_t(s / 2);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkDamageWallModelSlot, &count);
  for (int32_t k = 0; k < n; ++k) {
    const GM_GMK_DAMAGE_PIECE& pc = list[k];
    GM_GMK_DEBRIS* d = gmGmkDebrisCreate(set, count, pc.model, o->pos.x, o->pos.y, o->pos.z);
    if (!d) continue;
    GM_OBJ_WORK* p = &d->obj;
    const float f = gmGmkDamageWallSpeed(pc, t, gmStageNo);
    // Both branches turn the piece toward angle 0, straight to the right. The sum may wrap: 60074
    // + 8191 becomes 2729.
    uint16_t a = pc.angle >= 0x8000 ? uint16_t(pc.angle + s) : uint16_t(pc.angle - s);
    const uint16_t b = uint16_t(pc.angle2 + h);
    // Mirrors left and right: the sine stays and the cosine changes sign, so a hitter on the right
    // sends the pieces left.
    if (w->side == 1) a = uint16_t(0x8000 - a);
    p->pos.x = o->pos.x + float(pc.dx) + float(int32_t(gmRand2() & 15) - 7);
    p->pos.y = o->pos.y + float(pc.dy) + float(int32_t(gmRand2() & 15) - 7);
    p->speed.y = qxSinAngle(a) * f;
    const float c = qxCosAngle(a) * f;
    p->speed.x = qxCosAngle(b) * c;
    // The absolute value keeps the mirroring above out of the depth speed, whose sign then depends
    // on b alone.
    p->speed.z = -qxSinAngle(b) * std::fabs(c);
    p->pos.z = o->pos.z + 8.0f * qxSinAngle(b);
    for (int i = 0; i < 3; ++i) d->spin[i] = int16_t(int32_t(gmRand2() & 0x3FF) - 512);
    for (int i = 0; i < 3; ++i) p->angle[i] = uint16_t((int32_t(gmRand2() & 0x3F) - 32) * 128);
    p->moveFlags |= kGmMoveGravity | kGmMoveNoMap;
    // Steps until speed.y would reach 5 under kDamageGravity, plus 40, at most 140. A start at -8
    // gives 13 / 0.1640625 = 79.2, plus 40, cut to 119.
    d->life = std::min(int32_t(std::max(5.0f - p->speed.y, 0.0f) / kDamageGravity + 40.0f), 140);
  }
}

void damageBreak(GM_GMK_DAMAGE_WALL* w, GM_PLY_WORK* p) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->so.solid.owner = nullptr;
  // Makes gmGmkDamageWallHit ignore later contacts, so the wall shatters only once.
  o->flags |= kGmObjDefeated;
  o->dispFlags |= kGmDispHidden;
  gsSndPlayCue(nullptr, "D_wall02", 0);
  if (p->slot < 2) gmGmkRumble(p->slot, 0x2000, 30.0f);
  damageShatter(w, p->obj.moveDisp.x);
  damageDust(o, o->pos.x, o->pos.y, 0, 3, 63, 57);
}

void damageMain(GM_OBJ_WORK* obj) {
  GM_GMK_DAMAGE_WALL* w = gmGmkWork<GM_GMK_DAMAGE_WALL>(obj);
  // A hit sets coolDown to 4, so the fourth run after it gets past this line; at 0 nothing is
  // pending.
  if (w->coolDown == 0 || --w->coolDown != 0) return;
  gmObjDetachModel(obj);
  damageModel(w);
  damageDust(obj, obj->pos.x, obj->pos.y, 1, 4, 62, 41);
}

}  // namespace

int32_t gmGmkDamageWallHits(int8_t param) { return param >= 1 && param <= 3 ? param : 3; }

int32_t gmGmkDamageWallPieces(int32_t, int32_t variant, const GM_GMK_DAMAGE_PIECE** list) {
  // An unknown variant yields length 0, so the loop in damageShatter makes no pieces.
  if (variant < 0 || variant > 3) {
    *list = nullptr;
    return 0;
  }
  *list = damageTables().list[variant];
  return kDamagePieceCounts[variant];
}

float gmGmkDamageWallSpeed(const GM_GMK_DAMAGE_PIECE& p, float t, int32_t stage) {
  if (stage == 12) return float(p.speed12);
  if (t >= 15.0f) return float(p.fast);
  // Linear from slow at 0 to fast at 15: slow 4 and fast 10 at t = 5 give 4 + 5 * 6 / 15 = 6.
  if (t >= 0.0f) return float(p.slow) + t * float(int32_t(p.fast) - int32_t(p.slow)) / 15.0f;
  return float(p.slow);
}

void gmGmkDamageWallBodyTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_DAMAGE_WALL* w = gmGmkWork<GM_GMK_DAMAGE_WALL>(o);
  // Decided anew at each contact, so the solid is back as soon as an unpowered player touches the
  // body box.
  w->so.solid.owner = damagePowered(gmPlyWork(po)) ? nullptr : o;
}

void gmGmkDamageWallHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_DAMAGE_WALL* w = gmGmkWork<GM_GMK_DAMAGE_WALL>(o);
  if (o->flags & kGmObjDefeated) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  w->hitter = po->handle;
  w->side = po->pos.x > o->pos.x ? 1 : 0;
  const bool powered = damagePowered(p);
  const int32_t m = p->motion;
  const bool spin = m == 26 || m == 27 || m == 29 || m == 30;
  // 0 is no effect, 1 a hit that leaves the wall standing, 2 the break. Power breaks the wall
  // whatever its hits and flag 0x1 say.
  int32_t judge = 0;
  if (powered) {
    judge = 2;
  } else if (!(w->flags & 0x1) && (spin || m == 31 || m == 39) && w->hits > 0) {
    --w->hits;
    judge = w->hits == 0 ? 2 : 1;
  }
  if (judge == 0) return;
  damageDust(o, gmHitBoxOverlapMidX(own, other), gmHitBoxOverlapMidY(own, other), 2, 5, 61, 40);
  gsSndPlayCue(nullptr, "D_wall01", 0);
  if (!powered) {
    if (spin) po->moveFlags |= 0x10;
    gmGmkPly().rebound(p);
    const float away = m == 31 ? 2.0f : 6.0f;
    po->speed.x = w->side == 1 ? away : -away;
  }
  if (judge == 1) {
    w->coolDown = 4;
  } else {
    damageBreak(w, p);
  }
}

GM_OBJ_WORK* gmGmkDamageWallCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t variant = rec ? int32_t(rec->type) - kGmGmkDamageWallType : 0;
  // Tested before the object is made, so an unknown type leaves nothing behind.
  if (variant < 0 || variant > 3) return nullptr;
  GM_GMK_CREATE c;
  c.moveSet = 0x2100;
  c.dispSet = 0x400000;
  c.objSet = kGmObjNoCull;
  GM_GMK_DAMAGE_WALL* w = gmGmkCreate<GM_GMK_DAMAGE_WALL>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->variant = variant;
  w->flags = rec ? rec->flags : 0;
  w->hits = uint8_t(gmGmkDamageWallHits(rec ? int8_t(rec->param[0]) : 0));
  damageModel(w);
  o->pos.z = gmDepthEntry(25) - 16.0f - ((w->flags & 0x2) ? 18.0f : 0.0f);
  w->so.stageFlags |= 0x4000;
  if (w->flags & 0x1) {
    w->so.stageFlags &= ~0x2000u;
  } else {
    w->so.stageFlags |= 0x2000;
  }
  const DamageKind& k = kDamageKinds[variant];
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = k.w;
  s.height = k.h;
  s.boxLeft = k.left;
  s.boxTop = k.top;
  gmGmkSolidBlock(&s);
  GM_HIT_BOX& body = w->so.box[0];
  gmGmkTouchBox(&body, 0, 0, gmGmkDamageWallBodyTouch);
  // Reaches 16 further than the hit box on every side (variant 0: -48, -48 to 16, 48), so the
  // solid can be switched before an approaching player gets to the wall itself.
  gmHitBoxInit(&body, int16_t(k.box[0] - 16), int16_t(k.box[1] - 16), int16_t(k.box[2] + 16), int16_t(k.box[3] + 16));
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& hit = w->so.box[2];
  gmGmkTouchBox(&hit, 0, 0, gmGmkDamageWallHit);
  gmHitBoxInit(&hit, k.box[0], k.box[1], k.box[2], k.box[3]);
  w->side = 0;
  w->coolDown = 0;
  w->hitter = {};
  o->main2 = damageMain;
  return o;
}
