// The lobby service without a transport: users and their connections,
// lobbies with their data and members, invitations, the peer-to-peer relay
// and the store. A host feeds it what arrives on each connection and sends
// what it hands out; three hosts exist: the in-memory one tests pump
// (plOnlineMemHub.h), a thread inside a game process and the service
// program (plOnlineEnet.h).
//
// Everything a connection sends is untrusted: a message that is malformed,
// out of range or not allowed on that connection ends the connection (its
// user leaves its lobby, the others are told). A connection signs in within
// a few seconds, or is turned away with a reason it can show: it names its
// account with a nonce, the service answers with a challenge signed by its
// identity (plOnlineIdentity.h), and the connection proves the account's
// key in its first sealed message (plOnlineSignIn.h); from the challenge on,
// every message either way is sealed (plOnlineSeal.h). The first sign-in of
// an account claims it with its key (new accounts are limited per address
// and in all); an account an older version made moves to the new key once
// its owner proves the older one. The challenge says whether the service
// keeps what it is given (its store and identity are files): a service on
// an empty store in memory says so, and the game records no claim there.
// Each connection has a bounded share of the service: its requests are
// taken at a limited rate, and while the replies it has not yet taken pass
// a bound they wait; past a bounded number waiting it is dropped. One
// address holds a bounded number of connections; when the service is full,
// a connection that signs in takes the place of the one that has not played
// for the longest past the idle time (players with a score, or a lobby
// someone else was in within the last minute, keep theirs against a
// newcomer without either). Sign-ins are limited per address. Invitations
// are rationed per account and per address, whatever connection they come
// on. What clients do wrong is logged one line per cause and address, then
// counted (plOnlineLogLimit.h). The service knows the game's leaderboards
// (their order and the values they take) and achievements, and refuses
// others. Store changes are grouped into one transaction per tick; a claim
// is welcomed, as a score is acknowledged, only once it is committed.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/online/plOnlineLogLimit.h"
#include "platform/online/plOnlineSeal.h"
#include "platform/online/plOnlineSignIn.h"
#include "platform/online/plOnlineStore.h"
#include "platform/online/plOnlineWire.h"

// A fault the relay injects into chosen peer-to-peer payloads: those of
// `sender` (0: any) on `queue` (0 unreliable, 1 reliable, -1 either), after
// `skip` matching payloads, for `count` of them.
struct PL_ONLINE_FAULT {
  enum Action { kRewrite, kTruncate, kDuplicate };
  uint32_t sender = 0;
  int queue = -1;
  uint32_t skip = 0;
  uint32_t count = 1;
  Action action = kDuplicate;
  uint32_t offset = 0;         // kRewrite: where `bytes` go (past the end: nothing changes)
  std::vector<uint8_t> bytes;  // kRewrite
  uint32_t length = 0;         // kTruncate: the length kept
  uint32_t seen = 0;           // matching payloads so far
};

struct PL_ONLINE_SERVICE_CONFIG {
  std::string storePath;  // "" in memory (and a new identity each run)
  // The owner refuses to run without the store and its identity (it reports
  // it; otherwise the service says it goes on in memory).
  bool requireStore = false;
  uint32_t appId = kPlOnlineAppId;
  // Connections the host takes (more are turned away as full).
  uint32_t maxClients = 64;
  // Connections one address may hold at once (0: no limit). Players behind
  // one router share an address.
  uint32_t perAddressMax = 8;
  // When the service is full, a signed-in connection that has not played
  // for this long (see Conn::played) may be dropped to make room for one
  // that signs in; players with a score or a lobby are dropped last, and
  // only for one that has either too.
  uint32_t idleMs = 120000;
  // Connection handshakes one address may leave unfinished at once, and the
  // time a handshake may stay unfinished (the ENet host keeps these).
  uint32_t halfOpenPerAddress = 4;
  uint32_t halfOpenMs = 2000;
  // Time a connection has to sign in.
  uint32_t helloTimeoutMs = 5000;
  // New accounts the service takes (each is a row kept in the store), per
  // hour in all and per hour from one address; each allowance is whole at
  // start and refills evenly over the hour (0: no limit).
  uint32_t newAccountsPerHour = 600;
  uint32_t newAccountsPerAddress = 10;
  // Sign-ins (Hellos) one address may start per minute: each tells whether
  // the account it names exists (0: no limit). Whole at start, refilled
  // evenly over the minute.
  uint32_t hellosPerAddress = 60;
  // Requests a connection may make per second (peer-to-peer packets aside;
  // 0: no limit) and at once after a quiet time.
  uint32_t requestRate = 60;
  uint32_t requestBurst = 120;
  // Bytes sent to a connection and not yet taken by it past which its
  // requests wait, and messages that may wait before it is dropped.
  size_t replyBytesMax = 256 * 1024;
  size_t waitingMax = 256;
  // Invitations one account, and all accounts of one address together, may
  // send per minute (counted across connections).
  uint32_t invitesPerMinute = 10;
  // Unreliable peer-to-peer traffic: fixed delay, extra random delay up to
  // jitter, and the share of packets lost (percent), from a seeded generator.
  uint32_t delayMs = 0;
  uint32_t jitterMs = 0;
  uint32_t lossPercent = 0;
  uint64_t seed = 1;
  std::vector<PL_ONLINE_FAULT> faults;
};

class PlOnlineService {
 public:
  // send(connection, channel, message); drop(connection): the service has
  // ended that connection (already forgotten on its side).
  using SendFn = std::function<void(uint32_t, int, const std::vector<uint8_t>&)>;
  using DropFn = std::function<void(uint32_t)>;
  // The bytes sent to a connection that it has not taken yet.
  using QueuedFn = std::function<size_t(uint32_t)>;

  PlOnlineService(const PL_ONLINE_SERVICE_CONFIG& config, SendFn send, DropFn drop, QueuedFn queued = nullptr);
  ~PlOnlineService();

  // A new connection from `address` ("": the process's own, not limited per
  // address). False when it was turned away (the service or its address is
  // full).
  bool connected(uint32_t conn, const std::string& address = "");
  // One message of the connection. False when it ended the connection.
  bool received(uint32_t conn, int channel, const uint8_t* bytes, size_t size);
  void disconnected(uint32_t conn);
  // Moves the service's clock (milliseconds): sends delayed packets that
  // are due, takes waiting requests that may go on, turns away connections
  // that did not sign in in time, and commits the store's changes.
  void tick(uint64_t nowMs);
  const PL_ONLINE_SERVICE_CONFIG& config() const { return config_; }

  // Logs a case of `cause` from `address` (one line, then a count).
  void note(const std::string& cause, const std::string& address, const std::string& line);
  // Invites `to` into the lobby of `from` (tests and the service program).
  bool injectInvite(uint32_t from, uint32_t to);
  void addFault(const PL_ONLINE_FAULT& fault) { config_.faults.push_back(fault); }
  PlOnlineStore& store() { return store_; }
  // Whether the service keeps what it is given: its store and its identity
  // are files it could use.
  bool durable() const { return durable_; }
  // Why it does not ("" when it does, or runs in memory by choice).
  const std::string& problem() const { return problem_; }
  // The public key of its identity.
  const uint8_t* identity() const { return identity_.pub; }
  size_t lobbyCount() const { return lobbies_.size(); }
  size_t connectionCount() const { return conns_.size(); }
  // The account on a connection (0: none yet).
  uint32_t accountOf(uint32_t conn) const;

 private:
  struct Waiting {
    int channel;
    std::vector<uint8_t> bytes;
    bool sealed;  // it came sealed (every message after the Hello must)
  };
  struct Conn {
    uint32_t account = 0;
    std::string name;
    std::string address;
    // The sign-in under way: the account the Hello named (0: no Hello yet)
    // and the challenge sent for it.
    uint32_t asked = 0;
    PL_SIGNIN_CHALLENGE challenge;
    uint8_t nonce[kPlSignInNonceSize] = {};
    // A new account whose claim took an allowance (given back should the
    // commit fail).
    bool claiming = false;
    // Proved, and waiting for the commit of the account's key.
    bool committing = false;
    // Seals every message from the challenge on.
    PlOnlineSeal seal;
    uint64_t since = 0;   // when it connected
    // When its account last had another member in its lobby (or signed in):
    // a lobby no one else was in for a minute holds no place.
    uint64_t company = 0;
    // When it last played: signed in, sent a peer-to-peer packet to a member
    // of its lobby, created or joined a lobby, or stored a score or an
    // achievement. Searches and board queries are not play.
    uint64_t played = 0;
    double tokens = 0;    // requests it may make now
    uint64_t refilled = 0;
    std::deque<Waiting> waiting;
  };
  // A share that fills at a steady rate up to its top.
  struct Bucket {
    double tokens = 0;
    uint64_t refilled = 0;
  };
  struct Lobby {
    PL_WIRE_LOBBY wire;
    std::vector<uint32_t> invited;
  };
  struct Answer {
    uint32_t account;
    std::vector<uint8_t> done, failed;  // failed empty: nothing is sent
  };
  // A sign-in that waits for the commit of its account's key.
  struct Held {
    uint32_t conn;
    uint32_t account;
  };
  // Where a message goes once it is taken, and whether it came sealed.
  struct Taken {
    int channel;
    const uint8_t* bytes;
    size_t size;
    bool sealed;
  };
  struct Delayed {
    uint64_t due;
    uint64_t order;
    uint32_t to;
    std::vector<uint8_t> bytes;
  };
  // Takes one message of the connection: a sign-in step until it is signed
  // in, then the handler of its kind (false: malformed or out of place; the
  // connection is ended).
  bool handle(uint32_t conn, Conn& c, int channel, PlWireReader& r, uint8_t kind);
  // One handler per kind of message from a signed-in connection: each reads
  // its message whole and answers it (false as for handle).
  bool onCreateLobby(Conn& c, PlWireReader& r);
  bool onSetLobbyData(Conn& c, PlWireReader& r);
  bool onRequestList(Conn& c, PlWireReader& r);
  bool onJoinLobby(Conn& c, PlWireReader& r);
  bool onLeaveLobby(Conn& c, PlWireReader& r);
  bool onInvite(Conn& c, PlWireReader& r);
  bool onSendP2P(Conn& c, int channel, PlWireReader& r);
  bool onFindBoard(Conn& c, PlWireReader& r);
  bool onUploadScore(Conn& c, PlWireReader& r);
  bool onDownload(Conn& c, PlWireReader& r);
  bool onStoreAch(Conn& c, PlWireReader& r);
  // The Hello: answered with a challenge for the account, after which the
  // connection's messages are sealed.
  bool hello(uint32_t conn, Conn& c, PlWireReader& r);
  // The proof of the account's key (a claim of an account without one).
  bool prove(uint32_t conn, Conn& c, PlWireReader& r);
  void signedIn(uint32_t conn, Conn& c);
  // Whether a new account may be taken from the address now (`take`: and
  // takes it).
  bool newAccountAllowed(const std::string& address, bool take);
  // Gives back a new account taken from the address's and the whole
  // allowance (its claim was not kept).
  void newAccountGiveBack(const std::string& address);
  // Whether a message of the connection may be taken now (it takes a
  // request's share when it is one).
  bool mayTake(uint32_t conn, Conn& c, int channel, const uint8_t* bytes, size_t size);
  bool take(uint32_t conn, const Taken& m);
  // Takes the connection's waiting messages in order while it may.
  void takeWaiting(uint32_t conn);
  void refill(Conn& c);
  // Fills a share of `top` per `periodMs` up to now, never past `top`.
  void fill(Bucket& b, double top, double periodMs) const;
  // The share of `key`, filled up to now (a new one starts full).
  template <typename Key>
  Bucket& share(std::map<Key, Bucket>& table, const Key& key, double top, double periodMs);
  // Takes one invitation from the sender's account and address shares
  // (false: either is used up; neither is taken).
  bool takeInvite(const Conn& c);
  // Whether the account has a standing that keeps its place when the
  // service is full: a score on a board, or a lobby another member was in
  // within the last minute.
  bool standing(uint32_t account);
  // Drops the signed-in connection that has not played for the longest past
  // the idle time, those without a standing first, and those with one only
  // for a newcomer that has one too (false: none may go).
  bool makeRoom(uint32_t newcomer, bool newcomerStanding);
  // Whether some signed-in connection is idle past the idle time.
  bool anyIdle() const;
  // Commits the store's changes, then sends the answers that waited for it
  // (or their failures when the commit failed), and welcomes the sign-ins
  // that waited for it (or turns them away).
  void commit();
  // Welcomes the connection once the account's key is committed.
  void hold(uint32_t conn, Conn& c);
  // Opens the service's identity beside its store (or makes one for this run).
  void openIdentity();
  // Notes why the store failed (through the log's limit).
  void storeFailed();
  // Sends a reply in parts (see plOnlineWire.h): head, then per part a more
  // byte, a count (16 bits when wide) and the items (written after a kind byte).
  void sendParts(uint32_t account, const std::vector<uint8_t>& head, bool wideCount,
                 std::vector<std::vector<uint8_t>>& items);
  void refuse(uint32_t conn, int reason, const char* why);
  void end(uint32_t conn);
  size_t queued(uint32_t account) const;
  // Hands a message to the host for the connection, sealed once its
  // challenge went.
  void deliver(uint32_t conn, int channel, const std::vector<uint8_t>& bytes);
  void send(uint32_t account, int channel, const std::vector<uint8_t>& bytes);
  void leave(uint32_t account, uint32_t why);
  void broadcastState(const Lobby& l);
  void memberChange(const Lobby& l, uint32_t changed, uint32_t making, uint32_t bits);
  // Passes a peer-to-peer packet to a member of the sender's lobby (false:
  // the receiver is none).
  bool relay(uint32_t from, uint32_t to, int channel, int sendType, const uint8_t* p, size_t n);
  Lobby* lobbyOf(uint32_t account);
  uint32_t random();

  PL_ONLINE_SERVICE_CONFIG config_;
  SendFn send_;
  DropFn drop_;
  QueuedFn queued_;
  PlOnlineStore store_;
  bool durable_ = false;
  std::string problem_;
  PL_SIGNIN_SIGNER identity_;
  // Accounts whose key was written in the transaction not yet committed: a
  // sign-in of one waits for the commit.
  std::vector<uint32_t> uncommitted_;
  std::map<uint32_t, Conn> conns_;           // by connection
  std::map<uint32_t, uint32_t> byAccount_;   // account -> connection
  std::map<PlOnlineId, Lobby> lobbies_;
  std::map<uint32_t, PlOnlineId> lobbyOf_;   // account -> its lobby
  uint32_t nextLobby_ = 1;
  uint64_t now_ = 0;
  uint64_t rng_;
  uint64_t delayedOrder_ = 0;
  std::vector<Delayed> delayed_;
  std::vector<Answer> answers_;  // waiting for the store's commit
  std::vector<Held> held_;       // sign-ins waiting for the store's commit
  std::map<std::string, uint32_t> perAddress_;  // address -> its connections
  std::map<uint32_t, Bucket> invitesByAccount_;
  std::map<std::string, Bucket> invitesByAddress_;
  Bucket newAccounts_;
  std::map<std::string, Bucket> newAccountsBy_;  // by address; whole ones are forgotten
  std::map<std::string, Bucket> hellosBy_;       // by address; whole ones are forgotten
  PlOnlineLogLimit log_;
};
