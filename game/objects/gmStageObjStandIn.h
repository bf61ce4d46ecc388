// Stand-in for the placed-object release until the placement layer lands:
// the plain object release, logged.
#pragma once

struct GS_TASK_HEAD;

// The destroy callback of placed objects. For now: logs "gmStageObjRelease"
// and runs gmObjDestroy.
void gmStageObjRelease(GS_TASK_HEAD* head);
