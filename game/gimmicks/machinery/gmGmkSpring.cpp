/*
 * Side springs that throw the first player up and to the right or left. The hit callback picks the
 * throw from the launch memory, from the player's motion or from the running speed, in that order.
 * The memory is shared by all springs, so a player bouncing between them keeps the same strength;
 * the spring that was hit counts it down in its main2 step.
 */
#include "game/gimmicks/machinery/gmGmkSpring.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyWork.h"

int16_t gmGmkSpringMemoryTimer = 0;
float gmGmkSpringMemoryVx = 0.0f;
float gmGmkSpringMemoryVy = 0.0f;

namespace {

constexpr int16_t kSpringMemoryFrames = 60;
// One more than kSpringMemoryFrames, so a spring just hit passes the counter test in
// gmGmkSpringMemoryStep and takes over the countdown.
constexpr int16_t kSpringClaim = 61;
constexpr int32_t kSpringState = 115;
constexpr uint32_t kSpringNoFacingTurn = 0x400000;
constexpr uint32_t kSpringModelTurned = 0x20;

struct GM_GMK_SPRING {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t direction;  // 0 throws right (148), 1 left (149)
  int16_t memoryCounter;
};

GM_GMK_SPRING* springOf(GM_OBJ_WORK* obj) { return gmGmkWork<GM_GMK_SPRING>(obj); }

// x low, y low, x high, y high by direction.
constexpr int16_t kSpringBoxes[2][4] = {{0, -8, 8, 0}, {-8, -8, 0, 0}};

// The player's launch motions and the throws they give.
struct SpringLaunch {
  int32_t motion;
  float h, v;
};
constexpr SpringLaunch kSpringLaunches[] = {{39, 4.0f, -4.0f}, {40, 8.0f, -8.0f}};

GM_GMK_SPRING* springCreateBase(GM_EVT_REC* rec, float x, float y) {
  // The spring keeps the object layer's move step: only map collision is off.
  GM_GMK_CREATE create;
  create.moveSet = kGmMoveNoMap;
  create.moveClear = 0;
  GM_GMK_SPRING* w = gmGmkCreate<GM_GMK_SPRING>(rec, x, y, create);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  int32_t count = 0;
  GM_MODEL* set = gmModelSetKept(kGmGmkSpringModelSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 0, -1);
  o->dispFlags |= kSpringNoFacingTurn;
  o->pos.z = gmDepthEntry(4) - 1.0f;
  return w;
}

// Needs direction set beforehand, as it picks the touch box by it. Boxes 0 and 1 are switched off,
// which leaves box 2 to report the player.
void springInitBox(GM_GMK_SPRING* w) {
  GM_STAGE_OBJ_WORK& so = w->so;
  so.box[0].flags &= ~kGmHitActive;
  so.box[1].flags &= ~kGmHitActive;
  GM_HIT_BOX& b = so.box[2];
  gmGmkTouchBox(&b, 0, 1, gmGmkSpringHit);
  const int16_t* r = kSpringBoxes[w->direction];
  gmHitBoxInit(&b, r[0], r[1], r[2], r[3]);
  so.obj.flags &= ~kGmObjDefeated;
  so.obj.main2 = gmGmkSpringMemoryStep;
}

}  // namespace

GM_OBJ_WORK* gmGmkSpringCreateRight(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_SPRING* w = springCreateBase(rec, x, y);
  if (!w) return nullptr;
  w->direction = 0;
  springInitBox(w);
  return &w->so.obj;
}

GM_OBJ_WORK* gmGmkSpringCreateLeft(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_SPRING* w = springCreateBase(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  // The automatic quarter turn of a right-facing object plus this quarter
  // turn: the mirror image of type 148.
  o->dispFlags &= ~kSpringNoFacingTurn;
  o->angle[1] = 0x4000;
  if (o->model) o->model->flags |= kSpringModelTurned;
  w->direction = 1;
  springInitBox(w);
  return o;
}

// Anything but the first player is ignored, with the hit flags left as they are.
void gmGmkSpringHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* toucher = other ? other->owner : nullptr;
  if (!o || !toucher || toucher != gmPlayerObjects[0]) return;
  GM_GMK_SPRING* w = springOf(o);
  GM_PLY_WORK* p = gmPlyWork(toucher);
  float h = 0.0f, v = 0.0f;
  // A running memory overrides the motion and the speed, and each hit starts its 60 frames again.
  if (gmGmkSpringMemoryTimer > 0) {
    h = gmGmkSpringMemoryVx;
    v = gmGmkSpringMemoryVy;
    gmGmkSpringMemoryTimer = kSpringMemoryFrames;
    w->memoryCounter = kSpringClaim;
  } else {
    const auto* row = std::find_if(std::begin(kSpringLaunches), std::end(kSpringLaunches),
                                   [p](const SpringLaunch& l) { return l.motion == p->motion; });
    if (row != std::end(kSpringLaunches)) {
      h = gmGmkSpringMemoryVx = row->h;
      v = gmGmkSpringMemoryVy = row->v;
      gmGmkSpringMemoryTimer = kSpringMemoryFrames;
      w->memoryCounter = kSpringClaim;
    } else {
      // The speed throw is not remembered. A speed of 5 gives 5.625, while 2 is raised to 4 and 10
      // is cut to 8.
      h = std::clamp(std::fabs(toucher->speed.x) * 1.125f, 4.0f, 8.0f);
      v = -4.0f;
    }
  }
  // Mirrored only after the memory is stored, so the memory holds a positive h that a spring of
  // either direction can use.
  if (w->direction == 1) h = -h;
  gmGmkPly().switchState(p, kSpringState);
  gmGmkPly().launch(p, h, v, 1);
  gsSndPlayCue(nullptr, "Spring", 0);
  gmGmkRumble(0, kGmGmkRumbleStrength, 30.0f);
  own->flags &= ~(kGmHitWasHit | kGmHitTouched | kGmHitContact);
}

// The spring in charge keeps its counter one above the timer: after a hit, 61 against 60 becomes
// 60 against 59, and the sixtieth call clears the memory. A spring whose counter is not above the
// timer drops out.
void gmGmkSpringMemoryStep(GM_OBJ_WORK* obj) {
  GM_GMK_SPRING* w = springOf(obj);
  if (w->memoryCounter <= 0) return;
  if (w->memoryCounter > gmGmkSpringMemoryTimer) {
    w->memoryCounter = gmGmkSpringMemoryTimer;
    --gmGmkSpringMemoryTimer;
    if (gmGmkSpringMemoryTimer <= 0) {
      gmGmkSpringMemoryVx = gmGmkSpringMemoryVy = 0.0f;
      gmGmkSpringMemoryTimer = 0;
      w->memoryCounter = 0;
    }
  } else {
    // Another spring set the memory since: it counts the timer now.
    w->memoryCounter = 0;
  }
}

int16_t gmGmkSpringMemoryCounter(const GM_OBJ_WORK* obj) {
  // obj must be a spring, and so must stay the first member for this cast to hold.
  return reinterpret_cast<const GM_GMK_SPRING*>(obj)->memoryCounter;
}

// Leaves the springs' own counters alone. One still counting finds its counter above 0, takes the
// timer to -1 and at once sets it and the counter back to 0.
void gmGmkSpringMemoryReset() {
  gmGmkSpringMemoryTimer = 0;
  gmGmkSpringMemoryVx = gmGmkSpringMemoryVy = 0.0f;
}
