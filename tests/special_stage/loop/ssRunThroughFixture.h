// A whole special-stage run the way the program reaches it: the kit's hook
// starts the build over the stage's files (real graphics passes on the
// headless device), the entry object makes the loop, and with no input the
// run goes from its start sequence over five rings to the emerald. The result
// screen stands in by its status bits. Tests of other folders (online co-op)
// run the same course.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/base/gmMain.h"
#include "platform/plAudio.h"
#include "shell/gsSeq.h"
#include "special_stage/course/ssCourseObject.h"
#include "special_stage/loop/ssEvMain.h"
#include "special_stage/draw/ssGfx.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "special_stage/base/ssResult.h"
#include "tests/special_stage/ssTestFixture.h"
#include "tests/support/writers/special_stage/ssCourseWriter.h"
#include "tests/support/writers/special_stage/ssHudKitWriter.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmFade.h"

namespace sstest {

inline constexpr uint16_t kRunTypeRing = 0;
inline constexpr uint16_t kRunTypeGate = 19;

struct RunSeen {
  bool play = false, emeraldClear = false, resultClear = false, emeraldFail = false;
  bool ended = false;  // the entry object ended before the wall-time limit
  std::vector<std::tuple<float, float, uint32_t>> trace;  // distance, angle, rings
  std::vector<std::string> cues;  // the run's cues of kRunCues, in order
};

// The effect cues a run is checked on (the music plays without a script):
// the start, the rings, the gate and the emerald's jingle.
inline constexpr const char* kRunCues[] = {"SpStage01", "Ring1R", "Ring1L", "SpStage06", "vi2_jin_emerald"};

class SsRunThroughFrame : public SsFrame {
 protected:
  void SetUp() override {
    SsFrame::SetUp();
    kyEffectParticleKindsInstall();
    gsMainPadIndex = 0;
    for (KY_PAD& p : kyPads) p.flags |= kKyPadConnected;
    for (const char* sheet : {kSsSoundEffectSheet, kSsSoundSongSheet}) plAudioScriptLoad(sheet, {kPlLoadComplete});
    plAudioScriptBind(kSsSoundSongArchive, {kPlLoadComplete});
    for (const char* cue : kRunCues) plAudioScriptCue(cue, {kPlPlayerPlaying});
  }
  void TearDown() override {
    // A run stopped on its time limit is closed as the program closes it:
    // the loop is asked to end and the entry object runs the release list.
    if (ssEvMainExists()) {
      gsSeqClose();
      EXPECT_TRUE(frameUntilThread([] { return ssCloseStep() == 1; }));
    }
    if (dmFadeTask()) dmFadeRetire();
    frameUntil([] { return dmFadeTask() == nullptr; });
    gmClearDemoRelease();
    frameUntil([] { return gmClearDemoIsReleased() != 0; });
    // A fade retired at the run's end goes with its task a frame later.
    for (int k = 0; k < 3; ++k) frame();
    for (KY_PAD& p : kyPads) p.flags &= ~kKyPadConnected;
    gmStageStatus = 0;
    SsFrame::TearDown();
    kyEffectReset();
  }
  // change (when given) damages the course or the files before they are
  // written.
  void writeKit(int32_t needed, const std::function<void(SsCourseDesc&, SsKitOptions&)>& change = {}) {
    // The start sequence alone carries the players past entry 8: the rings
    // lie beyond it.
    SsCourseDesc course = ssCourseFromKinds({std::vector<uint32_t>(24, 0)});
    for (int32_t e = 12; e <= 16; ++e) {
      course.paths[0].entries[size_t(e)].objects.push_back({.type = kRunTypeRing, .distance = 250});
    }
    course.paths[0].entries[20].objects.push_back({.type = uint16_t(kSsTypeEmerald), .distance = 250});
    course.paths[0].entries[20].objects.push_back({.type = kRunTypeGate, .distance = 100, .param1 = needed});
    SsKitOptions options;
    options.members[kSsFileEffect] = ssEffectFileMembers();
    if (change) change(course, options);
    options.raw[kSsFileCourse] = ssCourseFile(ssCourseWrite(course));
    ssKitWrite(cwd.path(), 0, 1, options);
  }
  // One run from the kit's start to the entry object's end, or to runLimit of
  // wall time (times the machine's scale while runLimitScales); the result
  // screen's status bits close it ten frames after it starts, unless
  // resultDone says when. perFrame runs before each frame of the run.
  std::chrono::seconds runLimit = testwait::kRunLimit;
  bool runLimitScales = true;
  bool runMustEnd = true;
  RunSeen runOnce(int32_t coopMode = 0, const std::function<void()>& perFrame = {},
                  const std::function<bool()>& resultDone = {}) {
    RunSeen r;
    // The special stage's row of the scene table is the one running.
    gsSeqState.current = &gsSeqTable[15];
    gsSeqState.currentNo = 15;
    gsSeqState.pending = nullptr;
    gsSeqState.pendingNo = -1;
    gsSeqState.armed = 0;
    gsSeqState.lastExit = -1;
    DM_KIT_HOOKS kit{};
    ssKitHooksFill(&kit);
    kit.netFlagBoth = [](int) { return 1; };
    dmKitSetHooks(kit);
    kit.ssReadyStart(0, 1, coopMode);
    EXPECT_TRUE(frameUntilThread(
        [&] {
          if (perFrame) perFrame();
          return ssReadyIsReady() != 0;
        },
        testwait::kRunLimit));
    EXPECT_NE(ssGfxPass(kSsGfxPostEffect), nullptr);
    plAudioRecordBegin();
    ssEvMainCreate(nullptr);
    int resultFrames = -1;
    const auto until =
        std::chrono::steady_clock::now() + (runLimitScales ? testwait::scaled(runLimit) : runLimit);
    while (ssEvMainExists() && std::chrono::steady_clock::now() < until) {
      if (SsMain* m = ssMainInst) {
        r.play |= m->IsRecord(&SsMain::Play);
        r.emeraldClear |= m->IsRecord(&SsMain::EmeraldClear);
        r.emeraldFail |= m->IsRecord(&SsMain::EmeraldFail);
        r.resultClear |= m->IsRecord(&SsMain::ResultClear);
        if (ssRunInst) r.trace.emplace_back(m->distance[0], m->motion[0].angle, ssRunInst->player[0].rings);
      }
      if ((gmStageStatus & kGmStResultStarted) && resultFrames < 0) resultFrames = 0;
      if (resultFrames >= 0 && (resultDone ? resultDone() : ++resultFrames == 10)) gmStageStatus |= kGmStResultDone;
      if (perFrame) perFrame();
      frame();
    }
    r.ended = !ssEvMainExists();
    if (runMustEnd) { EXPECT_TRUE(r.ended); }
    r.cues = cuesPlayed();
    return r;
  }
};

}  // namespace sstest
