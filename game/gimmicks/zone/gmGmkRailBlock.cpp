/*
 * Makes solid track blocks that stay whole under the players and shatter when the dashing rival
 * reaches them. The build step has to come first if blocks are to have shaped surfaces, because
 * creation borrows the height and angle tables that it stores in the shared profile array.
 * Creation decides from the scroll state and the record's mark whether the block may exist, then
 * takes model, solid and layer from small tables. The first update hands over to a watch on the
 * rival, which ends by replacing the block with debris effects that fly on their own.
 */
#include "game/gimmicks/zone/gmGmkRailBlock.h"

#include <cmath>
#include <cstring>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

GM_GMK_PROFILE gmGmkRailBlockProfiles[kGmGmkRailBlockPairs];

namespace {

// Indexed by variant. The pair is not the variant number: variant 0 draws model 0 but takes its
// surface from pair 4, whose 128 x 64 size matches the row's height of 64.
struct RailBlockRow {
  int32_t model;
  int32_t pair;  // entries (2 pair, 2 pair + 1) of the archive
  uint16_t height;
  float offY;
};
constexpr RailBlockRow kRailBlockRows[6] = {
    {0, 4, 64, 0}, {1, 5, 32, 10}, {3, 1, 64, 0}, {2, 0, 64, 0}, {4, 3, 96, 0}, {5, 2, 96, 0},
};
// Solid size of each pair, by the variants that use it.
constexpr uint16_t kRailBlockPairSizes[kGmGmkRailBlockPairs][2] = {{128, 64}, {128, 64}, {128, 96},
                                                                   {128, 96}, {128, 64}, {128, 32}};
constexpr uint32_t kRailBlockSolidFlags = 0x18000220;
constexpr uint32_t kStPlaneSwitchedFlag = 0x20000000;

struct RAIL_DEBRIS {
  GM_EFF_WORK eff;
  GM_MODEL model;
};

// The mark is the high byte of the record's last field; the low byte belongs to other uses and is
// kept when the mark is set.
bool railRecMarked(const GM_EVT_REC* rec) { return rec && (rec->last >> 8) != 0; }

// The 16-bit angles wrap, so a piece can spin without limit. Sideways and depth speeds are brought
// down by 0.05 a step, while the vertical speed is left to gravity.
void railDebrisStep(GM_OBJ_WORK* o) {
  o->angle[0] = uint16_t(o->angle[0] + o->word[2].i);
  o->angle[1] = uint16_t(o->angle[1] + o->word[1].i);
  o->angle[2] = uint16_t(o->angle[2] + o->word[0].i);
  o->speed.x = gmDecelZero(o->speed.x, 0.05f);
  o->speed.z = gmDecelZero(o->speed.z, 0.05f);
}

// The mask must be a run of low one bits for an even spread. The result lies in -bias .. mask -
// bias, so (0x3F, 31) gives -31 to 32.
int32_t railRand(int32_t mask, int32_t bias) { return int32_t(gmRand2() & uint32_t(mask)) - bias; }

void railDebrisSpawn(int32_t kind, float x, float y, float z) {
  GM_EFF_WORK* e = gmEffCreate(sizeof(RAIL_DEBRIS), nullptr);
  if (!e) return;
  auto* d = reinterpret_cast<RAIL_DEBRIS*>(e);
  GM_OBJ_WORK* o = &e->obj;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkRailBlockModelSlot, &count);
  // Kinds 0 to 3 pick models 6 to 9, which follow the six block models in the same set.
  gmGmkAttachModel(o, &d->model, set, count, 6 + kind, -1);
  o->viewMargin = 40;
  o->viewLeftIn = o->viewTopIn = o->viewRightOut = o->viewBottomOut = 0;
  o->pos = GM_VEC3{x, y, z};
  o->moveFlags = (o->moveFlags & ~kGmMoveNoMoveCb) | kGmMoveGravity | kGmMoveNoMap;
  o->speed.x = float(railRand(0x3F, 31)) * 0.1f;
  // The random part is -1.5 to 1.6, so the piece starts at -5.5 to -2.4; with y growing downward
  // that is always upward.
  o->speed.y = float(railRand(0x1F, 15)) * 0.1f - 4.0f;
  o->speed.z = float(railRand(0x3F, 31)) * 0.1f;
  for (int i = 0; i < 3; ++i) o->angle[i] = uint16_t((gmRand2() & 0xFF) * 256);
  o->word[2].i = railRand(0x3F, 31) * 16;
  o->word[1].i = railRand(0x3F, 31) * 16;
  o->word[0].i = railRand(0x3F, 31) * 16;
  o->flags &= ~kGmObjNoCull;
  o->dispFlags = (o->dispFlags & ~0x100u) | 0x400000u;
  o->killTest = gmObjOutOfView;
  o->main2 = railDebrisStep;
}

void railBlockStart(GM_OBJ_WORK* o) {
  o->flags &= ~kGmObjNoCull;
  // Create sets the no-cull flag, so it lasts until this first update has run; later updates go
  // straight to the watch.
  o->main2 = gmGmkRailBlockWatch;
}

}  // namespace

void gmGmkRailBlockBuild() {
  gmModelSetRegisterSlot(kGmGmkRailBlockModelSlot, 48);
  gmGmkProfilesFromSlot(kGmGmkRailBlockColSlot, gmGmkRailBlockProfiles, kRailBlockPairSizes, kGmGmkRailBlockPairs);
}

void gmGmkRailBlockRelease() {
  gmModelSetReleaseSlot(kGmGmkRailBlockModelSlot);
  for (GM_GMK_PROFILE& p : gmGmkRailBlockProfiles) p = GM_GMK_PROFILE{};
}

// The two id ranges fold into one run of table indexes: 613 to 616 give 0 to 3, then 622 gives 4
// and 623 gives 5.
int32_t gmGmkRailBlockVariant(uint32_t type) {
  if (type >= 613 && type <= 616) return int32_t(type) - 613;
  if (type == 622 || type == 623) return int32_t(type) - 618;
  return -1;
}

int32_t gmGmkRailBlockDebrisRow(uint32_t type, int32_t i, float* dx, float* dy, float* dz) {
  const int32_t table = (type == 615 || type == 622) ? 1 : (type == 616 || type == 623) ? 2 : 0;
  constexpr int8_t kX[4] = {-48, -16, 16, 48};
  constexpr int8_t kXTop[4] = {-32, 32, -24, 24};
  constexpr int8_t kYLow[3][4] = {{0, 0, 0, 0}, {24, 8, -8, -24}, {-24, -8, 8, 24}};
  constexpr int8_t kYMid[3][4] = {{8, 8, 8, 8}, {32, 16, 0, -16}, {-16, 0, 16, 32}};
  constexpr int8_t kYTop[3][4] = {{40, 40, 40, 40}, {72, 56, 40, 24}, {24, 40, 56, 72}};
  constexpr int8_t kZTop[4] = {16, 16, -16, -16};
  constexpr int32_t kKinds[4] = {1, 0, 3, 2};
  // The upper two bits of i pick a layer of four pieces and the lower two a piece in it. For type
  // 615 and i = 13, g is 3 and j is 1, so the offset is (32, 56, 16) and the kind is 2.
  const int32_t g = (i >> 2) & 3, j = i & 3;
  *dx = float(g == 3 ? kXTop[j] : kX[j]);
  *dy = float(g == 0 ? kYLow[table][j] : g == 3 ? kYTop[table][j] : kYMid[table][j]);
  *dz = g == 0 ? 0.0f : g == 1 ? -16.0f : g == 2 ? 16.0f : float(kZTop[j]);
  return kKinds[g];
}

void gmGmkRailBlockWatch(GM_OBJ_WORK* o) {
  GM_GMK_RAIL_BLOCK* w = gmGmkWork<GM_GMK_RAIL_BLOCK>(o);
  if (!gmGmkHookRivalFightObj()) return;
  GM_PLY_WORK* r = gmGmkHookRivalFightRival();
  if (!r || r->state != kGmGmkRivalDashState || !(r->obj.moveFlags & kGmMoveGround)) return;
  // The reach of 64 is half the block's width, so the rival's centre has to be over the block.
  // Height is not compared; the XOR rejects a rival whose layer bit differs from the block's.
  if (std::fabs(r->obj.pos.x - o->pos.x) > 64.0f || ((r->obj.flags ^ o->flags) & kGmObjLayer1)) return;
  gmEffSpawnExt(119, o);
  const uint32_t type = w->so.rec ? w->so.rec->type : 613;
  for (int32_t i = 0; i < kGmGmkRailBlockPieces; ++i) {
    float dx, dy, dz;
    const int32_t kind = gmGmkRailBlockDebrisRow(type, i, &dx, &dy, &dz);
    // Each axis is scattered by -15 to 16 units around the table's offset.
    const float jx = float(railRand(0x1F, 15)), jy = float(railRand(0x1F, 15)), jz = float(railRand(0x1F, 15));
    railDebrisSpawn(kind, o->pos.x + dx + jx, o->pos.y + dy + jy, o->pos.z + dz + jz);
  }
  // The object itself is not killed here: it gives up its solid, is hidden and flagged as
  // defeated. Clearing main2 below keeps the watch from running again and spawning a second set of
  // pieces.
  w->so.solid.owner = nullptr;
  o->dispFlags |= kGmDispHidden;
  o->flags |= kGmObjDefeated;
  gsSndPlayCue(nullptr, "k2_Boss2_05", 0);
  o->main2 = nullptr;
}

GM_OBJ_WORK* gmGmkRailBlockCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t variant = gmGmkRailBlockVariant(rec ? rec->type : 0);
  if (variant < 0) return nullptr;
  uint32_t scrollFlags = 0;
  float shift = 0.0f;
  gmGmkScrollQuery(&scrollFlags, &shift);
  if (shift < 0.0f) {
    const float left = gmGmkScrollLeftEdge();
    // The window is the visible width plus 64 units, half a block, at both ends. With a left edge
    // of 1000 and a width of 400, blocks from x 936 to 1464 are marked and refused.
    if (x >= left - 64.0f && x <= left + gmCameraZoomWidthMin() + 64.0f) {
      if (rec) rec->last = uint16_t((rec->last & 0xFFu) | 0x100u);
      return nullptr;
    }
  }
  // The mark counts only while both low scroll bits are set and neither of the next two is; in
  // other scroll states a marked block is made again.
  if ((scrollFlags & 0x3) == 0x3 && !(scrollFlags & 0xC) && railRecMarked(rec)) return nullptr;
  GM_GMK_CREATE c;
  c.priority = kGmGmkCarrierPriority;
  c.moveSet = 0x2100;
  c.dispSet = 0x1400000 | 0x8000000;
  c.objSet = kGmObjNoCull;
  GM_GMK_RAIL_BLOCK* w = gmGmkCreate<GM_GMK_RAIL_BLOCK>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->variant = variant;
  const RailBlockRow& row = kRailBlockRows[variant];
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkRailBlockModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, row.model, -1)) {
    QX_MATRIX t;
    qxMatrixTranslation(&t, -20.0f, row.offY, 0.0f);
    // Moves the drawn model only, not the object's position or its solid; variant 1 is the one row
    // that also shifts by 10 in y.
    std::memcpy(&m->postMatrix, &t, sizeof t);
  }
  // The layer bit chosen here is the one the watch compares with the rival's, so depth and layer
  // must be set together.
  if (rec && gmEvtRecLayer(rec) == 1) {
    o->pos.z = gmDepthEntry(22);
    o->flags |= kGmObjLayer1;
  } else {
    o->pos.z = gmDepthEntry(25);
    o->flags &= ~kGmObjLayer1;
  }
  w->so.stageFlags |= 0xC000;
  o->flags &= ~kGmObjDefeated;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  // The solid is centred in x and starts at the object's y, reaching down by the row's height.
  s.boxLeft = -64;
  s.boxTop = 0;
  s.width = 128;
  s.height = row.height;
  const GM_GMK_PROFILE& p = gmGmkRailBlockProfiles[row.pair];
  if (p.heights && p.angles) {
    s.heights = p.heights;
    s.angles = p.angles;
    // The tables belong to the shared profile array and serve several blocks, so the flags mark
    // them as borrowed by this solid.
    s.flags |= kGmSolidHeightsBorrowed | kGmSolidAnglesBorrowed;
  } else {
    // No collision archive (or one too short): the block stands as a full block.
    gmGmkSolidBlock(&s);
  }
  s.flags |= kRailBlockSolidFlags;
  if (gmStageFlags & kStPlaneSwitchedFlag) s.flags |= 0x200;
  o->main2 = railBlockStart;
  return o;
}
