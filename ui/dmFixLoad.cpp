#include "ui/dmFixLoad.h"

#include <new>

#include "framework/kyMalloc.h"
#include "shell/gsSeq.h"
#include "shell/gsStageStart.h"
#include "shell/gsSysHooks.h"
#include "ui/dmClipHolder.h"
#include "ui/dmFade.h"
#include "ui/dmKitHooks.h"
#include "ui/dmProgram.h"

namespace {

using Resource = dmClipHolderN<1>;

constexpr int kStageSpecialFirst = 18;
constexpr int kStageSpecialLast = 24;
constexpr uint32_t kGameFlagOnlineCoop = 0x800;

Resource* gFixLoadRes = nullptr;
dmFixLoadProgram* gFixLoadProgram = nullptr;

}  // namespace

// Fades in from white, waits for the special stage's build, fades out to
// white; then the sequence switches to the special stage.
class dmFixLoadProgram final : public dmStateProgram<dmFixLoadProgram> {
 public:
  dmFixLoadProgram();
  ~dmFixLoadProgram() override;

 private:
  void ShowPicture();
  void StateFadeIn();
  void StateWait();
  void StateFadeOut();
};

dmFixLoadProgram::dmFixLoadProgram() {
  const GS_SYS_HOOKS& sys = gsSysHooks();
  const DM_KIT_HOOKS& kit = dmKitHooks();
  const int stage = sys.stageNo ? sys.stageNo() : -1;
  const int32_t stageIndex = (stage >= kStageSpecialFirst && stage <= kStageSpecialLast) ? stage - kStageSpecialFirst : 0;
  GS_STAGE_GLOBALS globals{};
  if (kit.stageGlobalsGet) kit.stageGlobalsGet(&globals);
  const int32_t playModeOne = globals.playMode == 1 ? 1 : 0;
  int32_t playerMode = 0;
  if (globals.onlinePlay == 1) {
    const uint32_t flags = sys.gameFlags ? sys.gameFlags() : 0;
    playerMode = (flags & kGameFlagOnlineCoop) ? 2 : 1;
  }
  if (kit.ssReadyStart) kit.ssReadyStart(stageIndex, playModeOne, playerMode);

  if (gFixLoadRes) gFixLoadRes->Enable(0) = 1;
  dmFadeStart(kDmFadeInFromWhite, 0, kDmFixLoadFadeFrames);
  state.Set(&dmFixLoadProgram::StateFadeIn);
}

dmFixLoadProgram::~dmFixLoadProgram() {
  if (gFixLoadRes) {
    gFixLoadRes->Enable(0) = 0;
    DM_LAYOUT_CLIP* clip = gFixLoadRes->Clip(0);
    if (clip->instance) {
      dmLayoutDestroy(clip->instance);
      clip->instance = nullptr;
    }
    clip->time = 0;
  }
  if (gFixLoadProgram == this) gFixLoadProgram = nullptr;
  gsSeqSetNext(kGsSceneSpecialStage);
  gsSeqSwitch();
}

// Every state first advances and draws the picture (nothing while the
// resource never loaded).
void dmFixLoadProgram::ShowPicture() {
  if (!gFixLoadRes) return;
  gFixLoadRes->Advance();
  gFixLoadRes->Draw();
}

void dmFixLoadProgram::StateFadeIn() {
  ShowPicture();
  if (dmFadeIsDone()) state.Set(&dmFixLoadProgram::StateWait);
}

void dmFixLoadProgram::StateWait() {
  ShowPicture();
  const DM_KIT_HOOKS& kit = dmKitHooks();
  if (kit.ssReadyIsReady && !kit.ssReadyIsReady()) return;
  dmFadeStart(kDmFadeOutToWhite, 0, kDmFixLoadFadeFrames);
  state.Set(&dmFixLoadProgram::StateFadeOut);
}

void dmFixLoadProgram::StateFadeOut() {
  ShowPicture();
  if (dmFadeIsDone()) delete this;  // nothing may follow
}

namespace {
// Bytes of the block dmFixLoadResInit constructs the resource in.
uint32_t dmFixLoadResSize() {
  return sizeof(Resource);
}

// Constructs the resource in a framework-heap block of dmFixLoadResSize()
// bytes (empty archive holder, texture holder empty, clip stopped and
// disabled), stores it in the resource global and returns it.
DM_FIXLOAD_RES* dmFixLoadResInit(void* block) {
  gFixLoadRes = new (block) Resource();
  return gFixLoadRes;
}
}  // namespace

DM_FIXLOAD_RES* dmFixLoadCreate() {
  if (gFixLoadRes) return gFixLoadRes;
  void* block = kyHeapAlloc(dmFixLoadResSize(), 0);
  return block ? dmFixLoadResInit(block) : nullptr;
}

DM_FIXLOAD_RES* dmFixLoadResource() {
  return gFixLoadRes;
}

void dmFixLoadLoadStep() {
  if (gFixLoadRes) gFixLoadRes->LoadStep(kDmFixLoadArchivePath);
}

int dmFixLoadIsReady(const DM_FIXLOAD_RES* res) {
  return res && res->IsReady() ? 1 : 0;
}

int dmFixLoadIsSettled(const DM_FIXLOAD_RES* res) {
  return res && (res->IsReady() || res->Failed()) ? 1 : 0;
}

void dmFixLoadFree() {
  if (!gFixLoadRes) return;
  gFixLoadRes->~Resource();
  kyHeapFree(gFixLoadRes);
  gFixLoadRes = nullptr;
}

void dmFixLoadShutdown() {
  gFixLoadProgram = nullptr;
  if (!gFixLoadRes) return;
  gFixLoadRes->~Resource();
  kyHeapFree(gFixLoadRes);
  gFixLoadRes = nullptr;
}

dmFixLoadProgram* dmFixLoadStart() {
  gFixLoadProgram = new (kDmFixLoadTaskPriority) dmFixLoadProgram();
  return gFixLoadProgram;
}

dmFixLoadProgram* dmFixLoadProgramGet() {
  return gFixLoadProgram;
}
