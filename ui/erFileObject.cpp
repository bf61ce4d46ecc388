#include "ui/erFileObject.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "shell/aoTexList.h"

namespace er::script {

// ---------------------------------------------------------------------------
// File object.

CFileObject::CFileObject() = default;

CFileObject::~CFileObject() {
  Release();
}

bool CFileObject::Open(const char* path, uint32_t mode) {
  path_ = path;
  binderSlot_ = 0;
  destination_ = nullptr;
  mode_ = (mode_ & ~kFileModeOpenBits) | (mode & kFileModeOpenBits);
  return Load();
}

bool CFileObject::Load() {
  const uint32_t openBits = mode_ & kFileModeOpenBits;
  Release();
  mode_ = kFileHeld | openBits;
  if (!path_) {
    Fail("no path");
    return false;
  }
  // The heap mode applies to the requests made while it is set: this one only.
  if (openBits & kFileModeHeapHigh) kyFileSetHeapMode(1);
  KY_FILE_REQUEST* request = kyFileRequestTagged(binderSlot_, path_, destination_, nullptr);
  if (openBits & kFileModeHeapHigh) kyFileSetHeapMode(0);
  if (!request || request == kKyFileNoRequest) {
    Fail("the file loader took no request");
    return false;
  }
  request_ = request;
  if (!poll_.Start(this, &CFileObject::PollLoad)) {
    request_ = nullptr;
    kyFileRelease(request);
    Fail("no task to poll the load");
    return false;
  }
  return true;
}

void CFileObject::Release() {
  if (mode_ & kFileReady) {
    // A kept buffer belongs to whoever took Data() before.
    if (!(mode_ & kFileModeKeep)) kyHeapFree(data_);
    data_ = nullptr;
    size_ = 0;
    mode_ &= ~kFileReady;
  }
  if (mode_ & kFileHeld) {
    // A load in flight: stop polling and give the request (and any buffer
    // the loader allocated for it) back.
    poll_.End();
    if (request_) {
      KY_FILE_REQUEST* request = request_;
      request_ = nullptr;
      kyFileRelease(request);
    }
    data_ = nullptr;
    mode_ &= ~kFileHeld;
  }
  mode_ &= ~kFileFailed;
}

void CFileObject::Fail(const char* why) {
  kyDebugPrintf("CFileObject: %s: %s\n", path_ ? path_ : "(no path)", why);
  poll_.End();
  // Nothing is held: owners may delete the object, and Release or Load
  // clears the failure.
  mode_ = (mode_ & kFileModeOpenBits) | kFileFailed;
  request_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}

void CFileObject::PollLoad() {
  KY_FILE_REQUEST* request = request_;
  if (!request) return;
  if (request->state == kKyFileFailed) {
    // End the request at once so the loader's queue moves on.
    request_ = nullptr;
    kyFileRelease(request);
    Fail("the file could not be read");
    return;
  }
  if (request->state != kKyFileLoaded) return;

  // Take the buffer out of the request, so ending the request keeps it.
  void* buffer = request->buffer;
  const uint32_t size = request->fileSize;
  request->buffer = nullptr;
  request_ = nullptr;
  kyFileRelease(request);
  if (!buffer) {
    Fail("the loader handed back no data");
    return;
  }

  // Bytes 1 to 3 name the kind of a game data block; an archive relocates
  // its members too.
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  const bool archive = size >= 4 && std::memcmp(bytes + 1, "KYB", 3) == 0;
  const int relocated = archive ? kyArchiveRelocateAll(buffer, size) : kyDataRelocate(buffer, size);
  if (relocated < 0) {
    if (!(mode_ & kFileModeKeep)) kyHeapFree(buffer);
    Fail(archive ? "the archive is damaged" : "the data is damaged");
    return;
  }
  data_ = buffer;
  size_ = size;
  poll_.End();
  mode_ |= kFileReady;
}

// ---------------------------------------------------------------------------
// Texture-list object.

CTexListObject::CTexListObject() = default;

CTexListObject::~CTexListObject() = default;

bool CTexListObject::Load() {
  if (!IsReleased()) return false;
  aoTexListInit(&loader_, archive_);
  aoTexListLoad(&loader_);
  poll_.Start(this, &CTexListObject::PollLoad);
  state_ = kTexListHeld;
  return true;
}

void CTexListObject::Release() {
  if (!IsReady()) return;
  aoTexListRelease(&loader_);
  poll_.Start(this, &CTexListObject::PollRelease);
  state_ &= ~kTexListReady;
}

void CTexListObject::PollLoad() {
  if (!aoTexListIsSettled(&loader_)) return;
  poll_.End();
  // A list that could not start (no bundle, or a member that is no bundle)
  // is given up: the object is released again and its owner goes on
  // without it.
  if (!loader_.texList) {
    state_ &= ~kTexListHeld;
    return;
  }
  state_ |= kTexListReady;
}

void CTexListObject::PollRelease() {
  if (!aoTexListIsReleased(&loader_)) return;
  state_ &= ~kTexListHeld;
  poll_.End();
}

}  // namespace er::script
