// File and texture-list objects: three-part resource objects (Release,
// IsReady, IsReleased) over the file loader and the texture-list loader, for
// screens and scripts that must not block while their data loads.
//
// CFileObject loads one file (usually a "#KYB" archive) and relocates it in
// place; its release is immediate. A load that cannot finish (the loader
// reports the request failed, hands back no buffer, or the data refuses to be
// relocated) ends its request at once and leaves the object failed: nothing
// is held (IsReleased), it is not ready, and IsFailed says why. Release or a
// new Load clears the failure.
//
// CTexListObject builds the textures of the texture bundle inside an archive
// that is already in memory, and gives them back, each through render
// requests polled by a task.
#pragma once
#include <cstdint>

#include "framework/kyArchive.h"
#include "framework/kyFile.h"
#include "framework/kyTask.h"
#include "shell/aoTexList.h"
#include "ui/dmPart.h"

struct QX_TEXLIST;

namespace er::script {

// The file object's mode word.
enum : uint32_t {
  kFileModeHeapHigh = 0x1,  // load into heap placement mode 1
  kFileModeSpare = 0x2,     // kept with the mode, no effect on the load
  kFileModeKeep = 0x4,      // Release leaves the data allocated (its owner frees it)
  kFileModeOpenBits = 0x7,  // what Open and Load take over
  kFileHeld = 0x8,          // a load was started and nothing was given back yet
  kFileReady = 0x10,        // Data is the relocated file
  kFileFailed = 0x20,       // the last load failed; nothing is held
};

class CFileObject : public gm::CPart3 {
 public:
  CFileObject();
  // Releases first: the data is freed (unless kept), a load in flight ends.
  ~CFileObject() override;

  // Stores path (not copied: it must outlive the load), binder slot 0, no
  // destination, takes mode bits 0 to 2 and loads.
  bool Open(const char* path, uint32_t mode);
  // Releases whatever is held, then starts the file request and its polling
  // task. false (and failed) when the loader takes no request or no task can
  // be made; true otherwise.
  bool Load();
  // Immediate: frees the data (unless kept) or ends the load in flight, and
  // clears held, ready and failed.
  void Release() override;
  bool IsReady() const override { return (mode_ & kFileReady) != 0; }
  bool IsReleased() const override { return (mode_ & kFileHeld) == 0; }
  bool IsFailed() const { return (mode_ & kFileFailed) != 0; }
  // From now on Release leaves the data to its new owner (mode bit 2).
  void Keep() { mode_ |= kFileModeKeep; }

  // The relocated file when ready, else null.
  void* Data() const { return IsReady() ? data_ : nullptr; }
  // Bytes of the file when ready, else 0.
  uint32_t Size() const { return IsReady() ? size_ : 0; }
  uint32_t Mode() const { return mode_; }
  KY_TCB* PollTask() const { return poll_.Task(); }
  const KY_FILE_REQUEST* Request() const { return request_; }

 protected:
  // What subclasses set before Load.
  const char* path_ = nullptr;
  int32_t binderSlot_ = 0;
  void* destination_ = nullptr;  // null: the loader allocates the buffer

 private:
  void PollLoad();
  void Fail(const char* why);

  uint32_t mode_ = 0;
  KY_FILE_REQUEST* request_ = nullptr;  // while loading
  void* data_ = nullptr;                // once ready
  uint32_t size_ = 0;
  gm::CPollTask<CFileObject> poll_;
};

// The texture-list object's state word.
enum : uint32_t {
  kTexListHeld = 0x1,
  kTexListReady = 0x2,
};

class CTexListObject : public gm::CPart3 {
 public:
  CTexListObject();
  // Gives nothing back: its owner releases it and waits first.
  ~CTexListObject() override;

  // The relocated "#KYB" image that holds the bundle (not owned); set before Load.
  void SetArchive(const KY_ARCHIVE* archive) { archive_ = archive; }
  // When released: starts building the bundle's textures. Refused (false)
  // while anything is held.
  bool Load();
  // When ready: starts giving the textures back.
  void Release() override;
  bool IsReady() const override { return (state_ & kTexListReady) != 0; }
  bool IsReleased() const override { return (state_ & kTexListHeld) == 0; }

  // The list to draw with when ready, else null.
  QX_TEXLIST* TexList() const { return (state_ & kTexListReady) ? loader_.texList : nullptr; }
  uint32_t State() const { return state_; }
  KY_TCB* PollTask() const { return poll_.Task(); }

 private:
  void PollLoad();
  void PollRelease();

  uint32_t state_ = 0;
  const KY_ARCHIVE* archive_ = nullptr;
  AO_TEX_LIST loader_{nullptr, nullptr, -1, nullptr, nullptr, 0};
  gm::CPollTask<CTexListObject> poll_;
};

}  // namespace er::script
