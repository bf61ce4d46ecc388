/*
 * Destroys a placed object through gmObjDestroy alone, without touching its placement record.
 */
#include "game/objects/gmStageObjStandIn.h"

#include "game/objects/gmObjSys.h"
#include "platform/plCallLog.h"

void gmStageObjRelease(GS_TASK_HEAD* head) {
  plCallLog("gmStageObjRelease");
  gmObjDestroy(head);
}
