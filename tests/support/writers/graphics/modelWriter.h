// Writes model files ("QZIF" containers) in memory for tests and benchmarks,
// byte for byte as the game's tools lay them out, before relocation:
//
//   file offset 0    the 32-byte header (chunk count, data base, relocation chunk)
//   data base (32)   the chunk list: "QZQX" node names, "QZOB" the model
//                    object with all its records, "QZTL" texture names, any
//                    raw chunks (motions ...), "QEND"
//   behind "QEND"    the relocation chunk: a 16-byte head (magic "QRLC", not
//                    read; size; count; 0), then the slot offsets
//
// Every pointer field is stored as an offset from the data base and listed in
// the relocation chunk; a null pointer is 0 and not listed. The first payload
// word of "QZOB", "QZTL" and "QZQX" is the record's offset from the data base
// (not relocated). Record arrays start at multiples of 16 from the data base.
//
// The descriptions mirror the records (graphics/qxModelFormat.h); tests fill
// them with designated initialisers. modelSampleDesc() is a small complete
// model: a three-node tree, a rigid and a skinned vertex list, strips, every
// material block kind, node names and a texture list.
//
//   RegionBytes file(modelWrite(modelSampleDesc()));
//   kyModelParse(file.data(), file.size(), &object, &names);
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/writers/media/txbWriter.h"

struct ModelNodeDesc {
  uint32_t flags = 0;
  int16_t matrix = -1;   // palette slot, -1 none
  int16_t parent = -1;   // modelLinkTree fills child and sibling from these
  int16_t child = -1;
  int16_t sibling = -1;
  float translation[3] = {0, 0, 0};
  int32_t rotation[3] = {0, 0, 0};  // angles, 0x10000 a full turn
  float scale[3] = {1, 1, 1};
  float inverseBind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float sphere[4] = {0, 0, 0, 1};  // centre (node space), radius
  uint32_t anchor = 0;             // +128, not read by the library
  float box[3] = {0, 0, 0};        // half extents; IK parameter in IK nodes
};

// Sets every node's child and sibling links from the parent indices: the
// children of a node in index order.
void modelLinkTree(std::vector<ModelNodeDesc>& nodes);

struct ModelColorDesc {  // 76 bytes
  uint32_t flags = 0;    // bit 1 specular scaled by the level
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  float diffuse[3] = {1, 1, 1};
  float alpha = 1;
  float specular[3] = {0, 0, 0};
  float specular4 = 1;
  float emission[3] = {0, 0, 0};
  float emissionIntensity = 1;
  float shininess = 1;
  float specularLevel = 0;
};

struct ModelLogicDesc {  // 28 bytes
  uint32_t flags = 0x10;  // bit 0 blend, 1 separate alpha, 3 alpha test, 4 depth test
  uint16_t srcBlend = 5, dstBlend = 6, srcBlendAlpha = 2, dstBlendAlpha = 1;
  uint32_t blendFactor = 0;
  uint16_t blendOp = 1;
  uint16_t alphaFunc = 5, depthFunc = 4;
  uint8_t alphaRef = 0;
};

struct ModelTexFilterDesc {
  uint16_t min = 2, mag = 2, mip = 2, maxAnisotropy = 1;
};
struct ModelTexLodDesc {
  uint32_t maxMipLevel = 0;
  float bias = 0;
};

struct ModelTextureDesc {  // 64 bytes
  uint32_t kind = 0x2;     // kind bit and flags
  int32_t index = 0;       // in the texture list
  int32_t coord = 0;       // coordinate source
  float level = 1;
  float offset[2] = {0, 0};
  float scale[2] = {1, 1};
  uint16_t addressU = 1, addressV = 1;
  uint32_t border = 0;
  std::optional<ModelTexFilterDesc> filter{};
  std::optional<ModelTexLodDesc> lod{};
};

struct ModelMaterialDesc {
  uint32_t entryFlags = 0x10000000;  // drawn with the shader system
  uint32_t flags = 0;                // header word 0
  uint32_t word1 = 0;
  std::optional<uint32_t> word4{};   // default: the texture kinds ORed (flag bits 28-31 cleared)
  std::optional<ModelColorDesc> colors = ModelColorDesc{};
  std::optional<ModelLogicDesc> logic = ModelLogicDesc{};
  std::vector<ModelTextureDesc> textures{};
  std::optional<uint32_t> profile{};  // the eighth header word; also sets entry flag 0x20000000
  int shareBlocksWith = -1;           // an earlier material whose colour and logic blocks this one shares
  bool noHeader = false;              // header pointer 0
};

struct ModelStreamDesc {
  uint32_t kind = 1;
  uint32_t elementSize = 12;
  std::vector<uint8_t> data{};  // count = size / elementSize
};

struct ModelVertexListDesc {
  uint32_t entryFlags = 1;  // bit 0 plain; bits 16-23 a stream list (then streams are written)
  uint32_t format = 0x3;    // position and float3 normal
  uint32_t stride = 24;
  std::vector<uint8_t> vertices{};  // count = size / stride unless count is given
  std::optional<uint32_t> count{};
  std::vector<int32_t> palette{};  // bone palette slots
  uint32_t listFlags = 0;
  std::vector<ModelStreamDesc> streams{};  // at most 4
};

struct ModelPrimListDesc {
  uint32_t entryFlags = 1;  // strips
  std::vector<std::vector<uint16_t>> strips{};
  std::optional<uint32_t> indexCount{};  // stored instead of the real count
};

struct ModelMeshDesc {  // 40 bytes
  int32_t node = 0;
  int32_t matrixSlot = -1;
  int32_t material = 0;
  int32_t vertexList = 0;
  int32_t primList = 0;
};

struct ModelSubobjectDesc {  // 20 bytes
  uint32_t passBits = 0x101;
  std::vector<ModelMeshDesc> meshes{};
  std::vector<uint32_t> values{};
};

struct ModelObjectDesc {  // 88 bytes
  float sphere[4] = {0, 0, 0, 1};
  std::vector<ModelMaterialDesc> materials{};
  std::vector<ModelVertexListDesc> vertexLists{};
  std::vector<ModelPrimListDesc> primLists{};
  std::vector<ModelNodeDesc> nodes{};
  std::optional<int32_t> matrixCount{};  // default: the highest node matrix index + 1
  std::vector<ModelSubobjectDesc> subobjects{};
  uint32_t flags = 0;
  // Stored instead of the real counts (the arrays stay as written).
  std::optional<int32_t> nodeCount{};
  std::optional<int32_t> materialCount{};
};

struct ModelNodeNameDesc {
  int32_t node = 0;
  std::string name{};
};

// A chunk of any magic. slots: payload offsets of 32-bit fields that hold
// payload-relative offsets; they are stored from the data base and relocated.
struct ModelChunkDesc {
  std::string magic{};  // 4 characters
  std::vector<uint8_t> payload{};
  std::vector<uint32_t> slots{};
  bool recordWord = false;  // put a record word pointing at the payload in front of it
};

struct ModelFileDesc {
  std::optional<ModelObjectDesc> object{};
  std::optional<std::vector<TexNameDesc>> textures{};
  std::optional<std::vector<ModelNodeNameDesc>> nodeNames{};
  std::vector<ModelChunkDesc> chunks{};  // behind the others, before "QEND"
  bool end = true;                       // write "QEND"
  // Stored instead of the real values, for corrupt files.
  std::optional<int32_t> chunkCount{};
  std::optional<uint32_t> dataBase{};     // the header field only
  std::optional<uint32_t> relocOffset{};  // the header field only
  std::optional<int32_t> relocCount{};
  std::vector<uint32_t> extraSlots{};     // further slot offsets (from the data base) listed
};

// Where modelWrite put things (file offsets; 0 when absent).
struct ModelLayout {
  uint32_t dataBase = 0;
  uint32_t relocChunk = 0;
  uint32_t object = 0;     // the 88-byte record
  uint32_t nodes = 0;      // the node array
  uint32_t texNames = 0;   // the list head
  uint32_t nodeNames = 0;  // the table
  std::vector<uint32_t> chunks{};  // each chunk's head, "QEND" last
  std::vector<uint32_t> slots{};   // relocated slots, from the data base, in list order
};

std::vector<uint8_t> modelWrite(const ModelFileDesc& file, ModelLayout* layout = nullptr);

// The sample model (see the top).
ModelFileDesc modelSampleDesc();

// A closed box that shows from every side: the sample's three-node tree
// without turns or offsets (so motions made for the sample find their
// nodes), one mesh on the root of the six faces spanning `from` to `to` in
// the root's space, and one material drawn from both sides in `colour`
// (linear RGB), lit by its own emission as much as by the lights. The
// bounding spheres enclose the box. No texture list.
struct ModelBoxDesc {
  float from[3] = {-1, -1, -1};
  float to[3] = {1, 1, 1};
  float colour[3] = {1, 1, 1};
  // Non-zero: every vertex also carries this colour (0xAARRGGBB), which
  // shaders that take the vertex colour show.
  uint32_t vertexColour = 0;
};
ModelFileDesc modelBoxDesc(const ModelBoxDesc& box);

// Bytes of floats (vertex data).
std::vector<uint8_t> modelFloatBytes(const std::vector<float>& values);
