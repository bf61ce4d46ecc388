// Files outside the game's data root, named by host paths: the current
// folder, making a folder, the one way every file the program is pointed at
// is opened, and reading a small whole file (configuration).
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

// The current folder as an absolute path, of any length. False when it
// cannot be read.
bool plCurrentDir(std::string* out);
// True when path names an existing folder.
bool plDirExists(const std::string& path);
// Makes one folder (not its parents). True when it exists afterwards.
bool plMakeDir(const std::string& path);

// Why plOpenFile opened nothing.
enum class PlOpenFail { kNone, kMissing, kNotAFile, kRefused };
// The one open of every file the program is pointed at: under the user's
// folders (the save, the configuration, the online account's files, the
// store's log, the instance lock), named on its command line (an input
// script) or in the data folder. It never waits (a named pipe without a
// writer, a device) and takes only a regular file: the file is opened
// without blocking, its kind read from the descriptor, and only then does
// the descriptor block again. flags are open(2)'s (O_RDONLY,
// O_WRONLY | O_CREAT | O_TRUNC, O_NOFOLLOW, ...), mode the new file's. The
// descriptor comes back close-on-exec; -1 when nothing was opened, with
// *fail and *why (when not null) saying why: "no such file", "not a regular
// file", "a symbolic link" (with O_NOFOLLOW), "its path is longer than the
// system takes", or the system's own reason.
int plOpenFile(const std::string& path, int flags, PlOpenFail* fail = nullptr, std::string* why = nullptr,
               mode_t mode = 0666);

enum class PlReadResult { kOk, kUnreadable, kTooLarge, kMissing, kNotAFile };
// Reads the whole file (through plOpenFile). Missing when there is no such
// file, not a file when the name is a named pipe, device, socket or folder
// (not read), unreadable when it cannot be opened or read otherwise, too
// large when it holds more than maxBytes bytes (reading stops there); out is
// empty unless the result is kOk, and *why (when not null) says what was
// wrong in words.
PlReadResult plReadWholeFile(const std::string& path, size_t maxBytes, std::string* out, std::string* why = nullptr);
