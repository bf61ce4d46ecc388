// The lobby services on which the game has claimed an account, kept in a
// file beside the account's secret (readable by its owner only). A service
// that asks to claim an account again where the game claimed it before has
// lost its store or is another posing as it: the game does not claim it
// there again (see plOnlineSignIn.h). A claim is named by the account and
// the service as the game reaches it ("7 192.0.2.4:27015").
//
// The file is text: the line "KYOC 1", then one claim a line (1 to 255
// bytes without control characters, at most kPlClaimsMax of them).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kPlClaimsMax = 256;

// The file's bytes for the names.
std::vector<uint8_t> plOnlineClaimsFile(const std::vector<std::string>& services);
// Reads a file's bytes; false with *why naming the fault when they are not
// a claims file of this version.
bool plOnlineClaimsParse(const uint8_t* bytes, size_t size, std::vector<std::string>* services, std::string* why);
// The services kept at path (none when there is no file). A file that
// cannot be read or is not a claims file is said in one line naming it and
// counts as none; it is written anew on the next claim.
std::vector<std::string> plOnlineClaimsLoad(const std::string& path);
// Adds a service to the file at path (the oldest goes past kPlClaimsMax);
// false (said in one line) when the file could not be written.
bool plOnlineClaimsAdd(const std::string& path, const std::string& service);
// The claims file beside an account's secret file: its name with ".claims"
// in place of ".key".
std::string plOnlineClaimsPath(const std::string& secretPath);
