/*
 * Gives the sequence the create functions for the two online scenes.
 */
#include "online/aoScenes.h"

#include "online/net/dmSessionStart.h"
#include "online/net/gmNetCompulsion.h"
#include "shell/gsSeq.h"

void aoScenesInstall() {
  gsSeqSetCreate(kGsSceneSessionStart, dmSessionStartCreate);
  gsSeqSetCreate(kGsSceneSessionEnd, gmNetCompulsionCreate);
}
