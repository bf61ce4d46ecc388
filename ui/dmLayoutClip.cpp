/*
 * Plays one track or object instance per clip and draws lists of clips. dmClipEnsure makes the
 * instance from the clip's file, index and time when it is needed, and it may be released once
 * played out, so the clip's own time carries playback on. Clips share the global dmLayoutTexList,
 * so each sets it before evaluating. dmClipDrawList collects the existing instances, sorts them
 * together and submits them.
 */
#include "ui/dmLayoutClip.h"

namespace {

// The release rule: an instance that has played out is given back to the
// pools. File and index stay, so the clip stays active and the next advance
// makes the instance again past its end (and releases it again).
void releaseIfDone(DM_LAYOUT_CLIP* clip) {
  if (!clip->releaseWhenDone || !clip->instance) return;
  // An object clip waits for its whole tree, a track clip only for its own segment.
  const int done = clip->object ? dmLayoutTreeIsDone(clip->instance) : dmLayoutIsDone(clip->instance);
  if (!done) return;
  dmLayoutDestroy(clip->instance);
  clip->instance = nullptr;
}

void setHiddenBelow(DM_LAYOUT_NODE* node, int hide) {
  for (; node; node = node->sibling) {
    if (hide)
      node->flags |= kDmNodeHidden;
    else
      node->flags &= ~kDmNodeHidden;
    setHiddenBelow(node->child, hide);
  }
}

DM_LAYOUT_NODE* ensuredNode(DM_LAYOUT_CLIP* clip, uint32_t id) {
  if (!dmClipActive(clip)) return nullptr;
  dmClipEnsure(clip);
  return clip->instance ? dmLayoutFindNode(clip->instance, id) : nullptr;
}

}  // namespace

// Overwrites the instance pointer without destroying the instance, so a clip that still plays
// needs dmClipStop first.
void dmClipInit(DM_LAYOUT_CLIP* clip) {
  *clip = DM_LAYOUT_CLIP{nullptr, nullptr, -1, nullptr, 0.0f, 0, -1};
}

void dmClipStop(DM_LAYOUT_CLIP* clip) {
  if (!dmClipActive(clip)) return;
  clip->index = -1;
  clip->file = nullptr;
  clip->texList = nullptr;
  if (clip->instance) dmLayoutDestroy(clip->instance);
  clip->instance = nullptr;
}

void dmClipEnsure(DM_LAYOUT_CLIP* clip) {
  if (!dmClipActive(clip) || clip->instance) return;
  clip->instance = clip->object ? dmLayoutCreateObjEx(clip->file, clip->index, clip->time, 0)
                                : dmLayoutCreate(clip->file, clip->index, clip->time);
  if (!clip->instance) return;
  dmLayoutTexList = clip->texList;
  // Creation leaves the texture list out; advancing by 0 evaluates the new nodes with it.
  dmLayoutAdvance(clip->instance, 0.0f);
}

void dmClipAdvance(DM_LAYOUT_CLIP* clip, float dt) {
  if (!dmClipActive(clip)) return;
  dmClipEnsure(clip);
  dmLayoutTexList = clip->texList;
  // Moved after dmClipEnsure so the step counts once: at time 10 with a step of 1, a new instance
  // is made at 10 and then advanced to 11, matching the clip.
  clip->time = dmLayoutSpeed * dt + clip->time;
  if (!clip->instance) return;
  dmLayoutAdvance(clip->instance, dt);
  releaseIfDone(clip);
}

void dmClipSetTime(DM_LAYOUT_CLIP* clip, float t) {
  if (!dmClipActive(clip)) return;
  dmClipEnsure(clip);
  clip->time = t;
  if (!clip->instance) return;
  dmLayoutSetTime(clip->instance, t);
  releaseIfDone(clip);
}

void dmClipSetNodeTime(DM_LAYOUT_CLIP* clip, uint32_t id, float t) {
  DM_LAYOUT_NODE* node = ensuredNode(clip, id);
  if (!node) return;
  // On a descendant of the root this lasts until the next dmClipAdvance, which hands the root's
  // time down again.
  node->time = t;
  node->flags |= kDmNodeTimeChanged;
  if (node->child) dmLayoutSetTime(node->child, t);
}

// Non-zero hides, in spite of the name, and the children are still collected. The bit is lost when
// the instance is released.
void dmClipShowNode(DM_LAYOUT_CLIP* clip, uint32_t id, int hide) {
  DM_LAYOUT_NODE* node = ensuredNode(clip, id);
  if (!node) return;
  if (hide)
    node->flags |= kDmNodeHidden;
  else
    node->flags &= ~kDmNodeHidden;
}

void dmClipHideGroup(DM_LAYOUT_CLIP* clip, int hide) {
  DM_LAYOUT_NODE* node = ensuredNode(clip, kDmClipGroupTrack);
  if (!node) return;
  if (hide)
    node->flags |= kDmNodeHidden;
  else
    node->flags &= ~kDmNodeHidden;
  setHiddenBelow(node->child, hide);
}

int dmLayoutTreeIsDone(const DM_LAYOUT_NODE* node) {
  for (; node; node = node->sibling) {
    if (!dmLayoutIsDone(node) || !dmLayoutTreeIsDone(node->child)) return 0;
  }
  return 1;
}

void dmClipListInit(DM_CLIP_LIST* list, DM_LAYOUT_CLIP** storage, int32_t capacity) {
  list->count = 0;
  // Null storage gets capacity 0, so dmClipListAdd refuses every clip.
  list->capacity = storage && capacity > 0 ? capacity : 0;
  list->clips = storage;
}

int dmClipListAdd(DM_CLIP_LIST* list, DM_LAYOUT_CLIP* clip) {
  if (!clip || !dmClipActive(clip)) return 0;
  // A clip listed twice would have its items collected and drawn twice.
  for (int32_t i = 0; i < list->count; ++i)
    if (list->clips[i] == clip) return 0;
  // A full list refuses the clip rather than writing past its owner's array.
  if (list->count >= list->capacity) return 0;
  list->clips[list->count++] = clip;
  return 1;
}

int dmClipDrawList(const DM_CLIP_LIST* list) {
  dmLayoutDrawCount = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    const DM_LAYOUT_CLIP* clip = list->clips[i];
    if (dmClipActive(clip) && clip->instance) dmLayoutCollect(clip->instance);
  }
  dmLayoutSortDrawList();
  const int result = dmLayoutSubmit();
  dmLayoutDrawCount = 0;
  return result;
}
