// Files outside the game's data root, named by host paths: the current
// folder, making a folder, and reading a small whole file (configuration).
#pragma once
#include <cstddef>
#include <string>

// The current folder as an absolute path, of any length. False when it
// cannot be read.
bool plCurrentDir(std::string* out);
// True when path names an existing folder.
bool plDirExists(const std::string& path);
// Makes one folder (not its parents). True when it exists afterwards.
bool plMakeDir(const std::string& path);
enum class PlReadResult { kOk, kUnreadable, kTooLarge, kMissing, kNotAFile };
// Reads the whole file. Missing when there is no such file, not a file when
// the name is a named pipe, device, socket or folder (opened without
// waiting for a writer, and not read), unreadable when it cannot be opened
// or read otherwise, too large when it holds more than maxBytes bytes
// (reading stops there); out is empty unless the result is kOk.
PlReadResult plReadWholeFile(const std::string& path, size_t maxBytes, std::string* out);
