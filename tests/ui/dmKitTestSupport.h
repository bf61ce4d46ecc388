// The frame of the kit's screens as the program runs it, on one thread, for
// the tests of clip holders, menus, notices and loading screens: the draw
// harness (heap, tasks, draw lists, DRAW tasks, recording primitive drawer),
// the layout player's pools with "KYA" relocation registered, the file
// loader on a temporary data folder, render requests carried out by each
// render pass (no device: texture-list jobs complete at once), and the
// recording audio engine under the sound front end.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kySound.h"
#include "framework/kyArchive.h"
#include "framework/kyFile.h"
#include "framework/kyPad.h"
#include "framework/kyRenderRequest.h"
#include "platform/plAudio.h"
#include "platform/plClock.h"
#include "platform/plFile.h"
#include "tests/support/writers/system/userConfigWriter.h"
#include "tests/ui/dmLayoutTestSupport.h"
#include "tests/support/harness/uiDataFolder.h"
#include "tests/ui/uiDrawHarness.h"
#include "tests/support/harness/uiRecordingAudio.h"
#include "tests/support/harness/wallWait.h"
#include "ui/dmKitHooks.h"
#include "ui/dmLayout.h"

namespace uitest {

class KitFrame : public DrawHarness {
 protected:
  void SetUp() override {
    DrawHarness::SetUp();
    kyDrawRingReset();
    ASSERT_NO_FATAL_FAILURE(data.startAt(cwd.path()));
    kyDataRelocateReset();
    kyDataRelocateRegister("KYA", dmLayoutRelocate);
    layoutPoolsStart();
    dmKitSetHooks(DM_KIT_HOOKS{});
    kyPadInit(kyPads, kKyPadCount);
    gsMainPadIndex = 0;
    gsSubPadIndex = -1;
    gsPauseLevel = -1;
    plClockSetManual(true);
    recordingAudioStart();
  }
  void TearDown() override {
    recordingAudioStop();
    plClockSetManual(false);
    dmKitSetHooks(DM_KIT_HOOKS{});
    layoutPoolsStop();
    kyDataRelocateReset();
    data.stop();
    gsMainPadIndex = -1;
    gsSubPadIndex = -1;
    DrawHarness::TearDown();
  }

  // One frame: the game thread's task pass, the list closed, the render
  // pass for it (render requests, key 0x1000000, DRAW tasks), then the file
  // loader's step as the next frame begins.
  void frame() {
    kyTaskManagerRun(kyDefaultTaskManager);
    kyDrawListSwap();
    kyDrawListAcquire();
    kyRenderRequestsRun();
    renderRun();
    kyFileUpdate();
    ++frames;
  }
  // Frames until done() holds; false when it has not within the wall-time
  // bound (loads, saves and the render side may wait on other threads).
  template <typename F>
  bool frameUntil(F done) {
    return testwait::stepUntil(done, [this] { frame(); });
  }
  // Frames until done() holds; false after `frames` frames: for what the
  // game itself counts in frames.
  template <typename F>
  bool frameUntil(F done, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }

  void writeFile(const std::string& rel, const std::vector<uint8_t>& bytes) { data.write(rel, bytes); }

  // Presses buttons on a pad for the next frame (the press edge and the
  // repeat of that frame), as the pad step would report them.
  static void press(int pad, uint16_t buttons) {
    kyPads[pad].flags |= kKyPadConnected;
    kyPads[pad].pressed = buttons;
    kyPads[pad].repeat = buttons;
    kyPads[pad].held = buttons;
  }
  static void releaseAll() {
    for (KY_PAD& p : kyPads) p.pressed = p.repeat = p.held = 0;
  }

  // The cues started since recording began, by name, in order.
  static std::vector<std::string> cuesPlayed() { return cuesStarted(); }

  ScopedTempCwd cwd;
  DataFolder data;  // the loader's data root is the working folder
  int frames = 0;
};

}  // namespace uitest
