// Validation of loaded model objects: a sound object passes; each corruption
// of links, indices or slots is refused with a text naming it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "graphics/qxModelBuffers.h"
#include "graphics/qxObject.h"
#include "tests/support/writers/graphics/modelRecordWriter.h"

namespace {

// Three nodes (root with two children), one skinned list of four vertices
// with two bones, one strip list, one mesh.
RecordObjectDesc soundModel() {
  RecordObjectDesc d;
  d.nodes = {{.matrix = 0}, {.matrix = 1, .parent = 0}, {.matrix = 2, .parent = 0}};
  d.materials = {{}};
  d.vertexLists = {{.format = 0x7001, .stride = 24, .count = 4, .bones = {0, 2}}};
  d.primLists = {{.strips = {4}, .indices = {0, 1, 2, 3}}};
  d.subobjects = {{.meshes = {{.node = 1, .slot = 1}}}};
  return d;
}

TEST(QxObjectValidate, SoundObjectPasses) {
  ModelRecordBlock m(soundModel());
  const char* why = "unset";
  EXPECT_EQ(qxObjectValidate(m.object(), m.block(), m.size(), &why), 0);
  EXPECT_EQ(why, nullptr);
}

TEST(QxObjectValidate, CorruptionsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(QX_OBJECT*)> corrupt;
    const char* why;
  };
  auto nodes = [](QX_OBJECT* o) { return o->nodes.get(); };
  auto mesh = [](QX_OBJECT* o) { return o->subobjects.get()[0].meshes.get(); };
  auto vlist = [](QX_OBJECT* o) { return o->vertexLists.get()[0].plain(); };
  auto plist = [](QX_OBJECT* o) { return o->primLists.get()[0].list.get(); };
  const Case cases[] = {
      {"sibling cycle", [&](QX_OBJECT* o) { nodes(o)[2].sibling = 1; }, "cycle"},
      {"child link back to the root", [&](QX_OBJECT* o) { nodes(o)[1].child = 0; }, "cycle"},
      {"root is its own sibling", [&](QX_OBJECT* o) { nodes(o)[0].sibling = 0; }, "cycle"},
      {"parent disagrees with the child list", [&](QX_OBJECT* o) { nodes(o)[2].parent = 1; }, "parent"},
      {"parent chain cycle off the tree",
       [&](QX_OBJECT* o) {
         nodes(o)[0].child = 1;
         nodes(o)[1].sibling = -1;  // node 2 is no longer reached
         nodes(o)[2].parent = 2;
       },
       "parent chain"},
      // Nodes the links do not reach are still computed one by one, through
      // the IK chains their child lists hold: their links must form a tree
      // too. A node that is its own child would hold itself as an IK holder.
      {"unreached node its own child, the root its sibling",
       [&](QX_OBJECT* o) {
         nodes(o)[1].sibling = -1;  // node 2 is no longer reached
         nodes(o)[2].child = 2;
         nodes(o)[2].sibling = 0;
       },
       "cycle"},
      {"unreached node its own sibling",
       [&](QX_OBJECT* o) {
         nodes(o)[1].sibling = -1;
         nodes(o)[2].sibling = 2;
       },
       "cycle"},
      {"unreached node named by two links",
       [&](QX_OBJECT* o) {
         nodes(o)[1].sibling = -1;
         nodes(o)[2].child = 1;
       },
       "two links"},
      {"unreached child list disagreeing with its parent",
       [&](QX_OBJECT* o) {
         nodes(o)[0].child = -1;
         nodes(o)[1].sibling = -1;
         nodes(o)[1].child = 2;
       },
       "child links"},
      {"unreached siblings with different parents",
       [&](QX_OBJECT* o) {
         nodes(o)[0].child = -1;
         nodes(o)[2].parent = -1;
       },
       "sibling list"},
      {"node link out of range", [&](QX_OBJECT* o) { nodes(o)[1].sibling = 3; }, "link out of range"},
      {"negative node link", [&](QX_OBJECT* o) { nodes(o)[1].child = -2; }, "link out of range"},
      {"matrix index beyond the palette", [&](QX_OBJECT* o) { nodes(o)[2].matrixIndex = 3; }, "matrix index"},
      {"node translation not a number", [&](QX_OBJECT* o) { nodes(o)[1].translation[1] = std::nanf(""); },
       "not a finite number"},
      {"infinite bounding radius", [&](QX_OBJECT* o) { nodes(o)[2].sphereRadius = INFINITY; }, "not a finite number"},
      {"mesh palette slot beyond the palette", [&](QX_OBJECT* o) { mesh(o)[0].matrixSlot = 3; }, "palette slot"},
      {"mesh node out of range", [&](QX_OBJECT* o) { mesh(o)[0].node = 3; }, "mesh node"},
      {"mesh material out of range", [&](QX_OBJECT* o) { mesh(o)[0].material = 1; }, "material"},
      {"mesh vertex list out of range", [&](QX_OBJECT* o) { mesh(o)[0].vertexList = -1; }, "vertex list"},
      {"mesh primitive list out of range", [&](QX_OBJECT* o) { mesh(o)[0].primList = 1; }, "primitive list"},
      {"bone index beyond the palette", [&](QX_OBJECT* o) { vlist(o)->paletteIndices.get()[1] = 3; }, "bone"},
      {"negative bone index", [&](QX_OBJECT* o) { vlist(o)->paletteIndices.get()[0] = -1; }, "bone"},
      {"strips past the index count", [&](QX_OBJECT* o) { plist(o)->stripLengths.get()[0] = 5; }, "strips"},
      {"index beyond the vertex count", [&](QX_OBJECT* o) { plist(o)->indices.get()[3] = 4; }, "index beyond"},
      {"vertex data past the end of the file", [&](QX_OBJECT* o) { vlist(o)->count = 1000; }, "outside"},
      {"stride too small for the format", [&](QX_OBJECT* o) { vlist(o)->stride = 20; }, "stride"},
      {"node count too large for the file", [&](QX_OBJECT* o) { o->nodeCount = 1000; }, "outside"},
      {"negative count", [&](QX_OBJECT* o) { o->subobjectCount = -1; }, "negative"},
      {"slot before the file", [&](QX_OBJECT* o) { o->materials.pos -= 4096; }, "outside"},
      // The device copy and the shader set-up read a shaded entry's header.
      {"shaded material without a header", [&](QX_OBJECT* o) { o->materials.get()[0].header.pos = 0; },
       "without a header"},
      // Records are read in place: each must lie where its type may be read.
      {"node array misaligned", [&](QX_OBJECT* o) { o->nodes.pos += 2; }, "misaligned"},
      {"material header misaligned", [&](QX_OBJECT* o) { o->materials.get()[0].header.pos += 1; }, "misaligned"},
      {"vertex list misaligned", [&](QX_OBJECT* o) { o->vertexLists.get()[0].list += 2; }, "misaligned"},
      {"strip lengths at an odd address", [&](QX_OBJECT* o) { plist(o)->stripLengths.pos += 1; }, "misaligned"},
      {"bone indices misaligned", [&](QX_OBJECT* o) { vlist(o)->paletteIndices.pos += 2; }, "misaligned"},
  };
  for (const Case& c : cases) {
    ModelRecordBlock m(soundModel());
    c.corrupt(m.object());
    const char* why = nullptr;
    EXPECT_EQ(qxObjectValidate(m.object(), m.block(), m.size(), &why), -1) << c.name;
    ASSERT_NE(why, nullptr) << c.name;
    EXPECT_NE(std::string(why).find(c.why), std::string::npos) << c.name << ": " << why;
  }
}

// Entries may share one record: the device copy takes it once per entry. A
// vertex list of 256 KB whose own data holds 32768 entries naming it asks for
// a copy of 8 GiB, which 32-bit sizes would wrap into a short buffer.
TEST(QxObjectValidate, ACopyBeyond32BitsIsRefused) {
  RecordObjectDesc d = soundModel();
  d.vertexLists[0] = {.format = 0x1, .stride = 12, .count = 21846};
  d.subobjects = {};
  ModelRecordBlock m(d);
  QX_OBJECT* o = m.object();
  QX_VERTEX_LIST_ENTRY* table = reinterpret_cast<QX_VERTEX_LIST_ENTRY*>(o->vertexLists.get()[0].plain()->data.get());
  const QX_VERTEX_LIST_ENTRY self = o->vertexLists.get()[0];
  const int32_t entries = 12 * 21846 / 8;
  for (int32_t i = 0; i < entries; ++i) table[i] = self;
  EXPECT_EQ(qxObjectValidate(o, m.block(), m.size(), nullptr), 0);  // as it stands
  o->vertexLists.set(table);
  o->vertexListCount = entries;
  EXPECT_EQ(qxObjectPrepareSize(o, 0), 0u);
  const char* why = nullptr;
  EXPECT_EQ(qxObjectValidate(o, m.block(), m.size(), &why), -1);
  EXPECT_STREQ(why, "device copy larger than 4 GiB");
}

TEST(QxObjectValidate, TreeDepthIsBounded) {
  auto chain = [](int n) {
    RecordObjectDesc d;
    for (int i = 0; i < n; ++i) d.nodes.push_back({.matrix = -1, .parent = static_cast<int16_t>(i - 1)});
    return d;
  };
  ModelRecordBlock ok(chain(kQxNodeDepthMax)), deep(chain(kQxNodeDepthMax + 1));
  EXPECT_EQ(qxObjectValidate(ok.object(), ok.block(), ok.size(), nullptr), 0);
  const char* why = nullptr;
  EXPECT_EQ(qxObjectValidate(deep.object(), deep.block(), deep.size(), &why), -1);
  EXPECT_STREQ(why, "node tree too deep");
  // The same chain cut off from the root: single nodes still follow it.
  deep.object()->nodes.get()[0].child = -1;
  EXPECT_EQ(qxObjectValidate(deep.object(), deep.block(), deep.size(), &why), -1);
  ASSERT_NE(why, nullptr);
  EXPECT_NE(std::string(why).find("parent chain too long"), std::string::npos) << why;
}

}  // namespace
