// The frame of the message box and the screens that show one, on one
// thread: the draw harness with its recording primitive drawer, a temporary
// data folder holding the box's fixture files, the recording audio engine,
// the layout player's pools, the built-in archive as the box's frame
// archive, and pads from the headless input backend (player 1 on pad 0).
// Game frames (pads, the file loader, the task pass, the list swap)
// alternate with render passes (the DRAW tasks and the render requests);
// texture lists are made without a device and complete when a pass runs
// their requests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "framework/kyArchive.h"
#include "framework/kyInput.h"
#include "framework/kyPad.h"
#include "framework/kyRenderRequest.h"
#include "platform/plDebug.h"
#include "platform/plInput.h"
#include "shell/gsBuiltinArchive.h"
#include "shell/gsSysSettings.h"
#include "tests/support/writers/media/msgFileWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/ui/dmLayoutTestSupport.h"
#include "tests/support/harness/uiDataFolder.h"
#include "tests/ui/uiDrawHarness.h"
#include "tests/support/harness/uiRecordingAudio.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmMsgBox.h"

namespace uitest {

class MsgBoxFrame : public DrawHarness {
 protected:
  void SetUp() override {
    DrawHarness::SetUp();
    plDebugCaptureBegin();
    ASSERT_NO_FATAL_FAILURE(data.startTemp());
    recordingAudioStart();
    layoutPoolsStart();
    kyDataRelocateReset();
    frameArchive = std::make_unique<RegionBytes>(gsBuiltinArchiveBytes());
    ASSERT_EQ(kyDataRelocate(frameArchive->data(), frameArchive->size()), 1);
    dmMsgBoxSetFrameArchive(frameArchive->as<KY_ARCHIVE>());

    plInputHeadlessReset();
    kyInputSetEnabled(1);
    KY_INPUT_CONFIG cfg;
    KY_KEY_ROW rows[kKyKeyRowCount];
    kyInputConfigDefaults(&cfg, rows);  // player 1 on pad 0
    kyInputConfigSet(cfg, rows);
    kyPadInit(kyPads, kKyPadCount);
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
    gsLanguage = kGsLangEnglish;

    for (const MsgFixtureFile& f : msgBoxFixtureFiles()) msgFixtureStore(data.root, f);
  }
  void TearDown() override {
    dmMsgBoxSetFrameArchive(nullptr);
    frameArchive.reset();
    layoutPoolsStop();
    recordingAudioStop();
    data.stop();
    plInputHeadlessReset();
    plDebugCaptureEnd();
    DrawHarness::TearDown();
  }

  // A game frame with these buttons held on pad 0 (pressed when they were
  // not held the frame before).
  void frame(uint16_t buttons = 0) {
    PlPadState s;
    s.buttons = buttons;
    plInputHeadlessSetPad(0, &s);
    kyInputUpdate();
    kyFileUpdate();
    kyTaskManagerRun(kyDefaultTaskManager);
    beforeListSwap();
    kyDrawListSwap();
  }
  // A render pass over the newest list: the DRAW tasks, then the render
  // requests.
  void pass() {
    kyDrawListAcquire();
    gDraws.clear();
    gLog.clear();
    renderPassReset();
    renderPassDraw();
    afterDrawTasks();
    kyRenderRequestsRun();
  }
  void step(uint16_t buttons = 0) {
    frame(buttons);
    pass();
  }
  // Steps until the condition holds; false once it has not within the wall
  // time given to asynchronous work: loads and fetches run on workers and
  // the online service, which a busy machine slows.
  template <class F>
  bool stepUntil(F done) {
    return testwait::stepUntil(done, [this] { step(); });
  }
  // Steps until the condition holds; false after `frames` frames: for what
  // the game itself counts in frames.
  template <class F>
  bool stepUntil(F done, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      step();
    }
    return done();
  }

  // What a test adds to the list at the end of a game frame.
  virtual void beforeListSwap() {}
  // What a test draws in a render pass after the DRAW tasks.
  virtual void afterDrawTasks() {}

  DataFolder data;
  std::unique_ptr<RegionBytes> frameArchive;
};

}  // namespace uitest
