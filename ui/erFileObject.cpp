#include "ui/erFileObject.h"

#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "shell/aoTexList.h"
#include "ui/erPollTask_local.h"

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
  task_ = erPollTaskStart(this, PollMain, PollEnd, kErPollUserB);
  if (!task_) {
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
    erPollTaskStop(task_);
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

int CFileObject::PollMain(KY_TCB* task) {
  if (CFileObject* self = erPollObject<CFileObject>(task)) self->Poll();
  return 0;
}

int CFileObject::PollEnd(KY_TCB* task) {
  if (CFileObject* self = erPollObject<CFileObject>(task)) self->task_ = nullptr;
  return 0;
}

void CFileObject::Fail(const char* why) {
  kyDebugPrintf("CFileObject: %s: %s\n", path_ ? path_ : "(no path)", why);
  erPollTaskStop(task_);
  // Nothing is held: owners may delete the object, and Release or Load
  // clears the failure.
  mode_ = (mode_ & kFileModeOpenBits) | kFileFailed;
  request_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}

void CFileObject::Poll() {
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
  erPollTaskStop(task_);
  mode_ |= kFileReady;
}

// ---------------------------------------------------------------------------
// Texture-list object.

CTexListObject::CTexListObject() = default;

CTexListObject::~CTexListObject() {
  erPollTaskStop(task_);
}

bool CTexListObject::StartPoll(KY_TASK_MAIN main) {
  task_ = erPollTaskStart(this, main, PollEnd, kErPollUserB);
  return task_ != nullptr;
}

bool CTexListObject::Load() {
  if (!IsReleased()) return false;
  aoTexListInit(&loader_, archive_);
  aoTexListLoad(&loader_);
  StartPoll(LoadMain);
  state_ = kTexListHeld;
  return true;
}

void CTexListObject::Release() {
  if (!IsReady()) return;
  aoTexListRelease(&loader_);
  erPollTaskStop(task_);
  StartPoll(ReleaseMain);
  state_ &= ~kTexListReady;
}

int CTexListObject::LoadMain(KY_TCB* task) {
  CTexListObject* self = erPollObject<CTexListObject>(task);
  if (!self) return 0;
  // An archive without a bundle gets no list and keeps loading.
  if (!self->loader_.texList) return 0;
  if (!aoTexListIsLoaded(&self->loader_)) return 0;
  self->state_ |= kTexListReady;
  erPollTaskStop(self->task_);
  return 0;
}

int CTexListObject::ReleaseMain(KY_TCB* task) {
  CTexListObject* self = erPollObject<CTexListObject>(task);
  if (!self || !aoTexListIsReleased(&self->loader_)) return 0;
  self->state_ &= ~kTexListHeld;
  erPollTaskStop(self->task_);
  return 0;
}

int CTexListObject::PollEnd(KY_TCB* task) {
  if (CTexListObject* self = erPollObject<CTexListObject>(task)) self->task_ = nullptr;
  return 0;
}

}  // namespace er::script
