// The bosses' test frame: the resource harness on the recording device with
// the object system made as a stage makes it, a small resource table and
// recording object services. frame() is one whole frame.
#pragma once
#include <gtest/gtest.h>

#include "game/objects/gmDraw.h"
#include "game/objects/gmDrawExec.h"
#include "game/objects/gmObjServices.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "tests/support/harness/erResourceHarness.h"
#include "tests/support/worlds/gmTestObject.h"

namespace bosstest {

class BossTest : public uitest::ResourceHarness {
 protected:
  void SetUp() override {
    ResourceHarness::SetUp();
    gmtest::testServicesInstall();
    gmObjSysCreate(960, 720, 4, 0xEFFB, 0.0f, 100.0f);
    ASSERT_NE(gmObjSysTask(), nullptr);
    gmDrawStateReset();
    ASSERT_NE(gmResTableCreate(2048), nullptr);
    gmObjSys.timeStep = 1.0f;
  }
  void TearDown() override {
    gmObjSysKillAll();
    for (int i = 0; i < 20 && gmObjSysTask(); ++i) frame();
    EXPECT_EQ(gmObjSysTask(), nullptr);
    EXPECT_EQ(gmObjHandleLive(), 0u);
    gmObjServicesSet({});
    ResourceHarness::TearDown();
  }
};

}  // namespace bosstest
