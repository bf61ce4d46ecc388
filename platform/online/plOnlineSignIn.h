// The sign-in, as both ends make and check it (libsodium: Ed25519
// signatures, X25519 key exchange).
//
// Each end has a signing key pair: the player one per account, made from
// the account's secret; the service its identity, kept beside its store
// (plOnlineIdentity.h). The store keeps the players' public keys only.
//
// 1. The client's Hello names the account and carries a nonce: the public
//    half of an exchange key pair made for this sign-in.
// 2. The service answers with a challenge: its identity's public key, the
//    public half of an exchange key pair of its own (the challenge proper),
//    what it knows of the account (none, its key, or a key an older version
//    of the game made: plSignInOlderKey), whether its store is durable,
//    all signed by its identity together with the client's nonce and the
//    account. The client checks the signature, and the identity against
//    the one it met there before (plOnlineClaims.h).
// 3. Both ends now hold the session's keys (the exchange of the nonce and
//    the challenge), and every later message either way is sealed with them
//    (plOnlineSeal.h). The client's first sealed message is its proof: its
//    public key and its signature of the service's identity, the challenge,
//    the nonce, the account and that key (with the older key of an account
//    an older version made, whose owner moves it to the new key so).
// 4. The service checks the signature, and the key against the account's:
//    the same signs in, none claims the account, another is refused.
//
// What the service keeps, receives or passes on (public keys, signatures
// bound to its identity and to one exchange) signs in nowhere, not even on
// that service; a connection relayed through another cannot be taken over,
// for the relay has not the session's keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/plOnlineSeal.h"
#include "platform/online/plOnlineWire.h"

inline constexpr size_t kPlSignInNonceSize = 32;      // an exchange public key (nonce or challenge)
inline constexpr size_t kPlSignInKeySize = 32;        // a signing public key (player or identity)
inline constexpr size_t kPlSignInSignatureSize = 64;
inline constexpr size_t kPlSignInOlderKeySize = 32;
inline constexpr size_t kPlSignInSaltSize = 16;

// What the service knows of the account when it challenges.
enum : uint8_t {
  kPlStandingNew = 0,          // nothing: the proof claims it
  kPlStandingHeld = 1,         // its key
  kPlStandingOlder = 2,        // a key of the version before (per service name): the proof moves it
  kPlStandingOlderSalted = 3,  // a salted key of the version before that: the proof moves it
};

// A signing key pair.
struct PL_SIGNIN_SIGNER {
  uint8_t pub[kPlSignInKeySize] = {};
  uint8_t sec[64] = {};
};
// The player's key pair of an account.
PL_SIGNIN_SIGNER plSignInPlayer(const PL_ONLINE_SECRET& secret, uint32_t account);
// The key pair of a 32-byte seed (a service's identity).
PL_SIGNIN_SIGNER plSignInSigner(const uint8_t seed[32]);

// An exchange key pair, fresh for one sign-in; false when the system's
// random source failed.
struct PL_SIGNIN_EXCHANGE {
  uint8_t pub[kPlSignInNonceSize] = {};
  uint8_t sec[32] = {};
};
bool plSignInExchange(PL_SIGNIN_EXCHANGE* out);
// The session's keys of each end; false when the other's half is unusable.
bool plSignInClientKeys(const PL_SIGNIN_EXCHANGE& mine, const uint8_t challenge[kPlSignInNonceSize],
                        PL_SEAL_KEYS* out);
bool plSignInServiceKeys(const PL_SIGNIN_EXCHANGE& mine, const uint8_t nonce[kPlSignInNonceSize], PL_SEAL_KEYS* out);

// The Hello.
std::vector<uint8_t> plSignInHello(uint32_t account, const std::string& name, const uint8_t nonce[kPlSignInNonceSize],
                                   uint32_t version = kPlWireVersion);

struct PL_SIGNIN_CHALLENGE {
  uint8_t standing = kPlStandingNew;
  bool durable = false;  // the service keeps what it is given
  uint8_t identity[kPlSignInKeySize] = {};
  uint8_t challenge[kPlSignInNonceSize] = {};
  uint8_t salt[kPlSignInSaltSize] = {};  // kPlStandingOlderSalted
  uint8_t signature[kPlSignInSignatureSize] = {};
};
// The challenge message to a client's nonce, signed with the identity
// (fills the challenge's identity and signature).
std::vector<uint8_t> plSignInChallenge(PL_SIGNIN_CHALLENGE* c, const PL_SIGNIN_SIGNER& identity,
                                       const uint8_t nonce[kPlSignInNonceSize], uint32_t account);
// A challenge (read after its kind byte). False when it is malformed.
bool plSignInReadChallenge(PlWireReader& r, PL_SIGNIN_CHALLENGE* out);
// Whether the challenge is signed by its identity for this nonce and account.
bool plSignInChallengeSigned(const PL_SIGNIN_CHALLENGE& c, const uint8_t nonce[kPlSignInNonceSize], uint32_t account);

struct PL_SIGNIN_PROOF {
  uint8_t player[kPlSignInKeySize] = {};
  uint8_t signature[kPlSignInSignatureSize] = {};
  bool hasOlder = false;
  uint8_t older[kPlSignInOlderKeySize] = {};
};
// The proof message answering a challenge (before it is sealed). `service`
// names the service as the client reaches it: the key the version before
// made for it moves an account of that version's.
std::vector<uint8_t> plSignInProof(const PL_SIGNIN_CHALLENGE& c, const uint8_t nonce[kPlSignInNonceSize],
                                   uint32_t account, const PL_ONLINE_SECRET& secret, const std::string& service);
// A proof (read after its kind byte) answering a challenge of `standing`.
bool plSignInReadProof(PlWireReader& r, uint8_t standing, PL_SIGNIN_PROOF* out);
// Whether the proof's signature is its key's for this exchange.
bool plSignInProofSigned(const PL_SIGNIN_PROOF& p, const uint8_t identity[kPlSignInKeySize],
                         const uint8_t challenge[kPlSignInNonceSize], const uint8_t nonce[kPlSignInNonceSize],
                         uint32_t account);

// The keys of older versions. The version before made a key per service
// name, of which its store kept a hash; the one before that a salted hash
// of the secret, which its store kept.
void plSignInOlderKey(const PL_ONLINE_SECRET& secret, uint32_t account, const std::string& service,
                      uint8_t out[kPlSignInOlderKeySize]);
void plSignInOlderSaltedKey(const PL_ONLINE_SECRET& secret, const uint8_t salt[kPlSignInSaltSize],
                            uint8_t out[kPlSignInOlderKeySize]);
// Whether an older key is the one an older store keeps (`kept`: its hash,
// for kPlStandingOlder; the key itself, for kPlStandingOlderSalted), in a
// time that does not depend on where they differ.
bool plSignInOlderMatches(uint8_t standing, const uint8_t older[kPlSignInOlderKeySize], const std::vector<uint8_t>& kept);
