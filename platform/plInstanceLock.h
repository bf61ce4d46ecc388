// The single-instance lock: a named lock that only one running program can
// hold. It is a lock file of that name in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp), held with an advisory file lock, so the
// system drops it when the holder ends in any way: a crashed run never keeps
// the next one out.
#pragma once

enum class PlInstanceLockResult {
  Acquired,  // this process holds the lock now
  Held,      // another running process holds it
  Failed,    // the lock file could not be made or locked
};

struct PlInstanceLock;

// Tries to take the lock `name` (a plain file name: no "/", not "." or "..",
// at most 200 characters; anything else fails). Never waits. *lock is the
// record on Acquired, else null.
PlInstanceLockResult plInstanceLockAcquire(const char* name, PlInstanceLock** lock);
// Gives the lock up and frees the record; the file stays (removing it would
// race with a process about to lock it). Null is ignored.
void plInstanceLockRelease(PlInstanceLock* lock);
// The folder lock files are made in.
const char* plInstanceLockFolder();
