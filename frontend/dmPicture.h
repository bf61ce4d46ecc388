// The pictures of the front end's screens and what their rows share.
//
// A picture is a clip holder (ui/dmClipHolder.h) over one layout archive:
// entry 0 the layout, entry 1 its texture bundle, N clip slots with enable
// flags. Its load step, ready test, release step and released test are the
// holder's (LoadStep, IsReady, ReleaseStep, IsReleased); the texture holder
// walks 2 (empty), 4 (loading), 8 (loaded), 16 (releasing), 32 (released).
// The option screens bind slot k to object k of the layout; the title binds
// slot k to track k (a plain track instance).
//
// A picture whose archive is missing or refused gives up (Failed, with one
// debug line) and counts as settled: its screen runs without it.
#pragma once
#include <cstdint>

#include "ui/dmClipHolder.h"
#include "ui/dmMenuInput.h"

class dmPicture : public dmClipHolder {
 public:
  // objectTracks 1: slot k plays object k; 0: slot k plays track k.
  dmPicture(DM_LAYOUT_CLIP* clips, int32_t* enable, int32_t count, int32_t objectTracks)
      : dmClipHolder(clips, enable, count), objectTracks_(objectTracks) {}
  // Slot k: entry 0's layout, index k, the texture list when loaded, the
  // object-track flag of this picture, release-when-done off.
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

// --- rows -----------------------------------------------------------------------

// A row or page of a screen: its animation sets (select, deselect, open,
// close, ...) and the one playing now (-1 none).
template <int N>
struct DM_MENU_ROW_N {
  DM_CLIP_SET sets[N];
  int32_t current = -1;
};
struct DM_MENU_ROW_VIEW {
  DM_CLIP_SET* sets;
  int32_t count;
  int32_t* current;
};
template <int N>
DM_MENU_ROW_VIEW dmMenuRowView(DM_MENU_ROW_N<N>* row) {
  return DM_MENU_ROW_VIEW{row->sets, N, &row->current};
}

// Makes set `state` current: the clips of the set playing now lose their
// instances; the new set (unless -1 or out of range) starts at time 0.
void dmMenuRowSetState(DM_MENU_ROW_VIEW row, int32_t state);
// Advances the current set by dt.
void dmMenuRowAdvance(DM_MENU_ROW_VIEW row, float dt);
// 1 when no set plays or every clip of the current set has finished (a
// clip without an instance has).
int dmMenuRowDone(DM_MENU_ROW_VIEW row);
// Appends the current set's clips to the list.
void dmMenuRowCollect(DM_MENU_ROW_VIEW row, DM_CLIP_LIST* list);

// --- cursor movement ---------------------------------------------------------------

// The pressed buttons or directions of the menu's player (as
// dmMenuPadPressed chooses the player); 0 while the input is inactive.
uint16_t dmMenuPadPressedAny(const DM_MENU_INPUT* input);
// The row a vertical list of n rows moves to from row c: down (auto-repeat)
// goes on and wraps to the first row, up goes back and wraps to the last;
// the wrap is made only on a fresh press, so a held button stops at the end.
int dmMenuRowMove(const DM_MENU_INPUT* input, int c, int n);
