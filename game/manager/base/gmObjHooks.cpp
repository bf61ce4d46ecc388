#include "game/manager/base/gmObjHooks.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "framework/gsTask.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"

namespace {

constexpr uint32_t kHookKilled = kGmObjKill | kGmObjKillNext;

uint16_t hookTaskPriority(const GM_OBJ_WORK* obj) {
  return obj->task && obj->task->task ? obj->task->task->priority : 0;
}

// Work arrays of the draw-order rebuild, reused frame to frame. Drawing
// objects are sorted by (priority, creation place); objects that do not draw
// keep creation order and go between them where the insertion rule puts them.
std::vector<uint64_t> gDrawKeys;          // priority << 32 | place among the drawing objects
std::vector<GM_OBJ_WORK*> gDrawing;       // drawing objects in creation order
std::vector<uint32_t> gIdleBefore;        // per drawing object: non-drawing objects created before it
std::vector<GM_OBJ_WORK*> gIdle;          // non-drawing objects in creation order
std::vector<uint16_t> gIdleReach;         // per non-drawing object: highest priority listed up to it

void drawOrderLink(GM_OBJ_WORK*& prev, GM_OBJ_WORK* obj) {
  obj->drawPrev = prev;
  if (prev) prev->drawNext = obj;
  else gmObjSys.drawHead = obj;
  prev = obj;
}

}  // namespace

// Each drawing object goes before the first listed object of strictly greater
// priority; one that does not draw goes to the tail. So the drawing objects
// end up sorted by priority, creation order kept among equals; and a drawing
// object created after a non-drawing one N ends up in front of N exactly when
// some object listed at or before N has a greater priority than its own: the
// objects that come in front of N later are all of lower priority than one
// already there, so that highest priority is the one of the objects created
// up to N. The order is the insertion's, built in O(n log n).
void gmHookDrawOrder() {
  gDrawKeys.clear();
  gDrawing.clear();
  gIdleBefore.clear();
  gIdle.clear();
  gIdleReach.clear();
  uint16_t reach = 0;
  for (GM_OBJ_WORK* obj = gmObjSys.objHead; obj; obj = obj->next) {
    if (obj->flags & kHookKilled) continue;
    const uint16_t pri = hookTaskPriority(obj);
    if (pri > reach) reach = pri;
    if (obj->draw || obj->draw2) {
      gDrawKeys.push_back(uint64_t(pri) << 32 | gDrawing.size());
      gDrawing.push_back(obj);
      gIdleBefore.push_back(static_cast<uint32_t>(gIdle.size()));
    } else {
      gIdle.push_back(obj);
      gIdleReach.push_back(reach);
    }
  }
  std::sort(gDrawKeys.begin(), gDrawKeys.end());
  gmObjSys.drawHead = nullptr;
  GM_OBJ_WORK* prev = nullptr;
  size_t idleOut = 0;   // non-drawing objects linked so far
  size_t idleBelow = 0;  // non-drawing objects whose reach is at most the current priority
  for (const uint64_t key : gDrawKeys) {
    const uint16_t pri = static_cast<uint16_t>(key >> 32);
    const uint32_t at = static_cast<uint32_t>(key);
    while (idleBelow < gIdleReach.size() && gIdleReach[idleBelow] <= pri) ++idleBelow;
    const size_t behind = std::min<size_t>(idleBelow, gIdleBefore[at]);
    while (idleOut < behind) drawOrderLink(prev, gIdle[idleOut++]);
    drawOrderLink(prev, gDrawing[at]);
  }
  while (idleOut < gIdle.size()) drawOrderLink(prev, gIdle[idleOut++]);
  if (prev) prev->drawNext = nullptr;
  gmObjSys.drawTail = prev;
}

void gmHookMapCollide(GM_OBJ_WORK* obj) {
  obj->rideOn = GM_OBJ_HANDLE{};
  obj->rideX = GM_OBJ_HANDLE{};
  gmObjMapMoveStepped(obj);
}

void gmHookCollide(GM_OBJ_WORK* obj) {
  if (!obj->boxes || obj->boxCount == 0) return;
  for (uint32_t i = 0; i < obj->boxCount; ++i) {
    if (obj->flags & kHookKilled) continue;
    if (!(gmObjSys.sysFlags & kGmSysHitPass) || (obj->flags & kGmObjDefeated)) continue;
    GM_HIT_BOX* box = &obj->boxes[i];
    box->flags &= ~0x3u;
    box->owner = obj;
    gmHitBoxRegister(box);
  }
  GM_SOLID* solid = obj->mapColl;
  if (!solid || !solid->heights) return;
  if (gmViewIsOutside(obj->pos.x, obj->pos.y, obj->viewMargin, obj->viewLeftIn, obj->viewTopIn, obj->viewRightOut,
                      obj->viewBottomOut))
    return;
  if (const auto reg = gmObjServices().solidRegister) reg(solid);
}

void gmObjFreezeKinds(uint32_t kindMask) {
  for (int k = 0; k <= 30; ++k) {
    if (!(kindMask & (1u << k))) continue;
    for (GM_OBJ_WORK* obj = gmObjSys.objHead; obj; obj = obj->next) {
      if (obj->kind != k || (obj->flags & kHookKilled)) continue;
      obj->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
      obj->dispFlags |= kGmDispHidden;
      obj->flags |= 0x80082u;
    }
  }
}
