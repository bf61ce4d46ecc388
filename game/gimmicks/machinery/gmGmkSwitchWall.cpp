/*
 * Slides a solid wall out from one edge of its span and back as a numbered switch changes, and
 * separately keeps the co-op point that is looked up by id. A wall is always in a rest, delay or
 * move step: rest compares extent with the switch, swWallOpen or swWallClose chooses between
 * waiting and moving, and the move step changes extent until it meets an end and rests again.
 * Extent is the state the rest derives from: swWallTurnGear rebuilds the solid from it, and the
 * drawing takes its segments from that solid, so it must follow each change of extent.
 */
#include "game/gimmicks/machinery/gmGmkSwitchWall.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkSwitch.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

namespace {

constexpr int32_t kSwWallDepth = 20;
// Units a step: spans of 96, 128 and 256 take 24, 32 and 64 steps.
constexpr float kSwWallSpeed = 4.0f;
constexpr float kSwWallEps = 1.1920929e-7f;
constexpr uint32_t kSwWallDispFlag = 0x400000;
constexpr uint32_t kSwWallNoSqueeze = 0x4000;
constexpr uint32_t kSwWallSolidFlags = 0x20 | kGmSolidHeightsBorrowed | kGmSolidAnglesBorrowed;

struct SW_WALL_KIND {
  float span;
  uint16_t thickness;
};
// The mechanism of types 257 to 260: gear and fixed part from the wall, w,
// z angle, mirrored.
struct SW_WALL_GEAR {
  float gx, gy, fx, fy;
  uint16_t base;
  uint16_t angle;
  bool mirror;
};
constexpr SW_WALL_GEAR kSwWallGears[4] = {
    {-35.2f, 16.8f, -48.0f, 12.0f, 0xF556, 0, false},
    {35.2f, 16.8f, 48.0f, 12.0f, 0x0AAA, 0, true},
    {16.8f, -35.2f, 12.0f, -48.0f, 0x2000, 0xC000, true},
    {16.8f, 35.2f, 12.0f, 48.0f, 0x0AAA, 0xC000, false},
};

// The latest co-op point created; an empty handle when there is none.
GM_OBJ_HANDLE gCoopPoint;

GM_GMK_SWITCH_WALL* swWallOf(GM_OBJ_WORK* obj) { return gmGmkWork<GM_GMK_SWITCH_WALL>(obj); }
uint16_t swWallFlags(const GM_GMK_SWITCH_WALL* w) { return w->so.rec ? w->so.rec->flags : 0; }
bool swWallInverted(const GM_GMK_SWITCH_WALL* w) { return (swWallFlags(w) & 0x1u) != 0; }
const GM_GMK_SWITCH& swWallSwitch(const GM_GMK_SWITCH_WALL* w) { return gmGmkSwitchRead(w->number); }
// The switch is in the state that extends the wall: off for a normal wall,
// on for an inverted one.
bool swWallExtending(const GM_GMK_SWITCH_WALL* w) {
  return (swWallSwitch(w).on != 0) == swWallInverted(w);
}
// The analog value runs from 1 at off to 0 at on, so a normal wall shrinks with it as the switch
// goes on, and an inverted one grows.
float swWallAnalogExtent(const GM_GMK_SWITCH_WALL* w) {
  const float v = swWallSwitch(w).analog;
  return swWallInverted(w) ? w->span * (1.0f - v) : w->span * v;
}
// param[2] counts in units of 60 frames and param[1] adds a signed remainder: 2 and 30 give 150
// frames, 2 and -30 give 90.
int32_t swWallDelay(const GM_GMK_SWITCH_WALL* w) {
  if (!w->so.rec) return 0;
  return int32_t(int8_t(w->so.rec->param[1])) + int32_t(w->so.rec->param[2]) * 60;
}

void swWallCueStop(GM_OBJ_WORK* o) {
  if (o->cue) gsSndStopCue(o->cue, 0);
}

// Call after every change of extent, once it has been clamped; besides the gear angle this sets
// the collision box.
void swWallTurnGear(GM_GMK_SWITCH_WALL* w) {
  const int32_t a = int32_t(w->extent * 0.015625f * 16.0f);
  w->gearAngle = int16_t((w->so.stageFlags & kGmGmkSwWallMirror) ? -a : a);
  gmGmkSwitchWallSetSolid(w->orientation, &w->so.solid, w->span, w->extent);
}

void swWallRestMain(GM_OBJ_WORK* o);
void swWallOpen(GM_GMK_SWITCH_WALL* w);
void swWallClose(GM_GMK_SWITCH_WALL* w);

// Expects extent to be exactly 0 or the span, which the clamps in the move steps ensure.
// swWallRestMain relies on this when it compares extent with 0 to tell an open wall from a closed
// one.
void swWallRest(GM_GMK_SWITCH_WALL* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->flags &= ~kGmObjNoCull;
  w->so.solid.owner = o;
  o->main2 = swWallRestMain;
  swWallCueStop(o);
}

void swWallRestMain(GM_OBJ_WORK* o) {
  GM_GMK_SWITCH_WALL* w = swWallOf(o);
  const bool n = swWallExtending(w);
  if (w->extent == 0.0f && n) {
    swWallClose(w);
  } else if (w->extent != 0.0f && !n) {
    swWallOpen(w);
  }
}

void swWallOpenMain(GM_OBJ_WORK* o) {
  GM_GMK_SWITCH_WALL* w = swWallOf(o);
  // The switch is read again on every step, so a wall can turn back halfway and carry on from its
  // present extent.
  if (swWallExtending(w)) {
    swWallClose(w);
    return;
  }
  // A speed of 0 marks a wall that follows an analog switch: extent is then taken from the switch
  // instead of being stepped.
  w->extent = w->speed == 0.0f ? swWallAnalogExtent(w) : w->extent - kSwWallSpeed;
  if (w->extent <= 0.0f) {
    w->extent = 0.0f;
    swWallRest(w);
  }
  // Runs after the clamp, and also on the step that enters rest, so that the solid ends at the
  // exact final extent.
  swWallTurnGear(w);
}

void swWallCloseMain(GM_OBJ_WORK* o) {
  GM_GMK_SWITCH_WALL* w = swWallOf(o);
  if (!swWallExtending(w)) {
    swWallOpen(w);
    return;
  }
  w->extent = w->speed == 0.0f ? swWallAnalogExtent(w) : w->extent + kSwWallSpeed;
  if (w->extent >= w->span) {
    w->extent = w->span;
    swWallRest(w);
  }
  swWallTurnGear(w);
}

// The move starts: never culled, solid owned, the cue restarted.
void swWallGo(GM_GMK_SWITCH_WALL* w, GM_OBJ_FUNC main) {
  GM_OBJ_WORK* o = &w->so.obj;
  o->flags |= kGmObjNoCull;
  w->so.solid.owner = o;
  o->main2 = main;
  // Walls with a gear have no cue and move silently. For the others a turn back also comes through
  // here, so the sound starts afresh.
  if (o->cue) {
    swWallCueStop(o);
    gsSndPlayCue(o->cue, "Boss3_01", 0);
  }
}

// The switch is not looked at while waiting. If it has flipped back by the end, the first move
// step notices and turns the wall round. Counting down before the test means that a delay of 0 or
// 1 moves on the next step.
void swWallOpenDelay(GM_OBJ_WORK* o) {
  if (--o->word[2].i <= 0) swWallGo(swWallOf(o), swWallOpenMain);
}
void swWallCloseDelay(GM_OBJ_WORK* o) {
  if (--o->word[2].i <= 0) swWallGo(swWallOf(o), swWallCloseMain);
}

// Opening (delayed for a normal wall) or closing (delayed for an inverted
// one): only the move the switch turning on causes waits.
void swWallMove(GM_GMK_SWITCH_WALL* w, bool delayed, GM_OBJ_FUNC delay, GM_OBJ_FUNC main) {
  GM_OBJ_WORK* o = &w->so.obj;
  // The way of moving is chosen when a move starts and holds until the next one. An analog wall
  // never waits, whatever its delay flag says.
  if (swWallSwitch(w).analogFlag) {
    w->speed = 0.0f;
  } else {
    w->speed = kSwWallSpeed;
    if (delayed) {
      // Culling is already off during the wait, not only once the wall moves.
      o->flags |= kGmObjNoCull;
      o->word[2].i = swWallDelay(w);
      o->main2 = delay;
      return;
    }
  }
  swWallGo(w, main);
}

void swWallOpen(GM_GMK_SWITCH_WALL* w) {
  const uint16_t f = swWallFlags(w);
  // Bit 0x2 asks for the delay. A normal wall opens when the switch turns on, so only its opening
  // can wait; its closing starts at once.
  swWallMove(w, (f & 0x2u) && !(f & 0x1u), swWallOpenDelay, swWallOpenMain);
}
void swWallClose(GM_GMK_SWITCH_WALL* w) {
  const uint16_t f = swWallFlags(w);
  swWallMove(w, (f & 0x2u) && (f & 0x1u), swWallCloseDelay, swWallCloseMain);
}

void swWallDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_SWITCH_WALL* w = swWallOf(o);
    // Only these walls load a texture animation on model2. It is released before the work that
    // holds the model.
    if (w->so.stageFlags & kGmGmkSwWallAnimated) gmModelReleaseAnims(&w->model2);
  }
  gmStageObjRelease(head);
}

void swWallDraw(GM_OBJ_WORK* o) {
  GM_GMK_SWITCH_WALL* w = swWallOf(o);
  if (!o->model || (o->dispFlags & kGmDispHidden)) return;
  const bool animated = (w->so.stageFlags & kGmGmkSwWallAnimated) != 0;
  // Stepped once per draw, outside the segment loop, so the speed does not depend on how many
  // segments show; it stands still while the game is paused.
  if (animated && !(gmObjSys.sysFlags & kGmSysPaused)) gmModelStepTexAnim(&w->model2, 0);
  GM_VEC3 at{}, step{};
  const int32_t n = gmGmkSwitchWallSegments(o, &at, &step);
  for (int32_t i = 0; i < n; ++i) {
    // Each segment starts from a fresh copy, because gmModelDraw takes the flags by pointer.
    uint32_t flags = o->dispFlags;
    gmModelDraw(&at, o->model, o->angle, &o->scale, &flags);
    if (animated) {
      if (w->model1.modelObj) gmModelDraw(&at, &w->model1, o->angle, &o->scale, &flags);
      uint32_t faceFlags = o->dispFlags | 0x4u | 0x1000u;
      if (w->model2.modelObj) gmModelDraw(&at, &w->model2, o->angle, &o->scale, &faceFlags);
    }
    at = GM_VEC3{at.x + step.x, at.y + step.y, at.z};
  }
  // In this group model1 and model2 are the gear and the fixed part, drawn once at their own
  // places, not parts repeated with each segment.
  if (w->so.stageFlags & kGmGmkSwWallGear) {
    const uint16_t gear[3] = {0, 0, uint16_t(w->gearBase + uint16_t(w->gearAngle))};
    uint32_t flags = o->dispFlags;
    if (w->model1.modelObj) gmModelDraw(&w->gearPos, &w->model1, gear, &o->scale, &flags);
    GM_VEC3 scale = o->scale;
    // The mirrored fixed part is the same model with its x scale turned negative.
    if (w->so.stageFlags & kGmGmkSwWallMirror) scale.x = -scale.x;
    if (w->model2.modelObj) gmModelDraw(&w->fixedPos, &w->model2, o->angle, &scale, &flags);
  }
}

}  // namespace

// Rounds the solid's length up to a multiple of 8 but keeps the moving edge exact, so the surplus
// lies behind the edge the wall comes from. With span 128, extent 100 and orientation 0, size is
// 104 and the offset 100 - 104 - 64 = -68, so the box runs from -68 to 36, and 36 is -64 + 100.
// Orientation 1 mirrors this, from -36 to 68. Orientations 0 and 1 slide along x, 2 and 3 along y.
void gmGmkSwitchWallSetSolid(uint16_t orientation, GM_SOLID* s, float span, float extent) {
  const int32_t size = int32_t(extent + 7.0f) & ~7;
  const float along = (orientation == 0 || orientation == 2) ? extent - float(size) - span / 2.0f : span / 2.0f - extent;
  const int16_t offset = int16_t(int32_t(along));
  if (orientation < 2) {
    s->width = uint16_t(std::max(size, 0));
    s->boxLeft = offset;
  } else {
    s->height = uint16_t(std::max(size, 0));
    s->boxTop = offset;
  }
  gmGmkSolidBlock(s);
}

// The object must be a switch wall, as it is cast without a check, and its solid must be up to
// date. Segments are 32 long and laid from the moving edge backwards: for the box -68 to 36 the
// first centre is 36 - 16 = 20, then -12, -44 and -76.
int32_t gmGmkSwitchWallSegments(const GM_OBJ_WORK* o, GM_VEC3* first, GM_VEC3* step) {
  const GM_GMK_SWITCH_WALL* w = reinterpret_cast<const GM_GMK_SWITCH_WALL*>(o);
  const GM_SOLID& s = w->so.solid;
  *first = o->pos;
  *step = GM_VEC3{};
  switch (w->orientation) {
    case 0:
      first->x = o->pos.x + float(s.boxLeft) + float(s.width) - 16.0f;
      step->x = -32.0f;
      break;
    case 1:
      first->x = o->pos.x + float(s.boxLeft) + 16.0f;
      step->x = 32.0f;
      break;
    case 2:
      first->y = o->pos.y + float(s.boxTop) + float(s.height) - 16.0f;
      step->y = -32.0f;
      break;
    default:
      first->y = o->pos.y + float(s.boxTop) + 16.0f;
      step->y = 32.0f;
      break;
  }
  // Rounds up to whole segments: extent 100 gives 131 / 32, so 4, and extent 0 gives none.
  return int32_t((w->extent + 31.0f) * 0.03125f);
}

GM_OBJ_WORK* gmGmkSwitchWallCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // Without a record the wall is built as the first type, normal, on switch 0.
  const int32_t type = rec ? rec->type : kGmGmkSwitchWallFirst;
  if (type < kGmGmkSwitchWallFirst || type > kGmGmkSwitchWallLast) return nullptr;
  GM_GMK_SWITCH_WALL* w = gmGmkCreate<GM_GMK_SWITCH_WALL>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  const int32_t group = (type - kGmGmkSwitchWallFirst) / 4;  // 0: 249-252, 1: 253-256, 2: 257-260
  w->orientation = uint16_t((type - kGmGmkSwitchWallFirst) % 4);
  w->span = group == 0 ? 128.0f : (group == 1 ? 256.0f : 96.0f);
  const uint16_t thickness = group == 2 ? 24 : 32;

  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSwitchWallModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, kSwWallDepth);
  if (set && count > 1) gmModelCopy(&set[1], &w->model1);
  if (set && count > 2) gmModelCopy(&set[2], &w->model2);
  if (group == 2) {
    const SW_WALL_GEAR& g = kSwWallGears[w->orientation];
    w->so.stageFlags |= kGmGmkSwWallGear | (g.mirror ? kGmGmkSwWallMirror : 0u);
    w->gearBase = g.base;
    o->angle[2] = g.angle;
    const float z = gmDepthEntry(kSwWallDepth);
    w->gearPos = GM_VEC3{x + g.gx, y + g.gy, z};
    w->fixedPos = GM_VEC3{x + g.fx, y + g.fy, z};
    w->model2.drawFlagsA |= 0x20u;
  } else {
    w->so.stageFlags |= kGmGmkSwWallAnimated;
    if (w->model2.modelObj)
      gmModelLoadTexAnim(nullptr, &w->model2, 0, gmResSlot(kGmGmkSwitchWallMatSlot), nullptr, 0, 1, 1);
    o->cue = gsSndCueAlloc();
  }
  o->task->destroy = swWallDestroy;
  o->draw = swWallDraw;
  // Must be set before the switch is read below. The byte is signed, so negative numbers become 0,
  // and those too high become the last switch.
  w->number = rec ? std::clamp<int32_t>(int8_t(rec->param[0]), 0, kGmGmkSwitchCount - 1) : 0;

  const GM_GMK_SWITCH& sw = swWallSwitch(w);
  const bool extends = swWallExtending(w);
  // An on/off switch always counts as settled; an analog one only at the end that agrees with its
  // state, 0 with on or 1 with off. A settled wall starts fully out or fully in.
  const bool settled = !sw.analogFlag || (std::fabs(sw.analog) <= kSwWallEps && sw.on) ||
                       (std::fabs(sw.analog - 1.0f) <= kSwWallEps && !sw.on);
  if (settled)
    w->extent = extends ? w->span : 0.0f;
  else
    w->extent = extends ? w->span * (1.0f - sw.analog) : w->span * sw.analog;

  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.flags |= kSwWallSolidFlags;
  // The side across the movement stays fixed: -16 to 16 for the 32-thick walls, -16 to 8 for the
  // 24-thick ones. swWallTurnGear sets the side along it.
  if (w->orientation < 2) {
    s.height = thickness;
    s.boxTop = -16;
  } else {
    s.width = thickness;
    s.boxLeft = -16;
  }
  swWallTurnGear(w);
  o->dispFlags |= kSwWallDispFlag;
  w->so.stageFlags |= kSwWallNoSqueeze;

  // Only an analog switch can leave the wall part way, so a move started here never waits.
  if (w->extent == 0.0f || w->extent == w->span)
    swWallRest(w);
  else if (extends)
    swWallClose(w);
  else
    swWallOpen(w);
  return o;
}

// --- the co-op point (type 704) ---

namespace {

void coopPointDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    // Cleared only if it still names this object, so that an older point's end does not lose a
    // newer one.
    if (gCoopPoint == o->handle) gCoopPoint = {};
  }
  gmStageObjRelease(head);
}

}  // namespace

// The id is the signed first parameter, kept in a general word. A second point replaces the first
// in gCoopPoint, so lookups see the latest only.
GM_OBJ_WORK* gmGmkCoopPointCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  struct GM_GMK_COOP_POINT {
    GM_STAGE_OBJ_WORK so;
    GM_MODEL model;
  };
  GM_GMK_COOP_POINT* w =
      gmGmkCreate<GM_GMK_COOP_POINT>(rec, x, y, GM_GMK_CREATE{.moveSet = 0x2120u, .dispSet = kGmDispHidden});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  o->word[1].i = rec ? int8_t(rec->param[0]) : 0;
  o->main2 = gmObjNop;
  o->task->destroy = coopPointDestroy;
  gCoopPoint = o->handle;
  return o;
}

GM_OBJ_WORK* gmGmkCoopPoint() { return gmObjGet(gCoopPoint); }

// Returns 1 with the position, or 0 with point left untouched when there is no point or its id
// differs.
int gmGmkCoopPointFind(int32_t id, float point[2]) {
  const GM_OBJ_WORK* o = gmGmkCoopPoint();
  if (!o || o->word[1].i != id) return 0;
  point[0] = o->pos.x;
  point[1] = o->pos.y;
  return 1;
}
