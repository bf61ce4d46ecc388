#include "ui/dmClipHolder.h"

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyFile.h"
#include "framework/kyMalloc.h"
#include "ui/dmPreload.h"

dmClipHolder::dmClipHolder(DM_LAYOUT_CLIP* clips, int32_t* enable, int32_t count)
    : clips_(clips), enable_(enable), count_(count) {
  dmTexHolderInit(&tex_);
  for (int i = 0; i < count_; ++i) {
    dmClipInit(&clips_[i]);
    enable_[i] = 0;
  }
}

dmClipHolder::~dmClipHolder() {
  for (int i = 0; i < count_; ++i) dmClipStop(&clips_[i]);
  // Owners release and wait first; this only queues what is left.
  if (tex_.state == kDmTexLoaded) dmTexHolderRelease(&tex_);
  FreeArchive();
}

void dmClipHolder::FreeArchive() {
  if (request_) {
    kyFileRelease(request_);
    request_ = nullptr;
  }
  if (archive_) {
    kyHeapFree(archive_);
    archive_ = nullptr;
  }
}

const DM_LAYOUT_FILE* dmClipHolder::Layout() const {
  return archive_ ? static_cast<const DM_LAYOUT_FILE*>(kyArchiveEntry(archive_, 0, nullptr)) : nullptr;
}

QX_TEXLIST* dmClipHolder::TexList() const {
  return tex_.state == kDmTexLoaded ? tex_.list.texList : nullptr;
}

void dmClipHolder::LoadStep(const char* path) {
  if (IsReady() || failed_) return;
  if (!archive_) {
    if (!request_) {
      KY_FILE_REQUEST* req = kyFileRequest(path, nullptr, nullptr);
      // Every request in use: try again next frame.
      if (req != kKyFileNoRequest) request_ = req;
      return;
    }
    if (request_->state == kKyFileFailed) {
      kyDebugPrintf("%s could not be loaded: its pictures are not shown.\n", path);
      kyFileRelease(request_);
      request_ = nullptr;
      failed_ = 1;
      return;
    }
    if (request_->state != kKyFileLoaded) return;
    void* buffer = request_->buffer;
    const uint32_t size = request_->fileSize;
    request_->buffer = nullptr;
    kyFileRelease(request_);
    request_ = nullptr;
    // Entry 0 is the layout the clips play (the player itself refuses one
    // that is no relocated "KYA" file).
    if (kyArchiveRelocateAll(buffer, size) < 0 || !kyArchiveEntry(static_cast<KY_ARCHIVE*>(buffer), 0, nullptr)) {
      kyDebugPrintf("%s is not a usable archive: its pictures are not shown.\n", path);
      kyHeapFree(buffer);
      failed_ = 1;
      return;
    }
    archive_ = static_cast<KY_ARCHIVE*>(buffer);
    return;
  }
  if (tex_.state != kDmTexLoaded) {
    const bool starting = tex_.state == kDmTexEmpty || tex_.state == kDmTexReleased;
    dmTexHolderLoad(&tex_, archive_);
    if (starting && !tex_.list.texList) {
      // Without a usable texture bundle the textures would load for ever.
      kyDebugPrintf("%s has no usable texture bundle: its pictures are not shown.\n", path);
      dmTexHolderInit(&tex_);
      FreeArchive();
      failed_ = 1;
      return;
    }
    if (tex_.state != kDmTexLoaded) return;
  }
  Bind();
}

void dmClipHolder::Bind() {
  const DM_LAYOUT_FILE* layout = Layout();
  for (int i = 0; i < count_; ++i) {
    DM_LAYOUT_CLIP* c = &clips_[i];
    c->file = layout;
    c->index = i;
    c->texList = TexList();
    c->object = 1;
  }
}

int dmClipHolder::IsReady() const {
  if (!archive_ || tex_.state != kDmTexLoaded) return 0;
  for (int i = 0; i < count_; ++i) {
    if (!dmClipActive(&clips_[i])) return 0;
  }
  return 1;
}

void dmClipHolder::ReleaseStep() {
  bool stopped = false;
  for (int i = 0; i < count_; ++i) {
    if (dmClipActive(&clips_[i])) {
      dmClipStop(&clips_[i]);
      stopped = true;
    }
  }
  if (stopped) return;
  if (tex_.state == kDmTexLoaded || tex_.state == kDmTexReleasing) dmTexHolderRelease(&tex_);
  if (tex_.state == kDmTexEmpty || tex_.state == kDmTexReleased) FreeArchive();
}

int dmClipHolder::IsReleased() const {
  for (int i = 0; i < count_; ++i) {
    if (dmClipActive(&clips_[i])) return 0;
  }
  if (tex_.state != kDmTexEmpty && tex_.state != kDmTexReleased) return 0;
  return !request_ && !archive_ ? 1 : 0;
}

void dmClipHolder::Collect(DM_CLIP_LIST* list) {
  for (int i = 0; i < count_; ++i) {
    if (enable_[i] && dmClipActive(&clips_[i])) dmClipListAdd(list, &clips_[i]);
  }
}

void dmClipHolder::Draw() {
  DM_LAYOUT_CLIP* storage[kDmClipListCapacity];
  DM_CLIP_LIST list;
  dmClipListInit(&list, storage, kDmClipListCapacity);
  Collect(&list);
  const int32_t mode = dmLayoutCommandMode;
  const uint16_t priority = dmLayoutDrawPriority;
  dmLayoutCommandMode = 0;
  dmLayoutDrawPriority = kDmClipListDrawPriority;
  dmClipDrawList(&list);
  dmLayoutCommandMode = mode;
  dmLayoutDrawPriority = priority;
}

void dmClipHolder::Advance() {
  for (int i = 0; i < count_; ++i) {
    if (enable_[i]) dmClipAdvance(&clips_[i], 1);
  }
}
