// The frame of the special stage's mode tests: the kit's frame (heap, tasks,
// draw lists with their DRAW tasks, the file loader on a temporary data
// folder, render requests carried out each render pass) with every word the
// mode shares put back to its start: the hook tables empty, the list rows
// the program's, the stand-ins' scripts at their defaults. Whatever a test
// leaves is taken down before the heap is checked empty.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "framework/kyDevice.h"
#include "framework/kyPad.h"
#include "framework/kyRenderTarget.h"
#include "graphics/qxDevice.h"
#include "graphics/qxPrim.h"
#include "graphics/qxVertexFormat.h"
#include "ui/dmScreenCapture.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmStageHooks.h"
#include "shell/gmStepTask.h"
#include "shell/gsSeq.h"
#include "shell/gsSysRecord.h"
#include "shell/gsSysSettings.h"
#include "special_stage/course/ssCourseTex.h"
#include "special_stage/loop/ssEvMain.h"
#include "special_stage/course/ssEventMgr.h"
#include "special_stage/draw/ssFence.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssChar.h"
#include "special_stage/draw/ssDrawExec.h"
#include "special_stage/draw/ssSpeedEffect.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/draw/ssEmerald.h"
#include "special_stage/course/ssRingBlast.h"
#include "special_stage/draw/ssRingEffect.h"
#include "special_stage/draw/ssRingModel.h"
#include "special_stage/screens/ssFix.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/base/ssSound.h"
#include "special_stage/base/ssVibration.h"
#include "special_stage/draw/ssGfx.h"
#include "special_stage/course/ssMapCourse.h"
#include "special_stage/course/ssMapSeams.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/course/ssMapTasks.h"
#include "special_stage/course/ssTrailRibbon.h"
#include "special_stage/online/ssHooks.h"
#include "special_stage/loop/ssCurves.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/screens/ssPause.h"
#include "special_stage/screens/ssRetry.h"
#include "game/manager/screens/gmPauseMenuObj.h"
#include "ui/dmFade.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/screens/ssMsgBox.h"
#include "special_stage/online/ssNet.h"
#include "special_stage/online/ssOnlineName.h"
#include "special_stage/loop/ssReady.h"
#include "special_stage/base/ssResult.h"
#include "tests/special_stage/ssNetScripted.h"
#include "tests/support/writers/special_stage/ssKitWriter.h"
#include "tests/ui/dmKitTestSupport.h"
#include "tests/support/harness/wallWait.h"

namespace sstest {

inline void ssWordsReset() {
  dmKitSetHooks(DM_KIT_HOOKS{});
  gmStageHooksSet(GM_STAGE_HOOKS{});
  gmGameHooksSet(GM_GAME_HOOKS{});
  ssHooksSet(ssHooksScripted(SS_HOOKS{}));
  ssGfxPassesSet(SS_GFX_PASSES{});
  ssMapSeams = SS_MAP_SEAMS{};
  ssMapWorkerBody = ssMapBuildCourse;
  ssReadyPairsReset();
  ssNetScript = SS_NET_SCRIPT{};
  ssMainCreateRefused = 0;
  delete ssPauseInst;
  ssPauseResult = kSsPauseResume;
  ssNetInstanceDelete();
  ssResult = SS_RESULT{};
  std::memset(ssStartParams, 0, sizeof ssStartParams);
  ssLobbyReturn = ssLobbyLeftByChoice = 0;
  ssReadyBuilt = 0;
  gmGameFlags = 0;
  gmStageNo = 0;
  gmMainState.status = gmMainState.status2 = 0;
  gmMainState.actTimer = gmMainState.playFrames = 0;
  gmRingCount = 0;
  gmStartLives = 3;
  gmStartValue[0] = 0;
  gmStartValue[1] = -1;
  gsLanguage = 1;
  gsSysRecord.save.player[0].state = 0;
}

class SsFrame : public uitest::KitFrame {
 protected:
  void SetUp() override {
    KitFrame::SetUp();
    ssWordsReset();
    // The loop's render step draws through the graphics library: it runs on
    // the headless recording device, beside the kit's recording backend.
    ASSERT_EQ(kyDisplayInitConfig(KY_DISPLAY_CONFIG{}), 1);
    ASSERT_EQ(kyDeviceResourcesInit(0), 1);
    qxSetInitHooks(QX_INIT_HOOKS{});
    ASSERT_EQ(qxInit(kyDevice(), &kyPresentParams(), 4, 4), 0);
    qxPrimStateReset();
    qxVertexDeclInvalidate();
    ASSERT_EQ(qxPrimResourcesCreate(), 0);
    qxVertexRingSet(kyVertexRing(), kKyVertexRingBytes);
  }
  void TearDown() override {
    // What a test left running goes before the heap is checked.
    delete ssMainInst;
    delete ssPauseInst;
    // The pause menu closes and gives its files back; its box's tasks belong
    // to this test's task pool.
    if (gmPauseMenuObjGet()->flags) gmPauseMenuObjGet()->RequestClose();
    frameUntil([] { return !gmPauseMenuObjGet()->flags; });
    gmPauseMenuObjDestroy();
    dmFadeEnd();
    ssCurvesDeleteAll();
    delete ssReadyBuildInst;
    delete ssReadyReleaseInst;
    delete ssMapBuildInst;
    delete ssMapReleaseInst;
    delete ssMapFarBuildInst;
    delete ssMapFarReleaseInst;
    delete ssEventBuildInst;
    delete ssEventReleaseInst;
    // The modules' textures and sound sheets, and the graphics passes'
    // targets, go back before their objects.
    ssGfxRelease();
    ssEffectPoolRelease();
    ssFixRelease();
    ssSoundRelease();
    ssCharReleaseAll();
    ssEmeraldRelease();
    ssRingModelRelease();
    ssRingBlastRelease();
    ssRingEffectRelease();
    ssOnlineNameStartRelease();
    if (ssEventMgrInst) ssEventReleaseStart();
    frameUntil([] {
      return ssEffectPoolIsReleased() && ssFixIsReleased() && ssSoundIsReleased() && ssCharReleasedAll() &&
             ssEmeraldIsReleased() && ssRingModelIsReleased() && ssRingBlastIsReleased() &&
             ssRingEffectIsReleased() && ssEventIsReleased() && ssOnlineNameIsReleased() && ssGfxIsReleased();
    });
    ssOnlineNameDelete();
    ssRingEffectDelete();
    ssRingBlastDelete();
    ssRingModelDelete();
    ssEmeraldDelete();
    ssCharDestroy();
    ssSpeedEffectDelete();
    ssDrawHooksRemove();
    ssMapSeams = SS_MAP_SEAMS{};
    ssTrailRibbonDelete();
    ssMapFarCtrlDelete();
    ssEventMgrDelete();
    ssMapStateDelete();
    ssCameraDelete();
    ssFenceDelete();
    if (ssRetryInst) {
      ssRetryRelease();
      frameUntil([] { return ssRetryIsReleased() != 0; });
    }
    ssRetryDelete();
    ssMsgBoxDelete();
    ssGfxDelete();
    ssEffectPoolDelete();
    ssFixDelete();
    ssSoundDelete();
    ssVibrationDelete();
    ssRunDelete();
    ssFileSetRelease();
    ssCourseTexRelease();
    frameUntil([] { return ssCourseTexIsReleased() != 0; });
    kyTaskManagerRun(kyDefaultTaskManager);
    ssWordsReset();
    gsSeqResetCreates();
    qxPrimResourcesRelease();
    qxVertexRingSet(nullptr, 0);
    qxPrimStateReset();
    kyDisplayTerm();
    // The pause screen's capture may have been made: its targets went with
    // the device; the record goes after them.
    kyRenderTargetRegistryClear();
    dmScreenCaptureDestroy();
    KitFrame::TearDown();
  }

  // Frames until `done`, when what it waits for runs on another thread: on a
  // busy machine that thread may not run for a while, so the wait is bounded
  // by time and each frame gives it a chance to run. The whole build of a
  // stage (its files read, the course made on the worker, every pass's
  // targets, each frame under the sanitizers) is given the bound of a whole
  // run.
  template <class F>
  bool frameUntilThread(F done, std::chrono::steady_clock::duration limit = testwait::kAsyncLimit) {
    return testwait::stepUntil(
        done,
        [this] {
          frame();
          std::this_thread::yield();
        },
        limit);
  }

  // Runs the build list to its end (the fixed loading screen's start). The
  // course is read on a worker thread meanwhile, so the frames the build
  // takes depend on when that thread runs: on a busy machine it may not run
  // for a while. The wait is bounded by time, and each frame gives the
  // worker a chance to run.
  bool build(int32_t stageIndex = 0, int32_t playModeFlag = 0, int32_t coopMode = 0) {
    ssStageIndex = stageIndex;
    ssPlayModeFlag = playModeFlag;
    ssCoopMode = coopMode;
    ssReadyStart();
    return frameUntilThread([] { return ssReadyIsReady() != 0; }, testwait::kRunLimit);
  }
};

}  // namespace sstest
