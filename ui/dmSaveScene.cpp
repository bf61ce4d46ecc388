#include "ui/dmSaveScene.h"

#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "shell/gmStepTask.h"
#include "ui/aoSaveData.h"
#include "ui/dmAnnounce.h"
#include "ui/dmKitHooks.h"

namespace {

class dmSaveSceneObject final : public gm::CStepTaskOwner {
 public:
  dmSaveSceneObject() { SetStep(&dmSaveSceneObject::StateAnnounce); }

  // From the framework heap; null when it is full.
  static void* operator new(size_t size) noexcept { return kyNew(size); }
  static void operator delete(void* p) { kyDelete(p); }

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
  if (scene && scene->Bind("Save", 0)) return;
  delete scene;
  // Without its object the scene cannot save: the changed record stays in
  // memory for the next save, and the world map leads the sequence on
  // rather than a black screen waiting for ever.
  kyDebugPrintf("dmSaveScene: no room for the scene; the save waits for the next save scene\n");
  if (dmKitHooks().worldMapStart) dmKitHooks().worldMapStart();
}
