// Builds stores of the lobby service as older versions of the game left
// them, with SQLite directly (independently of the store's own code): the
// tables of users, friends, boards, scores and achievements, and the
// sign-in keys of the version, in the table it kept them in.
//
//   OlderStoreFixture f;
//   f.keys.push_back({.account = 7, .kept = hashOfItsKey});            // "keys"
//   f.keys.push_back({.account = 8, .kept = saltedKey, .salt = salt}); // "secrets"
//   writeOlderOnlineStore(path, f);
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct OlderStoreKey {
  uint32_t account = 0;
  std::vector<uint8_t> kept;  // the hash of the key per service name, or the salted key
  std::vector<uint8_t> salt;  // empty: a key of the table "keys"; else one of "secrets"
};

struct OlderStoreScore {
  uint32_t account = 0;
  std::string name;  // the account's persona name
  int32_t score = 0;
};

struct OlderStoreFixture {
  // The service's number in the header (stores carried it from the version
  // before this one on).
  bool numbered = false;
  std::vector<OlderStoreKey> keys;
  // Scores on board "3" (descending) of the game's application.
  std::vector<OlderStoreScore> scores;
};

// Writes the store at path (which must not exist); false when SQLite failed.
bool writeOlderOnlineStore(const std::string& path, const OlderStoreFixture& f);
