// A player test on the object system with the audio recorded, for the
// reaction tests that check the cues they start; a rumble task a test made
// is ended with it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gsTask.h"
#include "framework/kyTask.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "tests/game/objects/gmObjTestFixture.h"
#include "tests/game/player/gmPlyTestFixture.h"
#include "tests/support/harness/uiRecordingAudio.h"

namespace gmtest {

class PlyReactCueTest : public ObjSysTest {
 protected:
  void SetUp() override {
    ObjSysTest::SetUp();
    plyTestGlobalsReset();
    uitest::recordingAudioStart();
  }
  void TearDown() override {
    if (gmPadVibTask()) kyTaskEnd(gmPadVibTask()->task);
    uitest::recordingAudioStop();
    ObjSysTest::TearDown();
  }
  // The cues started since the last call.
  static std::vector<std::string> cues() {
    std::vector<std::string> c = uitest::cuesStarted();
    plAudioRecordEnd();
    plAudioRecordBegin();
    return c;
  }
};

// The same with the pad rumble records of slots 0 and 1 (pads 0 and 1) and
// vibration on.
class PlyReactRumbleTest : public PlyReactCueTest {
 protected:
  void SetUp() override {
    PlyReactCueTest::SetUp();
    const int32_t pads[2] = {0, 1};
    ASSERT_NE(gmPadVibCreate(2, pads), nullptr);
    gmGameFlags |= kGmGfVibration;
  }
  void TearDown() override {
    gmGameFlags = 0;
    PlyReactCueTest::TearDown();
  }
  static void rumblesOff() {
    for (GM_PAD_VIB& r : gmPadVibWork->rec) r.priority = 0, r.kind = kGmPadVibOff;
  }
  static bool rumbling(int slot, int32_t kind = kGmPadVibConstant) { return gmPadVibWork->rec[slot].kind == kind; }
};

}  // namespace gmtest
