#include "online/aoScenes.h"

#include "online/net/dmSessionStart.h"
#include "online/net/gmNetCompulsion.h"
#include "shell/gsSeq.h"

void aoScenesInstall() {
  gsSeqSetCreate(16, dmSessionStartCreate);
  gsSeqSetCreate(18, gmNetCompulsionCreate);
}
