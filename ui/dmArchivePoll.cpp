#include "ui/dmArchivePoll.h"

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyFileNames.h"
#include "framework/kyMalloc.h"

namespace {

// Starts the read or takes its buffer: 1 with the buffer and its size taken
// out of the released request, 0 while it runs, -1 when it could not start
// or failed (nothing kept).
int holderRead(dmTexArchive* holder, const char* path, void** buffer, uint32_t* size) {
  if (!holder->request) {
    KY_FILE_REQUEST* request = kyFileRequest(path, nullptr, nullptr);
    if (request == kKyFileNoRequest) {
      kyDebugPrintf("%s could not be requested.\n", path);
      return -1;
    }
    holder->request = request;
    return 0;
  }
  KY_FILE_REQUEST* request = holder->request;
  if (request->state == kKyFileFailed) {
    kyDebugPrintf("%s is missing.\n", path);
    kyFileRelease(request);
    holder->request = nullptr;
    return -1;
  }
  if (request->state != kKyFileLoaded) return 0;
  // The size is known only while the request is held.
  *buffer = request->buffer;
  *size = request->fileSize;
  request->buffer = nullptr;
  kyFileRelease(request);
  holder->request = nullptr;
  return 1;
}

}  // namespace

int dmArchiveHolderPollPlain(dmTexArchive* holder, const char* path) {
  if (holder->buffer) return 1;
  void* buffer = nullptr;
  uint32_t size = 0;
  const int r = holderRead(holder, path, &buffer, &size);
  if (r != 1) return r;
  holder->buffer = buffer;
  holder->size = size;
  kyFileNoteKept(buffer, size, path);
  return 1;
}

int dmArchiveHolderPoll(dmTexArchive* holder, const char* path) {
  if (holder->buffer) return 1;
  void* buffer = nullptr;
  uint32_t size = 0;
  const int r = holderRead(holder, path, &buffer, &size);
  if (r != 1) return r;
  const auto* header = static_cast<const KY_ARCHIVE*>(buffer);
  const bool archive = size >= sizeof(KY_ARCHIVE) && header->tag[0] == 'K' && header->tag[1] == 'Y' &&
                       header->tag[2] == 'B';
  if (!archive || kyDataRelocate(buffer, size) != 1) {
    kyDebugPrintf("%s is not a usable archive.\n", path);
    kyHeapFree(buffer);
    return -1;
  }
  holder->buffer = buffer;
  holder->size = size;
  // What readers refuse in it is said naming the file.
  kyFileNoteKept(buffer, size, path);
  return 1;
}
