/*
 * Registers the save and next-stage scene functions in the sequencer's create table.
 */
#include "ui/dmSeqScenes.h"

#include "shell/gsSeq.h"
#include "ui/dmNextStage.h"
#include "ui/dmSaveScene.h"

void dmSeqScenesInstall() {
  gsSeqSetCreate(kGsSceneSave, dmSaveScene);
  gsSeqSetCreate(kGsSceneNextStage, dmNextStageScene);
}
