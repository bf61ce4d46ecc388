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
#include "platform/online/plOnlineEnet.h"
#include "platform/online/plOnlineLink.h"
#include "platform/online/plOnlineWire.h"
#include "tests/support/harness/wallWait.h"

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
  return plOnlineEnetConnect("127.0.0.1", port, timeoutMs, local);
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
