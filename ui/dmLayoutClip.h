// Layout clips: the handle through which screens play one piece of a loaded
// "KYA" file (a track, or an object tree) with its own time, texture list
// and play-out rule. The clip makes its instance on demand from the layout
// player's pools, advances or seeks it, hides nodes and picks frames of
// sub-animations by track id, and may release its instance once it has
// played out. Clip lists draw several clips as one depth-sorted batch.
//
// An owner starts a clip by storing file, index, start time, texture list
// and the two flags; the instance is made by the first operation that needs
// it. Game thread only.
#pragma once
#include <cstdint>

#include "ui/dmLayout.h"

struct QX_TEXLIST;

struct DM_LAYOUT_CLIP {
  DM_LAYOUT_NODE* instance;    // made on demand; null until then and after a release
  const DM_LAYOUT_FILE* file;  // relocated; null: the clip is unset
  int32_t index;               // track index (object 0) or object index; -1: stopped
  QX_TEXLIST* texList;         // stored into dmLayoutTexList before each evaluation of this clip
  float time;                  // frames, the clip's own play time (not clamped)
  int32_t releaseWhenDone;     // non-zero: a finished instance is destroyed
  int32_t object;              // non-zero: an object tree without siblings; 0: a track instance
};

// The track id whose node and everything below it dmClipHideGroup hides.
constexpr uint32_t kDmClipGroupTrack = 18;

// A clip that has a file and an index other than -1.
inline bool dmClipActive(const DM_LAYOUT_CLIP* clip) {
  return clip->file && clip->index != -1;
}

// Inactive: no instance, no file, index -1, no texture list, time 0, release
// flag 0, object flag -1 (an object tree).
void dmClipInit(DM_LAYOUT_CLIP* clip);
// On an active clip: index -1, file and texture list null, the instance
// destroyed.
void dmClipStop(DM_LAYOUT_CLIP* clip);
// Makes the instance at the clip's time when it has none and evaluates it
// there. Exhausted pools leave it null.
void dmClipEnsure(DM_LAYOUT_CLIP* clip);
// time += dmLayoutSpeed * dt and the instance advances by dt; then a
// finished instance is released when the clip asks for it.
void dmClipAdvance(DM_LAYOUT_CLIP* clip, float dt);
// Seeks instance and clip to t (the tree is marked, not evaluated: the next
// advance shows it); then the release rule as for an advance.
void dmClipSetTime(DM_LAYOUT_CLIP* clip, float t);
// The first node showing track id gets time t, and its children follow;
// nothing is evaluated. Screens pick a frame of a sub-animation with it.
void dmClipSetNodeTime(DM_LAYOUT_CLIP* clip, uint32_t id, float t);
// Hides (hide non-zero) or shows the first node showing track id.
void dmClipShowNode(DM_LAYOUT_CLIP* clip, uint32_t id, int hide);
// Hides or shows the node of track kDmClipGroupTrack and every node below it.
void dmClipHideGroup(DM_LAYOUT_CLIP* clip, int hide);

// 1 for null; else 1 when dmLayoutIsDone holds for the node, its following
// siblings and all their descendants.
int dmLayoutTreeIsDone(const DM_LAYOUT_NODE* node);

// A list of clips to draw together. The owner provides the pointer array
// and its capacity.
struct DM_CLIP_LIST {
  int32_t count;
  int32_t capacity;
  DM_LAYOUT_CLIP** clips;
};
// An empty list over the owner's array of capacity pointers.
void dmClipListInit(DM_CLIP_LIST* list, DM_LAYOUT_CLIP** storage, int32_t capacity);
// Appends an active clip the list does not hold yet. Returns 1 when added,
// 0 when refused (inactive, already held, or the list is full).
int dmClipListAdd(DM_CLIP_LIST* list, DM_LAYOUT_CLIP* clip);
// Collects the instances of the listed active clips in list order, sorts
// them together by depth and submits them; the draw list is empty again
// afterwards. Returns the submit's result (0 when nothing was collected).
int dmClipDrawList(const DM_CLIP_LIST* list);
