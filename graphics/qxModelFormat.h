// The records of a model object as they lie in memory once the model file is
// loaded and relocated: the object header of the "QZOB" chunk, its material,
// vertex-list and primitive-list entries, subobjects, meshes and nodes, the
// material blocks, and the node-name table of the "QZQX" chunk.
//
// Every record keeps its file layout and size. A pointer field is a relocated
// 32-bit slot (framework/kyRel32.h): it holds the target's position in the
// data region, so the records themselves must lie in the data region. The
// device objects that preparation makes are kept in their 32-bit slots as
// device handles (plResourceHandle), for the same reason.
//
// The data is untrusted until qxObjectValidate (graphics/qxObject.h) has
// accepted it; nothing in the library follows an index or a slot of an
// object that was not validated.
#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/kyRel32.h"
#include "graphics/qxMath.h"

struct QX_TEXINFO;  // graphics/qxTexture.h

// ---- Material blocks ----------------------------------------------------------

// Colour block, 76 bytes.
struct QX_COLOR_BLOCK {
  uint32_t flags;      // bit 1: the specular colour is scaled by the specular level
  float ambient[4];    // r, g, b, a
  float diffuse[3];    // r, g, b
  float alpha;         // the material's opacity, sent as the diffuse alpha
  float specular[3];   // r, g, b
  float specular4;     // the specular fourth component
  float emission[3];   // r, g, b
  float emissionIntensity;
  float shininess;
  float specularLevel;
};
static_assert(sizeof(QX_COLOR_BLOCK) == 76);

// Logic block, 28 bytes: blend, alpha-test and depth settings in the
// device's numbering (blend factors, blend operations, compare functions).
struct QX_LOGIC_BLOCK {
  uint32_t flags;  // bit 0 blending, bit 1 separate alpha blending, bit 3 alpha test, bit 4 depth test
  uint16_t srcBlend;
  uint16_t dstBlend;
  uint16_t srcBlendAlpha;
  uint16_t dstBlendAlpha;
  uint32_t blendFactor;  // colour
  uint16_t blendOp;
  uint16_t reserved18;
  uint16_t alphaFunc;
  uint16_t depthFunc;
  uint8_t alphaRef;
  uint8_t reserved25[3];
};
static_assert(sizeof(QX_LOGIC_BLOCK) == 28);

// Sampler filter record of a texture entry, 8 bytes.
struct QX_TEXTURE_FILTER {
  uint16_t minFilter, magFilter, mipFilter, maxAnisotropy;
};
// Mip-level record of a texture entry, 8 bytes.
struct QX_TEXTURE_LOD {
  uint32_t maxMipLevel;
  float mipLodBias;
};
static_assert(sizeof(QX_TEXTURE_FILTER) == 8 && sizeof(QX_TEXTURE_LOD) == 8);

// Texture entry, 64 bytes, in the kind order of the shader state.
struct QX_TEXTURE_ENTRY {
  uint32_t kind;     // one kind bit, plus 0x10000000 second normal-map layout,
                     // 0x20000000 apply the scale, 0x40000000 no offset
  int32_t texIndex;  // in the current texture list
  int32_t coordSource;  // -3..4; -1 and -2 generated
  float level;
  float offset[2];  // u, v
  float scale[2];   // u, v
  uint16_t addressU, addressV;
  uint32_t borderColor;
  Rel32<QX_TEXTURE_FILTER> filter;  // or none
  Rel32<QX_TEXTURE_LOD> lod;        // or none
  Rel32<QX_TEXINFO> texInfo;        // used instead of the index when set
  uint32_t reserved52[3];
};
static_assert(sizeof(QX_TEXTURE_ENTRY) == 64);

// Material header: seven words, eight when the entry has kQxMaterialHasProfile.
struct QX_MATERIAL {
  uint32_t flags;  // bit 0 double-sided, bit 2 no fog, bit 8 no depth writes, bits 9-12 colour channels off
  uint32_t word1;
  Rel32<QX_COLOR_BLOCK> colors;
  Rel32<QX_LOGIC_BLOCK> logic;
  uint32_t kindSummary;  // the kind bits of all texture entries
  int32_t textureCount;
  Rel32<QX_TEXTURE_ENTRY> textures;
  uint32_t userProfile;  // only with the eighth word
};
static_assert(sizeof(QX_MATERIAL) == 32);
constexpr uint32_t kQxMaterialHeaderBytes = 28;      // seven words
constexpr uint32_t kQxMaterialHeaderBytesLong = 32;  // eight words

// Material entry, 8 bytes. Flags: 0x10000000 drawn with the shader system,
// 0x20000000 the header has its eighth word (graphics/qxShaderKey.h).
struct QX_MATERIAL_ENTRY {
  uint32_t flags;
  Rel32<QX_MATERIAL> header;
};
static_assert(sizeof(QX_MATERIAL_ENTRY) == 8);

// ---- Vertex and primitive lists ---------------------------------------------

// Plain vertex list, 48 bytes.
struct QX_VERTEX_LIST {
  uint32_t format;  // vertex format word (graphics/qxVertexFormat.h)
  uint32_t reserved4;
  uint32_t stride;  // bytes per vertex
  uint32_t count;   // vertices
  Rel32<uint8_t> data;  // stride x count bytes
  int32_t paletteCount;  // bones
  Rel32<int32_t> paletteIndices;  // palette slot of each bone
  uint32_t vertexBuffer;  // device handle, written by preparation
  uint32_t vertexDecl;    // device handle, written by preparation
  uint32_t skinWord;      // set to 0 by preparation of unskinned lists
  uint32_t listFlags;     // kQxListOwned..., kQxListReadBuffer
  uint32_t reserved44;
};
static_assert(sizeof(QX_VERTEX_LIST) == 48);

// listFlags: the device objects belong to the library (0x10, with 0x01);
// the vertices are read by locking the vertex buffer (debug views).
constexpr uint32_t kQxListOwned = 0x10;
constexpr uint32_t kQxListOwnedLow = 0x01;
constexpr uint32_t kQxListReadBuffer = 0x20;

// One stream of a stream vertex list.
struct QX_VERTEX_STREAM {
  uint32_t kind;
  uint32_t elementSize;  // bytes
  uint32_t count;
  Rel32<uint8_t> data;
};
// Stream vertex list, 64 bytes: four stream descriptors, no device buffer.
struct QX_STREAM_LIST {
  QX_VERTEX_STREAM stream[4];
};
static_assert(sizeof(QX_VERTEX_STREAM) == 16 && sizeof(QX_STREAM_LIST) == 64);

// Vertex-list entry, 8 bytes. Bit 0: a plain, drawable list; any of bits
// 16-23: a stream list.
struct QX_VERTEX_LIST_ENTRY {
  uint32_t flags;
  uint32_t list;  // relocated slot of a QX_VERTEX_LIST or a QX_STREAM_LIST
  QX_VERTEX_LIST* plain() const { return kyRelAt<QX_VERTEX_LIST>(&list); }
  QX_STREAM_LIST* streams() const { return kyRelAt<QX_STREAM_LIST>(&list); }
};
static_assert(sizeof(QX_VERTEX_LIST_ENTRY) == 8);
constexpr uint32_t kQxVertexListPlain = 0x1;
constexpr uint32_t kQxVertexListStreams = 0xFF0000;

// Strip primitive list, 32 bytes.
struct QX_PRIM_LIST {
  uint32_t reserved0;
  uint32_t indexCount;
  uint32_t stripCount;
  Rel32<uint16_t> stripLengths;  // indices per strip
  Rel32<uint16_t> indices;
  uint32_t indexBuffer;  // device handle, written by preparation
  uint32_t flags;        // kQxListOwned: the index buffer belongs to the library
  uint32_t reserved28;
};
static_assert(sizeof(QX_PRIM_LIST) == 32);

// Primitive-list entry, 8 bytes. Bit 0: a strip list. The other kinds
// (0x10000 .. 0x100000) hold index data of other layouts and get no buffer.
struct QX_PRIM_LIST_ENTRY {
  uint32_t flags;
  Rel32<QX_PRIM_LIST> list;
};
static_assert(sizeof(QX_PRIM_LIST_ENTRY) == 8);
constexpr uint32_t kQxPrimListStrips = 0x1;
// Flag of the entry whose list got an index buffer from preparation (read by
// the strip colour pass).
constexpr uint32_t kQxPrimListBuffered = 0x10;

// ---- Subobjects and meshes ------------------------------------------------------

// Mesh, 40 bytes.
struct QX_MESH {
  uint32_t reserved0[4];
  int32_t node;        // the node whose hide state gates the mesh
  int32_t matrixSlot;  // palette slot that places the mesh; negative: identity
  int32_t material;
  int32_t vertexList;
  int32_t primList;
  uint32_t reserved36;
};
static_assert(sizeof(QX_MESH) == 40);

// Subobject, 20 bytes: meshes grouped by draw pass.
struct QX_SUBOBJECT {
  uint32_t passBits;  // bits 0-2 and 8-9 are matched against the pass mask
  int32_t meshCount;
  Rel32<QX_MESH> meshes;
  int32_t valueCount;  // a list the draw does not read; preparation copies it
  Rel32<uint32_t> values;
};
static_assert(sizeof(QX_SUBOBJECT) == 20);

// ---- Nodes ----------------------------------------------------------------------

// Node, 144 bytes.
struct QX_NODE {
  uint32_t flags;       // QX_NODE_* below
  int16_t matrixIndex;  // palette slot written for this node, -1 for none
  int16_t parent;       // -1 at the root
  int16_t child;        // first child, -1 for none
  int16_t sibling;      // next sibling, -1 for none
  float translation[3];
  QX_ANGLE rotation[3];
  float scale[3];
  QX_MATRIX inverseBind;
  float sphereCentre[3];  // node space
  float sphereRadius;
  uint32_t runtimeAnchor;  // not read; scene objects keep a list anchor in node 0
  float boxHalf[3];        // box half extents around the sphere centre; IK parameter in IK nodes
};
static_assert(sizeof(QX_NODE) == 144);
static_assert(offsetof(QX_NODE, inverseBind) == 48 && offsetof(QX_NODE, sphereCentre) == 112 &&
              offsetof(QX_NODE, boxHalf) == 132);

enum : uint32_t {
  QX_NODE_NO_TRANSLATE = 0x1,
  QX_NODE_NO_ROTATE = 0x2,
  QX_NODE_NO_SCALE = 0x4,
  QX_NODE_NO_INVERSE_BIND = 0x8,  // the palette slot receives the node matrix itself
  QX_NODE_HIDDEN = 0x10,
  QX_NODE_HIDE_SUBTREE = 0x20,
  QX_NODE_ROT_ORDER = 0xF00,  // 0x000 XYZ, 0x100 XZY, 0x400 ZXY, other values XYZ
  QX_NODE_ROT_XZY = 0x100,
  QX_NODE_ROT_ZXY = 0x400,
  QX_NODE_BILLBOARD = 0x1000,
  QX_NODE_BASE_POSITION = 0x2000,  // also the end node of an IK chain
  QX_NODE_IK_JOINT = 0x4000,
  QX_NODE_IK_ROOT = 0x8000,
  QX_NODE_IK_MIDDLE = 0x10000,
  QX_NODE_IK_BEND = 0x20000,
  QX_NODE_UNIT_X = 0x40000,  // axis columns scaled to unit length (not with billboards)
  QX_NODE_UNIT_Y = 0x80000,
  QX_NODE_UNIT_Z = 0x100000,
  QX_NODE_HAS_BOX = 0x200000,
  QX_NODE_SPHERE_ONLY = 0x400000,
  QX_NODE_IK_HOLDER_ONE = 0x2000000,
  QX_NODE_IK_HOLDER_TWO = 0x4000000,
  QX_NODE_IK_HOLDER = 0x8000000,
};

// ---- The object -------------------------------------------------------------------

// The record the "QZOB" chunk's data word points to, 88 bytes.
struct QX_OBJECT {
  float sphereCentre[3];  // bind space of the root node
  float sphereRadius;
  int32_t materialCount;
  Rel32<QX_MATERIAL_ENTRY> materials;
  int32_t vertexListCount;
  Rel32<QX_VERTEX_LIST_ENTRY> vertexLists;
  int32_t primListCount;
  Rel32<QX_PRIM_LIST_ENTRY> primLists;
  int32_t nodeCount;
  uint32_t reserved44;
  Rel32<QX_NODE> nodes;  // node 0 is the root
  int32_t matrixCount;   // palette slots the nodes' matrix indices address
  int32_t subobjectCount;
  Rel32<QX_SUBOBJECT> subobjects;
  uint32_t reserved64;
  uint32_t flags;  // kQxObjectTranslucent
  uint32_t reserved72[4];
};
static_assert(sizeof(QX_OBJECT) == 88);
static_assert(offsetof(QX_OBJECT, nodes) == 48 && offsetof(QX_OBJECT, flags) == 68);

// Object flag bit 1: the object has translucent parts (read by the model
// executors of the render layer).
constexpr uint32_t kQxObjectTranslucent = 0x2;

// ---- Node names ("QZQX") -----------------------------------------------------------

struct QX_NODE_NAME {
  int32_t node;
  Rel32<const char> name;  // zero-terminated
};
struct QX_NODE_NAME_TABLE {
  uint32_t reserved0;
  int32_t count;
  Rel32<QX_NODE_NAME> entries;
};
static_assert(sizeof(QX_NODE_NAME) == 8 && sizeof(QX_NODE_NAME_TABLE) == 12);
