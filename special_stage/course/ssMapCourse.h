// The course file: entry 0 of the stage's course archive (file slot 7) is
// the course block, little-endian, every offset from the block's start:
//
//   8   uint32  path count P        12  uint32  offset of the path table
//   16  uint32  section count N     20  uint32  offset of the section table
//   path table, 8 bytes a path: entry count, offset of its entry list
//   entry list, 8 bytes an entry: uint16 section index, uint16 object count,
//     uint32 offset of its object records (16 bytes each)
//   section table, 16 bytes a section: uint32 kind (0 to 6), int16 bend
//     direction, int16 bend angle, int32 twist, int32 roll step
//
// The build checks the whole block first and refuses it with one line
// naming what was wrong: then the course state has no path and the run
// ends. Each path becomes a chain: an entry starts where the previous one
// ended, 500 further on, its roll summed.
#pragma once
#include <cstdint>

struct SS_MAP_STATE;

inline constexpr uint32_t kSsCourseHeaderBytes = 24;
inline constexpr uint32_t kSsCoursePathBytes = 8;
inline constexpr uint32_t kSsCourseEntryBytes = 8;
inline constexpr uint32_t kSsCourseSectionBytes = 16;
inline constexpr uint32_t kSsCourseObjectBytes = 16;

// One line naming the course's file (and member) and what was wrong with it
// (printf-style), for the course's readers.
void ssMapCourseRefuse(const uint8_t* block, uint32_t size, const char* why, ...)
    __attribute__((format(printf, 3, 4)));
// Null when the block is sound, else what is wrong with it.
const char* ssMapCourseCheck(const uint8_t* block, uint32_t size);
// Builds the sections and paths into the state from a block (any data held
// is freed first). Returns 1; 0 (one debug line, nothing held) when the
// block is refused, there is no room, or path 0 has fewer than three
// entries.
int ssMapCourseBuild(SS_MAP_STATE* state, const uint8_t* block, uint32_t size);
// The map build's worker: ssMapCourseBuild on the course state from the
// course block in its file slot (none there: refused).
void ssMapBuildCourse();
// Frees the sections and the path block and clears their counts.
void ssMapCourseFree(SS_MAP_STATE* state);
