// An account's secret on the player's side: 32 random bytes (libsodium's,
// from the operating system's source), made on the first sign-in and kept
// in a file of its own beside the save (readable by its owner only). The secret proves to the
// lobby service that the account is this player's (it never travels, see
// plOnlineSignIn.h); it is never printed.
//
// A player who names no account has one of their own: its number is made at
// random on the first run and kept with its secret in one account file.
// Moving that file to another machine moves the account.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/plOnlineWire.h"

// What plOnlineLoadSecret could give.
enum PL_ONLINE_SECRET_STATE : int {
  kPlSecretNone = 0,     // no secret: the random source failed; the account must not sign in
  kPlSecretThisRun = 1,  // a fresh secret for this run only (the file is not usable)
  kPlSecretKept = 2,     // the file's secret, or a new one now kept in it
};

// Random bytes from libsodium, drawn from the operating system's source;
// false (with errno set) when the source failed.
bool plOnlineRandomBytes(void* out, size_t size);
// Writes a file whole, readable and writable by its owner only, under a
// temporary name that is then moved into place; false (errno set) when it
// could not be.
bool plOnlineWriteOwnerOnly(const std::string& path, const uint8_t* bytes, size_t size);
// Why a write failed (errno `err`), as a line says it: the disk is full,
// the limit on the size of a file was reached, or the system's own words.
std::string plOnlineWriteError(int err);
// Fills the secret with random bytes (as plOnlineRandomBytes).
bool plOnlineRandomSecret(PL_ONLINE_SECRET* out);
// The secret kept at path, made and written (owner-only) when the file does
// not exist. When it exists but is not a secret or cannot be read or
// written, *out holds a fresh secret for this run only. When a secret had to
// be made and the random source failed, there is none. Every state but
// kPlSecretKept is said in one line naming the file.
PL_ONLINE_SECRET_STATE plOnlineLoadSecret(const std::string& path, PL_ONLINE_SECRET* out);
// A random account number (not 0); false when the random source failed.
bool plOnlineRandomAccount(uint32_t* out);
// The account and secret kept in the account file at path, both made and
// written (owner-only) when it does not exist. A file that exists but is no
// account file of this version, or cannot be read or written, is left as it
// is: *account and *out then hold a new account for this run only. With the
// random source failed, there is none.
PL_ONLINE_SECRET_STATE plOnlineLoadAccount(const std::string& path, uint32_t* account, PL_ONLINE_SECRET* out);

// The account file's bytes: "KYOA", a version byte, the account number
// (u32, little-endian) and the secret.
std::vector<uint8_t> plOnlineAccountFile(uint32_t account, const PL_ONLINE_SECRET& secret);
// Reads an account file's bytes; false with *why naming the fault when they
// are not an account file of this version or name account 0.
bool plOnlineAccountParse(const uint8_t* bytes, size_t size, uint32_t* account, PL_ONLINE_SECRET* out,
                          std::string* why);
