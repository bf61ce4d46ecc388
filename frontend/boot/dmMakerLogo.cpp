/*
 * Plays a logo scene as a chain of states in the scene's slot: wait for the preload set, run the
 * clips and the stage's actors for a set number of frames, then fade to white. The scene task runs
 * the current state's Frame and steps the slot; once the slot is empty it takes exit 0, switches
 * the sequence and deletes itself. The preload functions at the end own the picture the states
 * draw. States reach picture and scene through two file-level pointers and test them for null.
 */
#include "framework/kyPad.h"
#include "frontend/boot/dmMakerLogo.h"

#include <new>

#include "framework/kyMalloc.h"
#include "frontend/boot/dmMakerLogoStage.h"
#include "frontend/boot/dmTitleSound.h"
#include "frontend/dmScreenState.h"
#include "shell/gsMain.h"
#include "shell/gsSeq.h"
#include "shell/gsSysSettings.h"
#include "shell/gsUserSetup.h"
#include "ui/dmFade.h"
#include "ui/dmLayoutClip.h"
#include "ui/dmPreload.h"
#include "ui/dmProgram.h"

namespace {

constexpr uint16_t kMakerPriority = 4096;
constexpr int kMakerFadeToWhite = 3;

using dmMakerPicture = dmPictureN<kDmMakerLogoClips>;
dmMakerPicture* gMakerPicture = nullptr;

class dmMakerLogoScene;
dmMakerLogoScene* gMakerScene = nullptr;

// Loading counts as complete once the picture is settled, but drawing asks for IsReady, so a
// picture that settled without being ready is skipped.
dmPicture* makerLive() {
  return gMakerPicture && gMakerPicture->IsReady() ? gMakerPicture : nullptr;
}
void makerDrawAndAdvance() {
  if (dmPicture* p = makerLive()) {
    p->Draw();
    p->Advance();
  }
}
void makerSetClips(int32_t enable) {
  if (!gMakerPicture) return;
  for (int k = 0; k < kDmMakerLogoClips; ++k) {
    gMakerPicture->Enable(k) = enable;
    dmClipAdvance(gMakerPicture->Clip(k), 0);
  }
}

class dmMakerLogoScene final : public dmStateProgram<dmMakerLogoScene> {
 public:
  dmMakerLogoScene() { state.Set(&dmMakerLogoScene::Run); }
  ~dmMakerLogoScene() override {
    if (gMakerScene == this) gMakerScene = nullptr;
  }
  dmProgramSlot slot;
  int32_t counter = -1;

 private:
  void Run() {
    // Frame comes before the step, so a state's Step already sees the counter its Frame has just
    // raised.
    if (slot.held) slot.held->Frame();
    dmProgramSlotStep(&slot);
    if (slot.held) return;
    gsSeqExit(0);
    gsSeqSwitch();
    delete this;
  }
};

class dmMakerFadeOut final : public dmScreenState {
 public:
  void Enter() override { dmFadeStart(kMakerFadeToWhite, 0, static_cast<float>(kDmMakerLogoFadeFrames)); }
  void Frame() override { makerDrawAndAdvance(); }
  // A missing fade counts as done, so the scene cannot stay here without one.
  dmSubProgram* Step() override { return !dmFadeTask() || dmFadeIsDone() ? nullptr : this; }
  void Leave() override {
    makerSetClips(0);
    if (gMakerPicture) dmPictureClearInstances(gMakerPicture);
  }
};

class dmMakerRun final : public dmScreenState {
 public:
  void Enter() override {
    dmFadeRetire();
    if (gMakerScene) gMakerScene->counter = 0;
    dmMakerActorsStart();
    makerSetClips(1);
  }
  void Frame() override {
    makerDrawAndAdvance();
    if (!gMakerScene) return;
    const int32_t counter = ++gMakerScene->counter;
    dmMakerActorsFrame(counter);
    // The counter goes up by one each frame, so the equality test lets the cue play once per run.
    if (counter == kDmMakerLogoCueFrame && dmSoundEffectsOn && dmTitleSoundLoaded()) dmTitleSoundPlay(kDmMakerLogoCue);
  }
  dmSubProgram* Step() override {
    if (gMakerScene && gMakerScene->counter < kDmMakerLogoRunFrames) return this;
    return new dmMakerFadeOut();
  }
  void Leave() override {
    dmMakerActorsEnd();
    if (gMakerScene) gMakerScene->counter = -1;
  }
};

class dmMakerWaitPreload final : public dmScreenState {
 public:
  void Enter() override {
    if (dmPreloadIface* p = dmPreloaderGet()) p->StartSet(kDmMakerLogoPreloadSet);
  }
  dmSubProgram* Step() override {
    dmPreloadIface* p = dmPreloaderFind();
    // Without a preloader the run starts at once instead of waiting.
    return !p || p->IsSetReady(kDmMakerLogoPreloadSet) ? static_cast<dmSubProgram*>(new dmMakerRun()) : this;
  }
};

}  // namespace

const char* dmMakerLogoArchive(int region) {
  return region == 0 ? "DEMO/LOGO/D_LOGO_TAVO_JP.KYB" : "DEMO/LOGO/D_LOGO_TAVO_US_EU.KYB";
}

void dmMakerLogo(void*) {
  gsMainPadIndex = -1;
  gsSubPadIndex = -1;
  gsUserResetAll();
  // A scene that is already running is kept, though the pads and users above have been reset by
  // then.
  if (gMakerScene) return;
  gMakerScene = new (kMakerPriority) dmMakerLogoScene();
  if (!gMakerScene) {
    gsSeqExit(0);
    gsSeqSwitch();
    return;
  }
  // A state that cannot be allocated leaves the slot empty: the scene then
  // ends in its first run.
  gMakerScene->slot.held = new dmMakerWaitPreload();
  // The first state is put into the slot by hand, so its Enter has to be called by hand as well.
  if (gMakerScene->slot.held) gMakerScene->slot.held->Enter();
}

dmPicture* dmMakerLogoPicture() {
  return gMakerPicture;
}

int dmMakerLogoRunning() {
  return gMakerScene ? 1 : 0;
}

int32_t dmMakerLogoCounter() {
  return gMakerScene ? gMakerScene->counter : -1;
}

void dmMakerLogoLoad() {
  if (!gMakerPicture) {
    void* p = kyNew(sizeof(dmMakerPicture));
    // Slot k plays track k of the layout.
    if (p) gMakerPicture = new (p) dmMakerPicture(0);
  }
  // Each call takes one load step until the picture is settled.
  if (gMakerPicture && !gMakerPicture->Settled()) gMakerPicture->LoadStep(dmMakerLogoArchive(gsRegion));
  dmMakerStageLoad();
}

int dmMakerLogoReady() {
  return gMakerPicture && gMakerPicture->Settled() && dmMakerStageReady() ? 1 : 0;
}

void dmMakerLogoRelease() {
  dmMakerStageRelease();
  if (!gMakerPicture) return;
  if (!gMakerPicture->IsReleased()) {
    gMakerPicture->ReleaseStep();
    return;
  }
  // The picture was built by placement new in kyNew memory, so it is destroyed and freed in two
  // separate steps.
  gMakerPicture->~dmMakerPicture();
  kyDelete(gMakerPicture);
  gMakerPicture = nullptr;
}

int dmMakerLogoGone() {
  return gMakerPicture || !dmMakerStageGone() ? 0 : 1;
}

void dmMakerLogoPreloadOps(DM_PRELOAD_KIND* kind) {
  *kind = DM_PRELOAD_KIND{dmMakerLogoLoad, dmMakerLogoReady, dmMakerLogoRelease, dmMakerLogoGone};
}
