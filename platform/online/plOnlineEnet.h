// The lobby service and its clients over ENet (UDP): channel 0 carries
// control messages reliably, 1 reliable peer-to-peer packets, 2 unreliable
// ones. The server hosts a PlOnlineService; a client link sends and flushes
// at once and drains without waiting (timeout 0) when polled.
//
// A connection handshake takes one of the host's slots before the client is
// known to answer. The server leaves unanswered the handshakes of an
// address that already has `halfOpenPerAddress` unfinished, and ends one
// left unfinished for `halfOpenMs` once its address is at that limit or the
// free slots are fewer than it, so that half-open connections from one
// address cannot fill the slots while a handshake that a poor link holds up
// still finishes; the client is told (a disconnect). Both are logged one
// line per address.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/online/plOnlineLink.h"
#include "platform/online/plOnlineService.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

class PlOnlineEnetServer {
 public:
  explicit PlOnlineEnetServer(const PL_ONLINE_SERVICE_CONFIG& config);
  ~PlOnlineEnetServer();
  PlOnlineEnetServer(const PlOnlineEnetServer&) = delete;
  PlOnlineEnetServer& operator=(const PlOnlineEnetServer&) = delete;

  // Listens on address:port (port 0: the system picks one; port() tells it).
  bool listen(const std::string& address, uint16_t port);
  uint16_t port() const { return port_; }
  // Serves for at most timeoutMs: every event that arrives, then the
  // service's clock and a flush.
  void serve(uint32_t timeoutMs);
  PlOnlineService& service() { return service_; }

 private:
  // A handshake in a slot, as first seen unfinished.
  struct HalfOpen {
    bool seen = false;
    uint32_t connectId = 0;
    uint64_t since = 0;
  };
  // ENet's look at each datagram before it is taken: a handshake from an
  // address with too many unfinished is dropped (returns 1).
  static int intercept(_ENetHost* host, _ENetEvent* event);
  // Ends the handshakes left unfinished too long while slots are wanted.
  void expireHalfOpen(uint64_t nowMs);
  // Ends the connections from which nothing has arrived for too long (see
  // kEnetServiceSilentMs) and holds down their resend intervals.
  void endSilent();

  _ENetHost* host_ = nullptr;
  std::vector<HalfOpen> halfOpen_;  // by slot
  std::vector<uint64_t> heard_;     // by slot: when a datagram last came from its peer (wall clock, ms)
  uint16_t port_ = 0;
  uint32_t nextConn_ = 1;
  std::map<uint32_t, _ENetPeer*> peers_;   // connection -> its peer
  std::map<uint32_t, size_t> queued_;      // connection -> bytes sent and not yet let go
  PlOnlineService service_;
};

// The service on a thread of its own inside a game process.
class PlOnlineServiceThread {
 public:
  ~PlOnlineServiceThread() { stop(); }
  bool start(const PL_ONLINE_SERVICE_CONFIG& config, const std::string& address, uint16_t port);
  void stop();
  uint16_t port() const { return port_; }

 private:
  std::unique_ptr<PlOnlineEnetServer> server_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  uint16_t port_ = 0;
};

// Connects to a service, waiting at most timeoutMs for it to answer, from
// the local address `local` (null: any). Null when it could not be reached.
std::unique_ptr<PlOnlineLink> plOnlineEnetConnect(const std::string& address, uint16_t port, uint32_t timeoutMs,
                                                  const char* local = nullptr);
