/*
 * Writes an animation file whose records point at each other by file offset. A first pass gives
 * each table, object, segment and block its place; the second writes them in exactly that order,
 * so the two must change together. Key and value tables are gathered in a side buffer while the
 * blocks are written and appended last.
 */
#include "tests/support/writers/graphics/kyaWriter.h"

#include <cstring>

#include "tests/support/writers/common/byteWriter.h"

namespace {

// Gives the float's bit pattern, 1.0f as 0x3F800000, so that value tables can mix floats and
// integers as plain words.
uint32_t word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Value sizes in bytes of each block's channels.
constexpr uint32_t kTransformSizes[] = {32, 16};
constexpr uint32_t kAppearanceSizes[] = {32, 32};
constexpr uint32_t kChildSizes[] = {32, 16, 32};
constexpr uint32_t kExtraSizes[] = {32};

// Blocks of a segment in field order, with the channel count each field holds.
struct BlockRef {
  // Points into the segment it was made from, so it must not outlive that segment.
  const std::optional<KyaBlock>* block;
  uint32_t channels;
  const uint32_t* sizes;
};

}  // namespace

std::vector<uint8_t> kyaWrite(const KyaFile& f, KyaOffsets* out) {
  KyaOffsets o;
  const uint32_t nObj = uint32_t(f.objects.size()), nTrk = uint32_t(f.tracks.size());
  // With two objects, one track and no optional tables, the object table is at 32, the track table
  // at 40, the objects at 44 and 68, the segment at 92 and the first block at 148.
  uint32_t at = 32;
  o.objectTable = nObj ? at : 0;
  at += 4 * nObj;
  o.trackTable = nTrk ? at : 0;
  at += 4 * nTrk;
  const uint32_t objExtra = f.optionalTables && nObj ? at : 0;
  if (objExtra) at += 4 * nObj;
  const uint32_t trkExtra = f.optionalTables && nTrk ? at : 0;
  if (trkExtra) at += 4 * nTrk;
  for (uint32_t i = 0; i < nObj; ++i, at += 24) o.objects.push_back(at);
  // A segment is 14 words: four numbers, four bounds, five block offsets and the next link, 56
  // bytes.
  for (uint32_t i = 0; i < nTrk; ++i, at += 56) o.segments.push_back(at);
  auto refs = [](const KyaSegment& s) {
    return std::vector<BlockRef>{{&s.transform, 2, kTransformSizes},
                                 {&s.appearance, 2, kAppearanceSizes},
                                 {&s.childTransform, 3, kChildSizes},
                                 {&s.extraA, 1, kExtraSizes},
                                 {&s.extraB, 1, kExtraSizes}};
  };
  for (const KyaSegment& s : f.tracks) {
    std::vector<uint32_t> b;
    for (const BlockRef& r : refs(s)) {
      // An absent block still adds a 0, so each segment has five entries in field order.
      b.push_back(r.block->has_value() ? at : 0);
      // A block is its flags word and four words per channel: 36 bytes for two channels, 52 for
      // three.
      if (r.block->has_value()) at += 4 + 16 * r.channels;
    }
    o.blocks.push_back(b);
  }

  ByteWriter w;
  w.u8('#');
  w.text("KYA", 3);
  w.u32(0);
  w.u32(nObj);
  w.u32(nTrk);
  w.u32(o.objectTable);
  w.u32(o.trackTable);
  w.u32(objExtra);
  w.u32(trkExtra);
  for (uint32_t off : o.objects) w.u32(off);
  for (uint32_t off : o.segments) w.u32(off);
  // The optional tables point at the records too: nothing reads them.
  if (objExtra)
    for (uint32_t off : o.objects) w.u32(off);
  if (trkExtra)
    for (uint32_t off : o.segments) w.u32(off);
  for (uint32_t i = 0; i < nObj; ++i) {
    const KyaObject& ob = f.objects[i];
    w.u32(0);
    w.u32(i);
    // A negative index means no link and stores 0; others must be valid indexes, as they are
    // looked up unchecked.
    w.u32(ob.child >= 0 ? o.objects[ob.child] : 0);
    w.u32(ob.sibling >= 0 ? o.objects[ob.sibling] : 0);
    w.u32(0);
    w.u32(ob.track >= 0 ? o.segments[ob.track] : 0);
  }
  for (uint32_t i = 0; i < nTrk; ++i) {
    const KyaSegment& s = f.tracks[i];
    w.u32(s.anchor);
    w.u32(i);
    w.u32(s.length);
    w.u32(0);
    w.f32(s.left), w.f32(s.top), w.f32(s.right), w.f32(s.bottom);
    for (uint32_t b : o.blocks[i]) w.u32(b);
    w.u32(s.next >= 0 ? o.segments[s.next] : 0);
  }
  // Blocks, with their key and value tables placed behind all blocks.
  std::vector<uint8_t> tables;
  // The first pass left at just past the last block, which is where the gathered tables will land,
  // so their offsets are known before they are written.
  const uint32_t tablesAt = at;
  for (const KyaSegment& s : f.tracks) {
    for (const BlockRef& r : refs(s)) {
      if (!r.block->has_value()) continue;
      const KyaBlock& blk = **r.block;
      w.u32(blk.flags);
      for (uint32_t c = 0; c < r.channels; ++c) {
        // A channel without keys still writes its four words, keeping any given length, because
        // the first pass reserved room for it.
        if (c >= blk.channels.size() || blk.channels[c].keys.empty()) {
          const uint32_t len = c < blk.channels.size() ? blk.channels[c].length : 0;
          w.u32(0), w.u32(len), w.u32(0), w.u32(0);
          continue;
        }
        const KyaChannel& ch = blk.channels[c];
        const uint32_t keysAt = tablesAt + uint32_t(tables.size());
        ByteWriter t;
        for (const KyaKey& k : ch.keys) t.u32(k.frame), t.u32(k.kind);
        // Keys take eight bytes each, so with three keys the values start 24 bytes after keysAt.
        const uint32_t valuesAt = keysAt + uint32_t(t.size());
        for (const KyaKey& k : ch.keys) {
          // Each value is cut or zero-filled to the channel's size: a 16-byte channel takes four
          // words.
          for (uint32_t j = 0; j < r.sizes[c] / 4; ++j) t.u32(j < k.value.size() ? k.value[j] : 0);
        }
        tables.insert(tables.end(), t.bytes.begin(), t.bytes.end());
        w.u32(uint32_t(ch.keys.size())), w.u32(ch.length), w.u32(keysAt), w.u32(valuesAt);
      }
    }
  }
  w.raw(tables.data(), tables.size());
  if (out) *out = o;
  return w.bytes;
}

// Eight words fill a 32-byte value; the last three are padding.
std::vector<uint32_t> kyaScale(float sx, float sy, float rotation, float easeScale, float easeRotation) {
  return {word(sx), word(sy), word(rotation), word(easeScale), word(easeRotation), 0, 0, 0};
}
std::vector<uint32_t> kyaPos(float x, float y, float z, float ease) {
  return {word(x), word(y), word(z), word(ease)};
}
// The stored order differs from the arguments: ease is the fourth word, ahead of the u and v
// pairs.
std::vector<uint32_t> kyaTex(int32_t index, uint32_t address, float u0, float v0, float u1, float v1, float ease) {
  return {uint32_t(index), address, 0, word(ease), word(u0), word(v0), word(u1), word(v1)};
}
// Here blend moves behind both eases, to the fifth word.
std::vector<uint32_t> kyaColour(uint32_t colour, uint32_t tint, int32_t blend, float easeColour, float easeTint) {
  return {colour, tint, word(easeColour), word(easeTint), uint32_t(blend), 0, 0, 0};
}
std::vector<uint32_t> kyaChildScale(float posX, float posY, float sizeX, float sizeY, float rotation, float easePos,
                                    float easeSize, float easeRotation) {
  return {word(posX), word(posY), word(sizeX), word(sizeY), word(rotation), word(easePos), word(easeSize),
          word(easeRotation)};
}
// The third word is fixed at 1.0f; callers choose only the first two.
std::vector<uint32_t> kyaExtra(uint32_t flags, uint32_t kind) {
  return {flags, kind, word(1.0f), 0, 0, 0, 0, 0};
}
