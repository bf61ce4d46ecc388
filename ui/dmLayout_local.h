// Internals shared by the layout player's files.
#pragma once
#include <cstdint>

#include "ui/dmLayout.h"

struct DM_LAYOUT_PAIR {
  DM_LAYOUT_ITEM* item;
  float depth;  // the item's z when it was added
};

// A ring of free record pointers.
struct DM_LAYOUT_RING {
  void** slots;
  uint32_t read, write, used, size;
};

struct DM_LAYOUT_POOLS {
  void* block;  // the one heap block, null without pools
  DM_LAYOUT_ITEM* items;
  DM_LAYOUT_RING itemRing;
  DM_LAYOUT_NODE* nodes;
  DM_LAYOUT_RING nodeRing;
  DM_LAYOUT_PAIR* pairs;
  DM_LAYOUT_PAIR* sortScratch;  // pairCapacity more, for merging
  int32_t pairCapacity;
  DM_LAYOUT_LEVEL* levels;
  int32_t levelCapacity;
  int32_t levelDepth;  // the bottom level included
};
extern DM_LAYOUT_POOLS dmLayoutPools;

// The first segment of the track a node shows, null when none.
inline const DM_LAYOUT_SEGMENT* dmLayoutTrackOf(const DM_LAYOUT_NODE* n) {
  if (n->kind == kDmNodeTrack) return static_cast<const DM_LAYOUT_SEGMENT*>(n->source);
  if (n->kind == kDmNodeObject) {
    const uint32_t pos = static_cast<const DM_LAYOUT_OBJECT*>(n->source)->track.pos;
    return pos ? static_cast<const DM_LAYOUT_SEGMENT*>(plRegionAt(pos)) : nullptr;
  }
  return nullptr;
}

// Degrees to an angle: trunc(degrees * 182.04443); 0 when out of range.
int32_t dmLayoutAngle(float degrees);

// Pushes a level when there is room; the caller pops only when it pushed.
bool dmLayoutLevelPush();
void dmLayoutApplyLevel(DM_LAYOUT_ITEM* item);

// Fills the item from the track at time (segment selection, anchor word,
// rectangle, transform and appearance channels), using the node's cached key
// indexes. Without an appearance block the blend kind stays. Stores the
// segment reached and the transform scale; the caller applies the level.
struct DM_LAYOUT_EVAL {
  const DM_LAYOUT_SEGMENT* segment;
  float localTime;
  float scaleX, scaleY;
};
DM_LAYOUT_EVAL dmLayoutEvalItem(DM_LAYOUT_NODE* node, const DM_LAYOUT_SEGMENT* track, float time,
                                DM_LAYOUT_ITEM* item);
// The segment reached at time and the local time in it.
const DM_LAYOUT_SEGMENT* dmLayoutSelectSegment(const DM_LAYOUT_SEGMENT* track, float time, float* local);

// Draws or records the pairs [first, first + count) of the draw list.
int dmLayoutSubmitRange(int32_t first, int32_t count);
