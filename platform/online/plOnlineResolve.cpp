/*
 * Turns the player's text into an IPv4 address: a numeric one is returned as given, anything else
 * must have a host name's form and is looked up by getaddrinfo on a detached thread. The caller
 * waits at most timeoutMs for it. Both hold the ResolveLookup by shared_ptr, so the last to finish
 * frees it.
 */
#include "platform/online/plOnlineResolve.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A host name's syntax: dot-separated labels of letters, digits and
// hyphens (1 to 63 each, no hyphen at either end), 253 bytes at most.
bool resolveHostName(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  size_t label = 0;
  for (size_t i = 0; i <= host.size(); ++i) {
    // A dot is supposed after the end, so the last label is checked like the others; a name ending
    // in a dot, as "a.b.", thus has an empty label and is refused.
    const char c = i < host.size() ? host[i] : '.';
    if (c == '.') {
      // The label ending at i starts at i - label. The test for 0 comes first, as ".a" would
      // otherwise read before the string.
      if (label == 0 || label > 63 || host[i - 1] == '-' || host[i - label] == '-') return false;
      label = 0;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
      ++label;
    } else {
      return false;
    }
  }
  return true;
}

// One lookup, shared with the thread that makes it: a lookup that outlives
// its time limit ends on its own, unwaited for.
struct ResolveLookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int result = 0;
  std::string address;
};

}  // namespace

bool plOnlineResolve(const std::string& host, uint32_t timeoutMs, std::string* address, std::string* why) {
  in_addr numeric{};
  if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
    *address = host;
    return true;
  }
  if (!resolveHostName(host)) {
    *why = "\"" + host + "\" is not an address (nor a host name)";
    return false;
  }
  auto lookup = std::make_shared<ResolveLookup>();
  // The thread has its own copies of the pointer and the name, as the caller may have returned by
  // the time it uses them.
  std::thread([lookup, host] {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    char text[INET_ADDRSTRLEN] = {};
    if (result == 0 && found) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    }
    if (found) freeaddrinfo(found);
    // Locked only after the slow lookup: wait_for must take the mutex again to return, so holding
    // it throughout would defeat the time limit.
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->result = result;
    lookup->address = text;
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(lookup->mutex);
  // The condition covers a lookup that finished before the wait began, and wakeups without cause.
  if (!lookup->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lookup->finished; })) {
    *why = "no host named \"" + host + "\" was found within " + std::to_string(timeoutMs) + " ms";
    return false;
  }
  if (lookup->result != 0 || lookup->address.empty()) {
    *why = "no host named \"" + host + "\" is known (" + gai_strerror(lookup->result) + ")";
    return false;
  }
  *address = lookup->address;
  return true;
}
