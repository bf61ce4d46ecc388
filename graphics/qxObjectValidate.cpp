// Validation of a loaded model object. Model files are untrusted: every slot
// must point inside the loaded block with room for its record, at an address
// its record type may be read from, and every index the walks and the draw
// follow must be in range, before anything follows them. The checks read
// only; nothing is changed.
#include <cmath>
#include <vector>

#include "graphics/qxTexture.h"

#include "graphics/qxModelBuffers.h"
#include "graphics/qxObject.h"
#include "graphics/qxShaderKey.h"
#include "graphics/qxVertexFormat.h"

namespace {

struct Checker {
  const uint8_t* begin;
  const uint8_t* end;
  const char* why = nullptr;

  bool fail(const char* text) {
    if (!why) why = text;
    return false;
  }
  // count records of `size` bytes at the slot's target, inside the block and
  // aligned for the record type (the walks and the draw read the records in
  // place). A null slot is accepted only for zero records.
  template <typename T>
  bool span(Rel32<T> slot, uint64_t count, uint64_t size, const char* text) {
    return at(slot.pos, count, size, alignof(T), text);
  }
  bool at(uint32_t pos, uint64_t count, uint64_t size, size_t align, const char* text) {
    if (count == 0) return true;
    if (!pos) return fail(text);
    const auto* p = reinterpret_cast<const uint8_t*>(plRegionAt(pos));
    if (p < begin || p > end) return fail(text);
    if (count * size > static_cast<uint64_t>(end - p)) return fail(text);
    if (reinterpret_cast<uintptr_t>(p) % align != 0) return fail("record at a misaligned address");
    return true;
  }
};

// Bytes one vertex of the format needs: every element the format word names
// (the position always).
uint32_t vertexBytes(uint32_t format) {
  const uint32_t f = format | QX_VF_POSITION;
  uint32_t bytes = qxVertexFormatSize(f);  // everything before the binormal
  if (f & QX_VF_BINORMAL)
    bytes += 12;
  else if (f & QX_VF_BINORMAL_DEC3N)
    bytes += 4;
  return bytes;
}

// The node's placement, bind matrix and bounds: a value that is no finite
// number would reach every matrix below the node and the culling.
bool nodeValuesFinite(const QX_NODE& node) {
  const auto finite = [](const float* v, int count) {
    for (int i = 0; i < count; ++i)
      if (!std::isfinite(v[i])) return false;
    return true;
  };
  return finite(node.translation, 3) && finite(node.scale, 3) && finite(node.inverseBind.m, 16) &&
         finite(node.sphereCentre, 3) && finite(&node.sphereRadius, 1) && finite(node.boxHalf, 3);
}

bool checkNodes(Checker& c, const QX_OBJECT* o) {
  const int n = o->nodeCount;
  if (n == 0) return true;
  if (n > 0x7FFF) return c.fail("node count beyond the 16-bit node links");
  if (!c.span(o->nodes, static_cast<uint64_t>(n), sizeof(QX_NODE), "node array outside the file")) return false;
  const QX_NODE* nodes = o->nodes.get();
  auto inRange = [n](int i) { return i == -1 || (i >= 0 && i < n); };
  for (int i = 0; i < n; ++i) {
    const QX_NODE& node = nodes[i];
    if (!inRange(node.parent) || !inRange(node.child) || !inRange(node.sibling))
      return c.fail("node link out of range");
    if (node.matrixIndex != -1 && (node.matrixIndex < 0 || node.matrixIndex >= o->matrixCount))
      return c.fail("node matrix index beyond the palette");
    if (!nodeValuesFinite(node)) return c.fail("a node's transform or bounds is not a finite number");
  }
  // The child and sibling links from node 0 must form a tree: no node reached
  // twice, each child's parent the node whose child list holds it, the roots
  // (node 0 and its siblings) without parent, and no deeper than the limit.
  std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
  struct Item {
    int node, parent, depth;
  };
  std::vector<Item> todo{{0, -1, 1}};
  while (!todo.empty()) {
    const Item it = todo.back();
    todo.pop_back();
    for (int i = it.node; i != -1; i = nodes[i].sibling) {
      if (seen[i]) return c.fail("node links form a cycle");
      seen[i] = 1;
      if (nodes[i].parent != it.parent) return c.fail("node parent disagrees with the child links");
      if (it.depth > kQxNodeDepthMax) return c.fail("node tree too deep");
      if (nodes[i].child != -1) todo.push_back({nodes[i].child, i, it.depth + 1});
    }
  }
  // Nodes the links do not reach are never walked, but single nodes are
  // computed from any node: along its parent chain, and through the IK
  // chains found by the child and sibling links of the node and its
  // ancestors. Every parent chain ends at a root within the depth limit.
  for (int i = 0; i < n; ++i) {
    int depth = 0;
    for (int p = i; p != -1; p = nodes[p].parent)
      if (++depth > kQxNodeDepthMax) return c.fail("node parent chain too long (a cycle or too deep)");
  }
  // The child and sibling links of all nodes form a forest that agrees with
  // the parent links: no node is named by two links, every node lies below
  // (or beside) one that no link names, so there is no cycle, and a list's
  // members share the parent of its first node, which for a child list is
  // the node holding it.
  std::vector<uint8_t> named(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i)
    for (const int to : {static_cast<int>(nodes[i].child), static_cast<int>(nodes[i].sibling)}) {
      if (to == -1) continue;
      if (named[to]) return c.fail("node named by two links");
      named[to] = 1;
    }
  std::vector<uint8_t> placed(static_cast<size_t>(n), 0);
  std::vector<int> lists;
  for (int head = 0; head < n; ++head) {
    if (named[head]) continue;
    lists.push_back(head);
    while (!lists.empty()) {
      const int first = lists.back();
      lists.pop_back();
      for (int i = first; i != -1; i = nodes[i].sibling) {
        placed[i] = 1;
        if (nodes[i].parent != nodes[first].parent) return c.fail("node parent disagrees with its sibling list");
        const int child = nodes[i].child;
        if (child == -1) continue;
        if (nodes[child].parent != i) return c.fail("node parent disagrees with the child links");
        lists.push_back(child);
      }
    }
  }
  for (int i = 0; i < n; ++i)
    if (!placed[i]) return c.fail("node links form a cycle");
  return true;
}

bool checkMaterials(Checker& c, const QX_OBJECT* o) {
  if (!c.span(o->materials, static_cast<uint64_t>(o->materialCount), 8, "material entries outside the file"))
    return false;
  for (int i = 0; i < o->materialCount; ++i) {
    const QX_MATERIAL_ENTRY& e = o->materials.get()[i];
    // The device copy and the shader set-up read the header of every shaded
    // entry.
    if (!e.header && (e.flags & kQxMaterialShaded)) return c.fail("shaded material without a header");
    if (!e.header) continue;
    const uint32_t bytes = (e.flags & kQxMaterialHasProfile) ? kQxMaterialHeaderBytesLong : kQxMaterialHeaderBytes;
    if (!c.span(e.header, 1, bytes, "material header outside the file")) return false;
    const QX_MATERIAL* h = e.header.get();
    if (h->textureCount < 0) return c.fail("negative texture count");
    if (h->colors && !c.span(h->colors, 1, sizeof(QX_COLOR_BLOCK), "colour block outside the file")) return false;
    if (h->logic && !c.span(h->logic, 1, sizeof(QX_LOGIC_BLOCK), "logic block outside the file")) return false;
    if (!h->textures) continue;
    if (!c.span(h->textures, static_cast<uint64_t>(h->textureCount), sizeof(QX_TEXTURE_ENTRY),
                "texture entries outside the file"))
      return false;
    for (int t = 0; t < h->textureCount; ++t) {
      const QX_TEXTURE_ENTRY& te = h->textures.get()[t];
      if (te.filter && !c.span(te.filter, 1, 8, "texture filter outside the file")) return false;
      if (te.lod && !c.span(te.lod, 1, 8, "texture mip record outside the file")) return false;
      if (te.texInfo && !c.span(te.texInfo, 1, sizeof(QX_TEXINFO), "texture entry's texture record outside the file")) return false;
    }
  }
  return true;
}

bool checkVertexLists(Checker& c, const QX_OBJECT* o) {
  if (!c.span(o->vertexLists, static_cast<uint64_t>(o->vertexListCount), 8, "vertex-list entries outside the file"))
    return false;
  for (int i = 0; i < o->vertexListCount; ++i) {
    const QX_VERTEX_LIST_ENTRY& e = o->vertexLists.get()[i];
    if (e.flags & kQxVertexListStreams) {
      if (!c.at(e.list, 1, sizeof(QX_STREAM_LIST), alignof(QX_STREAM_LIST), "stream list outside the file"))
        return false;
      for (const QX_VERTEX_STREAM& s : e.streams()->stream)
        if (s.data && !c.span(s.data, s.count, s.elementSize, "stream data outside the file")) return false;
      continue;
    }
    if (!(e.flags & kQxVertexListPlain)) continue;
    if (!c.at(e.list, 1, sizeof(QX_VERTEX_LIST), alignof(QX_VERTEX_LIST), "vertex list outside the file"))
      return false;
    const QX_VERTEX_LIST* l = e.plain();
    if (l->count > 0 && l->stride < vertexBytes(l->format)) return c.fail("vertex stride too small for its format");
    if (!c.span(l->data, l->count, l->stride, "vertex data outside the file")) return false;
    if (l->paletteCount < 0) return c.fail("negative bone count");
    if (!c.span(l->paletteIndices, static_cast<uint64_t>(l->paletteCount), 4, "bone indices outside the file"))
      return false;
    for (int b = 0; b < l->paletteCount; ++b) {
      const int32_t slot = l->paletteIndices.get()[b];
      if (slot < 0 || slot >= o->matrixCount) return c.fail("bone index beyond the palette");
    }
  }
  return true;
}

bool checkPrimLists(Checker& c, const QX_OBJECT* o) {
  if (!c.span(o->primLists, static_cast<uint64_t>(o->primListCount), 8, "primitive-list entries outside the file"))
    return false;
  for (int i = 0; i < o->primListCount; ++i) {
    const QX_PRIM_LIST_ENTRY& e = o->primLists.get()[i];
    if (!(e.flags & kQxPrimListStrips)) continue;
    if (!c.span(e.list, 1, sizeof(QX_PRIM_LIST), "primitive list outside the file")) return false;
    const QX_PRIM_LIST* l = e.list.get();
    if (!c.span(l->stripLengths, l->stripCount, 2, "strip lengths outside the file")) return false;
    if (!c.span(l->indices, l->indexCount, 2, "indices outside the file")) return false;
    uint64_t total = 0;
    for (uint32_t s = 0; s < l->stripCount; ++s) total += l->stripLengths.get()[s];
    if (total > l->indexCount) return c.fail("strips run past the index count");
  }
  return true;
}

// The largest index a strip list uses.
uint32_t maxIndex(const QX_PRIM_LIST* l) {
  uint32_t m = 0;
  for (uint32_t i = 0; i < l->indexCount; ++i)
    if (l->indices.get()[i] > m) m = l->indices.get()[i];
  return m;
}

bool checkSubobjects(Checker& c, const QX_OBJECT* o) {
  if (!c.span(o->subobjects, static_cast<uint64_t>(o->subobjectCount), sizeof(QX_SUBOBJECT),
              "subobjects outside the file"))
    return false;
  for (int s = 0; s < o->subobjectCount; ++s) {
    const QX_SUBOBJECT& sub = o->subobjects.get()[s];
    if (sub.meshCount < 0 || sub.valueCount < 0) return c.fail("negative subobject count");
    if (!c.span(sub.meshes, static_cast<uint64_t>(sub.meshCount), sizeof(QX_MESH), "meshes outside the file"))
      return false;
    if (!c.span(sub.values, static_cast<uint64_t>(sub.valueCount), 4, "subobject values outside the file"))
      return false;
    for (int k = 0; k < sub.meshCount; ++k) {
      const QX_MESH& m = sub.meshes.get()[k];
      if (m.node < 0 || m.node >= o->nodeCount) return c.fail("mesh node out of range");
      if (m.matrixSlot >= o->matrixCount) return c.fail("mesh palette slot beyond the palette");
      if (m.material < 0 || m.material >= o->materialCount) return c.fail("mesh material out of range");
      if (m.vertexList < 0 || m.vertexList >= o->vertexListCount) return c.fail("mesh vertex list out of range");
      if (m.primList < 0 || m.primList >= o->primListCount) return c.fail("mesh primitive list out of range");
      const QX_VERTEX_LIST_ENTRY& ve = o->vertexLists.get()[m.vertexList];
      const QX_PRIM_LIST_ENTRY& pe = o->primLists.get()[m.primList];
      const bool plain = (ve.flags & kQxVertexListPlain) && !(ve.flags & kQxVertexListStreams);
      if (plain && (pe.flags & kQxPrimListStrips)) {
        const QX_PRIM_LIST* pl = pe.list.get();
        if (pl->indexCount > 0 && maxIndex(pl) >= ve.plain()->count)
          return c.fail("index beyond the vertex count of its mesh");
      }
    }
  }
  return true;
}

}  // namespace

int qxObjectValidate(const QX_OBJECT* o, const void* block, size_t blockSize, const char** why) {
  Checker c{static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + blockSize};
  const auto* p = reinterpret_cast<const uint8_t*>(o);
  bool ok = true;
  if (!o || p < c.begin || p > c.end || sizeof(QX_OBJECT) > static_cast<size_t>(c.end - p) ||
      reinterpret_cast<uintptr_t>(p) % alignof(QX_OBJECT) != 0)
    ok = c.fail("object header outside the file");
  else if (o->materialCount < 0 || o->vertexListCount < 0 || o->primListCount < 0 || o->nodeCount < 0 ||
           o->matrixCount < 0 || o->subobjectCount < 0)
    ok = c.fail("negative count in the object header");
  else
    ok = checkNodes(c, o) && checkMaterials(c, o) && checkVertexLists(c, o) && checkPrimLists(c, o) &&
         checkSubobjects(c, o) && (qxObjectPrepareSize(o, 0) != 0 || c.fail("device copy larger than 4 GiB"));
  if (why) *why = ok ? nullptr : c.why;
  return ok ? 0 : -1;
}
