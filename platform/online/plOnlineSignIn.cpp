/*
 * Builds, reads and checks the messages of a sign-in, and derives the keys they rest on with
 * libsodium. The client's Hello carries a nonce, the service answers with a challenge signed by
 * its identity, and the client returns a proof signed by a key derived from its secret. The nonce
 * and the challenge are also key-exchange public keys, so each end can derive the sealing keys
 * from its own pair and the value it received. Each signature covers a text that signer and
 * verifier rebuild through the same helper, so a change to a helper must reach both ends together.
 */
#include "platform/online/plOnlineSignIn.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "platform/online/plOnlineSecret.h"

namespace {

static_assert(kPlSignInKeySize == crypto_sign_PUBLICKEYBYTES);
static_assert(sizeof(PL_SIGNIN_SIGNER::sec) == crypto_sign_SECRETKEYBYTES);
static_assert(kPlSignInSignatureSize == crypto_sign_BYTES);
// The nonce doubles as a key-exchange public key, so its size is bound to that of libsodium's.
static_assert(kPlSignInNonceSize == crypto_kx_PUBLICKEYBYTES);
static_assert(sizeof(PL_SIGNIN_EXCHANGE::sec) == crypto_kx_SECRETKEYBYTES);
static_assert(kPlSealKeySize == crypto_kx_SESSIONKEYBYTES);

// The context of the subkeys of a secret (libsodium's key derivation takes
// eight bytes): subkey 1 made the keys of the version before, 2 makes the
// player's signing keys.
constexpr char kSignInContext[crypto_kdf_CONTEXTBYTES + 1] = "KYSIGNIN";
constexpr uint64_t kSignInOlderSubkey = 1;
constexpr uint64_t kSignInPlayerSubkey = 2;

// What each end signs begins with its own label, so that neither signature
// can stand for the other.
constexpr char kSignInServiceLabel[] = "KYOS service sign-in 5";
constexpr char kSignInPlayerLabel[] = "KYOS player sign-in 5";

// libsodium picks its fastest code at start; its results are the same either way.
void signInReady() {
  // A static local is initialised once even when several threads get here together, so every entry
  // point may call this freely.
  static const bool ready = sodium_init() >= 0;
  (void)ready;
}

// Fixes the byte order, lowest byte first, so that signatures and derived keys agree between
// machines: account 0x01020304 gives 04 03 02 01.
void signInAccountBytes(uint8_t out[4], uint32_t account) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(account >> (8 * i));
}

// Gathers the bytes to be signed. Parts are joined without lengths between them, which stays
// unambiguous only while each part has a fixed size.
class SignInText {
 public:
  SignInText& add(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
    return *this;
  }
  SignInText& account(uint32_t a) {
    uint8_t b[4];
    signInAccountBytes(b, a);
    return add(b, 4);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// What the service signs of a challenge.
SignInText signInServiceText(const PL_SIGNIN_CHALLENGE& c, const uint8_t nonce[kPlSignInNonceSize], uint32_t account) {
  SignInText t;
  // Both flags are signed, so neither the standing nor the promise to keep data can be altered on
  // the way without breaking the signature.
  const uint8_t flags[2] = {c.standing, uint8_t(c.durable ? 1 : 0)};
  // sizeof counts the label's closing zero, so 23 bytes go in for its 22 characters; both ends
  // must count it the same way.
  t.add(kSignInServiceLabel, sizeof kSignInServiceLabel).add(nonce, kPlSignInNonceSize).account(account);
  t.add(flags, sizeof flags).add(c.identity, sizeof c.identity).add(c.challenge, sizeof c.challenge);
  // The salt is signed for every standing but sent only for kPlStandingOlderSalted, so for the
  // others both ends must hold the same bytes here.
  t.add(c.salt, sizeof c.salt);
  return t;
}

// What the player signs of a proof.
SignInText signInPlayerText(const uint8_t identity[kPlSignInKeySize], const uint8_t challenge[kPlSignInNonceSize],
                            const uint8_t nonce[kPlSignInNonceSize], uint32_t account,
                            const uint8_t player[kPlSignInKeySize]) {
  SignInText t;
  // Signing the service's identity ties the proof to one service, and the challenge and nonce tie
  // it to one exchange, so it can't be replayed elsewhere.
  t.add(kSignInPlayerLabel, sizeof kSignInPlayerLabel).add(identity, kPlSignInKeySize);
  t.add(challenge, kPlSignInNonceSize).add(nonce, kPlSignInNonceSize).account(account);
  t.add(player, kPlSignInKeySize);
  return t;
}

// Decides whether a proof carries an older key. Writer and reader both ask here, which keeps their
// layouts equal.
bool signInOlder(uint8_t standing) {
  return standing == kPlStandingOlder || standing == kPlStandingOlderSalted;
}

}  // namespace

PL_SIGNIN_SIGNER plSignInSigner(const uint8_t seed[32]) {
  signInReady();
  PL_SIGNIN_SIGNER out;
  crypto_sign_seed_keypair(out.pub, out.sec, seed);
  return out;
}

// Derives a subkey from the secret, then hashes the account number under it to get the seed. The
// same secret and account thus always give the same pair, while two accounts of one secret get
// different ones. The caller has to wipe the returned sec.
PL_SIGNIN_SIGNER plSignInPlayer(const PL_ONLINE_SECRET& secret, uint32_t account) {
  static_assert(sizeof secret.bytes == crypto_kdf_KEYBYTES);
  signInReady();
  uint8_t subkey[crypto_generichash_KEYBYTES];
  crypto_kdf_derive_from_key(subkey, sizeof subkey, kSignInPlayerSubkey, kSignInContext, secret.bytes);
  uint8_t number[4];
  signInAccountBytes(number, account);
  uint8_t seed[crypto_sign_SEEDBYTES];
  crypto_generichash(seed, sizeof seed, number, sizeof number, subkey, sizeof subkey);
  PL_SIGNIN_SIGNER out = plSignInSigner(seed);
  // sodium_memzero is used because the compiler may drop a plain memset of a buffer that is not
  // read again.
  sodium_memzero(subkey, sizeof subkey);
  sodium_memzero(seed, sizeof seed);
  return out;
}

// Makes a key-exchange pair from random bytes; when none can be had it returns false and leaves
// out untouched.
bool plSignInExchange(PL_SIGNIN_EXCHANGE* out) {
  uint8_t seed[crypto_kx_SEEDBYTES];
  if (!plOnlineRandomBytes(seed, sizeof seed)) return false;
  crypto_kx_seed_keypair(out->pub, out->sec, seed);
  sodium_memzero(seed, sizeof seed);
  return true;
}

// The session keys depend on both public keys, so mine.pub must be the nonce sent in the Hello.
// The client's rx equals the service's tx and the other way round. False means libsodium did not
// accept the other end's public key.
bool plSignInClientKeys(const PL_SIGNIN_EXCHANGE& mine, const uint8_t challenge[kPlSignInNonceSize],
                        PL_SEAL_KEYS* out) {
  signInReady();
  return crypto_kx_client_session_keys(out->rx, out->tx, mine.pub, mine.sec, challenge) == 0;
}

bool plSignInServiceKeys(const PL_SIGNIN_EXCHANGE& mine, const uint8_t nonce[kPlSignInNonceSize], PL_SEAL_KEYS* out) {
  signInReady();
  return crypto_kx_server_session_keys(out->rx, out->tx, mine.pub, mine.sec, nonce) == 0;
}

std::vector<uint8_t> plSignInHello(uint32_t account, const std::string& name, const uint8_t nonce[kPlSignInNonceSize],
                                   uint32_t version) {
  PlWireWriter w(kPlMsgHello);
  w.u32(version).u32(account).text(name).raw(nonce, kPlSignInNonceSize);
  // The writer is local and about to go, so its buffer is moved out rather than copied.
  return std::move(w.bytes());
}

// The caller sets standing, durable, challenge and, for a salted account, the salt beforehand;
// identity and signature are filled in here.
std::vector<uint8_t> plSignInChallenge(PL_SIGNIN_CHALLENGE* c, const PL_SIGNIN_SIGNER& identity,
                                       const uint8_t nonce[kPlSignInNonceSize], uint32_t account) {
  std::copy(identity.pub, identity.pub + kPlSignInKeySize, c->identity);
  // Zeroed before signing, because a salt that isn't sent would otherwise make the client rebuild
  // a different text.
  if (c->standing != kPlStandingOlderSalted) std::fill(std::begin(c->salt), std::end(c->salt), uint8_t(0));
  const SignInText t = signInServiceText(*c, nonce, account);
  crypto_sign_detached(c->signature, nullptr, t.bytes().data(), t.bytes().size(), identity.sec);
  PlWireWriter w(kPlMsgChallenge);
  w.u8(c->standing).u8(c->durable ? 1 : 0).raw(c->identity, sizeof c->identity).raw(c->challenge, sizeof c->challenge);
  if (c->standing == kPlStandingOlderSalted) w.raw(c->salt, sizeof c->salt);
  w.raw(c->signature, sizeof c->signature);
  return std::move(w.bytes());
}

// Only parses: the signature is left to plSignInChallengeSigned. The order of reads must match the
// writes in plSignInChallenge.
bool plSignInReadChallenge(PlWireReader& r, PL_SIGNIN_CHALLENGE* out) {
  PL_SIGNIN_CHALLENGE c;
  c.standing = uint8_t(r.range(r.u8(), kPlStandingNew, kPlStandingOlderSalted));
  c.durable = r.range(r.u8(), 0, 1) == 1;
  const uint8_t* identity = r.raw(kPlSignInKeySize);
  const uint8_t* challenge = r.raw(kPlSignInNonceSize);
  const uint8_t* salt = c.standing == kPlStandingOlderSalted ? r.raw(kPlSignInSaltSize) : nullptr;
  const uint8_t* signature = r.raw(kPlSignInSignatureSize);
  // Must come before the copies, since the pointers may be used only once the whole message was
  // there. Until then out stays unchanged.
  if (!r.done()) return false;
  std::copy(identity, identity + kPlSignInKeySize, c.identity);
  std::copy(challenge, challenge + kPlSignInNonceSize, c.challenge);
  if (salt) std::copy(salt, salt + kPlSignInSaltSize, c.salt);
  std::copy(signature, signature + kPlSignInSignatureSize, c.signature);
  *out = c;
  return true;
}

// Checks against the identity carried in the challenge itself, so true shows that its holder
// signed for this nonce and account. Whether it is the expected identity is for the caller to
// compare.
bool plSignInChallengeSigned(const PL_SIGNIN_CHALLENGE& c, const uint8_t nonce[kPlSignInNonceSize], uint32_t account) {
  signInReady();
  const SignInText t = signInServiceText(c, nonce, account);
  return crypto_sign_verify_detached(c.signature, t.bytes().data(), t.bytes().size(), c.identity) == 0;
}

std::vector<uint8_t> plSignInProof(const PL_SIGNIN_CHALLENGE& c, const uint8_t nonce[kPlSignInNonceSize],
                                   uint32_t account, const PL_ONLINE_SECRET& secret, const std::string& service) {
  PL_SIGNIN_SIGNER player = plSignInPlayer(secret, account);
  const SignInText t = signInPlayerText(c.identity, c.challenge, nonce, account, player.pub);
  uint8_t signature[kPlSignInSignatureSize];
  crypto_sign_detached(signature, nullptr, t.bytes().data(), t.bytes().size(), player.sec);
  PlWireWriter w(kPlMsgProof);
  w.raw(player.pub, sizeof player.pub).raw(signature, sizeof signature);
  sodium_memzero(player.sec, sizeof player.sec);
  // An account still on an older key also sends that key, so that the service can match it before
  // taking the new one.
  if (signInOlder(c.standing)) {
    uint8_t older[kPlSignInOlderKeySize];
    if (c.standing == kPlStandingOlder) {
      plSignInOlderKey(secret, account, service, older);
    } else {
      plSignInOlderSaltedKey(secret, c.salt, older);
    }
    w.raw(older, sizeof older);
    sodium_memzero(older, sizeof older);
  }
  return std::move(w.bytes());
}

// The standing is not in the proof: the caller passes the one its challenge gave, as it decides
// whether an older key follows the signature.
bool plSignInReadProof(PlWireReader& r, uint8_t standing, PL_SIGNIN_PROOF* out) {
  PL_SIGNIN_PROOF p;
  const uint8_t* player = r.raw(kPlSignInKeySize);
  const uint8_t* signature = r.raw(kPlSignInSignatureSize);
  p.hasOlder = signInOlder(standing);
  const uint8_t* older = p.hasOlder ? r.raw(kPlSignInOlderKeySize) : nullptr;
  if (!r.done()) return false;
  std::copy(player, player + kPlSignInKeySize, p.player);
  std::copy(signature, signature + kPlSignInSignatureSize, p.signature);
  if (older) std::copy(older, older + kPlSignInOlderKeySize, p.older);
  *out = p;
  return true;
}

// Verifies with the key inside the proof, which shows that the sender holds that key, not that it
// belongs to the account.
bool plSignInProofSigned(const PL_SIGNIN_PROOF& p, const uint8_t identity[kPlSignInKeySize],
                         const uint8_t challenge[kPlSignInNonceSize], const uint8_t nonce[kPlSignInNonceSize],
                         uint32_t account) {
  signInReady();
  const SignInText t = signInPlayerText(identity, challenge, nonce, account, p.player);
  return crypto_sign_verify_detached(p.signature, t.bytes().data(), t.bytes().size(), p.player) == 0;
}

void plSignInOlderKey(const PL_ONLINE_SECRET& secret, uint32_t account, const std::string& service,
                      uint8_t out[kPlSignInOlderKeySize]) {
  signInReady();
  uint8_t subkey[crypto_generichash_KEYBYTES];
  crypto_kdf_derive_from_key(subkey, sizeof subkey, kSignInOlderSubkey, kSignInContext, secret.bytes);
  uint8_t number[4];
  signInAccountBytes(number, account);
  crypto_generichash_state h;
  crypto_generichash_init(&h, subkey, sizeof subkey, kPlSignInOlderKeySize);
  crypto_generichash_update(&h, number, sizeof number);
  // The service name has no fixed length, so it goes last, after the four bytes of the account.
  crypto_generichash_update(&h, reinterpret_cast<const uint8_t*>(service.data()), service.size());
  crypto_generichash_final(&h, out, kPlSignInOlderKeySize);
  sodium_memzero(subkey, sizeof subkey);
}

// SHA-256 over the salt and then the secret. The order must stay, or keys already kept would no
// longer match.
void plSignInOlderSaltedKey(const PL_ONLINE_SECRET& secret, const uint8_t salt[kPlSignInSaltSize],
                            uint8_t out[kPlSignInOlderKeySize]) {
  static_assert(kPlSignInOlderKeySize == crypto_hash_sha256_BYTES);
  signInReady();
  crypto_hash_sha256_state h;
  crypto_hash_sha256_init(&h);
  crypto_hash_sha256_update(&h, salt, kPlSignInSaltSize);
  crypto_hash_sha256_update(&h, secret.bytes, sizeof secret.bytes);
  crypto_hash_sha256_final(&h, out);
}

// The kept form depends on the standing: for kPlStandingOlder it is a hash of the key sent, for
// kPlStandingOlderSalted the key itself. Any other standing matches nothing.
bool plSignInOlderMatches(uint8_t standing, const uint8_t older[kPlSignInOlderKeySize],
                          const std::vector<uint8_t>& kept) {
  signInReady();
  // The comparison below reads a full key from kept, so an empty or short one has to be turned
  // away first.
  if (kept.size() != kPlSignInOlderKeySize) return false;
  uint8_t key[kPlSignInOlderKeySize];
  if (standing == kPlStandingOlder) {
    crypto_generichash(key, sizeof key, older, kPlSignInOlderKeySize, nullptr, 0);
  } else if (standing == kPlStandingOlderSalted) {
    std::memcpy(key, older, sizeof key);
  } else {
    return false;
  }
  // Takes the same time wherever the bytes differ, so timing does not tell how much of a guess was
  // right.
  return sodium_memcmp(key, kept.data(), sizeof key) == 0;
}
