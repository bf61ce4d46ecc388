// The course state of a special-stage run: the course data the map build
// made (sections and paths) and a cursor over the current path, which holds
// everything about the point at the last distance asked for: the entry and
// section there, the section's frame, roll, tube radius, floor edges, the
// drift with which bends pull the players and the two course flags of the
// section's kind. Also the course's other position queries and the drawing
// of a window of sections.
//
// Every section is 500 long, so entry k of a path starts at 500 k. Distances
// are measured from the start of entry 1: the cursor stays in entries 1 to
// count - 2 of the current path (the window), so a path needs at least three
// entries to be run on. Course angles are floats on the 65535 circle.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"
#include "shell/aoModelCtrl.h"
#include "special_stage/course/ssMapSection.h"

namespace ss {
class CLightEnv;
}

// One entry of a path: its section, and the course objects placed on it.
struct SS_MAP_ENTRY {
  uint16_t section;
  uint16_t objectCount;
  uint32_t objectOffset;  // from the start of the course block
};

struct SS_MAP_PATH {
  uint32_t count;       // entries
  QX_MATRIX* frames;    // each entry's start frame in course space
  uint32_t* distances;  // each entry's start distance
  int32_t* rolls;       // the roll at each entry's start
  SS_MAP_ENTRY* entries;
};

inline constexpr int32_t kSsMapPartSlots = 8;

struct SS_MAP_STATE {
  int32_t pathCount;
  int32_t currentPath;
  int32_t windowLength;  // the current path's last entry start - 500
  int32_t windowStart;   // 500
  float distance;        // the last distance queried, clamped
  int32_t entry;
  float intoEntry;       // distance into the entry
  QX_MATRIX frame;       // the eased section pose there, local to the entry
  float edgeA, edgeB;    // the floor arc's ends
  float roll;            // wrap(relative roll + twist)
  float bottom;          // 32767
  float relativeRoll;    // the pose's roll less the entry's start roll
  float tubeRadius;
  float driftAngle;
  float driftStrength;
  int32_t closedTube;  // edge flag A: kind 2
  int32_t noLaunch;    // edge flag B: kinds 1 and 2
  const SS_MAP_SECTION* section;
  int32_t sectionCount;
  SS_MAP_SECTION* sections;
  SS_MAP_SECTION defaultSection;
  SS_MAP_PATH* paths;  // one block: the path records, then their arrays
  // The checked block the course was built from (the course objects read
  // their records there); it outlives the course data.
  const uint8_t* block;
  uint32_t blockSize;
  AO_MODEL_CTRL parts[kSsMapPartSlots];
};

// The course state while the special stage is built; null otherwise.
extern SS_MAP_STATE* ssMapStateInst;

// Makes it with its start values (a shared object of the build list);
// without room it stays null. The delete frees course data still held.
void ssMapStateCreate();
void ssMapStateDelete();

// 1 when the current path exists and has at least three entries.
int ssMapStateHasPath();
// Makes path n current (window start 500, window length from its last
// entry) and places the cursor at 0. A path that does not exist or has
// fewer than three entries changes nothing and answers 0.
int ssMapStateSwitchPath(int32_t n);
// 1 when path n of the built course cannot be run (it does not exist or has
// fewer than three entries), said in one line naming the course's file: a
// spring's or a switch trigger's target. 0 without a built course.
int ssMapStatePathRefused(int32_t n);
// The cursor query. Distances beyond the window are taken as its last unit,
// below 0 (or not a number) as 0. Nothing without a path.
void ssMapStateSetDistance(float d);
// The course-space frame of the current path at d, the cursor unmoved.
void ssMapFrameAt(QX_MATRIX* out, float d);
// start frame of e · the plain pose at x · Rz(twist); the relative roll and
// the twist are written when asked for.
void ssMapEntryFrame(int32_t e, QX_MATRIX* out, float x, float* relativeRoll, float* twist);
// Entry e's start distance; 0 for an entry the path does not have.
float ssMapEntryStart(int32_t e);
// A point of entry e's tube cross-section at angle a and radius r (beyond
// the floor's edges the wall rises).
void ssMapWallPoint(QX_VECTOR* out, int32_t e, float a, float r);
// 1 when entry e's kind has a floor, else 0.
float ssMapEntryHasFloor(int32_t e);
// The same eased over the half of the entry next to a neighbour with a
// floor where e has none.
float ssMapEntryHasFloorEased(int32_t e, float x);
// The floor-edge factor at d: ramps up over the first half of a floored
// entry after a closed tube and down over the second half of one before it.
float ssMapFloorEdgeFactor(float d);
// drift strength × the x of Rz(drift angle)·(0, 1, 0).
float ssMapLateralDrift();

// Draws count entries of a path from entry first on key 5, with the near
// and far light environments, extra plain pieces behind the first entry and
// the fade of the course's own light environment.
void ssMapDrawSections(int32_t path, int32_t first, int32_t count, const ss::CLightEnv* nearEnv,
                       const ss::CLightEnv* farEnv, int32_t extra, float fade);
