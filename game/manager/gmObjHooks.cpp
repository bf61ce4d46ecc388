/*
 * Rebuilds the object draw list, runs the map and hit collision steps of one object, and freezes
 * whole kinds of objects. The draw order and the freeze both walk the list from gmObjSys.objHead
 * and pass over objects with a kill flag. gmHookDrawOrder settles the order in two static arrays
 * before it writes the draw links, so the object list it walks keeps its own order.
 */
#include "game/manager/gmObjHooks.h"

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

// The list under construction, kept as two parallel arrays in list order
// (the priorities contiguous, so the search for the insertion point is a
// plain scan); the links are written once at the end. Reused frame to frame.
std::vector<uint16_t> gDrawPri;
std::vector<GM_OBJ_WORK*> gDrawObj;

}  // namespace

void gmHookDrawOrder() {
  gDrawPri.clear();
  gDrawObj.clear();
  for (GM_OBJ_WORK* obj = gmObjSys.objHead; obj; obj = obj->next) {
    if (obj->flags & kHookKilled) continue;
    const uint16_t pri = hookTaskPriority(obj);
    size_t at = gDrawPri.size();
    // An object with draw or draw2 set goes before the first entry of higher priority, so equals
    // keep list order: 3, 5, then 3 gives 3, 3, 5. One with neither is appended whatever its
    // priority.
    if (at && (obj->draw || obj->draw2)) {
      const uint16_t* p = gDrawPri.data();
      size_t i = 0;
      while (i < at && p[i] <= pri) ++i;
      at = i;
    }
    gDrawPri.insert(gDrawPri.begin() + static_cast<std::ptrdiff_t>(at), pri);
    gDrawObj.insert(gDrawObj.begin() + static_cast<std::ptrdiff_t>(at), obj);
  }
  GM_OBJ_WORK* prev = nullptr;
  for (GM_OBJ_WORK* obj : gDrawObj) {
    obj->drawPrev = prev;
    if (prev) prev->drawNext = obj;
    prev = obj;
  }
  // The last object may still hold a drawNext from an earlier build, so the end of the list is
  // written explicitly.
  if (prev) prev->drawNext = nullptr;
  gmObjSys.drawHead = gDrawObj.empty() ? nullptr : gDrawObj.front();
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
  // Bit k selects kind k, so a mask of 0x6 freezes kinds 1 and 2; bit 31 is not looked at.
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
