// A model object laid out in memory as a loaded, relocated model file holds
// it, for tests of object drawing and the per-mesh set-up: materials with
// their colour, logic and texture blocks, plain vertex lists, strip
// primitive lists, subobjects with meshes, and a flat list of nodes. Slots
// hold data-region positions, so the whole object lives in one data-region
// block. No device objects are made: preparation does that.
//
//   MeshFixture f({.materials = {{}}, .vertexLists = {{.format = 0x10001, .stride = 20,
//                  .vertexCount = 4}}, .primLists = {{.strips = {{0, 1, 2, 3}}}},
//                  .subobjects = {{.meshes = {{}}}}});
//   qxDrawObject(f.object(), palette, nullptr, 0x80000000, 0, 0);
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/qxModelFormat.h"

struct FixtureTexture {
  QX_TEXTURE_ENTRY entry{};  // its filter, LOD and texinfo slots are written from below
  std::optional<QX_TEXTURE_FILTER> filter{};
  std::optional<QX_TEXTURE_LOD> lod{};
};

struct FixtureMaterial {
  uint32_t entryFlags = 0x10000000;  // drawn with the shader system
  uint32_t headerFlags = 0;
  QX_COLOR_BLOCK colors{};
  // Share the colour block (logic block) of an earlier material instead.
  int colorsOf = -1;
  int logicOf = -1;
  bool hasLogic = true;
  QX_LOGIC_BLOCK logic{};
  std::vector<FixtureTexture> textures{};
  // Word 4; by default the kind bits of the textures.
  std::optional<uint32_t> kindSummary{};
  uint32_t userProfile = 0;  // word 7, with entry flag 0x20000000
};

struct FixtureVertexList {
  uint32_t entryFlags = 0x1;  // plain and drawable
  uint32_t format = 0x10001;  // position, one UV set
  uint32_t stride = 20;
  uint32_t vertexCount = 0;
  // stride x vertexCount bytes; zeros when shorter.
  std::vector<uint8_t> vertices{};
  std::vector<int32_t> bones{};  // palette slot of each bone
  uint32_t listFlags = 0;
};

struct FixturePrimList {
  uint32_t entryFlags = 0x1;  // strips
  std::vector<std::vector<uint16_t>> strips{};
};

struct FixtureMesh {
  int32_t node = 0;
  int32_t matrixSlot = -1;
  int32_t material = 0;
  int32_t vertexList = 0;
  int32_t primList = 0;
};

struct FixtureSubobject {
  uint32_t passBits = 0x301;
  std::vector<FixtureMesh> meshes{};
  std::vector<uint32_t> values{};
};

struct FixtureObject {
  std::vector<FixtureMaterial> materials{};
  std::vector<FixtureVertexList> vertexLists{};
  std::vector<FixturePrimList> primLists{};
  std::vector<FixtureSubobject> subobjects{};
  int32_t nodeCount = 1;    // nodes without links (node 0 the root)
  int32_t matrixCount = 1;  // palette slots
};

class MeshFixture {
 public:
  explicit MeshFixture(const FixtureObject& desc);
  ~MeshFixture();
  MeshFixture(const MeshFixture&) = delete;
  MeshFixture& operator=(const MeshFixture&) = delete;

  QX_OBJECT* object() const { return reinterpret_cast<QX_OBJECT*>(data_); }
  QX_MATERIAL_ENTRY* material(int i) const { return object()->materials.get() + i; }
  QX_VERTEX_LIST_ENTRY* vertexList(int i) const { return object()->vertexLists.get() + i; }
  QX_PRIM_LIST_ENTRY* primList(int i) const { return object()->primLists.get() + i; }
  // The bytes of the block (for copies of the whole object).
  uint32_t size() const { return size_; }

 private:
  uint8_t* data_;
  uint32_t size_;
};
