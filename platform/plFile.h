// Files: path rules for names that come from data and configuration, and the
// asynchronous whole-file reader the file loader polls once a frame.
#pragma once
#include <cstdint>
#include <string>

// Game paths are relative to the data root (the current folder unless set).
void plDataRootSet(const char* dir);
std::string plDataRoot();

// Turns a game path into a relative path with "/" separators. Refuses (false)
// an empty path, an absolute path, a drive letter and any ".." component.
bool plPathNormalize(const char* path, std::string& out);
// Normalises and finds the file under the data root; a name whose exact case
// is absent is matched case-insensitively, folder by folder. False when refused.
// For a file that does not exist the exact-case path is returned with true.
bool plPathResolve(const char* path, std::string& full);
// Size of a game file in bytes; -1 when it cannot be read, with *why (when
// given) saying what is wrong: "refused path", "no such file", "a directory,
// not a file", "not a regular file", "too many links" (a loop of links) or
// "permission denied".
int64_t plFileSize(const char* path, const char** why = nullptr);

enum class PlReadStatus { Stopped, Loading, Complete, Error };

// One asynchronous read of a whole file into a caller's buffer. Reads advance
// in plFileServerStep, a bounded number of bytes per step, so loading is
// deterministic and never stalls a frame for long.
struct PlFileReader;
PlFileReader* plReaderCreate();
void plReaderDestroy(PlFileReader* r);
// Starts reading `bytes` bytes from the file's start into buffer. A read that
// cannot start (refused path, absent file) ends at once in Error.
void plReaderStart(PlFileReader* r, const char* path, void* buffer, uint64_t bytes);
PlReadStatus plReaderStatus(const PlFileReader* r);
// Stops a read in progress; the reader is Stopped and can start again.
void plReaderStop(PlFileReader* r);

// Advances every reader that is Loading. A file that ends before the bytes
// asked for is an Error, never a success.
void plFileServerStep();
// Bytes each reader may read per server step (default 8 MiB).
void plFileSetStepBudget(uint64_t bytes);

// Reads `bytes` bytes from the start of a file at once, blocking. False when
// the path is refused, the file is absent or holds fewer bytes.
bool plFileRead(const char* path, void* buffer, uint64_t bytes);

// Reads `bytes` bytes at offset of a game file at once, blocking (the
// streaming of sound from a package reads in bounded chunks). False when the
// path is refused, the file is absent or ends before the range does.
bool plFileReadRange(const char* path, uint64_t offset, void* buffer, uint64_t bytes);

// Test hook: the next `count` reads of path fail with Error (-1: every read).
// count 0 removes the injection.
void plFileInjectReadErrors(const char* path, int count);
