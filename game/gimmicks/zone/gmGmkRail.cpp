/*
 * Moves solid blocks, and switches the stage's depth layers at a line. Creating a block picks its
 * table row by variant and sets a first state; railRun then calls the state and sees that the
 * solid is lent. A turning block takes its angle straight from the stage frame and so keeps no
 * progress of its own, while a sliding block runs on its speed and two bounds and may wait for a
 * rider or stop after one trip. gmGmkRailBuild must come before sliding blocks are made, since
 * they borrow its profiles.
 */
#include "game/gimmicks/zone/gmGmkRail.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

GM_GMK_PROFILE gmGmkRailProfiles[kGmGmkRailPairs];

namespace {

// Indexed by variant. The horizontal variants 7 to 12 repeat the rows of 1 to 6, so they share
// models and profiles; pair also indexes kRailPairSizes, whose sizes have to agree with width and
// height here.
struct RailRow {
  int32_t model;
  uint16_t width, height;
  int16_t left, top;
  int32_t pair;  // -1: a flat box
};
constexpr RailRow kRailRows[13] = {
    {0, 192, 32, -96, -16, -1},    {1, 256, 256, -128, -128, 0}, {2, 256, 128, -128, -64, 1},
    {3, 256, 192, -128, -128, 2},  {4, 256, 128, -128, -64, 3},  {5, 256, 192, -128, -128, 4},
    {6, 256, 192, -128, -128, 5},  {1, 256, 256, -128, -128, 0}, {2, 256, 128, -128, -64, 1},
    {3, 256, 192, -128, -128, 2},  {4, 256, 128, -128, -64, 3},  {5, 256, 192, -128, -128, 4},
    {6, 256, 192, -128, -128, 5},
};
constexpr uint16_t kRailPairSizes[kGmGmkRailPairs][2] = {{256, 256}, {256, 128}, {256, 192},
                                                         {256, 128}, {256, 192}, {256, 192}};

// The sliding blocks read bits 0 and 1 together as a speed choice and the others by these names.
// The turning block takes 0x1 as reverse and 0x8, 0x10 and 0x20 as tilts.
constexpr uint16_t kRecReverse = 0x1;
constexpr uint16_t kRecWait = 0x4;
constexpr uint16_t kRecBack = 0x8;
constexpr uint16_t kRecOneShot = 0x10;
constexpr uint16_t kRecKeepMark = 0x20;
constexpr uint16_t kRecWideView = 0x40;
constexpr uint32_t kModeStarted = 0x1;
constexpr uint32_t kModeOneShot = 0x2;
constexpr uint32_t kRailNoRideCarry = 0x4000;
constexpr uint32_t kRailDispFogged = 0x8000000;

GM_OBJ_WORK* railObj(GM_GMK_RAIL* w) { return &w->so.obj; }
const GM_EVT_REC* railRec(GM_GMK_RAIL* w) { return w->so.rec; }
bool railHorizontal(const GM_GMK_RAIL* w) { return w->variant >= 7; }

void railCueStop(GM_OBJ_WORK* o) {
  if (o->cue) gsSndStopCue(o->cue, 0);
}

// The done mark of a one-shot block lives in byte 11 of its record.
bool railDone(GM_GMK_RAIL* w) { return w->so.rec && (w->so.rec->last >> 8) != 0; }
// Sets the lowest bit of the upper byte and leaves the lower byte alone. The mark is in the
// record, so it outlives the block and is found by the next one made from it.
void railMarkDone(GM_GMK_RAIL* w) {
  if (w->so.rec) w->so.rec->last = uint16_t(w->so.rec->last | 0x100u);
}

// Sets the collision layer along with the depth for layers 0 and 1. Any other layer gets a fixed
// depth and keeps its layer flag; a block without a record counts as layer 0.
void railDepth(GM_GMK_RAIL* w) {
  GM_OBJ_WORK* o = railObj(w);
  switch (w->so.rec ? gmEvtRecLayer(w->so.rec) : 0) {
    case 0:
      o->pos.z = gmDepthEntry(25) - 8.0f;
      o->flags &= ~kGmObjLayer1;
      break;
    case 1:
      o->pos.z = gmDepthEntry(22) - 8.0f;
      o->flags |= kGmObjLayer1;
      break;
    default: o->pos.z = -56.0f; break;
  }
}

void railTurnMain(GM_GMK_RAIL* w) {
  GM_OBJ_WORK* o = railObj(w);
  const int16_t s = int16_t((w->dirFlag & 1u) ? -w->turnSpeed : w->turnSpeed);
  bool turning = false;
  const uint16_t a = gmGmkRailTurnAngle(w->baseAngle, s, w->pause, &turning);
  if (turning) {
    // The cue starts on the first frame of a turn and is stopped at each rest; the flag keeps it
    // from being started again every frame.
    if (!w->cuePlaying) gmGmkCuePlay(o, "Rail01");
    w->cuePlaying = 1;
  } else {
    railCueStop(o);
    w->cuePlaying = 0;
  }
  // The solid's angle runs opposite to the model's.
  w->so.solid.baseAngle = uint16_t(-a);
  if (o->model) {
    const QX_MATRIX m = gmGmkRailTurnMatrix(a, w->pivot);
    static_assert(sizeof(o->model->localMatrix) == sizeof(m));
    std::memcpy(&o->model->localMatrix, &m, sizeof m);
  }
  // The 16-bit difference stays right across the wrap: from 0xFFC0 to 0x0040 gives 0x80. It is
  // taken before the stored angle is replaced, and is 0 during a rest, so riders are then not
  // moved.
  const uint16_t d = uint16_t(a - w->angle);
  w->angle = a;
  gmGmkCarryStill(o, w->rider, d, true);
  gmGmkSolidLend(o);
}

void railSlideMain(GM_GMK_RAIL* w);

// Starts the slide, at once or after the wait. A one-shot block is marked done as it sets off,
// unless its record has the keep-mark bit, in which case a new block from that record can make the
// trip again.
void railStart(GM_GMK_RAIL* w) {
  GM_OBJ_WORK* o = railObj(w);
  if (o->word[0].u & kModeOneShot) {
    if (!(railRec(w) && (railRec(w)->flags & kRecKeepMark))) railMarkDone(w);
  }
  (railHorizontal(w) ? o->speed.x : o->speed.y) = w->slideSpeed;
  // Equal bounds leave no way to travel, so the block stays still without a state; railRun goes on
  // lending its solid.
  if (w->low != w->high) {
    gmGmkCuePlay(o, "Rail01");
    w->state = railSlideMain;
  } else {
    o->speed = GM_VEC3{};
    w->state = nullptr;
    railCueStop(o);
  }
}

void railWaitMain(GM_GMK_RAIL* w) {
  GM_OBJ_WORK* o = railObj(w);
  GM_OBJ_WORK* r = gmObjGet(w->so.solid.rider);
  // The solid and the rider must name each other, and the rider must be a player. The bit then
  // stays set, so stepping off again does not call the start back.
  if (r && r->rideOn == o->handle && r->kind == kGmObjKindPlayer) o->word[0].u |= kModeStarted;
  if (o->word[0].u & kModeStarted) railStart(w);
}

// Only corrects and turns the movement; the position itself is changed by the object's speed. With
// high 300 and speed 2, a block found at 301 is put back to 300 and gets speed -2. Standing
// exactly on a bound is not yet a hit.
void railSlideMain(GM_GMK_RAIL* w) {
  GM_OBJ_WORK* o = railObj(w);
  float& p = railHorizontal(w) ? o->pos.x : o->pos.y;
  float& v = railHorizontal(w) ? o->speed.x : o->speed.y;
  bool hit = false;
  if (p < w->low) {
    p = w->low;
    hit = true;
  } else if (p > w->high) {
    p = w->high;
    hit = true;
  }
  if (!hit) return;
  v = -v;
  // A one-shot block ends at the first bound it passes, whichever that is.
  if (o->word[0].u & kModeOneShot) {
    v = 0.0f;
    w->state = nullptr;
    railCueStop(o);
  }
}

// The second main: the state, then the solid lent for the frame.
void railRun(GM_OBJ_WORK* obj) {
  GM_GMK_RAIL* w = gmGmkWork<GM_GMK_RAIL>(obj);
  if (w->state) w->state(w);
  // The turning block is left out because railTurnMain has already lent its solid, after setting
  // the new angle.
  if (w->variant != 0) gmGmkSolidLend(obj);
}

void railMatAnim(GM_OBJ_WORK* o, int32_t index) {
  GM_RES_SLOT* slot = gmResSlot(kGmGmkRailMatSlot);
  if (!o->model || !slot || !slot->data) return;
  gmModelLoadTexAnimSlot(0, slot, o, nullptr);
  gmObjSetTexAnim(o, index);
  o->dispFlags |= kGmDispLoop;
}

void railTurnInit(GM_GMK_RAIL* w) {
  GM_OBJ_WORK* o = railObj(w);
  const GM_EVT_REC* rec = railRec(w);
  const uint16_t flags = rec ? rec->flags : 0;
  const int8_t p6 = rec ? int8_t(rec->param[0]) : 0;
  const int8_t p7 = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t p9 = rec ? rec->param[3] : 0;
  railMatAnim(o, 1);
  w->angle = 0x4000;
  // Fixed tilts about the other two axes. 0x20 wins over 0x10, and 0xFC00 is the 16-bit form of
  // -0x400.
  o->angle[1] = (flags & 0x8) ? 0x600 : 0;
  o->angle[0] = (flags & 0x20) ? 0x400 : (flags & 0x10) ? 0xFC00 : 0;
  // Degrees to 65536ths of a turn, with the fraction dropped: 90 gives 16383, not 16384.
  w->baseAngle = uint16_t(int32_t(float(p7) * 182.04443f));
  w->pause = p9;
  // A parameter of 16 gives 128 a frame, which is a half turn in 256 frames. The signed byte keeps
  // the result within -1024 to 1016.
  w->turnSpeed = int16_t(p6 * 8);
  w->dirFlag = (flags & kRecReverse) ? 1u : 0u;
  railDepth(w);
  o->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
  w->so.solid.flags |= kGmSolidTurned;
  o->dispFlags |= 0x1400000;
  w->state = railTurnMain;
}

void railSlideInit(GM_GMK_RAIL* w, float x, float y) {
  GM_OBJ_WORK* o = railObj(w);
  const GM_EVT_REC* rec = railRec(w);
  const uint16_t flags = rec ? rec->flags : 0;
  const int8_t p6 = rec ? int8_t(rec->param[0]) : 0;
  const int8_t p7 = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t p8 = rec ? rec->param[2] : 0;
  const uint8_t p9 = rec ? rec->param[3] : 0;
  railDepth(w);
  w->slideSpeed = gmGmkRailSlideSpeed(flags);
  if (w->variant == 1 || w->variant == 7) railMatAnim(o, 0);
  if (railHorizontal(w)) {
    // The first parameter is a signed offset of the low bound and the other an unsigned length,
    // both in units of 2. With -16 and 32 the block travels from x - 32 to x + 32.
    w->low = x + 2.0f * float(p6);
    w->high = x + 2.0f * float(p6 + p8);
  } else {
    w->low = y + 2.0f * float(p7);
    w->high = y + 2.0f * float(p7 + p9);
  }
  if (flags & kRecBack) w->slideSpeed = -w->slideSpeed;
  o->moveFlags = (o->moveFlags & ~kGmMoveNoMoveCb) | kGmMoveNoMap;
  o->dispFlags |= 0x400000;
  if (flags & kRecWideView) {
    o->viewLeftIn = -256;
    o->viewRightOut = 256;
  }
  // A finished one-shot block is put at the end it was heading for, so the sign of the speed must
  // be settled before this.
  if (railDone(w)) {
    (railHorizontal(w) ? o->pos.x : o->pos.y) = w->slideSpeed >= 0.0f ? w->high : w->low;
    w->state = nullptr;
    return;
  }
  if (flags & kRecWait) {
    w->state = railWaitMain;
    if (flags & kRecOneShot) {
      o->word[0].u |= kModeOneShot;
      if (!(flags & kRecKeepMark)) railMarkDone(w);
    }
    return;
  }
  if (flags & kRecOneShot) o->word[0].u |= kModeOneShot;
  railStart(w);
}

struct GM_GMK_PLANE_SWITCH {
  GM_STAGE_OBJ_WORK so;
};

}  // namespace

int32_t gmGmkRailVariant(uint32_t type) {
  if (type == 593) return 0;
  if (type >= 594 && type <= 598) return int32_t(type - 593);
  if (type == 611) return 6;
  if (type >= 599 && type <= 603) return int32_t(type - 592);
  if (type == 612) return 12;
  return -1;
}

float gmGmkRailSlideSpeed(uint16_t flags) {
  switch (flags & 3u) {
    case 1: return 0.8f;
    case 2: return 0.4f;
    case 3: return 2.0f;
    default: return 1.0f;
  }
}

// With s 128 and pause 60, T is 256 and the cycle 632 frames: rest for 0 to 59, turn for 60 to
// 315, rest half a turn on for 316 to 375, turn for 376 to 631. Blocks with the same values are
// always in step, and a block made late joins in at the right angle.
uint16_t gmGmkRailTurnAngle(uint16_t base, int16_t s, int32_t pause, bool* turning) {
  const int32_t n = std::abs(int32_t(s));
  const int32_t T = n ? 0x8000 / n : 4096;
  const int32_t P = pause;
  const int32_t cycle = 2 * (T + P);
  const int32_t g = (gmStageFrame == 0 || cycle <= 0) ? 0 : int32_t(uint16_t(uint32_t(gmStageFrame) % uint32_t(cycle)));
  bool turn = false;
  uint16_t a;
  if (g < P) {
    a = base;
  } else if (g < T + P) {
    a = uint16_t(base + s * (g - P));
    turn = true;
  } else if (g < T + 2 * P) {
    a = uint16_t(base + 0x8000);
  } else {
    // Taking off both rests lets the second half go on where the first ended: in the example frame
    // 376 gives 128 * 256, which is 0x8000. If |s| does not divide 0x8000, the angle makes a small
    // jump on reaching the rest; 96 gets to 32736 and then 32768.
    a = uint16_t(base + s * (g - 2 * P));
    turn = true;
  }
  if (turning) *turning = turn;
  return a;
}

// With pivot 0 the two moves cancel out and this is a plain rotation.
QX_MATRIX gmGmkRailTurnMatrix(uint16_t angle, float pivot) {
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  qxMatrixTranslate(&m, &m, 0.0f, pivot, 0.0f);
  qxMatrixRotateZ(&m, &m, angle);
  qxMatrixTranslate(&m, &m, 0.0f, -pivot, 0.0f);
  return m;
}

void gmGmkRailBuild() {
  gmModelSetRegisterSlot(kGmGmkRailModelSlot, 3);
  gmGmkProfilesFromSlot(kGmGmkRailColSlot, gmGmkRailProfiles, kRailPairSizes, kGmGmkRailPairs);
}

void gmGmkRailRelease() {
  gmModelSetReleaseSlot(kGmGmkRailModelSlot);
  for (GM_GMK_PROFILE& p : gmGmkRailProfiles) p = GM_GMK_PROFILE{};
}

GM_OBJ_WORK* gmGmkRailCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t variant = gmGmkRailVariant(rec ? rec->type : 0);
  // A missing record counts as type 0, which is no rail type, so nothing is made.
  if (variant < 0) return nullptr;
  GM_GMK_CREATE c;
  c.priority = kGmGmkCarrierPriority;
  c.moveSet = 0;
  c.moveClear = kGmMoveGravity;
  GM_GMK_RAIL* w = gmGmkCreate<GM_GMK_RAIL>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = railObj(w);
  // Has to be set before the init functions, which choose the axis of travel by it.
  w->variant = variant;
  const RailRow& row = kRailRows[variant];
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkRailModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, row.model, -1);
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = row.width;
  s.height = row.height;
  s.boxLeft = row.left;
  s.boxTop = row.top;
  if (variant == 0) {
    w->so.stageFlags |= kRailNoRideCarry;
  } else {
    w->so.stageFlags &= ~kRailNoRideCarry;
    const GM_GMK_PROFILE& p = gmGmkRailProfiles[row.pair];
    s.heights = p.heights;
    s.angles = p.angles;
    // The arrays belong to the profile table, and the borrowed flags say so. The turned flag is
    // cleared here and set again only for the turning block, which has no profile.
    s.flags = (s.flags & ~kGmSolidTurned) | kGmSolidHeightsBorrowed | kGmSolidAnglesBorrowed;
  }
  s.flags |= kGmSolidLayerBound;
  o->dispFlags |= kRailDispFogged;
  if (variant == 0) {
    railTurnInit(w);
  } else {
    railSlideInit(w, x, y);
  }
  o->main2 = railRun;
  return o;
}

// ---- the depth-plane switch ----

namespace {

// Sets the layers on every step, not just at a crossing. With no deciding player, or a code from 4
// to 7, the layers stay as they are.
void planeSwitchMain(GM_OBJ_WORK* o) {
  const uint32_t code = o->word[0].u & 7u;
  const float depth = float(o->word[1].i);
  // A depth of 0 means none was chosen in the record and gives -288; 128 gives -128.
  const float z = depth == 0.0f ? -288.0f : -depth;
  GM_PLY_WORK* p = gmPlyOfSlot(0);
  if ((gmGameFlags & kGmGfOnline) && gmStageNo < 28) p = gmGmkPlaneSwitchPickPlayer(o, code);
  if (!p) return;
  const GM_VEC3& pp = p->obj.pos;
  bool on;
  switch (code) {
    case 0: on = pp.x >= o->pos.x; break;
    case 1: on = pp.y >= o->pos.y; break;
    case 2: on = pp.x <= o->pos.x; break;
    case 3: on = pp.y <= o->pos.y; break;
    default: return;
  }
  if (on) {
    gmStageFlags |= kGmStPlaneSwitched;
    gmDepthLayersSet(z);
    if (gmRingWork) gmRingWork->flags |= kGmRingPlaneSwitched;
  } else {
    gmStageFlags &= ~kGmStPlaneSwitched;
    gmDepthLayersReset();
    if (gmRingWork) gmRingWork->flags &= ~kGmRingPlaneSwitched;
  }
}

}  // namespace

void gmGmkCarryStill(GM_OBJ_WORK* o, float marks[2], uint16_t d, bool reverse) {
  for (int slot = 0; slot < 2; ++slot) {
    GM_PLY_WORK* p = gmPlyOfSlot(slot);
    if (!p) continue;
    GM_OBJ_WORK& po = p->obj;
    // The ground speed must be exactly 0, so a player who walks on the block loses his mark and
    // needs a frame of standing still before he is carried again.
    if (po.rideOn != o->handle || po.groundSpeed != 0.0f) {
      marks[slot] = 0.0f;
      continue;
    }
    if (marks[slot] == 0.0f) {
      marks[slot] = 1.0f;
      continue;
    }
    const float dx = po.pos.x - o->pos.x, dy = po.pos.y - o->pos.y;
    float x = dx, y = dy;
    gmRotate2D(&x, &y, d);
    const float sign = reverse ? -1.0f : 1.0f;
    // Assigned, not added, so this replaces any ride displacement set earlier for the frame.
    po.rideDisp.x = sign * (x - dx);
    po.rideDisp.y = sign * (y - dy);
  }
}

GM_PLY_WORK* gmGmkPlaneSwitchPickPlayer(GM_OBJ_WORK* sw, uint32_t code) {
  GM_PLY_WORK* a = gmPlyOfSlot(0);
  GM_PLY_WORK* b = gmPlyOfSlot(1);
  // A missing player counts as carried, so past these tests both pointers are good to use.
  const bool ca = !a || (a->status & kGmPlyStCarried);
  const bool cb = !b || (b->status & kGmPlyStCarried);
  if (ca && cb) return nullptr;
  if (ca) return b;
  if (cb) return a;
  if (code > 3) return nullptr;
  const bool alongX = code == 0 || code == 2;
  const float da = std::fabs(alongX ? a->obj.pos.x - sw->pos.x : a->obj.pos.y - sw->pos.y);
  const float db = std::fabs(alongX ? b->obj.pos.x - sw->pos.x : b->obj.pos.y - sw->pos.y);
  // The distance counts on either side of the line: with the switch at x 100 and players at 90 and
  // 140, it is 10 against 40 and slot 1 decides.
  return db > da ? b : a;
}

GM_OBJ_WORK* gmGmkPlaneSwitchCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = 0x2120;
  c.dispSet = kGmDispHidden;
  GM_GMK_PLANE_SWITCH* w = gmGmkCreate<GM_GMK_PLANE_SWITCH>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  const uint16_t flags = rec ? rec->flags : 0;
  // Bits 0x8 to 0x40 choose the depth and are kept out of the code word; the lowest one set wins.
  // Flags 0x12 give line code 2 and depth 128.
  o->word[0].u = flags & ~0x78u;
  o->word[1].i = (flags & 0x8) ? 64 : (flags & 0x10) ? 128 : (flags & 0x20) ? 192 : (flags & 0x40) ? 256 : 0;
  o->main2 = planeSwitchMain;
  return o;
}
