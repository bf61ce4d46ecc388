// Two peers of online play in one process: one in-memory lobby service, a
// client and an online context per peer (OnlineBus, over the task pool of
// whoever opens it), and OnlinePeers, the bus with its own framework heap and
// task pool. frame(i) runs peer i's per-frame pumps with its context current.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "framework/kyTask.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "platform/plDebug.h"
#include "platform/online/plOnlineApi.h"
#include "platform/plOnline.h"
#include "shell/gsSysSettings.h"
#include "tests/platform/online/plOnlineTestSupport.h"

// The lobby settings of the hosting peer and of the searching one.
inline constexpr AO_LOBBY_SETTINGS kHost = {0, 1, 0, 12, 2, 0, 0};
inline constexpr AO_LOBBY_SETTINGS kGuest = {1, 1, 0, 12, 2, 0, 0};

// A lobby data key and its value.
using OnlineKeyValue = std::pair<const char*, const char*>;

class OnlineBus {
 protected:
  explicit OnlineBus(const PL_ONLINE_SERVICE_CONFIG& config = {}) : world(config) {}
  // The heap and the default task pool are there already.
  void busOpen() {
    plOnlineConfig() = PL_ONLINE_CONFIG{};
    ASSERT_TRUE(plOnlineInit());
    world.add(11, "Alice");
    world.add(12, "Bob");
    for (int i = 0; i < 2; ++i) {
      ctx[i].client = &world.c(size_t(i));
      ctx[i].pool = kyDefaultTaskManager;
    }
    use(0);
    kyPadInit(kyPads, kKyPadCount);
    gsMainPadIndex = 0;
    plDebugCaptureBegin();
  }
  void busClose() {
    debug += plDebugCaptureEnd();
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSessionDelete();
    }
    aoContextUse(nullptr);
    plOnlineUseClient(nullptr);
    plOnlineShutdown();
    plOnlineSetLoggedOn(true);
  }
  void use(int i) { aoContextUse(&ctx[i]); }
  // One frame of peer i: the session's pumps, then the service's deliveries.
  void frame(int i) {
    use(i);
    aoSessionStep();
    aoSessionRun();
  }
  void frames(int n) {
    for (int k = 0; k < n; ++k) {
      frame(0);
      frame(1);
    }
  }
  // A hosts a lobby, B finds and joins it; both end in state 5.
  void meet() {
    use(0);
    aoSessionOpen(kHost);
    aoSessionCreateLobby(0);
    frames(2);
    use(0);
    ASSERT_EQ(aoSessionState(), aoLobbySession::kInLobby);
    use(1);
    aoSessionOpen(kGuest);
    aoSessionSearch();
    frames(2);
    ASSERT_EQ(aoSessionFoundCount(), 1);
    aoSessionJoinFound(0);
    frames(3);
    use(1);
    ASSERT_EQ(aoSessionState(), aoLobbySession::kInLobby);
  }
  // Both start the game (state 7).
  void startGame() {
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSessionStartGame();
    }
    frames(3);
  }
  std::string debugText() { return debug += plDebugCaptureEnd(), plDebugCaptureBegin(), debug; }

  OnlineWorld world;
  AO_CONTEXT ctx[2];
  std::string debug;
};

class OnlinePeers : public ::testing::Test, protected OnlineBus {
 protected:
  explicit OnlinePeers(const PL_ONLINE_SERVICE_CONFIG& config = {}) : OnlineBus(config) {}
  void SetUp() override {
    ASSERT_EQ(kyHeapInit(16u << 20), 1);
    ASSERT_NE(kyTaskManagerCreate(64, 64), nullptr);
    busOpen();
  }
  void TearDown() override {
    busClose();
    kyTaskManagerDestroy(kyDefaultTaskManager);
    EXPECT_EQ(kyHeapBlocksInUse(), 0);
    kyHeapTerm();
    gsMainPadIndex = -1;
  }
};
