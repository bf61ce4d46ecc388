// The save file's host-file primitives: the running program's own path (the
// save file sits beside it), a replace that never leaves a half-written file
// in place, and an exact-size read. Any thread may call them.
//
// Tests reach every failure through two hooks: the program's path can be
// overridden (also as "cannot be obtained"), and the next replace can be made
// to fail the way a full disk, an unwritable folder or a crash would.
#pragma once
#include <cstddef>
#include <string>

// The running program's path, of any length: absolute, or (when the system
// cannot name it, its path being longer than the system takes) the path it
// was started by, relative to the folder it was started in. False when it
// cannot be obtained.
bool plExecutablePath(std::string* out);
// Test hook: plExecutablePath answers `path` instead; "" makes it fail;
// null goes back to the real path.
void plExecutablePathOverride(const char* path);

// Writes `size` bytes as the new content of path: into "<path>.tmp" in the
// same folder, every write checked, flushed to disk and closed, then renamed
// over path. True when path holds the new bytes. On any failure path keeps
// its old content (or stays absent) and the temporary file is removed.
bool plFileReplace(const std::string& path, const void* data, size_t size);

enum class PlKeepCopy { NoFile, Copied, Failed };
// Copies the file at path to copyPath the way plFileReplace writes (a
// temporary file renamed over copyPath), leaving path as it was. NoFile when
// path does not exist; Failed when it cannot be read (or is not a plain
// file) or the copy cannot be written, and copyPath then keeps its old
// content. The injected fault applies to the copy's write as well.
PlKeepCopy plFileKeepCopy(const std::string& path, const std::string& copyPath);

enum class PlSaveFault {
  None,
  CreateFails,        // the temporary file cannot be created (an unwritable folder)
  ShortWrite,         // half the bytes go out, then the disk is full
  CrashBeforeRename,  // written and flushed, then the program "dies": no rename,
                      // and the temporary file is left behind as a crash leaves it
};
// Test hook: the next plFileReplace meets the fault (then it is cleared).
void plSaveFileInjectFault(PlSaveFault fault);

enum class PlExactRead { Ok, OpenFailed, NotAFile, WrongSize, ReadFailed };
// Reads the whole file into buffer when it holds exactly `size` bytes. A
// named pipe, folder or device in its place is not read (NotAFile).
PlExactRead plFileReadExact(const std::string& path, void* buffer, size_t size);
