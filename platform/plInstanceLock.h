// The single-instance lock: a named lock that only one running program can
// hold. It is a lock file of that name in the user's runtime folder
// ($XDG_RUNTIME_DIR when it names a folder the user can write to; else the
// system's temporary folder, where the name carries the user's id so that
// each user has a lock of his own), held with an advisory file lock, so the
// system drops it when the holder ends in any way: a crashed run never keeps
// the next one out. The holder writes its process id into the file.
#pragma once
#include <string>

enum class PlInstanceLockResult {
  Acquired,  // this process holds the lock now
  Held,      // another running process holds it
  Failed,    // the lock file could not be made or locked
};

struct PlInstanceLock;

// What a refused acquire found: the lock file's path, the running holder's
// process id (0 when the file names none) and, on Failed, why.
struct PlInstanceLockInfo {
  std::string path;
  int holder = 0;
  std::string problem;
};

// Tries to take the lock `name` (a plain file name: no "/", not "." or "..",
// at most 200 bytes; anything else fails). Never waits for a running holder.
// *lock is the record on Acquired, else null. The lock file must be a
// regular file of this user's with no other name (not a symbolic link, not a
// hard link to another file); only the file this process holds is written.
// A file that is still locked although the process it names has ended (its
// lock lives on in a child that process left behind) is put aside and the
// lock taken on a new file, once the file has named that process for a
// second (a copy that has just taken it writes its id within that time).
PlInstanceLockResult plInstanceLockAcquire(const char* name, PlInstanceLock** lock,
                                           PlInstanceLockInfo* info = nullptr);
// Gives the lock up and frees the record; the file stays. Null is ignored.
void plInstanceLockRelease(PlInstanceLock* lock);
// The path of the lock file for `name`.
std::string plInstanceLockPath(const char* name);
