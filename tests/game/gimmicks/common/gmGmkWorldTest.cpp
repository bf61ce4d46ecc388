// The gimmick test world itself: ending its stage gives back every heap
// block the stage took, whatever the players are doing at the end.
#include <gtest/gtest.h>

#include "framework/kyHeap_local.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

using GmkWorldTest = GmkWorld;

// A lead put far from the partner makes the partner walk once the players'
// steps run again, and a walking partner leaves landing dust: effect objects
// made while the stage ends, beside the blocks of the HUD's elements.
TEST_F(GmkWorldTest, EndingTheStageGivesBackEveryBlockWhileThePartnerWalks) {
  struct Case {
    const char* what;
    bool plySteps;
    int frames;
  };
  const Case cases[] = {
      {"steps off: the partner starts walking at the end", false, 2},
      {"steps on: the partner walks and has left dust", true, 70},
  };
  const int32_t before = kyHeapBlocksInUse();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    begin(4);
    ASSERT_TRUE(started);
    playerSteps(c.plySteps);
    put(0, 1000.0f);
    put(1, 600.0f);
    steps(c.frames);
    if (c.plySteps) {
      EXPECT_FALSE(lines("eff z").empty()) << "the partner's landing dust";
    }
    end();
    EXPECT_EQ(kyHeapBlocksInUse(), before);
  }
}

}  // namespace
}  // namespace gmktest
