// ky_lobby_service: the lobby service as a program of its own, for play
// between two processes or machines. Prints the address it listens on, then
// serves until it is stopped (SIGINT, SIGTERM, SIGHUP, or "quit" on standard
// input).
// Standard input also takes "invite FROM TO": FROM's lobby is offered to TO.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/online/plOnlineEnet.h"
#include "platform/plStopSignal.h"

namespace {

// "quit" on standard input.
bool gLobbyStop = false;

// Either source ends the service: the flag set by the quit command or a raised stop signal. main
// asks once after the server is built and again before each turn of its loop.
bool lobbyStopping() {
  return gLobbyStop || plStopSignalRaised() != 0;
}

const char* const kLobbyUsage =
    "ky_lobby_service [options]\n"
    "  --address=IP     the address to listen on (default 127.0.0.1; 0.0.0.0 for every one)\n"
    "  --port=N         the port (default 0: the system picks one)\n"
    "  --store=PATH     the store (default: in memory), its identity beside it in PATH.identity; the service\n"
    "                   does not start on either if it cannot use it\n"
    "  --max-clients=N  connections it takes at once (default 64; more are told it is full)\n"
    "  --per-address=N  connections one address may hold at once (default 8; 0 no limit)\n"
    "  --idle-timeout=MS  when full, a signed-in connection that has not played this long makes room (default 120000)\n"
    "  --hello-timeout=MS  time a connection has to sign in (default 5000)\n"
    "  --new-accounts=N  new accounts taken per hour in all (default 600; 0 no limit)\n"
    "  --new-accounts-per-address=N  new accounts taken per hour from one address (default 10; 0 no limit)\n"
    "  --sign-ins-per-address=N  sign-ins one address may start per minute (default 60; 0 no limit)\n"
    "  --delay=MS       delay of unreliable peer-to-peer packets\n"
    "  --jitter=MS      extra random delay of unreliable packets, up to MS\n"
    "  --loss=PERCENT   share of unreliable packets lost\n"
    "  --seed=N         seed of the delay and loss generator\n"
    "  --fault=SENDER:QUEUE:SKIP:COUNT:ACTION\n"
    "                   rewrite, truncate or duplicate relayed payloads: QUEUE 0 unreliable,\n"
    "                   1 reliable, -1 either; ACTION dup, trunc=LEN or rewrite=OFFSET=HEX\n";

// Accepts text only if strtoll uses all of it and the value lies in lo to hi, both ends included.
// *out is written only on success, so a caller's default survives bad text. The test for empty
// text is needed because strtoll would give 0 with end at the terminator, which looks like a good
// number.
bool lobbyNumber(const char* text, long long lo, long long hi, long long* out) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (!*text || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Splits the text at its colons and fills f part by part. "7:1:0:2:trunc=16" gives sender 7, queue
// 1, skip 0, count 2 and a truncation to length 16. On false, f may be partly filled, so the
// caller must drop it.
bool lobbyFault(const std::string& text, PL_ONLINE_FAULT* f) {
  std::istringstream in(text);
  std::string part[5];
  for (std::string& p : part) {
    // Fewer than five parts, or an empty last one, ends here because getline has nothing left to
    // read.
    if (!std::getline(in, p, ':')) return false;
  }
  long long v[4];
  // The limits match the field types, so the casts below lose nothing; only the queue may be
  // negative.
  if (!lobbyNumber(part[0].c_str(), 0, UINT32_MAX, &v[0]) || !lobbyNumber(part[1].c_str(), -1, 1, &v[1]) ||
      !lobbyNumber(part[2].c_str(), 0, UINT32_MAX, &v[2]) || !lobbyNumber(part[3].c_str(), 0, UINT32_MAX, &v[3])) {
    return false;
  }
  f->sender = uint32_t(v[0]);
  f->queue = int(v[1]);
  f->skip = uint32_t(v[2]);
  f->count = uint32_t(v[3]);
  const std::string& a = part[4];
  long long n = 0;
  if (a == "dup") {
    f->action = PL_ONLINE_FAULT::kDuplicate;
  } else if (a.rfind("trunc=", 0) == 0 && lobbyNumber(a.c_str() + 6, 0, kPlOnlinePayloadMax, &n)) {
    f->action = PL_ONLINE_FAULT::kTruncate;
    f->length = uint32_t(n);
  } else if (a.rfind("rewrite=", 0) == 0) {
    // The search starts after the "=" of the prefix. For "rewrite=4=0aff" eq is 9, the offset text
    // is "4" and the hex text "0aff", which becomes the bytes 0x0A and 0xFF.
    const size_t eq = a.find('=', 8);
    if (eq == std::string::npos || !lobbyNumber(a.substr(8, eq - 8).c_str(), 0, kPlOnlinePayloadMax, &n)) return false;
    const std::string hex = a.substr(eq + 1);
    // Two digits make one byte, so an odd count is refused, and so is a rewrite with no bytes.
    if (hex.empty() || hex.size() % 2) return false;
    f->action = PL_ONLINE_FAULT::kRewrite;
    f->offset = uint32_t(n);
    for (size_t i = 0; i < hex.size(); i += 2) {
      long long b = 0;
      char* end = nullptr;
      const std::string two = hex.substr(i, 2);
      b = std::strtoll(two.c_str(), &end, 16);
      // Bytes of earlier pairs are already in f at this point; main adds the record only when the
      // whole text was accepted.
      if (*end) return false;
      f->bytes.push_back(uint8_t(b));
    }
  } else {
    return false;
  }
  return true;
}

// Runs one line of standard input, given without its line end. Words are split at white space; an
// empty line or an unknown word does nothing.
void lobbyCommand(PlOnlineEnetServer& server, const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "quit") {
    gLobbyStop = true;
  } else if (word == "invite") {
    unsigned long from = 0, to = 0;
    // The order of the tests matters: both numbers must have been read and fit 32 bits before the
    // casts and the call, so a malformed line never reaches the service and gets the same answer
    // as a refused invitation.
    if (in >> from >> to && from <= UINT32_MAX && to <= UINT32_MAX &&
        server.service().injectInvite(uint32_t(from), uint32_t(to))) {
      std::printf("invited %lu into the lobby of %lu\n", to, from);
    } else {
      std::printf("invite: no lobby of that user, or the invited user is not signed in\n");
    }
    // Stdout is buffered when it goes to a pipe; without the flush a program driving the service
    // would wait for this answer.
    std::fflush(stdout);
  }
}

}  // namespace

// Returns 0 after a stop or --help, 1 when the store or the address cannot be used, and 2 for a
// bad option. Options are all read before the server is built from them.
int main(int argc, char** argv) {
  PL_ONLINE_SERVICE_CONFIG config;
  std::string address = "127.0.0.1";
  long long port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Only the first "=" separates name and value, so a value may hold more of them, as --fault
    // with a rewrite does. Without one, name is the whole argument and ok starts out false.
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
    long long n = 0;
    bool ok = eq != std::string::npos;
    if (name == "--address") {
      address = value;
    } else if (name == "--port") {
      ok = ok && lobbyNumber(value.c_str(), 0, 65535, &port);
    } else if (name == "--store") {
      config.storePath = value;
    } else if (name == "--max-clients" && (ok = ok && lobbyNumber(value.c_str(), 1, 4000, &n))) {
      // Reached only with a number in range. The condition itself assigns ok, so a bad number
      // skips this branch, matches no later name and ends in the last else with the setting
      // unchanged.
      config.maxClients = uint32_t(n);
    } else if (name == "--per-address" && (ok = ok && lobbyNumber(value.c_str(), 0, 4000, &n))) {
      config.perAddressMax = uint32_t(n);
    } else if (name == "--idle-timeout" && (ok = ok && lobbyNumber(value.c_str(), 100, 86400000, &n))) {
      config.idleMs = uint32_t(n);
    } else if (name == "--hello-timeout" && (ok = ok && lobbyNumber(value.c_str(), 100, 600000, &n))) {
      config.helloTimeoutMs = uint32_t(n);
    } else if (name == "--new-accounts" && (ok = ok && lobbyNumber(value.c_str(), 0, 1000000, &n))) {
      config.newAccountsPerHour = uint32_t(n);
    } else if (name == "--new-accounts-per-address" && (ok = ok && lobbyNumber(value.c_str(), 0, 1000000, &n))) {
      config.newAccountsPerAddress = uint32_t(n);
    } else if (name == "--sign-ins-per-address" && (ok = ok && lobbyNumber(value.c_str(), 0, 1000000, &n))) {
      config.hellosPerAddress = uint32_t(n);
    } else if (name == "--delay" && (ok = ok && lobbyNumber(value.c_str(), 0, 60000, &n))) {
      config.delayMs = uint32_t(n);
    } else if (name == "--jitter" && (ok = ok && lobbyNumber(value.c_str(), 0, 60000, &n))) {
      config.jitterMs = uint32_t(n);
    } else if (name == "--loss" && (ok = ok && lobbyNumber(value.c_str(), 0, 100, &n))) {
      config.lossPercent = uint32_t(n);
    } else if (name == "--seed" && (ok = ok && lobbyNumber(value.c_str(), 0, INT64_MAX, &n))) {
      config.seed = uint64_t(n);
    } else if (name == "--fault") {
      PL_ONLINE_FAULT f;
      ok = ok && lobbyFault(value, &f);
      // The option may be repeated; each use adds one more fault, in the order given.
      if (ok) config.faults.push_back(f);
    } else if (a == "--help") {
      std::fputs(kLobbyUsage, stdout);
      return 0;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "ky_lobby_service: bad option \"%s\"\n%s", a.c_str(), kLobbyUsage);
      return 2;
    }
  }
  // From here a stop signal ends the service, also while its store opens (a
  // second one at once).
  plStopSignalInstall();
  // Set before the server is built, since the constructor gets the configuration. It is true only
  // when a path was given; without one, memory is what was asked for.
  config.requireStore = !config.storePath.empty();
  PlOnlineEnetServer server(config);
  // Asked before the store check, so a stop that arrives during startup returns 0 and is not
  // reported as a store failure.
  if (lobbyStopping()) return 0;
  // Scores acknowledged by a store in memory would vanish when it stops.
  if (!config.storePath.empty() && !server.service().durable()) {
    std::fprintf(stderr, "ky_lobby_service: the store %s cannot be used (%s); not started.\n",
                 config.storePath.c_str(), server.service().problem().c_str());
    return 1;
  }
  // The cast keeps the value, since --port takes 0 to 65535 only.
  if (!server.listen(address, uint16_t(port))) {
    std::fprintf(stderr, "ky_lobby_service: cannot listen on %s:%lld\n", address.c_str(), port);
    return 1;
  }
  // Prints the server's port instead of the option's, because with port 0 the number is known only
  // after listening. The flush lets a parent process read it at once.
  std::printf("ky_lobby_service: listening on %s:%u\n", address.c_str(), unsigned(server.port()));
  std::fflush(stdout);
  std::string pending;
  bool input = true;
  while (!lobbyStopping()) {
    server.serve(5);
    if (!input) continue;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // The timeout of 0 makes this a mere look, so waiting for input never holds up serving.
    if (poll(&p, 1, 0) <= 0) continue;
    char buf[256];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    // A closed pipe also counts as ready and then reads 0 bytes. Without clearing input, each
    // later turn would poll and read it again for nothing.
    if (n <= 0) {
      input = false;  // standard input closed: serve on until a signal
      continue;
    }
    pending.append(buf, size_t(n));
    // Between turns pending holds only an unfinished line. Past 4096 bytes it is dropped together
    // with what was just read, so input without line ends cannot grow it without limit.
    if (pending.size() > 4096) pending.clear();
    size_t nl;
    // One read may bring several lines or part of one: whole lines run in order, and the rest
    // waits for the next read. Lines after "quit" in the same batch still run.
    while ((nl = pending.find('\n')) != std::string::npos) {
      lobbyCommand(server, pending.substr(0, nl));
      pending.erase(0, nl + 1);
    }
  }
  return 0;
}
