// One signed-in user of the online service: the calls the game makes, the
// callbacks and call results they lead to, and local mirrors of what the
// service reported (the joined lobby, the lobbies of the last list, the lobby
// of the last invitation, persona names, achievements held, peer-to-peer
// packets that arrived). Game thread only.
//
// Callbacks and call results are delivered only inside runCallbacks, never
// inside the call that caused them. Whatever the service sends is untrusted:
// a malformed message counts as a lost link (signed out, every call still
// open fails with the I/O-failure flag). A call the service has not answered
// within the call time-out fails the same way (the link stays up; a late
// answer is ignored). The sign-in proves the account's key to the service
// whose identity signed the challenge (plOnlineSignIn.h), and every message
// after it is sealed; what the game sends before the welcome waits for it.
// The identity is remembered per account in the claims file
// (plOnlineClaims.h) once a durable service welcomed the game; another
// identity where the account met one under the same name is refused. Each
// case the player should know of (a service that keeps nothing, one that
// lost the account, an account moving from an older version) is said in a
// line. When the sign-in is turned away, refusal() says why (kPlRefuse*)
// and refusalText() gives the line to show.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/online/plOnlineClaims.h"
#include "platform/online/plOnlineLink.h"
#include "platform/online/plOnlineSeal.h"
#include "platform/online/plOnlineSignIn.h"
#include "platform/online/plOnlineTypes.h"
#include "platform/online/plOnlineWire.h"

struct PL_ONLINE_CLIENT_CONFIG {
  uint32_t account = 1;
  std::string name = "Player";
  // The user the invitation overlay invites (0: it only records the call).
  uint32_t inviteAccount = 0;
  // The account's secret (platform/online/plOnlineSecret.h).
  PL_ONLINE_SECRET secret;
  // The service's name as this game reaches it ("ADDRESS:PORT", or "store
  // PATH" for a service of this process): its lines and claims name it so.
  std::string service;
  // The file of the services where the account signed in
  // (plOnlineClaims.h; "": none, the claims of this client alone count).
  std::string claimsPath;
  // Time a call waits for its answer.
  uint32_t callTimeoutMs = 10000;
};

class PlOnlineClient {
 public:
  // Signs in on the link (null: no link, signed out).
  PlOnlineClient(const PL_ONLINE_CLIENT_CONFIG& config, std::unique_ptr<PlOnlineLink> link);
  ~PlOnlineClient();
  PlOnlineClient(const PlOnlineClient&) = delete;
  PlOnlineClient& operator=(const PlOnlineClient&) = delete;

  // Drains the link and delivers what is due. Safe to call several times.
  void runCallbacks();
  void registerCallback(PlOnlineHandler* h, int id);
  void unregisterCallback(PlOnlineHandler* h, int id);
  void registerCallResult(PlOnlineHandler* h, PlOnlineCall call);
  void unregisterCallResult(PlOnlineHandler* h, PlOnlineCall call);

  bool loggedOn() const;
  // Signed in: the service took the answer to its challenge and welcomed
  // the client (until then, what the game sends waits).
  bool signedIn() const { return loggedOn() && welcomed_; }
  int refusal() const { return refusal_; }
  const char* refusalText() const { return refusal_ ? plOnlineRefusalText(refusal_) : ""; }
  PlOnlineId userId() const { return plOnlineUserId(config_.account); }
  uint32_t appId() const { return kPlOnlineAppId; }
  const char* personaName() const { return config_.name.c_str(); }
  // The name of a user the service reported (members, inviters, entries); "" otherwise.
  const char* friendPersonaName(PlOnlineId user) const;

  PlOnlineCall createLobby(int type, int maxMembers);
  bool setLobbyData(PlOnlineId lobby, const char* key, const char* value);
  const char* lobbyData(PlOnlineId lobby, const char* key) const;
  void addListNumericFilter(const char* key, int value, int comparison);
  void addListSlotsFilter(int slots);
  PlOnlineCall requestLobbyList();
  PlOnlineId lobbyByIndex(int index) const;
  PlOnlineCall joinLobby(PlOnlineId lobby);
  void leaveLobby(PlOnlineId lobby);
  int lobbyMemberLimit(PlOnlineId lobby) const;
  int lobbyMemberCount(PlOnlineId lobby) const;
  PlOnlineId lobbyMemberByIndex(PlOnlineId lobby, int index) const;
  PlOnlineId lobbyOwner(PlOnlineId lobby) const;

  void overlayInviteDialog(PlOnlineId lobby);
  void overlayToUser(const char* dialog, PlOnlineId user);
  // An invitation that arrives is shown by the overlay and waits for the
  // player's answer (a newer one of another inviter takes its place and is
  // shown; one of the same inviter takes its place unannounced); only an
  // accepted one becomes a join request (kPlOnlineLobbyJoinRequested).
  bool offeredInvite(PL_ONLINE_JOIN_REQUESTED* out) const;
  // False when no invitation waits.
  bool answerInvite(bool accept);

  bool sendP2P(PlOnlineId to, const void* data, uint32_t size, int sendType, int channel);
  bool p2pAvailable(uint32_t* size, int channel) const;
  bool readP2P(void* dest, uint32_t capacity, uint32_t* size, PlOnlineId* from, int channel);
  bool acceptP2P(PlOnlineId user);

  PlOnlineCall findOrCreateBoard(const char* name, int sort, int display);
  PlOnlineCall uploadScore(uint64_t board, int method, int32_t score, const int32_t* details, int count);
  PlOnlineCall downloadEntries(uint64_t board, int kind, int start, int end);
  bool downloadedEntry(uint64_t entries, int index, PL_ONLINE_ENTRY* entry, int32_t* details, int maxDetails) const;

  bool achievement(const char* name, bool* achieved) const;
  bool setAchievement(const char* name);
  bool storeStats();

  // --- records, for tests ---
  struct Overlay {
    std::string dialog;
    PlOnlineId id;
  };
  const std::vector<Overlay>& overlays() const { return overlays_; }
  const std::vector<PlOnlineId>& accepted() const { return accepted_; }
  PlOnlineId joinedLobby() const { return joined_.id; }
  // Takes one message as if the link had brought it (sealed, once the
  // challenge came). False when it was refused (the link then counts as lost).
  bool receive(int channel, const uint8_t* bytes, size_t size);

 private:
  struct Event {
    int id = 0;
    PlOnlineCall call = 0;  // 0: a callback
    bool ioFailure = false;
    PL_ONLINE_JOIN_REQUESTED joinRequested{};
    PL_ONLINE_LOBBY_ENTER enter{};
    PL_ONLINE_MEMBER_CHANGE memberChange{};
    PL_ONLINE_LOBBY_LIST list{};
    PL_ONLINE_LOBBY_CREATED created{};
    PL_ONLINE_ACHIEVEMENT_STORED stored{};
    PL_ONLINE_BOARD_FOUND board{};
    PL_ONLINE_ENTRIES entries{};
    PL_ONLINE_SCORE_UPLOADED uploaded{};
    const void* record() const;
  };
  struct Registration {
    PlOnlineHandler* handler;
    int id;
    uint64_t serial;
  };
  struct Packet {
    uint32_t from;
    bool reliable;
    std::vector<uint8_t> bytes;
  };
  struct Filter {
    std::string key;
    int32_t value;
    int cmp;
  };
  struct Entry {
    PL_ONLINE_ENTRY e;
    std::vector<int32_t> details;
  };
  // The service's challenge: checked, answered with the proof (sealed), or
  // refused (false: it is malformed).
  bool challenged(const PL_SIGNIN_CHALLENGE& c);
  // Remembers the service's identity for the account (once welcomed by a
  // service that keeps what it is given).
  void remember();
  // Sends a message on the link, sealed once the sign-in's keys are agreed.
  void transmit(int channel, const std::vector<uint8_t>& bytes);
  PlOnlineCall startCall(int id, std::vector<uint8_t>& message);
  void finishCall(Event ev);
  void expireCalls();
  void lose();
  // Sends, or holds until the service has welcomed the client.
  void put(int channel, const std::vector<uint8_t>& bytes);
  // Takes one message from the service (false: malformed or out of place;
  // the client signs out).
  bool handle(int channel, PlWireReader& r, uint8_t kind);
  // A call result's call: it must answer a call this client made and still
  // waits for (or gave up on); the reader fails otherwise.
  PlOnlineCall takeCall(PlWireReader& r, int id);
  // One handler per kind of message on the control channel: each reads its
  // message whole and acts on it (false as for handle).
  bool onRefused(PlWireReader& r);
  bool onChallenge(PlWireReader& r);
  bool onWelcome(PlWireReader& r);
  bool onLobbyCreated(PlWireReader& r);
  bool onLobbyList(PlWireReader& r);
  bool onLobbyEnter(PlWireReader& r);
  bool onLobbyState(PlWireReader& r);
  bool onMemberChange(PlWireReader& r);
  bool onInvited(PlWireReader& r);
  bool onBoardFound(PlWireReader& r);
  bool onScoreUploaded(PlWireReader& r);
  bool onEntries(PlWireReader& r);
  bool onAchStored(PlWireReader& r);
  const PL_WIRE_LOBBY* find(PlOnlineId lobby, bool withMembers) const;
  void learn(const PL_WIRE_LOBBY& l);
  // Keeps a peer-to-peer packet for reading; past the bounds of what may
  // wait unread, the unreliable packets that waited longest on each channel
  // make room (a newer one carries what they did); with none left the new
  // one is dropped.
  void keep(const PL_WIRE_P2P& m);

  PL_ONLINE_CLIENT_CONFIG config_;
  std::unique_ptr<PlOnlineLink> link_;
  bool lost_ = false;
  PL_SIGNIN_EXCHANGE exchange_;   // of this sign-in (its public half is the nonce)
  bool challenged_ = false;       // the challenge came and was answered
  PL_SIGNIN_CHALLENGE challenge_;
  PlOnlineSeal seal_;
  std::vector<PL_ONLINE_CLAIM> claims_;  // where the account signed in before
  bool welcomed_ = false;    // signed in
  std::deque<std::pair<int, std::vector<uint8_t>>> held_;
  PlOnlineCall nextCall_ = 0x1000;
  std::map<PlOnlineCall, int> open_;  // call -> its result id
  std::map<PlOnlineCall, uint64_t> since_;  // call -> when it was made (ms of the steady clock)
  std::map<PlOnlineCall, int> expired_;     // calls given up on -> their result id (answers ignored)
  int refusal_ = kPlRefuseNone;
  // The parts of a long answer so far (one answer at a time comes in parts).
  PlOnlineCall partCall_ = 0;
  std::vector<PL_WIRE_LOBBY> partLobbies_;
  std::vector<Entry> partEntries_;
  std::vector<std::pair<uint32_t, std::string>> partNames_;
  std::map<PlOnlineCall, PlOnlineHandler*> results_;
  std::vector<Registration> regs_;
  uint64_t nextSerial_ = 1;
  std::deque<Event> events_;
  std::map<uint32_t, std::string> names_;
  PL_WIRE_LOBBY joined_;
  PL_WIRE_LOBBY invite_;
  PL_ONLINE_JOIN_REQUESTED offer_{};  // lobby 0: no invitation waits
  std::vector<PlOnlineId> left_;  // lobbies this client left lately
  std::vector<PL_WIRE_LOBBY> list_;
  std::vector<Filter> filters_;
  int slotsFilter_ = 0;
  std::map<int, std::deque<Packet>> packets_;
  size_t packetCount_ = 0;
  size_t packetBytes_ = 0;  // of the packets waiting unread
  std::map<std::string, bool> achievements_;  // name -> stored on the service
  std::vector<std::string> unstored_;
  std::map<uint64_t, std::vector<Entry>> downloads_;
  uint64_t nextDownload_ = 1;
  std::vector<Overlay> overlays_;
  std::vector<PlOnlineId> accepted_;
};
