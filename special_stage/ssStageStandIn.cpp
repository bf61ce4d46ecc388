/*
 * Keeps the map and texture blocks that stage loading hands over, owning each until it is replaced
 * or released.
 */
#include "special_stage/ssStageStandIn.h"

#include <string>

#include "framework/kyMalloc.h"
#include "game/objects/gmStageHooks.h"
#include "platform/plCallLog.h"

void* ssMap = nullptr;
void* ssMapTex = nullptr;

void ssMapTake(int32_t position, void* data, uint32_t) {
  void*& slot = position == 0 ? ssMap : ssMapTex;
  // Ownership passes with the call, so a block for any other position is freed here and neither
  // slot changes.
  if (position != 0 && position != 1) {
    kyHeapFree(data);
    return;
  }
  // Handing in the block already held must not free it, or the slot would point to freed memory.
  if (slot && slot != data) kyHeapFree(slot);
  slot = data;
  plCallLog("ssMapTake " + std::to_string(position));
}

void ssMapRelease() {
  kyHeapFree(ssMap);
  kyHeapFree(ssMapTex);
  ssMap = ssMapTex = nullptr;
  plCallLog("ssMapRelease");
}

int ssCourseIsReady() { return 1; }

void ssStageHooksFill(GM_STAGE_HOOKS* h) {
  h->ssMapTake = ssMapTake;
  h->ssMapRelease = ssMapRelease;
  h->ssCourseReady = ssCourseIsReady;
}
