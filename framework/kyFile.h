// The file loader: a queue of asynchronous whole-file loads served one at a
// time in the order of creation and advanced once a frame by kyFileUpdate,
// and a synchronous kyFileLoad. Both read through platform/plFile.h. Buffers
// the loader allocates come from the framework heap (they lie in the data
// region, so the data may be relocated in place).
//
// A request that cannot load (missing file, refused or over-long path, a read
// error that persists) ends in kKyFileFailed and leaves the queue, so the
// requests behind it go on; its owner sees the failure and releases it.
#pragma once
#include <cstdint>

// Request states; owners poll for kKyFileLoaded and kKyFileFailed.
inline constexpr int16_t kKyFileQueued = 0;   // waiting; also after a read error, to retry
inline constexpr int16_t kKyFileStopped = 1;  // the reader reports stopped
inline constexpr int16_t kKyFileLoading = 2;
inline constexpr int16_t kKyFileLoaded = 3;   // out of the queue; the buffer holds the file
inline constexpr int16_t kKyFileFailed = 5;   // out of the queue; nothing loaded

// Reads are whole multiples of this.
inline constexpr uint32_t kKyFileSector = 2048;
// Longest path a request takes; a longer one fails the request.
inline constexpr uint32_t kKyFilePathMax = 57;
// Read errors a request retries before it fails.
inline constexpr int kKyFileReadRetries = 3;
// kyFileLoad flag: allocate with kyAlignedAlloc (freed with kyAlignedFree)
// instead of the framework heap. Bits 0 and 1 are the heap mode.
inline constexpr uint32_t kKyFileLoadAligned = 0x10;

struct KY_FILE_REQUEST {
  uint8_t kind;        // 0: a file load (the only kind)
  uint8_t ownsBuffer;  // 1: the loader allocated the buffer and frees it on release
  uint8_t heapMode;    // placement mode of an allocated buffer (0 to 3)
  uint8_t quiet;       // 1: a failure is the caller's to report (kyFileSetQuiet)
  int16_t state;                  // kKyFile...
  char path[kKyFilePathMax + 1];  // relative to the data root, "\\" turned into "/"
  void* fileRecord;               // always null
  int32_t binder;                 // -1 default; else slot * 65536 + 0xFFFF
  uint32_t readSize;              // file size rounded up to kKyFileSector
  uint32_t sectors;               // readSize / kKyFileSector
  uint32_t loadedBytes;           // readSize once loaded, else 0
  void* buffer;                   // destination: the caller's, or allocated (readSize bytes)
  KY_FILE_REQUEST* newer;         // queue links
  KY_FILE_REQUEST* older;
  // Loader bookkeeping.
  uint32_t fileSize;  // bytes of the file itself; the rest of readSize is zeros
  uint8_t readErrors;
  bool inUse;
  bool pathTooLong;
  const char* failReason;  // why a failed request failed (a static string), else null
};

// What kyFileRequest returns when every request is in use (not null).
inline KY_FILE_REQUEST* const kKyFileNoRequest = reinterpret_cast<KY_FILE_REQUEST*>(intptr_t{-1});

// Calls the loader makes upward; installed by the sound system at start-up.
struct KY_FILE_HOOKS {
  // Runs once per kyFileUpdate, between the file server step and the request
  // step (the sound system's step). Null: nothing.
  void (*soundStep)();
};
// Copies the hooks; a null slot does nothing.
void kyFileSetHooks(const KY_FILE_HOOKS& hooks);
const KY_FILE_HOOKS& kyFileHooks();

// Start-up: counts below 1 are taken as 1 (start-up passes 0, 128, 128, 4).
// File records are not used. Does nothing when the loader is already up.
void kyFileSysInit(uint32_t flags, int requestCount, int fileRecordCount, int binderSlotCount);
// Releases every request in use and takes the loader down.
void kyFileSysTerm();
// Heap mode (mode & 3) of the buffers of requests made after it.
void kyFileSetHeapMode(int mode);
// On: requests made after it fail without a line of their own, because
// their caller reports its failed files together (failReason says why).
void kyFileSetQuiet(int on);

// Queues a load of path into buffer (null: the loader allocates readSize
// bytes; a caller's buffer must hold readSize bytes). fileRecord is ignored.
// Starts the load at once when the queue is idle. Returns kKyFileNoRequest
// when every request is in use or the loader is not up.
KY_FILE_REQUEST* kyFileRequest(const char* path, void* buffer, const void* fileRecord);
// The same through a binder slot (slots are never bound: loads as the default).
KY_FILE_REQUEST* kyFileRequestTagged(int binderSlot, const char* path, void* buffer,
                                     const void* fileRecord);
// Ends a request in any state: stops its load, frees a buffer the loader
// allocated and that is still in the request, and returns it to the pool. A
// caller that keeps the data takes the buffer and nulls it first; the buffer
// is then the caller's, freed with kyHeapFree. Null, kKyFileNoRequest and
// requests not in use are ignored.
void kyFileRelease(KY_FILE_REQUEST* request, int unused = 0);
void kyFileReleaseAll();
// The loader's frame step: the file server step, the sound hook, then the
// request step. Does nothing before kyFileSysInit.
void kyFileUpdate();

// Loads a whole file at once. With *buffer null it allocates the file's size
// (kKyFileLoadAligned: kyAlignedAlloc; else the framework heap in mode
// flags & 3) and stores it into *buffer; else it reads into *buffer. Returns
// the bytes read; 0 on failure (an allocated buffer is freed and *buffer
// nulled) and for an empty file (nothing allocated).
uint32_t kyFileLoad(const char* path, void** buffer, uint32_t flags);
