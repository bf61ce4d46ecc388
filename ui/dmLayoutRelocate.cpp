// Relocation of "KYA" layout files.
//
// Everything in the file is untrusted, so the whole file is checked against
// its size before a byte changes: every offset lies inside the file and is
// 4-byte aligned, tables and records fit, ids equal their table indices,
// links point at listed records, no two records, tables or blocks share
// bytes (a shared block would be relocated twice), key and value tables fit
// their key counts and overlap no relocated record, keys start at frame 0 in
// ascending order, and neither object links nor segment chains loop (a
// looping chain would keep segment selection going for ever).
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/kyFileNames.h"
#include "framework/kyDataSeal.h"
#include "framework/kyDebug.h"
#include "platform/plRegion.h"
#include "ui/dmLayout.h"

namespace {

constexpr uint32_t kHeaderSize = sizeof(DM_LAYOUT_FILE);
constexpr uint32_t kObjectSize = sizeof(DM_LAYOUT_OBJECT);
constexpr uint32_t kSegmentSize = sizeof(DM_LAYOUT_SEGMENT);

struct Range {
  uint64_t start, end;
};

// Value sizes of the evaluated channels of each block kind (0: not read).
constexpr uint32_t kTransformValues[2] = {sizeof(DM_LAYOUT_VAL_SCALE), sizeof(DM_LAYOUT_VAL_POS)};
constexpr uint32_t kAppearanceValues[2] = {sizeof(DM_LAYOUT_VAL_TEX), sizeof(DM_LAYOUT_VAL_COLOUR)};
constexpr uint32_t kChildValues[3] = {sizeof(DM_LAYOUT_VAL_CHILD_SCALE), sizeof(DM_LAYOUT_VAL_POS),
                                      sizeof(DM_LAYOUT_VAL_COLOUR)};
constexpr uint32_t kExtraValues[1] = {0};

class Checker {
 public:
  Checker(const uint8_t* file, uint32_t size) : b_(file), size_(size) {}

  // Empty string when the file is sound, else what is wrong.
  const char* check() {
    if (size_ < kHeaderSize) return "shorter than its header";
    objectCount_ = at(8);
    trackCount_ = at(12);
    structures_.push_back({0, kHeaderSize});
    if (const char* e = table(16, objectCount_, true)) return e;
    if (const char* e = table(20, trackCount_, true)) return e;
    if (const char* e = table(24, objectCount_, false)) return e;
    if (const char* e = table(28, trackCount_, false)) return e;
    for (uint32_t i = 0; i < objectCount_; ++i)
      if (const char* e = object(i)) return e;
    for (uint32_t i = 0; i < trackCount_; ++i)
      if (const char* e = segment(i)) return e;
    if (const char* e = disjoint()) return e;
    if (loops(objectCount_, 16, {8, 12})) return "object links form a loop";
    if (loops(trackCount_, 20, {52})) return "a track's segments form a loop";
    return nullptr;
  }

 private:
  uint32_t at(uint64_t off) const {
    uint32_t v;
    std::memcpy(&v, b_ + off, 4);
    return v;
  }
  // An offset to bytes of the file: non-zero, aligned, the bytes inside.
  bool fits(uint32_t off, uint64_t bytes) const { return off != 0 && off % 4 == 0 && off + bytes <= size_; }
  // An offset that is relocated but not read: 0 or inside the file.
  bool inside(uint32_t off) const { return off < size_; }

  const char* table(uint32_t field, uint32_t count, bool required) {
    const uint32_t off = at(field);
    if (off == 0) return required && count > 0 ? "a table is missing" : nullptr;
    if (!fits(off, uint64_t(count) * 4)) return "a table lies outside the file";
    structures_.push_back({off, off + uint64_t(count) * 4});
    for (uint32_t i = 0; i < count; ++i)
      if (!inside(at(off + 4 * uint64_t(i)))) return "a table entry lies outside the file";
    return nullptr;
  }

  uint32_t entry(uint32_t tableField, uint32_t i) const { return at(at(tableField) + 4 * uint64_t(i)); }

  // off is 0 or a record listed in the table at tableField (count records).
  bool listed(uint32_t off, uint32_t tableField, uint32_t count, uint32_t recordSize) const {
    if (off == 0) return true;
    if (!fits(off, recordSize)) return false;
    const uint32_t id = at(off + 4);
    return id < count && entry(tableField, id) == off;
  }

  const char* object(uint32_t i) {
    const uint32_t off = entry(16, i);
    if (off == 0) return nullptr;
    if (!fits(off, kObjectSize)) return "an object record lies outside the file";
    if (at(off + 4) != i) return "an object id differs from its index";
    structures_.push_back({off, off + kObjectSize});
    if (!listed(at(off + 8), 16, objectCount_, kObjectSize) || !listed(at(off + 12), 16, objectCount_, kObjectSize))
      return "an object links to a record that is not in the object table";
    if (!inside(at(off + 16))) return "an object offset lies outside the file";
    if (!listed(at(off + 20), 20, trackCount_, kSegmentSize)) return "an object shows a segment that is not listed";
    return nullptr;
  }

  const char* segment(uint32_t i) {
    const uint32_t off = entry(20, i);
    if (off == 0) return nullptr;
    if (!fits(off, kSegmentSize)) return "a segment record lies outside the file";
    if (at(off + 4) != i) return "a track id differs from its index";
    structures_.push_back({off, off + kSegmentSize});
    if (const char* e = block(at(off + 32), 2, kTransformValues)) return e;
    if (const char* e = block(at(off + 36), 2, kAppearanceValues)) return e;
    if (const char* e = block(at(off + 40), 3, kChildValues)) return e;
    if (const char* e = block(at(off + 44), 1, kExtraValues)) return e;
    if (const char* e = block(at(off + 48), 1, kExtraValues)) return e;
    if (!listed(at(off + 52), 20, trackCount_, kSegmentSize)) return "a segment continues with one that is not listed";
    return nullptr;
  }

  const char* block(uint32_t off, uint32_t channels, const uint32_t* valueSizes) {
    if (off == 0) return nullptr;
    const uint32_t bytes = 4 + 16 * channels;
    if (!fits(off, bytes)) return "a block lies outside the file";
    structures_.push_back({off, off + bytes});
    for (uint32_t c = 0; c < channels; ++c) {
      const uint64_t ch = off + 4 + 16 * uint64_t(c);
      const uint32_t count = at(ch), keys = at(ch + 8), values = at(ch + 12);
      if (!inside(keys) || !inside(values)) return "a key or value table lies outside the file";
      // Channels the player does not read, and channels without keys (absent),
      // need nothing more.
      if (valueSizes[c] == 0 || count == 0 || keys == 0) continue;
      if (!fits(keys, uint64_t(count) * sizeof(DM_LAYOUT_KEY)) || !fits(values, uint64_t(count) * valueSizes[c]))
        return "a key or value table is too short for its key count";
      data_.push_back({keys, keys + uint64_t(count) * sizeof(DM_LAYOUT_KEY)});
      data_.push_back({values, values + uint64_t(count) * valueSizes[c]});
      // The key search starts from a first key at frame 0 and needs the
      // frames in order.
      if (at(keys) != 0) return "a channel's first key is not at frame 0";
      for (uint32_t k = 1; k < count; ++k)
        if (at(keys + 8 * uint64_t(k)) < at(keys + 8 * uint64_t(k - 1))) return "a channel's keys are out of order";
    }
    return nullptr;
  }

  // Records, tables and blocks hold the relocated slots: none may share a
  // byte with another, nor with a key or value table.
  const char* disjoint() {
    auto byStart = [](Range x, Range y) { return x.start < y.start; };
    std::sort(structures_.begin(), structures_.end(), byStart);
    for (size_t i = 1; i < structures_.size(); ++i)
      if (structures_[i].start < structures_[i - 1].end) return "records, tables or blocks share bytes";
    for (const Range& d : data_) {
      auto it = std::upper_bound(structures_.begin(), structures_.end(), Range{d.start, d.start}, byStart);
      if (it != structures_.end() && it->start < d.end) return "a key or value table overlaps a record";
      if (it != structures_.begin() && std::prev(it)->end > d.start) return "a key or value table overlaps a record";
    }
    return nullptr;
  }

  // Whether the links at the given fields of the records of a table form a
  // loop or reach a record twice.
  bool loops(uint32_t count, uint32_t tableField, std::initializer_list<uint32_t> links) const {
    std::vector<uint8_t> referenced(count, 0), seen(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t off = entry(tableField, i);
      if (off == 0) continue;
      for (uint32_t l : links) {
        const uint32_t to = at(off + l);
        if (to == 0) continue;
        if (referenced[at(to + 4)]++) return true;  // reached twice
      }
    }
    // Every record now has at most one incoming link: walking from the
    // records nothing links to must reach all the others.
    std::vector<uint32_t> stack;
    for (uint32_t i = 0; i < count; ++i)
      if (!referenced[i]) stack.push_back(i);
    while (!stack.empty()) {
      const uint32_t i = stack.back();
      stack.pop_back();
      seen[i] = 1;
      const uint32_t off = entry(tableField, i);
      if (off == 0) continue;
      for (uint32_t l : links)
        if (const uint32_t to = at(off + l)) stack.push_back(at(to + 4));
    }
    return std::find(seen.begin(), seen.end(), 0) != seen.end();
  }

  const uint8_t* b_;
  uint32_t size_;
  uint32_t objectCount_ = 0, trackCount_ = 0;
  std::vector<Range> structures_, data_;
};

void relocate(uint8_t* b, uint32_t off, uint32_t base) {
  uint32_t v;
  std::memcpy(&v, b + off, 4);
  if (v == 0) return;
  v += base;
  std::memcpy(b + off, &v, 4);
}

uint32_t load(const uint8_t* b, uint32_t off) {
  uint32_t v;
  std::memcpy(&v, b + off, 4);
  return v;
}

void relocateBlock(uint8_t* b, uint32_t off, uint32_t channels, uint32_t base) {
  if (off == 0) return;
  for (uint32_t c = 0; c < channels; ++c) {
    relocate(b, off + 12 + 16 * c, base);
    relocate(b, off + 16 + 16 * c, base);
  }
}

}  // namespace

int dmLayoutRelocate(void* file, uint32_t size) {
  auto* b = static_cast<uint8_t*>(file);
  if (!b || size < 4 || std::memcmp(b + 1, kDmLayoutTag, 3) != 0 || b[0] == kDmLayoutRelocatedMark) return 0;
  const char* fault = nullptr;
  if (reinterpret_cast<uintptr_t>(b) % 4 != 0 || !plRegionContains(b) || !plRegionContains(b + size - 1))
    fault = "not a 4-byte aligned block of the data region";
  else
    fault = Checker(b, size).check();
  if (fault) {
    char what[kKyFileDescribeMax];
    kyDebugPrintf("dmLayoutRelocate: refused %s: %s\n", kyFileDescribe(file, size, what, sizeof what), fault);
    return -1;
  }

  // Offsets are read before their slot is relocated; every slot is
  // relocated exactly once since no two structures share bytes.
  const uint32_t base = plRegionPos(b);
  const uint32_t objectCount = load(b, 8), trackCount = load(b, 12);
  const uint32_t objects = load(b, 16), tracks = load(b, 20), objectExtra = load(b, 24), trackExtra = load(b, 28);
  for (uint32_t i = 0; i < objectCount; ++i) {
    const uint32_t rec = load(b, objects + 4 * i);
    if (rec == 0) continue;
    for (uint32_t field : {8u, 12u, 16u, 20u}) relocate(b, rec + field, base);
  }
  for (uint32_t i = 0; i < trackCount; ++i) {
    const uint32_t seg = load(b, tracks + 4 * i);
    if (seg == 0) continue;
    relocateBlock(b, load(b, seg + 32), 2, base);
    relocateBlock(b, load(b, seg + 36), 2, base);
    relocateBlock(b, load(b, seg + 40), 3, base);
    relocateBlock(b, load(b, seg + 44), 1, base);
    relocateBlock(b, load(b, seg + 48), 1, base);
    for (uint32_t field : {32u, 36u, 40u, 44u, 48u, 52u}) relocate(b, seg + field, base);
  }
  for (uint32_t i = 0; objects && i < objectCount; ++i) relocate(b, objects + 4 * i, base);
  for (uint32_t i = 0; objectExtra && i < objectCount; ++i) relocate(b, objectExtra + 4 * i, base);
  for (uint32_t i = 0; tracks && i < trackCount; ++i) relocate(b, tracks + 4 * i, base);
  for (uint32_t i = 0; trackExtra && i < trackCount; ++i) relocate(b, trackExtra + 4 * i, base);
  for (uint32_t field : {16u, 20u, 24u, 28u}) relocate(b, field, base);
  const uint32_t seal = kyDataSeal(b);
  std::memcpy(b + 4, &seal, 4);
  b[0] = kDmLayoutRelocatedMark;
  return 1;
}
