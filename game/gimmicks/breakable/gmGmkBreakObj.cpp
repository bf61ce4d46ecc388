/*
 * Builds a block whose touch box is pressed in by a qualifying player until the block bursts. The
 * contact callback gmGmkBreakObjPush does the pressing and the bursting, while objMain runs per
 * frame and calls gmGmkBreakObjSetup to restore a block that was pushed but is no longer touched.
 * The two talk through touched and pushed. Setup depends on zoneRow, which has to be set first.
 */
#include "game/gimmicks/breakable/gmGmkBreakObj.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkDebris.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

constexpr int32_t kObjRows = 10;

// The touch box is stored as both x values, then both y values, while gmHitBoxSet takes x0, y0,
// x1, y1; keep the order in mind when editing rows.
struct ObjSize {
  uint16_t w, h;
  int16_t left, top;
  int16_t boxX0, boxX1, boxY0, boxY1;
};
constexpr ObjSize kObjSizes[kObjRows] = {
    {36, 23, -18, -23, -50, 50, -55, 0}, {30, 40, -15, -40, -47, 47, -72, 0}, {36, 23, -18, -23, -50, 50, -55, 0},
    {40, 40, -20, -40, -52, 52, -72, 0}, {32, 39, -16, -39, -48, 48, -71, 0}, {},
    {36, 23, -18, -23, -50, 50, -55, 0}, {36, 25, -18, -25, -50, 50, -57, 0}, {36, 38, -18, -38, -50, 50, -70, 0},
    {},
};

// dy counts upwards from the object's origin, against the world's y, so objDebris subtracts it.
struct ObjPiece {
  int16_t dx, dy;
  uint16_t angle;
  float speed;
};
// Angles are 16-bit turns. 0xC000 has sine -1 and cosine 0, so the middle pieces fly straight up;
// 0xD000 at speed 3 gives about -1.15 in x and -2.77 in y, up and to the left.
constexpr ObjPiece kObjPieces[kGmGmkBreakObjPieces] = {
    {-16, 16, 0xD000, 3}, {0, 20, 0xC000, 3}, {16, 16, 0xB000, 3},
    {-12, 24, 0xD000, 4}, {0, 28, 0xC000, 4}, {12, 24, 0xB000, 4},
};
// Piece models by zone row; rows 5 and 9 have no pieces.
constexpr int8_t kObjPieceModels[kObjRows][kGmGmkBreakObjPieces] = {
    {2, 3, 1, 3, 1, 2}, {1, 1, 1, 2, 2, 2}, {1, 1, 1, 2, 2, 2}, {4, 2, 3, 3, 1, 2}, {2, 1, 2, 3, 2, 3},
    {-1},               {1, 1, 1, 2, 2, 2}, {1, 2, 1, 2, 1, 2}, {3, 2, 3, 2, 1, 2}, {-1},
};

// A zone outside the tables falls back to row 0, which keeps the lookups in bounds.
int32_t objRow(int32_t row) { return row >= 0 && row < kObjRows ? row : 0; }
bool objScaled(int32_t row) { return row == 1 || row == 3; }

void objDebris(GM_GMK_BREAK_OBJ* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const int32_t row = objRow(w->zoneRow);
  // The first entry alone marks a row without pieces, as the rest of such a row is zero-filled and
  // would read as model 0.
  if (kObjPieceModels[row][0] < 0) return;
  const bool early = gmStageNo < 28;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkBreakObjModelSlot, &count);
  for (int i = 0; i < kGmGmkBreakObjPieces; ++i) {
    const ObjPiece& pc = kObjPieces[i];
    const float z = early ? gmDepthEntry(24) : o->pos.z + 1.0f;
    GM_GMK_DEBRIS* d =
        gmGmkDebrisCreate(set, count, kObjPieceModels[row][i], o->pos.x + float(pc.dx), o->pos.y - float(pc.dy), z);
    if (!d) continue;
    GM_OBJ_WORK* p = &d->obj;
    float v = pc.speed;
    // Stages below 28 scatter the pieces: a remainder of 20 turns speed 3 into 3 * 70 / 100 = 2.1.
    // Later stages use the table's speeds and angles unchanged.
    if (early) v = v * float(gmRand() % 50 + 50) / 100.0f;
    p->speed.x = -qxCosAngle(pc.angle) * v;
    p->speed.y = qxSinAngle(pc.angle) * v;
    p->accel.y = 0.25f;
    p->angle[0] = 0;
    p->angle[1] = 0;
    p->angle[2] = early ? uint16_t(gmRand()) : pc.angle;
    d->life = early ? 120 : 60;
    d->spin[2] = 512;
    if (objScaled(row)) p->scale = GM_VEC3{1.25f, 1.25f, 1.25f};
  }
}

void objBreakEffect(GM_GMK_BREAK_OBJ* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const int32_t column = gmGmkBreakObjEffectColumn(w->zoneRow, o->pos.y, w->topLimit);
  if (column < 0) return;
  if (GM_EFF_WORK* e = gmEffSpawnZone(column, nullptr, w->zoneRow)) e->obj.pos = o->pos;
}

// Push sets touched on contact and this clears it after the test, so a pushed block with no
// qualifying contact since the last run is rebuilt at full size.
void objMain(GM_OBJ_WORK* obj) {
  GM_GMK_BREAK_OBJ* w = gmGmkWork<GM_GMK_BREAK_OBJ>(obj);
  if (w->pushed && !w->touched) gmGmkBreakObjSetup(w);
  w->touched = 0;
}

// The step through int32_t drops the fraction towards zero before the value is narrowed to 16
// bits.
int16_t objTrunc(float v) { return int16_t(int32_t(v)); }

}  // namespace

int32_t gmGmkBreakObjEffectColumn(int32_t zoneRow, float y, int16_t topLimit) {
  switch (zoneRow) {
    case 0: return 0;
    case 1: return y <= float(gmWaterLevel) ? 32 : 31;
    case 3: return 15;
    case 4: return 0;
    case 6: return 2;
    case 7: return 6;
    // The block's top limit is compared, not its origin, so it counts as submerged once its top is
    // under too. With y 500, top limit -42 and water at 460, 458 is still above the surface and
    // the column is 23.
    case 8: return gmWaterLevel != kGmNoWater && y + float(topLimit) > float(gmWaterLevel) ? 22 : 23;
    case 9: return 2;
    default: return -1;
  }
}

// Runs at creation and again after each abandoned push, so it must rewrite everything a push can
// change: the touch box edges, the solid's owner and both flags.
void gmGmkBreakObjSetup(GM_GMK_BREAK_OBJ* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const ObjSize& sz = kObjSizes[objRow(w->zoneRow)];
  GM_SOLID& s = w->so.solid;
  s.owner = sz.w ? o : nullptr;  // rows without a size have no solid
  s.width = sz.w;
  s.height = sz.h;
  s.boxLeft = sz.left;
  s.boxTop = sz.top;
  gmGmkSolidBlock(&s);
  gmGmkBoxOff(o, 1);
  // The left and top limits leave a margin of 4 outside the solid, the right one none. Row 0 gets
  // -22, 18 and -27.
  w->leftLimit = int16_t(sz.left - 4);
  w->rightLimit = int16_t(sz.left + sz.w);
  w->topLimit = int16_t(sz.top - 4);
  GM_HIT_BOX& t = w->so.box[0];
  gmGmkTouchBox(&t, 0, 0, gmGmkBreakObjPush);
  gmHitBoxSet(&t, sz.boxX0, sz.boxY0, sz.boxX1, sz.boxY1, -16, 16);
  GM_HIT_BOX& b = w->so.box[2];
  gmGmkTouchBox(&b, 0, 0, nullptr);
  gmHitBoxSet(&b, w->leftLimit, w->topLimit, w->rightLimit, 0, -16, 16);
  w->touched = 0;
  w->pushed = 0;
  o->main2 = objMain;
}

void gmGmkBreakObjPush(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  const bool linked = (p->mode & kGmPlyMdCoopHold) != 0;
  if (p->motion != 31 && p->motion != 39 && !(p->status & kGmPlyStCart) && !linked) return;
  GM_GMK_BREAK_OBJ* w = gmGmkWork<GM_GMK_BREAK_OBJ>(o);
  GM_HIT_BOX& b = *own;
  const GM_HIT_BOX& a = *other;
  int16_t dl = 0, dr = 0, dt = 0;
  // dl and dr measure how far the player's box reaches past the near edge of the touch box; the
  // far side keeps 0 and does not move. With the block at 100, left edge -50, player at 60 and his
  // right edge 8, dl is 60 - 42 = 18.
  if (po->pos.x <= o->pos.x) {
    dl = objTrunc(po->pos.x - float(objTrunc(o->pos.x + float(b.xMin) - float(a.xMax))));
  } else {
    dr = objTrunc(float(objTrunc(o->pos.x + float(b.xMax) - float(a.xMin))) - po->pos.x);
  }
  w->pushed = 1;
  if (po->pos.y <= o->pos.y) dt = objTrunc(po->pos.y - float(objTrunc(o->pos.y + float(b.yMin) - float(a.yMax))));
  // Edges move inwards but stop at their limits, so the touch box does not shrink into the block
  // itself. A row 0 left edge of -50 with dl 18 becomes -32; with dl 40 it stops at -22.
  if (b.xMax > w->rightLimit) b.xMax = int16_t(std::max<int32_t>(b.xMax - dr, w->rightLimit));
  if (b.xMin < w->leftLimit) b.xMin = int16_t(std::min<int32_t>(b.xMin + dl, w->leftLimit));
  if (b.yMin < w->topLimit) b.yMin = int16_t(std::min<int32_t>(b.yMin + dt, w->topLimit));
  w->touched = 1;
  const int32_t vx = int32_t(po->speed.x), vy = int32_t(po->speed.y);
  // The player's whole-unit speed looks one frame ahead. A left edge at -32 is still out at speed
  // 6 (-26), but reaches the limit of -22 at speed 10, and the block bursts.
  const bool bothOut = b.xMax + vx > w->rightLimit && b.xMin + vx < w->leftLimit;
  // Without a co-op link the top must be pressed in as well as one side. A player level with the
  // block's base does that at once, since dt then spans the whole height. A linked player skips
  // both tests.
  if (!linked && !(b.yMin + vy >= w->topLimit && !bothOut)) return;
  objBreakEffect(w);
  objDebris(w);
  // Dropping the solid lets the player carry on through without being stopped.
  w->so.solid.owner = nullptr;
  gmStageObjHit(own, other);
  gsSndPlayCue(nullptr, "BreakOBJ", 0);
  gmGmkPly().addScore(100, p, o->pos.x, o->pos.y);
}

GM_OBJ_WORK* gmGmkBreakObjCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = 0x2100;
  c.dispSet = 0x400000;
  GM_GMK_BREAK_OBJ* w = gmGmkCreate<GM_GMK_BREAK_OBJ>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkBreakObjModelSlot, &count);
  GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, 0, -1);
  w->so.stageFlags |= 0x2000;
  o->pos.z = gmDepthEntry(4) - 1.0f;
  w->zoneRow = gmStageZone(gmStageNo);
  gmGmkBreakObjSetup(w);
  if (objScaled(w->zoneRow)) o->scale = GM_VEC3{1.25f, 1.25f, 1.25f};
  if (w->zoneRow == 4) {
    gmGmkBindSlotMatAnims(m, kGmGmkBreakObjMatSlot);
    o->dispFlags |= kGmDispLoop;
  }
  return o;
}
