/*
 * Turns model descriptions into the bytes of a model file. Each record writer reserves zeroed
 * space in one growing data area, fills fields by offset, appends whatever the record points to
 * and returns the record's offset, which its caller stores as a pointer and thereby lists for
 * relocation. Sizes and pointers are patched in after the content behind them exists, so the order
 * of calls decides both the file layout and the order of the relocation list. modelWrite wraps the
 * records in chunks, then assembles header, data and relocation list. Two builders supply ready
 * descriptions, a varied sample and a plain box.
 */
#include "tests/support/writers/graphics/modelWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "tests/support/writers/common/byteWriter.h"

namespace {

// A multiple of 16, so whatever is aligned to 16 from the data base is equally aligned in the
// finished file.
constexpr uint32_t kHeaderBytes = 32;
constexpr uint32_t kArrayAlign = 16;

// The chunk list being written: offsets are from the data base.
class DataArea {
 public:
  uint32_t here() const { return static_cast<uint32_t>(w_.size()); }
  // n zero bytes at the next multiple of align; their offset.
  uint32_t reserve(size_t n, uint32_t align = 4) {
    w_.alignTo(align);
    const uint32_t at = here();
    // The zero fill matters: the record writers skip gaps, unused words and null pointers and rely
    // on them reading as 0.
    w_.zeros(n);
    return at;
  }
  void u32(uint32_t at, uint32_t v) { w_.put32(at, v); }
  void i32(uint32_t at, int32_t v) { w_.put32(at, static_cast<uint32_t>(v)); }
  void u16(uint32_t at, uint16_t v) { w_.put16(at, v); }
  void u8(uint32_t at, uint8_t v) { w_.bytes[at] = v; }
  void f32(uint32_t at, float v) { std::memcpy(w_.bytes.data() + at, &v, 4); }
  void floats(uint32_t at, const float* v, int n) {
    for (int i = 0; i < n; ++i) f32(at + 4 * i, v[i]);
  }
  void raw(uint32_t at, const void* p, size_t n) {
    if (n) std::memcpy(w_.bytes.data() + at, p, n);
  }
  // A pointer field: the target's offset, listed for relocation.
  void ptr(uint32_t at, uint32_t target) {
    u32(at, target);
    // Slots are kept in the order the pointers are stored, which is not ascending: nested records
    // list theirs before the parent field that points to them.
    slots_.push_back(at);
  }
  // Copies bytes into a fresh array; its offset (0 when empty: a null pointer).
  uint32_t bytes(const void* p, size_t n, uint32_t align = 4) {
    if (n == 0) return 0;
    const uint32_t at = reserve(n, align);
    raw(at, p, n);
    return at;
  }
  // The terminator is counted, so even an empty string takes one byte and gets a real offset.
  // Alignment 1 packs strings back to back.
  uint32_t text(const std::string& s) { return bytes(s.c_str(), s.size() + 1, 1); }
  // 0 can stand for "no target" because offset 0 of the data area is taken by the first chunk
  // head, so no record can start there.
  void ptrIf(uint32_t at, uint32_t target) {
    if (target) ptr(at, target);
  }

  ByteWriter w_;
  std::vector<uint32_t> slots_;
};

uint32_t writeColors(DataArea& a, const ModelColorDesc& c) {
  const uint32_t at = a.reserve(76);
  a.u32(at, c.flags);
  a.floats(at + 4, c.ambient, 4);
  a.floats(at + 20, c.diffuse, 3);
  a.f32(at + 32, c.alpha);
  a.floats(at + 36, c.specular, 3);
  a.f32(at + 48, c.specular4);
  a.floats(at + 52, c.emission, 3);
  a.f32(at + 64, c.emissionIntensity);
  a.f32(at + 68, c.shininess);
  a.f32(at + 72, c.specularLevel);
  return at;
}

// The fields leave holes at +18 and +25 to +27, which keep the zeros from reserve.
uint32_t writeLogic(DataArea& a, const ModelLogicDesc& l) {
  const uint32_t at = a.reserve(28);
  a.u32(at, l.flags);
  a.u16(at + 4, l.srcBlend);
  a.u16(at + 6, l.dstBlend);
  a.u16(at + 8, l.srcBlendAlpha);
  a.u16(at + 10, l.dstBlendAlpha);
  a.u32(at + 12, l.blendFactor);
  a.u16(at + 16, l.blendOp);
  a.u16(at + 20, l.alphaFunc);
  a.u16(at + 22, l.depthFunc);
  a.u8(at + 24, l.alphaRef);
  return at;
}

uint32_t writeTextures(DataArea& a, const std::vector<ModelTextureDesc>& textures) {
  if (textures.empty()) return 0;
  // The whole array is reserved before any filter or lod block, so the 64-byte entries stay
  // contiguous and the blocks they point to follow behind.
  const uint32_t at = a.reserve(64 * textures.size(), kArrayAlign);
  for (size_t i = 0; i < textures.size(); ++i) {
    const ModelTextureDesc& t = textures[i];
    const auto e = static_cast<uint32_t>(at + 64 * i);
    a.u32(e, t.kind);
    a.i32(e + 4, t.index);
    a.i32(e + 8, t.coord);
    a.f32(e + 12, t.level);
    a.floats(e + 16, t.offset, 2);
    a.floats(e + 24, t.scale, 2);
    a.u16(e + 32, t.addressU);
    a.u16(e + 34, t.addressV);
    a.u32(e + 36, t.border);
  }
  for (size_t i = 0; i < textures.size(); ++i) {
    const ModelTextureDesc& t = textures[i];
    const auto e = static_cast<uint32_t>(at + 64 * i);
    // Without a filter or lod block the fields at +40 and +44 stay 0 and no slot is listed for
    // them.
    if (t.filter) {
      const uint32_t f = a.reserve(8);
      a.u16(f, t.filter->min);
      a.u16(f + 2, t.filter->mag);
      a.u16(f + 4, t.filter->mip);
      a.u16(f + 6, t.filter->maxAnisotropy);
      a.ptr(e + 40, f);
    }
    if (t.lod) {
      const uint32_t l = a.reserve(8);
      a.u32(l, t.lod->maxMipLevel);
      a.f32(l + 4, t.lod->bias);
      a.ptr(e + 44, l);
    }
  }
  return at;
}

// Each entry is a flag word and a pointer to a header that is written separately, since headers
// differ in size: 28 bytes, or 32 with a profile word.
uint32_t writeMaterials(DataArea& a, const std::vector<ModelMaterialDesc>& materials) {
  if (materials.empty()) return 0;
  const uint32_t entries = a.reserve(8 * materials.size(), kArrayAlign);
  // Offsets of the blocks each material ended up with, 0 for none, so that later materials can
  // point at the same ones.
  std::vector<uint32_t> colors(materials.size()), logic(materials.size());
  for (size_t i = 0; i < materials.size(); ++i) {
    const ModelMaterialDesc& m = materials[i];
    const auto e = static_cast<uint32_t>(entries + 8 * i);
    a.u32(e, m.entryFlags | (m.profile ? 0x20000000u : 0u));
    // The entry keeps its flags but a null header pointer. Its colour and logic offsets stay 0, so
    // a material sharing with this one gets null block pointers too.
    if (m.noHeader) continue;
    const uint32_t header = a.reserve(m.profile ? 32 : 28);
    a.ptr(e + 4, header);
    a.u32(header, m.flags);
    a.u32(header + 4, m.word1);
    uint32_t kinds = 0;
    // Kinds 0x1 and 0x2 give 0x3; the mask drops the top four bits of each kind before they are
    // merged.
    for (const ModelTextureDesc& t : m.textures) kinds |= t.kind & 0x0FFFFFFFu;
    a.u32(header + 16, m.word4.value_or(kinds));
    if (m.profile) a.u32(header + 28, *m.profile);
    // Only an earlier material can be shared with, as its offsets must already be known. An index
    // that is negative, its own or a later one falls back to writing this material's own blocks.
    const bool shared = m.shareBlocksWith >= 0 && size_t(m.shareBlocksWith) < i;
    // When shared, the material's own colour and logic descriptions are ignored. Sharing with a
    // material that itself shares also works, because the resolved offset is what gets stored.
    colors[i] = shared ? colors[m.shareBlocksWith] : (m.colors ? writeColors(a, *m.colors) : 0);
    logic[i] = shared ? logic[m.shareBlocksWith] : (m.logic ? writeLogic(a, *m.logic) : 0);
    // Two headers may hold the same target, but each field is a slot of its own and is relocated
    // separately.
    a.ptrIf(header + 8, colors[i]);
    a.ptrIf(header + 12, logic[i]);
    a.i32(header + 20, static_cast<int32_t>(m.textures.size()));
    a.ptrIf(header + 24, writeTextures(a, m.textures));
  }
  return entries;
}

uint32_t writeVertexLists(DataArea& a, const std::vector<ModelVertexListDesc>& lists) {
  if (lists.empty()) return 0;
  const uint32_t entries = a.reserve(8 * lists.size(), kArrayAlign);
  for (size_t i = 0; i < lists.size(); ++i) {
    const ModelVertexListDesc& v = lists[i];
    const auto e = static_cast<uint32_t>(entries + 8 * i);
    a.u32(e, v.entryFlags);
    // Any bit in 16 to 23 selects the stream form: a record of four 16-byte descriptors in place
    // of the 48-byte vertex record. The format, stride, vertices and palette are then not written.
    if (v.entryFlags & 0xFF0000u) {
      const uint32_t rec = a.reserve(64, kArrayAlign);
      a.ptr(e + 4, rec);
      // Streams past the fourth are dropped, as the record has room for four; unused descriptors
      // stay zero.
      for (size_t s = 0; s < v.streams.size() && s < 4; ++s) {
        const ModelStreamDesc& st = v.streams[s];
        const auto d = static_cast<uint32_t>(rec + 16 * s);
        a.u32(d, st.kind);
        a.u32(d + 4, st.elementSize);
        // The check avoids dividing by zero; an element size of 0 stores a count of 0 while the
        // data is still written.
        a.u32(d + 8, st.elementSize ? static_cast<uint32_t>(st.data.size() / st.elementSize) : 0);
        a.ptrIf(d + 12, a.bytes(st.data.data(), st.data.size(), kArrayAlign));
      }
      continue;
    }
    const uint32_t rec = a.reserve(48, kArrayAlign);
    a.ptr(e + 4, rec);
    a.u32(rec, v.format);
    a.u32(rec + 8, v.stride);
    // For example 128 bytes at stride 32 give 4 vertices. A trailing partial vertex is not
    // counted, though its bytes are still copied, and a stride of 0 gives 0.
    a.u32(rec + 12, v.count.value_or(v.stride ? static_cast<uint32_t>(v.vertices.size() / v.stride) : 0));
    a.ptrIf(rec + 16, a.bytes(v.vertices.data(), v.vertices.size(), kArrayAlign));
    a.i32(rec + 20, static_cast<int32_t>(v.palette.size()));
    a.ptrIf(rec + 24, a.bytes(v.palette.data(), 4 * v.palette.size()));
    a.u32(rec + 40, v.listFlags);
  }
  return entries;
}

uint32_t writePrimLists(DataArea& a, const std::vector<ModelPrimListDesc>& lists) {
  if (lists.empty()) return 0;
  const uint32_t entries = a.reserve(8 * lists.size(), kArrayAlign);
  for (size_t i = 0; i < lists.size(); ++i) {
    const ModelPrimListDesc& p = lists[i];
    const auto e = static_cast<uint32_t>(entries + 8 * i);
    a.u32(e, p.entryFlags);
    const uint32_t rec = a.reserve(32, kArrayAlign);
    a.ptr(e + 4, rec);
    // The strips are flattened into one index array plus a length per strip: {0,1,2} and {1,2,3}
    // become lengths {3,3} and indices {0,1,2,1,2,3}, with an index count of 6.
    std::vector<uint16_t> lengths, indices;
    for (const auto& s : p.strips) {
      lengths.push_back(static_cast<uint16_t>(s.size()));
      indices.insert(indices.end(), s.begin(), s.end());
    }
    // An override changes the stored number only; the index array is written in full either way.
    a.u32(rec + 4, p.indexCount.value_or(static_cast<uint32_t>(indices.size())));
    a.u32(rec + 8, static_cast<uint32_t>(lengths.size()));
    a.ptrIf(rec + 12, a.bytes(lengths.data(), 2 * lengths.size()));
    a.ptrIf(rec + 16, a.bytes(indices.data(), 2 * indices.size()));
  }
  return entries;
}

uint32_t writeNodes(DataArea& a, const std::vector<ModelNodeDesc>& nodes) {
  if (nodes.empty()) return 0;
  const uint32_t at = a.reserve(144 * nodes.size(), kArrayAlign);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const ModelNodeDesc& n = nodes[i];
    const auto e = static_cast<uint32_t>(at + 144 * i);
    a.u32(e, n.flags);
    // The links are signed, and the cast keeps their bits: -1 is stored as 0xFFFF.
    a.u16(e + 4, static_cast<uint16_t>(n.matrix));
    a.u16(e + 6, static_cast<uint16_t>(n.parent));
    a.u16(e + 8, static_cast<uint16_t>(n.child));
    a.u16(e + 10, static_cast<uint16_t>(n.sibling));
    a.floats(e + 12, n.translation, 3);
    for (int k = 0; k < 3; ++k) a.i32(e + 24 + 4 * k, n.rotation[k]);
    a.floats(e + 36, n.scale, 3);
    a.floats(e + 48, n.inverseBind, 16);
    a.floats(e + 112, n.sphere, 4);
    a.u32(e + 128, n.anchor);
    a.floats(e + 132, n.box, 3);
  }
  return at;
}

uint32_t writeSubobjects(DataArea& a, const std::vector<ModelSubobjectDesc>& subs) {
  if (subs.empty()) return 0;
  const uint32_t at = a.reserve(20 * subs.size(), kArrayAlign);
  for (size_t i = 0; i < subs.size(); ++i) {
    const ModelSubobjectDesc& s = subs[i];
    const auto e = static_cast<uint32_t>(at + 20 * i);
    a.u32(e, s.passBits);
    a.i32(e + 4, static_cast<int32_t>(s.meshes.size()));
    // The mesh array is placed behind the subobject array, and a subobject without meshes keeps
    // count 0 and a null pointer. In each 40-byte mesh, bytes 0 to 15 and 36 to 39 stay zero.
    if (!s.meshes.empty()) {
      const uint32_t meshes = a.reserve(40 * s.meshes.size(), kArrayAlign);
      for (size_t m = 0; m < s.meshes.size(); ++m) {
        const ModelMeshDesc& d = s.meshes[m];
        const auto r = static_cast<uint32_t>(meshes + 40 * m);
        a.i32(r + 16, d.node);
        a.i32(r + 20, d.matrixSlot);
        a.i32(r + 24, d.material);
        a.i32(r + 28, d.vertexList);
        a.i32(r + 32, d.primList);
      }
      a.ptr(e + 8, meshes);
    }
    a.i32(e + 12, static_cast<int32_t>(s.values.size()));
    a.ptrIf(e + 16, a.bytes(s.values.data(), 4 * s.values.size()));
  }
  return at;
}

// The object record and everything it points to; its offset.
uint32_t writeObject(DataArea& a, const ModelObjectDesc& o, uint32_t* nodesAt) {
  const uint32_t at = a.reserve(88, kArrayAlign);
  a.floats(at, o.sphere, 4);
  a.i32(at + 16, o.materialCount.value_or(static_cast<int32_t>(o.materials.size())));
  a.ptrIf(at + 20, writeMaterials(a, o.materials));
  a.i32(at + 24, static_cast<int32_t>(o.vertexLists.size()));
  a.ptrIf(at + 28, writeVertexLists(a, o.vertexLists));
  a.i32(at + 32, static_cast<int32_t>(o.primLists.size()));
  a.ptrIf(at + 36, writePrimLists(a, o.primLists));
  a.i32(at + 40, o.nodeCount.value_or(static_cast<int32_t>(o.nodes.size())));
  *nodesAt = writeNodes(a, o.nodes);
  a.ptrIf(at + 48, *nodesAt);
  // Starting from 0 means that nodes which all have matrix -1 need no matrices; slots 0, 1 and 2
  // give 3.
  int32_t matrices = 0;
  for (const ModelNodeDesc& n : o.nodes) matrices = std::max<int32_t>(matrices, n.matrix + 1);
  a.i32(at + 52, o.matrixCount.value_or(matrices));
  a.i32(at + 56, static_cast<int32_t>(o.subobjects.size()));
  a.ptrIf(at + 60, writeSubobjects(a, o.subobjects));
  a.u32(at + 68, o.flags);
  return at;
}

uint32_t writeTexNames(DataArea& a, const std::vector<TexNameDesc>& names) {
  const uint32_t at = a.reserve(8, kArrayAlign);
  a.i32(at, static_cast<int32_t>(names.size()));
  // An empty list still gets its 8-byte head, with count 0 and a null pointer, so the chunk's
  // record word has something to refer to.
  if (names.empty()) return at;
  const uint32_t entries = a.reserve(20 * names.size(), kArrayAlign);
  a.ptr(at + 4, entries);
  for (size_t i = 0; i < names.size(); ++i) {
    const TexNameDesc& t = names[i];
    const auto e = static_cast<uint32_t>(entries + 20 * i);
    a.u32(e, t.flags);
    // The strings gather behind the entry array, which was reserved as a whole. A nameless entry
    // keeps a null pointer, unlike an empty name, which points at a lone terminator.
    if (!t.noName) a.ptr(e + 4, a.text(t.name));
    a.u16(e + 8, t.filterKind);
    a.u16(e + 10, t.magKind);
    a.i32(e + 12, t.create1);
    a.i32(e + 16, t.create2);
  }
  return at;
}

uint32_t writeNodeNames(DataArea& a, const std::vector<ModelNodeNameDesc>& names) {
  // The first word of the 12-byte head is left 0; the count and the entry pointer follow it.
  const uint32_t at = a.reserve(12, kArrayAlign);
  a.i32(at + 4, static_cast<int32_t>(names.size()));
  if (names.empty()) return at;
  const uint32_t entries = a.reserve(8 * names.size(), kArrayAlign);
  a.ptr(at + 8, entries);
  for (size_t i = 0; i < names.size(); ++i) {
    const auto e = static_cast<uint32_t>(entries + 8 * i);
    a.i32(e, names[i].node);
    a.ptr(e + 4, a.text(names[i].name));
  }
  return at;
}

// A chunk head whose payload is written by body; returns the head's offset.
template <typename Body>
uint32_t chunk(DataArea& a, const char* magic, Body body) {
  // The head goes in before the body with its size still 0, as the size is known only once the
  // body has run.
  const uint32_t head = a.reserve(8);
  a.raw(head, magic, 4);
  body();
  a.w_.alignTo(4);
  // The size leaves out the 8-byte head but includes the padding at the end, so head + 8 + size is
  // where the next chunk starts. A chunk with an empty body gets size 0.
  a.u32(head + 4, a.here() - head - 8);
  return head;
}

}  // namespace

void modelLinkTree(std::vector<ModelNodeDesc>& nodes) {
  // All links are cleared first, so old values do not survive and calling this again gives the
  // same tree.
  for (ModelNodeDesc& n : nodes) n.child = n.sibling = -1;
  // Each node is put at the front of its parent's child list, so walking backwards leaves the
  // children in ascending order. With nodes 1 and 2 under 0, node 2 becomes the child first, then
  // node 1 takes its place with sibling 2.
  for (size_t i = nodes.size(); i-- > 0;) {
    const int16_t p = nodes[i].parent;
    // A root, or a node whose parent index is out of range, is linked to nothing.
    if (p < 0 || size_t(p) >= nodes.size()) continue;
    nodes[i].sibling = nodes[p].child;
    nodes[p].child = static_cast<int16_t>(i);
  }
}

std::vector<uint8_t> modelWrite(const ModelFileDesc& d, ModelLayout* layout) {
  DataArea a;
  ModelLayout where;
  uint32_t object = 0, nodes = 0, texNames = 0, nodeNames = 0;
  // A record chunk: the record word, then the records it points to.
  auto recordChunk = [&](const char* magic, auto writeRecords) {
    return chunk(a, magic, [&] {
      // The word is reserved before the records so that it comes first in the payload. In the
      // file's first chunk it sits at 8 and the 16-aligned record at 16, so it holds 16. It is
      // stored with u32 and not ptr, which keeps it out of the relocation list.
      const uint32_t word = a.reserve(4);
      a.u32(word, writeRecords());
    });
  };
  // The lambdas also assign the record's offset to an outer variable, which the layout needs at
  // the end.
  if (d.nodeNames) where.chunks.push_back(recordChunk("QZQX", [&] { return nodeNames = writeNodeNames(a, *d.nodeNames); }));
  if (d.object) where.chunks.push_back(recordChunk("QZOB", [&] { return object = writeObject(a, *d.object, &nodes); }));
  if (d.textures) where.chunks.push_back(recordChunk("QZTL", [&] { return texNames = writeTexNames(a, *d.textures); }));
  for (const ModelChunkDesc& c : d.chunks) {
    std::string magic = c.magic;
    // Pads a short magic with spaces and cuts a long one, so that exactly four characters are
    // copied.
    magic.resize(4, ' ');
    where.chunks.push_back(chunk(a, magic.c_str(), [&] {
      const uint32_t word = c.recordWord ? a.reserve(4) : 0;
      const uint32_t payload = a.bytes(c.payload.data(), c.payload.size());
      if (c.recordWord) a.u32(word, payload);
      // Each slot must leave four bytes inside the payload. With the payload at 100, a field at 8
      // that holds 24 is rewritten to 124, and 108 is listed as the slot.
      for (uint32_t s : c.slots) {
        uint32_t relative;
        // Copied out with memcpy because a slot offset need not be aligned.
        std::memcpy(&relative, a.w_.bytes.data() + payload + s, 4);
        a.ptr(payload + s, payload + relative);
      }
    }));
  }
  if (d.end) where.chunks.push_back(chunk(a, "QEND", [] {}));

  std::vector<uint32_t> slots = a.slots_;
  // Extra slots go behind the real ones exactly as given, without a check that they lie inside the
  // data.
  slots.insert(slots.end(), d.extraSlots.begin(), d.extraSlots.end());

  // The header fields and eight zero bytes add up to kHeaderBytes, which the offsets below depend
  // on. Overrides replace single stored numbers and leave the rest of the file as it is.
  ByteWriter f;
  f.text("QZIF", 4);
  f.u32(kHeaderBytes);
  f.i32(d.chunkCount.value_or(static_cast<int32_t>(where.chunks.size())));
  f.u32(d.dataBase.value_or(kHeaderBytes));
  f.u32(0);
  // Has to round the same way as the alignTo(4) after the data, or the header would not point at
  // the relocation chunk.
  const uint32_t relocAt = kHeaderBytes + ((a.here() + 3) & ~3u);
  f.u32(d.relocOffset.value_or(relocAt));
  f.zeros(8);
  f.raw(a.w_.bytes.data(), a.w_.bytes.size());
  f.alignTo(4);
  f.text("QRLC", 4);
  // Covers the count, the zero word and the slots: three slots give 20. It follows the real list
  // even when relocCount overrides the stored count.
  f.u32(static_cast<uint32_t>(8 + 4 * slots.size()));
  f.i32(d.relocCount.value_or(static_cast<int32_t>(slots.size())));
  f.u32(0);
  for (uint32_t s : slots) f.u32(s);

  if (layout) {
    // Offset 0 means the record was not written and must stay 0 instead of turning into the header
    // size.
    auto file = [](uint32_t dataOffset) { return dataOffset ? kHeaderBytes + dataOffset : 0; };
    where.dataBase = kHeaderBytes;
    where.relocChunk = relocAt;
    where.object = file(object);
    where.nodes = file(nodes);
    where.texNames = file(texNames);
    where.nodeNames = file(nodeNames);
    // Chunk heads are shifted without that test, because the first one really is at data offset 0.
    // The slots stay relative to the data base.
    for (uint32_t& c : where.chunks) c += kHeaderBytes;
    where.slots = slots;
    *layout = where;
  }
  return f.bytes;
}

// Copies the floats in the host's byte order. The empty case is skipped because data() may then be
// null.
std::vector<uint8_t> modelFloatBytes(const std::vector<float>& values) {
  std::vector<uint8_t> b(values.size() * 4);
  if (!values.empty()) std::memcpy(b.data(), values.data(), b.size());
  return b;
}

// Written out, this gives five chunks: node names, object, texture list, the raw "QZMO" chunk and
// "QEND". The subobjects refer to nodes, materials and lists by index, so reordering an array
// means updating them as well.
ModelFileDesc modelSampleDesc() {
  ModelObjectDesc o;
  o.sphere[3] = 2;
  // Root with two children: matrix slots 0, 1, 2.
  o.nodes = {
      {.matrix = 0, .translation = {0, 1, 0}, .sphere = {0, 0, 0, 2}},
      {.matrix = 1, .parent = 0, .translation = {1, 0, 0}, .rotation = {0, 0x4000, 0}},
      {.flags = 0x100, .matrix = 2, .parent = 0, .translation = {-1, 0, 0}, .scale = {2, 2, 2}},
  };
  modelLinkTree(o.nodes);
  // The first material has every block, the second borrows the first one's colour and logic, and
  // the third has neither, which covers the null pointers.
  o.materials = {
      {.flags = 0x1,
       .colors = ModelColorDesc{.flags = 0x2, .specular = {1, 1, 1}, .specularLevel = 0.5f},
       .logic = ModelLogicDesc{.flags = 0x19, .alphaRef = 128},
       .textures = {{.kind = 0x1, .index = 1, .filter = ModelTexFilterDesc{}, .lod = ModelTexLodDesc{.bias = -1}},
                    {.kind = 0x2, .index = 0}},
       .profile = 3},
      {.flags = 0x200, .shareBlocksWith = 0},
      {.entryFlags = 0, .colors = std::nullopt, .logic = std::nullopt},
  };
  // Rigid: position, float3 normal, one float2 coordinate set (32 bytes).
  std::vector<float> rigid;
  // The low bit of i is x and the high bit is y, giving (0,0), (1,0), (0,1), (1,1), an order in
  // which the strip 0, 1, 2, 3 fills the square.
  for (int i = 0; i < 4; ++i) {
    const float x = float(i & 1), y = float(i >> 1);
    rigid.insert(rigid.end(), {x, y, 0, 0, 0, 1, x, y});
  }
  // Skinned: position, float3 weights, UBYTE4 indices, float3 normal (40 bytes).
  std::vector<uint8_t> skinned;
  for (int i = 0; i < 4; ++i) {
    const float x = float(i & 1), y = float(i >> 1);
    auto head = modelFloatBytes({x, y, 0, 0.75f, 0.25f, 0});
    skinned.insert(skinned.end(), head.begin(), head.end());
    // Four single bytes between the 24 bytes of floats before and the 12 after, which makes the
    // stride of 40.
    skinned.insert(skinned.end(), {0, 1, 0, 0});
    auto normal = modelFloatBytes({0, 0, 1});
    skinned.insert(skinned.end(), normal.begin(), normal.end());
  }
  o.vertexLists = {
      {.format = 0x10003, .stride = 32, .vertices = modelFloatBytes(rigid)},
      {.format = 0x7403, .stride = 40, .vertices = skinned, .palette = {1, 2}},
  };
  o.primLists = {
      {.strips = {{0, 1, 2, 3}}},
      {.strips = {{0, 1, 2}, {1, 2, 3}}},
  };
  o.subobjects = {
      {.passBits = 0x101, .meshes = {{.node = 1, .matrixSlot = 1, .material = 0, .vertexList = 0, .primList = 0}}},
      {.passBits = 0x202,
       .meshes = {{.node = 2, .matrixSlot = -1, .material = 1, .vertexList = 1, .primList = 1},
                  {.node = 0, .matrixSlot = 0, .material = 2, .vertexList = 0, .primList = 1}},
       .values = {7, 8}},
  };
  ModelFileDesc f;
  f.object = o;
  f.textures = std::vector<TexNameDesc>{
      {.name = "tex_a.gbx"},
      {.name = "Tex_B.dds", .flags = 0x600, .filterKind = 3, .magKind = 2, .create1 = 7},
  };
  f.nodeNames = std::vector<ModelNodeNameDesc>{{0, "Root"}, {1, "Arm"}, {2, "Leg"}};
  f.chunks = {{.magic = "QZMO", .payload = {1, 2, 3, 4}}};
  return f;
}

ModelFileDesc modelBoxDesc(const ModelBoxDesc& box) {
  ModelObjectDesc o;
  float centre[3], radius = 0;
  for (int i = 0; i < 3; ++i) {
    centre[i] = (box.from[i] + box.to[i]) * 0.5f;
    // Sums the squared half extents, so the root is half the box's diagonal: about 1.732 for the
    // default box. Squaring makes the order of from and to irrelevant here.
    radius += (box.to[i] - centre[i]) * (box.to[i] - centre[i]);
  }
  radius = std::sqrt(radius);
  const float sphere[4] = {centre[0], centre[1], centre[2], radius};
  std::copy(sphere, sphere + 4, o.sphere);
  o.nodes = {{.matrix = 0}, {.matrix = 1, .parent = 0}, {.matrix = 2, .parent = 0}};
  // Only the root gets the sphere, as it carries the only mesh.
  std::copy(sphere, sphere + 4, o.nodes[0].sphere);
  modelLinkTree(o.nodes);
  ModelColorDesc colours;
  for (int i = 0; i < 3; ++i) {
    colours.ambient[i] = box.colour[i] * 0.5f;
    colours.diffuse[i] = box.colour[i];
    colours.emission[i] = box.colour[i] * 0.6f;
  }
  o.materials = {{.flags = 0x1, .colors = colours}};
  // Each face: an axis a, a side (0 the from side, 1 the to side), four
  // corners as one strip; position, float3 normal and, when asked, the
  // vertex colour (its bits in a float's place).
  const bool coloured = box.vertexColour != 0;
  // Must agree with the stride set further down: 7 floats are 28 bytes, 6 are 24.
  const size_t floatsPerVertex = coloured ? 7 : 6;
  std::vector<float> vertices;
  ModelPrimListDesc faces;
  for (int a = 0; a < 3; ++a) {
    // The two axes spanning the face, in cyclic order: for a = 1, u is 2 and v is 0.
    const int u = (a + 1) % 3, v = (a + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      // Index of the face's first vertex, from 0 up to 20 in steps of 4. Faces do not share
      // corners, since each needs its own normal, so the box has 24 vertices.
      const auto first = static_cast<uint16_t>(vertices.size() / floatsPerVertex);
      for (int corner = 0; corner < 4; ++corner) {
        float p[3], n[3] = {0, 0, 0};
        p[a] = side ? box.to[a] : box.from[a];
        // Bit 0 of the corner picks the end along u and bit 1 the end along v. Both sides use the
        // same order, so opposite faces wind in opposite directions seen from outside, and the
        // material has to be drawn from both sides.
        p[u] = (corner & 1) ? box.to[u] : box.from[u];
        p[v] = (corner & 2) ? box.to[v] : box.from[v];
        n[a] = side ? 1.0f : -1.0f;
        vertices.insert(vertices.end(), {p[0], p[1], p[2], n[0], n[1], n[2]});
        // bit_cast keeps the colour's bits, where a conversion would store its numeric value.
        if (coloured) vertices.push_back(std::bit_cast<float>(box.vertexColour));
      }
      faces.strips.push_back({first, uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 3)});
    }
  }
  o.vertexLists = {{.format = coloured ? 0xBu : 0x3u, .stride = coloured ? 28u : 24u,
                    .vertices = modelFloatBytes(vertices)}};
  o.primLists = {faces};
  o.subobjects = {{.passBits = 0x101, .meshes = {{.node = 0, .matrixSlot = 0, .material = 0, .vertexList = 0, .primList = 0}}}};
  ModelFileDesc f;
  f.object = o;
  f.nodeNames = std::vector<ModelNodeNameDesc>{{0, "Root"}, {1, "Arm"}, {2, "Leg"}};
  return f;
}
