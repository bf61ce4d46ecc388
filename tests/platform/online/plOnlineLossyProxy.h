// A UDP proxy in front of the lobby service that makes a poor link: each
// client gets a port of its own on loopback, and every datagram, either way,
// is lost with the given chance or delivered after a random delay in the
// given range (so datagrams also overtake each other); with the given
// chances one is also delivered twice, or held back past the delays so that
// the ones sent after it overtake it. Its own thread does the work; the
// counts may be read while it runs.
#pragma once
#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

struct PL_LOSSY_LINK {
  uint32_t lossPercent = 5;  // each way
  uint32_t delayMinMs = 20;
  uint32_t delayMaxMs = 40;
  uint64_t seed = 1;
  uint32_t duplicatePercent = 0;  // of those delivered: a second copy, delayed on its own
  uint32_t reorderPercent = 0;    // of those delivered: held back a further delayMaxMs to 3 * delayMaxMs
};

// Whether an ENet datagram carries a reliable message on `channel` (read
// from the transport's own layout: a header, then commands one after the
// other).
inline bool onlineCarriesReliable(const uint8_t* d, size_t n, uint8_t channel) {
  if (n < 2) return false;
  const uint16_t peer = uint16_t(d[0] << 8 | d[1]);
  if (peer & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
  size_t at = (peer & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
  while (at + sizeof(ENetProtocolCommandHeader) <= n) {
    const uint8_t command = d[at] & ENET_PROTOCOL_COMMAND_MASK;
    const size_t size = enet_protocol_command_size(command);
    if (size == 0 || at + size > n) return false;
    size_t lengthAt = 0;  // where a message's length is, within its command
    switch (command) {
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        if (d[at + 1] == channel) return true;
        lengthAt = offsetof(ENetProtocolSendReliable, dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: lengthAt = offsetof(ENetProtocolSendUnreliable, dataLength); break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: lengthAt = offsetof(ENetProtocolSendUnsequenced, dataLength); break;
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        lengthAt = offsetof(ENetProtocolSendFragment, dataLength);
        break;
      default: break;
    }
    at += size;
    if (lengthAt) at += size_t(d[at - size + lengthAt] << 8 | d[at - size + lengthAt + 1]);
  }
  return false;
}

class OnlineLossyProxy {
 public:
  // A port per client in front of the service at servicePort (loopback).
  OnlineLossyProxy(uint16_t servicePort, int clients, const PL_LOSSY_LINK& link)
      : link_(link), rng_(link.seed), lossPercent_(link.lossPercent) {
    service_.sin_family = AF_INET;
    service_.sin_port = htons(servicePort);
    service_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < clients; ++i) {
      Pair p;
      p.front = bound();
      p.back = bound();
      sockaddr_in a{};
      socklen_t n = sizeof a;
      if (p.front >= 0 && getsockname(p.front, reinterpret_cast<sockaddr*>(&a), &n) == 0) p.port = ntohs(a.sin_port);
      pairs_.push_back(p);
    }
    thread_ = std::thread([this] { run(); });
  }
  ~OnlineLossyProxy() {
    stop_ = true;
    thread_.join();
    for (Pair& p : pairs_) {
      if (p.front >= 0) close(p.front);
      if (p.back >= 0) close(p.back);
    }
  }
  OnlineLossyProxy(const OnlineLossyProxy&) = delete;
  OnlineLossyProxy& operator=(const OnlineLossyProxy&) = delete;

  // The port client i connects to (0: the proxy could not open it).
  uint16_t port(int i) const { return pairs_[size_t(i)].port; }
  uint64_t passed() const { return passed_; }
  uint64_t lost() const { return lost_; }
  uint64_t duplicated() const { return duplicated_; }
  uint64_t reordered() const { return reordered_; }
  // The share of datagrams lost from now on (the delays stay).
  void setLossPercent(uint32_t percent) { lossPercent_ = percent; }
  // While set, every datagram from a client that carries a reliable message
  // on `channel` is lost (everything else passes as before): one message
  // lost over and over while the link carries the rest.
  void loseReliableUp(bool on, uint8_t channel = 0) {
    std::lock_guard<std::mutex> hold(gapLock_);
    reliableChannel_ = channel;
    loseReliable_ = on;
    lastLost_ = Clock::now();
    longestGap_ = {};
  }
  // While reliable messages up are lost: the longest time between two
  // sendings of them that were lost, counting from the start of the loss
  // and up to now (how late a lost message is sent again).
  std::chrono::milliseconds longestReliableGap() {
    std::lock_guard<std::mutex> hold(gapLock_);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::max(longestGap_, Clock::now() - lastLost_));
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Pair {
    int front = -1;  // the client's side
    int back = -1;   // towards the service
    uint16_t port = 0;
    sockaddr_in client{};
    bool known = false;  // the client has sent something
  };
  struct Datagram {
    Clock::time_point due;
    uint64_t order;
    int fd;
    sockaddr_in to;
    std::vector<uint8_t> bytes;
    bool operator>(const Datagram& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  static int bound() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  bool chance(uint32_t percent) { return std::uniform_int_distribution<uint32_t>(0, 99)(rng_) < percent; }
  void pass(int fd, const sockaddr_in& to, const uint8_t* bytes, size_t n) {
    if (chance(lossPercent_)) {
      ++lost_;
      return;
    }
    const int copies = chance(link_.duplicatePercent) ? 2 : 1;
    duplicated_ += uint64_t(copies - 1);
    for (int c = 0; c < copies; ++c) {
      uint32_t ms = std::uniform_int_distribution<uint32_t>(link_.delayMinMs, link_.delayMaxMs)(rng_);
      if (chance(link_.reorderPercent)) {
        ms += std::uniform_int_distribution<uint32_t>(link_.delayMaxMs, 3 * link_.delayMaxMs)(rng_);
        ++reordered_;
      }
      queue_.push(Datagram{Clock::now() + std::chrono::milliseconds(ms), order_++, fd, to, {bytes, bytes + n}});
    }
  }
  void run() {
    std::vector<pollfd> fds;
    for (const Pair& p : pairs_) {
      fds.push_back({p.front, POLLIN, 0});
      fds.push_back({p.back, POLLIN, 0});
    }
    uint8_t buf[65536];
    while (!stop_) {
      int wait = 5;
      if (!queue_.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(queue_.top().due - Clock::now());
        wait = int(std::clamp<int64_t>(left.count(), 0, 5));
      }
      if (poll(fds.data(), fds.size(), wait) > 0) {
        for (size_t k = 0; k < fds.size(); ++k) {
          if (!(fds[k].revents & POLLIN)) continue;
          Pair& p = pairs_[k / 2];
          for (;;) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = recvfrom(fds[k].fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) break;
            if (k % 2 == 0) {
              p.client = from;
              p.known = true;
              if (loseReliable_ && onlineCarriesReliable(buf, size_t(n), reliableChannel_)) {
                ++lost_;
                std::lock_guard<std::mutex> hold(gapLock_);
                const auto now = Clock::now();
                longestGap_ = std::max(longestGap_, now - lastLost_);
                lastLost_ = now;
                continue;
              }
              pass(p.back, service_, buf, size_t(n));
            } else if (p.known) {
              pass(p.front, p.client, buf, size_t(n));
            }
          }
        }
      }
      const auto now = Clock::now();
      while (!queue_.empty() && queue_.top().due <= now) {
        const Datagram& d = queue_.top();
        sendto(d.fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to), sizeof d.to);
        ++passed_;
        queue_.pop();
      }
    }
  }

  PL_LOSSY_LINK link_;
  std::mt19937_64 rng_;
  sockaddr_in service_{};
  std::vector<Pair> pairs_;
  std::priority_queue<Datagram, std::vector<Datagram>, std::greater<Datagram>> queue_;
  uint64_t order_ = 0;
  std::atomic<uint64_t> passed_{0};
  std::atomic<uint64_t> lost_{0};
  std::atomic<uint64_t> duplicated_{0};
  std::atomic<uint64_t> reordered_{0};
  std::atomic<uint32_t> lossPercent_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> loseReliable_{false};
  std::atomic<uint8_t> reliableChannel_{0};
  std::mutex gapLock_;
  Clock::time_point lastLost_{};
  Clock::duration longestGap_{};
  std::thread thread_;
};
