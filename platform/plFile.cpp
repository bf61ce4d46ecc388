#include "platform/plFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

#include "platform/plHostFile.h"

namespace {

std::mutex gLock;  // guards the root, the reader set and the injections
std::string gRoot = ".";
std::set<PlFileReader*> gReaders;
std::map<std::string, int> gInjected;
uint64_t gBudget = 8ull << 20;

bool isDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Finds an entry of dir whose name equals name ignoring case. Several may:
// an entry that exists (a link that leads somewhere) wins over one that
// does not, the exact spelling over other spellings, and among equals the
// first name in byte order, so the choice never depends on the order the
// folder lists its entries in.
bool findNoCase(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  int best = -1;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
    const std::string candidate = e->d_name;
    const int rank = (exists(dir + "/" + candidate) ? 2 : 0) + (candidate == name ? 1 : 0);
    if (rank > best || (rank == best && candidate < found)) {
      best = rank;
      found = candidate;
    }
  }
  closedir(d);
  return best >= 0;
}

// True when a folder on the way to full cannot be listed or entered, so that
// a name in it could not be looked for.
bool folderDenied(const std::string& full) {
  for (size_t slash = full.find('/', 1); slash != std::string::npos; slash = full.find('/', slash + 1)) {
    const std::string dir = full.substr(0, slash);
    if (isDir(dir) && access(dir.c_str(), R_OK | X_OK) != 0 && errno == EACCES) return true;
  }
  return false;
}

}  // namespace

void plDataRootSet(const char* dir) {
  std::lock_guard<std::mutex> g(gLock);
  gRoot = (dir && *dir) ? dir : ".";
}

std::string plDataRoot() {
  std::lock_guard<std::mutex> g(gLock);
  return gRoot;
}

bool plPathNormalize(const char* path, std::string& out) {
  out.clear();
  if (!path || !*path) return false;
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p[0] == '/') return false;
  if (p.size() >= 2 && p[1] == ':') return false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string_view part(p.data() + start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out.append(part);
    }
    start = end + 1;
  }
  return !out.empty();
}

bool plPathResolve(const char* path, std::string& full) {
  std::string rel;
  if (!plPathNormalize(path, rel)) return false;
  std::string root = plDataRoot();
  full = root + "/" + rel;
  if (exists(full)) return true;
  // Walk folder by folder, taking the exact name when present, else a name
  // that differs only in case.
  std::string cur = root;
  size_t start = 0;
  while (start < rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    std::string part = rel.substr(start, end - start);
    std::string next = cur + "/" + part;
    std::string found;
    if (!exists(next) && isDir(cur) && findNoCase(cur, part, found)) next = cur + "/" + found;
    cur = next;
    start = end + 1;
  }
  if (exists(cur)) full = cur;
  return true;
}

int64_t plFileSize(const char* path, const char** why) {
  const char* unused = nullptr;
  const char*& problem = why ? *why : unused;
  problem = nullptr;
  std::string full;
  if (!plPathResolve(path, full)) {
    problem = "refused path";
    return -1;
  }
  struct stat st;
  if (stat(full.c_str(), &st) != 0) {
    const int e = errno;
    problem = e == ELOOP ? "too many links" : (e == EACCES || folderDenied(full)) ? "permission denied" : "no such file";
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    problem = "a directory, not a file";
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = "not a regular file";
    return -1;
  }
  if (access(full.c_str(), R_OK) != 0) {
    problem = "permission denied";
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

struct PlFileReader {
  PlReadStatus status = PlReadStatus::Stopped;
  FILE* file = nullptr;
  uint8_t* buffer = nullptr;
  uint64_t want = 0;
  uint64_t done = 0;
};

namespace {

// A data file, opened as every file the program is pointed at is: a named
// pipe or device put in the data folder is refused, never waited on.
FILE* openData(const std::string& full) {
  const int fd = plOpenFile(full, O_RDONLY);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

void closeFile(PlFileReader* r) {
  if (r->file) std::fclose(r->file);
  r->file = nullptr;
}

// Consumes one injected failure for path; true when this read must fail.
bool takeInjected(const std::string& rel) {
  auto it = gInjected.find(rel);
  if (it == gInjected.end()) return false;
  if (it->second > 0 && --it->second == 0) gInjected.erase(it);
  return true;
}

}  // namespace

PlFileReader* plReaderCreate() {
  auto* r = new PlFileReader;
  std::lock_guard<std::mutex> g(gLock);
  gReaders.insert(r);
  return r;
}

void plReaderDestroy(PlFileReader* r) {
  if (!r) return;
  {
    std::lock_guard<std::mutex> g(gLock);
    gReaders.erase(r);
  }
  closeFile(r);
  delete r;
}

void plReaderStart(PlFileReader* r, const char* path, void* buffer, uint64_t bytes) {
  closeFile(r);
  r->buffer = static_cast<uint8_t*>(buffer);
  r->want = bytes;
  r->done = 0;
  r->status = PlReadStatus::Error;
  std::string rel, full;
  if (!plPathNormalize(path, rel) || !plPathResolve(path, full)) return;
  {
    std::lock_guard<std::mutex> g(gLock);
    if (takeInjected(rel)) return;
  }
  r->file = openData(full);
  if (!r->file) return;
  r->status = PlReadStatus::Loading;
}

PlReadStatus plReaderStatus(const PlFileReader* r) {
  return r->status;
}

void plReaderStop(PlFileReader* r) {
  closeFile(r);
  r->status = PlReadStatus::Stopped;
}

void plFileServerStep() {
  std::set<PlFileReader*> readers;
  uint64_t budget;
  {
    std::lock_guard<std::mutex> g(gLock);
    readers = gReaders;
    budget = gBudget;
  }
  for (PlFileReader* r : readers) {
    if (r->status != PlReadStatus::Loading) continue;
    uint64_t chunk = r->want - r->done;
    if (chunk > budget) chunk = budget;
    size_t got = chunk ? std::fread(r->buffer + r->done, 1, chunk, r->file) : 0;
    r->done += got;
    if (got < chunk) {
      // The file ended early or the read failed: never report a short read as success.
      closeFile(r);
      r->status = PlReadStatus::Error;
    } else if (r->done == r->want) {
      closeFile(r);
      r->status = PlReadStatus::Complete;
    }
  }
}

void plFileSetStepBudget(uint64_t bytes) {
  std::lock_guard<std::mutex> g(gLock);
  gBudget = bytes ? bytes : 1;
}

void plFileInjectReadErrors(const char* path, int count) {
  std::string rel;
  if (!plPathNormalize(path, rel)) return;
  std::lock_guard<std::mutex> g(gLock);
  if (count == 0)
    gInjected.erase(rel);
  else
    gInjected[rel] = count;
}

bool plFileRead(const char* path, void* buffer, uint64_t bytes) {
  std::string rel, full;
  if (!plPathNormalize(path, rel) || !plPathResolve(path, full)) return false;
  {
    std::lock_guard<std::mutex> g(gLock);
    if (takeInjected(rel)) return false;
  }
  FILE* f = openData(full);
  if (!f) return false;
  size_t got = bytes ? std::fread(buffer, 1, bytes, f) : 0;
  std::fclose(f);
  return got == bytes;
}

bool plFileReadRange(const char* path, uint64_t offset, void* buffer, uint64_t bytes) {
  std::string rel, full;
  if (!plPathNormalize(path, rel) || !plPathResolve(path, full)) return false;
  {
    std::lock_guard<std::mutex> g(gLock);
    if (takeInjected(rel)) return false;
  }
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  FILE* f = openData(full);
  if (!f) return false;
  size_t got = 0;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && bytes) got = std::fread(buffer, 1, bytes, f);
  std::fclose(f);
  return got == bytes;
}
