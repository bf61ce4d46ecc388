// The special stage's course block for tests, benchmarks and fuzz seeds:
// the 24-byte header (path count, path table, section count, section table
// at 8, 12, 16, 20), the 8-byte path records, the 16-byte section records,
// each path's 8-byte entries and their 16-byte object records, laid out in
// that order. Every stored count and offset can be overridden for corrupt
// blocks. ssCourseFromKinds builds paths from lists of section kinds.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

struct SsCourseSection {
  uint32_t kind = 0;
  int16_t bendDir = 0;
  int16_t bend = 0;
  int32_t twist = 0;
  int32_t rollStep = 0;
};

struct SsCourseObject {
  uint16_t type = 0;
  int16_t angle = 0;
  uint16_t distance = 0;
  uint16_t height = 0;
  int32_t param1 = 0;
  int32_t param2 = 0;
};

struct SsCourseEntry {
  uint16_t section = 0;
  std::vector<SsCourseObject> objects{};
  std::optional<uint16_t> objectCount{};    // stored instead of objects.size()
  std::optional<uint32_t> objectOffset{};  // stored instead of the real offset
};

struct SsCoursePath {
  std::vector<SsCourseEntry> entries{};
  std::optional<uint32_t> count{};   // stored instead of entries.size()
  std::optional<uint32_t> offset{};  // stored instead of the real offset
};

struct SsCourseDesc {
  std::vector<SsCourseSection> sections{};
  std::vector<SsCoursePath> paths{};
  std::optional<uint32_t> pathCount{};
  std::optional<uint32_t> pathTable{};
  std::optional<uint32_t> sectionCount{};
  std::optional<uint32_t> sectionTable{};
};

// The block's bytes.
std::vector<uint8_t> ssCourseWrite(const SsCourseDesc& desc);
// Section k is a plain section of kind k (0 to 6); each path's entries name
// the section of their kind.
SsCourseDesc ssCourseFromKinds(const std::vector<std::vector<uint32_t>>& paths);
// The course file: a "#KYB" archive whose entry 0 is the block.
std::vector<uint8_t> ssCourseFile(const std::vector<uint8_t>& block);
