// Clip holders: one layout archive ("#KYB": entry 0 a "KYA" layout, entry 1
// an archive of the texture bundle of its pictures and their textures, or
// the bundle and textures kept in the layout archive itself:
// dmLayoutTexArchive) loaded, relocated and registered step by step, with a fixed number of clips of which clip n plays object n of
// the layout. The menu kit, the notice picture and the fixed loading screen
// each keep one.
//
// The archive and its texture list are kept in a texture archive object
// (ui/dmTexHolder.h), read with dmArchiveHolderPoll. Callers step LoadStep
// every frame until IsReady, and ReleaseStep every frame until IsReleased.
// An archive that is missing, unusable, without its layout or without a
// usable texture bundle is given up for good (Failed, with a debug
// message): later load steps do nothing, so it costs no read per frame.
//
// Game thread only; the texture list is made and released through render
// requests.
#pragma once
#include <cstdint>

#include "ui/dmLayoutClip.h"
#include "ui/dmTexHolder.h"


class dmClipHolder {
 public:
  // Over the owner's arrays of count clips and enable flags: clips stopped,
  // flags 0, no archive, texture holder empty.
  dmClipHolder(DM_LAYOUT_CLIP* clips, int32_t* enable, int32_t count);
  // Stops the clips, queues the texture list's release without waiting and
  // frees the archive (owners release first when they can wait).
  virtual ~dmClipHolder();
  dmClipHolder(const dmClipHolder&) = delete;
  dmClipHolder& operator=(const dmClipHolder&) = delete;

  // Appends every clip that is active, enabled and not in the list yet.
  virtual void Collect(DM_CLIP_LIST* list);
  // Draws the enabled clips as one batch with command mode 0 (restored
  // afterwards) at layout draw priority 0x3000 (which stays set).
  virtual void Draw();
  // Advances every enabled clip by one frame.
  virtual void Advance();
  // Clip i: entry 0's layout, index i, the texture list when loaded, object 1.
  virtual void Bind();

  // One load step of the archive at path (see above).
  void LoadStep(const char* path);
  // Archive present, texture list loaded and every clip bound.
  int IsReady() const;
  // Stops the active clips (and nothing else this step); else steps the
  // texture list's release, and once it is released (or was never made)
  // frees the archive.
  void ReleaseStep();
  // No active clip, texture list empty or released, no pending read, no archive.
  int IsReleased() const;
  // The read failed or the archive was refused; nothing more will load.
  int Failed() const { return failed_; }
  // 1 while the archive's read is pending.
  int Loading() const { return res_.request ? 1 : 0; }

  int32_t Count() const { return count_; }
  DM_LAYOUT_CLIP* Clip(int i) const { return (i >= 0 && i < count_) ? &clips_[i] : nullptr; }
  int32_t& Enable(int i) { return enable_[i]; }
  const KY_ARCHIVE* Archive() const { return static_cast<const KY_ARCHIVE*>(res_.buffer); }
  // Entry 0 of the archive as a layout; null without an archive.
  const DM_LAYOUT_FILE* Layout() const;
  // The texture list while loaded, else null.
  QX_TEXLIST* TexList() const;
  const DM_TEX_HOLDER& Textures() const { return res_.holder; }

 private:
  dmTexArchive res_;  // the archive holder and the texture holder
  int32_t failed_ = 0;
  DM_LAYOUT_CLIP* clips_;
  int32_t* enable_;
  int32_t count_;
};

// A clip holder with its own arrays of N clips.
template <int N>
class dmClipHolderN : public dmClipHolder {
 public:
  dmClipHolderN() : dmClipHolder(clips, enable, N) {}
  DM_LAYOUT_CLIP clips[N];
  int32_t enable[N];
};
