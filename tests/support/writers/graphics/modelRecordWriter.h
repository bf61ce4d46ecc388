// Builds a model object as it lies in memory once its model file is loaded
// and relocated: the 88-byte object header, its material entries and blocks,
// vertex and primitive lists, nodes, subobjects and meshes, every slot holding
// a data-region position. For tests of the node walks, validation and
// drawing that need records without a model container around them (the
// container itself is written by tests/support/writers/graphics/modelWriter.h).
//
//   RecordObjectDesc d;
//   d.nodes = {{.matrix = 0}, {.matrix = 1, .parent = 0, .t = {1, 0, 0}}};
//   ModelRecordBlock m(d);  // child and sibling links made from the parents
//   qxObjectCalcNodeMatrices(palette, state, m.object(), nullptr, &stack, 0);
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/qxModelFormat.h"

struct RecordNodeDesc {
  uint32_t flags = 0;
  int16_t matrix = -1;
  int16_t parent = -1;
  float t[3] = {0, 0, 0};
  int32_t r[3] = {0, 0, 0};
  float s[3] = {1, 1, 1};
  float centre[3] = {0, 0, 0};
  float radius = 0;
  float box[3] = {0, 0, 0};
  // Inverse bind matrix; identity when left empty.
  std::vector<float> inverseBind{};
};

struct RecordMaterialDesc {
  uint32_t entryFlags = 0x10000000;
  uint32_t headerFlags = 0;
  QX_COLOR_BLOCK colors{0, {0.1f, 0.1f, 0.1f, 1}, {1, 1, 1}, 1, {0, 0, 0}, 1, {0, 0, 0}, 1, 1, 0};
  bool hasColors = true;
  bool hasLogic = true;
  QX_LOGIC_BLOCK logic{};
  // Share the colour (logic) block of an earlier material instead.
  int colorsOf = -1;
  int logicOf = -1;
  std::vector<QX_TEXTURE_ENTRY> textures{};
  // Filter and mip-level records of texture entries, by entry index.
  std::vector<std::pair<int, QX_TEXTURE_FILTER>> filters{};
  std::vector<std::pair<int, QX_TEXTURE_LOD>> lods{};
  uint32_t userProfile = 0;
};

struct RecordVertexListDesc {
  uint32_t entryFlags = 0x1;  // plain, drawable
  uint32_t format = 0x1;
  uint32_t stride = 12;
  uint32_t count = 0;
  std::vector<uint8_t> data{};  // stride x count bytes; zeros when shorter
  std::vector<int32_t> bones{};
  uint32_t listFlags = 0;
};

struct RecordPrimListDesc {
  uint32_t entryFlags = 0x1;  // strips
  std::vector<uint16_t> strips{};
  std::vector<uint16_t> indices{};
};

struct RecordMeshDesc {
  int32_t node = 0;
  int32_t slot = -1;
  int32_t material = 0;
  int32_t vertexList = 0;
  int32_t primList = 0;
};

struct RecordSubobjectDesc {
  uint32_t passBits = 0x101;
  std::vector<RecordMeshDesc> meshes{};
  std::vector<uint32_t> values{};
};

struct RecordObjectDesc {
  float centre[3] = {0, 0, 0};
  float radius = 1;
  int32_t matrixCount = -1;  // -1: one slot per node
  uint32_t flags = 0;
  std::vector<RecordNodeDesc> nodes{};
  std::vector<RecordMaterialDesc> materials{};
  std::vector<RecordVertexListDesc> vertexLists{};
  std::vector<RecordPrimListDesc> primLists{};
  std::vector<RecordSubobjectDesc> subobjects{};
};

class ModelRecordBlock {
 public:
  // Lays the object out in one data-region block. The nodes' child and
  // sibling links are made from their parents, siblings in index order.
  explicit ModelRecordBlock(const RecordObjectDesc& desc);
  ~ModelRecordBlock();
  ModelRecordBlock(const ModelRecordBlock&) = delete;
  ModelRecordBlock& operator=(const ModelRecordBlock&) = delete;

  QX_OBJECT* object() const { return reinterpret_cast<QX_OBJECT*>(data_); }
  QX_NODE* nodes() const { return object()->nodes.get(); }
  const void* block() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_;
  size_t size_;
};

// Vertex data of stride bytes per vertex with the given positions at the
// start of each vertex and zeros after them.
std::vector<uint8_t> recordPositions(const std::vector<QX_VECTOR>& positions, uint32_t stride);
