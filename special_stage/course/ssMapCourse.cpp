/*
 * Turns a little-endian course block into the section and path arrays of an SS_MAP_STATE.
 * ssMapBuildCourse finds the block; ssMapCourseBuild empties the state, has ssMapCourseCheck test
 * the tables and lists, and only then follows their offsets without further bounds tests. A
 * refusal leaves the state empty. The state keeps a pointer to the block, not a copy, and the
 * entries hold object offsets into it, so the block must outlive the built course.
 */
#include "special_stage/course/ssMapCourse.h"

#include <cstdarg>
#include <cstdio>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyFileNames.h"
#include "framework/kyMalloc.h"
#include "special_stage/base/ssFileSet.h"
#include "special_stage/course/ssMapState.h"

namespace {

uint16_t u16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
uint32_t u32(const uint8_t* p) {
  // Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would not
  // fit a signed int.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Distances of a path stay well inside 32 bits.
constexpr uint32_t kMaxEntries = 0x100000;

// Testing the offset first keeps size - offset from wrapping, and 64-bit products keep a huge
// count from passing. With size 100, one 8-byte record fits at 92 but not at 93.
bool inside(uint64_t offset, uint64_t count, uint64_t unit, uint32_t size) {
  return offset <= size && count * unit <= size - offset;
}

uint32_t roundUp64(uint64_t n) {
  return uint32_t((n + 63) & ~uint64_t(63));
}

}  // namespace

void ssMapCourseRefuse(const uint8_t* block, uint32_t size, const char* why, ...) {
  char what[kKyFileDescribeMax];
  char text[256];
  va_list args;
  va_start(args, why);
  std::vsnprintf(text, sizeof text, why, args);
  va_end(args);
  kyDebugPrintf("ssMapBuild: refused the course in %s: %s\n",
                block ? kyFileDescribe(block, size, what, sizeof what) : "no loaded file", text);
}

const char* ssMapCourseCheck(const uint8_t* block, uint32_t size) {
  if (!block) return "no course block";
  if (size < kSsCourseHeaderBytes) return "shorter than its header";
  const uint32_t paths = u32(block + 8), pathTable = u32(block + 12);
  const uint32_t sections = u32(block + 16), sectionTable = u32(block + 20);
  if (!inside(pathTable, paths, kSsCoursePathBytes, size)) return "path table outside the block";
  if (!inside(sectionTable, sections, kSsCourseSectionBytes, size)) return "section table outside the block";
  if (sections == 0) return "no sections";
  if (sections > 0x10000) return "more sections than an entry can name";
  for (uint32_t j = 0; j < sections; ++j) {
    // The kind later indexes ssMapSectionKinds, which has seven rows.
    if (u32(block + sectionTable + j * kSsCourseSectionBytes) > 6) return "section kind outside 0 to 6";
  }
  for (uint32_t i = 0; i < paths; ++i) {
    const uint8_t* rec = block + pathTable + i * kSsCoursePathBytes;
    const uint32_t count = u32(rec), list = u32(rec + 4);
    if (!inside(list, count, kSsCourseEntryBytes, size)) return "entry list outside the block";
    // At 500 an entry, 1048576 entries reach less than 524288000, so the distance sums fit in 32
    // bits.
    if (count > kMaxEntries) return "a path longer than a course can run";
    for (uint32_t l = 0; l < count; ++l) {
      const uint8_t* e = block + list + l * kSsCourseEntryBytes;
      if (u16(e) >= sections) return "section index beyond the section table";
      if (!inside(u32(e + 4), u16(e + 2), kSsCourseObjectBytes, size)) return "object list outside the block";
    }
  }
  return nullptr;
}

// The frames, distances, rolls and entries lie inside the path block, so freeing paths releases
// them too. The course block is only forgotten, not freed here.
void ssMapCourseFree(SS_MAP_STATE* s) {
  kyHeapFree(s->sections);
  kyHeapFree(s->paths);
  s->sections = nullptr;
  s->paths = nullptr;
  s->pathCount = 0;
  s->sectionCount = 0;
  s->section = nullptr;
  s->block = nullptr;
  s->blockSize = 0;
}

int ssMapCourseBuild(SS_MAP_STATE* s, const uint8_t* block, uint32_t size) {
  ssMapCourseFree(s);
  if (const char* fault = ssMapCourseCheck(block, size)) {
    ssMapCourseRefuse(block, size, "%s; the course has no path", fault);
    return 0;
  }
  const uint32_t pathCount = u32(block + 8), pathTable = u32(block + 12);
  const uint32_t sectionCount = u32(block + 16), sectionTable = u32(block + 20);
  // The count of path 0 may be read only once there is a path. Later paths are not held to three
  // entries and may be empty.
  if (pathCount == 0 || u32(block + pathTable) < 3) {
    ssMapCourseRefuse(block, size, "path 0 has fewer than three entries; the course has no path");
    return 0;
  }
  uint64_t total = 0;
  for (uint32_t i = 0; i < pathCount; ++i) total += u32(block + pathTable + i * kSsCoursePathBytes);
  const uint64_t head = roundUp64(uint64_t(pathCount) * sizeof(SS_MAP_PATH));
  // One allocation holds the path records, padded to a multiple of 64, then all frames, distances,
  // rolls and entries; the 8 is one distance and one roll.
  const uint64_t bytes = head + total * (sizeof(QX_MATRIX) + 8 + sizeof(SS_MAP_ENTRY));
  auto* sections = static_cast<SS_MAP_SECTION*>(kyHeapAlloc(sectionCount * sizeof(SS_MAP_SECTION), 0));
  // The limit keeps the cast to 32 bits exact; a larger sum is treated as no room.
  void* pathBlock = bytes < 0x7FFF0000u ? kyHeapAlloc(uint32_t(bytes), 0) : nullptr;
  QX_MATRIX* ends = static_cast<QX_MATRIX*>(kyHeapAlloc(sectionCount * sizeof(QX_MATRIX), 0));
  if (!sections || !pathBlock || !ends) {
    kyHeapFree(sections);
    kyHeapFree(pathBlock);
    kyHeapFree(ends);
    ssMapCourseRefuse(block, size, "no room for its paths; the course has no path");
    return 0;
  }
  for (uint32_t j = 0; j < sectionCount; ++j) {
    const uint8_t* rec = block + sectionTable + j * kSsCourseSectionBytes;
    SS_MAP_SECTION& sec = sections[j];
    sec.kind = u32(rec);
    sec.length = kSsSectionLength;
    sec.bendDir = int16_t(u16(rec + 4));
    sec.bend = int16_t(u16(rec + 6));
    sec.radius = kSsTubeRadius;
    sec.floorHalf = ssMapSectionKinds[sec.kind].floorHalf;
    sec.twist = int32_t(u32(rec + 8));
    sec.rollStep = int32_t(u32(rec + 12));
    // Reads the fields just filled, so it comes last. The end matrix is worked out once per
    // section and shared by the entries that name it.
    ssMapSectionMatrix(&ends[j], &sec);
  }
  auto* paths = static_cast<SS_MAP_PATH*>(pathBlock);
  auto* base = static_cast<uint8_t*>(pathBlock);
  auto* frames = reinterpret_cast<QX_MATRIX*>(base + head);
  auto* distances = reinterpret_cast<uint32_t*>(frames + total);
  auto* rolls = reinterpret_cast<int32_t*>(distances + total);
  auto* entries = reinterpret_cast<SS_MAP_ENTRY*>(rolls + total);
  for (uint32_t i = 0; i < pathCount; ++i) {
    const uint8_t* rec = block + pathTable + i * kSsCoursePathBytes;
    SS_MAP_PATH& p = paths[i];
    p.count = u32(rec);
    p.frames = frames;
    p.distances = distances;
    p.rolls = rolls;
    p.entries = entries;
    const uint8_t* list = block + u32(rec + 4);
    for (uint32_t l = 0; l < p.count; ++l) {
      const uint8_t* e = list + l * kSsCourseEntryBytes;
      p.entries[l] = SS_MAP_ENTRY{u16(e), u16(e + 2), u32(e + 4)};
      if (l == 0) {
        qxMatrixIdentity(&p.frames[0]);
        p.distances[0] = 0;
        p.rolls[0] = 0;
        continue;
      }
      const uint16_t before = p.entries[l - 1].section;
      // An entry's frame is where it begins, so the previous section's end matrix is applied, not
      // its own. Three entries lie at distances 0, 500 and 1000.
      qxMatrixMultiply(&p.frames[l], &p.frames[l - 1], &ends[before]);
      p.distances[l] = p.distances[l - 1] + kSsSectionLength;
      // Added as unsigned so that a long sum wraps instead of overflowing a signed int.
      p.rolls[l] = int32_t(uint32_t(p.rolls[l - 1]) + uint32_t(sections[before].rollStep));
    }
    frames += p.count;
    distances += p.count;
    rolls += p.count;
    entries += p.count;
  }
  kyHeapFree(ends);
  s->sections = sections;
  s->sectionCount = int32_t(sectionCount);
  s->paths = paths;
  s->pathCount = int32_t(pathCount);
  s->block = block;
  s->blockSize = size;
  return 1;
}

void ssMapBuildCourse() {
  SS_MAP_STATE* s = ssMapStateInst;
  if (!s) return;
  const auto* archive = static_cast<const KY_ARCHIVE*>(ssFileSlot[kSsFileCourse]);
  KY_ARCHIVE_ENTRY* entry = nullptr;
  const void* block = archive ? kyArchiveEntry(archive, 0, &entry) : nullptr;
  // Without a block this still runs, with null and size 0, so the old course is freed and the
  // refusal is printed.
  ssMapCourseBuild(s, static_cast<const uint8_t*>(block), block && entry ? entry->size : 0);
}
