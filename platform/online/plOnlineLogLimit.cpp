/*
 * Prints the first case of a cause and address at once, then only counts further ones until tick()
 * finds their 60000 ms over, prints the count and erases the entry. The next case then prints a
 * full line again. note() does not look at an entry's age, so windows end only if tick() keeps
 * being called.
 */
#include "platform/online/plOnlineLogLimit.h"

void PlOnlineLogLimit::note(uint64_t nowMs, const std::string& cause, const std::string& address,
                            const std::string& line) {
  auto key = std::make_pair(cause, address);
  auto it = seen_.find(key);
  if (it != seen_.end()) {
    ++it->second.more;
    return;
  }
  // A pair beyond the 1024 followed gets no entry, which bounds the memory; the first of them
  // starts the window that all such cases share.
  if (seen_.size() >= kKeysMax) {
    if (others_++ == 0) othersSince_ = nowMs;
    return;
  }
  seen_.emplace(std::move(key), Seen{nowMs, 0});
  std::fprintf(out_, "lobby service: %s (from %s; more of the same from there are counted).\n", line.c_str(),
               address.c_str());
  std::fflush(out_);
}

void PlOnlineLogLimit::report(const std::pair<std::string, std::string>& key, const Seen& s) {
  if (s.more == 0) return;
  std::fprintf(out_, "lobby service: %s from %s: %llu more times.\n", key.first.c_str(), key.second.c_str(),
               static_cast<unsigned long long>(s.more));
}

void PlOnlineLogLimit::tick(uint64_t nowMs) {
  // Looks through the entries at most once a second. A clock that went back passes too, rather
  // than waiting to catch up with lastTick_.
  if (nowMs - lastTick_ < 1000 && nowMs >= lastTick_) return;
  lastTick_ = nowMs;
  bool printed = false;
  for (auto it = seen_.begin(); it != seen_.end();) {
    if (nowMs - it->second.since < kWindowMs) {
      ++it;
      continue;
    }
    printed = printed || it->second.more != 0;
    report(it->first, it->second);
    it = seen_.erase(it);
  }
  if (others_ && nowMs - othersSince_ >= kWindowMs) {
    std::fprintf(out_, "lobby service: %llu more cases from other addresses.\n",
                 static_cast<unsigned long long>(others_));
    others_ = 0;
    printed = true;
  }
  if (printed) std::fflush(out_);
}

void PlOnlineLogLimit::flush() {
  for (const auto& [key, s] : seen_) report(key, s);
  seen_.clear();
  if (others_) {
    std::fprintf(out_, "lobby service: %llu more cases from other addresses.\n",
                 static_cast<unsigned long long>(others_));
  }
  others_ = 0;
  std::fflush(out_);
}
