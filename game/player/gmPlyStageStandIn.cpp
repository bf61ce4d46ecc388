#include "game/player/gmPlyStageStandIn.h"

#include <string>

#include "framework/kyMalloc.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/gmPlyScore.h"
#include "platform/plCallLog.h"

GM_CHAR_ARCHIVE gmCharArchiveTable[kGmCharArchiveRows];
int32_t gmCharRivalList = -1;

namespace {

void plyStandInRival(int32_t list) {
  gmCharRivalList = list;
  plCallLog("gmCharRivalSet " + std::to_string(list));
}
void plyStandInModelStart() { plCallLog("gmPlyModelStart"); }
int plyStandInModelReady() { return 1; }
void plyStandInModelSetRegister() { plCallLog("gmPlyModelSetRegister"); }
void plyStandInModelSetRelease() { plCallLog("gmPlyModelSetRelease"); }
void plyStandInRelease() { plCallLog("gmPlyRelease"); }
int plyStandInReleased() { return 1; }

}  // namespace

void gmCharArchiveStore(int32_t row, void* data, uint32_t size) {
  if (row < 0 || row >= kGmCharArchiveRows) {
    kyHeapFree(data);
    return;
  }
  GM_CHAR_ARCHIVE& r = gmCharArchiveTable[row];
  if (r.data && r.data != data) kyHeapFree(r.data);
  r.data = data;
  r.size = size;
  r.count += 1;
  plCallLog("gmCharArchiveStore " + std::to_string(row));
}

void gmCharArchiveRelease() {
  for (GM_CHAR_ARCHIVE& r : gmCharArchiveTable) {
    kyHeapFree(r.data);
    r = GM_CHAR_ARCHIVE{};
  }
  gmCharRivalList = -1;
  plCallLog("gmCharArchiveRelease");
}

void gmPlyStageHooksFill(GM_STAGE_HOOKS* h) {
  gmPlyScoreStageHooksFill(h);
  h->charStore = gmCharArchiveStore;
  h->charRivalSet = plyStandInRival;
  h->charRelease = gmCharArchiveRelease;
  h->plyModelStart = plyStandInModelStart;
  h->plyModelReady = plyStandInModelReady;
  h->plyModelSetRegister = plyStandInModelSetRegister;
  h->plyModelSetRelease = plyStandInModelSetRelease;
  h->plyRelease = plyStandInRelease;
  h->plyReleased = plyStandInReleased;
}
