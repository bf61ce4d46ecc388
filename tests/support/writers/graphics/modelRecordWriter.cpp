/*
 * Turns an object description into linked records in one data-region block. The constructor first
 * appends the records to a growable image, noting each link as a pair of offsets, because the
 * final addresses aren't known yet. Once the image is complete it is copied into the region and
 * the noted slots receive region positions. Slots without a noted link stay zero, which is how
 * absent parts are represented.
 */
#include "tests/support/writers/graphics/modelRecordWriter.h"

#include <cstdlib>
#include <cstring>

#include "platform/plRegion.h"

namespace {

// Appends records to a growing byte image; slots are patched with region
// positions once the block's place is known.
struct Image {
  std::vector<uint8_t> bytes;
  // Both are offsets from the image start, so they stay valid when bytes reallocates.
  struct Patch {
    size_t slot, target;
  };
  std::vector<Patch> patches;

  // Returns the record's offset; a null p reserves n zeroed bytes to be filled later. Padding
  // comes first, so with align 16 an image of 93 bytes puts the record at 96. Pointers into bytes
  // may dangle after this call, so callers keep offsets and call bytes.data() afresh.
  size_t add(const void* p, size_t n, size_t align = 4) {
    while (bytes.size() % align) bytes.push_back(0);
    const size_t at = bytes.size();
    bytes.resize(at + n);
    if (p && n) std::memcpy(bytes.data() + at, p, n);
    return at;
  }
  void link(size_t slot, size_t target) { patches.push_back({slot, target}); }
};

}  // namespace

// The stride must be at least 12, the size of the three floats copied. Two positions at stride 24
// give 48 bytes, with positions at 0 and 24.
std::vector<uint8_t> recordPositions(const std::vector<QX_VECTOR>& positions, uint32_t stride) {
  std::vector<uint8_t> out(positions.size() * stride, 0);
  for (size_t i = 0; i < positions.size(); ++i) std::memcpy(out.data() + i * stride, &positions[i], 12);
  return out;
}

ModelRecordBlock::ModelRecordBlock(const RecordObjectDesc& d) {
  Image im;
  QX_OBJECT o{};
  std::memcpy(o.sphereCentre, d.centre, 12);
  o.sphereRadius = d.radius;
  o.materialCount = static_cast<int32_t>(d.materials.size());
  o.vertexListCount = static_cast<int32_t>(d.vertexLists.size());
  o.primListCount = static_cast<int32_t>(d.primLists.size());
  o.nodeCount = static_cast<int32_t>(d.nodes.size());
  o.matrixCount = d.matrixCount >= 0 ? d.matrixCount : o.nodeCount;
  o.subobjectCount = static_cast<int32_t>(d.subobjects.size());
  o.flags = d.flags;
  // Added first, so the object sits at offset 0, where object() expects it. Its counts are final
  // here; its slots are patched at the end.
  const size_t obj = im.add(&o, sizeof o, 16);

  // Materials: entries first, then each header and its blocks.
  const size_t matEntries = im.add(nullptr, 8 * d.materials.size());
  if (!d.materials.empty()) im.link(obj + offsetof(QX_OBJECT, materials), matEntries);
  // Zero is free to mean none because offset 0 holds the object header.
  std::vector<size_t> colorsAt, logicAt;  // 0: none
  for (size_t i = 0; i < d.materials.size(); ++i) {
    const RecordMaterialDesc& m = d.materials[i];
    std::memcpy(im.bytes.data() + matEntries + 8 * i, &m.entryFlags, 4);
    QX_MATERIAL h{};
    h.flags = m.headerFlags;
    h.textureCount = static_cast<int32_t>(m.textures.size());
    // Gathers the low 20 bits of the kinds: 0x10000002 and 0x4 give 0x6.
    for (const QX_TEXTURE_ENTRY& t : m.textures) h.kindSummary |= t.kind & 0xFFFFF;
    h.userProfile = m.userProfile;
    const size_t header = im.add(&h, sizeof h);
    im.link(matEntries + 8 * i + 4, header);
    // Sharing takes precedence over hasColors and yields the same offset, so both headers link to
    // one block. Offsets are pushed after this lookup, so at() throws for an index that isn't an
    // earlier material. Sharing with a material that has no block gives none.
    const size_t colors = m.colorsOf >= 0 ? colorsAt.at(m.colorsOf) : m.hasColors ? im.add(&m.colors, sizeof m.colors) : 0;
    const size_t logic = m.logicOf >= 0 ? logicAt.at(m.logicOf) : m.hasLogic ? im.add(&m.logic, sizeof m.logic) : 0;
    colorsAt.push_back(colors);
    logicAt.push_back(logic);
    if (colors) im.link(header + offsetof(QX_MATERIAL, colors), colors);
    if (logic) im.link(header + offsetof(QX_MATERIAL, logic), logic);
    if (!m.textures.empty()) {
      const size_t tex = im.add(m.textures.data(), 64 * m.textures.size());
      im.link(header + offsetof(QX_MATERIAL, textures), tex);
      // The index t must be below the texture count. If an index is listed twice, the later record
      // wins, since patches are applied in order.
      for (const auto& [t, f] : m.filters) im.link(tex + 64 * t + offsetof(QX_TEXTURE_ENTRY, filter), im.add(&f, 8));
      for (const auto& [t, l] : m.lods) im.link(tex + 64 * t + offsetof(QX_TEXTURE_ENTRY, lod), im.add(&l, 8));
    }
  }

  const size_t vlEntries = im.add(nullptr, 8 * d.vertexLists.size());
  if (!d.vertexLists.empty()) im.link(obj + offsetof(QX_OBJECT, vertexLists), vlEntries);
  for (size_t i = 0; i < d.vertexLists.size(); ++i) {
    const RecordVertexListDesc& v = d.vertexLists[i];
    std::memcpy(im.bytes.data() + vlEntries + 8 * i, &v.entryFlags, 4);
    QX_VERTEX_LIST l{};
    l.format = v.format;
    l.stride = v.stride;
    l.count = v.count;
    l.paletteCount = static_cast<int32_t>(v.bones.size());
    l.listFlags = v.listFlags;
    const size_t list = im.add(&l, sizeof l);
    im.link(vlEntries + 8 * i + 4, list);
    std::vector<uint8_t> data = v.data;
    // Makes the data exactly stride times count bytes, padding with zeros or cutting the excess:
    // stride 12 and count 3 give 36. A count of zero leaves the data slot zero.
    data.resize(size_t(v.stride) * v.count, 0);
    if (!data.empty()) im.link(list + offsetof(QX_VERTEX_LIST, data), im.add(data.data(), data.size()));
    if (!v.bones.empty())
      im.link(list + offsetof(QX_VERTEX_LIST, paletteIndices), im.add(v.bones.data(), 4 * v.bones.size()));
  }

  const size_t plEntries = im.add(nullptr, 8 * d.primLists.size());
  if (!d.primLists.empty()) im.link(obj + offsetof(QX_OBJECT, primLists), plEntries);
  for (size_t i = 0; i < d.primLists.size(); ++i) {
    const RecordPrimListDesc& p = d.primLists[i];
    std::memcpy(im.bytes.data() + plEntries + 8 * i, &p.entryFlags, 4);
    QX_PRIM_LIST l{};
    l.indexCount = static_cast<uint32_t>(p.indices.size());
    l.stripCount = static_cast<uint32_t>(p.strips.size());
    const size_t list = im.add(&l, sizeof l);
    im.link(plEntries + 8 * i + 4, list);
    if (!p.strips.empty())
      im.link(list + offsetof(QX_PRIM_LIST, stripLengths), im.add(p.strips.data(), 2 * p.strips.size()));
    if (!p.indices.empty())
      im.link(list + offsetof(QX_PRIM_LIST, indices), im.add(p.indices.data(), 2 * p.indices.size()));
  }

  // Nodes, with child and sibling links from the parents.
  std::vector<QX_NODE> nodes(d.nodes.size());
  for (size_t i = 0; i < d.nodes.size(); ++i) {
    const RecordNodeDesc& n = d.nodes[i];
    QX_NODE& q = nodes[i];
    q = QX_NODE{};
    q.flags = n.flags;
    q.matrixIndex = n.matrix;
    q.parent = n.parent;
    q.child = q.sibling = -1;
    std::memcpy(q.translation, n.t, 12);
    std::memcpy(q.rotation, n.r, 12);
    std::memcpy(q.scale, n.s, 12);
    // Anything but exactly 16 values gives the identity, as k % 5 is zero at 0, 5, 10 and 15, the
    // diagonal.
    for (int k = 0; k < 16; ++k) q.inverseBind.m[k] = n.inverseBind.size() == 16 ? n.inverseBind[k] : (k % 5 == 0);
    std::memcpy(q.sphereCentre, n.centre, 12);
    q.sphereRadius = n.radius;
    std::memcpy(q.boxHalf, n.box, 12);
  }
  // The test decrements after comparing, so the unsigned index visits the last node down to 0
  // without wrapping, and an empty list is skipped.
  for (size_t i = nodes.size(); i-- > 0;) {
    // Walking backwards and prepending keeps siblings in index order.
    const int p = nodes[i].parent;
    // With nodes 1 and 2 under node 0, node 2 becomes the child first; then node 1 takes 2 as its
    // sibling and replaces it as the child. A parent must be a valid node index.
    if (p >= 0) {
      nodes[i].sibling = nodes[p].child;
      nodes[p].child = static_cast<int16_t>(i);
    } else if (i != 0) {
      // Other nodes without a parent are chained behind node 0 as its siblings, so a walk starting
      // at node 0 can reach them too.
      nodes[i].sibling = nodes[0].sibling;
      nodes[0].sibling = static_cast<int16_t>(i);
    }
  }
  // The nodes are copied into the image only now, after the links are set; later changes to the
  // vector wouldn't reach it.
  if (!nodes.empty())
    im.link(obj + offsetof(QX_OBJECT, nodes), im.add(nodes.data(), sizeof(QX_NODE) * nodes.size(), 16));

  const size_t subs = im.add(nullptr, 20 * d.subobjects.size());
  if (!d.subobjects.empty()) im.link(obj + offsetof(QX_OBJECT, subobjects), subs);
  for (size_t i = 0; i < d.subobjects.size(); ++i) {
    const RecordSubobjectDesc& s = d.subobjects[i];
    QX_SUBOBJECT q{};
    q.passBits = s.passBits;
    q.meshCount = static_cast<int32_t>(s.meshes.size());
    q.valueCount = static_cast<int32_t>(s.values.size());
    // The two slots are copied as zero and receive positions only if meshes or values are linked
    // below.
    std::memcpy(im.bytes.data() + subs + 20 * i, &q, 20);
    std::vector<QX_MESH> meshes;
    for (const RecordMeshDesc& m : s.meshes) {
      QX_MESH x{};
      x.node = m.node;
      x.matrixSlot = m.slot;
      x.material = m.material;
      x.vertexList = m.vertexList;
      x.primList = m.primList;
      meshes.push_back(x);
    }
    if (!meshes.empty())
      im.link(subs + 20 * i + offsetof(QX_SUBOBJECT, meshes), im.add(meshes.data(), 40 * meshes.size()));
    if (!s.values.empty())
      im.link(subs + 20 * i + offsetof(QX_SUBOBJECT, values), im.add(s.values.data(), 4 * s.values.size()));
  }

  plRegionInit();
  size_ = im.bytes.size();
  data_ = static_cast<uint8_t*>(plRegionAlloc(size_ + 16, 64));
  if (!data_) std::abort();  // the region is gone: no test can run
  std::memcpy(data_, im.bytes.data(), size_);
  // Positions depend on where the block landed, so this has to follow the allocation, and the copy
  // too, which would otherwise overwrite the patched slots with zeros.
  for (const Image::Patch& p : im.patches) {
    const uint32_t pos = plRegionPos(data_ + p.target);
    std::memcpy(data_ + p.slot, &pos, 4);
  }
}

// All records share the one allocation, so pointers from object() or nodes() end with it.
ModelRecordBlock::~ModelRecordBlock() { plRegionFree(data_); }
