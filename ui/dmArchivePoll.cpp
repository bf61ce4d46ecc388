#include "ui/dmArchivePoll.h"

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"

int dmArchiveHolderPoll(dmTexArchive* holder, const char* path) {
  if (holder->buffer) return 1;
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
  // The size is known only while the request is held: relocate before it goes.
  void* buffer = request->buffer;
  const uint32_t size = request->fileSize;
  request->buffer = nullptr;
  kyFileRelease(request);
  holder->request = nullptr;
  const auto* header = static_cast<const KY_ARCHIVE*>(buffer);
  const bool archive = size >= sizeof(KY_ARCHIVE) && header->tag[0] == 'K' && header->tag[1] == 'Y' &&
                       header->tag[2] == 'B';
  if (!archive || kyDataRelocate(buffer, size) != 1) {
    kyDebugPrintf("%s is not a usable archive.\n", path);
    kyHeapFree(buffer);
    return -1;
  }
  holder->buffer = buffer;
  return 1;
}
