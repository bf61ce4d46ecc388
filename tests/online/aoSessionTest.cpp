// The lobby session through its facade, two peers on one in-memory service:
// making, publishing, finding and joining a lobby, starting, the packet
// exchange with loopback, peers leaving, cancelling, misuse and sign-out.
#include <cstring>

#include <initializer_list>
#include <utility>

#include "online/net/aoLobbySession.h"
#include "tests/online/aoOnlineTestSupport.h"

namespace {

// Plays two peers in one process, each with its own session on a shared in-memory service. use()
// picks the peer that the facade's calls speak for, and frame() or frames() advance the sessions,
// so a result that depends on the other side shows only after both have run. Most tests go through
// open, create or search, join and start, then check the mode, the state and whether the session
// object still exists. The last test needs no peers and feeds the reading functions directly.
class Session : public OnlinePeers {
 protected:
  // Gives packet i that the peer holds from a member as a string, or an empty one if there is
  // none. The length comes from the packet, since the bytes carry no terminator. It leaves that
  // peer selected, which later lines rely on.
  std::string row(int peer, int member, int i = 0) {
    use(peer);
    const AO_NET_PACKET* p = aoNetQueueAt(&aoSessionGet()->Unreliable(), member, i);
    return p ? std::string(reinterpret_cast<const char*>(p->bytes), size_t(p->length)) : "";
  }
};

TEST_F(Session, HostPublishesGuestJoinsBothStartAndExchangeWithLoopback) {
  meet();
  use(0);
  aoLobbySession* host = aoSessionGet();
  const PlOnlineId lobby = host->Lobby();
  // Lobby data is text, numbers included; a searching peer has to parse it back.
  EXPECT_STREQ(plOnlineGetLobbyData(lobby, "name"), "Alice's");
  EXPECT_STREQ(plOnlineGetLobbyData(lobby, "act"), "12");
  EXPECT_STREQ(plOnlineGetLobbyData(lobby, "priv"), "0");
  EXPECT_STREQ(plOnlineGetLobbyData(lobby, "change"), "1");
  // Role 1 is the side that made the lobby, role 2 the one that joined.
  EXPECT_EQ(host->Role(), 1);
  EXPECT_NE(debugText().find("local lobby SteamID: " + std::to_string(lobby) + "\n"), std::string::npos);
  EXPECT_EQ(aoSessionLobbyCount(), 2);
  use(1);
  aoLobbySession* guest = aoSessionGet();
  EXPECT_EQ(guest->Role(), 2);
  EXPECT_EQ(guest->OwnIndex(), 1);
  EXPECT_EQ(guest->Lobby(), lobby);
  EXPECT_STREQ(aoSessionLobbyInfo()->name, "Alice's");
  EXPECT_STREQ(guest->Member(0).name, "Alice");

  startGame();
  for (int i = 0; i < 2; ++i) {
    use(i);
    EXPECT_TRUE(aoSessionInGame()) << i;
    EXPECT_EQ(aoSessionPlayerCount(), 2);
    EXPECT_EQ(aoSessionActiveCount(), 2);
    EXPECT_EQ(aoSessionIsHost(), i == 0);
  }
  // Two stagings in one frame: only the second goes out; the own row gets it too.
  use(0);
  // The unreliable queue has a single staging slot, so "second" replaces "first" before the frame
  // sends it. The reliable message is staged apart and is not affected.
  aoSessionQueueUnreliable("first", 5);
  aoSessionQueueUnreliable("second", 6);
  aoSessionQueueReliable("sure", 4);
  frame(0);
  EXPECT_EQ(row(0, 0), "second");
  // The guest must run its own frame after the host's to receive the packet. The checks that
  // follow read the guest's queues, because row(1, 0) selected peer 1.
  frame(1);
  EXPECT_EQ(row(1, 0), "second");
  EXPECT_EQ(aoNetQueueCount(&aoSessionGet()->Unreliable(), 0), 1);
  const AO_NET_PACKET* sure = aoNetQueueAt(&aoSessionGet()->Reliable(), 0, 0);
  ASSERT_NE(sure, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sure->bytes), 4), "sure");
  EXPECT_EQ(aoSessionRecvCount(0), 1);
  // With two players only rows 0 and 1 exist; asking for member 2 gives zero.
  EXPECT_EQ(aoSessionRecvCount(2), 0);
}

TEST_F(Session, PeerLeavingReturnsTheHostToTheLobbyAndMakesTheGuestLeave) {
  meet();
  startGame();
  use(1);
  // The caller's mode changes at once, but the host learns of the departure only in the frames
  // that follow.
  aoSessionGoOffline();
  EXPECT_EQ(aoNetModeGet(), kAoModeSignedIn);
  frames(3);
  use(0);
  EXPECT_EQ(aoSessionState(), aoLobbySession::kInLobby);  // the host stays
  EXPECT_EQ(aoSessionLobbyCount(), 1);
  use(1);
  // 9 is the facade's answer in mode 1, not a state read from a session.
  EXPECT_EQ(aoSessionState(), 9);
  EXPECT_EQ(aoSessionGet(), nullptr);  // left, reset, deleted

  // The host leaving makes a guest leave: online mode 1.
  use(1);
  // Leaving put the guest in mode 1, so it has to go back online first. It then finds the host's
  // lobby by searching, which shows that the lobby is open again after the game.
  aoNetModeSet(kAoModeOnline);
  aoSessionOpen(kGuest);
  aoSessionSearch();
  frames(2);
  aoSessionJoinFound(0);
  frames(3);
  startGame();
  use(1);
  ASSERT_TRUE(aoSessionInGame());
  use(0);
  aoSessionGoOffline();
  frames(3);
  use(1);
  EXPECT_EQ(aoNetModeGet(), kAoModeSignedIn);
  EXPECT_EQ(aoSessionGet(), nullptr);
}

// Each pass stops peer 0 in a different unfinished operation: 0 creating, 1 searching, 2 joining.
TEST_F(Session, CancelWhileCreatingSearchingOrJoiningLeavesWithMode1) {
  for (int which = 0; which < 3; ++which) {
    use(0);
    aoNetModeSet(kAoModeOnline);
    aoSessionOpen(kHost);
    if (which == 0) {
      aoSessionCreateLobby(0);
    } else if (which == 1) {
      aoSessionSearch();
    } else {
      // For the join pass the roles are swapped: peer 1 makes the lobby, and peer 0 enters it by
      // id as from an invitation.
      use(1);
      aoNetModeSet(kAoModeOnline);
      aoSessionOpen(kGuest);
      aoSessionCreateLobby(0);
      frames(2);
      const PlOnlineId lobby = aoSessionGet()->Lobby();
      use(0);
      // The session opened at the top of the pass goes first, so that the invitation opens its own
      // from none.
      aoSessionDelete();
      aoSessionOpenInvite(lobby);
      EXPECT_EQ(aoSessionState(), aoLobbySession::kJoining);
    }
    // The button is held for a single frame while the request is still under way. The mode drops
    // in that frame; the session object needs two more to go.
    kyPads[0].held = 0x2000;
    frame(0);
    kyPads[0].held = 0;
    use(0);
    EXPECT_EQ(aoNetModeGet(), kAoModeSignedIn) << which;
    frame(0);
    frame(0);
    EXPECT_EQ(aoSessionGet(), nullptr) << which;
    use(1);
    aoSessionDelete();
  }
}

TEST_F(Session, FacadeAnswersOfflineAndPunishesMisuse) {
  use(0);
  aoNetModeSet(kAoModeSignedIn);
  // With no session the facade still answers. The state depends on the mode, 9 in mode 1 and 11
  // online; the done queries say yes, so a wait on them ends; and the player looks like the host
  // of a game of one.
  EXPECT_EQ(aoSessionState(), 9);
  aoNetModeSet(kAoModeOnline);
  EXPECT_EQ(aoSessionState(), 11);
  EXPECT_TRUE(aoSessionCreateDone());
  EXPECT_TRUE(aoSessionSearchDone());
  EXPECT_TRUE(aoSessionJoinDone());
  EXPECT_TRUE(aoSessionLeaveDone());
  EXPECT_FALSE(aoSessionInLobby());
  EXPECT_FALSE(aoSessionInGame());
  EXPECT_EQ(aoSessionFoundCount(), 0);
  EXPECT_EQ(aoSessionPlayerCount(), 1);
  EXPECT_EQ(aoSessionActiveCount(), 1);
  EXPECT_EQ(aoSessionOwnIndex(), 0);
  EXPECT_TRUE(aoSessionIsHost());
  EXPECT_EQ(aoSessionLobbyCount(), 1);
  EXPECT_STREQ(aoSessionLobbyInfo()->name, "ERROR");

  // Mode 1 hides a session that still exists.
  aoSessionOpen(kHost);
  ASSERT_NE(aoSessionGet(), nullptr);
  aoNetModeSet(kAoModeSignedIn);
  EXPECT_EQ(aoSessionState(), 9);
  aoNetModeSet(kAoModeOnline);

  // Opening while one exists: offline, none; the next call opens one.
  aoSessionOpen(kHost);
  EXPECT_EQ(aoNetModeGet(), kAoModeOffline);
  EXPECT_EQ(aoSessionGet(), nullptr);
  aoSessionOpen(kHost);
  EXPECT_EQ(aoNetModeGet(), kAoModeOnline);
  EXPECT_EQ(aoSessionState(), 0);

  // A command in the wrong state deletes the session.
  aoSessionCreateLobby(0);
  // Two frames let the creation finish, so that the search below comes from inside a lobby, a
  // state it is not allowed in.
  frames(2);
  use(0);
  ASSERT_EQ(aoSessionState(), aoLobbySession::kInLobby);
  aoSessionSearch();
  EXPECT_EQ(aoSessionGet(), nullptr);
  EXPECT_EQ(aoNetModeGet(), kAoModeOffline);

  // A command with mode 2 or more and no session: mode 0.
  aoNetModeSet(kAoModeOnline);
  aoSessionJoinFound(0);
  EXPECT_EQ(aoNetModeGet(), kAoModeOffline);
}

TEST_F(Session, SettingsOutOfRangeLeaveWithMode0) {
  // Each row spoils one field and leaves the others at zero, so no other field can be the cause of
  // the refusal.
  const AO_LOBBY_SETTINGS bad[] = {{2, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 25, 0, 0, 0}, {0, 0, 0, 0, 4, 0, 0},
                                   {0, 0, 0, 0, 0, 2, 0}, {-1, 0, 0, 0, 0, 0, 0}};
  for (const AO_LOBBY_SETTINGS& s : bad) {
    use(0);
    aoNetModeSet(kAoModeOnline);
    aoSessionOpen(s);
    aoSessionCreateLobby(0);
    EXPECT_EQ(aoNetModeGet(), kAoModeOffline);
    // The refused session stays behind in its left state. It is deleted by hand, since opening
    // over it in the next pass would give none.
    EXPECT_EQ(aoSessionGet()->State(), aoLobbySession::kLeft);
    aoSessionDelete();
  }
  use(0);
  aoNetModeSet(kAoModeOnline);
  // Searching checks the settings as well, not only creating.
  aoSessionOpen(AO_LOBBY_SETTINGS{0, 0, 0, 0, 4, 0, 0});
  aoSessionSearch();
  EXPECT_EQ(aoNetModeGet(), kAoModeOffline);
}

TEST_F(Session, SignOutLeavesWithMode1) {
  meet();
  plOnlineSetLoggedOn(false);
  // The first frame after the sign-out drops the lobby and the mode; the object itself goes in the
  // second.
  frame(0);
  use(0);
  EXPECT_EQ(aoNetModeGet(), kAoModeSignedIn);
  EXPECT_EQ(aoSessionGet()->Lobby(), 0u);
  frame(0);
  use(0);
  EXPECT_EQ(aoSessionGet(), nullptr);
}

// Lobbies other users publish: only well-formed, public, matching ones are
// listed, and joining an entry joins that very lobby.
TEST_F(Session, ListKeepsOffMalformedPrivateAndForeignLobbiesAndJoinsTheEntryShown) {
  struct Row {
    const char* player;
    const char* act;
    const char* priv;
    const char* range;
    const char* region;
    bool listed;
  };
  const Row rows[] = {
      {"0", "12", "1", "0", "2", false},   // private
      {"0", "12", "0", "1", "3", false},   // range 1, another region
      {"-1", "12", "0", "0", "2", false},  // negative
      {"0", "1x", "0", "0", "2", false},   // not digits
      {"0", "12", "0", "0", "99", false},  // region out of range
      {"0", "12", "0", "1", "2", true},    // range 1, own region
      {"0", "12", "0", "0", "1", true},
  };
  // The searching peer's own region. A lobby with range 1 is listed only if its region is also 2;
  // with range 0 the region may differ, as in the last row.
  gsRegion = 2;
  std::vector<PlOnlineId> lobbies;
  uint32_t account = 100;
  for (const Row& r : rows) {
    // Each lobby gets an owner of its own, with a name too long for the member record, so the join
    // below also checks the cut.
    const size_t i = world.add(account++, "Owner with a very long persona name");
    PlOnlineClient& c = world.c(i);
    const PlOnlineId lobby = world.makeLobby(i);
    c.setLobbyData(lobby, "name", "A lobby name far longer than twenty bytes");
    for (auto [key, value] : std::initializer_list<OnlineKeyValue>{{"player", r.player}, {"change", "1"}, {"mode", "0"}, {"act", r.act},
                              {"region", r.region}, {"range", r.range}, {"priv", r.priv}}) {
      c.setLobbyData(lobby, key, value);
    }
    world.pump();
    lobbies.push_back(lobby);
  }
  use(1);
  aoSessionOpen(kGuest);
  aoSessionSearch();
  frames(2);
  use(1);
  ASSERT_EQ(aoSessionFoundCount(), 2);
  // Nineteen characters and the terminator fill the twenty bytes of the name.
  EXPECT_EQ(std::string(aoSessionFound(0)->name), std::string("A lobby name far lo"));
  EXPECT_EQ(aoSessionFound(1)->region, 1);
  // Index 1 counts in the filtered list, not in what the service returned. Of the seven lobbies
  // only the last two are listed, so entry 1 must lead to the last one made.
  aoSessionJoinFound(1);
  frames(3);
  use(1);
  EXPECT_EQ(aoSessionGet()->Lobby(), lobbies.back());
  EXPECT_STREQ(aoSessionGet()->Member(0).name, "Owner with a ver");
  gsRegion = 0;
}

TEST_F(Session, TwentyFiveLobbiesGiveTwentyEntries) {
  // Five more well-formed lobbies than the list can hold: the surplus is dropped and the count
  // stops at kAoFoundMax.
  for (uint32_t k = 0; k < 25; ++k) {
    const size_t i = world.add(200 + k, "Host");
    const PlOnlineId lobby = world.makeLobby(i);
    for (auto [key, value] : std::initializer_list<OnlineKeyValue>{{"player", "0"}, {"change", "1"}, {"mode", "0"}, {"act", "12"},
                              {"region", "2"}, {"range", "0"}, {"priv", "0"}, {"name", "n"}}) {
      world.c(i).setLobbyData(lobby, key, value);
    }
  }
  world.pump();
  use(1);
  aoSessionOpen(kGuest);
  aoSessionSearch();
  frames(2);
  use(1);
  EXPECT_EQ(aoSessionFoundCount(), kAoFoundMax);
}

// Reading what peers send, as a table: the packet split, the id rule, the
// value parse and the ring's keeping of the newest packets.
TEST(SessionReaders, PacketSplitIdRuleValuesAndRings) {
  // The payload comes first and a two-byte trailer last, so four bytes give a payload of two. Two
  // bytes alone leave no payload and are refused. The largest packet taken is 1026 bytes: 1024 of
  // payload and the trailer.
  uint8_t packet[1500] = {'x', 'y', 1, 0};
  int32_t len = 0;
  EXPECT_EQ(aoP2PPacketSplit(packet, 2, &len), -1);
  EXPECT_EQ(aoP2PPacketSplit(packet, 4, &len), 1);
  EXPECT_EQ(len, 2);
  packet[1024] = 2;
  packet[1025] = 0;
  EXPECT_EQ(aoP2PPacketSplit(packet, 1026, &len), 0);
  EXPECT_EQ(aoP2PPacketSplit(packet, 1027, &len), -1);
  EXPECT_EQ(aoP2PPacketSplit(packet, 1500, &len), -1);

  struct IdCase {
    PlOnlineId id;
    bool valid;
  };
  // Many rows sit on either side of a limit. With 1 as the second argument, a third of 4 passes
  // and 5 fails; a first argument of 5 passes while 0 and 6 fail; a second of 10 passes while 0
  // and 11 fail.
  const IdCase ids[] = {
      {plOnlineUserId(5), true},          {plOnlineUserId(0), false},
      {plOnlineMakeId(1, 1, 4, 5), true}, {plOnlineMakeId(1, 1, 5, 5), false},
      {plOnlineLobbyId(7), true},         {plOnlineMakeId(1, 8, 1, 7), false},
      {plOnlineMakeId(1, 3, 9, 1), true}, {plOnlineMakeId(1, 3, 0, 0), false},
      {plOnlineMakeId(0, 1, 1, 5), false}, {plOnlineMakeId(6, 1, 1, 5), false},
      {plOnlineMakeId(1, 0, 1, 5), false}, {plOnlineMakeId(1, 11, 1, 5), false},
      {plOnlineMakeId(5, 10, 0, 0), true}, {0, false},
  };
  for (const IdCase& c : ids) EXPECT_EQ(aoSteamIdValid(c.id), c.valid) << std::hex << c.id;

  int32_t v = -7;
  // The limit is exclusive: with 25, "24" is the highest value accepted. Signs, blanks, an empty
  // string and a number too big for the type are refused as well.
  EXPECT_TRUE(aoLobbyValueParse("24", 25, &v));
  EXPECT_EQ(v, 24);
  for (const char* bad : {"25", "-1", "+1", " 1", "1 ", "", "99999999999999999999"}) {
    EXPECT_FALSE(aoLobbyValueParse(bad, 25, &v)) << bad;
  }
  EXPECT_FALSE(aoLobbyValueParse(nullptr, 25, &v));

  // The queues take their memory from this heap, so the block count at the end shows whether both
  // gave it back.
  ASSERT_EQ(kyHeapInit(8u << 20), 1);
  AO_NET_QUEUE q;
  ASSERT_TRUE(aoNetQueueInit(&q, kAoUnreliableCapacity));
  // One packet more than a row holds: the ring drops the packet with value 0, and the oldest left
  // is 1. Had the empty or the overlong push below been taken, the oldest would be later still,
  // while the count would stay at 128.
  for (int32_t k = 0; k < 129; ++k) aoNetQueuePush(1, &k, &q, sizeof k);
  aoNetQueuePush(1, &v, &q, 0);     // empty: ignored
  aoNetQueuePush(2, &v, &q, 4);     // no such row
  aoNetQueuePush(1, &v, &q, 1025);  // too long
  ASSERT_EQ(aoNetQueueCount(&q, 1), 128);
  int32_t oldest = 0;
  std::memcpy(&oldest, aoNetQueueAt(&q, 1, 0)->bytes, 4);
  EXPECT_EQ(oldest, 1);
  aoNetQueueStage(&q, "ab", 2);
  aoNetQueueFlush(-1, &q);  // no row: everything empties, nothing filed
  EXPECT_EQ(aoNetQueueCount(&q, 0) + aoNetQueueCount(&q, 1), 0);
  EXPECT_EQ(q.stagedLength, 0);
  aoNetQueueFree(&q);
  AO_NET_QUEUE r;
  ASSERT_TRUE(aoNetQueueInit(&r, kAoReliableCapacity));
  // The reliable rows hold four packets, so the fifth push does not raise the count.
  for (int32_t k = 0; k < 5; ++k) aoNetQueuePush(0, &k, &r, sizeof k);
  EXPECT_EQ(aoNetQueueCount(&r, 0), 4);
  aoNetQueueFree(&r);
  EXPECT_EQ(kyHeapBlocksInUse(), 0);
  kyHeapTerm();
}

}  // namespace
