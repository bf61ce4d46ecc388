/*
 * Builds hidden boxes that act on a player touching them, and a visible warning sign. Both area
 * creators go through one shared set-up that takes the rectangle from the placement record and
 * installs a hit callback; the player-effect callback then reads the record again on each hit and
 * picks the effect by its type. Effects are written straight into the player, the camera or the
 * stage's event flags, and nothing here undoes them when the player leaves. The sign has no hit
 * logic of its own.
 */
#include "game/gimmicks/course/gmGmkTrigger.h"

#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kAreaBoxFlagsSet = kGmHitActive | 0xC0u;
constexpr uint32_t kAreaBoxFlagsClear = 0x10300u;
constexpr uint32_t kCameraSlopeRoll = 0x80000000u;
constexpr int32_t kFallSignMotionSlot = kGmSlotGmkFallSign + 2;
constexpr int32_t kFallSignMatSlot = kGmSlotGmkFallSign + 3;
constexpr int32_t kEndingLeadX[2] = {967, 508};
constexpr float kEndingGroundSpeed = -9.0f;

struct GM_GMK_FALL_SIGN {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

GM_OBJ_WORK* areaCreate(GM_EVT_REC* rec, float x, float y, uint32_t moveSet, GM_HIT_FUNC hit) {
  GM_GMK_CREATE c;
  c.moveSet = moveSet;
  c.moveClear = 0;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_HIT_BOX& b = so->box[2];
  // The offsets are signed bytes and the sizes unsigned: parameters -16, -32, 32 and 48 give x
  // from -16 to 16 and y from -32 to 16. Without a record the rectangle has no extent.
  const int8_t x0 = rec ? int8_t(rec->param[0]) : 0;
  const int8_t y0 = rec ? int8_t(rec->param[1]) : 0;
  const uint8_t w = rec ? rec->param[2] : 0;
  const uint8_t h = rec ? rec->param[3] : 0;
  gmHitBoxSet(&b, x0, y0, int16_t(x0 + w), int16_t(y0 + h), -16, 16);
  b.strength = 2;
  b.resistance = 0;
  b.attackMask = 0;
  b.guardMask = 0xFFFE;
  b.group = 2;
  b.hitGroups = 0x2;
  b.flags = (b.flags & ~kAreaBoxFlagsClear) | kAreaBoxFlagsSet;
  // The area answers only as the struck side, through onDefence.
  b.onAttack = nullptr;
  b.onDefence = hit;
  return &so->obj;
}

GM_PLY_WORK* areaPlayer(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!own || !other || !own->owner || !other->owner || other->owner->kind != kGmObjKindPlayer) return nullptr;
  return gmPlyWork(other->owner);
}

// The camera offset the player's focus eases toward: 8 units a step of
// flags bits 0-2 (x) and 4-6 (y), negated by 0x8 and 0x80.
void areaCameraOffset(GM_PLY_WORK* p, uint16_t flags, bool cartDoubles) {
  // Flags 0x93 give x 3 steps or 24 and y 1 step or 8, negated to -8; in a cart with doubling it
  // is 48 and -16. An area with flags 0 sets the target back to zero.
  float x = float(flags & 7) * 8.0f;
  float y = float((flags >> 4) & 7) * 8.0f;
  if (cartDoubles && (p->status & kGmPlyStCart)) {
    x *= 2.0f;
    y *= 2.0f;
  }
  if (flags & 0x8) x = -x;
  if (flags & 0x80) y = -y;
  p->cameraTargetOffset[0] = x;
  p->cameraTargetOffset[1] = y;
}

bool areaOnlineStage(int32_t stage) {
  return stage == 3 || stage == 7 || stage == 11 || stage == 15 || stage == 16 || stage == 17;
}

void areaEnding(int32_t from, int32_t leadX) {
  // The hook's answer keeps repeated hits from putting the player back to the start position each
  // time. It is slot 0 that gets moved, whichever player touched the area.
  if (!gmGmkHookEndingAdvance(from, from + 1)) return;
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) {
    lead->obj.pos.x = float(leadX);
    lead->obj.groundSpeed = kEndingGroundSpeed;
  }
}

void areaAirFlags(GM_PLY_WORK* p, uint16_t flags) {
  if (flags & 0x80) {
    // With 0x80 set, a player in any other state is left alone entirely, including the flags
    // further down.
    if (p->state != 101 && p->state != 114 && p->state != 121 && p->state != 122) return;
    p->action |= 0x800u;
  }
  if (p->obj.moveFlags & 0x10u) {
    p->action |= 0x1u;
    if (flags & 0x10) {
      p->action |= 0x2u;
    } else {
      const bool mirrored = (p->obj.dispFlags & kGmDispMirrorX) != 0;
      // Bit 0x2 works on a player who is not mirrored and bit 0x1 on a mirrored one; with both set
      // the facing does not matter.
      if (((flags & 0x2) && !mirrored) || ((flags & 0x1) && mirrored)) p->action |= 0x2000000u;
    }
  }
}

}  // namespace

GM_OBJ_WORK* gmGmkKillAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return areaCreate(rec, x, y, kGmMoveNoMoveCb | kGmMoveNoMap, gmGmkKillAreaHit);
}

GM_OBJ_WORK* gmGmkPlayerAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return areaCreate(rec, x, y, kGmMoveNoMoveCb | kGmMoveNoMap | 0x20u, gmGmkPlayerAreaHit);
}

void gmGmkKillAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (GM_PLY_WORK* p = areaPlayer(own, other)) gmGmkPly().changeState(p, 23);
}

void gmGmkPlayerAreaHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = areaPlayer(own, other);
  if (!p) return;
  GM_OBJ_WORK* o = own->owner;
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  const GM_EVT_REC* rec = so->rec;
  if (!rec) return;
  const uint16_t flags = rec->flags;
  switch (rec->type) {
    case 60:
      areaAirFlags(p, flags);
      break;
    case 61:
    case 441:
      p->obj.flags &= ~kGmObjLayer1;
      p->pendingLane = 0;
      break;
    case 62:
    case 442:
      p->obj.flags |= kGmObjLayer1;
      p->pendingLane = 0;
      break;
    case 90:
    case 444: {
      // Depth is saved around the kill call, so the player stays at the same z whatever the call
      // does to it.
      const float z = p->obj.pos.z;
      gmGmkPly().kill(p);
      p->obj.pos.z = z;
      break;
    }
    case 101:
      areaCameraOffset(p, flags, true);
      break;
    case 110:
      if (!(gmGameFlags & 0x1u)) {
        if (GM_CAMERA* cam = gmCameraGet(0)) cam->flags |= kCameraSlopeRoll;
      }
      break;
    case 276:
      areaEnding(1, kEndingLeadX[0]);
      break;
    case 277:
      areaEnding(2, kEndingLeadX[1]);
      break;
    case 283:
      gmLoadBbm(flags);
      // Removes the area after its first hit, so the load is not requested again while the player
      // stands there.
      so->stageFlags |= kGmStageObjGone;
      o->flags |= kGmObjDefeated | kGmObjKillNext;
      break;
    case 286:
      // The mask keeps the index within 0 to 15: flags 0x13 raise entry 3. It stays raised until
      // gmGmkEvtFlagsClear.
      gmEvtFlags[flags & 0xF] = 1;
      break;
    case 555: {
      const bool anyPlayer = (gmGameFlags & kGmGfOnline) && gmStageNo < 28;
      // Online below stage 28 either player triggers this, but only on the listed stages; in other
      // play only slot 0 does, on any stage.
      if (anyPlayer ? !areaOnlineStage(gmStageNo) : p->slot != 0) break;
      areaCameraOffset(p, flags, false);
      break;
    }
    default:
      break;
  }
}

GM_OBJ_WORK* gmGmkFallSignCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjDefeated;
  c.dispSet = 0x400000u | kGmDispLoop;
  GM_GMK_FALL_SIGN* w = gmGmkCreate<GM_GMK_FALL_SIGN>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkFallSignModelSlot, &count);
  // A sign whose model cannot be attached is still created, just without motion or material
  // animation. The loads must come before the two calls that start them.
  if (gmGmkAttachModel(o, &w->model, set, count, 0, -1)) {
    if (GM_RES_SLOT* slot = gmResSlot(kFallSignMotionSlot)) {
      gmModelLoadMotion(nullptr, o->model, 0, 1, slot, nullptr, 0, 64, 16);
    }
    if (GM_RES_SLOT* slot = gmResSlot(kFallSignMatSlot)) {
      gmModelLoadTexAnim(nullptr, o->model, 0, slot, nullptr, 0, 64, 16);
    }
    gmGmkSetMotion(o, 0, true);
    gmObjSetTexAnim(o, 0);
  }
  switch (rec ? gmEvtRecLayer(rec) : 0) {
    case 1:
      o->pos.z = gmDepthEntry(22) - 8.0f;
      break;
    case 2:
      o->pos.z = -56.0f;
      break;
    default:
      o->pos.z = gmDepthEntry(25) - 8.0f;
      // Only this default layer clears the plane bit; layers 1 and 2 keep what creation gave them.
      o->flags &= ~kGmObjLayer1;
      break;
  }
  o->main2 = gmObjNop;
  return o;
}

void gmGmkEvtFlagsClear() {
  for (int i = 0; i < kGmEvtHitCancel; ++i) gmEvtFlags[i] = 0;
}
