// Malformed messages on either side: the service ends the sender's
// connection (its lobby is told), a client counts the link as lost; nothing
// crashes and nothing else changes.
#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/online/plOnlineFakeService.h"
#include "tests/platform/online/plOnlineTestSupport.h"

namespace {

// The hello rows change the account, the name or the version and leave the other two at values
// used elsewhere, such as account 9 and name "N", so a refusal points at the changed field.
std::vector<uint8_t> wireHello(uint32_t account, const std::string& name, uint32_t version = kPlWireVersion) {
  // Just the first byte is given; aggregate initialization zeroes the rest, so the hello comes out
  // with the same nonce on each run.
  const uint8_t nonce[kPlSignInNonceSize] = {7};
  return plSignInHello(account, name, nonce, version);
}

// The body is as long as one key plus one signature, filled with 3s. It need not verify, because
// both rows that use it send it at a moment when no proof is due.
std::vector<uint8_t> wireProof() {
  const std::vector<uint8_t> bytes(kPlSignInKeySize + kPlSignInSignatureSize, 3);
  return PlWireWriter(kPlMsgProof).raw(bytes.data(), bytes.size()).bytes();
}

// Takes ints so that message kinds, counts and characters can be mixed in one list without
// narrowing errors. The cast keeps the low eight bits, so values must lie in 0 to 255.
std::vector<uint8_t> wireBytes(std::initializer_list<int> bytes) {
  std::vector<uint8_t> v;
  for (int b : bytes) v.push_back(uint8_t(b));
  return v;
}

TEST(OnlineWire, TheServiceEndsAConnectionThatSendsAMalformedMessage) {
  const std::string longName(kPlOnlineNameMax + 1, 'n');
  // The declared length and the real body size are separate arguments, so a row can make them
  // disagree: p2p(1, kPlP2PReliable, 10, 4) announces 10 bytes and carries 4.
  auto p2p = [](int channel, int type, uint32_t declared, size_t actual) {
    PlWireWriter w(kPlMsgSendP2P);
    w.u32(1).u8(0).u8(uint32_t(type)).u16(declared);
    std::vector<uint8_t> body(actual, 5);
    w.raw(body.data(), body.size());
    return std::make_pair(channel, w.bytes());
  };
  struct Case {
    const char* what;
    bool hello;  // signed in first (sent sealed then)
    int channel;
    std::vector<uint8_t> bytes;
    bool unsealed = false;  // sent as it is, signed in or not
  };
  // A row departs from a usable message in one respect. A lobby creation is a u64 handle, a u8
  // type and a u8 limit, as in 1, 2, 2; the rows turn the type into 3, the limit into 0 or 5 or
  // the handle into 0, add a byte, or leave the last one off. Keep the rest of a row acceptable
  // when adding one, or it may pass for another reason than its name says.
  std::vector<Case> cases = {
      {"empty message", true, 0, {}},
      {"unknown kind", true, 0, wireBytes({200})},
      {"a call before the hello", false, 0, PlWireWriter(kPlMsgCreateLobby).u64(1).u8(2).u8(2).bytes()},
      {"hello of another version", false, 0, wireHello(9, "N", kPlWireVersion - 1)},
      {"hello of account 0", false, 0, wireHello(0, "N")},
      {"hello with an empty name", false, 0, wireHello(9, "")},
      {"hello with a name too long", false, 0, wireHello(9, longName)},
      {"a second hello", true, 0, wireHello(9, "N")},
      {"hello without its nonce, as another version sent it", false, 0,
       PlWireWriter(kPlMsgHello).u32(kPlWireVersion).u32(9).text("N").bytes()},
      {"a proof before the hello", false, 0, wireProof()},
      {"a proof once signed in", true, 0, wireProof()},
      {"a request not sealed once signed in", true, 0, PlWireWriter(kPlMsgLeaveLobby).u64(plOnlineLobbyId(1)).bytes(),
       true},
      {"a sealed message cut short", true, 0, {1, 2, 3}, true},
      {"hello on a peer-to-peer channel", false, 1, wireHello(9, "N")},
      {"lobby type 3", true, 0, PlWireWriter(kPlMsgCreateLobby).u64(1).u8(3).u8(2).bytes()},
      {"member limit 0", true, 0, PlWireWriter(kPlMsgCreateLobby).u64(1).u8(2).u8(0).bytes()},
      {"member limit 5", true, 0, PlWireWriter(kPlMsgCreateLobby).u64(1).u8(2).u8(5).bytes()},
      {"call handle 0", true, 0, PlWireWriter(kPlMsgCreateLobby).u64(0).u8(2).u8(2).bytes()},
      {"a byte too many", true, 0, PlWireWriter(kPlMsgCreateLobby).u64(1).u8(2).u8(2).u8(0).bytes()},
      {"cut short", true, 0, PlWireWriter(kPlMsgCreateLobby).u64(1).u8(2).bytes()},
      {"data key too long", true, 0,
       PlWireWriter(kPlMsgSetLobbyData).u64(plOnlineLobbyId(1)).text(std::string(33, 'k')).text("v").bytes()},
      {"data of a user id", true, 0, PlWireWriter(kPlMsgSetLobbyData).u64(plOnlineUserId(1)).text("k").text("v").bytes()},
      {"list comparison 1", true, 0, PlWireWriter(kPlMsgRequestList).u64(1).u8(1).text("k").i32(0).u8(1).u8(1).bytes()},
      {"nine list filters", true, 0, PlWireWriter(kPlMsgRequestList).u64(1).u8(9).bytes()},
      {"free slots 5", true, 0, PlWireWriter(kPlMsgRequestList).u64(1).u8(0).u8(5).bytes()},
      {"invite account 0", true, 0, PlWireWriter(kPlMsgInvite).u64(plOnlineLobbyId(1)).u32(0).bytes()},
      {"payload of 1027 bytes", true, 1, p2p(1, kPlP2PReliable, 1027, 1027).second},
      {"payload of 0 bytes", true, 1, p2p(1, kPlP2PReliable, 0, 0).second},
      {"payload shorter than said", true, 1, p2p(1, kPlP2PReliable, 10, 4).second},
      {"send type 1", true, 2, p2p(2, 1, 4, 4).second},
      {"reliable packet on the unreliable channel", true, 2, p2p(2, kPlP2PReliable, 4, 4).second},
      {"packet on the control channel", true, 0, p2p(0, kPlP2PReliable, 4, 4).second},
      {"control message on channel 3", true, 3, PlWireWriter(kPlMsgLeaveLobby).u64(plOnlineLobbyId(1)).bytes()},
      {"board sort 3", true, 0, PlWireWriter(kPlMsgFindBoard).u64(1).text("1").u8(3).u8(1).bytes()},
      {"board display 0", true, 0, PlWireWriter(kPlMsgFindBoard).u64(1).text("1").u8(1).u8(0).bytes()},
      {"board name too long", true, 0, PlWireWriter(kPlMsgFindBoard).u64(1).text(std::string(65, '1')).u8(1).u8(1).bytes()},
      {"upload method 0", true, 0, PlWireWriter(kPlMsgUploadScore).u64(1).u64(1).u8(0).i32(5).u8(0).bytes()},
      {"nine details", true, 0, PlWireWriter(kPlMsgUploadScore).u64(1).u64(1).u8(1).i32(5).u8(9).bytes()},
      {"request kind 3", true, 0, PlWireWriter(kPlMsgDownload).u64(1).u64(1).u8(3).i32(1).i32(2).bytes()},
      {"global rank 0", true, 0, PlWireWriter(kPlMsgDownload).u64(1).u64(1).u8(0).i32(0).i32(2).bytes()},
      {"range backwards", true, 0, PlWireWriter(kPlMsgDownload).u64(1).u64(1).u8(1).i32(2).i32(-2).bytes()},
      {"no achievements", true, 0, PlWireWriter(kPlMsgStoreAch).u8(0).bytes()},
      {"achievement name with a zero byte", true, 0, wireBytes({kPlMsgStoreAch, 1, 3, 'a', 0, 'b'})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each row, since the row ends with a connection closed and a lobby changed.
    OnlineWorld w;
    const size_t a = w.add(1, "A");
    const PlOnlineId lobby = w.makeLobby(a);
    // A bare connection without a client on top, so the test can send bytes that a client would
    // not produce.
    auto raw = onlineRaw(w.hub->connect());
    if (c.hello) {
      // A failed ASSERT leaves the whole test, not just this row, so the rows after it do not run.
      ASSERT_TRUE(onlineRawSignIn(*raw, 2, "Raw"));
      PlWireWriter join(kPlMsgJoinLobby);
      raw->send(0, join.u64(1).u64(lobby).bytes());
      w.pump();
      // Proves that the raw user is in the lobby before the bad message goes out; without it, the
      // count of 1 below could mean that the join never happened.
      ASSERT_EQ(w.c(a).lobbyMemberCount(lobby), 2);
    }
    // sendRaw passes the bytes on untouched, while send seals them once the connection is signed
    // in. Sealing these rows would turn them into well-sealed messages and lose the point of the
    // case.
    if (c.unsealed) {
      raw->sendRaw(c.channel, c.bytes);
    } else {
      raw->send(c.channel, c.bytes);
    }
    // Looked at before the pump, so the service has to end the connection on receiving the
    // message, without waiting for the other client to run. The pump then lets A hear of it.
    EXPECT_FALSE(raw->up());
    w.pump();
    // For a signed-in sender the count falls from 2 to 1. For a sender that never joined it was 1
    // all along and must stay so.
    EXPECT_EQ(w.c(a).lobbyMemberCount(lobby), 1);
    // A sender that never joined gives A no member change, so there is no record to look up in
    // those rows.
    if (c.hello) {
      EXPECT_EQ(w.rec(a).last<PL_ONLINE_MEMBER_CHANGE>(kPlOnlineLobbyMemberChange).stateChange,
                kPlMemberDisconnected);
    }
    // The others go on as before.
    EXPECT_TRUE(w.c(a).loggedOn());
    // The one connection left is A's.
    EXPECT_EQ(w.hub->service().connectionCount(), 1u);
    EXPECT_EQ(w.c(a).lobbyOwner(lobby), plOnlineUserId(1));
  }
}

TEST(OnlineWire, AClientCountsAMalformedMessageAsALostLink) {
  // A state the client could accept: the owner is among the members, the members fit the limit,
  // and account 1, the client's own, is one of them. The variants below copy it and break one of
  // these rules.
  PL_WIRE_LOBBY good;
  good.id = plOnlineLobbyId(1);
  good.type = kPlLobbyPublic;
  good.limit = 2;
  good.owner = 1;
  good.members = {{1, "A"}};
  PL_WIRE_LOBBY ownerOutside = good;
  // Account 7 is not in the member list, which holds 1 alone.
  ownerOutside.owner = 7;
  PL_WIRE_LOBBY crowded = good;
  // Three different members against a limit of 2; the owner is still among them.
  crowded.members = {{1, "A"}, {2, "B"}, {3, "C"}};
  PL_WIRE_LOBBY twice = good;
  // Two entries fit the limit of 2, so the repeated account is the one thing left to refuse.
  twice.members = {{1, "A"}, {1, "A"}};
  PL_WIRE_LOBBY notALobby = good;
  // An id made for a user, put where a lobby's id belongs.
  notALobby.id = plOnlineUserId(1);
  PL_WIRE_LOBBY others = good;
  // Consistent in itself, with owner 2 as a member; what it lacks is account 1, the receiver.
  others.owner = 2;
  others.members = {{2, "B"}};
  PL_WIRE_LOBBY longName = good;
  longName.members = {{1, std::string(33, 'n')}};
  struct Case {
    const char* what;
    int channel;
    std::vector<uint8_t> bytes;
  };
  // Rows that answer a call use handle 0x1000, the list request opened in the loop, so they are
  // refused for their content or kind. The row with 0x999 names a handle that was not given out.
  std::vector<Case> cases = {
      {"empty", 0, {}},
      {"unknown kind", 0, wireBytes({1})},
      {"owner not a member", 0, PlWireWriter(kPlMsgLobbyState).lobby(ownerOutside).bytes()},
      {"more members than the limit", 0, PlWireWriter(kPlMsgLobbyState).lobby(crowded).bytes()},
      {"a member twice", 0, PlWireWriter(kPlMsgLobbyState).lobby(twice).bytes()},
      {"a lobby id of a user", 0, PlWireWriter(kPlMsgLobbyState).lobby(notALobby).bytes()},
      {"a member name too long", 0, PlWireWriter(kPlMsgLobbyState).lobby(longName).bytes()},
      {"a state of a lobby without this user", 0, PlWireWriter(kPlMsgLobbyState).lobby(others).bytes()},
      {"a result of a call never made", 0, PlWireWriter(kPlMsgBoardFound).u64(0x999).u64(1).u8(1).bytes()},
      {"a list of 51", 0, PlWireWriter(kPlMsgLobbyList).u64(0x1000).u8(0).u8(51).bytes()},
      {"a list part with more 2", 0, PlWireWriter(kPlMsgLobbyList).u64(0x1000).u8(2).u8(0).bytes()},
      {"a refusal of reason 0", 0, PlWireWriter(kPlMsgRefused).u8(0).bytes()},
      {"a second welcome", 0, PlWireWriter(kPlMsgWelcome).u8(0).bytes()},
      {"a result for another kind of call", 0, PlWireWriter(kPlMsgLobbyEnter).u64(0x1000).u64(good.id).u8(1).bytes()},
      {"entries with rank 0", 0,
       PlWireWriter(kPlMsgEntries).u64(0x1000).u64(1).u8(0).u16(1).u32(2).text("B").i32(0).i32(5).u8(0).bytes()},
      {"member change without bits", 0, PlWireWriter(kPlMsgMemberChange).u64(good.id).u32(1).u32(1).u8(0).bytes()},
      {"packet of 1027 bytes", 1, [] {
         // raw takes a pointer and a size, so the body needs a named buffer; the lambda provides
         // one inside the initializer list. The declared length equals the real one, which leaves
         // the size itself as the reason for refusal.
         PlWireWriter w(kPlMsgP2P);
         std::vector<uint8_t> body(1027, 1);
         return w.u32(2).u8(0).u8(kPlP2PReliable).u16(1027).raw(body.data(), body.size()).bytes();
       }()},
      {"unreliable packet on the reliable channel", 1,
       PlWireWriter(kPlMsgP2P).u32(2).u8(0).u8(kPlP2PUnreliable).u16(1).u8(9).bytes()},
      {"invitation from itself", 0, PlWireWriter(kPlMsgInvited).u32(1).lobby(good).bytes()},
      {"achievement name too long", 0, PlWireWriter(kPlMsgAchStored).u8(1).text(std::string(65, 'a')).bytes()},
      {"a control message on a packet channel", 2, PlWireWriter(kPlMsgAchStored).u8(0).bytes()},
  };
  // The plain bytes of a welcome, for the seal cases after the loop. There the content is
  // acceptable, and how it was sealed decides.
  const std::vector<uint8_t> welcome = PlWireWriter(kPlMsgWelcome).u8(0).bytes();
  cases.push_back({"a second challenge", 0, [] {
                     // Sized from two keys and one signature. The client is already signed in when
                     // this arrives, so the case is about its timing.
                     const std::vector<uint8_t> zeros(2 * kPlSignInKeySize + kPlSignInSignatureSize, 0);
                     return PlWireWriter(kPlMsgChallenge).u8(1).u8(1).raw(zeros.data(), zeros.size()).bytes();
                   }()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A service that signs the client in; one call open (handle 0x1000: a
    // list request), then the bad message, sealed as the service seals.
    auto link = std::make_unique<OnlineFakeService>();
    // Taken before the move. Ownership passes to the client, but the object stays at the same
    // address, so the test can still feed it messages while the client holds the link.
    OnlineFakeService& service = *link;
    PlOnlineClient client(PL_ONLINE_CLIENT_CONFIG{}, std::move(link));
    client.runCallbacks();
    // Without this, a client that never signed in would pass the loggedOn check below for the
    // wrong reason.
    ASSERT_TRUE(client.signedIn());
    OnlineRecorder r;
    // The request is made first, as the argument, and its handle is then registered with the
    // recorder. This leaves one call open when the link is lost.
    client.registerCallResult(&r, client.requestLobbyList());
    service.deliver(c.channel, c.bytes);
    client.runCallbacks();
    EXPECT_FALSE(client.loggedOn());
    // Exactly one result: losing the link has to complete the open call as failed, neither leaving
    // it waiting nor reporting it twice.
    EXPECT_EQ(r.count(kPlOnlineLobbyList), 1u);  // the failure
    EXPECT_TRUE(r.lastFailed(kPlOnlineLobbyList));
  }
  // What the service did not seal, or sealed out of order, is no message of it.
  const auto sealed = [&](OnlineFakeService& service) { return service.seal.seal(kPlWireControl, welcome); };
  struct Unsealed {
    const char* what;
    // Takes the service as an argument because the seal belongs to the service of that one
    // iteration, which does not exist yet when the table is built.
    std::function<std::pair<int, std::vector<uint8_t>>(OnlineFakeService&)> make;
  } unsealed[] = {
      {"a message not sealed", [&](OnlineFakeService&) { return std::make_pair(0, welcome); }},
      {"a message out of its order (the one before it lost)", [&](OnlineFakeService& s) {
         sealed(s);  // its counter is passed over
         return std::make_pair(0, sealed(s));
       }},
      {"a message with a byte changed", [&](OnlineFakeService& s) {
         std::vector<uint8_t> bytes = sealed(s);
         // Flips the lowest bit of one byte. Length and order stay right, so it is the seal check
         // that has to notice.
         bytes[0] ^= 1;
         return std::make_pair(0, bytes);
       }},
  };
  for (const Unsealed& u : unsealed) {
    SCOPED_TRACE(u.what);
    auto link = std::make_unique<OnlineFakeService>();
    OnlineFakeService& service = *link;
    // Keeps the fake from sending its own welcome. Otherwise the client would be signed in
    // whatever became of the message under test.
    service.welcomeProof = false;
    PlOnlineClient client(PL_ONLINE_CLIENT_CONFIG{}, std::move(link));
    // Goes straight into the inbox, because deliver would seal it and make even the unsealed row
    // acceptable.
    service.inbox.push_back(u.make(service));
    client.runCallbacks();
    // The payload is a welcome, so a client that took it would count as signed in; this shows that
    // it was dropped.
    EXPECT_FALSE(client.signedIn());
    EXPECT_FALSE(client.loggedOn());
  }
}

}  // namespace
