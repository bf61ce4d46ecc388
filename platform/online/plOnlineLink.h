// A client's connection to the lobby service, whatever carries it: the
// in-memory hub (plOnlineMemHub.h) or ENet over UDP (plOnlineEnet.h).
#pragma once
#include <cstdint>
#include <vector>

class PlOnlineLink {
 public:
  virtual ~PlOnlineLink() = default;
  // True while the service can be reached.
  virtual bool up() const = 0;
  // Sends one message on a channel (kPlWire*) at once; nothing when down.
  virtual void send(int channel, const std::vector<uint8_t>& bytes) = 0;
  // The next message that arrived; false when there is none.
  virtual bool poll(int* channel, std::vector<uint8_t>* bytes) = 0;
  // Ends the connection from the client's side.
  virtual void close() = 0;
};
