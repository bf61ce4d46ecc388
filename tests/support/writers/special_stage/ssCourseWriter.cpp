/*
 * Serialises a course description into one little-endian block. A first pass assigns an offset to
 * every table and list, and a second fills a zeroed buffer of the final size at those offsets.
 * Overrides change only the stored numbers, so the real records stay where the first pass put
 * them. ssCourseFromKinds makes simple descriptions and ssCourseFile wraps a finished block in an
 * archive.
 */
#include "tests/support/writers/special_stage/ssCourseWriter.h"

#include "tests/support/writers/common/kybWriter.h"

namespace {

void putU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> ssCourseWrite(const SsCourseDesc& d) {
  const uint32_t pathTable = 24;
  const uint32_t sectionTable = pathTable + uint32_t(d.paths.size()) * 8;
  uint32_t at = sectionTable + uint32_t(d.sections.size()) * 16;
  // entryLists has one offset per path; objectLists has one per entry, counted through all paths.
  std::vector<uint32_t> entryLists, objectLists;
  for (const SsCoursePath& p : d.paths) {
    // With one path of three entries and two sections, the sections start at 32, the entries at 64
    // and the objects at 88.
    entryLists.push_back(at);
    at += uint32_t(p.entries.size()) * 8;
  }
  for (const SsCoursePath& p : d.paths) {
    for (const SsCourseEntry& e : p.entries) {
      objectLists.push_back(at);
      at += uint32_t(e.objects.size()) * 16;
    }
  }
  std::vector<uint8_t> b(at, 0);
  putU32(b, 8, d.pathCount.value_or(uint32_t(d.paths.size())));
  putU32(b, 12, d.pathTable.value_or(pathTable));
  putU32(b, 16, d.sectionCount.value_or(uint32_t(d.sections.size())));
  putU32(b, 20, d.sectionTable.value_or(sectionTable));
  for (size_t j = 0; j < d.sections.size(); ++j) {
    const SsCourseSection& s = d.sections[j];
    const size_t o = sectionTable + j * 16;
    putU32(b, o, s.kind);
    putU16(b, o + 4, uint16_t(s.bendDir));
    putU16(b, o + 6, uint16_t(s.bend));
    putU32(b, o + 8, uint32_t(s.twist));
    putU32(b, o + 12, uint32_t(s.rollStep));
  }
  // Runs on from path to path without a reset, to match the order in which objectLists was filled.
  size_t list = 0;
  for (size_t i = 0; i < d.paths.size(); ++i) {
    const SsCoursePath& p = d.paths[i];
    putU32(b, pathTable + i * 8, p.count.value_or(uint32_t(p.entries.size())));
    putU32(b, pathTable + i * 8 + 4, p.offset.value_or(entryLists[i]));
    for (size_t l = 0; l < p.entries.size(); ++l, ++list) {
      const SsCourseEntry& e = p.entries[l];
      const size_t o = entryLists[i] + l * 8;
      putU16(b, o, e.section);
      putU16(b, o + 2, e.objectCount.value_or(uint16_t(e.objects.size())));
      // An entry without objects still stores an offset, that of whatever list follows, or the
      // block's end.
      putU32(b, o + 4, e.objectOffset.value_or(objectLists[list]));
      for (size_t k = 0; k < e.objects.size(); ++k) {
        const SsCourseObject& ob = e.objects[k];
        const size_t q = objectLists[list] + k * 16;
        putU16(b, q, ob.type);
        putU16(b, q + 2, uint16_t(ob.angle));
        putU16(b, q + 4, ob.distance);
        putU16(b, q + 6, ob.height);
        putU32(b, q + 8, uint32_t(ob.param1));
        putU32(b, q + 12, uint32_t(ob.param2));
      }
    }
  }
  return b;
}

SsCourseDesc ssCourseFromKinds(const std::vector<std::vector<uint32_t>>& paths) {
  SsCourseDesc d;
  // All seven sections are added whether used or not, so a kind is also its section's index. A
  // path {0, 3} gets entries naming sections 0 and 3.
  for (uint32_t k = 0; k < 7; ++k) d.sections.push_back({.kind = k});
  for (const std::vector<uint32_t>& kinds : paths) {
    SsCoursePath p;
    for (uint32_t k : kinds) p.entries.push_back({.section = uint16_t(k)});
    d.paths.push_back(p);
  }
  return d;
}

std::vector<uint8_t> ssCourseFile(const std::vector<uint8_t>& block) {
  return kybWrite({.members = {{.name = "SS_MAP", .data = block}}});
}
