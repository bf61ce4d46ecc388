/*
 * Serves whole-file loads from a fixed pool of request records, linked into a queue whose oldest
 * entry alone uses the single reader. Creating a request links it at the newest end and tries to
 * start the queue at once; after that kyFileUpdate polls the reader and moves the queue on. A
 * finished request leaves the queue but holds its pool record until it is released. kyFileLoad
 * uses neither queue nor pool and returns only when its read has ended.
 */
#include "framework/kyFile.h"

#include <cstring>
#include <vector>

#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "platform/plFile.h"

namespace {

struct Loader {
  bool up = false;
  std::vector<KY_FILE_REQUEST> pool;
  std::vector<KY_FILE_REQUEST*> freeStack;  // freeStack[freeIndex..] are free
  // Also the number of requests in use: creation takes the entry here and steps up, release steps
  // down and writes the record back, so records may return in any order.
  size_t freeIndex = 0;
  KY_FILE_REQUEST* newest = nullptr;
  KY_FILE_REQUEST* oldest = nullptr;  // the current request
  int heapMode = 0;
  bool quiet = false;
  int binderSlots = 0;
  PlFileReader* reader = nullptr;  // one reader for every asynchronous request
};

Loader gLoader;
// Kept outside Loader, so installed hooks survive kyFileSysTerm.
KY_FILE_HOOKS gFileHooks{};

void clearRequest(KY_FILE_REQUEST* r) {
  *r = KY_FILE_REQUEST{};
  r->ownsBuffer = 1;
  r->binder = -1;
}

// Checks the address range and that the pointer falls on the start of a record, before release
// reads any field through it.
bool fromPool(const KY_FILE_REQUEST* r) {
  const auto& pool = gLoader.pool;
  if (pool.empty() || r < pool.data() || r >= pool.data() + pool.size()) return false;
  return (reinterpret_cast<uintptr_t>(r) - reinterpret_cast<uintptr_t>(pool.data())) % sizeof(KY_FILE_REQUEST) == 0;
}

// Loaded and failed requests have left the queue.
bool queued(const KY_FILE_REQUEST* r) {
  return r->inUse && r->state != kKyFileLoaded && r->state != kKyFileFailed;
}

void link(KY_FILE_REQUEST* r) {
  r->newer = nullptr;
  r->older = gLoader.newest;
  if (gLoader.newest) gLoader.newest->newer = r;
  gLoader.newest = r;
  if (!gLoader.oldest) gLoader.oldest = r;
}

void unlinkRequest(KY_FILE_REQUEST* r) {
  if (r->newer) r->newer->older = r->older;
  else gLoader.newest = r->older;
  if (r->older) r->older->newer = r->newer;
  else gLoader.oldest = r->newer;
  r->newer = r->older = nullptr;
}

void dropOwnedBuffer(KY_FILE_REQUEST* r) {
  if (r->ownsBuffer && r->buffer) {
    kyHeapFree(r->buffer);
    r->buffer = nullptr;
  }
}

// The request cannot load: it leaves the queue so the ones behind it go on.
void fail(KY_FILE_REQUEST* r, const char* why) {
  if (!r->quiet) kyDebugPrintf("kyFile: \"%s\" failed: %s\n", r->path, why);
  r->failReason = why;
  // Only the oldest request can own the running read, so failing another one must not stop the
  // reader.
  if (gLoader.reader && r == gLoader.oldest) plReaderStop(gLoader.reader);
  dropOwnedBuffer(r);
  unlinkRequest(r);
  r->state = kKyFileFailed;
}

// Starts the oldest request when it waits. A request that cannot start fails
// and the next one is tried; a failed allocation leaves it waiting for the
// next step.
void startStep() {
  // Each failure unlinks the oldest request, so the loop meets the next one and ends at a started
  // load, a full heap or an empty queue.
  while (KY_FILE_REQUEST* r = gLoader.oldest) {
    // Creation calls this even while a load runs; that load must not be started again.
    if (r->state != kKyFileQueued) return;
    if (!gLoader.reader) {
      fail(r, "no reader");
      continue;
    }
    if (r->pathTooLong) {
      fail(r, "path longer than 57 characters");
      continue;
    }
    // Slots are never bound, so every binder finds files by path as the default does.
    const char* why = nullptr;
    const int64_t size = plFileSize(r->path, &why);
    if (size < 0) {
      fail(r, why ? why : "no such file");
      continue;
    }
    // Beyond this limit, rounding up to a whole sector would wrap around in 32 bits.
    if (size > int64_t{UINT32_MAX} - (kKyFileSector - 1)) {
      fail(r, "file too large");
      continue;
    }
    r->fileSize = static_cast<uint32_t>(size);
    // A file of 5000 bytes gives 7047 / 2048 = 3 sectors, a readSize of 6144 and 1144 bytes of
    // zeros at the end.
    r->sectors = (r->fileSize + kKyFileSector - 1) / kKyFileSector;
    r->readSize = r->sectors * kKyFileSector;
    if (!r->buffer) {
      r->buffer = kyHeapAlloc(r->readSize, r->heapMode);
      if (!r->buffer) return;  // the heap is full: try again next step
    }
    // The file's bytes are read; the rest of the rounded read is zeros.
    std::memset(static_cast<uint8_t*>(r->buffer) + r->fileSize, 0, r->readSize - r->fileSize);
    plReaderStart(gLoader.reader, r->path, r->buffer, r->fileSize);
    r->state = kKyFileLoading;
    return;
  }
}

int16_t readerState() {
  switch (plReaderStatus(gLoader.reader)) {
    case PlReadStatus::Stopped: return kKyFileStopped;
    case PlReadStatus::Loading: return kKyFileLoading;
    case PlReadStatus::Complete: return kKyFileLoaded;
    case PlReadStatus::Error: break;
  }
  // Matches no request state, so requestStep falls through to its retry path.
  return -1;
}

void requestStep() {
  KY_FILE_REQUEST* r = gLoader.oldest;
  if (!r) return;
  if (r->state == kKyFileQueued) {
    startStep();
    return;
  }
  const int16_t s = readerState();
  if (s == kKyFileStopped || s == kKyFileLoading) return;
  if (s == kKyFileLoaded) {
    r->loadedBytes += r->readSize;
    unlinkRequest(r);
    r->state = kKyFileLoaded;
    // The next request starts in the same step, so the reader does not idle for a frame.
    startStep();
    return;
  }
  // A read error: retried from the start at the next step, a few times.
  plReaderStop(gLoader.reader);
  // With three retries allowed, the fourth read error fails the request.
  if (++r->readErrors > kKyFileReadRetries) {
    fail(r, "read error");
    startStep();
    return;
  }
  kyDebugPrintf("kyFile: \"%s\": read error, retrying\n", r->path);
  // The next start allocates again; a caller's own buffer stays in place and is reused.
  dropOwnedBuffer(r);
  r->state = kKyFileQueued;
}

KY_FILE_REQUEST* createRequest(int32_t binder, const char* path, void* buffer) {
  Loader& L = gLoader;
  if (!L.up || L.freeIndex >= L.freeStack.size()) return kKyFileNoRequest;
  KY_FILE_REQUEST* r = L.freeStack[L.freeIndex++];
  clearRequest(r);
  r->inUse = true;
  r->ownsBuffer = buffer == nullptr;
  r->heapMode = static_cast<uint8_t>(L.heapMode);
  r->quiet = L.quiet ? 1 : 0;
  r->binder = binder;
  r->buffer = buffer;
  if (!path) path = "";
  const size_t len = std::strlen(path);
  r->pathTooLong = len > kKyFilePathMax;
  // clearRequest zeroed the path, so the copy stays terminated even at 57 characters. An over-long
  // path is cut here, and startStep fails it before the cut name is looked up.
  for (size_t i = 0; i < kKyFilePathMax && i < len; ++i) r->path[i] = path[i] == '\\' ? '/' : path[i];
  link(r);
  // With nothing ahead of it, a request for a missing file may already be in kKyFileFailed when
  // the caller gets it.
  startStep();
  return r;
}

}  // namespace

void kyFileSetHooks(const KY_FILE_HOOKS& hooks) {
  gFileHooks = hooks;
}

const KY_FILE_HOOKS& kyFileHooks() { return gFileHooks; }

void kyFileSysInit(uint32_t, int requestCount, int, int binderSlotCount) {
  Loader& L = gLoader;
  if (L.up) return;
  if (requestCount < 1) requestCount = 1;
  if (binderSlotCount < 1) binderSlotCount = 1;
  // The free stack and the queue hold pointers into the pool, so it must not be resized while the
  // loader is up.
  L.pool.assign(static_cast<size_t>(requestCount), KY_FILE_REQUEST{});
  L.freeStack.clear();
  for (KY_FILE_REQUEST& r : L.pool) {
    clearRequest(&r);
    L.freeStack.push_back(&r);
  }
  L.freeIndex = 0;
  L.newest = L.oldest = nullptr;
  L.heapMode = 0;
  L.binderSlots = binderSlotCount;
  L.reader = plReaderCreate();
  L.up = true;
}

void kyFileSysTerm() {
  Loader& L = gLoader;
  if (!L.up) return;
  // Must come before the reader is destroyed, since releasing a loading request stops the reader.
  kyFileReleaseAll();
  plReaderDestroy(L.reader);
  L = Loader{};
}

void kyFileSetHeapMode(int mode) {
  gLoader.heapMode = mode & 3;
}

void kyFileSetQuiet(int on) {
  gLoader.quiet = on != 0;
}

KY_FILE_REQUEST* kyFileRequest(const char* path, void* buffer, const void*) {
  return createRequest(-1, path, buffer);
}

KY_FILE_REQUEST* kyFileRequestTagged(int binderSlot, const char* path, void* buffer, const void*) {
  // Slot 2 gives 2 * 65536 + 65535 = 196607; the unsigned arithmetic keeps large slots from
  // overflowing a signed int.
  return createRequest(static_cast<int32_t>(static_cast<uint32_t>(binderSlot) * 65536u + 0xFFFFu), path, buffer);
}

void kyFileRelease(KY_FILE_REQUEST* r, int) {
  Loader& L = gLoader;
  if (!r || r == kKyFileNoRequest || !fromPool(r) || !r->inUse) return;
  if (queued(r)) {
    if (r == L.oldest && r->state == kKyFileLoading) plReaderStop(L.reader);
    // Nothing is started here: the next request in line waits for the next kyFileUpdate or a new
    // request.
    unlinkRequest(r);
  }
  dropOwnedBuffer(r);
  clearRequest(r);
  L.freeStack[--L.freeIndex] = r;
}

void kyFileReleaseAll() {
  for (KY_FILE_REQUEST& r : gLoader.pool)
    if (r.inUse) kyFileRelease(&r);
}

void kyFileUpdate() {
  if (!gLoader.up) return;
  plFileServerStep();
  if (gFileHooks.soundStep) gFileHooks.soundStep();
  requestStep();
}

uint32_t kyFileLoad(const char* path, void** buffer, uint32_t flags) {
  if (!path || !buffer) return 0;
  const int64_t size = plFileSize(path);
  // Missing and empty files both end here, before any allocation, leaving *buffer as it was.
  if (size <= 0 || size > int64_t{UINT32_MAX}) return 0;
  const auto bytes = static_cast<uint32_t>(size);
  const bool aligned = (flags & kKyFileLoadAligned) != 0;
  void* allocated = nullptr;
  if (!*buffer) {
    allocated = aligned ? kyAlignedAlloc(bytes) : kyHeapAlloc(bytes, static_cast<int>(flags & 3));
    if (!allocated) return 0;
    *buffer = allocated;
  }
  // Reads the exact size with no rounding to sectors, so a caller's buffer needs only the file's
  // own bytes.
  if (plFileRead(path, *buffer, bytes)) return bytes;
  kyDebugPrintf("kyFile: loading \"%s\" failed\n", path);
  if (allocated) {
    if (aligned) kyAlignedFree(allocated);
    else kyHeapFree(allocated);
    *buffer = nullptr;
  }
  return 0;
}
