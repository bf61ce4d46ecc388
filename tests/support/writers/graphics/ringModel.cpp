/*
 * Generates a torus model, its texture and the archives that hold them. Two nested angles give the
 * vertices, and the strips then index that grid, so both loops must agree on its row length of
 * kRingModelSides + 1. The model refers to its image by name, and the texture archive stores the
 * image under the same constant.
 */
#include "tests/support/writers/graphics/ringModel.h"

#include <cmath>
#include <numbers>

#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/common/kybWriter.h"

ModelFileDesc ringModelDesc() {
  constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
  // (segments + 1) x (sides + 1) vertices, the seams doubled so that the
  // texture wraps: position, normal, one coordinate set.
  std::vector<float> v;
  for (int i = 0; i <= kRingModelSegments; ++i) {
    const float u = kTurn * float(i) / kRingModelSegments;
    const float dy = std::cos(u), dz = std::sin(u);
    for (int j = 0; j <= kRingModelSides; ++j) {
      const float t = kTurn * float(j) / kRingModelSides;
      // The normal leans from the ring's outward direction (0, dy, dz) towards x by the angle t,
      // and has unit length. The vertex lies one tube radius along it from the tube's middle: at i
      // = 0, j = 0 the normal is (0, 1, 0) and y is 2.5 + 0.6 = 3.1.
      const float n[3] = {std::sin(t), std::cos(t) * dy, std::cos(t) * dz};
      v.insert(v.end(), {kRingModelTube * n[0], kRingModelRadius * dy + kRingModelTube * n[1],
                         kRingModelRadius * dz + kRingModelTube * n[2], n[0], n[1], n[2],
                         float(i) / kRingModelSegments, float(j) / kRingModelSides});
    }
  }
  // One strip per segment, across the tube.
  ModelPrimListDesc strips;
  for (int i = 0; i < kRingModelSegments; ++i) {
    std::vector<uint16_t> s;
    for (int j = 0; j <= kRingModelSides; ++j) {
      // Indices alternate between two neighbouring rows of 7 vertices, so segment 0 runs 0, 7, 1,
      // 8 and so on. The largest index is 16 * 7 + 6 = 118.
      s.push_back(uint16_t(i * (kRingModelSides + 1) + j));
      s.push_back(uint16_t((i + 1) * (kRingModelSides + 1) + j));
    }
    strips.strips.push_back(s);
  }
  ModelObjectDesc o;
  o.sphere[3] = kRingModelRadius + kRingModelTube;
  o.nodes = {{.matrix = 0, .sphere = {0, 0, 0, kRingModelRadius + kRingModelTube}}};
  o.materials = {{.textures = {{.kind = 0x2, .index = 0}}}};
  // The stride of 32 is the eight floats pushed per vertex above.
  o.vertexLists = {{.format = 0x10003, .stride = 32, .vertices = modelFloatBytes(v)}};
  o.primLists = {strips};
  o.subobjects = {{.passBits = 0x101, .meshes = {{.node = 0, .matrixSlot = 0}}}};
  ModelFileDesc f;
  f.object = o;
  f.textures = std::vector<TexNameDesc>{{.name = kRingModelTexture}};
  return f;
}

std::vector<uint8_t> ringModelArchive() {
  return kybWrite({.members = {{.name = "RING.QZ", .data = modelWrite(ringModelDesc())}}});
}

std::vector<uint8_t> ringTextureArchive() {
  // Gold, lighter on one half of the tube.
  DdsFixture img{.width = 8, .height = 8};
  for (uint32_t y = 0; y < 8; ++y) {
    // Rows follow the second texture coordinate, which runs around the tube, so the colour split
    // does too. Bytes go out lowest first.
    const uint32_t c = y < 4 ? 0xFFFFFF80u : 0xFFFFD830u;
    for (uint32_t x = 0; x < 8; ++x)
      for (int b = 0; b < 4; ++b) img.data.push_back(uint8_t(c >> (8 * b)));
  }
  return kybWrite({.members = {{.name = kRingModelTexture, .data = ddsWrite(img)}}});
}
