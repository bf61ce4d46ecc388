/*
 * Runs breakable walls and floors in two steps: the contact callback gmGmkBreakWallTouch judges
 * the player and trims the box from his side, and breakWallMain later acts on the result. They
 * communicate through w->code: 1 left, 2 right, 3 above, 4 below, and the same number negated once
 * the break is decided. A positive code without a fresh touch makes wallArm restore the wall.
 * Walls broken close together share gmGmkWallDust, which spaces out their dust.
 */
#include "game/gimmicks/breakable/gmGmkBreakWall.h"

#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkDebris.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

// The frame starts far in the past so that a break on the stage's very first frames still passes
// the test for more than 8 frames.
GM_GMK_WALL_DUST gmGmkWallDust = {-1000, 0.0f};

namespace {

constexpr int32_t kWallRows = 10;

struct WallShape {
  uint16_t w, h;
  int16_t left, top;
  int16_t box[4];  // x0, y0, x1, y1
};
// Indexed by w->shape: upright wall, turned wall, floor. Along the direction of breaking, the box
// reaches 32 beyond the solid on both sides (-48 to 48 against -16 to 16), so a player is judged
// before he is stopped.
constexpr WallShape kWallShapes[3] = {
    {32, 64, -16, -64, {-48, -64, 48, 0}},
    {64, 32, -64, -16, {-64, -48, 0, 48}},
    {64, 32, -32, -16, {-32, -48, 32, 48}},
};

// The first list of zone row 0; the other lists are laid out on its
// geometry (placeholders of this module: see the fragment tables below).
constexpr GM_GMK_WALL_FRAGMENT kWallExample[12] = {
    {2, -10, -50, 0xF100, -2048, 6}, {2, -8, -38, 0xFC00, -2048, 7}, {2, -8, -28, 0x400, -2048, 8},
    {2, 8, -14, 0xC00, -2048, 5},    {2, -10, -54, 0xD000, 2048, 7}, {2, -8, -42, 0xD800, 2048, 6},
    {2, -8, -24, 0x1800, 2048, 7},   {2, 8, -10, 0x2000, 2048, 6},   {2, 0, -54, 0xB800, -2048, 8},
    {2, 0, -38, 0xB000, -2048, 8},   {2, 0, -30, 0x5000, -2048, 8},  {2, 0, -14, 0x4800, -2048, 8},
};

// Counts of the three lists (variants 0/2/4, 1/3/5, 6/7) by zone row.
constexpr int32_t kWallListCounts[kWallRows][3] = {
    {12, 12, 12}, {8, 8, 8}, {12, 12, 12}, {12, 12, 12}, {8, 12, 12},
    {0, 0, 0},    {12, 12, 12}, {6, 6, 6}, {12, 12, 12}, {8, 8, 8},
};
// The fragment model of each row's set (the row's wall models come first).
constexpr uint16_t kWallPieceModel[kWallRows] = {2, 2, 2, 2, 2, 1, 7, 2, 1, 2};

struct WallTables {
  GM_GMK_WALL_FRAGMENT list[kWallRows][3][12];
};
// The table is filled on the first call and then kept for the life of the program, so the list
// pointers handed out by gmGmkWallFragments stay valid.
const WallTables& wallTables() {
  static const WallTables t = [] {
    WallTables r{};
    for (int row = 0; row < kWallRows; ++row) {
      for (int l = 0; l < 3; ++l) {
        for (int k = 0; k < 12; ++k) {
          GM_GMK_WALL_FRAGMENT f = kWallExample[k];
          f.model = kWallPieceModel[row];
          if (l == 2) {
            // Floors and turned walls lie across: the wall's geometry turned.
            const int16_t dx = f.dx;
            // Adding 32 first centres the 64-high wall on zero before the quarter turn. The
            // fragment at (-10, -50) lands at (18, -10).
            f.dx = int16_t(-(f.dy + 32));
            f.dy = dx;
          }
          r.list[row][l][k] = f;
        }
      }
    }
    return r;
  }();
  return t;
}

struct WallModel {
  int32_t model, matAnim;  // matAnim -1: none
};
// Row 6 has a model per variant from 0 to 6, with variant 7 sharing model 4, which is why its
// fragment model is 7. Rows 4 and 5 alone get a material animation.
WallModel wallModelOf(int32_t row, int32_t variant) {
  switch (row) {
    case 4: return variant == 6 ? WallModel{0, 0} : WallModel{1, 1};
    case 5: return {0, 0};
    case 6: return {variant == 7 ? 4 : variant, -1};
    case 8: return {0, -1};
    default: return {variant == 6 ? 0 : 1, -1};
  }
}

int32_t wallRow() { return gmStageZone(gmStageNo); }
bool wallLinked(const GM_PLY_WORK* p) { return (p->mode & kGmPlyMdCoopHold) != 0; }

void breakWallMain(GM_OBJ_WORK* obj);

// Serves both creation and recovery after an unfinished push. It reads w->shape, so the shape must
// be set first; bits and variant are left alone, while code, slot and toucher are forgotten.
void wallArm(GM_GMK_BREAK_WALL* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const WallShape& sh = kWallShapes[w->shape];
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = sh.w;
  s.height = sh.h;
  s.boxLeft = sh.left;
  s.boxTop = sh.top;
  gmGmkSolidBlock(&s);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  gmGmkTouchBox(&b, 0, 0, gmGmkBreakWallTouch);
  gmHitBoxInit(&b, sh.box[0], sh.box[1], sh.box[2], sh.box[3]);
  w->touched = 0;
  w->code = 0;
  w->slot = 0;
  w->toucher = {};
  o->main2 = breakWallMain;
}

// Side 0 means the player came from the left or from above, 0x8000 from the right or below; the
// fragment lists are written for side 0 and mirrored for the other.
void wallShatter(GM_GMK_BREAK_WALL* w, uint16_t side) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const GM_GMK_WALL_FRAGMENT* list = nullptr;
  const int32_t row = wallRow();
  const int32_t n = gmGmkWallFragments(row, w->variant, &list);
  const bool early = gmStageNo < 28;
  // One random offset of up to just under 45 degrees is drawn per break and shared by all
  // fragments, so the burst varies while the list keeps its pattern.
  const uint16_t s = uint16_t(gmRand() & 0x1FFF), h = uint16_t(s / 2);
  // The toucher is held by handle and may be gone by now; the fragments then get no share of his
  // movement.
  const GM_OBJ_WORK* toucher = gmObjGet(w->toucher);
  const float share = toucher ? toucher->moveDisp.x * 0.5f : 0.0f;
  const bool dustDue = gmStageFrame - gmGmkWallDust.lastFrame > 8;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkBreakWallModelSlot, &count);
  for (int32_t k = 0; k < n; ++k) {
    const GM_GMK_WALL_FRAGMENT& f = list[k];
    GM_GMK_DEBRIS* d = gmGmkDebrisCreate(set, count, f.model, o->pos.x, o->pos.y, o->pos.z);
    if (!d) continue;
    GM_OBJ_WORK* p = &d->obj;
    float v = float(f.speed);
    if (early) v = v * float(gmRand() % 20 + 80) / 100.0f;
    uint16_t a;
    if (w->shape == 0) {
      a = f.angle < 0x8000 ? uint16_t(f.angle - s) : uint16_t(f.angle + s);
      if (side == 0) {
        p->pos.x = o->pos.x + float(f.dx);
      } else {
        // Half a turn minus the angle flips the cosine and keeps the sine: 0xF100 becomes 0x8F00,
        // the same rise but the other way in x. The x offset is flipped to match.
        a = uint16_t(-0x8000 - int32_t(a));
        p->pos.x = o->pos.x - float(f.dx);
      }
      p->pos.y = o->pos.y + float(f.dy);
    } else {
      a = uint16_t(f.angle - s);
      p->pos.x = o->pos.x + float(f.dx);
      if (side == 0) {
        p->pos.y = o->pos.y + float(f.dy);
      } else {
        // Negating the angle flips the sine and keeps the cosine, so the burst goes the other way
        // vertically.
        a = uint16_t(-int32_t(a));
        p->pos.y = o->pos.y - float(f.dy);
      }
    }
    const uint16_t b = uint16_t(f.angle2 + h);
    p->speed.y = qxSinAngle(a) * v;
    const float c = qxCosAngle(a) * v;
    // The second angle swings the horizontal speed into depth. The toucher's share is added for
    // upright walls only, since a floor is broken along y.
    p->speed.x = c * qxCosAngle(b) + (w->shape == 0 ? share : 0.0f);
    p->speed.z = -qxSinAngle(b) * std::fabs(c);
    p->pos.z = qxSinAngle(b) * 8.0f + (early ? gmDepthEntry(24) : o->pos.z);
    p->angle[0] = 0;
    p->accel.y = 0.09375f;
    p->angle[2] = early ? uint16_t(gmRand()) : 0;
    // Fragments that start upwards live 90 frames, the others 120; stages below 28 double this to
    // 180 and 240.
    d->life = (p->speed.y >= 0.0f ? 120 : 90) * (early ? 2 : 1);
    d->tumble = a;
    const int16_t sign = a > 0x8000 ? 1 : -1;
    d->spin[0] = int16_t(sign * 0x400);
    d->spin[1] = int16_t(sign * 0x300);
    // In row 1 every fifth fragment, indices 0, 5 and 10 of twelve, carries an effect, unless dust
    // was raised within the last 8 frames.
    if (row == 1 && k % 5 == 0 && dustDue) gmEffSpawnZone(59, p, 1);
  }
}

void wallDust(GM_GMK_BREAK_WALL* w, uint16_t side) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const int32_t row = wallRow();
  // Returning without touching lastFrame matters: a quick series of breaks does not keep pushing
  // the next dust further away.
  if (gmStageFrame - gmGmkWallDust.lastFrame <= 8) return;
  if (row != 5) {
    // Successive clouds climb by 31 and are folded back in steps of 13 once above 48, so stacked
    // walls do not repeat one height: 0, 31, then 62 becomes 10, then 41, then 72 becomes 7.
    if (gmGmkWallDust.height > 48.0f) {
      while (gmGmkWallDust.height > 16.0f) gmGmkWallDust.height -= 13.0f;
    }
    const int32_t column = gmGmkBreakWallDustColumn(w);
    if (GM_EFF_WORK* e = column >= 0 ? gmEffSpawnZone(column, nullptr, row) : nullptr) {
      e->obj.pos = GM_VEC3{o->pos.x, o->pos.y - gmGmkWallDust.height - (w->variant != 6 ? 16.0f : 0.0f), o->pos.z};
      e->obj.dispFlags &= ~0x100u;
      // Rows up to 4 have a separate dust column for each direction, so they need no turn; the
      // later rows have one column, which is rotated by side.
      e->obj.angle[2] = row <= 4 ? 0 : side;
    }
    if (row == 1) {
      if (GM_OBJ_WORK* p = gmObjGet(w->toucher)) gmEffSpawnZone(58, p, 1);
    }
    gmGmkWallDust.height += 31.0f;
  }
  // Row 5 raises no dust here but still stamps the frame.
  gmGmkWallDust.lastFrame = gmStageFrame;
}

void breakWallMain(GM_OBJ_WORK* obj) {
  GM_GMK_BREAK_WALL* w = gmGmkWork<GM_GMK_BREAK_WALL>(obj);
  if (w->code < 0) {
    obj->flags |= kGmObjDefeated | kGmObjKillNext;
    gsSndPlayCue(nullptr, "BreakWall", 0);
    const GM_OBJ_WORK* t = gmObjGet(w->toucher);
    // A linked pair rumbles both pads; otherwise just the slot recorded by the touch does.
    const bool linked = t && t->kind == kGmObjKindPlayer && wallLinked(gmPlyWork(const_cast<GM_OBJ_WORK*>(t)));
    for (int32_t s = 0; s < 2; ++s)
      if (linked || s == w->slot) gmGmkRumble(s, kGmGmkRumbleStrength, 30.0f);
    const uint16_t side = (w->code == -1 || w->code == -3) ? 0 : 0x8000;
    // The fragments must come before the dust, because wallShatter tests lastFrame and wallDust
    // overwrites it.
    wallShatter(w, side);
    wallDust(w, side);
    w->code = 0;
    return;
  }
  // The player backed off before the wall gave way, so the solid and the full box return.
  if (!w->touched && w->code != 0) wallArm(w);
  w->touched = 0;
}

// P's box edge reaches within 16 of the wall's coordinate next frame.
bool wallReach(float pos, float lo, float hi, float v, float moved, float wall) {
  // With the wall at 100, the player at 70, a box edge of 8 and speed and displacement of 4 each,
  // the sum is 86, which passes the threshold of 84.
  if (wall > pos) return hi + v + pos + moved >= wall - 16.0f;
  if (wall < pos) return lo + v + pos + moved <= wall + 16.0f;
  return true;
}

// Decides whether this contact may break the wall. For walls, the three record bits each switch
// off one way through: bit 0 motions 26 and 27, bit 1 motion 39, bit 2 motions 21 and 22. The cart
// at top speed, motion 31, motions 144 to 150 and a linked pair are not affected by them.
bool wallCounts(const GM_GMK_BREAK_WALL* w, const GM_OBJ_WORK* o, GM_PLY_WORK* p, const GM_HIT_BOX& a) {
  const GM_OBJ_WORK& po = p->obj;
  const int32_t m = p->motion;
  if (w->shape != 2) {
    const GM_PLY_PARAM& prm = gmPlyParam(p->kind, p->form);
    if ((p->status & kGmPlyStCart) &&
        (std::fabs(po.groundSpeed) >= prm.boardTop || std::fabs(po.speed.x) >= prm.boardTop))
      return true;
    if ((m == 26 || m == 27) && !(w->bits & 0x1) && std::fabs(po.groundSpeed) >= prm.dashMax * 0.25f) return true;
    if (m == 31 || (m >= 144 && m <= 150) || wallLinked(p)) return true;
    if (m == 39 && !(w->bits & 0x2) &&
        wallReach(po.pos.x, float(a.xMin), float(a.xMax), po.speed.x, po.moveDisp.x, o->pos.x))
      return true;
    return (m == 21 || m == 22) && !(w->bits & 0x4);
  }
  // On a floor bit 0 has another meaning: it rules out everything except motion 133 while the
  // player is not moving down.
  if (w->bits & 0x1) return m == 133 && po.speed.y <= 0.0f;
  const bool below = po.pos.y > o->pos.y;
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  const bool coop = gmPlyOfSlot(1) && lead && (lead->mode & 0x4) && !(lead->mode & kGmPlyMdCoopHold);
  // With a second player present and the lead's mode bit 0x4 set but no hold, any player coming
  // from below counts, whatever his motion.
  if (coop && below) return true;
  if (m >= 144 && m <= 150) return true;
  if (below && (m == 101 || m == 102)) return true;
  if (wallLinked(p)) return true;
  return m == 39 && wallReach(po.pos.y, float(a.yMin), float(a.yMax), po.speed.y, po.moveDisp.y, o->pos.y);
}

GM_GMK_BREAK_WALL* breakWallCreate(GM_EVT_REC* rec, float x, float y, int32_t variant) {
  GM_GMK_CREATE c;
  c.moveSet = 0x2100;
  c.dispSet = 0x400000;
  GM_GMK_BREAK_WALL* w = gmGmkCreate<GM_GMK_BREAK_WALL>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->variant = variant;
  const WallModel wm = wallModelOf(wallRow(), variant);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkBreakWallModelSlot, &count);
  GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, wm.model, -1);
  if (m && wm.matAnim >= 0) {
    gmGmkBindSlotMatAnims(m, kGmGmkBreakWallMatSlot);
    gmGmkSelectMatAnim(m, wm.matAnim);
    o->dispFlags |= kGmDispLoop;
  }
  return w;
}

}  // namespace

int32_t gmGmkBreakWallVariant(uint32_t type) {
  switch (type) {
    case 103: return 0;
    case 104: return 1;
    case 105: return 2;
    case 106: return 3;
    case 107:
    case 490: return 4;
    case 108: return 5;
    case 109:
    case 491: return 6;
    case 113: return 7;
    default: return -1;
  }
}

// Returns 0 with a null list for a bad row or variant and for rows without fragments, so callers
// can loop on the count alone. Variants 6 and 7 use the third list, the rest go by parity: variant
// 5 in row 4 gets the second list and 12 fragments.
int32_t gmGmkWallFragments(int32_t row, int32_t variant, const GM_GMK_WALL_FRAGMENT** list) {
  *list = nullptr;
  if (row < 0 || row >= kWallRows || variant < 0 || variant > 7) return 0;
  if ((row == 8 && variant == 6) || (row == 9 && variant == 7)) return 0;
  const int32_t l = variant >= 6 ? 2 : (variant & 1);
  const int32_t n = kWallListCounts[row][l];
  if (n == 0) return 0;
  *list = row == 0 && l == 0 ? kWallExample : wallTables().list[row][l];
  return n;
}

// In rows 0 to 4 the toucher's position picks the entry: above 0, below 1, right of an upright
// wall 2, left of it 3. A row 2 wall hit from the left gives column 33. Without a toucher entry 0
// is used.
int32_t gmGmkBreakWallDustColumn(const GM_GMK_BREAK_WALL* w) {
  static constexpr int32_t kLists[5][4] = {
      {53, 54, 55, 56}, {53, 50, 51, 52}, {34, 31, 32, 33}, {20, 17, 18, 19}, {7, 4, 5, 6}};
  static constexpr int32_t kWater1[4] = {57, 54, 55, 56};
  static constexpr int32_t kFirst[kWallRows] = {-1, -1, -1, -1, -1, -1, 11, 7, 51, 3};
  const int32_t row = wallRow();
  if (row < 0 || row >= kWallRows || row == 5) return -1;
  if (row >= 6) return kFirst[row];
  const GM_OBJ_WORK* o = &w->so.obj;
  const GM_OBJ_WORK* p = gmObjGet(w->toucher);
  int32_t i = 0;
  if (p) {
    if (w->shape != 0) {
      i = o->pos.y > p->pos.y ? 0 : 1;
    } else {
      i = o->pos.x > p->pos.x ? 3 : 2;
    }
  }
  const bool under = gmWaterLevel != kGmNoWater && o->pos.y >= float(gmWaterLevel);
  return row == 1 && under ? kWater1[i] : kLists[row][i];
}

void gmGmkBreakWallTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_BREAK_WALL* w = gmGmkWork<GM_GMK_BREAK_WALL>(o);
  GM_PLY_WORK* p = gmPlyWork(po);
  w->toucher = po->handle;
  // A negative code is a decided break waiting for breakWallMain; a further contact must not trim
  // the box or change the side.
  if (w->code < 0 || !wallCounts(w, o, p, *other)) return;
  GM_HIT_BOX& b = *own;
  const GM_HIT_BOX& a = *other;
  if (w->shape == 0) {
    if (po->pos.x > o->pos.x) {
      // The near edge of the box is moved to the player's leading edge, relative to the wall, so
      // its position records how far he has come in.
      b.xMax = int16_t(int32_t(po->pos.x + float(a.xMin) - o->pos.x));
      w->code = 2;
    } else {
      b.xMin = int16_t(int32_t(po->pos.x + float(a.xMax) - o->pos.x));
      w->code = 1;
    }
  } else if (po->pos.y > o->pos.y) {
    b.yMax = int16_t(int32_t(po->pos.y + float(a.yMin) - o->pos.y));
    w->code = 4;
  } else {
    b.yMin = int16_t(int32_t(po->pos.y + float(a.yMax) - o->pos.y));
    w->code = 3;
  }
  // The solid goes at the first contact that counts, not at the break; otherwise it would stop the
  // player at its face before he could press the box in.
  w->so.solid.owner = nullptr;
  w->touched = 1;
  // The wall holds while both edges are more than 16 from its centre. At x 200, a player at 170
  // with right edge 8 sets -22 and it holds; at 178 he sets -14 and code 1 becomes -1.
  const bool whole = w->shape == 0 ? (b.xMin < -16 && b.xMax > 16) : (b.yMin < -16 && b.yMax > 16);
  if (!whole) {
    w->code = int16_t(-w->code);
    w->slot = p->slot;
  }
}

GM_OBJ_WORK* gmGmkBreakWallCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const uint32_t type = rec ? rec->type : 103;
  int32_t variant = gmGmkBreakWallVariant(type);
  // Unknown types become variant 0, and so does 6, which belongs to the floors made by
  // gmGmkBreakFloorCreate.
  if (variant < 0 || variant == 6) variant = 0;
  GM_GMK_BREAK_WALL* w = breakWallCreate(rec, x, y, variant);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->pos.z = gmDepthEntry(23) - 32.0f;
  w->so.stageFlags |= 0x4000;
  w->bits = uint16_t((rec ? rec->flags : 0) & 0x7);
  // Shape and bits are set before wallArm below, which sizes the solid and the box from the shape.
  w->shape = type == 113 ? 1 : 0;
  if (type == 108 && o->model) o->model->drawFlagsB |= 0x20;
  if (type == 113) {
    w->so.solid.flags |= 0x20;
    o->dispFlags &= ~0x100u;
    o->angle[2] = 0xC000;
  }
  wallArm(w);
  return o;
}

// A floor is variant 6 and shape 2 whatever the record's type. Record bit 0 becomes the rule
// wallCounts applies to floors, while bit 1 just shifts the depth by 1 and is not kept in bits.
GM_OBJ_WORK* gmGmkBreakFloorCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_BREAK_WALL* w = breakWallCreate(rec, x, y, 6);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const uint16_t flags = rec ? rec->flags : 0;
  o->pos.z = gmDepthEntry(2) - ((flags & 0x2) ? 1.0f : 0.0f);
  w->bits = uint16_t(flags & 0x1);
  w->shape = 2;
  wallArm(w);
  return o;
}
