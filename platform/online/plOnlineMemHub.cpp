/*
 * Joins clients and service by direct calls. send() runs the service inside the caller; what the
 * service sends comes through the constructor's callbacks into the connection's Pipe, where poll()
 * takes it. Hub and link share the Pipe, so either may go first: the hub's destructor clears
 * pipe->hub, which links test before using it.
 */
#include "platform/online/plOnlineMemHub.h"

#include <algorithm>

#include "platform/plClock.h"

namespace {

class MemHubLink final : public PlOnlineLink {
 public:
  explicit MemHubLink(std::shared_ptr<PlOnlineMemHub::Pipe> pipe) : pipe_(std::move(pipe)) {}
  ~MemHubLink() override { close(); }
  bool up() const override { return pipe_->up && pipe_->hub; }
  void send(int channel, const std::vector<uint8_t>& bytes) override {
    if (!up()) return;
    pipe_->hub->service().received(pipe_->conn, channel, bytes.data(), bytes.size());
  }
  bool poll(int* channel, std::vector<uint8_t>* bytes) override {
    // Pumped before the inbox is looked at, so that a delayed packet now due is found by this same
    // call.
    if (pipe_->hub) pipe_->hub->pump();
    // What the service sent before it ended the connection still arrives.
    if (pipe_->inbox.empty()) return false;
    *channel = pipe_->inbox.front().first;
    *bytes = std::move(pipe_->inbox.front().second);
    pipe_->inbox.pop_front();
    pipe_->bytes -= std::min(pipe_->bytes, bytes->size());
    return true;
  }
  void close() override {
    if (pipe_->up && pipe_->hub) {
      // Marked down before the service is told: what it sends to this connection meanwhile is
      // dropped, and a second close() does not report it again.
      pipe_->up = false;
      pipe_->hub->service().disconnected(pipe_->conn);
    }
    pipe_->up = false;
  }

 private:
  std::shared_ptr<PlOnlineMemHub::Pipe> pipe_;
};

uint64_t memHubNowMs() {
  // Multiplied before dividing to keep the part of a second: 1500 ticks at 1000 a second give 1500
  // ms, not 1000.
  return uint64_t(plClockCounter()) * 1000 / uint64_t(plClockFrequency());
}

}  // namespace

namespace {

PL_ONLINE_SERVICE_CONFIG memHubConfig(PL_ONLINE_SERVICE_CONFIG config) {
  config.requestRate = 0;
  config.maxClients = UINT32_MAX;
  config.newAccountsPerHour = 0;
  config.newAccountsPerAddress = 0;
  return config;
}

}  // namespace

PlOnlineMemHub::PlOnlineMemHub(const PL_ONLINE_SERVICE_CONFIG& config)
    : service_(
          memHubConfig(config),
          [this](uint32_t conn, int channel, const std::vector<uint8_t>& bytes) {
            auto it = pipes_.find(conn);
            if (it == pipes_.end() || !it->second->up) return;
            it->second->inbox.emplace_back(channel, bytes);
            it->second->bytes += bytes.size();
          },
          [this](uint32_t conn) {
            // The service ended this connection itself, so disconnected() is not called back,
            // neither here nor by a later close().
            auto it = pipes_.find(conn);
            if (it != pipes_.end()) it->second->up = false;
          },
          [this](uint32_t conn) {
            auto it = pipes_.find(conn);
            return it == pipes_.end() ? size_t(0) : it->second->bytes;
          }) {
  service_.tick(memHubNowMs());
}

PlOnlineMemHub::~PlOnlineMemHub() {
  for (auto& [conn, pipe] : pipes_) {
    pipe->hub = nullptr;
    pipe->up = false;
  }
}

std::unique_ptr<PlOnlineLink> PlOnlineMemHub::connect() {
  auto pipe = std::make_shared<Pipe>();
  pipe->hub = this;
  pipe->conn = nextConn_++;
  // Entered before connected() is called, so that anything the service sends from within that call
  // finds its pipe.
  pipes_[pipe->conn] = pipe;
  // The service's clock moves only when it is pumped: brought up to now,
  // so that the time to sign in counts from this moment.
  pump();
  service_.connected(pipe->conn);
  return std::make_unique<MemHubLink>(pipe);
}

void PlOnlineMemHub::pump() {
  service_.tick(memHubNowMs());
}

void PlOnlineMemHub::cutAll() {
  for (auto& [conn, pipe] : pipes_) {
    pipe->inbox.clear();  // what was on its way is lost with the link
    pipe->bytes = 0;
    if (!pipe->up) continue;
    pipe->up = false;
    // The callbacks only look pipes_ up, so the loop's iterator stays valid. What the service
    // sends on this to a pipe further on is cleared when the loop reaches it.
    service_.disconnected(conn);
  }
}
