#include "ui/dmSeqScenes.h"

#include "shell/gsSeq.h"
#include "ui/dmNextStage.h"
#include "ui/dmSaveScene.h"

namespace {
constexpr int kSeqSaveScene = 5;
constexpr int kSeqNextStage = 14;
}  // namespace

void dmSeqScenesInstall() {
  gsSeqSetCreate(kSeqSaveScene, dmSaveScene);
  gsSeqSetCreate(kSeqNextStage, dmNextStageScene);
}
