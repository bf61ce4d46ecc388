#include "game/objects/gmSolid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjWork.h"
#include "game/objects/gmResTable.h"
#include "graphics/qxMath.h"

namespace {
// A solid's height profile: a cell's attribute and angle, and the distance
// inside one cell.
uint32_t gmSolidProfileAttr(const GM_SOLID* solid, int cellIndex);
uint16_t gmSolidProfileAngle(const GM_SOLID* solid, int cellIndex);
float gmSolidProfileCell(const GM_MAP_PROBE* probe, const GM_SOLID* solid);
float gmSolidTurnedProbe(const GM_SOLID* solid, const GM_MAP_PROBE* probe);

template <typename T>
void solidProfileRelease(T*& profile, GM_RES_SLOT*& slot, bool borrowed) {
  if (profile) gmResGiveBack(slot, profile, borrowed);
  profile = nullptr;
  slot = nullptr;
}
}  // namespace

void gmSolidProfilesRelease(GM_SOLID* solid) {
  solidProfileRelease(solid->heights, solid->heightsSlot, (solid->flags & kGmSolidHeightsBorrowed) != 0);
  solidProfileRelease(solid->angles, solid->anglesSlot, (solid->flags & kGmSolidAnglesBorrowed) != 0);
  solidProfileRelease(solid->attrs, solid->attrsSlot, (solid->flags & kGmSolidAttrsBorrowed) != 0);
}

// --- lists ---

namespace {

// Cells of 64 x 64 units, folded into 1024 slots: for each slot, the bits
// of the active solids whose reach (box plus the probe margin) touches it.
// A probe walks only the bits of its slot, in list order, so results and
// ride links come out as a walk over the whole list gives them.
constexpr int kSolidSlots = 1024;
constexpr int kSolidWords = (kGmSolidMax + 63) / 64;
constexpr float kSolidCellUnits = 64.0f;
constexpr int kSolidCellsMax = 8;  // cells on an axis beyond which a solid goes into every slot

// Beside each listed solid, the object that owned it when it was
// registered: a solid switched off by clearing its owner is still listed
// until the lists turn, and must still leave them when that object goes.
struct SolidLists {
  GM_SOLID* reg[kGmSolidMax];
  GM_SOLID* active[kGmSolidMax];
  const GM_OBJ_WORK* regOwner[kGmSolidMax];
  const GM_OBJ_WORK* activeOwner[kGmSolidMax];
  uint8_t regCount;
  int activeCount;
  bool slotsStale;
  int followFrom;  // where the search for the next solid registered again starts
  int32_t slotCells[kGmSolidMax][4];  // per active solid: the cells its bits were set in
  // Per active solid, side by side for one pass over them all: the box
  // within which a probe point may be within its widest reach (24 units
  // round its box; round any turn of it for a turned solid). Made with the
  // slots, and again for a solid registered again.
  float reachLeft[kGmSolidMax], reachTop[kGmSolidMax], reachRight[kGmSolidMax], reachBottom[kGmSolidMax];
  uint64_t slots[kSolidSlots][kSolidWords];
  // The slots the last build set bits in, so that the next one clears only
  // those; all of them after a solid went into every slot.
  uint16_t slotsSet[kSolidSlots];
  int slotsSetCount;
  bool slotsAllSet;
};
SolidLists solidLists;

int solidCell(float v) {
  return gmMapFloorInt(v * (1.0f / kSolidCellUnits));
}

int solidSlotAt(int cx, int cy) {
  return int((uint32_t(cx) * 0x9E3779B1u + uint32_t(cy) * 0x85EBCA77u) >> 22) & (kSolidSlots - 1);
}

// The square round every turn of a solid's box: any turn stays within the
// box's farthest corner from its position.
void solidTurnSquare(const GM_SOLID* s, float* x0, float* y0, float* x1, float* y1) {
  const float dx = std::max(std::fabs(float(s->left)), std::fabs(float(s->left + s->width)));
  const float dy = std::max(std::fabs(float(s->top)), std::fabs(float(s->top + s->height)));
  const float reach = std::sqrt(dx * dx + dy * dy) + 1.0f;
  *x0 = s->pos[0] - reach;
  *x1 = s->pos[0] + reach;
  *y0 = s->pos[1] - reach;
  *y1 = s->pos[1] + reach;
}

// The cells holding every point within reach of the solid (its box, or for
// a turned solid the circle of its farthest corner, plus the probe margin).
// False, with every cell named, when they are too many or not numbers: the
// solid then goes into every slot.
bool solidSlotCells(const GM_SOLID* s, int32_t cells[4]) {
  float x0 = float(int(s->pos[0])) + float(s->left);
  float y0 = float(int(s->pos[1])) + float(s->top);
  float x1 = x0 + float(s->width);
  float y1 = y0 + float(s->height);
  if (s->flags & kGmSolidTurned) solidTurnSquare(s, &x0, &y0, &x1, &y1);
  cells[0] = solidCell(x0 - 25.0f);
  cells[1] = solidCell(y0 - 25.0f);
  cells[2] = solidCell(x1 + 25.0f);
  cells[3] = solidCell(y1 + 25.0f);
  if (int64_t(cells[2]) - cells[0] >= kSolidCellsMax || int64_t(cells[3]) - cells[1] >= kSolidCellsMax ||
      !(x0 == x0) || !(y0 == y0)) {
    cells[0] = cells[1] = INT32_MIN;
    cells[2] = cells[3] = INT32_MAX;
    return false;
  }
  return true;
}

// The widest reach a probe uses.
constexpr float kSolidReachMax = 24.0f;

// Writes the reach box of the active solid at i into the table: the box
// widened by the widest reach, as solidInReach measures a plain box; for a
// turned solid the square round every turn of it, widened alike.
void solidReachWrite(int i, const GM_SOLID* s) {
  SolidLists& l = solidLists;
  float x0, y0, x1, y1;
  if ((s->flags & kGmSolidTurned) && s->angle != 0) {
    solidTurnSquare(s, &x0, &y0, &x1, &y1);
  } else {
    // The sides as solidInReach works them out.
    x0 = float(int(s->pos[0])) + float(s->left);
    y0 = float(int(s->pos[1])) + float(s->top);
    x1 = x0 + float(s->width);
    y1 = y0 + float(s->height);
  }
  l.reachLeft[i] = x0 - kSolidReachMax;
  l.reachTop[i] = y0 - kSolidReachMax;
  l.reachRight[i] = x1 + kSolidReachMax;
  l.reachBottom[i] = y1 + kSolidReachMax;
}

// Out of line: the probe that finds the slots current stays small.
__attribute__((noinline)) void solidSlotsBuild() {
  SolidLists& l = solidLists;
  if (l.slotsAllSet) {
    std::memset(l.slots, 0, sizeof(l.slots));
  } else {
    for (int k = 0; k < l.slotsSetCount; ++k) std::memset(l.slots[l.slotsSet[k]], 0, sizeof(l.slots[0]));
  }
  l.slotsSetCount = 0;
  l.slotsAllSet = false;
  for (int i = 0; i < l.activeCount; ++i) {
    const GM_SOLID* s = l.active[i];
    solidReachWrite(i, s);
    const uint64_t bit = uint64_t(1) << (i % 64);
    int32_t* c = l.slotCells[i];
    if (!solidSlotCells(s, c)) {
      for (auto& slot : l.slots) slot[i / 64] |= bit;
      l.slotsAllSet = true;
      continue;
    }
    for (int cy = c[1]; cy <= c[3]; ++cy) {
      for (int cx = c[0]; cx <= c[2]; ++cx) {
        const int at = solidSlotAt(cx, cy);
        uint64_t* slot = l.slots[at];
        // A slot is listed as it gets its first bit: at most once.
        bool empty = true;
        for (int word = 0; word < kSolidWords; ++word) empty &= slot[word] == 0;
        if (empty) l.slotsSet[l.slotsSetCount++] = uint16_t(at);
        slot[i / 64] |= bit;
      }
    }
  }
  l.slotsStale = false;
}

// An active solid registered again (its owner moved) is measured at its new
// place: when that place leaves the cells the slots hold it under, a probe
// there would not find it, so the slots are made again. Solids register in
// about the order of the active list, so the search starts after the one
// found last; a solid listed twice has the same cells at each place (one
// build measured both), so its first place found is enough.
void solidSlotsFollow(const GM_SOLID* s) {
  if (solidLists.slotsStale) return;
  const int n = solidLists.activeCount;
  const int from = solidLists.followFrom < n ? solidLists.followFrom : 0;
  for (int k = 0; k < n; ++k) {
    const int i = from + k < n ? from + k : from + k - n;
    if (solidLists.active[i] != s) continue;
    solidLists.followFrom = i + 1;
    int32_t c[4] = {};
    solidSlotCells(s, c);
    const int32_t* had = solidLists.slotCells[i];
    if (c[0] < had[0] || c[1] < had[1] || c[2] > had[2] || c[3] > had[3]) solidLists.slotsStale = true;
    // Listed more than once, the solid is found at this place: a search
    // that meets it at another one measures the same solid.
    solidReachWrite(i, s);
    return;
  }
}

GM_MAP_COLL_HOOKS solidHooks;
uint32_t solidLinksMade;

float solidClamp31(float v) {
  return v > 31.0f ? 31.0f : (v < -31.0f ? -31.0f : v);
}

bool solidMirrorX(const GM_SOLID* s) {
  return (s->flags & kGmSolidMirroredX) != 0;
}
bool solidMirrorY(const GM_SOLID* s) {
  return (s->flags & kGmSolidMirroredY) != 0;
}

// The profile cell under a point, or -1 outside the box.
int solidCellIndex(const GM_SOLID* s, float x, float y) {
  if (!(x >= s->worldLeft && x < s->worldRight && y >= s->worldTop && y < s->worldBottom)) return -1;
  const int cols = s->width / 8;
  const int rows = s->height / 8;
  int col = int((x - s->worldLeft) * 4.0f) >> 5;
  int row = int((y - s->worldTop) * 4.0f) >> 5;
  if (solidMirrorX(s)) col = cols - col - 1;
  if (solidMirrorY(s)) row = rows - row - 1;
  if (col < 0 || row < 0 || col >= cols || row >= rows) return -1;
  return row * cols + col;
}

float solidExtent(const GM_SOLID* s, int axis, float x, float y, uint16_t flags, uint16_t* angleOut,
                  uint32_t* attrOut) {
  if (!s->heights) return 0.0f;
  const int cell = solidCellIndex(s, x, y);
  if (cell < 0) return 0.0f;
  const uint32_t attr = gmSolidProfileAttr(s, cell);
  if ((flags & kGmProbeSkipPass) && (attr & 0x01)) return 0.0f;
  const bool mirrorAlong = axis == 0 ? solidMirrorY(s) : solidMirrorX(s);
  int q = axis == 0 ? int((y - s->worldTop) * 4.0f) : int((x - s->worldLeft) * 4.0f);
  if (mirrorAlong) q = ~q;
  const uint16_t word = s->heights[size_t(cell) * 32 + size_t(q & 31)];
  int v = int((axis == 0 ? word : word >> 8) & 0x3F);
  if (v & 0x20) v -= 64;
  if (v == -32) v = 32;
  const bool mirrorAcross = axis == 0 ? solidMirrorX(s) : solidMirrorY(s);
  if (mirrorAcross && v != 0 && v != 32) v = v <= 0 ? v + 32 : v - 32;
  const float h = float(v) * 0.25f;
  if (h != 0.0f) {
    if (angleOut) *angleOut = gmSolidProfileAngle(s, cell);
    if (attrOut) *attrOut = attr;
  }
  return h;
}

int solidSign(uint16_t dir) {
  return (dir == kGmDirRight || dir == kGmDirDown) ? 1 : -1;
}

float solidInCell(float v, float origin) {
  const float d = v - origin;
  return d - float(gmMapFloorInt(d * 0.125f)) * 8.0f;
}

// 0 becomes -1 against an owner moving toward the probe.
float solidPushZero(float d, const GM_SOLID* s, uint16_t dir) {
  if (d != 0.0f || !s->owner) return d;
  if ((dir == kGmDirRight && s->owner->moveDisp.x < 0.0f) || (dir == kGmDirLeft && s->owner->moveDisp.x > 0.0f))
    return -1.0f;
  return d;
}

float solidPlainBox(const GM_SOLID* s, float x, float y, uint16_t dir) {
  const float d = gmSolidBoxDistance(s, x, y, dir);
  return solidClamp31(dir == kGmDirRight || dir == kGmDirLeft ? solidPushZero(d, s, dir) : d);
}

// The probe point turned by -angle about the solid's position.
void solidTurnPoint(const GM_SOLID* s, float* x, float* y) {
  float dx = *x - s->pos[0];
  float dy = *y - s->pos[1];
  gmRotate2D(&dx, &dy, uint16_t(-s->angle));
  *x = s->pos[0] + dx;
  *y = s->pos[1] + dy;
}

bool solidMeasured(const GM_SOLID* s) {
  return s->owner && !(s->flags & kGmSolidDisabled);
}

// One solid measured for the solids-only probes.
float solidMeasureSimple(const GM_SOLID* s, const GM_MAP_PROBE* p, bool turnedAsTurned, uint16_t* angle,
                         uint32_t* attr) {
  GM_MAP_PROBE q = *p;
  q.angle = angle;
  q.attr = attr;
  const bool turned = (s->flags & kGmSolidTurned) && s->angle != 0;
  if (turned) solidTurnPoint(s, &q.x, &q.y);
  if (turned && turnedAsTurned) return gmSolidTurnedProbe(s, &q);
  if (s->heights) return solidClamp31(gmSolidProfileCell(&q, s));
  return solidPlainBox(s, q.x, q.y, q.dir);
}

float solidProbeSimple(const GM_MAP_PROBE* p, bool turnedAsTurned) {
  float result = 24.0f;
  for (int i = 0; i < solidLists.activeCount; ++i) {
    const GM_SOLID* s = solidLists.active[i];
    if (!solidMeasured(s)) continue;
    if ((s->flags & kGmSolidLayerBound) && (s->owner->flags & 1) != (p->flags & 1u)) continue;
    uint16_t angle = 0;
    uint32_t attr = 0;
    const float d = solidMeasureSimple(s, p, turnedAsTurned, &angle, &attr);
    if (d < result) result = d;
  }
  return result;
}

// Drops the solids registered by the object and the object's own solid,
// without reading any of them: their memory may be gone already.
void solidListDrop(GM_SOLID** list, const GM_OBJ_WORK** owners, int& count, const GM_OBJ_WORK* owner) {
  int w = 0;
  for (int i = 0; i < count; ++i) {
    if (owners[i] == owner || list[i] == owner->mapColl) continue;
    list[w] = list[i];
    owners[w++] = owners[i];
  }
  count = w;
}

}  // namespace

void gmMapCollSetHooks(const GM_MAP_COLL_HOOKS& hooks) {
  solidHooks = hooks;
}

const GM_MAP_COLL_HOOKS& gmMapCollHooks() { return solidHooks; }

bool gmMapCollSpecialNarrow() {
  return solidHooks.specialNarrow && solidHooks.specialNarrow() != 0;
}

void gmSolidListsReset() {
  solidLists.regCount = 0;
  solidLists.activeCount = 0;
  solidLists.slotsStale = true;
}

void gmSolidListSwap() {
  std::copy(solidLists.reg, solidLists.reg + solidLists.regCount, solidLists.active);
  std::copy(solidLists.regOwner, solidLists.regOwner + solidLists.regCount, solidLists.activeOwner);
  solidLists.activeCount = solidLists.regCount;
  solidLists.regCount = 0;
  solidLists.slotsStale = true;
}

void gmSolidListMergePaused() {
  int w = 0;
  for (int i = 0; i < solidLists.activeCount; ++i) {
    GM_SOLID* s = solidLists.active[i];
    if (s->owner && (s->owner->flags & kGmObjCollidePaused)) continue;
    solidLists.activeOwner[w] = solidLists.activeOwner[i];
    solidLists.active[w++] = s;
  }
  for (int i = 0; i < solidLists.regCount && w < kGmSolidMax; ++i) {
    solidLists.activeOwner[w] = solidLists.regOwner[i];
    solidLists.active[w++] = solidLists.reg[i];
  }
  solidLists.activeCount = w;
  solidLists.regCount = 0;
  solidLists.slotsStale = true;
}

void gmSolidListsForget(const GM_OBJ_WORK* owner) {
  if (!owner) return;
  int reg = solidLists.regCount;
  solidListDrop(solidLists.reg, solidLists.regOwner, reg, owner);
  solidLists.regCount = uint8_t(reg);
  solidListDrop(solidLists.active, solidLists.activeOwner, solidLists.activeCount, owner);
  solidLists.slotsStale = true;
}

uint32_t gmSolidLinksMade() {
  return solidLinksMade;
}

int gmSolidActiveCount() {
  return solidLists.activeCount;
}
GM_SOLID* gmSolidActive(int i) {
  return i >= 0 && i < solidLists.activeCount ? solidLists.active[i] : nullptr;
}
int gmSolidRegisteredCount() {
  return solidLists.regCount;
}

void gmSolidBoxOffset(const GM_SOLID* s, int16_t* left, int16_t* top) {
  *left = solidMirrorX(s) ? int16_t(-(s->width + s->boxLeft)) : s->boxLeft;
  *top = solidMirrorY(s) ? int16_t(-(s->height + s->boxTop)) : s->boxTop;
}

void gmSolidRegister(GM_SOLID* s) {
  if (!s || solidLists.regCount >= kGmSolidMax) return;
  GM_OBJ_WORK* owner = s->owner;
  if (owner && (owner->flags & (kGmObjKill | kGmObjKillNext))) return;
  const GM_OBJ_HANDLE ownerHandle = gmObjHandle(owner);
  if (const GM_OBJ_WORK* rider = gmObjGet(s->rider); !rider || !owner || !(rider->rideOn == ownerHandle)) {
    s->rider = {};
  }
  if (const GM_OBJ_WORK* pusher = gmObjGet(s->pusher); !pusher || !owner || !(pusher->rideX == ownerHandle)) {
    s->pusher = {};
  }
  solidLists.regOwner[solidLists.regCount] = owner;
  solidLists.reg[solidLists.regCount++] = s;
  s->pos[0] = s->offset[0];
  s->pos[1] = s->offset[1];
  s->pos[2] = s->offset[2];
  if (owner && !(s->flags & kGmSolidAbsolute)) {
    s->pos[0] += owner->pos.x;
    s->pos[1] += owner->pos.y;
    s->pos[2] += owner->pos.z;
  }
  const bool mx = owner ? (owner->dispFlags & kGmDispMirrorX) != 0 : (s->flags & kGmSolidMirrorX) != 0;
  const bool my = owner ? (owner->dispFlags & kGmDispMirrorY) != 0 : (s->flags & kGmSolidMirrorY) != 0;
  s->flags = (s->flags & ~(kGmSolidMirroredX | kGmSolidMirroredY)) | (mx ? kGmSolidMirroredX : 0) |
             (my ? kGmSolidMirroredY : 0);
  gmSolidBoxOffset(s, &s->left, &s->top);
  s->worldLeft = s->pos[0] + float(s->left);
  s->worldTop = s->pos[1] + float(s->top);
  s->worldRight = s->worldLeft + float(s->width);
  s->worldBottom = s->worldTop + float(s->height);
  // A kept angle is the caller's alone: adding the owner's angles to it
  // every frame would turn the solid further each frame.
  if (!(s->flags & kGmSolidKeepAngle)) {
    s->angle = s->baseAngle;
    if (owner && !(s->flags & kGmSolidNoOwnerAngle)) s->angle = uint16_t(s->angle + owner->moveAngle + owner->angle[2]);
  }
  solidSlotsFollow(s);
}

namespace {

// The probe's own values, worked out once for the solids within reach.
struct SolidProbeCase {
  bool landing;
  float standMax;
};

__attribute__((always_inline)) inline SolidProbeCase solidProbeCase(const GM_OBJ_WORK* o, const GM_MAP_PROBE* p,
                                                                    float footLift) {
  static const uint16_t downDir[4] = {kGmDirDown, kGmDirLeft, kGmDirUp, kGmDirRight};
  const bool free = (o->moveFlags & 0x10) != 0;
  const int q = free ? (uint16_t(o->moveAngle + o->angle[2] + 0x2000) >> 14) : (uint16_t(o->moveAngle + 0x2000) >> 14);
  bool landing = p->dir == downDir[q];
  if (landing && free) {
    const GM_VEC3& d = o->moveDisp;
    landing = (q == 0 && d.y >= 0.0f) || (q == 1 && d.x < 0.0f) || (q == 2 && d.y < 0.0f) || (q == 3 && d.x > 0.0f);
  }
  return {landing, (free ? 0.0f : 1.0f) + footLift};
}

// Whether the solid takes part in the probe and the point (turned into the
// solid's frame for a turned solid) is within reach r of its box.
inline bool solidInReach(const GM_OBJ_WORK* o, const GM_SOLID* s, float r, float* x, float* y) {
  if (!solidMeasured(s) || s->owner == o) return false;
  if ((s->flags & kGmSolidLayerBound) && ((s->owner->flags ^ o->flags) & kGmObjLayer1)) return false;
  if ((s->flags & kGmSolidTurned) && s->angle != 0) solidTurnPoint(s, x, y);
  const float bx = float(int(s->pos[0])) + float(s->left);
  const float by = float(int(s->pos[1])) + float(s->top);
  // One branch for the four sides: the point is seldom near.
  const bool outside = (*x < bx - r) | (*x > bx + float(s->width) + r) | (*y < by - r) |
                       (*y > by + float(s->height) + r);
  return !outside;
}

// A solid within reach measured; x, y the point as solidInReach left it.
__attribute__((always_inline)) inline void solidProbeOne(GM_OBJ_WORK* o, const GM_MAP_PROBE* p, GM_SOLID* s, float x,
                                                         float y, int link, const SolidProbeCase& c, float& result,
                                                         uint16_t& angleOut, uint32_t& attrOut) {
  const bool turned = (s->flags & kGmSolidTurned) && s->angle != 0;
  uint16_t angle = 0;
  uint32_t attr = 0;
  GM_MAP_PROBE q2{x, y, &angle, &attr, p->flags, p->dir};
  float d = 24.0f;
  if (turned) {
    d = gmSolidTurnedProbe(s, &q2);
  } else if (s->heights) {
    d = solidClamp31(solidPushZero(gmSolidProfileSearch(&q2, s), s, p->dir));
  } else {
    d = solidPlainBox(s, q2.x, q2.y, p->dir);
    if (d < 24.0f) angle = uint16_t(gmSolidEdgeTurn(p->dir) + s->angle);
  }
  if (d < result) {
    result = d;
    angleOut = angle;
  }
  if (link && d <= 0.0f) {
    ++solidLinksMade;
    o->rideX = gmObjHandle(s->owner);
    if (!(o->flags & kGmObjNoSolidLink)) s->pusher = o->handle;
  }
  if (d <= c.standMax && c.landing) {
    if (link) {
      ++solidLinksMade;
      o->rideOn = gmObjHandle(s->owner);
      if (!(o->flags & kGmObjNoSolidLink)) s->rider = o->handle;
    }
    if (p->attr && !(s->flags & kGmSolidNoLandAttr)) attrOut |= s->attribute | attr;
  }
}

// The walk over the solids near the probe, in list order: each(visit)
// calls visit(i, known) for the index of every solid the probe's slot holds
// (or every one of them that may be within reach, known then being what
// gmSolidsNear found of it). Until a solid is within
// reach nothing is written: the outputs would only be written back as they
// were.
template <typename Each>
float solidProbeWalk(GM_OBJ_WORK* o, const GM_MAP_PROBE* p, int link, float footLift, Each each) {
  float result = 24.0f;
  const float r = gmMapCollSpecialNarrow() ? 16.0f : 24.0f;
  bool started = false;
  SolidProbeCase c{};
  uint16_t angleOut = 0;
  uint32_t attrOut = 0;
  each([&](int i, const GM_SOLID_REACH* known) {
    GM_SOLID* s = solidLists.active[i];
    float x = p->x;
    float y = p->y;
    if (known && !known->turned && r == 24.0f) {
      // Taking part and not turned: its sides at this reach are known.
      if ((x < known->left) | (x > known->right) | (y < known->top) | (y > known->bottom)) return;
    } else if (!solidInReach(o, s, r, &x, &y)) {
      return;
    }
    if (!started) {
      started = true;
      c = solidProbeCase(o, p, footLift);
      angleOut = p->angle ? *p->angle : 0;
      attrOut = p->attr ? *p->attr : 0;
    }
    solidProbeOne(o, p, s, x, y, link, c, result, angleOut, attrOut);
  });
  if (started) {
    if (p->angle) *p->angle = angleOut;
    if (p->attr) *p->attr = attrOut;
  }
  return result;
}

// The walk over the solids of the probe's slot; kept out of line so that the
// common probe with no solid near pays only for the slot.
__attribute__((noinline)) float solidProbeNear(GM_OBJ_WORK* o, const GM_MAP_PROBE* p, int link, float footLift,
                                               const uint64_t* near) {
  return solidProbeWalk(o, p, link, footLift, [&](auto visit) {
    for (int word = 0; word < kSolidWords; ++word) {
      for (uint64_t bits = near[word]; bits; bits &= bits - 1) {
        const int i = word * 64 + __builtin_ctzll(bits);
        if (i >= solidLists.activeCount) break;
        visit(i, nullptr);
      }
    }
  });
}

}  // namespace

float gmSolidProbe(GM_OBJ_WORK* o, const GM_MAP_PROBE* p, int link, float footLift) {
  if (solidLists.activeCount == 0) return 24.0f;
  if (solidLists.slotsStale) solidSlotsBuild();
  const uint64_t* near = solidLists.slots[solidSlotAt(solidCell(p->x), solidCell(p->y))];
  uint64_t any = 0;
  for (int word = 0; word < kSolidWords; ++word) any |= near[word];
  if (!any) return 24.0f;  // no solid within reach: the outputs stay as they are
  return solidProbeNear(o, p, link, footLift, near);
}

int gmSolidsNear(const GM_OBJ_WORK* o, float x0, float y0, float x1, float y1, GM_SOLID_REACH* out, int max) {
  const SolidLists& l = solidLists;
  if (l.activeCount == 0) return 0;
  if (!(x0 <= x1 && y0 <= y1)) return -1;
  if (l.slotsStale) solidSlotsBuild();
  const int cx0 = solidCell(x0);
  const int cy0 = solidCell(y0);
  const int cx1 = solidCell(x1);
  const int cy1 = solidCell(y1);
  if (int64_t(cx1) - cx0 > 1 || int64_t(cy1) - cy0 > 1) return -1;
  // Every point of the box probes the slot of one of these cells.
  uint64_t near[kSolidWords] = {};
  for (int cy = cy0; cy <= cy1; ++cy) {
    for (int cx = cx0; cx <= cx1; ++cx) {
      const uint64_t* slot = l.slots[solidSlotAt(cx, cy)];
      for (int word = 0; word < kSolidWords; ++word) near[word] |= slot[word];
    }
  }
  // The slots' solids out of reach of the box's corners are out of reach of
  // every point inside, as solidInReach computes it: tested on the reach
  // table, without a look at the solids themselves, most of which are apart.
  int n = 0;
  for (int word = 0; word < kSolidWords; ++word) {
    for (uint64_t bits = near[word]; bits; bits &= bits - 1) {
      const int i = word * 64 + __builtin_ctzll(bits);
      if (i >= l.activeCount) break;
      if ((x1 < l.reachLeft[i]) | (x0 > l.reachRight[i]) | (y1 < l.reachTop[i]) | (y0 > l.reachBottom[i])) continue;
      const GM_SOLID* s = l.active[i];
      if (!solidMeasured(s) || s->owner == o) continue;
      if ((s->flags & kGmSolidLayerBound) && ((s->owner->flags ^ o->flags) & kGmObjLayer1)) continue;
      if (n == max) return -1;
      const bool turned = (s->flags & kGmSolidTurned) && s->angle != 0;
      out[n++] = GM_SOLID_REACH{s, i, turned, !turned && !s->heights, l.reachLeft[i], l.reachTop[i], l.reachRight[i],
                                l.reachBottom[i]};
    }
  }
  return n;
}

bool gmSolidMayReach(const GM_OBJ_WORK* o, const GM_SOLID* s, float x, float y) {
  // The widest reach (a special stage's narrow probes use less).
  return solidInReach(o, s, 24.0f, &x, &y);
}

float gmSolidProbeAmong(GM_OBJ_WORK* o, const GM_MAP_PROBE* p, int link, float footLift, const GM_SOLID_REACH* near,
                        int count) {
  // Each visit tests the point against the solid's reach, which is what
  // the probe's slot would have left out: no slot is looked up.
  return solidProbeWalk(o, p, link, footLift, [&](auto visit) {
    for (int k = 0; k < count; ++k) {
      if (near[k].index < solidLists.activeCount) visit(near[k].index, &near[k]);
    }
  });
}

float gmSolidProbeA(const GM_MAP_PROBE* p) {
  return solidProbeSimple(p, false);
}

float gmSolidProbeB(const GM_MAP_PROBE* p) {
  return solidProbeSimple(p, true);
}

namespace {
uint32_t gmSolidProfileAttr(const GM_SOLID* s, int cellIndex) {
  uint32_t a = s->attribute;
  if (s->attrs && cellIndex >= 0) a |= s->attrs[cellIndex / 8];
  return a;
}

uint16_t gmSolidProfileAngle(const GM_SOLID* s, int cellIndex) {
  uint16_t a = s->angles && cellIndex >= 0 ? uint16_t(s->angles[cellIndex] << 8) : 0;
  if (solidMirrorX(s)) a = uint16_t(-a);
  if (solidMirrorY(s)) a = uint16_t(0x8000 - a);
  if (s->flags & kGmSolidTurned) a = uint16_t(a + s->angle);
  return a;
}
}  // namespace

float gmSolidProfileExtentX(const GM_SOLID* s, float x, float y, uint16_t flags, uint16_t* angleOut,
                            uint32_t* attrOut) {
  return solidExtent(s, 0, x, y, flags, angleOut, attrOut);
}

float gmSolidProfileExtentY(const GM_SOLID* s, float x, float y, uint16_t flags, uint16_t* angleOut,
                            uint32_t* attrOut) {
  return solidExtent(s, 1, x, y, flags, angleOut, attrOut);
}

namespace {
float gmSolidProfileCell(const GM_MAP_PROBE* p, const GM_SOLID* s) {
  const bool horizontal = p->dir < 2;
  const uint16_t a0 = p->angle ? *p->angle : 0;
  const uint32_t r0 = p->attr ? *p->attr : 0;
  const float u = horizontal ? solidInCell(p->x, s->worldLeft) : solidInCell(p->y, s->worldTop);
  const float h = solidExtent(s, horizontal ? 0 : 1, p->x, p->y, p->flags, p->angle, p->attr);
  if (h == 0.0f) {
    if (p->angle) *p->angle = a0;
    if (p->attr) *p->attr = r0;
  }
  return gmProbeCellDistance(solidSign(p->dir), h, u);
}
}  // namespace

float gmSolidProfileSearch(const GM_MAP_PROBE* p, const GM_SOLID* s) {
  if (float d; s->heights && gmSolidProfileMissed(s, p->x, p->y, p->dir, &d)) return d;
  const bool horizontal = p->dir < 2;
  const int sign = solidSign(p->dir);
  const uint16_t a0 = p->angle ? *p->angle : 0;
  const uint32_t r0 = p->attr ? *p->attr : 0;
  const float u = horizontal ? solidInCell(p->x, s->worldLeft) : solidInCell(p->y, s->worldTop);
  return gmProbeSearch(
      sign, u,
      [&](int k) {
        const float step = float(8 * k * sign);
        return horizontal ? solidExtent(s, 0, p->x + step, p->y, p->flags, p->angle, p->attr)
                          : solidExtent(s, 1, p->x, p->y + step, p->flags, p->angle, p->attr);
      },
      [&] {
        if (p->angle) *p->angle = a0;
        if (p->attr) *p->attr = r0;
      });
}

namespace {
// Distance to a turned solid; the probe point is already turned into the
// solid's frame.
float gmSolidTurnedProbe(const GM_SOLID* s, const GM_MAP_PROBE* p) {
  const uint16_t a = uint16_t(gmSolidEdgeTurn(p->dir) - s->angle);
  if (s->heights) {
    // A profile is searched along the nearest quarter of the ray: the cell
    // format only knows the four axis directions.
    static const uint16_t dirOfTurn[4] = {kGmDirDown, kGmDirLeft, kGmDirUp, kGmDirRight};
    GM_MAP_PROBE q = *p;
    q.dir = dirOfTurn[uint16_t(a + 0x2000) >> 14];
    const uint16_t before = p->angle ? *p->angle : 0;
    const float d = solidClamp31(gmSolidProfileSearch(&q, s));
    if (p->angle && !s->angles && *p->angle == before) *p->angle = uint16_t(s->angle + gmSolidEdgeTurn(q.dir));
    return d;
  }
  // Direction of the ray in the solid's frame: angle 0 points down (+y),
  // 0x4000 left.
  const float dx = -qxSinAngle(a);
  const float dy = qxCosAngle(a);
  const float px = p->x;
  const float py = p->y;
  // The edges the ray can meet and the sides it leaves from, by quarter.
  struct Edge {
    bool vertical;  // x = const
    float at;
    uint16_t turn;
  };
  const int quarter = a >> 14;
  const Edge top{false, s->worldTop, 0x0000};
  const Edge right{true, s->worldRight, 0x4000};
  const Edge bottom{false, s->worldBottom, 0x8000};
  const Edge left{true, s->worldLeft, 0xC000};
  const Edge meet[4][2] = {{top, right}, {right, bottom}, {bottom, left}, {left, top}};
  const Edge leave[4][2] = {{bottom, left}, {left, top}, {top, right}, {right, bottom}};
  for (const Edge& e : leave[quarter]) {
    const float c = e.vertical ? px : py;
    const bool beyond = (e.turn == 0x0000 && c < e.at) || (e.turn == 0x4000 && c > e.at) ||
                        (e.turn == 0x8000 && c > e.at) || (e.turn == 0xC000 && c < e.at);
    if (beyond) return 24.0f;
  }
  float best = 0.0f;
  const Edge* hit = nullptr;
  float hitAlong = 0.0f;
  for (const Edge& e : meet[quarter]) {
    const float dc = e.vertical ? dx : dy;
    if (dc == 0.0f) continue;
    const float t = ((e.vertical ? px : py) - e.at) / -dc;
    const float along = e.vertical ? py + t * dy : px + t * dx;
    const float lo = e.vertical ? s->worldTop : s->worldLeft;
    const float hi = e.vertical ? s->worldBottom : s->worldRight;
    if (along < lo || along > hi) continue;
    if (!hit || t > best) {
      best = t;
      hit = &e;
      hitAlong = std::min(along - lo, hi - along);
    }
  }
  if (!hit) return 24.0f;
  if (p->angle) *p->angle = uint16_t(s->angle + (hitAlong < 8.0f ? a : hit->turn));
  if (p->attr) *p->attr = s->attribute;
  return solidClamp31(best);
}
}  // namespace
