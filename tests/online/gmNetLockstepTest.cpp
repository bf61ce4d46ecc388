// The stage lockstep: its readers, the value merge, and two peers run through
// the start values, the round trip, the input and the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/flow/gmHooksFill.h"
#include "online/aoSsHooks.h"
#include "online/gmNetLockstep.h"
#include "online/gmNetMember.h"
#include "online/lobby/dmLobby.h"
#include "online/net/aoContext.h"
#include "online/net/aoRtt.h"
#include "online/net/aoSession.h"
#include "shell/gsStageStart.h"
#include "shell/gsSysHooks.h"
#include "special_stage/online/ssHooks.h"
#include "tests/online/aoSyncTestSupport.h"
#include "ui/dmKitHooks.h"

namespace {

void valuesMessage(uint8_t out[16], const GM_NET_VALUES& v) { gmNetValuesWrite(v, out); }

GM_NET_VALUES values(uint16_t first, uint16_t mode, uint32_t a, uint32_t b, uint32_t c) {
  GM_NET_VALUES v;
  v.first = first;
  v.mode = mode;
  v.v[0] = a;
  v.v[1] = b;
  v.v[2] = c;
  return v;
}

TEST(NetLockstepMerge, TheValueMerge) {
  const GM_NET_VALUES own = values(5, 0, 100, 7, 3);
  GM_NET_VALUES sent = values(2, 0, 150, 9, 1);
  sent.v[1] += 1;  // the third travels as third + 1
  uint8_t m[17] = {};
  valuesMessage(m, sent);
  EXPECT_EQ(aoSyncLoad32(m + 8), 10u);
  GM_NET_VALUES merged;
  ASSERT_EQ(gmNetMergeValues(own, m, 16, &merged), 1);
  EXPECT_EQ(merged.first, 2);
  EXPECT_EQ(merged.v[0], 150u);
  EXPECT_EQ(merged.v[1], 7u);
  EXPECT_EQ(merged.v[2], 1u);
  // A 17-byte message, none, or one whose third is "none yet": ignored.
  EXPECT_EQ(gmNetMergeValues(own, m, 17, &merged), 0);
  EXPECT_EQ(gmNetMergeValues(own, nullptr, 16, &merged), 0);
  aoSyncStore32(m + 8, 0);
  EXPECT_EQ(gmNetMergeValues(own, m, 16, &merged), 0);
  // Another mode word: the session counts as lost.
  valuesMessage(m, values(2, 1, 150, 9, 1));
  EXPECT_EQ(gmNetMergeValues(own, m, 16, &merged), -1);
}

TEST(NetLockstepStart, ThePeersStartValuesAreChecked) {
  struct Case {
    uint32_t valid, word;
    int32_t want;
  };
  const Case cases[] = {
      {0, 0x00000104, 0},  {1, 0x00000104, 1},  {1, 0x07FF031F, 1}, {1, 0x00000019, -1},  // stage 25
      {1, 0x00000420, -1}, {1, 0x00030004, -1}, {1, 0x08000004, -1},                     // mode 4, slot 3, bit 3
  };
  for (const Case& c : cases) {
    uint8_t e[12];
    aoSyncStore32(e, c.valid);
    aoSyncStore32(e + 4, c.word);
    aoSyncStore32(e + 8, 1234);
    uint32_t word = 0, seed = 0;
    EXPECT_EQ(gmNetTakeStart(e, &word, &seed), c.want) << std::hex << c.word;
    if (c.want == 1) {
      EXPECT_EQ(word, c.word);
      EXPECT_EQ(seed, 1234u);
    }
  }
}

class LockstepPeers : public SyncPeers {
 protected:
  void SetUp() override {
    SyncPeers::SetUp();
    SS_HOOKS h{};
    aoSsHooksFill(&h);
    ssHooksSet(h);
    for (int i = 0; i < 2; ++i) {
      use(i);
      aoSyncOpenMsg(4, 4);  // what the lobby leaves open
      ls[i] = gmNetEnsure();
    }
  }
  void TearDown() override {
    both([] { gmNetLockstepDelete(); });
    ssHooksSet(SS_HOOKS{});
    SyncPeers::TearDown();
  }
  // One frame of both peers in the tasks' order.
  void frame() {
    for (int i = 0; i < 2; ++i) {
      use(i);
      ls[i]->Update(0);
      if (aoRtt* r = aoRttGet()) r->Update(0);
      ls[i]->Update(1);
    }
  }
  bool until(const std::function<bool()>& done, int limit) {
    for (int k = 0; k < limit; ++k) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  gmNetLockstep* ls[2] = {};
};

TEST_F(LockstepPeers, StartRoundTripInputAndEnd) {
  for (int i = 0; i < 2; ++i) {
    use(i);
    ASSERT_EQ(ls[i]->lost, 0) << i << " active " << aoSessionActiveCount() << " in game " << aoSessionInGame();
  }
  EXPECT_EQ(ls[0]->host + ls[1]->host, 1);
  gmNetLockstep& host = *ls[ls[0]->host ? 0 : 1];
  gmNetLockstep& guest = *ls[ls[0]->host ? 1 : 0];
  host.BeginStart(0x01000104, 777);  // stage 4, mode 1, flag bit 0
  guest.BeginStart(0x06020205, 999);  // the guest's flag bits 1 and 2
  EXPECT_EQ(host.link.pending, 1);
  ASSERT_TRUE(until([&] { return !host.Pending() && !guest.Pending(); }, 700));
  // The host takes the guest's option bits 1 and 2; the guest takes the
  // host's element as it is.
  for (gmNetLockstep* l : ls) {
    EXPECT_EQ(l->lost, 0);
    EXPECT_EQ(l->link.peerStartWord, l->host ? 0x07000104u : 0x01000104u);
    EXPECT_EQ(l->link.exchangedSeed, 777u);
  }
  // The round trip: the first peer past the start's last step is on the
  // message channel of phase 13 while the other still reads the state
  // channel, which takes the bare headers' step all the same.
  for (gmNetLockstep* l : ls) l->BeginRoundTrip();
  ASSERT_TRUE(until([&] { return !host.Pending() && !guest.Pending(); }, 700));
  EXPECT_EQ(host.lost + guest.lost, 0);
  EXPECT_EQ(host.inputDelay, guest.inputDelay);
  EXPECT_GE(host.inputDelay, 3);
  EXPECT_LE(host.inputDelay, 16);
  both([] { EXPECT_EQ(aoRttGet(), nullptr); });
  for (gmNetLockstep* l : ls) l->RestartInput();
  // Each peer sends its own count; both consume the same pairs in the same
  // order (a peer may stall a frame the other does not).
  std::vector<std::pair<uint16_t, uint16_t>> seen[2];
  uint16_t next[2] = {1, 1001};
  for (int k = 0; k < 400 && (seen[0].size() < 50 || seen[1].size() < 50); ++k) {
    for (int i = 0; i < 2; ++i) ls[i]->link.outButtons = next[i]++;
    frame();
    for (int i = 0; i < 2; ++i)
      if (ls[i]->inputValid) seen[i].emplace_back(ls[i]->link.inButtons[0], ls[i]->link.inButtons[1]);
  }
  ASSERT_GE(seen[0].size(), 50u);
  ASSERT_GE(seen[1].size(), 50u);
  // In the players' order: the host's pad first on both peers.
  const uint16_t hostBase = ls[0]->host ? 1 : 1001;
  for (size_t k = 0; k < 50; ++k) EXPECT_EQ(seen[0][k], seen[1][k]) << k;
  size_t first = 0;  // the first frames carry the ring's empty inputs
  while (first < 50 && seen[0][first].first == 0) ++first;
  ASSERT_LT(first, 50u);
  EXPECT_GE(seen[0][first].first, hostBase);  // the host's count, not the guest's
  EXPECT_LT(seen[0][first].first, hostBase + 400);
  EXPECT_GT(seen[0][first + 1].first, seen[0][first].first);
  // One side quits: both end, and idle-clear hands out empty input.
  ls[0]->StartEndPhase();
  ASSERT_TRUE(until([&] { return ls[0]->endDone && ls[1]->endDone; }, 700));
  frame();
  for (gmNetLockstep* l : ls) {
    EXPECT_EQ(l->link.stop[0], 1);
    EXPECT_EQ(l->link.endFlag, 1);
    EXPECT_EQ(l->link.running, 1);
    EXPECT_EQ(l->link.inButtons[0], 0);
    EXPECT_EQ(l->link.sessionFailed, 0);
  }
}

// Two stages in a row on one lockstep object: the first ends together, the
// second begins clean (no end asked or done carried over) and agrees on its
// own start values. Its session is looked at in its own context, whichever
// one is current when the result screens ask.
TEST_F(LockstepPeers, ASecondStageAfterAnEndStartsClean) {
  for (int i = 0; i < 2; ++i) ls[i]->BeginStart(ls[i]->host ? 0x01000104u : 0x00000104u, 100);
  ASSERT_TRUE(until([&] { return !ls[0]->Pending() && !ls[1]->Pending(); }, 700));
  aoContextUse(nullptr);  // the game's own context, which holds no session
  for (gmNetLockstep* l : ls) {
    EXPECT_FALSE(l->SessionLost());
    EXPECT_EQ(l->lost, 0);
  }
  aoContextUse(nullptr);
  for (gmNetLockstep* l : ls) l->BeginRoundTrip();
  ASSERT_TRUE(until([&] { return !ls[0]->Pending() && !ls[1]->Pending(); }, 700));
  for (gmNetLockstep* l : ls) l->RestartInput();
  ASSERT_TRUE(until([&] { return ls[0]->inputValid && ls[1]->inputValid; }, 400));
  ls[0]->StartEndPhase();
  ASSERT_TRUE(until([&] { return ls[0]->endDone && ls[1]->endDone; }, 700));
  frame();
  for (int i = 0; i < 2; ++i) ls[i]->BeginStart(ls[i]->host ? 0x01000105u : 0x00000105u, 200);
  for (gmNetLockstep* l : ls) {
    EXPECT_EQ(l->endRequested, 0);
    EXPECT_EQ(l->endDone, 0);
    EXPECT_EQ(l->link.stop[0], 0);
    EXPECT_EQ(l->link.stop[1], 0);
    EXPECT_EQ(l->link.endFlag, 0);
    EXPECT_EQ(l->link.pending, 1);
  }
  ASSERT_TRUE(until([&] { return !ls[0]->Pending() && !ls[1]->Pending(); }, 700));
  for (gmNetLockstep* l : ls) {
    EXPECT_EQ(l->lost, 0);
    EXPECT_EQ(l->link.exchangedSeed, 200u);
    EXPECT_EQ(l->link.peerStartWord & 0xFFFFu, 0x0105u);
  }
}

// From the clear to the vote: while the values are merged the game goes on
// with empty delivered pads; once the votes are exchanged the lockstep
// carries no pads, so each peer's screen reads its own, and the game still
// runs (no stall).
TEST_F(LockstepPeers, ThePeersValuesAreMergedOnBothSidesThenTheVoteRunsOnOwnPads) {
  for (gmNetLockstep* l : ls) {
    l->inputDelay = 3;
    l->RestartInput();
  }
  ASSERT_TRUE(until([&] { return ls[0]->inputValid && ls[1]->inputValid; }, 300));
  for (gmNetLockstep* l : ls) EXPECT_EQ(l->link.inputIdle, 0);
  uint8_t a[16], b[16];
  gmNetValuesWrite(values(5, 0, 100, 7, 3), a);
  gmNetValuesWrite(values(2, 0, 150, 9, 1), b);
  ls[0]->BeginValueSync(a);
  ls[1]->BeginValueSync(b);
  ASSERT_TRUE(until([&] { return ls[0]->StartValuesReady() && ls[1]->StartValuesReady(); }, 240));
  for (gmNetLockstep* l : ls) {
    EXPECT_EQ(l->merged.first, 2);
    EXPECT_EQ(l->merged.v[0], 150u);
    EXPECT_EQ(l->merged.v[1], 7u);
    EXPECT_EQ(l->merged.v[2], 1u);
    EXPECT_EQ(l->link.valuesPresent, 1);
    EXPECT_EQ(l->link.running, 1);
    EXPECT_EQ(l->link.inputIdle, 0);
    l->ResetResultValues();
  }
  frame();
  for (gmNetLockstep* l : ls) {
    EXPECT_EQ(l->link.running, 1);
    EXPECT_EQ(l->link.inputIdle, 1);
    EXPECT_EQ(l->link.sessionFailed, 0);
  }
}

// The HUD's name plates name who plays each slot, as the lobby's start put
// the pads: when the host plays the partner the guest's name is on the
// first plate on both machines.
TEST_F(LockstepPeers, ThePlatesNameWhoPlaysEachSlotOnBothPeers) {
  // The stage start stores its pads in the game's globals; the tests after
  // this one in the program find them as they were.
  struct StageHooks {
    StageHooks() : saved(gsSysHooks()) {
      DM_KIT_HOOKS kit{};
      gmKitHooksFill(&kit);
      kit.stageGlobalsGet(&globals);
      side = aoOnlineSide;
      GS_SYS_HOOKS h = saved;
      gmSysHooksFill(&h);
      gsSysSetHooks(h);
    }
    ~StageHooks() {
      gsSysHooks().stageStartStore(globals);
      aoOnlineSide = side;
      gsSysSetHooks(saved);
    }
    GS_SYS_HOOKS saved;
    GS_STAGE_GLOBALS globals{};
    int32_t side = 0;
  } stageHooks;
  GM_GAME_HOOKS hud{};
  gmNetMemberGameHooksFill(&hud);
  for (const int32_t hostPlays : {0, 1}) {  // the host's player setting: 1 the partner
    std::string names[2][2];
    std::string hostName, guestName;
    for (int i = 0; i < 2; ++i) {
      use(i);
      // Each machine's own start of the online stage from its lobby.
      if (ls[i]->host) {
        AO_LOBBY_SETTINGS settings = kHost;
        settings.player = hostPlays;
        dmLobbyStartGame(dmLobbyHostStartValues(settings));
      } else {
        AO_LOBBY_INFO lobby{};
        lobby.player = hostPlays;
        lobby.act = kHost.act;
        dmLobbyStartGame(dmLobbyGuestStartValues(lobby));
      }
      ls[i]->Update(0);
      for (int player = 0; player < 2; ++player) {
        const char* n = hud.netMemberName(player);
        ASSERT_NE(n, nullptr) << i << " " << player;
        names[i][player].assign(n, strnlen(n, kGmNetNameChars));
      }
      const aoLobbySession* s = aoSessionGet();
      ASSERT_NE(s, nullptr);
      (ls[i]->host ? hostName : guestName) = s->Member(aoSessionOwnIndex()).name;
    }
    ASSERT_NE(hostName, guestName);
    const std::string& lead = hostPlays ? guestName : hostName;
    const std::string& partner = hostPlays ? hostName : guestName;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(names[i][0], lead) << "peer " << i << ", host plays " << hostPlays;
      EXPECT_EQ(names[i][1], partner) << "peer " << i << ", host plays " << hostPlays;
    }
  }
}

// The merged act results reach the HUD once the value phase has agreed
// them; a lost session leaves "ERROR" on both plates.
TEST_F(LockstepPeers, TheHudsSharedValuesComeFromTheLockstep) {
  GM_GAME_HOOKS hud{};
  gmNetMemberGameHooksFill(&hud);
  for (gmNetLockstep* l : ls) {
    l->inputDelay = 3;
    l->RestartInput();
  }
  EXPECT_EQ(hud.netShared()->rings, 0);
  ASSERT_TRUE(until([&] { return ls[0]->inputValid && ls[1]->inputValid; }, 300));
  // Lives, cleared, time, rings, score: the later time, the fewer rings and
  // the smaller score (the players' summed score of each side).
  uint8_t a[16], b[16];
  gmNetValuesWrite(values(5, 0, 100, 7, 30), a);
  gmNetValuesWrite(values(2, 0, 150, 9, 10), b);
  ls[0]->BeginValueSync(a);
  ls[1]->BeginValueSync(b);
  ASSERT_TRUE(until([&] { return ls[0]->values.v[0] == 150u && ls[1]->values.v[0] == 150u; }, 240));
  const GM_NET_SHARED* shared = hud.netShared();
  EXPECT_EQ(shared->time, 150);
  EXPECT_EQ(shared->rings, 7);
  EXPECT_EQ(shared->score, 10u);
  EXPECT_STRNE(hud.netMemberName(0), "ERROR");
  ls[0]->lost = 1;
  use(0);
  ls[0]->Update(0);
  EXPECT_STREQ(hud.netMemberName(0), "ERROR");
  EXPECT_STREQ(hud.netMemberName(1), "ERROR");
}

TEST_F(LockstepPeers, APeerThatNeverReachesTheStartIsLostAfter600Frames) {
  ls[0]->BeginStart(0x104, 1);
  for (int k = 0; k < 601; ++k) {
    use(0);
    ls[0]->Update(0);
    ls[0]->Update(1);
    use(1);
    aoSessionStep();
    aoSessionRun();
  }
  EXPECT_EQ(ls[0]->lost, 1);
  EXPECT_FALSE(ls[0]->Pending());
  EXPECT_EQ(ls[0]->link.sessionFailed, 1);
  EXPECT_TRUE(ls[0]->SessionLost());
}

TEST(NetLockstepOffline, MadeLostEveryPhaseEndsAtOnce) {
  ASSERT_EQ(kyHeapInit(1u << 20), 1);
  aoNetModeSet(kAoModeOffline);
  gmNetLockstep* l = gmNetEnsure();
  EXPECT_EQ(l->lost, 1);
  EXPECT_TRUE(l->SessionLost());
  EXPECT_TRUE(l->PeersAtStep());
  l->BeginStart(0x104, 5);
  l->Update(0);
  EXPECT_FALSE(l->Pending());
  l->BeginRoundTrip();
  l->Update(0);
  EXPECT_FALSE(l->Pending());
  EXPECT_EQ(aoRttGet(), nullptr);
  l->RestartInput();
  l->Update(0);
  EXPECT_EQ(l->StateAt(0), nullptr);
  EXPECT_EQ(l->link.sessionFailed, 1);
  gmNetLockstepDelete();
  EXPECT_EQ(gmNetGet(), nullptr);
  aoNetModeSet(kAoModeOnline);
  kyHeapTerm();
}

}  // namespace

namespace {

TEST_F(LockstepPeers, TheResultPhaseSwapsTheVotes) {
  gmNetLockstep& host = *ls[ls[0]->host ? 0 : 1];
  gmNetLockstep& guest = *ls[ls[0]->host ? 1 : 0];
  for (gmNetLockstep* l : ls) l->ResetResultValues();
  frame();
  const uint8_t a[8] = {0, 0, 0, 0, 5, 0, 0, 0};   // the guest goes on to stage 5
  const uint8_t b[8] = {0, 0, 0, 0, 9, 0, 0, 0};   // the host picks stage 9
  guest.SetGuestValue(a);
  host.SetFinalValue(b);
  ASSERT_TRUE(until([&] { return host.FinalExchangeComplete() && guest.FinalExchangeComplete(); }, 300));
  for (gmNetLockstep* l : ls) {
    ASSERT_TRUE(l->GuestValuePresent());
    EXPECT_EQ(l->GuestValue()[4], 5);
    EXPECT_EQ(l->FinalValue()[4], 9);
    EXPECT_FALSE(l->AnyDeclined());
  }
  // Afterwards the end-wait keeps the link alive on phase 10.
  for (int k = 0; k < 9; ++k) frame();
  use(0);
  EXPECT_EQ(aoSyncGet()->own.phase, 10);
}

TEST_F(LockstepPeers, ADeclinedVoteFinishesBothRecords) {
  gmNetLockstep& host = *ls[ls[0]->host ? 0 : 1];
  gmNetLockstep& guest = *ls[ls[0]->host ? 1 : 0];
  for (gmNetLockstep* l : ls) l->ResetResultValues();
  const uint8_t declined[8] = {1, 0, 0, 0, 36, 0, 0, 0};
  const uint8_t go[8] = {0, 0, 0, 0, 9, 0, 0, 0};
  guest.SetGuestValue(declined);
  host.SetFinalValue(go);
  ASSERT_TRUE(until([&] { return host.FinalExchangeComplete() && guest.FinalExchangeComplete(); }, 300));
  for (gmNetLockstep* l : ls) {
    EXPECT_TRUE(l->AnyDeclined());
    EXPECT_EQ(l->FinalValue()[0], 1);
  }
}

TEST_F(LockstepPeers, TheValuePhaseLosesOnAModeMismatchOrAfter240Frames) {
  for (gmNetLockstep* l : ls) {
    l->inputDelay = 3;
    l->RestartInput();
  }
  ASSERT_TRUE(until([&] { return ls[0]->inputValid && ls[1]->inputValid; }, 300));
  uint8_t a[16], b[16];
  gmNetValuesWrite(values(5, 0, 100, 7, 3), a);
  gmNetValuesWrite(values(2, 1, 150, 9, 1), b);  // another mode word
  ls[0]->BeginValueSync(a);
  ls[1]->BeginValueSync(b);
  ASSERT_TRUE(until([&] { return ls[0]->lost && ls[1]->lost; }, 240));
  for (gmNetLockstep* l : ls) {
    EXPECT_FALSE(l->StartValuesReady());
    EXPECT_EQ(l->link.sessionFailed, 1);
  }
}

TEST_F(LockstepPeers, AValuePhaseAloneRunsOutAfter240Frames) {
  for (gmNetLockstep* l : ls) {
    l->inputDelay = 3;
    l->RestartInput();
  }
  ASSERT_TRUE(until([&] { return ls[0]->inputValid && ls[1]->inputValid; }, 300));
  // The peer stops: its value phase never starts.
  uint8_t a[16];
  gmNetValuesWrite(values(5, 0, 100, 7, 3), a);
  ls[0]->BeginValueSync(a);
  int k = 0;
  for (; k < 300 && !ls[0]->lost; ++k) {
    use(0);
    ls[0]->Update(0);
    ls[0]->Update(1);
  }
  EXPECT_EQ(ls[0]->lost, 1);
  // 240 frames after the peer was last heard: its last payload arrives on the
  // phase's second frame.
  EXPECT_EQ(k, 242);
}

// The peer's values come late while its payloads keep coming, as when a
// lossy link holds back the reliable side message for seconds: the phase
// waits for a peer it still hears, up to the phase limit. (Peer 1 starts its
// value phase `late` frames after peer 0 and plays on meanwhile.)
TEST_F(LockstepPeers, AValuePhaseWaitsForAPeerItStillHearsUpToTheLimit) {
  struct Case {
    int late;
    bool agreed;
    int lostAt;  // the frame of peer 0's phase it gave up on (without agreement)
  };
  for (const Case& c : {Case{400, true, 0}, Case{700, false, 601}}) {
    SCOPED_TRACE(c.late);
    both([] { gmNetLockstepDelete(); });
    for (int i = 0; i < 2; ++i) {
      use(i);
      ls[i] = gmNetEnsure();
      ls[i]->inputDelay = 3;
      ls[i]->RestartInput();
    }
    ASSERT_TRUE(until([&] { return ls[0]->inputValid && ls[1]->inputValid; }, 300));
    uint8_t a[16], b[16];
    gmNetValuesWrite(values(5, 0, 100, 7, 3), a);
    gmNetValuesWrite(values(2, 0, 150, 9, 1), b);
    ls[0]->BeginValueSync(a);
    int k = 0;
    for (; k < 1000 && !ls[0]->lost && !(ls[0]->StartValuesReady() && ls[1]->StartValuesReady()); ++k) {
      if (k == c.late) ls[1]->BeginValueSync(b);
      frame();
    }
    EXPECT_EQ(ls[0]->StartValuesReady() && ls[1]->StartValuesReady(), c.agreed);
    if (c.agreed) {
      for (gmNetLockstep* l : ls) {
        EXPECT_EQ(l->lost, 0);
        EXPECT_EQ(l->merged.v[0], 150u);
        EXPECT_EQ(l->merged.v[1], 7u);
      }
    } else {
      EXPECT_EQ(ls[0]->lost, 1);
      EXPECT_EQ(k, c.lostAt);
    }
  }
}

}  // namespace
