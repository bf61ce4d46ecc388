// The kit frame with the menu common kit (preloader kind 1) and the shared
// clip list (kind 2) driven by the test in place of the preloader; the kit
// is released again, frame by frame, before the frame goes.
#pragma once
#include <gtest/gtest.h>

#include "tests/ui/dmKitTestSupport.h"
#include "ui/dmMenuCommon.h"
#include "ui/dmPreload.h"

namespace uitest {

class MenuKitFrame : public KitFrame {
 protected:
  void SetUp() override {
    KitFrame::SetUp();
    dmMenuKitPreloadOps(&kit);
    dmPreloadDescribe(kDmKindClipList, &clipList);
  }
  void TearDown() override {
    frameUntil([&] { return releaseKitStep(); });
    clipList.release();
    frame();
    KitFrame::TearDown();
  }

  // One step of releasing the kit as the preloader does; true once it is
  // released.
  bool releaseKitStep() {
    if (kit.isReleased()) return true;
    kit.release();
    return false;
  }

  DM_PRELOAD_KIND kit{}, clipList{};
};

}  // namespace uitest
