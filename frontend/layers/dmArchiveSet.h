// A fixed set of archives that a screen loads together. Each file's load
// starts at Open; Settle, called from the holder's wait step, answers true
// once every file has loaded or given up. Loading never hangs: a file that
// is missing or refused (or has no path, as a language without its archive)
// is said once and the screen goes on without it.
#pragma once
#include <cstdio>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "ui/erFileObject.h"

template <int N, int PathMax = 64>
class dmArchiveSet {
 public:
  // Releases file n's load and starts it from `path` (mode 0); a null path
  // loads nothing and counts as missing.
  void Open(int n, const char* path) {
    files_[n].Release();
    failSaid_[n] = false;
    paths_[n][0] = '\0';
    if (path) std::snprintf(paths_[n], PathMax, "%s", path);
    if (path) files_[n].Open(paths_[n], 0);
  }
  // True once every file is loaded or given up; `who` and `without` name the
  // holder and what goes on without a file in its one line.
  bool Settle(const char* who, const char* without) {
    bool settled = true;
    for (int n = 0; n < N; ++n) {
      const er::script::CFileObject& f = files_[n];
      if (!paths_[n][0] || f.IsFailed()) {
        if (!failSaid_[n]) {
          failSaid_[n] = true;
          kyDebugPrintf("%s: %s is missing or refused; %s goes on without it\n", who,
                        paths_[n][0] ? paths_[n] : "a file without a path", without);
        }
        continue;
      }
      if (!f.IsReady()) settled = false;
    }
    return settled;
  }
  void ReleaseAll() {
    for (er::script::CFileObject& f : files_) f.Release();
  }
  // File `file`'s data (null when it did not load), or its archive's entry
  // `entry` (null when there is no such entry); entry −1 the whole file.
  // With size: its size in bytes (0 for null).
  void* Entry(int file, int entry, uint32_t* size = nullptr) const {
    void* data = files_[file].Data();
    if (size) *size = data ? files_[file].Size() : 0;
    if (!data || entry < 0) return data;
    KY_ARCHIVE_ENTRY* row = nullptr;
    void* member = kyArchiveEntry(static_cast<const KY_ARCHIVE*>(data), static_cast<uint32_t>(entry), &row);
    if (size) *size = member && row ? row->size : 0;
    return member;
  }
  const er::script::CFileObject& File(int n) const { return files_[n]; }
  const char* Path(int n) const { return paths_[n]; }

 private:
  er::script::CFileObject files_[N];
  char paths_[N][PathMax] = {};
  bool failSaid_[N] = {};
};
