/*
 * Loads a layout archive and its textures over many calls, binds the clips to them, draws and
 * advances the enabled ones, and takes it all down again. LoadStep works out where it is from the
 * archive buffer and the texture state, not from a step counter. ReleaseStep goes the other way,
 * clips, textures, then archive, because the clips point into the other two.
 */
#include "ui/dmClipHolder.h"

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "ui/dmArchivePoll.h"
#include "ui/dmPreload.h"

dmClipHolder::dmClipHolder(DM_LAYOUT_CLIP* clips, int32_t* enable, int32_t count)
    : clips_(clips), enable_(enable), count_(count) {
  dmTexHolderInit(&res_.holder);
  for (int i = 0; i < count_; ++i) {
    dmClipInit(&clips_[i]);
    enable_[i] = 0;
  }
}

dmClipHolder::~dmClipHolder() {
  // The texture archive object's own destructor then queues the release of
  // the texture list and frees the archive.
  for (int i = 0; i < count_; ++i) dmClipStop(&clips_[i]);
}

const DM_LAYOUT_FILE* dmClipHolder::Layout() const {
  const KY_ARCHIVE* archive = Archive();
  return archive ? static_cast<const DM_LAYOUT_FILE*>(kyArchiveEntry(archive, 0, nullptr)) : nullptr;
}

QX_TEXLIST* dmClipHolder::TexList() const {
  return res_.holder.state == kDmTexLoaded ? res_.holder.list.texList : nullptr;
}

void dmClipHolder::LoadStep(const char* path) {
  if (IsReady() || failed_) return;
  if (!res_.buffer) {
    const int got = dmArchiveHolderPoll(&res_, path);
    if (got < 0) failed_ = 1;  // the poll said why
    if (got <= 0) return;
    // Entry 0 is the layout the clips play (the player itself refuses one
    // that is no relocated "KYA" file).
    if (!Layout()) {
      kyDebugPrintf("%s has no layout: its pictures are not shown.\n", path);
      dmArchiveHolderFree(&res_);
      failed_ = 1;
    }
    return;
  }
  DM_TEX_HOLDER& tex = res_.holder;
  if (tex.state != kDmTexLoaded) {
    // Read before the load call, which may change the state. Only the call that begins the load
    // judges the bundle by the missing list; later calls just wait for kDmTexLoaded.
    const bool starting = tex.state == kDmTexEmpty || tex.state == kDmTexReleased;
    dmTexHolderLoad(&tex, dmLayoutTexArchive(Archive()));
    if (starting && !tex.list.texList) {
      // Without a usable texture bundle the textures would load for ever.
      kyDebugPrintf("%s has no usable texture bundle: its pictures are not shown.\n", path);
      // Back to empty, so IsReleased can hold once the archive is freed too.
      dmTexHolderInit(&tex);
      dmArchiveHolderFree(&res_);
      failed_ = 1;
      return;
    }
    if (tex.state != kDmTexLoaded) return;
  }
  // Also reached when the textures are loaded but a clip was stopped; the whole set is then bound
  // again.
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
  if (!res_.buffer || res_.holder.state != kDmTexLoaded) return 0;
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
  // Stopping clips uses up the call: with two active, the first call stops both and the second
  // begins the texture release.
  if (stopped) return;
  DM_TEX_HOLDER& tex = res_.holder;
  if (tex.state == kDmTexLoaded || tex.state == kDmTexReleasing) dmTexHolderRelease(&tex);
  // Tested after the release call, so a release that finishes at once frees the archive in the
  // same step.
  if (tex.state == kDmTexEmpty || tex.state == kDmTexReleased) dmArchiveHolderFree(&res_);
}

int dmClipHolder::IsReleased() const {
  for (int i = 0; i < count_; ++i) {
    if (dmClipActive(&clips_[i])) return 0;
  }
  const int32_t state = res_.holder.state;
  if (state != kDmTexEmpty && state != kDmTexReleased) return 0;
  return !res_.request && !res_.buffer ? 1 : 0;
}

void dmClipHolder::Collect(DM_CLIP_LIST* list) {
  for (int i = 0; i < count_; ++i) {
    // A bound clip stays out of the list until its owner sets the flag, which starts at 0.
    if (enable_[i] && dmClipActive(&clips_[i])) dmClipListAdd(list, &clips_[i]);
  }
}

void dmClipHolder::Draw() {
  DM_LAYOUT_CLIP* storage[kDmClipListCapacity];
  DM_CLIP_LIST list;
  dmClipListInit(&list, storage, kDmClipListCapacity);
  Collect(&list);
  const int32_t mode = dmLayoutCommandMode;
  dmLayoutCommandMode = 0;
  dmLayoutDrawPriority = kDmClipListDrawPriority;
  dmClipDrawList(&list);
  dmLayoutCommandMode = mode;
}

void dmClipHolder::Advance() {
  for (int i = 0; i < count_; ++i) {
    if (enable_[i]) dmClipAdvance(&clips_[i], 1);
  }
}
