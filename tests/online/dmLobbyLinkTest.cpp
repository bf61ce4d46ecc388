// The lobby's ready link between two peers of one process (two online
// contexts on the in-memory service, met in a lobby): the ladder of steps
// both climb together, stepping back when readiness is withdrawn, the
// host's dismiss, a start while not online, and either side's end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "online/gmNetProgress.h"
#include "online/lobby/dmLobbyLink.h"
#include "online/net/aoSync.h"
#include "online/net/aoSyncState.h"
#include "tests/online/aoOnlineTestSupport.h"
#include "tests/support/harness/wallWait.h"

namespace {

using Step = void (dmLobbyLink::*)();

class LinkPeers : public OnlinePeers {
 protected:
  void SetUp() override {
    OnlinePeers::SetUp();
    meet();
    gmNetProgressReset();
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      use(i);
      delete gmNetExchangeGet();
      aoSyncDropChannels();
      aoSyncManagerDelete();
    }
    gmNetProgressFlags = GM_NET_PROGRESS_FLAGS{};
    OnlinePeers::TearDown();
  }
  // One frame of peer i in the lobby's order: the sync layer only while its
  // manager exists, then the link and the exchange it may have started.
  void tick(int i) {
    use(i);
    if (aoSyncGet()) aoSyncSendStep();
    aoSessionStep();
    aoSessionRun();
    if (aoSyncGet()) aoSyncReceive();
    link[i].Update();
    if (gmNetExchange* x = gmNetExchangeGet()) x->Update(0);
  }
  bool runUntil(const std::function<bool()>& done) {
    return testwait::stepUntil(done, [this] {
      tick(0);
      tick(1);
    });
  }
  void startBoth() {
    use(0);
    ASSERT_EQ(link[0].Setup(true, true), 1);
    use(1);
    ASSERT_EQ(link[1].Setup(false, true), 1);
  }
  bool in(int i, Step s) const { return link[i].state.Is(s); }

  dmLobbyLink link[2];
};

TEST_F(LinkPeers, BothClimbTheLadderToTheExchangeAndEndDone) {
  startBoth();
  EXPECT_EQ(link[0].Start(), 0);  // running already
  ASSERT_TRUE(runUntil([&] { return link[0].IsReady() && link[1].IsReady(); }));
  for (int i = 0; i < 2; ++i) {
    use(i);
    ASSERT_NE(aoCtx().stateChannel, nullptr);
    EXPECT_EQ(aoCtx().stateChannel->size, kAoLobbyReadySize);
    EXPECT_EQ(aoSyncGet()->own.phase, kAoLobbyReadyPhase);
    EXPECT_EQ(link[i].host.flags, kAoReadyHost) << i;
    EXPECT_EQ(link[i].guest.flags, kAoReadyGuest) << i;
    EXPECT_EQ(link[i].host.region, link[i].region);
    EXPECT_TRUE(in(i, &dmLobbyLink::StWaitReady));
    EXPECT_FALSE(link[i].OwnReady());
  }
  // Names: member 0 is the host.
  char name[17];
  use(1);
  link[1].MemberName(name, true);
  EXPECT_STREQ(name, "Alice");
  link[1].MemberName(name, false);
  EXPECT_STREQ(name, "Bob");

  // One side ready is not enough.
  link[0].own.flags |= kAoReadyReady;
  ASSERT_TRUE(runUntil([&] { return link[0].OwnReady() && link[1].host.flags & kAoReadyReady; }));
  EXPECT_FALSE(link[0].BothReady());
  EXPECT_TRUE(in(0, &dmLobbyLink::StWaitReady));
  link[1].own.flags |= kAoReadyReady;
  ASSERT_TRUE(runUntil([&] { return link[0].IsReleased() && link[1].IsReleased(); }));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(link[i].flags & (kDmLinkDone | kDmLinkFailed | kDmLinkPeerCancel), kDmLinkDone) << i;
    EXPECT_EQ(link[i].own.flags & (kAoReadyConfirm | kAoReadyCommit), kAoReadyConfirm | kAoReadyCommit);
    use(i);
    EXPECT_TRUE(aoSessionInGame());
    EXPECT_EQ(gmNetExchangeGet(), nullptr);
  }
  EXPECT_EQ(gmNetProgressFlags.exchanged, 1);
  EXPECT_EQ(gmNetProgressFlags.rule, 1);  // the lobby's mode was 0
}

// The ladder on its own (no session: nothing is published, the elements are
// set by hand): a withdrawal steps back one step and clears the own higher bits.
TEST(LobbyLinkLadder, WithdrawingReadinessStepsBackOneStep) {
  struct Case {
    Step from;
    uint32_t ownBefore;
    Step to;
    uint32_t ownAfter;
  };
  const uint32_t r = kAoReadyHost | kAoReadyReady;
  const Case cases[] = {
      {&dmLobbyLink::StConfirm, r | kAoReadyConfirm, &dmLobbyLink::StWaitReady, r},
      {&dmLobbyLink::StCommit, r | kAoReadyConfirm | kAoReadyCommit, &dmLobbyLink::StConfirm, r},
  };
  for (const Case& c : cases) {
    dmLobbyLink link;
    link.flags = kDmLinkRunning | kDmLinkReady | kDmLinkHost;
    link.own.flags = c.ownBefore;
    link.host.flags = c.ownBefore;
    link.guest.flags = kAoReadyGuest;  // the guest withdrew
    link.state.Set(c.from);
    link.state.frame = 3;  // past the entry frame
    link.Update();
    EXPECT_TRUE(link.state.Is(c.to));
    EXPECT_EQ(link.own.flags, c.ownAfter);
  }
}

TEST_F(LinkPeers, TheHostsDismissEndsTheGuestsLinkWithPeerCancel) {
  startBoth();
  ASSERT_TRUE(runUntil([&] { return link[0].IsReady() && link[1].IsReady(); }));
  link[0].own.flags |= kAoReadyCancel;  // the host's dismiss
  tick(0);
  EXPECT_TRUE(in(0, &dmLobbyLink::StWaitReady));  // its own bit is not its peer's
  ASSERT_TRUE(runUntil([&] { return link[0].IsReleased() && link[1].IsReleased(); }));
  EXPECT_EQ(link[1].flags & kDmLinkPeerCancel, kDmLinkPeerCancel);
  EXPECT_EQ(link[0].flags & kDmLinkPeerCancel, 0u);  // ended by the guest's end flag
  for (int i = 0; i < 2; ++i) {
    use(i);
    EXPECT_EQ(aoSyncGet(), nullptr);
    EXPECT_EQ(aoCtx().channel, nullptr);
  }
}

TEST_F(LinkPeers, EitherSidesReleaseEndsBoth) {
  startBoth();
  ASSERT_TRUE(runUntil([&] { return link[0].IsReady() && link[1].IsReady(); }));
  use(1);
  link[1].Release();
  EXPECT_FALSE(link[1].IsReady());
  ASSERT_TRUE(runUntil([&] { return link[0].IsReleased() && link[1].IsReleased(); }));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(link[i].flags & (kDmLinkDone | kDmLinkFailed | kDmLinkPeerCancel), 0u);
  char name[17] = "x";
  link[0].MemberName(name, true);
  EXPECT_EQ(name[0], '\0');  // not ready: nothing
}

TEST_F(LinkPeers, NotOnlineAtTheStartFails) {
  use(0);
  aoNetModeSet(kAoModeSignedIn);
  ASSERT_EQ(link[0].Setup(true, false), 1);
  tick(0);
  tick(0);
  EXPECT_TRUE(link[0].IsReleased());
  EXPECT_EQ(link[0].flags & kDmLinkFailed, kDmLinkFailed);
}

TEST_F(LinkPeers, ANameOutsideTheGameIsError) {
  startBoth();
  ASSERT_TRUE(runUntil([&] { return link[0].IsReady() && link[1].IsReady(); }));
  use(0);
  aoNetModeSet(kAoModeSignedIn);
  char name[17];
  link[0].MemberName(name, false);
  EXPECT_STREQ(name, "ERROR");
}

}  // namespace
