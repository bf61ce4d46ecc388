// Internals shared by the layout player's files.
#pragma once
#include <cstdint>

#include "ui/dmLayout.h"

struct DM_LAYOUT_PAIR {
  DM_LAYOUT_ITEM* item;
  float depth;    // the item's z when it was added
  int32_t order;  // scratch of the sort: the pair's place before it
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
  DM_LAYOUT_PAIR* sortScratch;  // pairCapacity more, for sorting
  int32_t* sortOrder;           // pairCapacity: the order the last full sort gave
  int32_t sortOrderCount;       // pairs it sorted, 0 none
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

// Degrees to an angle: trunc(degrees * 182.04443) (0x10000 a full turn).
inline int32_t dmLayoutAngle(float degrees) {
  const float a = degrees * 182.04443f;
  // Rotations come from the file: one beyond the integer range (or not a
  // number) has no angle and counts as none.
  if (!(a > -2147483520.0f && a < 2147483520.0f)) return 0;
  return static_cast<int32_t>(a);
}

// Pushes a level when there is room; the caller pops only when it pushed.
inline bool dmLayoutLevelPush() {
  DM_LAYOUT_POOLS& p = dmLayoutPools;
  if (p.levelDepth <= 0 || p.levelDepth >= p.levelCapacity) return false;
  p.levels[p.levelDepth] = p.levels[p.levelDepth - 1];
  ++p.levelDepth;
  return true;
}
inline void dmLayoutLevelPop() {
  if (dmLayoutPools.levelDepth > 1) --dmLayoutPools.levelDepth;
}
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

// Sorts count pairs of the draw list (dmLayoutSortDrawList).
void dmLayoutSortPairs(DM_LAYOUT_PAIR* pairs, int32_t count);

// Draws or records the pairs [first, first + count) of the draw list.
int dmLayoutSubmitRange(int32_t first, int32_t count);

// --- colour words, per byte ---------------------------------------------------------
//
// The even and the odd bytes of a word are worked on as two 16-bit lanes of a
// 32-bit word each, so that per-byte products and sums (at most 255 x 255)
// are taken two at a time without one lane carrying into the next.

constexpr uint32_t kDmColourLanes = 0x00FF00FFu;

// Each lane (at most 65025) divided by 255, rounding down: for such x,
// x / 255 == (x + 1 + (x >> 8)) >> 8.
inline uint32_t dmColourLanesDiv255(uint32_t lanes) {
  return ((lanes + 0x00010001u + ((lanes >> 8) & kDmColourLanes)) >> 8) & kDmColourLanes;
}

// Per byte: (next * c + cur * (255 - c)) / 255, c in 0..255.
inline uint32_t dmColourBlend(uint32_t cur, uint32_t next, uint32_t c) {
  const uint32_t k = 255 - c;
  const uint32_t even = (next & kDmColourLanes) * c + (cur & kDmColourLanes) * k;
  const uint32_t odd = ((next >> 8) & kDmColourLanes) * c + ((cur >> 8) & kDmColourLanes) * k;
  return dmColourLanesDiv255(even) | (dmColourLanesDiv255(odd) << 8);
}
// Per byte: a * b / 255.
inline uint32_t dmColourMul(uint32_t a, uint32_t b) {
  const uint32_t even = (a & 0xFF) * (b & 0xFF) | (((a >> 16) & 0xFF) * ((b >> 16) & 0xFF)) << 16;
  const uint32_t odd = ((a >> 8) & 0xFF) * ((b >> 8) & 0xFF) | ((a >> 24) * (b >> 24)) << 16;
  return dmColourLanesDiv255(even) | (dmColourLanesDiv255(odd) << 8);
}
// Per byte: a + b, at most 255.
inline uint32_t dmColourAdd(uint32_t a, uint32_t b) {
  const uint32_t even = (a & kDmColourLanes) + (b & kDmColourLanes);
  const uint32_t odd = ((a >> 8) & kDmColourLanes) + ((b >> 8) & kDmColourLanes);
  // A lane above 255 has its bit 8 set: it becomes 255.
  const uint32_t evenOver = ((even >> 8) & 0x00010001u) * 0xFF, oddOver = ((odd >> 8) & 0x00010001u) * 0xFF;
  return ((even | evenOver) & kDmColourLanes) | (((odd | oddOver) & kDmColourLanes) << 8);
}
