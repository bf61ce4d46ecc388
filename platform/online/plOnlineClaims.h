// The lobby services on which the game signed in an account, kept in a file
// beside the account's secret (readable by its owner only): per account, the
// service's identity (plOnlineIdentity.h) and the name the game reached it
// by, as "7 <64 hex digits> 192.0.2.4:27015". The service met again under
// any name signs in as before (and the name is added); another identity at
// a name where the account met one is not the service it was claimed on,
// and is refused (plOnlineClient.h).
//
// The file is text: the line "KYOC 2", then one claim a line: the account
// (decimal), the identity (64 lowercase hex digits) and the name (1 to
// kPlClaimNameMax bytes without control characters), at most kPlClaimsMax
// of them. A file of version 1 (lines of an account and a name) is read as
// claims whose identity is not known ("-" in a file of version 2).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kPlClaimsMax = 256;
// A store's path (4 095 bytes at most) with its prefix, or a host name and port.
inline constexpr size_t kPlClaimNameMax = 4200;

struct PL_ONLINE_CLAIM {
  uint32_t account = 0;
  bool known = false;  // `identity` holds the service's (false: a claim of version 1)
  uint8_t identity[32] = {};
  std::string service;
  bool operator==(const PL_ONLINE_CLAIM&) const = default;
};

// The file's bytes for the claims.
std::vector<uint8_t> plOnlineClaimsFile(const std::vector<PL_ONLINE_CLAIM>& claims);
// Reads a file's bytes; false with *why naming the fault when they are not
// a claims file of version 1 or 2.
bool plOnlineClaimsParse(const uint8_t* bytes, size_t size, std::vector<PL_ONLINE_CLAIM>* claims, std::string* why);
// The claims kept at path (none when there is no file). A file that cannot
// be read or is not a claims file is said in one line naming it and counts
// as none; it is written anew on the next claim.
std::vector<PL_ONLINE_CLAIM> plOnlineClaimsLoad(const std::string& path);
// Adds a claim to the file at path (one of version 1 of the same account
// and name gives way to it; past kPlClaimsMax the oldest goes, said in a
// line). False, said in one line, when the claim cannot be kept: its name
// is too long, or the file cannot be written.
bool plOnlineClaimsAdd(const std::string& path, const PL_ONLINE_CLAIM& claim);
// The claims file beside an account's secret file: its name with ".claims"
// in place of ".key".
std::string plOnlineClaimsPath(const std::string& secretPath);
