/*
 * Builds layout objects from descriptor rows and gives the panels small helpers to steer them
 * afterwards. A build looks up the layout file and texture view, fills the object, restarts it and
 * then sets its shown and running flags. The find helpers return null for an object without a
 * tree, and the node helpers accept that null, so callers can chain them unchecked.
 */
#include "frontend/worldmap/dmMapNodeDesc.h"

#include "frontend/worldmap/dmWorldMapAssets.h"

using er::script::CLayoutObject;

// Each view is reset and merely points at a list owned elsewhere, so the lists must outlive it.
// With null lists, all views become empty.
void dmMapTexViews::Set(const dmWorldMapTexLists* lists) {
  for (int n = 0; n < kDmMapTexViewCount; ++n) {
    views[n] = DM_TEX_HOLDER{};
    views[n].list.job = -1;
    views[n].list.texList = lists ? lists->TexList(n) : nullptr;
    views[n].state = views[n].list.texList ? int32_t{kDmTexLoaded} : int32_t{kDmTexEmpty};
  }
}

DM_TEX_HOLDER* dmMapTexViews::View(int n) {
  if (n < 0 || n >= kDmMapTexViewCount || !views[n].list.texList) return nullptr;
  // The pointer leads into this struct, so the struct must outlive the objects that draw with it.
  return &views[n];
}

bool dmMapNodeBuildClip(CLayoutObject& object, const DM_MAP_NODE_DESC& desc, int32_t clip,
                        const dmWorldMapAssets* assets, dmMapTexViews* views) {
  if (clip < 0) return false;
  const auto* file = static_cast<const DM_LAYOUT_FILE*>(assets ? assets->Resource(desc.resource) : nullptr);
  if (!file) return false;
  object.file = file;
  object.clip = clip;
  object.startTime = 0.0f;
  // Assignment drops flags left from an earlier use, so callers add their own flags after the
  // build.
  object.flags = desc.objectTrack ? uint32_t{er::script::kLayoutObjectTrack} : 0u;
  object.holder = views ? views->View(desc.texList) : nullptr;
  if (!object.Restart()) return false;
  dmMapObjShow(object, desc.shown == 1, desc.running == 1);
  return true;
}

bool dmMapNodeBuildStandard(CLayoutObject& object, const DM_MAP_NODE_DESC& desc, const dmWorldMapAssets* assets,
                            dmMapTexViews* views) {
  return dmMapNodeBuildClip(object, desc, desc.clip, assets, views);
}

DM_LAYOUT_NODE* dmMapFindNode(const CLayoutObject& object, uint32_t id) {
  return object.Tree() ? dmLayoutFindNode(object.Tree(), id) : nullptr;
}

DM_LAYOUT_NODE* dmMapFindObjNode(const CLayoutObject& object, uint32_t id) {
  return object.Tree() ? dmLayoutFindObjNode(object.Tree(), id) : nullptr;
}

void dmMapNodeTime(DM_LAYOUT_NODE* node, float time) {
  if (!node) return;
  node->time = time;
  node->flags |= kDmNodeTimeChanged;
  // The children get the same time, so the whole picture below the node moves to that frame.
  if (node->child) dmLayoutSetTime(node->child, time);
}

void dmMapNodeShow(DM_LAYOUT_NODE* node, bool shown) {
  if (!node) return;
  if (shown)
    node->flags &= ~uint32_t{kDmNodeSkipped};
  else
    node->flags |= kDmNodeSkipped;
}

// Both flags are written on each call; a caller that wants to keep one passes its present state.
void dmMapObjShow(CLayoutObject& object, bool shown, bool running) {
  if (shown)
    object.flags &= ~uint32_t{er::script::kLayoutHidden};
  else
    object.flags |= er::script::kLayoutHidden;
  if (running)
    object.flags &= ~uint32_t{er::script::kLayoutPaused};
  else
    object.flags |= er::script::kLayoutPaused;
}

void dmMapObjPlay(CLayoutObject& object, int32_t clip, bool objectTrack) {
  if (!object.IsReady()) return;
  // Asking for the clip already set does not restart it; the object is just shown and resumed.
  if (object.clip != clip) object.SetClip(clip, objectTrack);
  dmMapObjShow(object, true, true);
}
