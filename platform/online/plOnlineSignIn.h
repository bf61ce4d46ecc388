// The sign-in's proofs, as both ends compute them (libsodium's hashes). A
// client's key is made for one service: from the account's secret, the
// account and the service's name as the client reaches it, so that no
// service learns a key of another. The service keeps only a hash of that
// key (the stored key), which signs in nowhere, not even on that service.
// The first sign-in of an account claims it by sending the stored key.
// Every later one answers a fresh random challenge: the client key masked
// with a keyed hash of the challenge and the account under the stored key.
// The service takes the mask off and checks that what is left hashes to
// the stored key. An answer read off the network is worth nothing on
// another connection, and what the service receives or keeps is worth
// nothing on another service.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/plOnlineWire.h"

inline constexpr size_t kPlSignInChallengeSize = 32;
inline constexpr size_t kPlSignInProofSize = 32;

struct PL_SIGNIN_PROOF {
  uint8_t bytes[kPlSignInProofSize] = {};
};

// The client's key of the account on the service named `service`.
PL_SIGNIN_PROOF plSignInClientKey(const PL_ONLINE_SECRET& secret, uint32_t account, const std::string& service);
// What the service keeps of a client key.
PL_SIGNIN_PROOF plSignInStoredKey(const PL_SIGNIN_PROOF& clientKey);
// The answer to a challenge.
PL_SIGNIN_PROOF plSignInAnswer(const PL_SIGNIN_PROOF& clientKey, const uint8_t challenge[kPlSignInChallengeSize],
                               uint32_t account);
// Whether an answer proves the stored key's client key (in a time that
// does not depend on the answer).
bool plSignInCheck(const PL_SIGNIN_PROOF& stored, const uint8_t challenge[kPlSignInChallengeSize], uint32_t account,
                   const uint8_t answer[kPlSignInProofSize]);
// A challenge (read after its kind byte). False when it is malformed.
struct PL_SIGNIN_CHALLENGE {
  bool claimed = false;  // the account has a key there (false: the service asks for a claim)
  uint8_t bytes[kPlSignInChallengeSize] = {};
};
bool plSignInReadChallenge(PlWireReader& r, PL_SIGNIN_CHALLENGE* out);
// The reply to a challenge: the answer, or the claim of an account the
// service has no key of.
std::vector<uint8_t> plSignInReply(const PL_SIGNIN_CHALLENGE& challenge, uint32_t account,
                                   const PL_ONLINE_SECRET& secret, const std::string& service);
