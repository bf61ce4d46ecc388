/*
 * Builds the model object in two phases. The constructor first appends every record to a growing
 * byte buffer and names records only by their offset in it, noting each pointer slot as a slot and
 * target pair. Once nothing more is to be added, place copies the buffer into one region block and
 * fills the noted slots with region positions. The order matters inside the constructor too:
 * arrays are reserved whole before the records their elements refer to, so they stay contiguous.
 */
#include "tests/support/meshFixture.h"

#include <cstdlib>
#include <cstring>

#include "platform/plRegion.h"

namespace {

// Lays records out one after another (4-byte aligned) and remembers which
// slots point where; the slots are written once the block's place is known.
class Layout {
 public:
  // Returns the record's offset. The size is rounded up to a multiple of 4, so 6 bytes take 8, and
  // the padding is zero. With no source the whole record is zero, and a size of 0 adds nothing and
  // returns the current end.
  uint32_t add(const void* src, uint32_t n) {
    uint32_t at = static_cast<uint32_t>(bytes_.size());
    bytes_.resize(at + ((n + 3) & ~3u), 0);
    if (src) std::memcpy(bytes_.data() + at, src, n);
    return at;
  }
  uint32_t reserve(uint32_t n) { return add(nullptr, n); }
  void link(uint32_t slot, uint32_t target) { links_.push_back({slot, target}); }
  // The pointer holds only until the next add or reserve, which may move the buffer. Callers
  // therefore keep offsets and fetch the pointer again after adding.
  template <typename T>
  T* at(uint32_t off) { return reinterpret_cast<T*>(bytes_.data() + off); }

  // Reports the laid-out size without the 16 spare bytes allocated behind it. The caller owns the
  // returned block.
  uint8_t* place(uint32_t* size) {
    *size = static_cast<uint32_t>(bytes_.size());
    plRegionInit();
    auto* p = static_cast<uint8_t*>(plRegionAlloc(bytes_.size() + 16, 64));
    if (!p) std::abort();  // the region is gone: no test can run
    std::memcpy(p, bytes_.data(), bytes_.size());
    for (const auto& l : links_) {
      // Positions depend on where the block landed, so they can be worked out only here. Slots
      // without a link keep the bytes they were laid out with.
      uint32_t pos = plRegionPos(p + l.target);
      std::memcpy(p + l.slot, &pos, 4);
    }
    return p;
  }

 private:
  struct Link {
    uint32_t slot, target;
  };
  std::vector<uint8_t> bytes_;
  std::vector<Link> links_;
};

}  // namespace

MeshFixture::MeshFixture(const FixtureObject& d) {
  Layout l;
  // Reserved first, so the object sits at offset 0 and the block's address is also the object's.
  // It also frees offset 0 to mean "no record" in the code below.
  const uint32_t obj = l.reserve(sizeof(QX_OBJECT));
  const auto count = [](const auto& v) { return static_cast<int32_t>(v.size()); };

  // Nodes: no links, identity inverse bind.
  const uint32_t nodes = l.reserve(sizeof(QX_NODE) * static_cast<uint32_t>(d.nodeCount));
  for (int i = 0; i < d.nodeCount; ++i) {
    auto* n = l.at<QX_NODE>(nodes + sizeof(QX_NODE) * i);
    // Nodes beyond the palette get no matrix: 3 nodes with 2 matrices have the indices 0, 1 and
    // -1.
    n->matrixIndex = static_cast<int16_t>(i < d.matrixCount ? i : -1);
    n->parent = n->child = n->sibling = -1;
    for (int k = 0; k < 3; ++k) n->scale[k] = 1;
    // Elements 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix; the rest is already zero.
    for (int k = 0; k < 4; ++k) n->inverseBind.m[5 * k] = 1;
  }

  // Materials.
  const uint32_t entries = l.reserve(8 * static_cast<uint32_t>(d.materials.size()));
  std::vector<uint32_t> colorsAt, logicAt;
  for (size_t i = 0; i < d.materials.size(); ++i) {
    const FixtureMaterial& m = d.materials[i];
    const uint32_t header = l.reserve(32);
    l.at<QX_MATERIAL_ENTRY>(entries + 8 * i)->flags = m.entryFlags;
    l.link(entries + 8 * static_cast<uint32_t>(i) + 4, header);
    // colorsOf has to name an earlier material, since colorsAt holds only those before this one.
    // Sharing links both headers to the same block.
    uint32_t colors = m.colorsOf >= 0 ? colorsAt[m.colorsOf] : l.add(&m.colors, sizeof m.colors);
    // A valid logicOf takes precedence over hasLogic. Sharing with a material that has no logic
    // block yields 0 too, and the slot then stays unlinked.
    uint32_t logic = m.logicOf >= 0 ? logicAt[m.logicOf] : m.hasLogic ? l.add(&m.logic, sizeof m.logic) : 0;
    colorsAt.push_back(colors);
    logicAt.push_back(logic);
    l.link(header + 8, colors);
    if (logic) l.link(header + 12, logic);
    uint32_t kinds = 0;
    // All the texture entries are reserved before any filter or LOD block, which keeps them a
    // plain array with 64 bytes to an entry.
    const uint32_t tex = l.reserve(64 * static_cast<uint32_t>(m.textures.size()));
    for (size_t t = 0; t < m.textures.size(); ++t) {
      const FixtureTexture& ft = m.textures[t];
      const uint32_t at = tex + 64 * static_cast<uint32_t>(t);
      *l.at<QX_TEXTURE_ENTRY>(at) = ft.entry;
      // Only the low 20 bits of each kind go into the default summary.
      kinds |= ft.entry.kind & 0xFFFFF;
      if (ft.filter) l.link(at + 40, l.add(&*ft.filter, 8));
      if (ft.lod) l.link(at + 44, l.add(&*ft.lod, 8));
    }
    // Fetched only now, because the adds above may have moved the buffer.
    auto* h = l.at<QX_MATERIAL>(header);
    h->flags = m.headerFlags;
    h->kindSummary = m.kindSummary.value_or(kinds);
    h->textureCount = count(m.textures);
    h->userProfile = m.userProfile;
    if (!m.textures.empty()) l.link(header + 24, tex);
  }

  // Vertex lists.
  const uint32_t vlists = l.reserve(8 * static_cast<uint32_t>(d.vertexLists.size()));
  for (size_t i = 0; i < d.vertexLists.size(); ++i) {
    const FixtureVertexList& v = d.vertexLists[i];
    const uint32_t list = l.reserve(sizeof(QX_VERTEX_LIST));
    l.at<QX_VERTEX_LIST_ENTRY>(vlists + 8 * i)->flags = v.entryFlags;
    l.link(vlists + 8 * static_cast<uint32_t>(i) + 4, list);
    // The list always gets stride x vertexCount bytes: with a stride of 20 and 4 vertices that is
    // 80, so 30 given bytes are followed by 50 zeros, and anything past 80 is dropped.
    std::vector<uint8_t> data(size_t{v.stride} * v.vertexCount, 0);
    std::memcpy(data.data(), v.vertices.data(), std::min(data.size(), v.vertices.size()));
    const uint32_t at = data.empty() ? 0 : l.add(data.data(), static_cast<uint32_t>(data.size()));
    const uint32_t bones = v.bones.empty() ? 0 : l.add(v.bones.data(), 4 * static_cast<uint32_t>(v.bones.size()));
    auto* r = l.at<QX_VERTEX_LIST>(list);
    r->format = v.format;
    r->stride = v.stride;
    r->count = v.vertexCount;
    r->paletteCount = count(v.bones);
    r->listFlags = v.listFlags;
    if (at) l.link(list + 16, at);
    if (bones) l.link(list + 24, bones);
  }

  // Primitive lists.
  const uint32_t plists = l.reserve(8 * static_cast<uint32_t>(d.primLists.size()));
  for (size_t i = 0; i < d.primLists.size(); ++i) {
    const FixturePrimList& p = d.primLists[i];
    const uint32_t list = l.reserve(sizeof(QX_PRIM_LIST));
    l.at<QX_PRIM_LIST_ENTRY>(plists + 8 * i)->flags = p.entryFlags;
    l.link(plists + 8 * static_cast<uint32_t>(i) + 4, list);
    // Strips are flattened into one index array plus a length for each strip: {0, 1, 2, 3} and {4,
    // 5, 6} give the lengths 4, 3 and seven indices. An empty strip still counts, with length 0.
    std::vector<uint16_t> lengths, indices;
    for (const auto& s : p.strips) {
      lengths.push_back(static_cast<uint16_t>(s.size()));
      indices.insert(indices.end(), s.begin(), s.end());
    }
    const uint32_t len = lengths.empty() ? 0 : l.add(lengths.data(), 2 * static_cast<uint32_t>(lengths.size()));
    const uint32_t idx = indices.empty() ? 0 : l.add(indices.data(), 2 * static_cast<uint32_t>(indices.size()));
    auto* r = l.at<QX_PRIM_LIST>(list);
    r->indexCount = static_cast<uint32_t>(indices.size());
    r->stripCount = static_cast<uint32_t>(lengths.size());
    if (len) l.link(list + 12, len);
    if (idx) l.link(list + 16, idx);
  }

  // Subobjects and meshes.
  const uint32_t subs = l.reserve(sizeof(QX_SUBOBJECT) * static_cast<uint32_t>(d.subobjects.size()));
  for (size_t i = 0; i < d.subobjects.size(); ++i) {
    const FixtureSubobject& s = d.subobjects[i];
    const uint32_t at = subs + sizeof(QX_SUBOBJECT) * static_cast<uint32_t>(i);
    std::vector<QX_MESH> meshes;
    for (const FixtureMesh& fm : s.meshes) {
      // Zeroed first, so the fields a fixture mesh doesn't describe are 0.
      QX_MESH m{};
      m.node = fm.node;
      m.matrixSlot = fm.matrixSlot;
      m.material = fm.material;
      m.vertexList = fm.vertexList;
      m.primList = fm.primList;
      meshes.push_back(m);
    }
    const uint32_t mesh =
        meshes.empty() ? 0 : l.add(meshes.data(), sizeof(QX_MESH) * static_cast<uint32_t>(meshes.size()));
    const uint32_t values =
        s.values.empty() ? 0 : l.add(s.values.data(), 4 * static_cast<uint32_t>(s.values.size()));
    auto* r = l.at<QX_SUBOBJECT>(at);
    r->passBits = s.passBits;
    r->meshCount = count(s.meshes);
    r->valueCount = count(s.values);
    if (mesh) l.link(at + 8, mesh);
    if (values) l.link(at + 16, values);
  }

  // Filled in last, when no further record can move the buffer under the pointer.
  auto* o = l.at<QX_OBJECT>(obj);
  o->sphereRadius = 1;
  o->materialCount = count(d.materials);
  o->vertexListCount = count(d.vertexLists);
  o->primListCount = count(d.primLists);
  o->nodeCount = d.nodeCount;
  o->matrixCount = d.matrixCount;
  o->subobjectCount = count(d.subobjects);
  // These five slots are linked even for empty lists, so they are not null then; readers have to
  // go by the counts.
  l.link(obj + offsetof(QX_OBJECT, materials), entries);
  l.link(obj + offsetof(QX_OBJECT, vertexLists), vlists);
  l.link(obj + offsetof(QX_OBJECT, primLists), plists);
  l.link(obj + offsetof(QX_OBJECT, nodes), nodes);
  l.link(obj + offsetof(QX_OBJECT, subobjects), subs);
  data_ = l.place(&size_);
}

MeshFixture::~MeshFixture() { plRegionFree(data_); }
