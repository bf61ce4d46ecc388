// The lobby service in the same process with an in-memory transport: no
// thread, no socket. A client's message reaches the service at once; what
// the service sends waits in the client's inbox until the client drains it
// (inside its runCallbacks). Delayed packets are released by pump(), which
// reads the platform clock (tests move it in manual mode). Used by the
// tests and by a game that has no service configured (local play). Its
// clients are the process's own: their requests are not rate-limited, and
// neither their number nor the new accounts they make are capped.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/online/plOnlineLink.h"
#include "platform/online/plOnlineService.h"

class PlOnlineMemHub {
 public:
  explicit PlOnlineMemHub(const PL_ONLINE_SERVICE_CONFIG& config = {});
  ~PlOnlineMemHub();
  PlOnlineMemHub(const PlOnlineMemHub&) = delete;
  PlOnlineMemHub& operator=(const PlOnlineMemHub&) = delete;

  // A new connection to the service.
  std::unique_ptr<PlOnlineLink> connect();
  PlOnlineService& service() { return service_; }
  // Releases delayed packets that are due by the platform clock.
  void pump();
  // The service loses every connection at once (as when it stops).
  void cutAll();
  // Connection ids in the order they were made (1, 2, ...).
  uint32_t lastConnection() const { return nextConn_ - 1; }

  struct Pipe {
    PlOnlineMemHub* hub = nullptr;
    uint32_t conn = 0;
    bool up = true;
    std::deque<std::pair<int, std::vector<uint8_t>>> inbox;
    size_t bytes = 0;  // in the inbox
  };

 private:
  std::map<uint32_t, std::shared_ptr<Pipe>> pipes_;
  uint32_t nextConn_ = 1;
  PlOnlineService service_;
};
