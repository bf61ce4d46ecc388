/*
 * Runs an arena where crushers slide out from the edges in timed patterns between two gates. The
 * controller spawns the gates; setting a pattern fills its cells with crushers and starts a chain
 * of steps held in main2: wait, hurry every crusher to its target, jolt the camera. Crushers and
 * gates run their own chains toward a target measured from home. Mode bits in word[0] say what
 * happens once at start and arrival, and word[2] is the frame timer. The model sets must be given
 * before crushers or gates are created.
 */
#include "game/gimmicks/machinery/gmGmkCrusher.h"

#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyRenderState.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSecondModel.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kCrushZoneA = 8, kCrushZoneB = 4;  // B: the zone with the finer time unit
// One pattern time unit in frames. The speeds in gmGmkCrusherExtend match it: 80 frames at 0.5 and
// 53.33 at 0.75 both cover one cell of 40.
constexpr float kCrushUnitA = 80.0f, kCrushUnitB = 53.333332f;
constexpr float kCrushCell = 40.0f;
constexpr uint32_t kCrushDispSort = 0x4000000;
constexpr uint32_t kCrushStageCarry = 0x4000;
// The release wait is as long as the retract, so the crushers are removed at about the time they
// are back home.
constexpr int32_t kCrushHurryFrames = 50, kCrushReleaseFrames = 30, kCrushRetractFrames = 30;

// Just the pointers are kept, so the arrays must stay valid for as long as crushers or gates are
// created from them.
const GM_MODEL* gCrushModels = nullptr;
int32_t gCrushModelCount = 0;
const GM_MODEL* gGateModels = nullptr;
int32_t gGateModelCount = 0;

// One kind's row in one zone (k = type - 361).
struct CrushKind {
  // Added to the spawn position to give the crusher's home.
  float startX, startY;
  int32_t models;
  // Model entries: the first is the crusher's own model, the others become its segments.
  int8_t list[9];
  // How many cells of 40 a segment is drawn behind the head, against the direction of travel.
  uint8_t offset[9];
  int8_t texAnim[9];  // -1 none
  uint16_t solidW, solidH;
  int16_t solidLeft, solidTop;
};
constexpr CrushKind kCrushKindsA[4] = {
    {-46, 16, 6, {0, 1, 2, 1, 2, 3}, {0, 0, 2, 4, 6, 8}, {-1, -1, -1, -1, -1, -1}, 310, 40, -30, -20},
    {46, 16, 6, {0, 1, 2, 1, 2, 3}, {0, 0, 2, 4, 6, 8}, {-1, -1, -1, -1, -1, -1}, 310, 40, -30, -20},
    {20, -50, 4, {4, 5, 6, 7}, {0, 0, 2, 4}, {-1, -1, -1, -1}, 40, 190, -20, -30},
    {20, 42, 4, {4, 5, 6, 7}, {0, 0, 2, 4}, {-1, -1, -1, -1}, 40, 190, -20, -30},
};
constexpr CrushKind kCrushKindsB[4] = {
    {-56, 16, 9, {4, 5, 5, 5, 5, 5, 5, 5, 5}, {0, 0, 1, 2, 3, 4, 5, 6, 7}, {-1, 3, 3, 3, 3, 3, 3, 3, 3}, 310, 40,
     -270, -20},
    {56, 16, 9, {6, 7, 7, 7, 7, 7, 7, 7, 7}, {0, 0, 1, 2, 3, 4, 5, 6, 7}, {-1, 2, 2, 2, 2, 2, 2, 2, 2}, 310, 40,
     -40, -20},
    {20, -60, 5, {2, 3, 3, 3, 3}, {0, 0, 1, 2, 3}, {-1, 0, 0, 0, 0}, 40, 190, -20, -150},
    {20, 52, 5, {0, 1, 1, 1, 1}, {0, 0, 1, 2, 3}, {-1, 1, 1, 1, 1}, 40, 190, -20, -40},
};
// Direction of travel by kind.
constexpr float kCrushDir[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// A pattern: run time in units and, per cell, length (0 none), delay and flag.
struct CrushCell {
  // Length counts cells of 40 units, delay counts time units, not frames.
  uint8_t length, delay;
  // A flagged crusher shows an impact, plays a cue and ends the rumble when it arrives. Each
  // pattern has at least one.
  bool flag;
};
struct CrushPattern {
  int32_t time;
  CrushCell cell[kGmGmkCrusherCells];
};
// Each delay is shorter than its pattern's time, so all crushers have set off before the arena
// hurries them.
constexpr CrushPattern kCrushPatterns[kGmGmkCrusherPatterns] = {
    {4, {{}, {5, 2, true}, {}, {}, {}, {}, {5, 2, true}, {}, {5, 1, true}, {}, {5, 1, true}, {}, {}, {5, 1, true},
         {}, {5, 1, true}}},
    {4, {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {2, 3, false}, {2, 3, false},
         {4, 3, true}, {4, 2, true}, {4, 1, true}, {2, 3, false}, {2, 3, false}, {4, 3, true}, {4, 2, true},
         {4, 1, true}}},
    {5, {{2, 4, true}, {2, 4, true}, {2, 4, true}, {2, 4, true}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
         {}, {4, 3, true}, {8, 1, true}, {}, {}, {}, {4, 3, true}, {}, {8, 2, true}}},
    {4, {{}, {}, {5, 1, true}, {4, 2, false}, {}, {}, {}, {}, {}, {}, {}, {}, {4, 1, false}, {4, 1, false},
         {4, 1, false}, {4, 1, false}, {}, {}, {}, {2, 3, true}, {2, 2, false}}},
    {5, {{}, {}, {}, {}, {}, {2, 4, false}, {2, 4, false}, {2, 4, false}, {2, 2, false}, {2, 2, false},
         {2, 3, false}, {}, {}, {}, {}, {}, {}, {}, {5, 1, false}, {}, {}, {}, {}, {}, {5, 3, true}, {5, 2, true}}},
    {3, {{}, {}, {}, {2, 2, true}, {}, {}, {}, {}, {}, {}, {}, {3, 1, true}, {}, {}, {}, {}, {}, {}, {3, 1, true},
         {}, {}, {}, {}, {4, 2, true}}},
    {3, {{}, {}, {}, {}, {2, 2, true}, {}, {}, {}, {}, {}, {}, {}, {3, 1, true}, {}, {}, {}, {}, {}, {4, 2, true},
         {}, {}, {}, {}, {3, 1, true}}},
};

int32_t crushZone() { return gmStageZone(gmStageNo); }
bool crushZoneA() { return crushZone() == kCrushZoneA; }
bool crushZoneB() { return crushZone() == kCrushZoneB; }
// In zone A a time of 4 comes to 320 frames; in zone B it is 213, with the fraction cut off.
float crushUnit() { return crushZoneB() ? kCrushUnitB : kCrushUnitA; }
// The float product truncated as the wider evaluation gives it (3 x the
// finer unit stays just below 160).
int32_t crushUnits(int32_t t, float add) { return int32_t(double(crushUnit()) * double(t) + double(add)); }

// The cell's type and grid position.
uint32_t cellType(int32_t c) {
  // Cells 0 to 7 push down from the top, 8 to 15 up from the bottom, 16 to 20 right from the left
  // side and the rest left from the right side. cellGrid has to split them the same way.
  if (c < 8) return 363;
  if (c < 16) return 364;
  if (c < 21) return 361;
  return 362;
}
void cellGrid(int32_t c, int32_t* col, int32_t* row) {
  // Columns and rows are steps of 40 from the arena's position: cell 10 is column 2, row 5, so 80
  // right and 200 down.
  if (c < 8) {
    *col = c, *row = 0;
  } else if (c < 16) {
    *col = c - 8, *row = 5;
  } else if (c < 21) {
    *col = 0, *row = c - 16;
  } else {
    *col = 8, *row = c - 21;
  }
}

uint32_t& crushMode(GM_OBJ_WORK* o) { return o->word[0].u; }
int32_t& crushTimer(GM_OBJ_WORK* o) { return o->word[2].i; }
// Counts down while above 0; true on the first frame that finds 0 or less.
bool crushTimerRunOut(GM_OBJ_WORK* o) {
  // A timer of 2 gives false twice and true on the third call, then stays true until it is set
  // again.
  if (crushTimer(o) > 0) {
    --crushTimer(o);
    return false;
  }
  return true;
}

GM_GMK_CRUSHER* crushOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_CRUSHER>(o); }
GM_GMK_CRUSHER_GATE* gateOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_CRUSHER_GATE>(o); }
GM_GMK_CRUSHER_ARENA* arenaOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_CRUSHER_ARENA>(o); }
int32_t crushKind(GM_OBJ_WORK* o) {
  // Other types fall back to row 0, which keeps the result a valid index into the kind tables.
  const int32_t t = gmGmkType(o);
  return t >= 361 && t <= 364 ? t - 361 : 0;
}

void crushDustStop(GM_OBJ_HANDLE* dust) {
  // Emptying the handle afterwards lets the next start spawn dust again.
  if (GM_OBJ_WORK* e = gmObjGet(*dust)) gmObjEffectStop(e);
  *dust = {};
}

// The first pad rumble record: on with no time limit, or off.
void crushRumbleOn() { gmGmkRumble(0, kGmGmkRumbleStrength, -1.0f); }
// Crushers and gates share this one record, so whichever stops it stops it for the others too.
void crushRumbleOff() { gmGmkRumbleStop(0); }

void crushCueStop(GM_OBJ_WORK* o) {
  if (o->cue) gsSndStopCue(o->cue, 0);
}

void crushJolt() {
  gmCameraShakeState.disp = GM_VEC3{0.0f, 3.0f, 0.0f};
  gmCameraShakeState.step = GM_VEC3{1.0f, 1.0f, 1.0f};
}

// The middle of the camera bounds, halved toward zero.
int32_t boundsMiddle() {
  // This point decides which gate counts as the left one and which way the lead is pushed.
  const GM_MAP_COLL& b = gmCameraBounds();
  return b.left + (b.right - b.left) / 2;
}

GM_OBJ_WORK* effectAt(GM_EFF_WORK* e, float x, float y, int32_t depthEntry) {
  if (!e) return nullptr;
  e->obj.pos = GM_VEC3{x, y, gmDepthEntry(depthEntry)};
  return &e->obj;
}

// ---- crushers ----

void crusherDust(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER* w = crushOf(o);
  // One dust effect at a time: a live one is kept instead of being doubled.
  if (gmObjGet(w->dust)) return;
  const int32_t k = crushKind(o);
  // Dust comes from home, not from the moving crusher. A zone A crusher moving right has its home
  // 46 left of the spawn point, and the 46 added here brings the dust back to that point.
  const GM_VEC3& h = w->home;
  GM_OBJ_WORK* e = nullptr;
  if (crushZoneA()) {
    static constexpr int32_t kColumn[4] = {25, 25, 26, 24};
    static constexpr float kAt[4][2] = {{46, 0}, {-46, 0}, {0, 46}, {0, -46}};
    e = effectAt(gmEffSpawnZone(kColumn[k], nullptr, kCrushZoneA), h.x + kAt[k][0], h.y + kAt[k][1], 22);
  } else {
    static constexpr int32_t kId[4] = {48, 48, 49, 47};
    static constexpr float kAt[4][2] = {{56, 0}, {-56, 0}, {0, 56}, {0, -56}};
    e = effectAt(gmEffSpawn(kId[k], nullptr), h.x + kAt[k][0], h.y + kAt[k][1], 22);
  }
  if (!e) return;
  // Kinds 0 and 1 use the same effect, so the one for travel to the right is mirrored.
  if (k == 0) e->dispFlags |= kGmDispMirrorX;
  w->dust = gmObjHandle(e);
}

void crusherImpact(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER* w = crushOf(o);
  const int32_t k = crushKind(o);
  // The impact is placed this far beyond the target in the direction of travel, at the crusher's
  // front and not its centre.
  const float d = crushZoneA() ? 30.0f : 40.0f;
  static constexpr uint16_t kAngle[4] = {0xC001, 0x3FFF, 0, 0x7FFF};
  const float at[4][2] = {{d, 0}, {-d, 0}, {0, d}, {0, -d}};
  GM_EFF_WORK* e = crushZoneA() ? gmEffSpawnZone(27, nullptr, kCrushZoneA) : gmEffSpawn(50, nullptr);
  if (GM_OBJ_WORK* eo = effectAt(e, w->target.x + at[k][0], w->target.y + at[k][1], 24)) eo->angle[2] = kAngle[k];
}

bool crusherArrived(const GM_OBJ_WORK* o, const GM_VEC3& target) {
  const float sx = o->speed.x, sy = o->speed.y;
  // A crusher hurried while already at its target gets a speed of 0 and has to count as arrived,
  // or it would never finish.
  if (sx == 0.0f && sy == 0.0f) return true;
  const float dx = target.x - o->pos.x, dy = target.y - o->pos.y;
  // Being on or past the target along a moving axis is arrival; an axis without speed decides
  // nothing. Moving right toward x 100, the crusher is still under way at 99.5 and has arrived at
  // 100 or beyond.
  if ((sx < 0.0f && dx >= 0.0f) || (sx > 0.0f && dx <= 0.0f)) return true;
  return (sy < 0.0f && dy >= 0.0f) || (sy > 0.0f && dy <= 0.0f);
}

void crusherDraw(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER* w = crushOf(o);
  // The 1.25 scale is for the drawing alone, so the object's own scale is put back at the end.
  const GM_VEC3 kept = o->scale;
  o->scale.x = 1.25f;
  o->scale.y = 1.25f;
  gmObjDraw(o);
  const int32_t k = crushKind(o);
  uint32_t flags = o->dispFlags | kGmDispLoop;
  if (gmObjSys.sysFlags & kGmSysPaused) flags |= 0x1000;
  for (int32_t i = 1; i <= w->segments; ++i) {
    GM_MODEL* seg = &w->segment[i - 1];
    if (!gmGmkSecondModelLive(seg)) continue;
    // The first segment has offset 0 and is drawn at the head's position; an offset of 8 puts a
    // segment 320 behind it.
    const float back = kCrushCell * float(w->offset[i]);
    const GM_VEC3 at{o->pos.x - kCrushDir[k][0] * back, o->pos.y - kCrushDir[k][1] * back, o->pos.z};
    // Each draw is given a pointer to the flags, so each segment gets a fresh copy that cannot
    // affect the next one.
    uint32_t f = flags;
    gmModelDraw(&at, seg, o->angle, &o->scale, &f);
  }
  o->scale = kept;
}

void crusherDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  if (!o) return gmStageObjRelease(head);
  GM_GMK_CRUSHER* w = crushOf(o);
  // These steps all read the work, so they come before the base release at the end.
  crushDustStop(&w->dust);
  crushCueStop(o);
  crushRumbleOff();
  for (GM_MODEL& m : w->segment) gmModelReleaseAnims(&m);
  gmStageObjRelease(head);
}

// The base of crushers and gates: the placed object, the first two boxes
// off, model `entry` of `set` as its own.
template <class W>
W* crushBase(GM_EVT_REC* rec, float x, float y, uint32_t moveSet, const GM_MODEL* set, int32_t count, int32_t entry) {
  GM_GMK_CREATE c;
  c.moveSet = moveSet;
  // Crushers and gates move only by the speeds set for them, so gravity must not pull on them.
  c.moveClear = kGmMoveGravity;
  c.objSet = kGmObjNoCull;
  c.dispSet = kCrushDispSort;
  W* w = gmGmkCreate<W>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  gmGmkAttachModel(o, &w->model, set, count, entry, -1);
  return w;
}

// A model copy of `set` entry n into `dst` (false without one).
bool crushCopy(GM_MODEL* dst, const GM_MODEL* set, int32_t count, int32_t n) {
  // On false, dst is left as it was, and the draws pass over a model that is not live.
  if (!set || n < 0 || n >= count || !gmGmkSecondModelLive(&set[n])) return false;
  gmModelCopy(&set[n], dst);
  return true;
}

// ---- gates ----

float& gateSpeedY(GM_OBJ_WORK* o) { return o->speed.y; }

void gateDust(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER_GATE* w = gateOf(o);
  if (gmObjGet(w->dust)) return;
  GM_OBJ_WORK* e = nullptr;
  if (crushZoneA()) {
    e = effectAt(gmEffSpawnZone(24, nullptr, kCrushZoneA), w->home.x, w->home.y - 48.0f, 23);
  } else if (crushZoneB()) {
    e = effectAt(gmEffSpawn(47, nullptr), w->home.x, w->home.y - 32.0f, 23);
  }
  w->dust = gmObjHandle(e);
}

void gateImpact(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER_GATE* w = gateOf(o);
  GM_OBJ_WORK* e = nullptr;
  if (crushZoneA()) {
    e = effectAt(gmEffSpawnZone(27, nullptr, kCrushZoneA), w->target.x, w->target.y - 16.0f, 24);
  } else if (crushZoneB()) {
    e = effectAt(gmEffSpawn(50, nullptr), w->target.x, w->target.y, 24);
  }
  if (e) e->angle[2] = 0x7FFF;
}

void gateStop(GM_OBJ_WORK* o) {
  o->speed.y = 0.0f;
  // The gate then stands idle until a raise or a lower sets its step again.
  o->main2 = gmObjNop;
  crushDustStop(&gateOf(o)->dust);
}

float gateRemaining(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER_GATE* w = gateOf(o);
  const float v = gateSpeedY(o);
  if (o->pos.y == w->target.y || v == 0.0f) return 0.0f;
  // The result is signed, negative while rising, and 0 means arrived. An overshoot is pulled back:
  // rising at 3 with 2 units left, the gate ends 1 past the target, so y is set to the target and
  // 0 returned.
  const float r = w->target.y - o->pos.y;
  if (v < 0.0f ? r >= 0.0f : r <= 0.0f) {
    o->pos.y = w->target.y;
    return 0.0f;
  }
  return r;
}

void gateBackPanelDraw(GM_OBJ_WORK* o) {
  if (!(crushMode(o) & kGmGmkCrusherModePanel) || (o->dispFlags & kGmDispHidden)) return;
  // The panel lies on the outer side of the gate: from x - 32 to x for the left gate, from x to x
  // + 32 for the right one.
  const float x0 = o->pos.x <= float(boundsMiddle()) ? o->pos.x - 32.0f : o->pos.x;
  // Top and height follow the gate's solid in each zone. The y values are negated below because
  // the panel is drawn with y upward.
  const float y0 = crushZoneA() ? o->pos.y - 16.0f : o->pos.y;
  gmGmkCrusherBackPanel(x0, -y0, x0 + 32.0f, -(y0 + 192.0f), o->pos.z - 10.0f);
}

// The back panel, then the flags of the third model's draws (its texture
// animation stepped once per frame here).
uint32_t gateDrawBegin(GM_OBJ_WORK* o) {
  gateBackPanelDraw(o);
  GM_GMK_CRUSHER_GATE* w = gateOf(o);
  uint32_t flags = o->dispFlags | kGmDispLoop;
  // Stepped here and not with each copy, because gateDrawA draws the third model six times a
  // frame. The animation holds while the game is paused.
  if (!(gmObjSys.sysFlags & kGmSysPaused) && gmGmkSecondModelLive(&w->third)) gmModelStepTexAnim(&w->third, flags);
  return flags | 0x1000;
}

void gateModelDraw(GM_OBJ_WORK* o, GM_MODEL* m, float dy, uint32_t flags) {
  if (!gmGmkSecondModelLive(m)) return;
  // The offset is added by hand here, while the gate's own model gets it through drawOffset.
  const GM_VEC3 at{o->pos.x, o->pos.y + dy, o->pos.z};
  gmModelDraw(&at, m, o->angle, &o->scale, &flags);
}

void gateDrawA(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER_GATE* w = gateOf(o);
  const uint32_t flags = gateDrawBegin(o);
  // Six copies 32 apart fill the 192 units of the solid's height.
  for (int32_t off = 0; off <= 160; off += 32) {
    o->drawOffset = GM_VEC3{0.0f, float(off), 0.0f};
    gmObjDraw(o);
    gateModelDraw(o, &w->second, float(off), o->dispFlags);
    gateModelDraw(o, &w->third, float(off), flags);
  }
}

void gateDrawB(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER_GATE* w = gateOf(o);
  const uint32_t flags = gateDrawBegin(o);
  o->drawOffset = GM_VEC3{0.0f, 64.0f, 0.0f};
  gmObjDraw(o);
  gateModelDraw(o, &w->third, 64.0f, flags);
  gateModelDraw(o, &w->second, 64.0f, o->dispFlags);
  gateModelDraw(o, &w->second, 128.0f, o->dispFlags);
}

void gateDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  if (!o) return gmStageObjRelease(head);
  GM_GMK_CRUSHER_GATE* w = gateOf(o);
  // The third model is the one copy that is given a texture animation.
  gmModelReleaseAnims(&w->third);
  crushDustStop(&w->dust);
  crushRumbleOff();
  crushCueStop(o);
  gmStageObjRelease(head);
}

// The lead, standing on a rising gate within 32 of its x, is pushed off
// toward the middle of the camera bounds.
void gatePushLead(GM_OBJ_WORK* o, float r) {
  GM_PLY_WORK* p = gmPlyOfSlot(0);
  // The push needs upward speed, so gmGmkCrusherGateMove calls it before gateStop clears the speed
  // on the arrival frame.
  if (!p || gateSpeedY(o) >= 0.0f) return;
  const GM_VEC3& at = p->obj.pos;
  // y grows downward, so the lead must be level with or above the gate's position. The push waits
  // for the last 64 units of the rise, about 21 frames at 3 a frame.
  if (std::fabs(at.x - o->pos.x) >= 32.0f || at.y > o->pos.y || std::fabs(r) >= 64.0f || p->state == 19) return;
  const float vx = at.x > float(boundsMiddle()) ? -2.0f : 2.0f;
  gmGmkPly().launch(p, vx, 2.0f, 1);
  gmGmkPly().switchState(p, 17);
}

GM_OBJ_WORK* crushSpawn(GM_OBJ_WORK* arena, uint32_t type, float x, float y) {
  static const uint8_t kNone[4] = {};
  // Children take over the arena's record flags and parameters, or zeros if it has no record.
  const GM_EVT_REC* rec = gmStageObj(arena)->rec;
  GM_OBJ_WORK* child = gmEvtSpawnObj(type, x, y, rec ? rec->flags : 0, rec ? rec->param : kNone, 0);
  // The parent handle ties the child to its arena.
  if (child) child->parent = arena->handle;
  return child;
}

void crushRelease(GM_OBJ_HANDLE* slot) {
  // The object is only marked for removal here, but the slot is emptied at once, so the arena can
  // fill the cell again.
  if (GM_OBJ_WORK* c = gmObjGet(*slot)) c->flags |= kGmObjKillNext;
  *slot = {};
}

}  // namespace

void gmGmkCrusherSetModels(const GM_MODEL* crushers, int32_t crusherCount, const GM_MODEL* gates, int32_t gateCount) {
  gCrushModels = crushers;
  // A null set counts as empty, so crushCopy refuses each entry of it.
  gCrushModelCount = crushers ? crusherCount : 0;
  gGateModels = gates;
  gGateModelCount = gates ? gateCount : 0;
}

// ---- the controller ----

GM_OBJ_WORK* gmGmkCrusherArenaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.moveSet = kGmMoveNoMap;
  GM_GMK_CRUSHER_ARENA* w = gmGmkCreate<GM_GMK_CRUSHER_ARENA>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  o->draw = nullptr;
  o->move = nullptr;
  o->main2 = nullptr;
  // The gates stand just outside the grid, whose 8 columns of 40 span 0 to 320. At -16 and 336
  // their solids, 16 to either side, meet its two edges.
  float off[2][2] = {};
  if (crushZoneA()) {
    off[0][0] = -16.0f, off[0][1] = 240.0f, off[1][0] = 336.0f, off[1][1] = 240.0f;
  } else if (crushZoneB()) {
    off[0][0] = -16.0f, off[0][1] = 224.0f, off[1][0] = 336.0f, off[1][1] = 224.0f;
  }
  for (int i = 0; i < 2; ++i) {
    GM_OBJ_WORK* gate = crushSpawn(o, kGmGmkCrusherGateType, x + off[i][0], y + off[i][1]);
    w->gate[i] = gmObjHandle(gate);
  }
  // A controller made again after the boss opened the arena keeps the first
  // gate up.
  if (rec && ((rec->last >> 8) & 0x1)) {
    if (GM_OBJ_WORK* g = gmObjGet(w->gate[0])) {
      // Only the position moves. home stays at the bottom, so a later gmGmkCrusherGateLower still
      // brings the gate all the way down.
      g->pos.y -= kGmGmkCrusherGateRise;
    }
  }
  return o;
}

int32_t gmGmkCrusherPatternTime(int32_t n) {
  if (n < 0 || n >= kGmGmkCrusherPatterns) return 0;
  // The added 50 is the hurry time, so the result reaches from the start of the pattern to about
  // the jolt: a time of 4 in zone A gives 370 frames.
  return crushUnits(kCrushPatterns[n].time, 50.0f);
}

void gmGmkCrusherArenaSetPattern(GM_OBJ_WORK* arena, int32_t n) {
  if (!arena || n < 0 || n >= kGmGmkCrusherPatterns) return;
  GM_GMK_CRUSHER_ARENA* w = arenaOf(arena);
  const CrushPattern& pat = kCrushPatterns[n];
  // Cut to whole frames before the delay is multiplied: in zone B a delay of 4 is 4 x 53 = 212
  // frames, not 213.
  const int32_t unit = int32_t(crushUnit());
  for (int32_t c = 0; c < kGmGmkCrusherCells; ++c) {
    const CrushCell& cell = pat.cell[c];
    GM_OBJ_WORK* crusher = gmObjGet(w->cell[c]);
    // A cell the new pattern does not use loses its crusher, and the dust stops without waiting
    // for the removal.
    if (cell.length == 0) {
      if (crusher) {
        crushDustStop(&crushOf(crusher)->dust);
        crushRelease(&w->cell[c]);
      }
      continue;
    }
    if (crusher) {
      // A crusher kept from the last pattern is put on its old target and sets off from there.
      // gmGmkCrusherExtend measures from home, so lengths do not add up over patterns.
      gmGmkCrusherStop(crusher);
    } else {
      int32_t col = 0, row = 0;
      cellGrid(c, &col, &row);
      crusher = crushSpawn(arena, cellType(c), arena->pos.x + kCrushCell * float(col),
                           arena->pos.y + kCrushCell * float(row));
      w->cell[c] = gmObjHandle(crusher);
      if (!crusher) continue;
    }
    // Set anew for each pattern, because gmGmkCrusherMove clears both bits when it uses them.
    if (cell.flag) crushMode(crusher) |= kGmGmkCrusherModeImpact | kGmGmkCrusherModeArrive;
    // A length of 5 gives a target 216 from home. With a delay of 2 and a time of 4 in zone A, the
    // crusher covers about 80 of that at normal speed and the hurry covers the other 136.
    gmGmkCrusherExtend(crusher, kCrushCell * float(cell.length) + 16.0f, unit * int32_t(cell.delay));
  }
  w->pattern = n;
  crushTimer(arena) = crushUnits(pat.time, 0.0f);
  arena->main2 = gmGmkCrusherArenaWait;
}

void gmGmkCrusherArenaWait(GM_OBJ_WORK* o) {
  if (!crushTimerRunOut(o)) return;
  gmGmkCrusherHurryAll(o);
  // The same 50 frames the hurried crushers are given, so the jolt falls at about the moment they
  // land.
  crushTimer(o) = kCrushHurryFrames;
  o->main2 = gmGmkCrusherArenaJolt;
}

void gmGmkCrusherArenaJolt(GM_OBJ_WORK* o) {
  if (!crushTimerRunOut(o)) return;
  crushJolt();
  // The arena then idles, crushers still out, until a new pattern or a retract gives it another
  // step.
  o->main2 = nullptr;
}

void gmGmkCrusherArenaReleaseWait(GM_OBJ_WORK* o) {
  if (crushTimerRunOut(o)) gmGmkChildrenReleaseAll(o);
}

void gmGmkChildrenUpdateAll(GM_OBJ_WORK* arena) {
  if (!arena) return;
  GM_GMK_CRUSHER_ARENA* w = arenaOf(arena);
  // The cells keep their handles during the retract; gmGmkCrusherArenaReleaseWait empties them
  // when its timer runs out.
  for (GM_OBJ_HANDLE& h : w->cell)
    if (GM_OBJ_WORK* c = gmObjGet(h)) gmGmkCrusherRetract(c);
  crushTimer(arena) = kCrushReleaseFrames;
  arena->main2 = gmGmkCrusherArenaReleaseWait;
}

void gmGmkChildrenReleaseAll(GM_OBJ_WORK* arena) {
  if (!arena) return;
  GM_GMK_CRUSHER_ARENA* w = arenaOf(arena);
  for (GM_OBJ_HANDLE& h : w->cell) crushRelease(&h);
  // This also drops a pattern wait or jolt still pending for crushers that are now gone.
  arena->main2 = nullptr;
}

void gmGmkCrusherHurryAll(GM_OBJ_WORK* arena) {
  GM_GMK_CRUSHER_ARENA* w = arenaOf(arena);
  for (GM_OBJ_HANDLE& h : w->cell) {
    GM_OBJ_WORK* c = gmObjGet(h);
    if (!c) continue;
    const GM_VEC3& t = crushOf(c)->target;
    // The remaining way is spread over 50 frames whatever its length, so all crushers land
    // together: 136 left gives 2.72 a frame.
    c->speed.x = (t.x - c->pos.x) / float(kCrushHurryFrames);
    c->speed.y = (t.y - c->pos.y) / float(kCrushHurryFrames);
    // A crusher still in its delay is held by this bit, so it is let go here as gmGmkCrusherWait
    // would have done.
    c->moveFlags &= ~kGmMoveNoMoveCb;
    crushTimer(c) = 0;
    c->main2 = gmGmkCrusherMove;
  }
}

// ---- crushers ----

GM_OBJ_WORK* gmGmkCrusherCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // Just these two zones have rows in the kind tables, so no crusher is made elsewhere.
  if (!crushZoneA() && !crushZoneB()) return nullptr;
  const uint32_t type = rec ? rec->type : kGmGmkCrusherType;
  const int32_t k = type >= 361 && type <= 364 ? int32_t(type - 361) : 0;
  const CrushKind& kind = crushZoneA() ? kCrushKindsA[k] : kCrushKindsB[k];
  GM_GMK_CRUSHER* w = crushBase<GM_GMK_CRUSHER>(rec, x, y, 0x1110, gCrushModels, gCrushModelCount, kind.list[0]);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  // The solid, owned by the crusher.
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = kind.solidW;
  s.height = kind.solidH;
  s.boxLeft = kind.solidLeft;
  s.boxTop = kind.solidTop;
  gmGmkSolidBlock(&s);
  if (crushZoneA()) {
    if (k == 0) o->dispFlags |= kGmDispMirrorX;
    if (k == 2) o->dispFlags |= kGmDispMirrorY;
    if (o->model) o->model->flags |= 0x20;
  }
  o->pos.x += kind.startX;
  o->pos.y += kind.startY;
  o->pos.z = gmDepthEntry(20);
  // Taken after the start offset. The target must be set as well, because gmGmkCrusherStop below
  // moves the crusher onto it.
  w->home = w->target = o->pos;
  w->segments = kind.models - 1;
  for (int32_t i = 0; i < kind.models; ++i) w->offset[i] = kind.offset[i];
  // The zone A rows have -1 for each texture animation, so the slot is looked up for zone B alone.
  GM_RES_SLOT* anims = crushZoneB() ? gmResSlot(kGmGmkCrusherTexAnimSlot) : nullptr;
  for (int32_t i = 1; i < kind.models; ++i) {
    GM_MODEL* seg = &w->segment[i - 1];
    // A segment without a model is left out but keeps its place, so the offsets of the others
    // still fit.
    if (!crushCopy(seg, gCrushModels, gCrushModelCount, kind.list[i])) continue;
    if (anims && kind.texAnim[i] >= 0) gmModelLoadTexAnim(nullptr, seg, 0, anims, nullptr, kind.texAnim[i], 64, 16);
    seg->flags |= 0x20;
  }
  gmGmkCrusherStop(o);
  o->draw = crusherDraw;
  o->task->destroy = crusherDestroy;
  return o;
}

void gmGmkCrusherStop(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER* w = crushOf(o);
  o->speed.x = 0.0f;
  o->speed.y = 0.0f;
  // Being put exactly on the target removes any overshoot from the last step.
  o->pos = w->target;
  o->main2 = gmObjNop;
  crushDustStop(&w->dust);
}

void gmGmkCrusherExtend(GM_OBJ_WORK* o, float distance, int32_t delay) {
  GM_GMK_CRUSHER* w = crushOf(o);
  const int32_t k = crushKind(o);
  // Reckoned from home, not from the current position, so the same distance gives the same target
  // wherever the crusher stands.
  w->target = GM_VEC3{w->home.x + kCrushDir[k][0] * distance, w->home.y + kCrushDir[k][1] * distance, w->home.z};
  crushMode(o) |= kGmGmkCrusherModeStart;
  // The speed is set below but must not act during the delay; gmGmkCrusherWait clears this bit
  // when the timer runs out.
  o->moveFlags |= kGmMoveNoMoveCb;
  crushTimer(o) = delay;
  o->main2 = gmGmkCrusherWait;
  const float v = crushZoneB() ? 0.75f : 0.5f;
  o->speed.x = kCrushDir[k][0] * v;
  o->speed.y = kCrushDir[k][1] * v;
}

void gmGmkCrusherRetract(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER* w = crushOf(o);
  w->target = w->home;
  // The way back has no impact and no arrival cue. With the impact bit gone, gmGmkCrusherMove
  // leaves the rumble on, and crusherDestroy ends it when the arena releases the crushers.
  crushMode(o) = (crushMode(o) & ~(kGmGmkCrusherModeImpact | kGmGmkCrusherModeArrive)) | kGmGmkCrusherModeStart;
  o->moveFlags |= kGmMoveNoMoveCb;
  crushTimer(o) = 0;
  o->main2 = gmGmkCrusherWait;
  // The way back takes 30 frames from any distance: 216 out gives 7.2 a frame.
  o->speed.x = (w->target.x - o->pos.x) / float(kCrushRetractFrames);
  o->speed.y = (w->target.y - o->pos.y) / float(kCrushRetractFrames);
}

void gmGmkCrusherWait(GM_OBJ_WORK* o) {
  if (!crushTimerRunOut(o)) return;
  o->moveFlags &= ~kGmMoveNoMoveCb;
  o->main2 = gmGmkCrusherMove;
  crusherDust(o);
  // Cue and rumble begin with the motion and not with the delay, once for each extend or retract.
  if (crushMode(o) & kGmGmkCrusherModeStart) {
    gmGmkCuePlay(o, "Boss3_01");
    crushMode(o) &= ~kGmGmkCrusherModeStart;
    crushRumbleOn();
  }
}

void gmGmkCrusherMove(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER* w = crushOf(o);
  if (!crusherArrived(o, w->target)) return;
  if (crushMode(o) & kGmGmkCrusherModeImpact) {
    crusherImpact(o);
    crushMode(o) &= ~kGmGmkCrusherModeImpact;
    crushRumbleOff();
  }
  // This stops whatever cue the object holds, so it has to come before the arrival cue is played.
  crushCueStop(o);
  if (crushMode(o) & kGmGmkCrusherModeArrive) {
    gmGmkCuePlay(o, "Boss3_02");
    crushMode(o) &= ~kGmGmkCrusherModeArrive;
  }
  gmGmkCrusherStop(o);
}

// ---- gates ----

GM_OBJ_WORK* gmGmkCrusherGateCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CRUSHER_GATE* w = crushBase<GM_GMK_CRUSHER_GATE>(rec, x, y, 0x110, gGateModels, gGateModelCount, 0);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  // The second and third models are optional: the draw functions pass over one that could not be
  // copied.
  crushCopy(&w->second, gGateModels, gGateModelCount, 1);
  if (crushCopy(&w->third, gGateModels, gGateModelCount, 2)) {
    if (GM_RES_SLOT* anims = gmResSlot(kGmGmkCrusherGateTexAnimSlot))
      gmModelLoadTexAnim(nullptr, &w->third, 0, anims, nullptr, 0, 1, 1);
  }
  o->draw = nullptr;
  // In other zones the gate has neither a solid nor a draw function.
  if (crushZoneA() || crushZoneB()) {
    GM_SOLID& s = w->so.solid;
    s.owner = o;
    s.width = 32;
    s.height = 192;
    s.boxLeft = -16;
    s.boxTop = crushZoneA() ? -16 : 0;
    gmGmkSolidBlock(&s);
    o->draw = crushZoneA() ? gateDrawA : gateDrawB;
  }
  o->pos.z = gmDepthEntry(21);
  w->so.stageFlags |= kCrushStageCarry;
  w->home = w->target = o->pos;
  crushMode(o) |= kGmGmkCrusherModePanel;
  o->main2 = gmObjNop;
  o->task->destroy = gateDestroy;
  return o;
}

void gmGmkCrusherGatesClose(GM_OBJ_WORK* arena) {
  if (!arena) return;
  GM_GMK_CRUSHER_ARENA* w = arenaOf(arena);
  for (GM_OBJ_HANDLE& h : w->gate) {
    if (GM_OBJ_WORK* g = gmObjGet(h)) {
      // Set before the raise, which reads the start bit for its cue and rumble.
      crushMode(g) |= kGmGmkCrusherModeImpact | kGmGmkCrusherModeStart;
      gmGmkCrusherGateRaise(g);
    }
  }
  // Only the first gate gets these, so the pair makes one jolt and one arrival cue between them.
  if (GM_OBJ_WORK* g = gmObjGet(w->gate[0])) crushMode(g) |= kGmGmkCrusherModeJolt | kGmGmkCrusherModeArrive;
}

void gmGmkCrusherGateRaise(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER_GATE* w = gateOf(o);
  // Measured from home, so raising a gate that is already up does not send it higher.
  w->target.y = w->home.y - kGmGmkCrusherGateRise;
  o->main2 = gmGmkCrusherGateMove;
  o->speed.y = -3.0f;
  gateDust(o);
  if (crushMode(o) & kGmGmkCrusherModeStart) {
    gmGmkCuePlay(o, "Boss3_01");
    crushMode(o) &= ~kGmGmkCrusherModeStart;
    crushRumbleOn();
  }
  // The solid grows by 16 on the outer side: -32 to 16 for the left gate, -16 to 32 for the right.
  // The face toward the arena stays where it was.
  w->so.solid.boxLeft = o->pos.x < float(boundsMiddle()) ? -32 : -16;
  w->so.solid.width = 48;
}

void gmGmkCrusherGateLower(GM_OBJ_WORK* o) {
  if (!o) return;
  GM_GMK_CRUSHER_GATE* w = gateOf(o);
  // Downward speed also keeps gatePushLead from acting on the way down.
  o->speed.y = 3.0f;
  // The back panel goes as soon as the gate starts down, not when it arrives.
  crushMode(o) &= ~kGmGmkCrusherModePanel;
  w->target = w->home;
  o->main2 = gmGmkCrusherGateMove;
  gateDust(o);
  gmGmkCuePlay(o, "Boss3_01");
  crushRumbleOn();
}

void gmGmkCrusherGateMove(GM_OBJ_WORK* o) {
  GM_GMK_CRUSHER_GATE* w = gateOf(o);
  const float r = gateRemaining(o);
  gatePushLead(o, r);
  if (r != 0.0f) return;
  o->pos = w->target;
  gateStop(o);
  // Each arrival bit is cleared as it is used. A later lowering sets none of them, so it ends
  // without impact, jolt or arrival cue.
  if (crushMode(o) & kGmGmkCrusherModeImpact) {
    gateImpact(o);
    crushMode(o) &= ~kGmGmkCrusherModeImpact;
  }
  crushRumbleOff();
  if (crushMode(o) & kGmGmkCrusherModeJolt) {
    crushJolt();
    crushMode(o) &= ~kGmGmkCrusherModeJolt;
  }
  crushCueStop(o);
  if (crushMode(o) & kGmGmkCrusherModeArrive) {
    gmGmkCuePlay(o, "Boss3_02");
    crushMode(o) &= ~kGmGmkCrusherModeArrive;
  }
}

void gmGmkCrusherBackPanelFill(GM_GMK_PANEL_VERTEX v[6], float x0, float top, float x1, float bottom, float z) {
  constexpr uint32_t c = kGmGmkCrusherPanelColour;
  // Two triangles that share the diagonal from top right to bottom left.
  v[0] = {x0, top, z, c};
  v[1] = {x1, top, z, c};
  v[2] = {x0, bottom, z, c};
  v[3] = {x1, top, z, c};
  v[4] = {x0, bottom, z, c};
  v[5] = {x1, bottom, z, c};
}

void gmGmkCrusherBackPanel(float x0, float top, float x1, float bottom, float z) {
  auto* v = static_cast<GM_GMK_PANEL_VERTEX*>(kyDrawAlloc(6 * sizeof(GM_GMK_PANEL_VERTEX)));
  // Without draw memory the panel is left out for this frame.
  if (!v) return;
  gmGmkCrusherBackPanelFill(v, x0, top, x1, bottom, z);
  KY_PRIM_BATCH batch{};
  // The batch only points at the vertices, so they come from the draw allocator and not from this
  // function's stack.
  batch.vertices = v;
  batch.kind = 2;
  batch.count = 6;
  batch.depth = -1.0f;
  batch.depthTest = 1;
  batch.noSort = 1;
  gmDrawPushMatrix(nullptr, 0);
  kyDrawPushMatrixBlock(0, &batch);
  gmDrawPopMatrix(0);
}
