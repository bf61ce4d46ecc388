// The homing target search: the nearest candidate ahead of and below the
// player within 192 units plus the target reach, vertical distance weighted
// by 1.5 (1.0 while the search timer of a homing run runs).
#include <cstdint>

#include "game/manager/base/gmMain.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/moves/gmPlyChecks.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

constexpr uint32_t kTgtStageTwoLane = 0x20000000;
constexpr uint32_t kTgtObjAlwaysTarget = 0x2000;
constexpr uint32_t kTgtObjNoLockOn = 0x8000;
constexpr uint32_t kTgtMdUntargetable = 0x400000;
constexpr uint32_t kTgtExKeepOff = 0x20000;
constexpr uint32_t kTgtCheckHoming = 0x10;
constexpr uint32_t kTgtStRebound = 0x80;
// With 0x10000 to a full turn, right covers 0 to about 80 degrees and left about 100 to 180. That
// leaves out a wedge of some 20 degrees around straight down, and everything above.
constexpr int32_t kTgtRightLo = 0, kTgtRightHi = 0x38e3;
constexpr int32_t kTgtLeftLo = 0x471d, kTgtLeftHi = 0x8000;

// Placed objects that take a homing attack by their layout type.
bool tgtPlacedType(const GM_STAGE_OBJ_WORK* s) {
  if (s->stageFlags & kTgtObjAlwaysTarget) return true;
  if (!s->rec) return false;
  const uint16_t t = s->rec->type;
  if (t >= 63 && t <= 67) return (s->rec->last >> 8) == 0;  // only while not yet hit
  if (t >= 70 && t <= 79) return true;
  if (t >= 129 && t <= 131) return true;
  switch (t) {
    case 91: case 92: case 100: case 111: case 116: case 165: case 248: case 295: case 474: return true;
    default: return false;
  }
}

// The box a candidate is aimed at, or null when the object is none.
const GM_HIT_BOX* tgtBox(const GM_PLY_WORK* self, const GM_OBJ_WORK* o) {
  if (o->kind == kGmObjKindPlayer) {
    // The size is checked before the cast, since only a work at least this large can be read as a
    // player's.
    if (o->workSize < sizeof(GM_PLY_WORK) || o == &self->obj) return nullptr;
    const GM_PLY_WORK* w = reinterpret_cast<const GM_PLY_WORK*>(o);
    // The players of slots 0 and 1 are not aimed at; player objects outside those slots can be.
    if (w == gmPlyOfSlot(0) || w == gmPlyOfSlot(1)) return nullptr;
    if ((w->mode & kTgtMdUntargetable) || w->hurtTimer != 0.0f) return nullptr;
    return &w->box[kGmPlyBoxTouch];
  }
  if (o->kind != kGmObjKindEnemy && o->kind != kGmObjKindOther) return nullptr;
  if (o->workSize < sizeof(GM_STAGE_OBJ_WORK)) return nullptr;
  const GM_STAGE_OBJ_WORK* s = reinterpret_cast<const GM_STAGE_OBJ_WORK*>(o);
  if (s->stageFlags & kTgtObjNoLockOn) return nullptr;
  // Enemies skip the layout type test, which applies to the other placed objects only.
  if (o->kind == kGmObjKindOther && !tgtPlacedType(s)) return nullptr;
  return &s->box[2];
}

}  // namespace

void gmPlyTargetSearch(GM_PLY_WORK* p) {
  const GM_OBJ_WORK& self = p->obj;
  const float reach = 192.0f + p->targetReach;
  p->targetSearchTimer = gmTimerDec(p->targetSearchTimer);
  // At 1.5, a candidate 170 ahead and level (28900) beats one 100 ahead and 100 below (10000 +
  // 22500 = 32500); at 1.0 the second wins with 20000.
  const float w = p->targetSearchTimer != 0.0f ? 1.0f : 1.5f;
  const GM_OBJ_WORK* old = gmObjGet(p->target);
  if (old && (old->flags & kGmObjKill)) p->target = GM_OBJ_HANDLE{};
  const GM_HIT_BOX& touch = p->box[kGmPlyBoxTouch];
  const float ox = self.pos.x;
  const float oy = self.pos.y + float(touch.yMin + touch.yMax) * 0.5f;
  const bool left = gmPlyFacingLeft(p);
  const int32_t lo = left ? kTgtLeftLo : kTgtRightLo;
  const int32_t hi = left ? kTgtLeftHi : kTgtRightHi;
  const bool twoLane = (gmStageFlags & kTgtStageTwoLane) != 0;
  // Squared, to compare without roots. A candidate exactly at the reach is not taken, and of two
  // equally near the one earlier in the list stays.
  float best = reach * reach;
  const GM_OBJ_WORK* found = nullptr;
  for (const GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    // Objects being killed are no candidates, as the dropped target is not.
    if ((o->dispFlags & kGmDispHidden) || (o->flags & kGmObjKill)) continue;
    if (twoLane && ((o->flags ^ self.flags) & kGmObjLayer1)) continue;
    const GM_HIT_BOX* box = tgtBox(p, o);
    if (!box) continue;
    float cx = float(box->xMin + box->xMax) * 0.5f;
    // The box is relative to the object, so its centre is mirrored with it: -8 to 24 gives 8, or
    // -8 when mirrored.
    if (o->dispFlags & kGmDispMirrorX) cx = -cx;
    const float cy = float(box->yMin + box->yMax) * 0.5f;
    float dx = float(qxTruncInt(o->pos.x + cx - ox));
    // Cut to whole units, so with moveAngle 0 a target 0.6 above the aim point counts as level and
    // stays within the angle range.
    float dy = float(qxTruncInt(o->pos.y + cy - oy));
    // Turns the offset into the player's own movement frame, so the angle range and the vertical
    // weight follow moveAngle, not the screen.
    if (self.moveAngle != 0) gmRotate2D(&dx, &dy, self.moveAngle);
    const int32_t a = qxRadToAngle(qxAtan2(dy, dx));
    if (a < lo || a > hi) continue;
    const float d = dx * dx + (w * dy) * (w * dy);
    if (d >= best) continue;
    best = d;
    found = o;
  }
  p->target = gmObjHandle(found);
  // The previous target survives only if the search finds it again in a state that allows the
  // homing check. Testing found first keeps two empty handles from passing as a match, and the
  // range test guards the table index.
  const bool keep = found && p->prevTarget == p->target && !(p->extra & kTgtExKeepOff) &&
                    p->attrTbl && p->state >= 0 && p->state < kGmPlyStates && (p->attrTbl[p->state].checkMask & kTgtCheckHoming) &&
                    !(p->status & kTgtStRebound);
  if (!keep) p->prevTarget = GM_OBJ_HANDLE{};
}
