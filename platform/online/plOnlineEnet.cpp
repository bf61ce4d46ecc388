#include "platform/online/plOnlineEnet.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "platform/online/plOnlineSeal.h"
#include "platform/plClock.h"

namespace {

bool enetReady() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = enet_initialize() == 0; });
  return ok;
}

uint64_t enetNowMs() {
  return uint64_t(plClockCounter()) * 1000 / uint64_t(plClockFrequency());
}

// The game's channels carry their own resend and give-up rules for lost
// unreliable packets; the transport's packet throttle would otherwise discard
// most of them whenever a busy machine makes the round trip jump, and a
// session would stall on losses it never saw. The throttle is held at its
// top (every unreliable packet sent) on both ends of a link.
void enetKeepEveryPacket(ENetPeer* peer) {
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
  peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
}

ENetPacket* enetPacket(int channel, const std::vector<uint8_t>& bytes) {
  const uint32_t flags = channel == kPlWireUnreliable ? 0u : uint32_t(ENET_PACKET_FLAG_RELIABLE);
  return enet_packet_create(bytes.data(), bytes.size(), flags);
}

// A link gives up on a peer from which nothing at all has arrived for
// kEnetSilentMs: only a dead link stays silent that long. ENet's own rule
// is left far behind it (kEnetGiveUpMs), for it goes by one reliable packet:
// while one waits for its acknowledgement nothing else is sent to keep the
// link alive, and its resend interval doubles at each loss, so that four or
// five losses of one packet in a row (within a minute on a link that loses
// a tenth of its datagrams each way and delivers some late, since late
// ones widen the first interval) would end a link on which everything else
// comes through. For the same reason the interval stops growing at
// kEnetResendMaxMs (or the first interval, when longer): a lost packet is
// sent again within a second, not after seconds.
constexpr uint32_t kEnetSilentMs = 5000;
// The service waits longer: a game whose thread is held up (a long load)
// sends nothing meanwhile, and takes what came once it goes on.
constexpr uint32_t kEnetServiceSilentMs = 10000;
constexpr uint32_t kEnetGiveUpMs = 30000;
constexpr uint32_t kEnetResendMaxMs = 1000;

// The wall clock in milliseconds: a link's time-outs run in real time,
// whatever clock the game or a test gives the service.
uint64_t enetWallMs() {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void enetLinkRules(ENetPeer* peer) {
  enet_peer_timeout(peer, 0, kEnetGiveUpMs, kEnetGiveUpMs);
  enetKeepEveryPacket(peer);
}

// Run after each service of the host: holds down the resend interval of the
// peer's unacknowledged reliable packets.
void enetHoldResends(ENetPeer* peer) {
  const uint32_t most = std::max(kEnetResendMaxMs, peer->roundTripTime + 4 * peer->roundTripTimeVariance);
  for (ENetListIterator it = enet_list_begin(&peer->sentReliableCommands);
       it != enet_list_end(&peer->sentReliableCommands); it = enet_list_next(it)) {
    auto* sent = reinterpret_cast<ENetOutgoingCommand*>(it);
    sent->roundTripTimeout = std::min(sent->roundTripTimeout, most);
  }
}

// Data a client may have on its way into the service before ENet drops it.
constexpr size_t kEnetWaitingMax = 1024 * 1024;

// The server whose host is being served on this thread (its datagram look).
thread_local PlOnlineEnetServer* tEnetServing = nullptr;

// A slot whose handshake the client has not finished.
bool enetHalfOpen(const ENetPeer& p) {
  return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p.state == ENET_PEER_STATE_CONNECTION_PENDING ||
         p.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

std::string enetAddressText(const ENetAddress& a) {
  char text[64] = {};
  if (enet_address_get_host_ip(&a, text, sizeof text) != 0) return "an unknown address";
  return text;
}

// A packet the server sent, counted against its connection until ENet lets
// it go (sent, for unreliable packets; acknowledged, for reliable ones).
struct EnetSent {
  std::map<uint32_t, size_t>* queued;
  uint32_t conn;
  size_t size;
};

void enetSentFreed(ENetPacket* p) {
  auto* s = static_cast<EnetSent*>(p->userData);
  if (!s) return;
  auto it = s->queued->find(s->conn);
  if (it != s->queued->end()) {
    it->second -= std::min(it->second, s->size);
    if (it->second == 0) s->queued->erase(it);
  }
  delete s;
  p->userData = nullptr;
}

class EnetLink final : public PlOnlineLink {
 public:
  EnetLink(ENetHost* host, ENetPeer* peer) : host_(host), peer_(peer) {}
  ~EnetLink() override {
    close();
    enet_host_destroy(host_);
  }
  bool up() const override { return peer_ != nullptr; }
  void send(int channel, const std::vector<uint8_t>& bytes) override {
    if (!peer_ || channel < 0 || channel >= kPlWireChannels) return;
    ENetPacket* p = enetPacket(channel, bytes);
    if (p && enet_peer_send(peer_, uint8_t(channel), p) != 0) enet_packet_destroy(p);
    enet_host_flush(host_);
  }
  bool poll(int* channel, std::vector<uint8_t>* bytes) override {
    ENetEvent ev;
    while (peer_ && enet_host_service(host_, &ev, 0) > 0) {
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        heard();
        *channel = ev.channelID;
        bytes->assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
        enet_packet_destroy(ev.packet);
        return true;
      }
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) peer_ = nullptr;
    }
    // Everything that arrived has been taken: a link silent for too long is dead.
    if (peer_ && !heard()) close();
    return false;
  }
  void close() override {
    if (!peer_) return;
    enet_peer_disconnect_now(peer_, 0);
    peer_ = nullptr;
  }

 private:
  // Notes whether a datagram came since the last look and holds down the
  // resend interval; false once nothing has come for kEnetSilentMs.
  bool heard() {
    enetHoldResends(peer_);
    const uint64_t now = enetWallMs();
    if (host_->totalReceivedPackets != received_) {
      received_ = host_->totalReceivedPackets;
      heardAt_ = now;
    }
    return now - heardAt_ < kEnetSilentMs;
  }
  ENetHost* host_;
  ENetPeer* peer_;
  uint32_t received_ = 0;
  uint64_t heardAt_ = enetWallMs();
};

}  // namespace

PlOnlineEnetServer::PlOnlineEnetServer(const PL_ONLINE_SERVICE_CONFIG& config)
    : service_(
          config,
          [this](uint32_t conn, int channel, const std::vector<uint8_t>& bytes) {
            auto it = peers_.find(conn);
            if (it == peers_.end()) return;
            ENetPacket* p = enetPacket(channel, bytes);
            if (!p) return;
            p->userData = new EnetSent{&queued_, conn, bytes.size()};
            p->freeCallback = enetSentFreed;
            queued_[conn] += bytes.size();
            if (enet_peer_send(it->second, uint8_t(channel), p) != 0) enet_packet_destroy(p);
          },
          [this](uint32_t conn) {
            auto it = peers_.find(conn);
            if (it == peers_.end()) return;
            // What was sent (a refusal) still goes out before the link ends.
            it->second->data = nullptr;
            enet_peer_disconnect_later(it->second, 0);
            peers_.erase(it);
          },
          [this](uint32_t conn) {
            auto it = queued_.find(conn);
            return it == queued_.end() ? size_t(0) : it->second;
          }) {}

int PlOnlineEnetServer::intercept(ENetHost* host, ENetEvent*) {
  PlOnlineEnetServer* self = tEnetServing;
  if (!self || self->host_ != host || host->receivedDataLength < 2) return 0;
  // Only a handshake's first datagram names no slot (the top peer id).
  const uint32_t peerId = (uint32_t(host->receivedData[0]) << 8 | host->receivedData[1]) & ENET_PROTOCOL_MAXIMUM_PEER_ID;
  if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) {
    // A datagram for a slot: its link is alive if it comes from the slot's peer.
    const ENetAddress& from = host->receivedAddress;
    if (peerId < host->peerCount && peerId < self->heard_.size() && host->peers[peerId].address.host == from.host &&
        host->peers[peerId].address.port == from.port) {
      self->heard_[peerId] = enetWallMs();
    }
    return 0;
  }
  const PL_ONLINE_SERVICE_CONFIG& config = self->service_.config();
  uint32_t open = 0;
  for (size_t i = 0; i < host->peerCount; ++i) {
    const ENetPeer& p = host->peers[i];
    open += enetHalfOpen(p) && p.address.host == host->receivedAddress.host;
  }
  if (open < config.halfOpenPerAddress) return 0;
  const std::string from = enetAddressText(host->receivedAddress);
  self->service_.note("unfinished connection handshakes past the limit", from,
                      std::to_string(open) + " connection handshakes left unfinished at once; more are not answered");
  return 1;
}

void PlOnlineEnetServer::expireHalfOpen(uint64_t nowMs) {
  const PL_ONLINE_SERVICE_CONFIG& config = service_.config();
  halfOpen_.resize(host_->peerCount);
  std::map<uint32_t, uint32_t> open;  // address -> its unfinished handshakes
  size_t free = 0;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    const ENetPeer& p = host_->peers[i];
    free += p.state == ENET_PEER_STATE_DISCONNECTED;
    if (enetHalfOpen(p)) ++open[p.address.host];
  }
  // Slots are wanted when an address could not start its handshakes.
  const bool wanted = free < config.halfOpenPerAddress;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer& p = host_->peers[i];
    HalfOpen& h = halfOpen_[i];
    if (!enetHalfOpen(p)) {
      h = HalfOpen{};
      continue;
    }
    if (!h.seen || h.connectId != p.connectID) {
      h = HalfOpen{true, p.connectID, nowMs};
      continue;
    }
    // A handshake on a poor link can take seconds: it is left to finish
    // unless its address is at its limit or the slots are wanted.
    if (nowMs - h.since < config.halfOpenMs) continue;
    if (open[p.address.host] < config.halfOpenPerAddress && !wanted) continue;
    service_.note("connection handshakes left unfinished", enetAddressText(p.address),
                  "a connection handshake left unfinished for " + std::to_string(config.halfOpenMs) + " ms was ended");
    // The client hears that the connection ended (should the datagram come through).
    --open[p.address.host];
    enet_peer_disconnect_now(&p, 0);
    h = HalfOpen{};
  }
}

void PlOnlineEnetServer::endSilent() {
  const uint64_t now = enetWallMs();
  std::vector<uint32_t> silent;
  for (const auto& [conn, peer] : peers_) {
    enetHoldResends(peer);
    if (now - heard_[size_t(peer - host_->peers)] >= kEnetServiceSilentMs) silent.push_back(conn);
  }
  for (uint32_t conn : silent) {
    ENetPeer* peer = peers_[conn];
    service_.note("links that went silent", enetAddressText(peer->address),
                  "nothing came on connection " + std::to_string(conn) + " for " +
                      std::to_string(kEnetServiceSilentMs) + " ms; it was ended");
    peer->data = nullptr;
    enet_peer_disconnect_now(peer, 0);
    peers_.erase(conn);
    service_.disconnected(conn);
  }
}

PlOnlineEnetServer::~PlOnlineEnetServer() {
  if (host_) enet_host_destroy(host_);
}

bool PlOnlineEnetServer::listen(const std::string& address, uint16_t port) {
  if (!enetReady() || host_) return false;
  ENetAddress a{};
  if (enet_address_set_host_ip(&a, address.c_str()) != 0) return false;
  a.port = port;
  // A few slots past the cap, so that a client turned away hears why.
  host_ = enet_host_create(&a, service_.config().maxClients + 8, kPlWireChannels, 0, 0);
  if (!host_) return false;
  // No client message comes near this; a larger one is refused by ENet itself.
  host_->maximumPacketSize = kPlWireMessageMax + kPlSealOverhead;
  host_->maximumWaitingData = kEnetWaitingMax;
  host_->intercept = &PlOnlineEnetServer::intercept;
  heard_.assign(host_->peerCount, 0);
  // One address's slots: its connections, its unfinished handshakes and a
  // few more, so that one turned away hears why.
  const PL_ONLINE_SERVICE_CONFIG& config = service_.config();
  if (config.perAddressMax) host_->duplicatePeers = config.perAddressMax + config.halfOpenPerAddress + 4;
  ENetAddress bound{};
  if (enet_socket_get_address(host_->socket, &bound) != 0) return false;
  port_ = bound.port;
  service_.tick(enetNowMs());  // the service's clock runs from here
  return true;
}

void PlOnlineEnetServer::serve(uint32_t timeoutMs) {
  if (!host_) return;
  tEnetServing = this;
  ENetEvent ev;
  int got = enet_host_service(host_, &ev, timeoutMs);
  while (got > 0) {
    if (ev.type == ENET_EVENT_TYPE_CONNECT) {
      const uint32_t conn = nextConn_++;
      ev.peer->data = reinterpret_cast<void*>(uintptr_t(conn));
      enetLinkRules(ev.peer);
      peers_[conn] = ev.peer;
      heard_[size_t(ev.peer - host_->peers)] = enetWallMs();
      service_.connected(conn, enetAddressText(ev.peer->address));
    } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
      const uint32_t conn = uint32_t(uintptr_t(ev.peer->data));
      if (conn) service_.received(conn, ev.channelID, ev.packet->data, ev.packet->dataLength);
      enet_packet_destroy(ev.packet);
    } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
      const uint32_t conn = uint32_t(uintptr_t(ev.peer->data));
      ev.peer->data = nullptr;
      if (conn) {
        peers_.erase(conn);
        service_.disconnected(conn);
      }
    }
    got = enet_host_check_events(host_, &ev);
  }
  tEnetServing = nullptr;
  endSilent();
  const uint64_t now = enetNowMs();
  expireHalfOpen(now);
  service_.tick(now);
  enet_host_flush(host_);
}

bool PlOnlineServiceThread::start(const PL_ONLINE_SERVICE_CONFIG& config, const std::string& address,
                                  uint16_t port) {
  stop();
  server_ = std::make_unique<PlOnlineEnetServer>(config);
  if (!server_->listen(address, port)) {
    std::fprintf(stderr, "online service: cannot listen on %s:%u.\n", address.c_str(), unsigned(port));
    server_.reset();
    return false;
  }
  port_ = server_->port();
  stop_ = false;
  thread_ = std::thread([this] {
    while (!stop_.load()) server_->serve(5);
  });
  return true;
}

void PlOnlineServiceThread::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

std::unique_ptr<PlOnlineLink> plOnlineEnetConnect(const std::string& address, uint16_t port, uint32_t timeoutMs,
                                                  const char* local) {
  if (!enetReady()) return nullptr;
  ENetAddress a{};
  if (enet_address_set_host_ip(&a, address.c_str()) != 0) return nullptr;
  a.port = port;
  ENetAddress from{};
  if (local && enet_address_set_host_ip(&from, local) != 0) return nullptr;
  ENetHost* host = enet_host_create(local ? &from : nullptr, 1, kPlWireChannels, 0, 0);
  if (!host) return nullptr;
  // The largest answer (a full lobby list or entry page) is far below this.
  host->maximumPacketSize = 1024 * 1024;
  ENetPeer* peer = enet_host_connect(host, &a, kPlWireChannels, 0);
  if (!peer) {
    enet_host_destroy(host);
    return nullptr;
  }
  ENetEvent ev;
  // Counted in slices of real time, so that a test clock held still cannot stop the wait.
  for (uint32_t waited = 0; waited < timeoutMs; waited += 10) {
    if (enet_host_service(host, &ev, 10) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) {
        enetLinkRules(peer);
        enet_peer_ping_interval(peer, 250);
        // The service counts the connection once it hears this end's acknowledgement.
        enet_host_flush(host);
        return std::make_unique<EnetLink>(host, peer);
      }
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) break;
    }
  }
  enet_peer_reset(peer);
  enet_host_destroy(host);
  return nullptr;
}
