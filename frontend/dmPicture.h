// The pictures of the front end's screens.
//
// A picture is a clip holder (ui/dmClipHolder.h) over one layout archive:
// entry 0 the layout, entry 1 its textures (dmLayoutTexArchive), N clip
// slots with enable flags. Its load step, ready test, release step and
// released test are the holder's (LoadStep, IsReady, ReleaseStep,
// IsReleased); the texture holder walks 2 (empty), 4 (loading), 8 (loaded),
// 16 (releasing), 32 (released). The option screens bind slot k to object k
// of the layout; the title binds slot k to track k (a plain track instance).
//
// A picture whose archive is missing or refused gives up (Failed, with one
// debug line) and counts as settled: its screen runs without it.
#pragma once
#include <cstdint>

#include "ui/dmClipHolder.h"

class dmPicture : public dmClipHolder {
 public:
  // objectTracks 1: slot k plays object k; 0: slot k plays track k.
  dmPicture(DM_LAYOUT_CLIP* clips, int32_t* enable, int32_t count, int32_t objectTracks)
      : dmClipHolder(clips, enable, count), objectTracks_(objectTracks) {}
  // Slot k: entry 0's layout, index k, the texture list when loaded, the
  // object-track flag of this picture; release-when-done stays as the
  // owner's clip sets made it (off for a slot no set binds).
  void Bind() override;
  // Ready, or given up for good.
  int Settled() const { return IsReady() || Failed() ? 1 : 0; }

 private:
  int32_t objectTracks_;
};

template <int N>
class dmPictureN : public dmPicture {
 public:
  explicit dmPictureN(int32_t objectTracks) : dmPicture(clips, enable, N, objectTracks) {}
  DM_LAYOUT_CLIP clips[N];
  int32_t enable[N];
};

// Destroys every slot's instance and rewinds it to time 0; layout and track
// stay bound.
void dmPictureClearInstances(dmClipHolder* picture);
// Rewinds one clip: time 0, instance destroyed (the clip stays bound).
void dmClipRewind(DM_LAYOUT_CLIP* clip);
// 1 when the clip has no instance or its instance has finished.
int dmClipFinished(const DM_LAYOUT_CLIP* clip);
// Evaluates the clip's instance at its time with its texture list (after
// node times were picked); nothing without an instance.
void dmClipEvaluate(DM_LAYOUT_CLIP* clip);

// The row of a six-language table (Japanese, English, French, Italian,
// German, Spanish) for a language index; any other index takes English.
inline const char* dmLanguagePath(const char* const (&table)[6], int language) {
  return table[(language >= 0 && language < 6) ? language : 1];
}
