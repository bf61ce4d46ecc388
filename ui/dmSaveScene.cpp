#include "ui/dmSaveScene.h"

#include "framework/kyDebug.h"
#include "shell/gmStepTask.h"
#include "ui/aoSaveData.h"
#include "ui/dmAnnounce.h"
#include "ui/dmKitHooks.h"

namespace {

class dmSaveSceneObject final : public gm::CStepTaskOwner {
 public:
  dmSaveSceneObject() { SetStep(&dmSaveSceneObject::StateAnnounce); }

  // Once the last state has ended the scene deletes itself (its task ends
  // with it) and hands over to the world map, which leads the sequence on.
  int Update(int) override {
    if (CurrentStep()) return StepUpdate();
    delete this;
    const DM_KIT_HOOKS& h = dmKitHooks();
    if (h.worldMapStart) h.worldMapStart();
    return 1;
  }

 private:
  void StateAnnounce() {
    if (FramesBefore() == 0) dmAnnounceCreate(0);
    if (!dmAnnounceActive()) SetStep(&dmSaveSceneObject::StateSave);
  }

  void StateSave() {
    if (FramesBefore() == 0) aoSaveDataStart();
    if (aoSaveDataPoll() == 1) StepEnd();
  }
};

}  // namespace

void dmSaveScene(void*) {
  auto* scene = new dmSaveSceneObject;
  if (!scene->Bind("Save", 0)) {
    kyDebugPrintf("dmSaveScene: the task pool is full\n");
    delete scene;
  }
}
