// The main and sub player's input offline (pad records) and in online co-op
// (play-input records), with the game's, online play's and the special
// stage's stand-ins behind the system hooks.
#include <gtest/gtest.h>

#include <vector>

#include "framework/kyPad.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/flow/gmHooksFill.h"
#include "online/aoSysHooks.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetProgress.h"
#include "shell/gsPlayInput.h"
#include "shell/gsSysHooks.h"
#include "special_stage/online/ssNet.h"

namespace {

class PlayInput : public ::testing::Test {
 protected:
  void SetUp() override {
    GS_SYS_HOOKS hooks{};
    aoSysHooksFill(&hooks);
    gmSysHooksFill(&hooks);
    ssSysHooksFill(&hooks);
    gsSysSetHooks(hooks);
    kyPadInit(kyPads, kKyPadCount);
    gsPlayInputReset();
    gmGameFlags = 0;
    gsMainPadIndex = 0;
    gsSubPadIndex = 1;
    kyPads[0].pressed = kyPads[0].held = kKyPadA;
    kyPads[1].pressed = kyPads[1].held = kKyPadB;
    kyPads[0].flags = kKyPadConnected;
    gsPlayInput[0].pressed = gsPlayInput[0].held = kKyPadX;
    gsPlayInput[1].pressed = gsPlayInput[1].held = kKyPadY;
  }
  void TearDown() override {
    gmGameFlags = 0;
    gmNetLockstepDelete();
    ssNetInstanceDelete();
    gsSysSetHooks(GS_SYS_HOOKS{});
    gsMainPadIndex = gsSubPadIndex = -1;
    kyPadInit(kyPads, kKyPadCount);
  }
};

TEST_F(PlayInput, OfflineThePlayersReadTheirPadRecords) {
  EXPECT_EQ(gsPlayIsOnline(), 0);
  EXPECT_EQ(gsPlayMainPressed(), kKyPadA);
  EXPECT_EQ(gsPlaySubPressed(), kKyPadB);
  EXPECT_EQ(gsPlayHeld(1), kKyPadB);
  EXPECT_EQ(gsPlayHeld(4), 0);
  EXPECT_EQ(gsPlayMainConnected(), 1);
  EXPECT_EQ(gsPlaySubConnected(), 0);
  gsSubPadIndex = -1;  // no sub player
  EXPECT_EQ(gsPlaySubPressed(), 0);
  EXPECT_EQ(gsPlaySubConnected(), 0);
  EXPECT_EQ(gmNetGet(), nullptr);  // offline nothing asks the lockstep
}

TEST_F(PlayInput, OnlineTheHostSteersTheMainPlayer) {
  gmGameFlags = kGsGameFlagOnline | 0x1;
  // Made on first use; this peer is not the host: the main player is the
  // other peer's (record 1).
  EXPECT_EQ(gsPlayMainPressed(), kKyPadY);
  ASSERT_NE(gmNetGet(), nullptr);
  EXPECT_EQ(gsPlaySubPressed(), kKyPadX);
  EXPECT_EQ(gsPlayMainConnected(), 1);
  EXPECT_EQ(gsPlaySubConnected(), 1);  // this peer's player: pad record gsMainPadIndex
  kyPads[0].flags = 0;
  EXPECT_EQ(gsPlaySubConnected(), 0);
  EXPECT_EQ(gsPlayMainConnected(), 1);

  gmNetGet()->host = 1;
  EXPECT_EQ(gsPlayMainPressed(), kKyPadX);
  EXPECT_EQ(gsPlaySubPressed(), kKyPadY);
  EXPECT_EQ(gsPlayMainConnected(), 0);
  EXPECT_EQ(gsPlaySubConnected(), 1);
  // Held: record 0 for the main player's pad record, record 1 for any other.
  EXPECT_EQ(gsPlayHeld(0), kKyPadX);
  EXPECT_EQ(gsPlayHeld(1), kKyPadY);
  EXPECT_EQ(gsPlayHeld(3), kKyPadY);
}

TEST_F(PlayInput, SyncStatePrefersTheStageLockstep) {
  EXPECT_EQ(gsNetGetSyncState(), nullptr);
  EXPECT_EQ(ssNetInstanceExists(), 0);  // asking makes nothing
  ssNetGetInstance()->host = 1;
  EXPECT_EQ(gsNetGetSyncState(), static_cast<gs::CNetQuery*>(ssNetGetInstance()));
  EXPECT_EQ(gsNetGetSyncState()->IsHost(), 1);
  gmNetEnsure();
  EXPECT_EQ(gsNetGetSyncState(), static_cast<gs::CNetQuery*>(gmNetGet()));
  EXPECT_EQ(gsNetGetSyncState()->IsHost(), 0);
}

TEST_F(PlayInput, SamplesAdvanceTheRecordsLikePads) {
  kyPads[0].repeatDelay = 20;  // the records take record 0's repeat timing
  kyPads[0].repeatInterval = 3;
  gsPlayInputReset();
  EXPECT_EQ(gsPlayInput[1].held, 0);
  EXPECT_EQ(gsPlayInput[1].repeatDelay, 20);

  kyPads[0].held = kKyPadB;
  kyPads[0].leftX = -0x4001;
  kyPads[0].rightY = 0x4000;
  GS_PAD_SAMPLE s;
  gsPlayInputTake(&s);
  EXPECT_EQ(s.held, kKyPadB);
  EXPECT_EQ(s.leftX, -0x4001);
  EXPECT_EQ(s.zero[0] + s.zero[1], 0);

  std::vector<int> repeats;
  for (int f = 0; f < 27; ++f) {
    gsPlayInputApply(&gsPlayInput[1], s);
    if (gsPlayInput[1].repeat & kKyPadB) repeats.push_back(f);
  }
  EXPECT_EQ(repeats, (std::vector<int>{0, 20, 23, 26}));
  EXPECT_EQ(gsPlayInput[1].dirHeld, kKyDirLeftLeft);  // exactly 0x4000 up: no bit
  EXPECT_EQ(gsPlayInput[1].leftX, -0x4001);
  gsPlayInputApply(&gsPlayInput[1], GS_PAD_SAMPLE{});
  EXPECT_EQ(gsPlayInput[1].released, kKyPadB);
  EXPECT_EQ(gsPlayInput[1].dirReleased, kKyDirLeftLeft);

  gsMainPadIndex = -1;
  gsPlayInputTake(&s);
  EXPECT_EQ(s.held + s.leftX + s.rightY, 0);
}

}  // namespace
