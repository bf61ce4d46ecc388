/*
 * Runs the moving platforms of a stage and the small decorative pieces drawn from the same model
 * set. Creation decodes a placement record into a path, a solid and models; from then on landMain
 * places the platform each frame, publishes the step as its displacement, stretches it where
 * needed, notices a player standing on it and counts toward the drop. Swings and laps are computed
 * from a phase, usually taken from the stage's frame counter, while routes step from point to
 * point. Route points live in one shared holder, which is made when the first point is stored. The
 * zone's model set has to be registered through gmGmkLandBuild before the create functions can
 * take models from it.
 */
#include "game/gimmicks/machinery/gmGmkLand.h"

#include <cmath>
#include <cstring>

#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

// Stage flag: the depth layers were moved (placed layers pick their plane).
constexpr uint32_t kLandStageLayersMoved = 0x20000000;
constexpr uint32_t kLandOneWay = 0x1;  // solid attribute: landed on from above only
constexpr uint32_t kLandMoveFallGround = 0x400;
constexpr uint32_t kLandDispDepthSort = 0x400000;
constexpr float kLandRiseSolid = -3.5f;  // a route step rising faster is solid from below
// Phase units per frame, picked by the low two flag bits. A swing cycle has 1024 units, so speed 4
// takes 256 frames; a lap has 4096, so the same speed takes 1024 frames.
constexpr uint16_t kLandSpeeds[4] = {4, 2, 3, 5};

// Resource slots of the zone's set (-1: none): models, motions, texture
// animations (the textures follow the models).
struct LandZone {
  int32_t models, motions, texAnims;
  int8_t model[4];     // by variant
  int8_t motion[3];    // by variant 0..2, -1 none
  int8_t texAnim[3];
  int8_t extra[3][3];  // centre, left end, right end: model, motion, texture animation
};
// Indexed by zone number, so the order of the rows matters. Row 1 gives its motions only to the
// extra models, row 7 only to variants 0 to 2.
constexpr LandZone kLandZones[10] = {
    {1954, -1, -1, {0, 1, 0, 0}, {-1, -1, -1}, {-1, -1, -1}, {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
    {1956, 1958, 1959, {0, 1, 2, 3}, {-1, -1, -1}, {-1, -1, -1}, {{4, 0, 0}, {5, 1, 1}, {6, 2, 2}}},
    {1960, -1, -1, {0, 1, 2, 0}, {-1, -1, -1}, {-1, -1, -1}, {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
    {1963, 1965, 1966, {0, 1, 2, 3}, {-1, -1, -1}, {3, 4, 5}, {{4, -1, 0}, {5, -1, 1}, {6, -1, 2}}},
    {1967, -1, 1969, {0, 1, 2, 3}, {-1, -1, -1}, {0, 1, 2}, {{4, -1, 3}, {5, -1, 4}, {6, -1, 5}}},
    {1954, -1, -1, {0, 1, 0, 0}, {-1, -1, -1}, {-1, -1, -1}, {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
    {1954, -1, -1, {0, 1, 0, 0}, {-1, -1, -1}, {-1, -1, -1}, {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
    {1956, 1958, 1959, {0, 1, 2, 0}, {0, 1, 2}, {0, 1, 2}, {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
    {1960, -1, 1962, {0, 0, 1, 0}, {-1, -1, -1}, {-1, -1, -1}, {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
    {1963, -1, 1966, {0, 1, 0, 0}, {-1, -1, -1}, {-1, -1, -1}, {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
};

// A zone outside 0..9 falls back to row 0, so the table is never indexed out of range.
int32_t landZone() {
  const int32_t z = gmStageZone(gmStageNo);
  return z >= 0 && z < 10 ? z : 0;
}
const LandZone& landZoneRow() { return kLandZones[landZone()]; }

GM_GMK_ONE<GM_GMK_LAND_ROUTE> landRouteHolder;

GM_GMK_LAND* landOf(GM_OBJ_WORK* obj) { return gmGmkWork<GM_GMK_LAND>(obj); }
// Returned by reference, so a write through it reaches the object at once, while a copy such as pf
// in the callers does not see later changes.
uint32_t& landFlags(GM_GMK_LAND* w) { return w->so.obj.word[0].u; }
// Advanced only by landSwingPos, for a waiting platform that has been touched.
uint32_t& landTouchCount(GM_GMK_LAND* w) { return w->so.obj.word[1].u; }

GM_MODEL* landAttach(GM_OBJ_WORK* o, GM_MODEL* own, int32_t n) {
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(landZoneRow().models, &count);
  return gmGmkAttachModel(o, own, set, count, n, -1);
}

// The zone's motion or texture animation `n` bound to the model: a motion
// set looping, a texture animation from frame 0 with material animation 0.
void landBindMotion(GM_OBJ_WORK* o, GM_MODEL* m, int32_t n) {
  const int32_t slotNo = landZoneRow().motions;
  GM_RES_SLOT* slot = slotNo >= 0 && n >= 0 ? gmResSlot(slotNo) : nullptr;
  if (!m || !slot) return;
  gmModelLoadMotion(nullptr, m, 0, 0, slot, nullptr, 0, 64, 16);
  // gmGmkSetMotion works on the object, so it is called only for the object's own model and not
  // for the extra ones.
  if (m == o->model) gmGmkSetMotion(o, n, true);
}
void landBindTexAnim(GM_OBJ_WORK* o, GM_MODEL* m, int32_t slotNo, int32_t n) {
  GM_RES_SLOT* slot = slotNo >= 0 && n >= 0 ? gmResSlot(slotNo) : nullptr;
  if (!m || !slot) return;
  gmModelLoadTexAnim(nullptr, m, 0, slot, nullptr, n, 64, 16);
  if (m == o->model) gmObjSetTexAnim(o, 0);
  m->texAnimFrame = 0.0f;
}

// Variant 2 is solid from every side whatever its flags say.
bool landOneWay(const GM_GMK_LAND* w) { return !(w->so.obj.word[0].u & kGmGmkLandAllSides) && w->variant != 2; }

// Besides returning the depth, this can set or clear the object's layer flag: once the layers have
// moved, layer 1 sets it, layer 2 leaves it alone and the others clear it.
float landDepth(GM_GMK_LAND* w, uint32_t type) {
  if (type <= 98) return gmDepthEntry(2);
  GM_OBJ_WORK& o = w->so.obj;
  if ((gmStageFlags & kLandStageLayersMoved) && o.kind == kGmObjKindOther) {
    switch (gmEvtRecLayer(w->so.rec)) {
      case 1:
        o.flags |= kGmObjLayer1;
        return gmDepthEntry(22);
      case 2:
        return -48.0f;
      default:
        o.flags &= ~kGmObjLayer1;
        return gmDepthEntry(25);
    }
  }
  if (gmStageNo == 5 && gmEvtRecLayer(w->so.rec) == 0) return gmDepthEntry(25);
  return gmDepthEntry(22);
}

// The first two parameters are signed offsets and the last two unsigned sizes. This has to run
// before the models, the solid and the start phase are set up, because they read the variant,
// flags and path stored here.
void landInitPath(GM_GMK_LAND* w, uint32_t type, uint16_t flags, const uint8_t p[4]) {
  const int8_t p6 = int8_t(p[0]), p7 = int8_t(p[1]);
  const uint8_t p8 = p[2], p9 = p[3];
  const float x = w->so.initX, y = w->so.initY;
  w->variant = (type == 82 || type == 535) ? 1 : (type == 83 || type == 536) ? 2 : (type == 538 || type == 539) ? 3 : 0;
  uint32_t pf = 0;
  if (flags & 0x4) pf |= kGmGmkLandWaits;
  if (flags & 0x40) pf |= kGmGmkLandFalls;
  if (flags & 0x80) pf |= kGmGmkLandAllSides;
  w->speed = kLandSpeeds[flags & 3];
  const bool stretching = w->variant == 3;
  if (flags & 0x8) pf |= stretching ? kGmGmkLandStretchWaits : kGmGmkLandMirror;
  if (stretching) {
    // Bits 0x30 give 0, 256, 512 or 768: here a delay in frames, for the other variants a shift in
    // quarters of the 1024-unit swing cycle.
    w->stretchOffset = (flags & 0x30u) << 4;
  } else {
    w->phaseOffset = int16_t((flags & 0x30) << 4);
  }
  switch (type) {
    case 98:
    case 537:
      w->pathKind = kGmGmkLandLoop;
      // Rectangle parameters are stored at half size, so a width byte of 50 makes a lap 100 wide.
      w->rect[0] = int16_t(2 * p6);
      w->rect[1] = int16_t(2 * p7);
      w->rect[2] = int16_t(2 * p8);
      w->rect[3] = int16_t(2 * p9);
      break;
    case 538:
      w->pathKind = kGmGmkLandSwing;
      // The first parameter is the offset of the path's low edge and the third its full length.
      // With x = 1000, offset -32 and length 64 the centre is 1000 and the platform swings between
      // 968 and 1032.
      w->centre[0] = x + float(p6) + float(p8) * 0.5f;
      w->centre[1] = y;
      w->travel[0] = p8;
      w->stretch = float(p7);
      w->stretchSpeed = p9;
      break;
    case 539:
      w->pathKind = kGmGmkLandSwing;
      w->centre[0] = x;
      w->centre[1] = y + float(p7) + float(p9) * 0.5f;
      w->travel[1] = p9;
      w->stretch = float(p6);
      w->stretchSpeed = p8;
      break;
    case 540:
      w->pathKind = kGmGmkLandRoute;
      // A negative route number turns into a huge unsigned one, which the range checks in
      // landRoutePos reject.
      w->routeNo = uint32_t(int32_t(p6));
      // Replaces the table speed chosen above, as a route counts its speed in half units per
      // frame: 4 moves it 2.0. That leaves flag bit 0x1 free to mean stopping at the end.
      w->speed = uint16_t(p7);
      if (flags & 0x1) pf |= kGmGmkLandStopAtEnd;
      break;
    default:
      w->pathKind = kGmGmkLandSwing;
      w->centre[0] = x + float(p6) + float(p8) * 0.5f;
      w->centre[1] = y + float(p7) + float(p9) * 0.5f;
      w->travel[0] = p8;
      w->travel[1] = p9;
      break;
  }
  // Stored in one go at the end, replacing the whole word; landOneWay and the start phase read it
  // afterwards.
  landFlags(w) = pf;
}

// Width, height and top of the solid by variant and zone.
void landInitSolid(GM_GMK_LAND* w) {
  const int32_t zone = landZone();
  const bool newZones = zone <= 4;
  GM_SOLID& s = w->so.solid;
  s.owner = &w->so.obj;
  int32_t width = 48, height = 24, top = -17, left = 0;
  switch (w->variant) {
    case 0:
      width = newZones ? 56 : 48;
      top = newZones ? -21 : -17;
      break;
    case 1:
      width = newZones ? 88 : 80;
      top = newZones ? -21 : -17;
      break;
    case 2:
      width = zone == 8 ? 24 : 64;
      height = zone == 8 ? 32 : 64;
      top = zone == 8 ? -15 : -31;
      break;
    default:
      width = (zone == 0 || zone == 3) ? 56 : zone == 1 ? 64 : 48;
      top = zone == 1 ? -21 : -17;
      break;
  }
  left = w->variant == 2 ? (zone == 8 ? -12 : -32) : -(width / 2);
  const bool oneWay = landOneWay(w);
  s.attribute = oneWay ? kLandOneWay : 0;
  // A platform landed on only from above needs just a thin strip: a box of height 24 at -17
  // becomes height 8 at -16.
  if (oneWay && w->variant != 2) {
    height = 8;
    top += 1;
  }
  s.width = uint16_t(width);
  s.height = uint16_t(height);
  s.boxLeft = int16_t(left);
  s.boxTop = int16_t(top);
  gmGmkSolidBlock(&s);
  if (w->variant == 2) {
    // The map box of a falling block: its own edges (left, top, right,
    // bottom), so the block lands on its bottom rather than on a box that
    // lies beside and below it.
    int16_t* b = w->so.obj.mapBox;
    // These edges match the solid set above: top -15 plus height 32 gives bottom 17, and top -31
    // plus height 64 gives bottom 33.
    if (zone == 8) {
      b[0] = -12, b[1] = -15, b[2] = 12, b[3] = 17;
    } else {
      b[0] = -32, b[1] = -31, b[2] = 32, b[3] = 33;
    }
  }
  // Only the size is fixed here; landStretch moves this strip to the right edge whenever it
  // changes the width.
  if (w->variant == 3) {
    GM_SOLID& e = w->endSolid;
    e.owner = &w->so.obj;
    e.attribute = s.attribute;
    e.width = 8;
    e.height = s.height;
    e.boxLeft = 0;
    e.boxTop = s.boxTop;
    gmGmkSolidBlock(&e);
  }
  // The unstretched width, from which landStretch works out each frame's width, so rounding does
  // not build up.
  w->baseWidth = float(width);
}

// 1024 phase units make a full 65536-unit turn, so phase 0x100 is a quarter turn, where the sine
// peaks.
float landSin(uint32_t phase) { return qxSinAngle(QX_ANGLE(phase * 64u)); }

// Three clocks are possible: the stage frame, which keeps platforms in step no matter when they
// were created; a fixed start phase while waiting for a touch; and the platform's own count after
// it.
void landSwingPos(GM_GMK_LAND* w, float* x, float* y) {
  uint32_t phase;
  const uint32_t pf = landFlags(w);
  if (!(pf & kGmGmkLandWaits)) {
    phase = (uint32_t(gmStageFrame) * w->speed + w->startPhase) & 0x3ff;
  } else if (!(pf & kGmGmkLandTouched)) {
    phase = w->startPhase & 0x3ff;
  } else {
    // The phase is taken before the count goes up, so the first moving frame still gives the start
    // phase and the platform does not jump.
    phase = (landTouchCount(w) * w->speed + w->startPhase) & 0x3ff;
    // Wrapping at 1024 is harmless, because the phase is reduced modulo 1024 after the
    // multiplication.
    landTouchCount(w) = (landTouchCount(w) + 1) & 0x3ff;
  }
  const float s = landSin(phase);
  // The mirror flag shifts x by half a turn and leaves y alone, so a diagonal swing runs along the
  // other diagonal.
  const float sx = (pf & kGmGmkLandMirror) ? qxSinAngle(QX_ANGLE(phase * 64u + 0x8000u)) : s;
  *x = w->centre[0] + float(w->travel[0] >> 1) * sx;
  *y = w->centre[1] + float(w->travel[1] >> 1) * s;
}

// Turns the phase into a distance d along the perimeter P, then finds the side that d falls on.
// With W = 100 and H = 50, P is 300: phase 1024 gives d = 75 on the top side, and phase 2048 gives
// d = 150, the lower right corner.
void landLoopPos(GM_GMK_LAND* w, float* x, float* y) {
  const int32_t ox = w->rect[0], oy = w->rect[1], W = w->rect[2], H = w->rect[3];
  const int32_t P = 2 * (W + H);
  if (P == 0) {
    *x = w->so.initX + float(ox);
    *y = w->so.initY + float(oy);
    return;
  }
  const uint32_t frame = uint32_t(gmStageFrame);
  // A lap is 4096 units. A speed of 0 runs at 4 units per frame, with the start phase rounded down
  // to a multiple of 4.
  const uint32_t phase =
      w->speed ? (frame * w->speed + w->startPhase) & 0xfff : (((w->startPhase >> 2) + frame) * 4u) & 0xffc;
  const int32_t d = int32_t(int64_t(phase) * P / 4096);
  int32_t px, py;
  // Unmirrored, the lap goes right along the top, down the right side, left along the bottom and
  // up the left side. The mirrored branch reflects x within the rectangle, which reverses the
  // direction.
  if (!(landFlags(w) & kGmGmkLandMirror)) {
    if (d <= W) {
      px = ox + d, py = oy;
    } else if (d <= W + H) {
      px = ox + W, py = oy + d - W;
    } else if (d <= 2 * W + H) {
      px = ox + 2 * W + H - d, py = oy + H;
    } else {
      px = ox, py = oy + P - d;
    }
  } else {
    if (d <= W) {
      px = ox + W - d, py = oy;
    } else if (d <= W + H) {
      px = ox, py = oy + d - W;
    } else if (d <= 2 * W + H) {
      px = ox + d - W - H, py = oy + H;
    } else {
      px = ox + W, py = oy + P - d;
    }
  }
  *x = w->so.initX + float(px);
  *y = w->so.initY + float(py);
}

// Returns the current position unless a step is made, so a waiting platform, or one whose route
// has fewer than two points, stays where it is.
void landRoutePos(GM_GMK_LAND* w, float* x, float* y) {
  GM_OBJ_WORK& o = w->so.obj;
  *x = o.pos.x;
  *y = o.pos.y;
  GM_SOLID& s = w->so.solid;
  // Restored on every call, because the end of this function drops the attribute for a fast rise
  // and that must last only as long as the rise does.
  if (landOneWay(w)) s.attribute |= kLandOneWay;
  GM_GMK_LAND_ROUTE* h = landRouteHolder.get();
  if (w->arrived) {
    if (const GM_VEC3* last = h && w->routeNo < 8 && h->route[w->routeNo].count
                                  ? gmGmkLandRoutePoint(int32_t(w->routeNo), int32_t(h->route[w->routeNo].count - 1))
                                  : nullptr) {
      *x = last->x;
      *y = last->y;
    }
    return;
  }
  const uint32_t pf = landFlags(w);
  if ((pf & kGmGmkLandWaits) && !(pf & kGmGmkLandTouched)) return;
  if (!h || w->routeNo >= kGmGmkLandRoutes || h->route[w->routeNo].count <= 1) return;
  const uint32_t count = h->route[w->routeNo].count;
  const GM_VEC3* target = gmGmkLandRoutePoint(int32_t(w->routeNo), int32_t(w->routeIndex));
  if (!target) return;
  const float step = float(w->speed) * 0.5f;
  const float dx = target->x - o.pos.x, dy = target->y - o.pos.y;
  // Snaps to the point when it is within one step, so the platform never overshoots. A distance of
  // zero always ends here too, which keeps the division by len below from dividing by zero.
  if (step * step >= dx * dx + dy * dy) {
    *x = target->x;
    *y = target->y;
    uint32_t& f = landFlags(w);
    // Without the stop flag the platform shuttles: on a three-point route it aims at 0, 1, 2, 1,
    // 0, 1 and so on. The backward flag is set at the last point and cleared at point 0, so the
    // unsigned index never goes below zero.
    if (w->routeIndex >= count - 1) {
      if (f & kGmGmkLandStopAtEnd) {
        w->arrived = 1;
      } else if (w->routeIndex > 0) {
        f |= kGmGmkLandBackward;
        w->routeIndex -= 1;
      }
    } else {
      if (w->routeIndex == 0) f &= ~kGmGmkLandBackward;
      w->routeIndex = (f & kGmGmkLandBackward) ? w->routeIndex - 1 : w->routeIndex + 1;
    }
    return;
  }
  const float len = std::sqrt(dx * dx + dy * dy);
  const float sx = dx / len * step, sy = dy / len * step;
  *x = o.pos.x + sx;
  *y = o.pos.y + sy;
  // Negative y is up. Going straight up, speed 8 steps -4.0 and makes the platform solid from
  // below, while speed 7 steps exactly -3.5 and does not.
  if (sy < kLandRiseSolid && landOneWay(w)) s.attribute &= ~kLandOneWay;
}

void landMove(GM_GMK_LAND* w) {
  GM_OBJ_WORK& o = w->so.obj;
  float x = o.pos.x, y = o.pos.y;
  switch (w->pathKind) {
    case kGmGmkLandSwing:
      // With no travel on either axis the platform keeps its current position.
      if (w->travel[0] || w->travel[1]) landSwingPos(w, &x, &y);
      break;
    case kGmGmkLandLoop:
      if (w->rect[2] || w->rect[3]) landLoopPos(w, &x, &y);
      break;
    default:
      landRoutePos(w, &x, &y);
      break;
  }
  // The displacement has to be taken before the position is overwritten, as it is what carries the
  // riders.
  o.moveDisp.x = x - o.pos.x;
  o.moveDisp.y = y - o.pos.y;
  o.moveDisp.z = 0.0f;
  o.pos.x = x;
  o.pos.y = y;
}

void landStretch(GM_GMK_LAND* w) {
  GM_OBJ_WORK& o = w->so.obj;
  const uint32_t pf = landFlags(w);
  // Until the touch the scale is left as it was. Phase 0x300 is the low point of the wave at
  // stretch speed 1, so there the stretch grows smoothly from scale 1.
  if (pf & kGmGmkLandStretchWaits) {
    if (!(pf & kGmGmkLandTouched)) {
      w->stretchPhase = 0x300;
      return;
    }
    w->stretchPhase += 1;
  } else {
    // A wrap below zero does no harm, since only the low ten bits of the product are used.
    w->stretchPhase = int32_t(uint32_t(gmStageFrame) - w->stretchOffset);
  }
  const uint32_t a = ((w->stretchSpeed * uint32_t(w->stretchPhase)) & 0x3ff) * 64u;
  const float t = float(a) / 32767.0f;
  // A triangle wave from 0 to 1: it starts at 0.5, reaches 1 at a = 0x4000, falls to 0 at 0xc000
  // and climbs back to 0.5. The scale therefore runs between 1 and the stretch factor; with a
  // factor of 3, a wave of 0.5 gives scale 2.
  const float wave = a <= 0x4000 ? t + 0.5f : a <= 0xc000 ? 1.5f - t : t - 1.5f;
  const float prevScale = o.scale.x;
  const float scale = wave * (w->stretch - 1.0f) + 1.0f;
  o.scale.x = scale;
  // A base width of 48 at scale 2 gives 112, so the solid starts at -56 and the end strip, 8 wide,
  // covers 48 to 56, flush with the right edge.
  const int32_t width = int32_t(w->baseWidth * scale + 16.0f);
  GM_SOLID& s = w->so.solid;
  s.width = uint16_t(width);
  s.boxLeft = int16_t(-(width >> 1));
  w->endSolid.boxLeft = int16_t((width >> 1) - 8);
  // Lent again for the new width; a solid too wide for the shape keeps none.
  s.heights = nullptr;
  gmGmkSolidBlock(&s);
  for (GM_OBJ_WORK* po : gmPlayerObjects) {
    if (!po || gmObjGet(po->rideOn) != &o) continue;
    // The rider's distance from the centre grows with the platform: 20 units at scale 2 become 21
    // at scale 2.1. A previous scale of 0 has no usable ratio, so the rider is put at the centre.
    float l = prevScale != 0.0f ? (po->pos.x - o.pos.x) / prevScale * scale : 0.0f;
    const float half = float(width) / 2.0f;
    // A rider whose box lies wholly past either edge is pulled half a unit back toward the
    // platform.
    if (l <= -(float(po->mapBox[2]) + half)) {
      l += 0.5f;
    } else if (l >= half - float(po->mapBox[0])) {
      l -= 0.5f;
    }
    // The ride step adds the platform's own move on top.
    po->rideDisp.x += o.pos.x + l - po->pos.x - o.moveDisp.x;
  }
}

// Takes over from landMain for a dropped variant 2 block. Once the block is on the ground it turns
// map collision off again and unhooks itself, so it stays where it landed.
void landFallLand(GM_OBJ_WORK* obj) {
  if (!(obj->moveFlags & kGmMoveGround)) return;
  obj->moveFlags |= kGmMoveNoMap;
  obj->main2 = nullptr;
}

void landMain(GM_OBJ_WORK* obj) {
  GM_GMK_LAND* w = landOf(obj);
  // Path movement ends once the fall count is full; from then on gravity moves the platform.
  if (w->fall < kGmGmkLandFallDelay) landMove(w);
  // Has to follow landMove, because the rider correction uses this frame's position and
  // displacement.
  if (w->variant == 3) landStretch(w);
  GM_OBJ_WORK* rider = gmObjGet(w->so.solid.rider);
  // Both links must agree: the solid names the player as its rider and the player names this
  // object as what it rides. The touched flag is not cleared here when the player leaves.
  if (rider && rider->kind == kGmObjKindPlayer && gmObjGet(rider->rideOn) == obj) {
    landFlags(w) |= kGmGmkLandTouched;
    // Only the drawing shifts by one unit under a rider; the solid stays in place.
    obj->drawOffset.y = (obj->dispFlags & kGmDispMirrorY) ? -1.0f : 1.0f;
  }
  const uint32_t pf = landFlags(w);
  if ((pf & kGmGmkLandTouched) && (pf & kGmGmkLandFalls) && w->fall < kGmGmkLandFallDelay) {
    // Counting goes on even if the player steps off. The test above requires a count below the
    // delay, so the switch to falling happens exactly once, on the 30th count.
    if (++w->fall == kGmGmkLandFallDelay) {
      obj->fallSpeedMax = kGmGmkLandFallCap;
      // Only variant 2 gets map collision and can land. The others lose their step function, so
      // landMain no longer runs for them while they fall.
      obj->moveFlags &= ~kGmMoveNoMoveCb;
      obj->moveFlags |= kGmMoveGravity;
      if (w->variant == 2) {
        obj->moveFlags &= ~kGmMoveNoMap;
        obj->moveFlags |= kLandMoveFallGround;
        obj->main2 = landFallLand;
      } else {
        obj->main2 = nullptr;
      }
    }
  }
}

// The stretching variant's right end takes part every frame.
void landEndSolidRegister(GM_OBJ_WORK* obj) {
  // An object about to be killed must not put its solid back into the lists, since the solid lives
  // inside the object's own work.
  if (obj->flags & (kGmObjKill | kGmObjKillNext)) return;
  gmSolidRegister(&landOf(obj)->endSolid);
}

void landDraw(GM_OBJ_WORK* obj) {
  GM_GMK_LAND* w = landOf(obj);
  const bool zone1 = landZone() == 1;
  const float L = zone1 ? 112.0f : 96.0f, E = zone1 ? 12.0f : 16.0f;
  const float scale = obj->scale.x;
  if (obj->model && scale != 0.0f) {
    // The end pieces take E each from a total length of 64 x scale, and the middle model fills the
    // rest. Dividing by scale undoes the object's own scaling: at scale 2 with E = 16 and L = 96
    // the factor is 0.5, which the object scale brings back to 1. It must be set before gmObjDraw.
    qxMatrixScaling(reinterpret_cast<QX_MATRIX*>(&obj->model->postMatrix), (scale * 64.0f - 2.0f * E) / scale / L,
                    1.0f, 1.0f);
  }
  gmObjDraw(obj);
  // The ends sit E inside the edges, so at scale 2 with E = 16 they are 48 either side of the
  // centre. They are drawn at scale one and keep their shape while the middle stretches.
  const float xs[3] = {obj->pos.x, obj->pos.x - 32.0f * scale + E, obj->pos.x + 32.0f * scale - E};
  const GM_VEC3 one{1.0f, 1.0f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    if (!w->extraOn[i]) continue;
    const GM_VEC3 at{xs[i] + obj->drawOffset.x, obj->pos.y + obj->drawOffset.y, obj->pos.z + obj->drawOffset.z};
    uint32_t flags = gmObjIsPaused(obj) ? 0x4001004u : 0x4000004u;
    if (obj->dispFlags & kGmDispHidden) flags |= kGmDispHidden;
    gmModelDraw(&at, &w->extra[i], obj->angle, &one, &flags);
  }
}

// Used only by the stretching variant. The extra models and the solid list entries are let go
// first, because both belong to the work that gmStageObjRelease then gives up.
void landDestroy(GS_TASK_HEAD* head) {
  GM_OBJ_WORK* obj = static_cast<GM_OBJ_WORK*>(head->extra);
  if (obj) {
    GM_GMK_LAND* w = landOf(obj);
    for (int i = 0; i < 3; ++i)
      if (w->extraOn[i]) gmModelReleaseAnims(&w->extra[i]);
    gmSolidListsForget(obj);
  }
  gmStageObjRelease(head);
}

void landInitExtras(GM_GMK_LAND* w) {
  const LandZone& z = landZoneRow();
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(z.models, &count);
  GM_OBJ_WORK* o = &w->so.obj;
  for (int i = 0; i < 3; ++i) {
    const int32_t n = z.extra[i][0];
    // A missing or unbuilt model just leaves its piece switched off; landDraw and landDestroy both
    // check extraOn.
    if (!set || n < 0 || n >= count || !(set[n].flags & (kGmModelBuilt | kGmModelBuilding))) continue;
    gmModelCopy(&set[n], &w->extra[i]);
    w->extraOn[i] = true;
    if (z.extra[i][1] >= 0) landBindMotion(o, &w->extra[i], z.extra[i][1]);
    if (z.extra[i][2] >= 0) landBindTexAnim(o, &w->extra[i], z.texAnims, z.extra[i][2]);
  }
  o->draw = landDraw;
  o->task->destroy = landDestroy;
  o->dispFlags |= kGmDispPostMatrix;
  // A starting value only; landDraw recomputes it before each draw unless the scale is 0.
  if (o->model) qxMatrixScaling(reinterpret_cast<QX_MATRIX*>(&o->model->postMatrix), 0.3f, 1.0f, 1.0f);
}

GM_GMK_CREATE landCreateFlags() {
  GM_GMK_CREATE c;
  c.priority = kGmGmkCarrierPriority;
  c.objSet = kGmObjDefeated;
  c.dispSet = kLandDispDepthSort;
  return c;
}

void landRouteDestroy(GS_TASK_HEAD* head) {
  // Forgotten before the release, so that landRouteHolder.get() cannot hand out a holder that is
  // gone.
  landRouteHolder.forget(static_cast<GM_OBJ_WORK*>(head->extra));
  gmStageObjRelease(head);
}

// Where a decorated piece's texture animation starts, so that all such
// pieces run in step: L x frac(frame counter x speed / L), L the material
// animation's length.
float landDecoFrame(const GM_MODEL* m) {
  if (!m->motion) return 0.0f;
  const float L = kyMatAnimLastFrame(m->motion) - kyMatAnimFirstFrame(m->motion);
  if (L <= 0.0f) return 0.0f;
  // Takes the fractional part of the loops played so far: at frame 250 with speed 1 and L = 100, t
  // is 2.5 and the start frame is 50.
  const float t = float(gmStageFrame) * m->texAnimSpeed / L;
  return L * (t - std::floor(t));
}

// The spinning and the animated pieces: a carrier-priority object with a
// model of the set and no solid.
struct LandPiece {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};
GM_OBJ_WORK* landPieceCreate(GM_EVT_REC* rec, float x, float y, uint32_t dispSet, int32_t model, float z) {
  GM_GMK_CREATE c = landCreateFlags();
  c.dispSet |= dispSet;
  LandPiece* w = gmGmkCreate<LandPiece>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  landAttach(o, &w->model, model);
  o->pos.z = z;
  return o;
}

// Here word[0] holds the turn per frame, not platform flags. The 16-bit angle wraps by itself
// after a full turn.
void landSpinStep(GM_OBJ_WORK* obj) { obj->angle[2] = uint16_t(obj->angle[2] + uint16_t(obj->word[0].i)); }

}  // namespace

int32_t gmGmkLandModelSlot(int32_t zone) { return kLandZones[zone >= 0 && zone < 10 ? zone : 0].models; }

void gmGmkLandBuild() {
  const int32_t slot = landZoneRow().models;
  GM_RES_SLOT* models = gmResSlot(slot);
  if (!models || !models->data) return;
  gmModelSetRegisterSlot(slot, 0);
}

// Releases only a set that is actually kept, so it does nothing if gmGmkLandBuild found no data.
void gmGmkLandRelease() {
  const int32_t slot = landZoneRow().models;
  if (gmModelSetKept(slot)) gmModelSetReleaseSlot(slot);
}

// Finds the phase at which the swing passes the placement position, judged on the longer axis,
// with y winning a tie. A waiting platform skips the search and uses only its phase offset.
uint32_t gmGmkLandSwingStart(const GM_GMK_LAND* w, float placeX, float placeY, uint32_t pf) {
  if (!w->travel[0] && !w->travel[1]) return 0;
  if (pf & kGmGmkLandWaits) return uint32_t(-w->phaseOffset) & 0x3fff;
  const bool alongY = w->travel[1] >= w->travel[0];
  const float centre = alongY ? w->centre[1] : w->centre[0];
  const float half = float((alongY ? w->travel[1] : w->travel[0]) >> 1);
  const float place = alongY ? placeY : placeX;
  uint32_t p = 0x100;
  // Between phases 0x300 and 0x100 the sine climbs from -1 to 1, so the first position beyond the
  // placement is the match; a platform placed at its centre gets a phase around 0x200. If nothing
  // matches, the far end at 0x100 is used.
  for (uint32_t q = 0x300; q >= 0x104; q -= 4) {
    if (centre + half * landSin(q) > place) {
      p = q;
      break;
    }
  }
  return (p - uint32_t(int32_t(w->phaseOffset))) & 0x3fff;
}

// Finds which side of the rectangle the placement lies on and its distance along the lap. With W =
// 100, H = 50, ox = -25 and oy = 0 the distance is 25 of 300, so the phase is 341 and an
// unmirrored lap passes the placement there.
uint32_t gmGmkLandLoopStart(const GM_GMK_LAND* w) {
  const int32_t ox = w->rect[0], oy = w->rect[1], W = w->rect[2], H = w->rect[3];
  if (!W && !H) return 0;
  const int32_t P = 2 * (W + H);
  int32_t d0;
  if (oy == 0) {
    d0 = std::abs(ox);
  } else if (ox == 0) {
    d0 = P - std::abs(oy);
  } else if (ox + W == 0) {
    d0 = std::abs(oy) + W;
  } else {
    d0 = P - H - std::abs(ox);
  }
  return uint32_t(d0 * 4096 / P);
}

GM_OBJ_WORK* gmGmkLandCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_LAND* w = gmGmkCreate<GM_GMK_LAND>(rec, x, y, landCreateFlags());
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  // Without a record this is a plain variant 0 platform with no travel, so it stands still.
  const uint32_t type = rec ? rec->type : 81;
  static const uint8_t kNoParams[4] = {};
  landInitPath(w, type, rec ? rec->flags : 0, rec ? rec->param : kNoParams);
  const LandZone& z = landZoneRow();
  landAttach(o, &w->model, z.model[w->variant]);
  // The motion and texture animation tables have only three entries, so variant 3 must not index
  // them; its animations come with the extra models.
  if (w->variant < 3) {
    landBindMotion(o, o->model, z.motion[w->variant]);
    landBindTexAnim(o, o->model, z.texAnims, z.texAnim[w->variant]);
  }
  o->pos.z = landDepth(w, type);
  landInitSolid(w);
  o->main2 = landMain;
  if (w->pathKind == kGmGmkLandSwing) {
    w->startPhase = gmGmkLandSwingStart(w, x, y, landFlags(w));
  } else if (w->pathKind == kGmGmkLandLoop) {
    w->startPhase = gmGmkLandLoopStart(w);
    // A lap can carry the platform well away from its placement, so its view margin is widened.
    if (w->rect[2] || w->rect[3]) o->viewMargin = int16_t(o->viewMargin + 256);
  }
  if (w->variant == 3) {
    landInitExtras(w);
    w->endSolid.owner = o;
    o->collide = landEndSolidRegister;
  }
  // landStretch reads the old scale before it writes the new one, so it needs a valid value from
  // the start.
  o->scale.x = 1.0f;
  return o;
}

GM_OBJ_WORK* gmGmkLandRouteCreate(GM_EVT_REC* rec, float, float, int32_t) {
  // Only one holder may live at a time; a second request gets null and leaves the first untouched.
  if (landRouteHolder.get()) return nullptr;
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  c.dispSet = kGmDispHidden;
  GM_GMK_LAND_ROUTE* h = gmGmkCreate<GM_GMK_LAND_ROUTE>(rec, 0.0f, 0.0f, c);
  if (!h) return nullptr;
  GM_OBJ_WORK* o = &h->so.obj;
  o->main2 = nullptr;
  o->draw = nullptr;
  o->task->destroy = landRouteDestroy;
  landRouteHolder.set(h);
  return o;
}

// Makes no object: the point goes into the shared holder and the function returns null even on
// success.
GM_OBJ_WORK* gmGmkLandRoutePointCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  if (!rec) return nullptr;
  rec->x = 255;
  gmGmkLandRouteSetPoint(int8_t(rec->param[0]), int8_t(rec->param[1]), GM_VEC3{x, y, 0.0f});
  return nullptr;
}

GM_GMK_LAND_ROUTE* gmGmkLandRouteHolder() { return landRouteHolder.get(); }

int32_t gmGmkLandRouteSetPoint(int32_t route, int32_t index, const GM_VEC3& point) {
  if (route < 0 || route >= kGmGmkLandRoutes || index < 0 || index >= kGmGmkLandRoutePoints) return 0;
  if (!landRouteHolder.get()) {
    static const uint8_t kNone[4] = {};
    // The spawn is expected to register the holder through gmGmkLandRouteCreate, so it is fetched
    // again below and the call gives up if there is still none.
    gmEvtSpawnObj(kGmGmkLandRouteType, 0.0f, 0.0f, 0, kNone, 0);
  }
  GM_GMK_LAND_ROUTE* h = landRouteHolder.get();
  if (!h) return 0;
  GM_GMK_LAND_ROUTE::Route& r = h->route[route];
  r.point[index] = point;
  // The count is the highest stored index plus one, so points may arrive in any order. Storing
  // point 3 first already makes the count 4.
  if (uint32_t(index) >= r.count) r.count = uint32_t(index) + 1;
  return 1;
}

// The pointer leads into the holder itself and is valid only while the holder lives.
const GM_VEC3* gmGmkLandRoutePoint(int32_t route, int32_t index) {
  GM_GMK_LAND_ROUTE* h = landRouteHolder.get();
  if (!h || route < 0 || route >= kGmGmkLandRoutes || index < 0 || index >= kGmGmkLandRoutePoints) return nullptr;
  if (uint32_t(index) >= h->route[route].count) return nullptr;
  return &h->route[route].point[index];
}

GM_OBJ_WORK* gmGmkLandSpinCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* o = landPieceCreate(rec, x, y, 0, 2, gmDepthEntry(2) - 8.0f);
  if (!o) return nullptr;
  const int32_t p6 = rec ? int8_t(rec->param[0]) : 0;
  // The parameter is in tenths of 256 angle units per frame: 10 gives 256, a full turn in 256
  // frames, and a negative value turns the other way.
  o->word[0].i = int16_t((p6 * 256) / 10);
  o->main2 = landSpinStep;
  return o;
}

GM_OBJ_WORK* gmGmkLandDecoCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* o = landPieceCreate(rec, x, y, kGmDispLoop, 3, gmDepthEntry(2) - 16.0f);
  if (!o) return nullptr;
  const uint32_t type = rec ? rec->type : kGmGmkLandDecoType;
  if (type == kGmGmkLandDecoTurnedType) o->angle[2] = 0xc000;
  // The sum wraps in 16 bits: a turned piece at 0xc000 with this flag ends up at 0x4000.
  if (rec && (rec->flags & 0x1)) o->angle[2] = uint16_t(o->angle[2] + 0x8000);
  if (o->model) {
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkLandDecoAnimSlot)) {
      gmModelLoadTexAnim(nullptr, o->model, 0, slot, nullptr, 0, 64, 16);
      gmObjSetTexAnim(o, 0);
    }
    const int32_t p6 = rec ? int8_t(rec->param[0]) : 0;
    // The speed is given in tenths, so 5 means 0.5, and 0 keeps the speed the model already has.
    // It must be set before landDecoFrame, which uses it to find the start frame.
    if (p6 != 0) o->model->texAnimSpeed = float(p6) / 10.0f;
    o->model->texAnimFrame = landDecoFrame(o->model);
  }
  return o;
}
