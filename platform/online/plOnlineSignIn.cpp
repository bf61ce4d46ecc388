#include "platform/online/plOnlineSignIn.h"

#include <sodium.h>

#include <algorithm>

namespace {

// The context of the sign-in's subkey of a secret (libsodium's key
// derivation takes eight bytes).
constexpr char kSignInContext[crypto_kdf_CONTEXTBYTES + 1] = "KYSIGNIN";
constexpr uint64_t kSignInSubkey = 1;

// libsodium picks its fastest code at start; its hashes are the same either way.
void signInReady() {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
}

void signInAccountBytes(uint8_t out[4], uint32_t account) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(account >> (8 * i));
}

}  // namespace

PL_SIGNIN_PROOF plSignInClientKey(const PL_ONLINE_SECRET& secret, uint32_t account, const std::string& service) {
  static_assert(sizeof secret.bytes == crypto_kdf_KEYBYTES);
  signInReady();
  uint8_t signInKey[crypto_generichash_KEYBYTES];
  crypto_kdf_derive_from_key(signInKey, sizeof signInKey, kSignInSubkey, kSignInContext, secret.bytes);
  uint8_t number[4];
  signInAccountBytes(number, account);
  crypto_generichash_state h;
  crypto_generichash_init(&h, signInKey, sizeof signInKey, kPlSignInProofSize);
  crypto_generichash_update(&h, number, sizeof number);
  crypto_generichash_update(&h, reinterpret_cast<const uint8_t*>(service.data()), service.size());
  PL_SIGNIN_PROOF out;
  crypto_generichash_final(&h, out.bytes, sizeof out.bytes);
  sodium_memzero(signInKey, sizeof signInKey);
  return out;
}

PL_SIGNIN_PROOF plSignInStoredKey(const PL_SIGNIN_PROOF& clientKey) {
  PL_SIGNIN_PROOF out;
  crypto_generichash(out.bytes, sizeof out.bytes, clientKey.bytes, sizeof clientKey.bytes, nullptr, 0);
  return out;
}

namespace {

// The mask of an answer: a keyed hash of the challenge and the account
// under the stored key.
PL_SIGNIN_PROOF signInMask(const PL_SIGNIN_PROOF& stored, const uint8_t challenge[kPlSignInChallengeSize],
                           uint32_t account) {
  uint8_t in[kPlSignInChallengeSize + 4];
  std::copy(challenge, challenge + kPlSignInChallengeSize, in);
  signInAccountBytes(in + kPlSignInChallengeSize, account);
  PL_SIGNIN_PROOF out;
  crypto_generichash(out.bytes, sizeof out.bytes, in, sizeof in, stored.bytes, sizeof stored.bytes);
  return out;
}

}  // namespace

PL_SIGNIN_PROOF plSignInAnswer(const PL_SIGNIN_PROOF& clientKey, const uint8_t challenge[kPlSignInChallengeSize],
                               uint32_t account) {
  PL_SIGNIN_PROOF out = signInMask(plSignInStoredKey(clientKey), challenge, account);
  for (size_t i = 0; i < sizeof out.bytes; ++i) out.bytes[i] ^= clientKey.bytes[i];
  return out;
}

bool plSignInCheck(const PL_SIGNIN_PROOF& stored, const uint8_t challenge[kPlSignInChallengeSize], uint32_t account,
                   const uint8_t answer[kPlSignInProofSize]) {
  PL_SIGNIN_PROOF clientKey = signInMask(stored, challenge, account);
  for (size_t i = 0; i < sizeof clientKey.bytes; ++i) clientKey.bytes[i] ^= answer[i];
  const PL_SIGNIN_PROOF again = plSignInStoredKey(clientKey);
  sodium_memzero(clientKey.bytes, sizeof clientKey.bytes);
  return sodium_memcmp(again.bytes, stored.bytes, sizeof again.bytes) == 0;
}

bool plSignInReadChallenge(PlWireReader& r, PL_SIGNIN_CHALLENGE* out) {
  out->claimed = r.range(r.u8(), 0, 1) == 1;
  const uint8_t* bytes = r.raw(kPlSignInChallengeSize);
  if (!r.done()) return false;
  std::copy(bytes, bytes + kPlSignInChallengeSize, out->bytes);
  return true;
}

std::vector<uint8_t> plSignInReply(const PL_SIGNIN_CHALLENGE& challenge, uint32_t account,
                                   const PL_ONLINE_SECRET& secret, const std::string& service) {
  PL_SIGNIN_PROOF clientKey = plSignInClientKey(secret, account, service);
  const PL_SIGNIN_PROOF proof =
      challenge.claimed ? plSignInAnswer(clientKey, challenge.bytes, account) : plSignInStoredKey(clientKey);
  sodium_memzero(clientKey.bytes, sizeof clientKey.bytes);
  PlWireWriter w(challenge.claimed ? kPlMsgAnswer : kPlMsgClaim);
  w.raw(proof.bytes, sizeof proof.bytes);
  return std::move(w.bytes());
}
