// Clients of the lobby service program from other loopback addresses
// (127.0.0.2 and on reach a service on 127.0.0.1 as other machines would),
// and half-open connections: transport handshakes that are started and
// never finished.
#pragma once
#include <enet/enet.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/online/plOnlineClient.h"
#include "platform/online/plOnlineLink.h"
#include "platform/online/plOnlineWire.h"
#include "tests/support/wallWait.h"

// A link sent from `local`: the program's own link, bound elsewhere.
class OnlineAddressLink final : public PlOnlineLink {
 public:
  OnlineAddressLink(ENetHost* host, ENetPeer* peer) : host_(host), peer_(peer) {}
  ~OnlineAddressLink() override {
    close();
    enet_host_destroy(host_);
  }
  bool up() const override { return peer_ != nullptr; }
  void send(int channel, const std::vector<uint8_t>& bytes) override {
    if (!peer_) return;
    const uint32_t flags = channel == kPlWireUnreliable ? 0u : uint32_t(ENET_PACKET_FLAG_RELIABLE);
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (p && enet_peer_send(peer_, uint8_t(channel), p) != 0) enet_packet_destroy(p);
    enet_host_flush(host_);
  }
  bool poll(int* channel, std::vector<uint8_t>* bytes) override {
    ENetEvent ev;
    while (peer_ && enet_host_service(host_, &ev, 0) > 0) {
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        *channel = ev.channelID;
        bytes->assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
        enet_packet_destroy(ev.packet);
        return true;
      }
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) peer_ = nullptr;
    }
    return false;
  }
  void close() override {
    if (!peer_) return;
    enet_peer_disconnect_now(peer_, 0);
    peer_ = nullptr;
  }

 private:
  ENetHost* host_;
  ENetPeer* peer_;
};

inline ENetHost* onlineHostAt(const char* local, size_t peers) {
  if (enet_initialize() != 0) return nullptr;
  ENetAddress a{};
  enet_address_set_host_ip(&a, local);
  a.port = 0;
  return enet_host_create(&a, peers, kPlWireChannels, 0, 0);
}

// A link to the service at port from `local`; null when the service did
// not take the connection within timeoutMs.
inline std::unique_ptr<PlOnlineLink> onlineLinkFrom(const char* local, uint16_t port, uint32_t timeoutMs = 5000) {
  ENetHost* host = onlineHostAt(local, 1);
  if (!host) return nullptr;
  host->maximumPacketSize = 1024 * 1024;
  ENetAddress to{};
  enet_address_set_host_ip(&to, "127.0.0.1");
  to.port = port;
  ENetPeer* peer = enet_host_connect(host, &to, kPlWireChannels, 0);
  ENetEvent ev;
  for (uint32_t waited = 0; peer && waited < timeoutMs; waited += 10) {
    if (enet_host_service(host, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) {
      enet_host_flush(host);
      return std::make_unique<OnlineAddressLink>(host, peer);
    }
  }
  enet_host_destroy(host);
  return nullptr;
}

// A signed-in client from `local` (its secret filled with `secretByte`);
// its link may be null.
inline std::unique_ptr<PlOnlineClient> onlineClientFrom(const char* local, uint32_t account, uint16_t port,
                                                        uint8_t secretByte = 0) {
  PL_ONLINE_CLIENT_CONFIG c;
  c.account = account;
  c.name = "From" + std::to_string(account);
  for (uint8_t& b : c.secret.bytes) b = secretByte;
  return std::make_unique<PlOnlineClient>(c, onlineLinkFrom(local, port));
}

// Starts `count` handshakes with the service at port from `local` and
// never finishes them (the host is never served again). Destroying the
// host sends nothing.
inline ENetHost* onlineHalfOpen(const char* local, uint16_t port, size_t count) {
  ENetHost* host = onlineHostAt(local, count);
  if (!host) return nullptr;
  ENetAddress to{};
  enet_address_set_host_ip(&to, "127.0.0.1");
  to.port = port;
  for (size_t i = 0; i < count; ++i) enet_host_connect(host, &to, kPlWireChannels, 0);
  enet_host_flush(host);
  return host;
}
