// What the stage window's panels and the info panel share: the descriptor
// record from which a layout object is built, the texture-list views the
// objects draw with, and the node helpers that set a node's time or show it.
//
// A node absent from an archive is never found (null), and every helper then
// does nothing, so a layout without a node works without it.
#pragma once
#include <cstdint>

#include "ui/dmTexHolder.h"
#include "ui/erLayoutObject.h"

class dmWorldMapAssets;
class dmWorldMapTexLists;

inline constexpr int kDmMapTexViewCount = 13;

// The world map's texture lists as layout objects draw them: view n holds
// list n of the set once it is loaded, else nothing.
struct dmMapTexViews {
  void Set(const dmWorldMapTexLists* lists);
  // Null for n outside 0..12 or a list that did not load.
  DM_TEX_HOLDER* View(int n);

  DM_TEX_HOLDER views[kDmMapTexViewCount] = {};
};

struct DM_MAP_NODE_DESC;
using dmMapNodeBuildFn = bool (*)(er::script::CLayoutObject& object, const DM_MAP_NODE_DESC& desc,
                                  const dmWorldMapAssets* assets, dmMapTexViews* views);

// A layout object's descriptor: a catalogue resource, a texture list (above
// 12: none), a clip (-1 builds nothing), and the object-track, shown and
// running bytes.
struct DM_MAP_NODE_DESC {
  int32_t resource;
  int32_t texList;
  int32_t clip;
  uint8_t objectTrack;
  uint8_t shown;
  uint8_t running;
  dmMapNodeBuildFn build;
};

// The standard build: resource, clip, texture list and object track; then
// Restart; on success hidden by the shown byte and frozen by the running
// byte. False when nothing was built.
bool dmMapNodeBuildStandard(er::script::CLayoutObject& object, const DM_MAP_NODE_DESC& desc,
                            const dmWorldMapAssets* assets, dmMapTexViews* views);
// The standard build with `clip` in place of the descriptor's.
bool dmMapNodeBuildClip(er::script::CLayoutObject& object, const DM_MAP_NODE_DESC& desc, int32_t clip,
                        const dmWorldMapAssets* assets, dmMapTexViews* views);

// The node with a track id / an object id in a playing object (null when absent).
DM_LAYOUT_NODE* dmMapFindNode(const er::script::CLayoutObject& object, uint32_t id);
DM_LAYOUT_NODE* dmMapFindObjNode(const er::script::CLayoutObject& object, uint32_t id);
// The node's time and its first child's subtree, marked changed.
void dmMapNodeTime(DM_LAYOUT_NODE* node, float time);
// Shown, or hidden with its subtree.
void dmMapNodeShow(DM_LAYOUT_NODE* node, bool shown);

// An object's shown and running flags.
void dmMapObjShow(er::script::CLayoutObject& object, bool shown, bool running);
// Only while playing: the clip (when it differs), shown and running.
void dmMapObjPlay(er::script::CLayoutObject& object, int32_t clip, bool objectTrack);
