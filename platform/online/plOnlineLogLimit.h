// The lobby service's log lines about what clients do wrong, kept to one
// line per cause and address: the first case prints its line at once; later
// cases of the same cause from the same address are counted, and the count
// is printed once a minute while they go on. A hostile client thus writes a
// few lines a minute however fast it sends. The number of causes and
// addresses followed at once is bounded; past it, cases are counted
// together as "other addresses".
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

class PlOnlineLogLimit {
 public:
  static constexpr uint64_t kWindowMs = 60000;
  static constexpr size_t kKeysMax = 1024;

  explicit PlOnlineLogLimit(std::FILE* out = stderr) : out_(out) {}
  ~PlOnlineLogLimit() { flush(); }
  PlOnlineLogLimit(const PlOnlineLogLimit&) = delete;
  PlOnlineLogLimit& operator=(const PlOnlineLogLimit&) = delete;

  // A case of `cause` from `address` at nowMs; `line` (without the prefix
  // or the end of line) is printed when it is the first in its minute.
  void note(uint64_t nowMs, const std::string& cause, const std::string& address, const std::string& line);
  // Prints the counts of the minutes that are over and forgets them.
  void tick(uint64_t nowMs);
  // Prints every count kept.
  void flush();

 private:
  struct Seen {
    uint64_t since = 0;
    uint64_t more = 0;  // cases after the one printed
  };
  void report(const std::pair<std::string, std::string>& key, const Seen& s);

  std::FILE* out_;
  std::map<std::pair<std::string, std::string>, Seen> seen_;  // (cause, address)
  uint64_t others_ = 0;  // cases past kKeysMax
  uint64_t othersSince_ = 0;
  uint64_t lastTick_ = 0;
};
