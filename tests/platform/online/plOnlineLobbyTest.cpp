// Lobbies on the in-memory service: creation and data, the list and its
// filters, joining, member changes, owner handover, invitations and their
// answer, and the rules of callback delivery.
#include <gtest/gtest.h>

#include "platform/online/plOnlineApi.h"
#include "platform/plInput.h"
#include "tests/platform/online/plOnlineTestSupport.h"

namespace {

TEST(OnlineLobby, CreatePublishesDataThatEveryMemberReads) {
  OnlineWorld w;
  const size_t a = w.add(11, "Alice"), b = w.add(12, "Bob");
  const PlOnlineCall call = w.c(a).createLobby(kPlLobbyPublic, 2);
  ASSERT_NE(call, 0u);
  w.c(a).registerCallResult(&w.rec(a), call);
  EXPECT_EQ(w.rec(a).count(kPlOnlineLobbyCreated), 0u);  // never inside the call
  w.pump();
  const auto created = w.rec(a).last<PL_ONLINE_LOBBY_CREATED>(kPlOnlineLobbyCreated);
  EXPECT_EQ(created.result, kPlResultOk);
  EXPECT_EQ(created.lobby >> 52, 0x018u);  // universe 1, chat
  EXPECT_EQ((created.lobby >> 32) & 0xFFFFF, 0u);
  EXPECT_TRUE(w.c(a).setLobbyData(created.lobby, "act", "12"));
  EXPECT_STREQ(w.c(a).lobbyData(created.lobby, "act"), "12");
  EXPECT_EQ(w.c(a).lobbyOwner(created.lobby), plOnlineUserId(11));
  EXPECT_EQ(w.c(a).lobbyMemberLimit(created.lobby), 2);
  EXPECT_EQ(w.join(b, created.lobby), kPlEnterSuccess);
  EXPECT_STREQ(w.c(b).lobbyData(created.lobby, "act"), "12");
  // Only the owner writes data.
  EXPECT_FALSE(w.c(b).setLobbyData(created.lobby, "act", "3"));
  EXPECT_STREQ(w.c(b).lobbyData(created.lobby, "missing"), "");
  EXPECT_STREQ(w.c(b).lobbyData(plOnlineLobbyId(999), "act"), "");
  EXPECT_EQ(w.c(b).lobbyMemberCount(plOnlineLobbyId(999)), 0);
  EXPECT_STREQ(w.c(b).friendPersonaName(plOnlineUserId(11)), "Alice");
  EXPECT_STREQ(w.c(b).friendPersonaName(plOnlineUserId(77)), "");
}

TEST(OnlineLobby, ListFiltersAndPrivateLobbies) {
  OnlineWorld w;
  const size_t a = w.add(1, "A"), p = w.add(2, "P"), s = w.add(3, "S");
  const PlOnlineId lobby = w.makeLobby(a);
  w.c(a).setLobbyData(lobby, "player", "0");
  w.c(a).setLobbyData(lobby, "mode", "1");
  w.c(a).setLobbyData(lobby, "name", "A's");
  const PlOnlineId hidden = w.makeLobby(p, kPlLobbyPrivate);
  w.c(p).setLobbyData(hidden, "mode", "1");
  struct Case {
    const char* key;
    int value;
    int cmp;
    uint32_t found;
  } cases[] = {
      {nullptr, 0, 0, 1},
      {"mode", 1, kPlLobbyCmpEqual, 1},
      {"mode", 0, kPlLobbyCmpEqual, 0},
      {"player", 0, kPlLobbyCmpNotEqual, 0},
      {"player", 1, kPlLobbyCmpNotEqual, 1},
      {"absent", 0, kPlLobbyCmpNotEqual, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "no filter");
    if (c.key) w.c(s).addListNumericFilter(c.key, c.value, c.cmp);
    w.c(s).addListSlotsFilter(1);
    w.await(s, w.c(s).requestLobbyList());
    EXPECT_EQ(w.rec(s).last<PL_ONLINE_LOBBY_LIST>(kPlOnlineLobbyList).count, c.found);
  }
  // The last list answers data, limit and count of its lobbies, not their members.
  w.await(s, w.c(s).requestLobbyList());
  ASSERT_EQ(w.c(s).lobbyByIndex(0), lobby);
  EXPECT_EQ(w.c(s).lobbyByIndex(1), 0u);
  EXPECT_STREQ(w.c(s).lobbyData(lobby, "name"), "A's");
  EXPECT_EQ(w.c(s).lobbyMemberLimit(lobby), 2);
  EXPECT_EQ(w.c(s).lobbyMemberCount(lobby), 1);
  EXPECT_EQ(w.c(s).lobbyMemberByIndex(lobby, 0), 0u);
  // A full lobby fails the free-slot filter.
  ASSERT_EQ(w.join(s, lobby), kPlEnterSuccess);
  const size_t t = w.add(4, "T");
  w.c(t).addListSlotsFilter(1);
  w.await(t, w.c(t).requestLobbyList());
  EXPECT_EQ(w.rec(t).last<PL_ONLINE_LOBBY_LIST>(kPlOnlineLobbyList).count, 0u);
  // A private lobby is joined only on an invitation.
  EXPECT_EQ(w.join(t, hidden), kPlEnterNotAllowed);
}

TEST(OnlineLobby, JoinAnswersSuccessGoneOrFull) {
  OnlineWorld w;
  const size_t a = w.add(1, "A"), b = w.add(2, "B"), c = w.add(3, "C");
  const PlOnlineId lobby = w.makeLobby(a);
  EXPECT_EQ(w.join(b, lobby), kPlEnterSuccess);
  EXPECT_EQ(w.join(c, lobby), kPlEnterFull);
  EXPECT_EQ(w.join(c, plOnlineLobbyId(4242)), kPlEnterGone);
  EXPECT_EQ(w.c(c).joinLobby(plOnlineUserId(2)), 0u);  // not a lobby id: refused at once
  EXPECT_EQ(w.c(a).lobbyMemberCount(lobby), 2);
  EXPECT_EQ(w.c(a).lobbyMemberByIndex(lobby, 1), plOnlineUserId(2));
  EXPECT_EQ(w.c(a).lobbyMemberByIndex(lobby, 2), 0u);
}

TEST(OnlineLobby, MemberChangesOwnerHandoverAndDeletion) {
  OnlineWorld w;
  const size_t a = w.add(1, "A"), b = w.add(2, "B"), c = w.add(3, "C");
  const PlOnlineId lobby = w.makeLobby(a);
  w.join(b, lobby);
  // 506 to every member on a join.
  for (size_t i : {a, b}) {
    const auto m = w.rec(i).last<PL_ONLINE_MEMBER_CHANGE>(kPlOnlineLobbyMemberChange);
    EXPECT_EQ(m.lobby, lobby);
    EXPECT_EQ(m.changed, plOnlineUserId(2));
    EXPECT_EQ(m.stateChange, kPlMemberEntered);
  }
  EXPECT_EQ(w.rec(c).count(kPlOnlineLobbyMemberChange), 0u);
  // The owner leaves: at once on its side, the other is told and owns the lobby.
  w.c(a).leaveLobby(lobby);
  EXPECT_EQ(w.c(a).lobbyMemberCount(lobby), 0);
  w.pump();
  const auto left = w.rec(b).last<PL_ONLINE_MEMBER_CHANGE>(kPlOnlineLobbyMemberChange);
  EXPECT_EQ(left.changed, plOnlineUserId(1));
  EXPECT_EQ(left.stateChange, kPlMemberLeft);
  EXPECT_EQ(w.c(b).lobbyOwner(lobby), plOnlineUserId(2));
  EXPECT_TRUE(w.c(b).setLobbyData(lobby, "mode", "0"));
  // A lost link counts as leaving too.
  EXPECT_EQ(w.join(c, lobby), kPlEnterSuccess);
  w.clients[c].reset();
  w.pump();
  EXPECT_EQ(w.rec(b).last<PL_ONLINE_MEMBER_CHANGE>(kPlOnlineLobbyMemberChange).stateChange, kPlMemberDisconnected);
  // The last member leaves: the lobby is gone.
  w.c(b).leaveLobby(lobby);
  EXPECT_EQ(w.hub->service().lobbyCount(), 0u);
  EXPECT_EQ(w.join(a, lobby), kPlEnterGone);
}

TEST(OnlineLobby, InvitationReachesTheInvitedUserOnly) {
  OnlineWorld w;
  const size_t a = w.add(1, "Alice", 2), b = w.add(2, "Bob"), c = w.add(3, "Cid");
  const PlOnlineId lobby = w.makeLobby(a, kPlLobbyPrivate);
  w.c(a).overlayInviteDialog(lobby);
  w.pump();
  ASSERT_EQ(w.c(a).overlays().size(), 1u);
  EXPECT_EQ(w.c(a).overlays()[0].id, lobby);
  EXPECT_FALSE(w.c(c).offeredInvite(nullptr));
  // Shown to the player; no join request until the player accepts.
  PL_ONLINE_JOIN_REQUESTED offer{};
  ASSERT_TRUE(w.c(b).offeredInvite(&offer));
  EXPECT_EQ(offer.lobby, lobby);
  EXPECT_EQ(w.c(b).overlays().back().dialog, "invitation");
  EXPECT_EQ(w.rec(b).count(kPlOnlineLobbyJoinRequested), 0u);
  ASSERT_TRUE(w.c(b).answerInvite(true));
  EXPECT_FALSE(w.c(b).answerInvite(true));  // answered once
  w.pump();
  ASSERT_EQ(w.rec(b).count(kPlOnlineLobbyJoinRequested), 1u);
  const auto j = w.rec(b).last<PL_ONLINE_JOIN_REQUESTED>(kPlOnlineLobbyJoinRequested);
  EXPECT_EQ(j.lobby, lobby);
  EXPECT_EQ(j.inviter, plOnlineUserId(1));
  // The invitation's lobby answers its members before joining.
  EXPECT_EQ(w.c(b).lobbyMemberCount(lobby), 1);
  EXPECT_EQ(w.c(b).lobbyMemberByIndex(lobby, 0), plOnlineUserId(1));
  EXPECT_STREQ(w.c(b).friendPersonaName(j.inviter), "Alice");
  EXPECT_EQ(w.join(c, lobby), kPlEnterNotAllowed);
  EXPECT_EQ(w.join(b, lobby), kPlEnterSuccess);
  // Tests and the service program inject one directly.
  EXPECT_TRUE(w.hub->service().injectInvite(1, 3));
  EXPECT_FALSE(w.hub->service().injectInvite(3, 1));  // 3 has no lobby
  w.pump();
  ASSERT_TRUE(w.c(c).offeredInvite(nullptr));
  // A declined invitation never becomes a join request.
  ASSERT_TRUE(w.c(c).answerInvite(false));
  w.pump();
  EXPECT_FALSE(w.c(c).offeredInvite(nullptr));
  EXPECT_EQ(w.rec(c).count(kPlOnlineLobbyJoinRequested), 0u);
  // The profile overlay is only recorded.
  w.c(b).overlayToUser("steamid", plOnlineUserId(1));
  EXPECT_EQ(w.c(b).overlays().back().dialog, "steamid");
}

// The player answers on the keyboard: only a key that goes down while the
// invitation waits counts.
TEST(OnlineLobby, TheOverlayTakesThePlayersAnswerFromTheKeys) {
  constexpr int kAccept = 64, kDecline = 65;  // F7, F8
  struct Case {
    const char* what;
    int heldBefore;  // a key already down when the invitation arrives (0: none)
    int pressed;     // then pressed (0: none)
    size_t joins;
    bool stillOffered;
  };
  const Case cases[] = {
      {"accept", 0, kAccept, 1, false},
      {"decline", 0, kDecline, 0, false},
      {"no key", 0, 0, 0, true},
      {"accept held from before", kAccept, 0, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    OnlineWorld w;
    const size_t a = w.add(1, "Alice", 2), b = w.add(2, "Bob");
    const PlOnlineId lobby = w.makeLobby(a, kPlLobbyPrivate);
    plInputHeadlessReset();
    ASSERT_TRUE(plKeyboardOpen());
    plOnlineUseClient(&w.c(b));
    plOnlineRunCallbacks();
    if (k.heldBefore) plInputHeadlessSetKey(k.heldBefore, true);
    plOnlineRunCallbacks();
    w.c(a).overlayInviteDialog(lobby);
    w.pump();
    ASSERT_TRUE(plOnlineInviteOffered(nullptr));
    plOnlineRunCallbacks();
    if (k.pressed) plInputHeadlessSetKey(k.pressed, true);
    plOnlineRunCallbacks();
    w.pump();
    EXPECT_EQ(w.rec(b).count(kPlOnlineLobbyJoinRequested), k.joins);
    EXPECT_EQ(plOnlineInviteOffered(nullptr), k.stillOffered);
    plOnlineUseClient(nullptr);
    plKeyboardClose();
    plInputHeadlessReset();
  }
}

// Deletes another receiver, or itself, from inside its call.
class OnlineDeleter final : public PlOnlineHandler {
 public:
  PlOnlineClient* client = nullptr;
  std::unique_ptr<OnlineRecorder>* victim = nullptr;
  std::unique_ptr<OnlineDeleter>* self = nullptr;
  int calls = 0;
  void onOnline(int id, const void*, bool) override {
    ++calls;
    if (victim && *victim) {
      client->unregisterCallback(victim->get(), id);
      victim->reset();
    }
    if (self) {
      client->unregisterCallback(this, id);
      self->reset();  // deletes this
    }
  }
};

TEST(OnlineCallbacks, DeliveryRules) {
  OnlineWorld w;
  const size_t a = w.add(1, "A"), b = w.add(2, "B");
  // A result goes to the registration of its own call only.
  OnlineRecorder first, second;
  const PlOnlineCall c1 = w.c(a).createLobby(kPlLobbyPublic, 2);
  const PlOnlineCall c2 = w.c(b).requestLobbyList();
  w.c(a).registerCallResult(&first, c1);
  w.c(b).registerCallResult(&second, c2);
  w.pump();
  EXPECT_EQ(first.got.size(), 1u);
  ASSERT_EQ(second.got.size(), 1u);
  EXPECT_EQ(second.got[0].id, kPlOnlineLobbyList);
  // A second run in the same frame delivers nothing again.
  w.pump();
  EXPECT_EQ(first.got.size(), 1u);
  // An unregistered call result is dropped.
  const PlOnlineCall c3 = w.c(b).requestLobbyList();
  w.c(b).registerCallResult(&second, c3);
  w.c(b).unregisterCallResult(&second, c3);
  w.pump();
  EXPECT_EQ(second.got.size(), 1u);

  // Callbacks go to every registration; a receiver may delete another, or
  // itself, inside its call.
  const PlOnlineId lobby = first.last<PL_ONLINE_LOBBY_CREATED>(kPlOnlineLobbyCreated).lobby;
  auto victim = std::make_unique<OnlineRecorder>();
  auto killer = std::make_unique<OnlineDeleter>();
  killer->client = &w.c(a);
  killer->victim = &victim;
  killer->self = &killer;
  w.c(a).registerCallback(killer.get(), kPlOnlineLobbyMemberChange);
  w.c(a).registerCallback(victim.get(), kPlOnlineLobbyMemberChange);
  w.join(b, lobby);
  EXPECT_EQ(killer, nullptr);
  EXPECT_EQ(victim, nullptr);
  EXPECT_EQ(w.rec(a).count(kPlOnlineLobbyMemberChange), 1u);

  // A lost link fails every call still open, and every later one.
  const PlOnlineCall open = w.c(a).requestLobbyList();
  w.c(a).registerCallResult(&first, open);
  w.hub->cutAll();
  w.pump();
  EXPECT_FALSE(w.c(a).loggedOn());
  EXPECT_TRUE(first.lastFailed(kPlOnlineLobbyList));
  const PlOnlineCall late = w.c(a).findOrCreateBoard("1", kPlSortAscending, kPlDisplaySeconds);
  w.c(a).registerCallResult(&first, late);
  EXPECT_EQ(first.count(kPlOnlineBoardFound), 0u);
  w.pump();
  EXPECT_TRUE(first.lastFailed(kPlOnlineBoardFound));
}

// A receiver that makes a new call from inside its call: the result comes
// with a later run, not the one in progress.
class OnlineChainer final : public PlOnlineHandler {
 public:
  PlOnlineClient* client = nullptr;
  std::vector<int> ids;
  void onOnline(int id, const void*, bool) override {
    ids.push_back(id);
    if (id == kPlOnlineLobbyCreated) client->registerCallResult(this, client->requestLobbyList());
  }
};

TEST(OnlineCallbacks, ResultsOfCallsMadeInsideAHandlerWaitForTheNextRun) {
  OnlineWorld w;
  const size_t a = w.add(1, "A");
  OnlineChainer chain;
  chain.client = &w.c(a);
  w.c(a).registerCallResult(&chain, w.c(a).createLobby(kPlLobbyPublic, 2));
  w.c(a).runCallbacks();
  EXPECT_EQ(chain.ids, std::vector<int>{kPlOnlineLobbyCreated});
  w.c(a).runCallbacks();
  EXPECT_EQ(chain.ids, (std::vector<int>{kPlOnlineLobbyCreated, kPlOnlineLobbyList}));
}

// The calls of plOnlineApi.h go to the client a test chooses.
TEST(OnlineCallbacks, ApiCallsGoToTheChosenClient) {
  OnlineWorld w;
  const size_t a = w.add(5, "Eve"), b = w.add(6, "Max");
  plOnlineUseClient(&w.c(b));
  EXPECT_EQ(plOnlineGetUserId(), plOnlineUserId(6));
  EXPECT_STREQ(plOnlineGetPersonaName(), "Max");
  plOnlineUseClient(&w.c(a));
  EXPECT_EQ(plOnlineGetUserId(), plOnlineUserId(5));
  EXPECT_EQ(plOnlineGetAppId(), kPlOnlineAppId);
  OnlineRecorder r;
  plOnlineRegisterCallResult(&r, plOnlineCreateLobby(kPlLobbyPublic, 2));
  plOnlineRunCallbacks();
  EXPECT_EQ(r.count(kPlOnlineLobbyCreated), 1u);
  plOnlineUseClient(nullptr);
}

}  // namespace
